# inspector-css: the Inspector panel (shown, offscreen) refilled at 50 carets
# of a 20,000-line style sheet (the rule found and parsed, shorthands spread,
# the grid's model updated), beside vscode-css-languageservice (npm)
# answering a hover at the same carets after one edit. Both sides time each
# caret inside the process; the main line and the extra lines compare the
# medians (and the 95th percentiles).
BENCH_NAMES+=(inspector-css)

bench_inspector_css_prepare() {
  [ -d "$VELLUMO_ROOT/node_modules/vscode-css-languageservice" ] ||
    (cd "$VELLUMO_ROOT" && npm ci --no-audit --no-fund >/dev/null)
  vellumo_build vellumo_bench_inspector >/dev/null
  [ -s "$BENCH_DATA/inspector-sheet.css" ] && return 0
  python3 - "$BENCH_DATA" <<'PY'
import os, sys
out = sys.argv[1]
lines, carets = [], []
i = 0
while len(lines) < 20000:
    lines += [".c%d > a:hover {" % i, "  color: #%06x;" % (i * 2654435 % 0xffffff),
              "  margin: %dpx auto;" % (i % 40), "  font: italic bold %dpx/1.5 \"Helvetica Neue\", Arial;" % (10 + i % 9),
              "  border: 1px solid rgba(0, 0, 0, 0.%d);" % (i % 9 + 1), "  background: url(Img/Bg%d.PNG) no-repeat;" % i,
              "}"]
    i += 1
step = len(lines) // 50
for k in range(50):
    n = (k * step) // 7 * 7
    carets.append(["%d 4" % (n + 1), "%d 10" % (n + 3), "%d 5" % (n + 4)][k % 3])
with open(os.path.join(out, "inspector-sheet.css"), "w", newline="\n") as f:
    f.write("\n".join(lines) + "\n")
with open(os.path.join(out, "inspector-sheet.carets"), "w") as f:
    f.write("\n".join(carets) + "\n")
PY
}

bench_inspector_css_ours() {
  "$VELLUMO_BUILD/bench/vellumo_bench_inspector" "$BENCH_DATA/inspector-sheet.css" "$BENCH_DATA/inspector-sheet.carets"
}
bench_inspector_css_peer() {
  node "$VELLUMO_ROOT/bench/node/inspector-hover.mjs" "$BENCH_DATA/inspector-sheet.css" "$BENCH_DATA/inspector-sheet.carets"
}
# The main line compares the in-process medians of both sides.
bench_inspector_css_ours_median() { bench_inspector_css_ours | sed -n 's/.*seconds=\([0-9.]*\).*/\1/p'; }
bench_inspector_css_peer_median() { bench_inspector_css_peer | sed -n 's/.*seconds=\([0-9.]*\).*/\1/p'; }
bench_inspector_css_extra() {
  local o p
  o=$(bench_inspector_css_ours)
  p=$(bench_inspector_css_peer)
  echo "bench inspector-css ours: $o"
  echo "bench inspector-css peer: $p"
  bench_report inspector-css-median-ms "$(sed -n 's/.*median_ms=\([0-9.]*\).*/\1/p' <<<"$o")" \
    "$(sed -n 's/.*median_ms=\([0-9.]*\).*/\1/p' <<<"$p")"
  bench_report inspector-css-p95-ms "$(sed -n 's/.*p95_ms=\([0-9.]*\).*/\1/p' <<<"$o")" \
    "$(sed -n 's/.*p95_ms=\([0-9.]*\).*/\1/p' <<<"$p")"
}
