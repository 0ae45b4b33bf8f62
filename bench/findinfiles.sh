# Find and replace in files over Debian's WordPress (unpacked as for the code
# index, links removed).
# fif-search: `def`-style regular expression over the PHP files, ours beside
#   `rg -uu -P -i --count-matches` with the same mask and pattern; the totals
#   are compared first; an extra line times `grep -rPoi`.
# fif-replace: Replace All of a word over a fresh copy of the tree, beside
#   `rg -l -F word | xargs sed -i s/word/WORD/g` on another fresh copy; the
#   copy is made (and flushed to disk) before each run, untimed.
# Ours runs in vellumo_bench_fif, which loads only the find engine's libraries.
BENCH_NAMES+=(fif-search fif-replace)
BENCH_FIF_PATTERN='function \w+\(\$'

bench_fif_search_prepare() {
  bench_code_unpack
  local ours peer
  ours=$("${BENCH_BIN}_fif" fif-search "$BENCH_CODE_WP" '*.php' "$BENCH_FIF_PATTERN" | sed 's/.*matches=\([0-9]*\).*/\1/')
  peer=$(rg -uu -P -i --count-matches --iglob '*.php' "$BENCH_FIF_PATTERN" "$BENCH_CODE_WP" |
    awk -F: '{ s += $NF } END { print s + 0 }')
  echo "bench fif-search totals: ours=$ours rg=$peer"
  [ "$ours" = "$peer" ] || echo "bench fif-search: the totals differ" >&2
}
bench_fif_search_ours() { bench_code_vars; "${BENCH_BIN}_fif" fif-search "$BENCH_CODE_WP" '*.php' "$BENCH_FIF_PATTERN"; }
bench_fif_search_peer() {
  bench_code_vars
  rg -uu -P -i --count-matches --iglob '*.php' "$BENCH_FIF_PATTERN" "$BENCH_CODE_WP"
}
bench_fif_search_grep() { bench_code_vars; grep -rPoi --include='*.php' "$BENCH_FIF_PATTERN" "$BENCH_CODE_WP" | wc -l; }
bench_fif_search_extra() {
  bench_report "fif-search-grep" "$(bench_median bench_fif_search_ours)" "$(bench_median bench_fif_search_grep)"
}

# A fresh copy before every run of either side.
bench_fif_copy() {
  bench_code_vars
  rm -rf "$BENCH_DATA/fif-copy"
  cp -a "$BENCH_CODE_WP" "$BENCH_DATA/fif-copy"
  sync
}
bench_fif_replace_prepare() { bench_code_unpack; }
bench_fif_replace_ours_setup() { bench_fif_copy; }
bench_fif_replace_ours() {
  "${BENCH_BIN}_fif" fif-replace "$BENCH_DATA/fif-copy" wpdb WPDB
}
bench_fif_replace_peer_setup() { bench_fif_copy; }
bench_fif_replace_peer() {
  (cd "$BENCH_DATA/fif-copy" && rg -l -F wpdb | xargs sed -i s/wpdb/WPDB/g)
}
