# complete-html, complete-css: a completion request at 50 carets of a
# 20,000-line page (attribute names, values, tag names) and of a 20,000-line
# style sheet (property names, values), beside vscode-html-languageservice and
# vscode-css-languageservice (npm) completing at the same carets under node.
# Both sides time each request inside the process and print the median and
# the 95th percentile; the extra lines compare those.
BENCH_NAMES+=(complete-html complete-css)

bench_complete_inputs() {
  [ -d "$VELLUMO_ROOT/node_modules/vscode-css-languageservice" ] ||
    (cd "$VELLUMO_ROOT" && npm ci --no-audit --no-fund >/dev/null)
  [ -s "$BENCH_DATA/complete-page.html" ] && [ -s "$BENCH_DATA/complete-sheet.css" ] && return 0
  python3 - "$BENCH_DATA" <<'PY'
import os, sys
out = sys.argv[1]
lines, carets = ["<!DOCTYPE html>", "<html>", "<head><title>t</title></head>", "<body>"], []
i = 0
while len(lines) < 20000 - 3:
    lines.append('<div class="c%d"><input type="text" name="n%d"><span>%d</span></div>' % (i, i, i))
    lines.append("<p>Paragraph %d with <b>bold</b> text.</p>" % i)
    i += 1
lines += ["</body>", "</html>"]
step = len(lines) // 50
for k in range(50):
    n = 4 + k * step
    n -= (n - 4) % 2  # a div line
    line = lines[n]
    at = [line.index("<input ") + 7, line.index('type="') + 6, line.index("<span") + 2][k % 3]
    carets.append("%d %d" % (n, at))
with open(os.path.join(out, "complete-page.html"), "w", newline="\n") as f:
    f.write("\n".join(lines) + "\n")
with open(os.path.join(out, "complete-page.carets"), "w") as f:
    f.write("\n".join(carets) + "\n")
lines, carets = [], []
i = 0
while len(lines) < 20000:
    lines += [".c%d {" % i, "  color: red;", "  margin: 0 auto;", "  bor", "}"]
    i += 1
step = len(lines) // 50
for k in range(50):
    n = (k * step) // 5 * 5
    carets.append(["%d 9" % (n + 1), "%d 5" % (n + 3), "%d 10" % (n + 2)][k % 3])
with open(os.path.join(out, "complete-sheet.css"), "w", newline="\n") as f:
    f.write("\n".join(lines) + "\n")
with open(os.path.join(out, "complete-sheet.carets"), "w") as f:
    f.write("\n".join(carets) + "\n")
PY
}

bench_complete_html_prepare() { bench_complete_inputs; }
bench_complete_html_ours() { "$BENCH_BIN" complete-html "$BENCH_DATA/complete-page.html" "$BENCH_DATA/complete-page.carets"; }
bench_complete_html_peer() { node "$VELLUMO_ROOT/bench/node/complete.mjs" html "$BENCH_DATA/complete-page.html" "$BENCH_DATA/complete-page.carets"; }
bench_complete_css_prepare() { bench_complete_inputs; }
bench_complete_css_ours() { "$BENCH_BIN" complete-css "$BENCH_DATA/complete-sheet.css" "$BENCH_DATA/complete-sheet.carets"; }
bench_complete_css_peer() { node "$VELLUMO_ROOT/bench/node/complete.mjs" css "$BENCH_DATA/complete-sheet.css" "$BENCH_DATA/complete-sheet.carets"; }

