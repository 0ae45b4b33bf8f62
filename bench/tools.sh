# tool-beautify: a 1 MB HTML file with inline scripts and styles through the
# tool runner's HTML beautifier (a fresh hidden page; the libraries are sent,
# the page's creation is not timed) beside js-beautify's HTML beautifier
# under node with the same options and file. The extra lines compare the
# in-process figures and check that both outputs are identical.
BENCH_NAMES+=(tool-beautify)

bench_tool_beautify_prepare() {
  vellumo_tools
  vellumo_build vellumo_bench_web
  [ -s "$BENCH_DATA/page1m.html" ] && return 0
  printf '{\n  "indent_size": 2,\n  "wrap_line_length": 0\n}\n' > "$BENCH_DATA/beautify.json"
  python3 - "$BENCH_DATA/page1m.html" <<'PY'
import sys
parts = ['<!DOCTYPE html><html><head><title>Bench</title></head><body>\n']
i = 0
while sum(len(p) for p in parts) < 1024 * 1024:
    parts.append('<div class="card c%d"><style>.c%d{color:#%06x;margin:%dpx}</style>'
                 '<h2>Item %d</h2><p>Some <b>text</b> and <a href="#a%d">a link</a>.</p>'
                 '<script>function f%d(a,b){if(a>b){return a-b}else{return [a,b].map(function(x){return x*%d})}}</script>'
                 '<ul><li>one</li><li>two</li></ul></div>\n' % (i, i, (i * 2654435761) % 0xffffff, i % 40, i, i, i, i))
    i += 1
parts.append('</body></html>\n')
open(sys.argv[1], 'w', encoding='utf-8', newline='\n').write(''.join(parts))
PY
}
bench_tool_beautify_ours() {
  "$VELLUMO_BUILD/bench/vellumo_bench_web" tool-beautify "$BENCH_DATA/page1m.html" "$BENCH_DATA/beautify.json" \
    "$BENCH_DATA/beautify-ours.html"
}
bench_tool_beautify_peer() {
  node "$VELLUMO_ROOT/bench/node/html-beautify.mjs" "$BENCH_DATA/page1m.html" "$BENCH_DATA/beautify.json" \
    "$BENCH_DATA/beautify-peer.html"
}
bench_tool_beautify_extra() {
  local i o=() p=()
  for ((i = 0; i < RUNS; i++)); do
    o+=("$(bench_tool_beautify_ours | sed -n 's/.*seconds=\([0-9.]*\).*/\1/p')")
    p+=("$(bench_tool_beautify_peer | sed -n 's/.*seconds=\([0-9.]*\).*/\1/p')")
  done
  bench_report tool-beautify-inprocess \
    "$(printf '%s\n' "${o[@]}" | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')" \
    "$(printf '%s\n' "${p[@]}" | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')"
  if cmp -s "$BENCH_DATA/beautify-ours.html" "$BENCH_DATA/beautify-peer.html"; then
    echo "bench tool-beautify outputs identical"
  else
    echo "bench tool-beautify outputs DIFFER"
  fi
}

# tool-lint: JSHint on a 1 MB script through the tool runner (a fresh hidden
# page; its creation is not timed) beside jshint under node with the same
# ".jshintrc"; the extra lines compare the in-process figures and check that
# both list the same (line, character, code) messages.
BENCH_NAMES+=(tool-lint)

