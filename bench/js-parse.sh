# js-parse: every script of a few Debian JavaScript packages (jQuery,
# Bootstrap 5, lodash, TypeScript, d3) parsed into an item tree as the code
# index does, beside acorn (npm, under Debian's node) parsing the same list
# in one process, reading included. Files acorn rejects are left out of both
# lists. The extra step cuts every file at 8 seeded places and checks that
# the parser neither crashes nor breaks its limits.
BENCH_NAMES+=(js-parse)

bench_js_parse_prepare() {
  local dir="$BENCH_DATA/js-parse" pkg deb
  [ -s "$dir/list.txt" ] && return 0
  [ -d "$VELLUMO_ROOT/node_modules/acorn" ] || (cd "$VELLUMO_ROOT" && npm ci --no-audit --no-fund >/dev/null)
  mkdir -p "$dir/debs" "$dir/tree"
  (cd "$dir/debs" && apt-get download libjs-jquery libjs-bootstrap5 node-lodash node-typescript node-d3 >/dev/null)
  for deb in "$dir"/debs/*.deb; do dpkg-deb -x "$deb" "$dir/tree"; done
  find "$dir/tree" -type f -name '*.js' | LC_ALL=C sort > "$dir/all.txt"
  node "$VELLUMO_ROOT/bench/node/acorn-parse.mjs" "$dir/all.txt" --filter > "$dir/list.txt"
}
bench_js_parse_ours() { "$BENCH_BIN" js-parse "$BENCH_DATA/js-parse/list.txt"; }
bench_js_parse_peer() { node "$VELLUMO_ROOT/bench/node/acorn-parse.mjs" "$BENCH_DATA/js-parse/list.txt"; }
bench_js_parse_extra() {
  local o p
  echo "bench js-parse files: $(wc -l < "$BENCH_DATA/js-parse/list.txt") of $(wc -l < "$BENCH_DATA/js-parse/all.txt")"
  o=$("$BENCH_BIN" js-parse "$BENCH_DATA/js-parse/list.txt")
  p=$(node "$VELLUMO_ROOT/bench/node/acorn-parse.mjs" "$BENCH_DATA/js-parse/list.txt")
  echo "bench js-parse ours: $o"
  echo "bench js-parse peer: $p"
  bench_report "js-parse-inprocess" "$(sed -n 's/.*seconds=\([0-9.]*\).*/\1/p' <<<"$o")" \
    "$(sed -n 's/.*seconds=\([0-9.]*\).*/\1/p' <<<"$p")"
  echo "bench js-parse cuts: $("$BENCH_BIN" js-parse "$BENCH_DATA/js-parse/list.txt" cuts)"
}
