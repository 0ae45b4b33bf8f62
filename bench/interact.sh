# Editor control: select all and copy a big file then paste it (beside a
# plain Qt text edit doing the same), a pattern replace-all of 100,000
# matches (beside sed), and folding every block of a script (beside
# highlighting the same script).
BENCH_NAMES+=(select-copy replace-all fold-all)
BENCH_PACKAGES+=(sed)

BENCH_UI_BIN="$VELLUMO_BUILD/bench/vellumo_bench_ui"
# Built once per run of scripts/bench, so that the figures are never those of
# an older build.
BENCH_UI_BUILT=
bench_ui_build() {
  [ -n "$BENCH_UI_BUILT" ] && return 0
  vellumo_build vellumo_bench_ui >/dev/null && BENCH_UI_BUILT=1
}

bench_select_copy_prepare() { bench_ui_build; bench_text_file "$BENCH_DATA/select-copy.txt" 50; }
bench_select_copy_ours() { "$BENCH_UI_BIN" select-copy "$BENCH_DATA/select-copy.txt"; }
bench_select_copy_peer() { "$BENCH_UI_BIN" select-copy-peer "$BENCH_DATA/select-copy.txt"; }

# 1,000,000 lines; every tenth holds one match of item[0-9]+.
bench_replace_all_prepare() {
  bench_ui_build
  [ -s "$BENCH_DATA/replace-all.txt" ] && return 0
  python3 - "$BENCH_DATA/replace-all.txt" <<'PY'
import sys
with open(sys.argv[1], "w", newline="\n") as f:
    for i in range(1000000):
        if i % 10 == 0:
            f.write("  const v%d = item%d + width;\n" % (i, i))
        else:
            f.write("  let w%d = height * %d; // plain line\n" % (i, i))
PY
}
# Both sides load the file, replace and write the result to a file; the
# editor's save replaces the file atomically and flushes it to disk, so the
# peer's output is flushed too.
bench_replace_all_ours() {
  "$BENCH_UI_BIN" replace-all "$BENCH_DATA/replace-all.txt" 'item[0-9]+' 'entry' "$BENCH_DATA/replace-all.ours.txt"
}
bench_replace_all_peer() {
  sed -E 's/item[0-9]+/entry/g' "$BENCH_DATA/replace-all.txt" >"$BENCH_DATA/replace-all.peer.txt" &&
    sync "$BENCH_DATA/replace-all.peer.txt"
}

bench_fold_all_prepare() {
  bench_ui_build
  [ -s "$BENCH_DATA/fold-all.js" ] && return 0
  python3 - "$VELLUMO_ROOT/editor/tests/data/syntax/app.js" "$BENCH_DATA/fold-all.js" <<'PY'
import sys
src = open(sys.argv[1], encoding="utf-8").read().splitlines()
out, n = [], 0
while len(out) < 100000:
    out.extend(l.replace("item", "item%d" % n) for l in src)
    n += 1
open(sys.argv[2], "w", encoding="utf-8", newline="\n").write("\n".join(out[:100000]) + "\n")
PY
}
bench_fold_all_ours() { "$BENCH_UI_BIN" fold-all "$VELLUMO_ROOT/data/parsers" "$BENCH_DATA/fold-all.js"; }
bench_fold_all_peer() { "$BENCH_BIN" highlight-js "$VELLUMO_ROOT/data/parsers" "$BENCH_DATA/fold-all.js"; }

# In-process figures of one run (the file's load apart from the work): folding
# and unfolding every block beside highlighting the same lines, which folding
# reads and no longer repeats.
bench_fold_all_extra() {
  local out ours=() peer=() i o p
  for ((i = 0; i < RUNS; i++)); do
    out=$(VELLUMO_BENCH_PHASES=1 "$BENCH_UI_BIN" fold-all "$VELLUMO_ROOT/data/parsers" "$BENCH_DATA/fold-all.js" 2>&1 >/dev/null)
    echo "$out" | awk '/ ms$/ { f[$1] = $2 } END { printf "bench fold-all-phases load=%sms highlight=%sms fold=%sms unfold=%sms\n", f["load"], f["highlight"], f["fold"], f["unfold"] }'
    ours+=("$(echo "$out" | awk '/ ms$/ { f[$1] = $2 } END { printf "%.6f", (f["fold"] + f["unfold"]) / 1000 }')")
    peer+=("$(echo "$out" | awk '/ ms$/ { f[$1] = $2 } END { printf "%.6f", f["highlight"] / 1000 }')")
  done
  o=$(printf '%s\n' "${ours[@]}" | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
  p=$(printf '%s\n' "${peer[@]}" | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
  bench_report fold-all-inner "$o" "$p"
}

bench_replace_all_extra() {
  VELLUMO_BENCH_PHASES=1 "$BENCH_UI_BIN" replace-all "$BENCH_DATA/replace-all.txt" 'item[0-9]+' 'entry' "$BENCH_DATA/replace-all.ours.txt" 2>&1 >/dev/null |
    awk '/ ms$/ { f[$1] = $2 } END { printf "bench replace-all-inner load=%sms replace=%sms save=%sms close=%sms\n", f["load"], f["replace"], f["save"], f["close"] }'
}
