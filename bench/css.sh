# css-scan: the CSS style model (rules with their declarations) over
# Bootstrap's sheet (libjs-bootstrap5) and a 5 MB sheet repeating it, beside
# css-tree (npm) parsing and walking the same sheets under node.
# prefixize: the vendor-prefix rewrite of the 5 MB sheet with the shipped rule
# file, beside postcss with autoprefixer (npm).
# Both sides also print the seconds of the work itself (no process start);
# the extra lines compare those, and the class names each side finds.
BENCH_NAMES+=(css-scan prefixize)
# Node.js and npm are the machine's own (they come with its Node.js).
BENCH_PACKAGES+=(libjs-bootstrap5)
BENCH_CSS_BOOTSTRAP=/usr/share/javascript/bootstrap5/css/bootstrap.css

bench_css_node_modules() {
  [ -d "$VELLUMO_ROOT/node_modules/css-tree" ] && [ -d "$VELLUMO_ROOT/node_modules/autoprefixer" ] && return 0
  (cd "$VELLUMO_ROOT" && npm ci --no-audit --no-fund >/dev/null)
}

bench_css_prepare_sheets() {
  bench_css_node_modules
  local big="$BENCH_DATA/sheet5.css"
  [ -s "$big" ] && return 0
  python3 - "$BENCH_CSS_BOOTSTRAP" "$big" <<'PY'
import sys
src, dst = sys.argv[1], sys.argv[2]
text = open(src, encoding="utf-8").read()
with open(dst, "w", encoding="utf-8", newline="\n") as f:
    size = 0
    while size < 5 * 1024 * 1024:
        f.write(text)
        size += len(text.encode("utf-8"))
PY
}

# bench_css_inproc CMD... : the median of the "seconds=" figure CMD prints.
bench_css_inproc() {
  local i times=()
  for ((i = 0; i < RUNS; i++)); do times+=("$("$@" | sed -n 's/.*seconds=\([0-9.]*\).*/\1/p')"); done
  printf '%s\n' "${times[@]}" | sort -g | awk '{ a[NR] = $1 } END { printf "%.4f", a[int((NR + 1) / 2)] }'
}

bench_css_scan_prepare() { bench_css_prepare_sheets; }
bench_css_scan_ours() {
  "$BENCH_BIN" css-scan "$BENCH_CSS_BOOTSTRAP" && "$BENCH_BIN" css-scan "$BENCH_DATA/sheet5.css"
}
bench_css_scan_peer() {
  node "$VELLUMO_ROOT/bench/node/css-scan.mjs" "$BENCH_CSS_BOOTSTRAP" &&
    node "$VELLUMO_ROOT/bench/node/css-scan.mjs" "$BENCH_DATA/sheet5.css"
}
bench_css_scan_extra() {
  local f o p
  for f in "$BENCH_CSS_BOOTSTRAP" "$BENCH_DATA/sheet5.css"; do
    echo "bench css-scan counts $(basename "$f"): ours $("$BENCH_BIN" css-scan "$f" | cut -d' ' -f1-2)," \
      "css-tree $(node "$VELLUMO_ROOT/bench/node/css-scan.mjs" "$f" | cut -d' ' -f1-2)"
    o=$(bench_css_inproc "$BENCH_BIN" css-scan "$f")
    p=$(bench_css_inproc node "$VELLUMO_ROOT/bench/node/css-scan.mjs" "$f")
    bench_report "css-scan-inprocess-$(basename "$f")" "$o" "$p"
  done
  # Class names: css-tree's outside pseudo-class arguments against ours.
  local ours peer inside
  ours=$(mktemp) peer=$(mktemp) inside=$(mktemp)
  "$BENCH_BIN" css-classes "$BENCH_CSS_BOOTSTRAP" > "$ours"
  node "$VELLUMO_ROOT/bench/node/css-classes.mjs" "$BENCH_CSS_BOOTSTRAP" > "$peer"
  node "$VELLUMO_ROOT/bench/node/css-classes.mjs" "$BENCH_CSS_BOOTSTRAP" --inside > "$inside"
  echo "bench css-scan classes: ours=$(wc -l < "$ours") css-tree=$(wc -l < "$peer")" \
    "only-ours=[$(comm -23 "$ours" "$peer" | tr '\n' ' ')]" "only-css-tree=[$(comm -13 "$ours" "$peer" | tr '\n' ' ')]" \
    "css-tree-only-in-pseudo-arguments=[$(tr '\n' ' ' < "$inside")]"
  rm -f "$ours" "$peer" "$inside"
}

bench_prefixize_prepare() { bench_css_prepare_sheets; }
bench_prefixize_ours() { "$BENCH_BIN" prefixize "$BENCH_DATA/sheet5.css" "$VELLUMO_ROOT/data/prefixizer.ini"; }
bench_prefixize_peer() { node "$VELLUMO_ROOT/bench/node/prefixize.mjs" "$BENCH_DATA/sheet5.css"; }
bench_prefixize_extra() {
  local o p
  o=$(bench_css_inproc "$BENCH_BIN" prefixize "$BENCH_DATA/sheet5.css" "$VELLUMO_ROOT/data/prefixizer.ini")
  p=$(bench_css_inproc node "$VELLUMO_ROOT/bench/node/prefixize.mjs" "$BENCH_DATA/sheet5.css")
  bench_report "prefixize-inprocess" "$o" "$p"
}
