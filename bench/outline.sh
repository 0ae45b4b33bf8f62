# outline-css: the full outline of a 5,000-rule sheet into the outline
# panel's model with its tree view attached (vellumo_bench_outline, a GUI
# application under the offscreen platform), beside universal-ctags listing
# the same sheet's selectors. Our side times itself: the application and the
# panel are made, shown and painted while empty before the timing starts;
# timed are reading the sheet into text (CR LF line breaks, as the active
# document gives it), the panel's own refresh path with a full rebuild, and
# the view laying out and painting the new tree. The figure is the median of
# RUNS fresh processes; the extra line times whole processes on both sides.
# outline-refresh: 100 unchanged refreshes of that outline after one full
# build, beside 100 full builds of it, each in one start of the program (the
# goal is a small fraction); the extra line compares one refresh with one
# full build inside the process (medians of 100). It runs in
# vellumo_bench_core, which loads no widget libraries.
# outline-md: the headings of a 5 MB Markdown text, beside cmark's XML.
BENCH_NAMES+=(outline-css outline-refresh outline-md)
BENCH_PACKAGES+=(universal-ctags cmark)

bench_outline_sheet() {
  local f="$BENCH_DATA/outline5000.css"
  [ -s "$f" ] || python3 - "$f" <<'PY'
import sys
with open(sys.argv[1], "w", newline="\n") as f:
    for i in range(5000):
        kind = ("div.c%d" % i, ".card-%d" % i, "#id%d .x" % i)[i % 3]
        f.write("%s { color: var(--c%d); --c%d: #%06x; margin: %dpx; }\n" % (kind, i % 50, i % 50, i, i % 9))
PY
}
bench_outline_css_prepare() { bench_outline_sheet; }
bench_outline_css_ours() { QT_QPA_PLATFORM=offscreen "${BENCH_BIN}_outline" outline-css "$BENCH_DATA/outline5000.css"; }
bench_outline_css_ours_median() {
  local i times=()
  for ((i = 0; i < RUNS; i++)); do
    times+=("$(bench_outline_css_ours 2>/dev/null | sed -n 's/.*seconds=\([0-9.]*\).*/\1/p')")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk '{ a[NR] = $1 } END { printf "%.4f", a[int((NR + 1) / 2)] }'
}
bench_outline_css_peer() { ctags -f - --languages=CSS "$BENCH_DATA/outline5000.css"; }
bench_outline_css_extra() {
  bench_report "outline-css-whole-process" "$(bench_median bench_outline_css_ours)" \
    "$(bench_median bench_outline_css_peer)"
}

bench_outline_refresh_prepare() { bench_outline_sheet; }
bench_outline_refresh_ours() { "${BENCH_BIN}_core" outline-css "$BENCH_DATA/outline5000.css" refresh 100; }
bench_outline_refresh_peer() { "${BENCH_BIN}_core" outline-css "$BENCH_DATA/outline5000.css" 100; }
bench_outline_refresh_extra() {
  local full refresh
  full=$("${BENCH_BIN}_core" outline-css "$BENCH_DATA/outline5000.css" 100 | sed -n 's/.*seconds=\([0-9.]*\).*/\1/p')
  refresh=$("${BENCH_BIN}_core" outline-css "$BENCH_DATA/outline5000.css" refresh 100 | sed -n 's/.*seconds=\([0-9.]*\).*/\1/p')
  bench_report "outline-refresh-inprocess" "$refresh" "$full"
}

bench_outline_md_prepare() {
  local f="$BENCH_DATA/outline5.md"
  [ -s "$f" ] || python3 - "$f" <<'PY'
import sys
with open(sys.argv[1], "w", newline="\n") as f:
    size, i = 0, 0
    while size < 5 * 1024 * 1024:
        block = ("# Chapter %d\n\nSome text with *emphasis* and `code`.\n\n## Part %d.1\n\nSetext %d\n---\n\n"
                 "```\n# not a heading\n```\n\n### Deep %d ###\n\n" % (i, i, i, i))
        f.write(block)
        size += len(block)
        i += 1
PY
}
bench_outline_md_ours() { "${BENCH_BIN}_core" outline-md "$BENCH_DATA/outline5.md"; }
bench_outline_md_peer() { cmark -t xml "$BENCH_DATA/outline5.md"; }