bench_complete_extra_for() {
  local kind="$1" file="$2" carets="$3" o p
  o=$("$BENCH_BIN" "complete-$kind" "$file" "$carets")
  p=$(node "$VELLUMO_ROOT/bench/node/complete.mjs" "$kind" "$file" "$carets")
  echo "bench complete-$kind ours: $o"
  echo "bench complete-$kind peer: $p"
  bench_report "complete-$kind-median-ms" "$(sed -n 's/.*median_ms=\([0-9.]*\).*/\1/p' <<<"$o")" \
    "$(sed -n 's/.*median_ms=\([0-9.]*\).*/\1/p' <<<"$p")"
  bench_report "complete-$kind-p95-ms" "$(sed -n 's/.*p95_ms=\([0-9.]*\).*/\1/p' <<<"$o")" \
    "$(sed -n 's/.*p95_ms=\([0-9.]*\).*/\1/p' <<<"$p")"
}
bench_complete_html_extra() { bench_complete_extra_for html "$BENCH_DATA/complete-page.html" "$BENCH_DATA/complete-page.carets"; }
bench_complete_css_extra() { bench_complete_extra_for css "$BENCH_DATA/complete-sheet.css" "$BENCH_DATA/complete-sheet.carets"; }

# complete-js: the completion after "." at 50 carets of a 20,000-line script
# (a variable's type, an object literal, document, a constructor's members),
# beside TypeScript 5's language service after one edit at each caret.
BENCH_NAMES+=(complete-js)
bench_complete_js_prepare() {
  [ -d "$VELLUMO_ROOT/node_modules/typescript" ] || (cd "$VELLUMO_ROOT" && npm ci --no-audit --no-fund >/dev/null)
  [ -s "$BENCH_DATA/complete-script.js" ] && return 0
  python3 - "$BENCH_DATA" <<'PY'
import os, sys
out = sys.argv[1]
lines, carets = [], []
i = 0
while len(lines) < 20000 - 12:
    lines += ["function Shape%d(w, h) {" % i, "  this.width = w;", "  this.height = h;", "}",
              "Shape%d.prototype.area = function () { return this.width * this.height; };" % i,
              "var obj%d = { alpha: %d, beta: 'b', gamma: function (x) { return x; } };" % (i, i),
              "var date%d = new Date();" % i]
    i += 1
step = len(lines) // 50
probes = ["obj%d.", "date%d.", "document.", "  this."]
for k in range(50):
    n = k * step
    block = n // 7
    n = block * 7 + 2  # inside the constructor, after its first line
    probe = probes[k % 4] % block if "%d" in probes[k % 4] else probes[k % 4]
    lines.insert(n + k, "  " + probe.strip() if k % 4 != 3 else probe)
    carets.append((n + k, len(lines[n + k])))
with open(os.path.join(out, "complete-script.js"), "w", newline="\n") as f:
    f.write("\n".join(lines) + "\n")
with open(os.path.join(out, "complete-script.carets"), "w") as f:
    f.write("\n".join("%d %d" % c for c in carets) + "\n")
PY
}
bench_complete_js_ours() { "$BENCH_BIN" complete-js "$BENCH_DATA/complete-script.js" "$BENCH_DATA/complete-script.carets"; }
bench_complete_js_peer() { node "$VELLUMO_ROOT/bench/node/complete-js.mjs" "$BENCH_DATA/complete-script.js" "$BENCH_DATA/complete-script.carets"; }
bench_complete_js_extra() {
  local o p
  o=$("$BENCH_BIN" complete-js "$BENCH_DATA/complete-script.js" "$BENCH_DATA/complete-script.carets")
  p=$(node "$VELLUMO_ROOT/bench/node/complete-js.mjs" "$BENCH_DATA/complete-script.js" "$BENCH_DATA/complete-script.carets")
  echo "bench complete-js ours: $o"
  echo "bench complete-js peer: $p"
  bench_report "complete-js-median-ms" "$(sed -n 's/.*median_ms=\([0-9.]*\).*/\1/p' <<<"$o")" \
    "$(sed -n 's/.*median_ms=\([0-9.]*\).*/\1/p' <<<"$p")"
  bench_report "complete-js-p95-ms" "$(sed -n 's/.*p95_ms=\([0-9.]*\).*/\1/p' <<<"$o")" \
    "$(sed -n 's/.*p95_ms=\([0-9.]*\).*/\1/p' <<<"$p")"
}
