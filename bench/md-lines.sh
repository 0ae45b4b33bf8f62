# md-lines: a 5 MB Markdown file (headings, paragraphs, lists, block quotes,
# code) converted with every block's source line, beside Debian's cmark
# --sourcepos. Ours runs in vellumo_bench_core (no widget libraries).
BENCH_NAMES+=(md-lines)
BENCH_PACKAGES+=(cmark)

bench_md_lines_prepare() {
  local file="$BENCH_DATA/markdown5.md"
  [ -s "$file" ] && return 0
  python3 - "$file" <<'PY'
import sys
parts = [
    "# Chapter {n}\n\nSome *emphasis* and `code` in a paragraph that runs\nover two lines, with a [link](https://example.com/{n}).\n\n",
    "- item one of {n}\n- item two with **bold**\n  continued\n- item three\n\n",
    "> A quoted line {n}\n> and another\n\n",
    "1. first\n2. second\n\n    indented code {n}\n\n",
    "Setext heading {n}\n-----------------\n\nClosing paragraph with caf\u00e9 and \u20ac.\n\n",
]
with open(sys.argv[1], "w", encoding="utf-8", newline="\n") as f:
    size, n = 0, 0
    while size < 5 * 1024 * 1024:
        chunk = "".join(p.format(n=n) for p in parts)
        f.write(chunk)
        size += len(chunk.encode("utf-8"))
        n += 1
PY
}
bench_md_lines_ours() { "${BENCH_BIN}_core" md-lines "$BENCH_DATA/markdown5.md"; }
bench_md_lines_peer() { cmark --sourcepos "$BENCH_DATA/markdown5.md" > /dev/null; }
