# Terminal panels: a program's whole output through the pseudo terminal and
# the terminal page, until the page has acknowledged the last byte, beside
# Debian's xterm running the same program until it exits. Both on one
# virtual X server. Our panel's page is loaded before the clock starts (once
# per panel); each run is timed inside the process.
#   term-seq: seq 1 2000000
#   term-cat: cat of a 20 MB UTF-8 file with SGR colours
BENCH_NAMES+=(term-seq term-cat)
BENCH_PACKAGES+=(xvfb xdotool xterm)

BENCH_TERM_XVFB_PID=
bench_term_display() {
  [ -n "$BENCH_TERM_XVFB_PID" ] && kill -0 "$BENCH_TERM_XVFB_PID" 2>/dev/null && return 0
  local n
  for n in 81 82 83 84 85 86 87 88 89; do
    [ -e "/tmp/.X${n}-lock" ] && continue
    Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
    BENCH_TERM_XVFB_PID=$!
    export BENCH_TERM_DISPLAY=":$n"
    local i
    for i in $(seq 50); do
      DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1 && break
      sleep 0.1
    done
    bench_on_exit "$BENCH_TERM_XVFB_PID"
    return 0
  done
  echo "bench term: no free X display" >&2
  return 1
}

bench_term_prepare_common() {
  vellumo_build vellumo_bench_term >/dev/null
  bench_term_display
}

# bench_term_ours_median PROGRAM ARGS... : the median of RUNS in-process times.
bench_term_ours_median() {
  DISPLAY="$BENCH_TERM_DISPLAY" QT_QPA_PLATFORM=xcb "$VELLUMO_BUILD/bench/vellumo_bench_term" "$RUNS" "$@" 2>/dev/null |
    awk '{ print $1 }' | sort -g | awk '{ a[NR] = $1 } END { printf "%.4f", a[int((NR + 1) / 2)] }'
}

bench_term_peer() {
  DISPLAY="$BENCH_TERM_DISPLAY" xterm -geometry 120x40 -e "$@"
}

bench_term_seq_prepare() { bench_term_prepare_common; }
bench_term_seq_ours() { :; }
bench_term_seq_ours_median() { bench_term_ours_median seq 1 2000000; }
bench_term_seq_peer() { bench_term_peer seq 1 2000000; }

bench_term_cat_prepare() {
  bench_term_prepare_common
  local f="$BENCH_DATA/term-cat.txt"
  [ -s "$f" ] && return 0
  python3 - "$f" <<'PY'
import sys, random
random.seed(62)
words = ["function", "r\u00e9sum\u00e9", "\u20ac42", "\u6f22\u5b57", "stra\u00dfe", "\U0001F600", "const", "=>", "{", "}"]
colours = ["\x1b[31m", "\x1b[32m", "\x1b[1;33m", "\x1b[38;5;208m", "\x1b[38;2;30;144;255m", "\x1b[44m", "\x1b[0m"]
out = []
size = 0
n = 0
while size < 20 * 1000 * 1000:
    n += 1
    parts = ["%7d " % n]
    for _ in range(random.randint(4, 12)):
        parts.append(random.choice(colours) + random.choice(words) + " ")
    line = "".join(parts) + "\x1b[0m\n"
    out.append(line)
    size += len(line.encode("utf-8"))
with open(sys.argv[1], "w", encoding="utf-8") as f:
    f.write("".join(out))
PY
}
bench_term_cat_ours() { :; }
bench_term_cat_ours_median() { bench_term_ours_median cat "$BENCH_DATA/term-cat.txt"; }
bench_term_cat_peer() { bench_term_peer cat "$BENCH_DATA/term-cat.txt"; }