bench_tool_lint_prepare() {
  vellumo_tools
  vellumo_build vellumo_bench_web
  [ -s "$BENCH_DATA/lint1m.js" ] && return 0
  printf '{\n  "esversion": 11,\n  "undef": true,\n  "unused": true,\n  "eqeqeq": true,\n  "maxerr": 1000000\n}\n' \
    > "$BENCH_DATA/lint.jshintrc"
  python3 - "$BENCH_DATA/lint1m.js" <<'PY'
import sys
parts = []
i = 0
while sum(len(p) for p in parts) < 1024 * 1024:
    # Clean code with a warning now and then: ==, a missing semicolon, an
    # unused variable, an undefined name.
    parts.append('function f%d(a, b) {\n  var unused%d = %d;\n  if (a == b) {\n    return a + b\n  }\n'
                 '  const list = [a, b].map((x) => x * %d);\n  return list.length + (typeof g%d === "undefined" ? 0 : 1);\n}\n'
                 'f%d(%d, %d);\n' % (i, i, i, i % 7, i, i, i, i + 1))
    if i % 50 == 0:
        parts.append('missing%d = 1;\n' % i)
    i += 1
open(sys.argv[1], 'w', encoding='utf-8', newline='\n').write(''.join(parts))
PY
}
bench_tool_lint_ours() {
  "$VELLUMO_BUILD/bench/vellumo_bench_web" tool-lint "$BENCH_DATA/lint1m.js" "$BENCH_DATA/lint.jshintrc" \
    "$BENCH_DATA/lint-ours.txt"
}
bench_tool_lint_peer() {
  node "$VELLUMO_ROOT/bench/node/jshint.mjs" "$BENCH_DATA/lint1m.js" "$BENCH_DATA/lint.jshintrc" \
    "$BENCH_DATA/lint-peer.txt"
}
bench_tool_lint_extra() {
  local i o=() p=()
  for ((i = 0; i < RUNS; i++)); do
    o+=("$(bench_tool_lint_ours | sed -n 's/.*seconds=\([0-9.]*\).*/\1/p')")
    p+=("$(bench_tool_lint_peer | sed -n 's/.*seconds=\([0-9.]*\).*/\1/p')")
  done
  bench_report tool-lint-inprocess \
    "$(printf '%s\n' "${o[@]}" | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')" \
    "$(printf '%s\n' "${p[@]}" | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')"
  if [ -s "$BENCH_DATA/lint-ours.txt" ] && cmp -s "$BENCH_DATA/lint-ours.txt" "$BENCH_DATA/lint-peer.txt"; then
    echo "bench tool-lint messages identical ($(wc -l < "$BENCH_DATA/lint-ours.txt"))"
  else
    echo "bench tool-lint messages DIFFER"
  fi
}

# tool-format-page: a 1 MB page with 300 style and 300 script blocks, every
# style block and then every script block formatted by Prettier through the
# code tools' front ends (a fresh hidden page, included in the time) beside
# Prettier under node formatting each block and splicing it in by the same
# rule; the extra lines compare the in-process figures and check that both
# pages are identical.
BENCH_NAMES+=(tool-format-page)

bench_tool_format_page_prepare() {
  vellumo_tools
  vellumo_build vellumo_bench_web
  [ -s "$BENCH_DATA/format-page.html" ] && return 0
  python3 - "$BENCH_DATA/format-page.html" <<'PY'
import sys
parts = ['<!DOCTYPE html>\n<html>\n<head>\n<title>Bench</title>\n</head>\n<body>\n']
n = 300
filler = 1024 * 1024 // n - 1200
for i in range(n):
    indent = '\t' if i % 3 == 0 else '    '
    rules = ''.join('.c%d-%d>a:hover{color:#%06X;margin:%dpx auto;padding:0 %dpx}' % (i, k, (i * 7919 + k) % 0xffffff, k, i % 9)
                    for k in range(6))
    code = ''.join('function f%d_%d(a,b){if(a>b){return a-b}else{return [a,b].map(function(x){return x*%d})}}' % (i, k, k)
                   for k in range(4))
    parts.append('<div class="card c%d">\n%s<style>%s</style>\n%s<script>\n%s\n%s</script>\n'
                 '<p>Item %d %s</p>\n</div>\n' % (i, indent, rules, indent, code, indent, i, 'lorem ipsum ' * (filler // 12)))
parts.append('</body>\n</html>\n')
open(sys.argv[1], 'w', encoding='utf-8', newline='\n').write(''.join(parts))
PY
}
bench_tool_format_page_ours() {
  "$VELLUMO_BUILD/bench/vellumo_bench_web" tool-format-page "$BENCH_DATA/format-page.html" \
    "$BENCH_DATA/format-page-ours.html"
}
bench_tool_format_page_peer() {
  node "$VELLUMO_ROOT/bench/node/format-page.mjs" "$BENCH_DATA/format-page.html" "$BENCH_DATA/format-page-peer.html"
}
bench_tool_format_page_extra() {
  local i o=() p=()
  for ((i = 0; i < RUNS; i++)); do
    o+=("$(bench_tool_format_page_ours | sed -n 's/.*seconds=\([0-9.]*\).*/\1/p')")
    p+=("$(bench_tool_format_page_peer | sed -n 's/.*seconds=\([0-9.]*\).*/\1/p')")
  done
  bench_report tool-format-page-inprocess \
    "$(printf '%s\n' "${o[@]}" | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')" \
    "$(printf '%s\n' "${p[@]}" | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')"
  if [ -s "$BENCH_DATA/format-page-ours.html" ] &&
     cmp -s "$BENCH_DATA/format-page-ours.html" "$BENCH_DATA/format-page-peer.html"; then
    echo "bench tool-format-page outputs identical"
  else
    echo "bench tool-format-page outputs DIFFER"
  fi
}
