# Highlighting whole files with the shipped syntax definitions, beside a
# command-line highlighter writing ANSI-coloured text.
BENCH_NAMES+=(highlight-html highlight-js highlight-css highlight-php highlight-minified)
BENCH_PACKAGES+=(libkf5syntaxhighlighting-tools)

HIGHLIGHT_SAMPLES="$VELLUMO_ROOT/editor/tests/data/syntax"
HIGHLIGHT_PARSERS="$VELLUMO_ROOT/data/parsers"

# highlight_repeat SAMPLE OUT MEGABYTES : the sample's lines over and over,
# each copy with its own numbered names, until the size is reached.
highlight_repeat() {
  local sample="$1" out="$2" mb="$3"
  [ -s "$out" ] && return 0
  python3 - "$sample" "$out" "$mb" <<'PY'
import re, sys
sample, out, mb = sys.argv[1], sys.argv[2], int(sys.argv[3])
text = open(sample, encoding="utf-8").read()
target = mb * 1024 * 1024
with open(out, "w", encoding="utf-8", newline="\n") as f:
    size, n = 0, 0
    while size < target:
        # Vary the identifiers a little so that the copies differ.
        copy = re.sub(r"\b(x|y|a|b|item|value|card|name)\b", lambda m: "%s%d" % (m.group(1), n % 97), text)
        f.write(copy)
        size += len(copy.encode("utf-8"))
        n += 1
PY
}

# highlight_minified OUT MEGABYTES : one line of minified-looking script.
highlight_minified() {
  local out="$1" mb="$2"
  [ -s "$out" ] && return 0
  python3 - "$out" "$mb" <<'PY'
import sys
out, mb = sys.argv[1], int(sys.argv[2])
target = mb * 1024 * 1024
parts = []
size, n = 0, 0
while size < target:
    p = ("function f%d(a,b){var c=a/b,d=/[a-z]+\\//g.test(a)?`x${a+`y${b}`}`:\"s\\\"%d\";"
         "for(var i=0;i<c;i++){d+=i%%2?'a':'b'}return{k:c,l:[1,2.5e3,0x1F],m:a?.n??b}};" % (n, n))
    parts.append(p)
    size += len(p)
    n += 1
open(out, "w", encoding="utf-8").write("".join(parts))
PY
}

bench_highlight_html_prepare() { highlight_repeat "$HIGHLIGHT_SAMPLES/page.html" "$BENCH_DATA/highlight.html" 10; }
bench_highlight_html_ours() { "$BENCH_BIN" highlight-html "$HIGHLIGHT_PARSERS" "$BENCH_DATA/highlight.html"; }
bench_highlight_html_peer() { kate-syntax-highlighter -f ansi "$BENCH_DATA/highlight.html"; }

bench_highlight_js_prepare() { highlight_repeat "$HIGHLIGHT_SAMPLES/app.js" "$BENCH_DATA/highlight.js" 10; }
bench_highlight_js_ours() { "$BENCH_BIN" highlight-js "$HIGHLIGHT_PARSERS" "$BENCH_DATA/highlight.js"; }
bench_highlight_js_peer() { kate-syntax-highlighter -f ansi "$BENCH_DATA/highlight.js"; }

bench_highlight_css_prepare() { highlight_repeat "$HIGHLIGHT_SAMPLES/style.css" "$BENCH_DATA/highlight.css" 10; }
bench_highlight_css_ours() { "$BENCH_BIN" highlight-css "$HIGHLIGHT_PARSERS" "$BENCH_DATA/highlight.css"; }
bench_highlight_css_peer() { kate-syntax-highlighter -f ansi "$BENCH_DATA/highlight.css"; }

bench_highlight_php_prepare() { highlight_repeat "$HIGHLIGHT_SAMPLES/index.php" "$BENCH_DATA/highlight.php" 10; }
bench_highlight_php_ours() { "$BENCH_BIN" highlight-php "$HIGHLIGHT_PARSERS" "$BENCH_DATA/highlight.php"; }
bench_highlight_php_peer() { kate-syntax-highlighter -f ansi "$BENCH_DATA/highlight.php"; }

bench_highlight_minified_prepare() { highlight_minified "$BENCH_DATA/highlight-min.js" 2; }
bench_highlight_minified_ours() { "$BENCH_BIN" highlight-minified "$HIGHLIGHT_PARSERS" "$BENCH_DATA/highlight-min.js"; }
bench_highlight_minified_peer() { kate-syntax-highlighter -f ansi "$BENCH_DATA/highlight-min.js"; }
