# The editor control beside a QPlainTextEdit without highlighter, both inside
# our bench program, off-screen, on a 100 MB, 2,000,000-line highlighted file:
#   open-paint  from an empty window to the first painted screen
#   keystroke   1,000 characters typed in the middle, key event to painted
#   scroll      Ctrl+End, then 1,000 page-ups, each painted
# The main lines time whole runs of the program (start, file read and all);
# the "-inner" lines give the in-process figures of those same runs
# (medians over the runs), keystroke at its 50th and 99th percentiles.
BENCH_NAMES+=(open-paint keystroke scroll)

# bench_editor_file PATH : 2,000,000 lines of about 52 bytes (100 MB) of
# script code with comments, strings and brackets, made once and cached.
bench_editor_file() {
  local path="$1"
  [ -s "$path" ] && return 0
  python3 - "$path" <<'PY'
import random, sys
rnd = random.Random(7)
names = ["value", "width", "height", "count", "item", "total", "index", "node", "result", "data"]
def pad(s, n=51):
    # lines stay whole (brackets and strings balanced); short ones get a comment
    return s if len(s) >= n - 3 else s + " //" + "-" * (n - 3 - len(s))
def line():
    k = rnd.random()
    a, b = rnd.choice(names) + str(rnd.randint(10, 99)), rnd.choice(names)
    if k < 0.1:
        return "// note about %s and %s, kept for the record" % (a, b)
    if k < 0.4:
        return "var %s = \"%s %03d\" + compute(%s, [1, 2]);" % (a, b, rnd.randint(0, 999), b)
    if k < 0.7:
        return "if (%s > %d) { %s = %s(%s) + %d; }" % (a, rnd.randint(0, 99), a, b, a, rnd.randint(0, 9))
    return "    %s = { name: '%s', size: %d, ok: true };" % (a, b, rnd.randint(0, 9999))
with open(sys.argv[1], "w", encoding="utf-8", newline="\n") as f:
    for _ in range(2000000):
        s = line()
        while len(s) > 51:
            s = line()
        f.write(pad(s) + "\n")
PY
}

bench_editor_definition() { echo "$VELLUMO_ROOT/data/parsers/JSParser.dat"; }

# bench_editor_run MODE CACHE : runs one mode and keeps its figures.
bench_editor_run() {
  QT_QPA_PLATFORM=offscreen "$BENCH_BIN" "$1" "$BENCH_DATA/editor100.js" "$(bench_editor_definition)" >> "$BENCH_DATA/$2"
}

# bench_editor_median FILE KEY : the median of KEY=value over the cached runs.
bench_editor_median() {
  sed -n "s/.*$2=\([0-9.]*\).*/\1/p" "$BENCH_DATA/$1" | sort -g |
    awk '{ a[NR] = $1 } END { if (NR) print a[int((NR + 1) / 2)]; else print 0 }'
}

bench_open_paint_prepare() { bench_editor_file "$BENCH_DATA/editor100.js"; rm -f "$BENCH_DATA"/open-paint-*.txt; }
bench_open_paint_ours() { bench_editor_run editor-open-paint open-paint-ours.txt; }
bench_open_paint_peer() { bench_editor_run editor-open-paint-peer open-paint-peer.txt; }
bench_open_paint_extra() {
  bench_report open-paint-inner "$(bench_editor_median open-paint-ours.txt phase)" \
    "$(bench_editor_median open-paint-peer.txt phase)"
}

bench_keystroke_prepare() { bench_editor_file "$BENCH_DATA/editor100.js"; rm -f "$BENCH_DATA"/keystroke-*.txt; }
bench_keystroke_ours() { bench_editor_run editor-keystroke keystroke-ours.txt; }
bench_keystroke_peer() { bench_editor_run editor-keystroke-peer keystroke-peer.txt; }
bench_keystroke_extra() {
  bench_report keystroke-inner-p50 "$(bench_editor_median keystroke-ours.txt p50)" \
    "$(bench_editor_median keystroke-peer.txt p50)"
  bench_report keystroke-inner-p99 "$(bench_editor_median keystroke-ours.txt p99)" \
    "$(bench_editor_median keystroke-peer.txt p99)"
}

bench_scroll_prepare() { bench_editor_file "$BENCH_DATA/editor100.js"; rm -f "$BENCH_DATA"/scroll-*.txt; }
bench_scroll_ours() { bench_editor_run editor-scroll scroll-ours.txt; }
bench_scroll_peer() { bench_editor_run editor-scroll-peer scroll-peer.txt; }
bench_scroll_extra() {
  bench_report scroll-inner "$(bench_editor_median scroll-ours.txt phase)" "$(bench_editor_median scroll-peer.txt phase)"
}
