# edit-lines: single-line inserts and deletes near each other in a
# 1,000,000-line text; ours (line store) against a QStringList doing the same
# edits. Both programs generate the text themselves, with the same seed.
BENCH_NAMES+=(edit-lines)

bench_edit_lines_prepare() { :; }
bench_edit_lines_ours() { "$BENCH_BIN" edit-lines; }
bench_edit_lines_peer() { "$BENCH_BIN" edit-lines-peer; }

# The edit phase alone, timed inside each program (median of RUNS runs).
bench_edit_lines_extra() {
  local ours=() peer=() i
  for ((i = 0; i < RUNS; i++)); do
    ours+=("$("$BENCH_BIN" edit-lines | sed -n 's/.*edit-phase=\([0-9.]*\).*/\1/p')")
    peer+=("$("$BENCH_BIN" edit-lines-peer | sed -n 's/.*edit-phase=\([0-9.]*\).*/\1/p')")
  done
  local o p
  o=$(printf '%s\n' "${ours[@]}" | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
  p=$(printf '%s\n' "${peer[@]}" | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
  bench_report edit-lines-inner "$o" "$p"
}
