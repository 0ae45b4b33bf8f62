# undo-block: delete a 100,000-line block from the top of a 1,000,000-line
# text, undo it and redo it. undo-replace: replace 100,000 occurrences of a
# word as one undo group, then undo it. Both against loading the whole text
# once; the two sides are our program, so the inner timings (measured inside
# each run, start-up excluded) are the figures that count.
BENCH_NAMES+=(undo-block undo-replace)

bench_undo_lines_file() {
  local path="$BENCH_DATA/undo-lines.txt"
  [ -s "$path" ] && return 0
  python3 - "$path" <<'PY'
import random, sys
rnd = random.Random(11)
words = ["function", "return", "value", "width", "height", "color", "const", "let", "className", "x",
         "<div>", "</div>", "café", "données"]
with open(sys.argv[1], "w", encoding="utf-8", newline="\n") as f:
    for i in range(1000000):
        n = rnd.randint(2, 9)
        line = " ".join(rnd.choice(words) for _ in range(n))
        if i % 10 == 3:
            line += " needle"
        f.write(line + "\n")
PY
}

bench_undo_block_prepare() { bench_undo_lines_file; }
bench_undo_block_ours() { "$BENCH_BIN" undo-block "$BENCH_DATA/undo-lines.txt"; }
bench_undo_block_peer() { "$BENCH_BIN" undo-load "$BENCH_DATA/undo-lines.txt"; }

bench_undo_replace_prepare() { bench_undo_lines_file; }
bench_undo_replace_ours() { "$BENCH_BIN" undo-replace "$BENCH_DATA/undo-lines.txt"; }
bench_undo_replace_peer() { "$BENCH_BIN" undo-load "$BENCH_DATA/undo-lines.txt"; }

# bench_undo_inner NAME OURS-MODE : medians of the phase timings printed by
# each side ("phase=SECONDS").
bench_undo_inner() {
  local name="$1" mode="$2" ours=() peer=() i o p
  for ((i = 0; i < RUNS; i++)); do
    ours+=("$("$BENCH_BIN" "$mode" "$BENCH_DATA/undo-lines.txt" | sed -n 's/.*phase=\([0-9.]*\).*/\1/p')")
    peer+=("$("$BENCH_BIN" undo-load "$BENCH_DATA/undo-lines.txt" | sed -n 's/.*phase=\([0-9.]*\).*/\1/p')")
  done
  o=$(printf '%s\n' "${ours[@]}" | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
  p=$(printf '%s\n' "${peer[@]}" | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
  bench_report "$name" "$o" "$p"
}

bench_undo_block_extra() { bench_undo_inner undo-block-inner undo-block; }
bench_undo_replace_extra() { bench_undo_inner undo-replace-inner undo-replace; }
