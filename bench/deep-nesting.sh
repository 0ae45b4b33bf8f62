# deep-nesting: highlight 40,000 lines that each open a block ("{" in
# JavaScript, "a {" in CSS) beside 40,000 flat lines of the same size class
# holding the same tokens, each block closed on its own line ("{}", "a {}");
# both sides are our program. The extra figures are the ratios
# that matter: highlighting time and peak memory of the nested file over the
# flat one, per language (goal: at most 5 each).
BENCH_NAMES+=(deep-nesting)

DEEP_PARSERS="$VELLUMO_ROOT/data/parsers"

# deep_lines OUT LINE COUNT : COUNT copies of LINE, made once.
deep_lines() {
  [ -s "$1" ] && return 0
  python3 -c 'import sys; open(sys.argv[1], "w", newline="\n").write((sys.argv[2] + "\n") * int(sys.argv[3]))' "$1" "$2" "$3"
}

bench_deep_nesting_prepare() {
  deep_lines "$BENCH_DATA/deep.js" "{" 40000
  deep_lines "$BENCH_DATA/flat-blocks.js" "{}" 40000
  deep_lines "$BENCH_DATA/deep.css" "a {" 40000
  deep_lines "$BENCH_DATA/flat-blocks.css" "a {}" 40000
}
bench_deep_nesting_ours() {
  "$BENCH_BIN" deep-nesting "$DEEP_PARSERS" JSParser "$BENCH_DATA/deep.js" &&
    "$BENCH_BIN" deep-nesting "$DEEP_PARSERS" CSSParser "$BENCH_DATA/deep.css"
}
bench_deep_nesting_peer() {
  "$BENCH_BIN" deep-nesting "$DEEP_PARSERS" JSParser "$BENCH_DATA/flat-blocks.js" &&
    "$BENCH_BIN" deep-nesting "$DEEP_PARSERS" CSSParser "$BENCH_DATA/flat-blocks.css"
}

# deep_field OUTPUT NAME : the value of NAME= in a result line.
deep_field() { sed -n "s/.*$2=\([0-9.]*\).*/\1/p" <<<"$1"; }

bench_deep_nesting_extra() {
  local lang parser deep flat i dt ft dm fm
  for lang in js css; do
    parser=JSParser
    [ "$lang" = css ] && parser=CSSParser
    local dts=() fts=()
    for ((i = 0; i < RUNS; i++)); do
      deep=$("$BENCH_BIN" deep-nesting "$DEEP_PARSERS" "$parser" "$BENCH_DATA/deep.$lang")
      flat=$("$BENCH_BIN" deep-nesting "$DEEP_PARSERS" "$parser" "$BENCH_DATA/flat-blocks.$lang")
      dts+=("$(deep_field "$deep" phase)")
      fts+=("$(deep_field "$flat" phase)")
    done
    dt=$(printf '%s\n' "${dts[@]}" | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
    ft=$(printf '%s\n' "${fts[@]}" | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
    dm=$(deep_field "$deep" peak-kib)
    fm=$(deep_field "$flat" peak-kib)
    awk -v l="$lang" -v dt="$dt" -v ft="$ft" -v dm="$dm" -v fm="$fm" -v d="$(deep_field "$deep" depth)" 'BEGIN {
      printf "bench-extra deep-nesting-%s depth=%d time=%.4fs/%.4fs time-ratio=%.2f peak=%dKiB/%dKiB memory-ratio=%.2f\n",
        l, d, dt, ft, (ft > 0 ? dt / ft : 0), dm, fm, (fm > 0 ? dm / fm : 0) }'
  done
}
