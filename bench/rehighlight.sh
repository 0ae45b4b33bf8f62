# rehighlight: in a 1,000,000-line code file, type one character and press
# Enter at line 10, then highlight a 60-line screen again (ours) beside
# highlighting the whole file once (peer). Both sides are our program.
BENCH_NAMES+=(rehighlight)

# The definition: the shipped JavaScript one when present, else the tests' own.
bench_code_definition() {
  local js="$VELLUMO_ROOT/data/parsers/JSParser.dat"
  if [ -f "$js" ]; then echo "$js"; else echo "$VELLUMO_ROOT/editor/tests/data/source/code.dat"; fi
}

# bench_code_file PATH LINES|MEGABYTES UNIT : code-like text with comments and
# strings, made once and cached. UNIT is "lines" or "mb".
bench_code_file() {
  local path="$1" amount="$2" unit="$3"
  [ -s "$path" ] && return 0
  python3 - "$path" "$amount" "$unit" <<'PY'
import random, sys
path, amount, unit = sys.argv[1], int(sys.argv[2]), sys.argv[3]
rnd = random.Random(11)
names = ["value", "width", "height", "count", "item", "total", "index", "node", "result", "data"]
def line():
    k = rnd.random()
    n = rnd.choice(names) + str(rnd.randint(0, 99))
    if k < 0.05:
        return "/* " + " ".join(rnd.choice(names) for _ in range(rnd.randint(2, 8))) + " */"
    if k < 0.08:
        return "/* start of a note"
    if k < 0.11:
        return "   end of the note */"
    if k < 0.40:
        return "var %s = \"%s %d\" + %d;" % (n, rnd.choice(names), rnd.randint(0, 999), rnd.randint(0, 9))
    if k < 0.60:
        return "if (%s) { %s = %s + %d; }" % (n, n, rnd.choice(names), rnd.randint(0, 99))
    if k < 0.70:
        return ""
    return "    %s = %s(%s, \"text\");" % (n, rnd.choice(names), rnd.choice(names))
with open(path, "w", encoding="utf-8", newline="\n") as f:
    if unit == "lines":
        for _ in range(amount):
            f.write(line() + "\n")
    else:
        size, target = 0, amount * 1024 * 1024
        while size < target:
            s = line() + "\n"
            f.write(s)
            size += len(s)
PY
}

bench_rehighlight_prepare() { bench_code_file "$BENCH_DATA/code1m.js" 1000000 lines; }
bench_rehighlight_ours() { "$BENCH_BIN" rehighlight "$BENCH_DATA/code1m.js" "$(bench_code_definition)"; }
bench_rehighlight_peer() { "$BENCH_BIN" rehighlight-full "$BENCH_DATA/code1m.js" "$(bench_code_definition)"; }

# The two phases alone, timed inside the program (median of RUNS runs).
bench_rehighlight_extra() {
  local ours=() peer=() i def
  def="$(bench_code_definition)"
  for ((i = 0; i < RUNS; i++)); do
    ours+=("$("$BENCH_BIN" rehighlight "$BENCH_DATA/code1m.js" "$def" | sed -n 's/.*phase=\([0-9.]*\).*/\1/p')")
    peer+=("$("$BENCH_BIN" rehighlight-full "$BENCH_DATA/code1m.js" "$def" | sed -n 's/.*phase=\([0-9.]*\).*/\1/p')")
  done
  local o p
  o=$(printf '%s\n' "${ours[@]}" | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
  p=$(printf '%s\n' "${peer[@]}" | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
  bench_report rehighlight-inner "$o" "$p"
}
