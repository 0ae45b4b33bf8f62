# goto-files: the go-to window's file filter over the first 100,000 files of
# /usr (sorted), every match ranked, beside `fzf -i --literal --filter` with
# the same queries. Both sides run once per query of the table; the counts are
# checked equal first. Extra lines: the median of the per-query ratios, and
# the window's refresh per keystroke while "mainform" is typed in the running
# program (a project over a copy of the same paths as empty files).
BENCH_NAMES+=(goto-files)
BENCH_PACKAGES+=(fzf findutils)

GOTO_QUERIES=(geo mainform initpy a qtcore x_y usrlibpythondistpackagesp)

bench_goto_files_prepare() {
  local list="$BENCH_DATA/goto-paths.txt"
  if [ ! -s "$list" ]; then
    find /usr -type f 2>/dev/null | LC_ALL=C sort | head -n 100000 > "$list"
  fi
  local q ours peer
  for q in "${GOTO_QUERIES[@]}"; do
    ours=$("${BENCH_BIN}_core" goto-files "$list" "$q" | wc -l)
    peer=$(fzf -i --literal --filter "$q" < "$list" | wc -l)
    if [ "$ours" != "$peer" ]; then
      echo "bench goto-files: query $q: ours lists $ours paths, fzf $peer" >&2
      return 1
    fi
  done
}

bench_goto_files_ours() {
  local q
  for q in "${GOTO_QUERIES[@]}"; do "${BENCH_BIN}_core" goto-files "$BENCH_DATA/goto-paths.txt" "$q" > /dev/null; done
}

bench_goto_files_peer() {
  local q
  for q in "${GOTO_QUERIES[@]}"; do fzf -i --literal --filter "$q" < "$BENCH_DATA/goto-paths.txt" > /dev/null; done
}

bench_goto_files_extra() {
  local list="$BENCH_DATA/goto-paths.txt" q ours peer ratios=()
  for q in "${GOTO_QUERIES[@]}"; do
    ours=$(bench_time "${BENCH_BIN}_core" goto-files "$list" "$q")
    peer=$(bench_time sh -c "fzf -i --literal --filter '$q' < '$list'")
    ratios+=("$(awk -v o="$ours" -v p="$peer" 'BEGIN { printf "%.3f", (p > 0) ? o / p : 0 }')")
  done
  printf '%s\n' "${ratios[@]}" | sort -g |
    awk '{ a[NR] = $1 } END { printf "bench goto-files-per-query median-ratio=%.3f\n", a[int((NR + 1) / 2)] }'

  # The same paths as empty files, for a project the window lists itself.
  local tree="$BENCH_DATA/goto-tree"
  if [ ! -f "$tree/.complete" ]; then
    rm -rf "$tree"
    python3 - "$list" "$tree" <<'PY'
import os, sys
lst, root = sys.argv[1], sys.argv[2]
with open(lst, "rb") as f:
    for line in f:
        rel = line.rstrip(b"\n").lstrip(b"/")
        if not rel:
            continue
        path = os.path.join(root.encode(), rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        open(path, "wb").close()
open(os.path.join(root, ".complete"), "w").close()
PY
  fi
  vellumo_build vellumo_bench_app > /dev/null
  local line
  line=$("${BENCH_BIN}_app" "$tree" 5 2>/dev/null | tail -n 1)
  echo "bench goto-files-keystroke $line"
}
