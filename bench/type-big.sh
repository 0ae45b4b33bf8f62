# Typing and opening large files in the real program on a virtual X server,
# beside Debian's editors under the same driver.
#
# type-big: keystroke-to-paint latency (bench/keypaint.py: the key through
# XTest, the time to the window's first paint wider than a caret) at the
# start, about the middle (Ctrl+Home, then Page Down for half the lines at 40
# lines a page) and the end of a 5 MB script, 50 characters at 50 per second
# right after opening and again after 10 s idle; then a keystroke at the
# start, the middle (after a Find of a word from there) and the end of a
# 10 MB single-line script and at the end of a 1 GB
# file. Ours (`vellumo-main` with fresh settings) beside `geany -i -c
# EMPTYDIR`. The main line times whole sessions; the extra lines give the
# worst median and 99th percentile of the 5 MB rounds in milliseconds
# (type-big-5mb-median-ms, type-big-5mb-p99-ms), then every round's
# figures. VELLUMO_BENCH_HUGE=0 leaves out the 1 GB file. Every key's
# latency stays in the data folder (type-big-ours-keys.txt and
# type-big-peer-keys.txt: "ROUND N MS" per key, all sessions).
#
# open-huge: a 1 GB file from the start to a window that scrolls (the title
# names the file, then Ctrl+End repaints the window), with the peak memory
# of the process, beside Debian's SciTE. The extra line
# open-huge-memory gives the peak resident size in MB and its ratio to the
# file's size.
BENCH_NAMES+=(type-big open-huge)
BENCH_PACKAGES+=(xvfb xdotool geany scite python3)

bench_type_big_files() {
  bench_editor_file "$BENCH_DATA/editor100.js"
  [ -s "$BENCH_DATA/type-big-5mb.js" ] ||
    head -c $((5 << 20)) "$BENCH_DATA/editor100.js" | sed '$d' >"$BENCH_DATA/type-big-5mb.js"
  [ -s "$BENCH_DATA/type-big-line.js" ] || python3 - "$BENCH_DATA/type-big-line.js" <<'PY'
import sys
parts, size, i = [], 0, 0
while size < 10 * 1024 * 1024:
    s = "var a%d=function(b){return b+%d;};" % (i, i % 97)
    parts.append(s)
    size += len(s)
    i += 1
open(sys.argv[1], "w").write("".join(parts) + "\n")
PY
  if [ ! -s "$BENCH_DATA/type-big-1gb.js" ]; then
    local i
    for i in $(seq 10); do cat "$BENCH_DATA/editor100.js"; done >"$BENCH_DATA/type-big-1gb.js"
  fi
}

# bench_type_big_start OURS|PEER FILE : starts the program on FILE with fresh
# settings, waits for its window; sets BENCH_TB_PID and BENCH_TB_WIN.
bench_type_big_start() {
  local who="$1" file="$2" name
  name=$(basename "$file" | sed 's/\./\\./g')
  if [ "$who" = ours ]; then
    bench_fresh_env "$BENCH_DATA/type-big-env"
    DISPLAY="$BENCH_OPEN_DOC_DISPLAY" HOME="$BENCH_DATA/type-big-env/home" \
      XDG_CONFIG_HOME="$BENCH_DATA/type-big-env/config" XDG_DATA_HOME="$BENCH_DATA/type-big-env/data" \
      XDG_STATE_HOME="$BENCH_DATA/type-big-env/state" XDG_RUNTIME_DIR="$BENCH_DATA/type-big-env/runtime" \
      "$VELLUMO_BUILD/app/vellumo-main" "$file" >/dev/null 2>&1 &
  else
    rm -rf "$BENCH_DATA/type-big-geany"
    mkdir -p "$BENCH_DATA/type-big-geany"
    DISPLAY="$BENCH_OPEN_DOC_DISPLAY" geany -i -c "$BENCH_DATA/type-big-geany" "$file" >/dev/null 2>&1 &
  fi
  BENCH_TB_PID=$!
  BENCH_TB_WIN=$(DISPLAY="$BENCH_OPEN_DOC_DISPLAY" timeout 600 xdotool search --sync --onlyvisible --name "$name" |
    head -1)
  DISPLAY="$BENCH_OPEN_DOC_DISPLAY" xdotool windowsize "$BENCH_TB_WIN" 1400 900 windowmove "$BENCH_TB_WIN" 0 0 \
    windowfocus --sync "$BENCH_TB_WIN" mousemove 700 450 click 1 >/dev/null 2>&1
}

# The killed program's exit status is no failure of the session.
bench_type_big_stop() {
  kill "$BENCH_TB_PID" 2>/dev/null
  sleep 0.5
  kill -9 "$BENCH_TB_PID" 2>/dev/null
  wait "$BENCH_TB_PID" 2>/dev/null
  return 0
}

bench_tb_keys() { DISPLAY="$BENCH_OPEN_DOC_DISPLAY" xdotool key --delay 1 "$@" >/dev/null 2>&1; }

# bench_tb_idle : waits (at most 120 s) until the program has used no
# processor time for 300 ms: the keys sent before are all handled.
bench_tb_idle() {
  local last=-1 now i
  for ((i = 0; i < 400; i++)); do
    now=$(awk '{ print $14 + $15 }' "/proc/$BENCH_TB_PID/stat" 2>/dev/null) || return 0
    [ "$now" = "$last" ] && return 0
    last=$now
    sleep 0.3
  done
}

# bench_tb_type COUNT LABEL OUT : types COUNT keys at 50 a second, appends
# "LABEL median=.. p99=.. max=.." to OUT, and every key's latency as
# "LABEL N MS" to OUT's companion OUT-keys (type-big-ours-keys.txt, ...).
bench_tb_type() {
  local keys="${3%.txt}-keys.txt" all
  all=$(DISPLAY="$BENCH_OPEN_DOC_DISPLAY" python3 "$VELLUMO_ROOT/bench/keypaint.py" "$BENCH_TB_WIN" "$1" 50)
  grep -v = <<<"$all" | awk -v l="$2" '{ print l, NR, $1 }' >>"$keys"
  tail -1 <<<"$all" | sed "s/^/$2 /" >>"$3"
}

# bench_tb_middle_word FILE : the declaration nearest the middle of the
# generated line ("var a141279="), which the line holds once.
bench_tb_middle_word() {
  local size
  size=$(stat -c %s "$1")
  dd if="$1" bs=1 skip=$((size / 2)) count=100 2>/dev/null | grep -o 'var a[0-9]*=' | head -1
}

# bench_tb_find WORD : the caret right after WORD by the same keys in both
# programs: Find (a panel of our window; a window of its own in Geany, which
# gets the keys: there is no window manager), the word, Enter, Escape, and
# Right, which leaves the selected match at its end.
bench_tb_find() {
  local d="$BENCH_OPEN_DOC_DISPLAY" dialog
  bench_tb_keys ctrl+f
  dialog=$(DISPLAY="$d" timeout 10 xdotool search --sync --onlyvisible --name '^Find$' 2>/dev/null | head -1)
  [ -n "$dialog" ] && DISPLAY="$d" xdotool windowfocus --sync "$dialog" >/dev/null 2>&1
  DISPLAY="$d" xdotool type --delay 5 "$1" >/dev/null 2>&1
  bench_tb_keys Return
  bench_tb_idle
  bench_tb_keys Escape
  DISPLAY="$d" xdotool windowfocus --sync "$BENCH_TB_WIN" >/dev/null 2>&1
  bench_tb_keys Right
  bench_tb_idle
}

# bench_type_big_session OURS|PEER OUT : one whole session, figures into OUT.
bench_type_big_session() {
  local who="$1" out="$2" lines pages
  lines=$(wc -l <"$BENCH_DATA/type-big-5mb.js")
  pages=$((lines / 2 / 40))
  bench_type_big_start "$who" "$BENCH_DATA/type-big-5mb.js"
  local round
  for round in open idle; do
    [ "$round" = idle ] && sleep 10
    bench_tb_keys ctrl+Home
    bench_tb_type 50 "$round-start" "$out"
    bench_tb_keys ctrl+Home
    DISPLAY="$BENCH_OPEN_DOC_DISPLAY" xdotool key --repeat "$pages" --delay 1 Next >/dev/null 2>&1
    bench_tb_idle
    bench_tb_type 50 "$round-middle" "$out"
    bench_tb_keys ctrl+End
    bench_tb_type 50 "$round-end" "$out"
  done
  bench_type_big_stop
  bench_type_big_start "$who" "$BENCH_DATA/type-big-line.js"
  bench_tb_keys ctrl+Home
  bench_tb_type 10 line-start "$out"
  bench_tb_find "$(bench_tb_middle_word "$BENCH_DATA/type-big-line.js")"
  bench_tb_type 10 line-middle "$out"
  bench_tb_keys ctrl+End Up End
  bench_tb_type 10 line-end "$out"
  bench_type_big_stop
  if [ "${VELLUMO_BENCH_HUGE:-1}" = 1 ]; then
    bench_type_big_start "$who" "$BENCH_DATA/type-big-1gb.js"
    bench_tb_keys ctrl+End
    bench_tb_type 10 huge-end "$out"
    bench_type_big_stop
  fi
}

bench_type_big_prepare() {
  vellumo_build vellumo-main >/dev/null
  bench_type_big_files
  bench_open_doc_display
  rm -f "$BENCH_DATA"/type-big-ours.txt "$BENCH_DATA"/type-big-peer.txt
  rm -f "$BENCH_DATA"/type-big-ours-keys.txt "$BENCH_DATA"/type-big-peer-keys.txt
}
bench_type_big_ours() { bench_type_big_session ours "$BENCH_DATA/type-big-ours.txt"; }
bench_type_big_peer() { bench_type_big_session peer "$BENCH_DATA/type-big-peer.txt"; }

# bench_tb_figure FILE ROUNDS KEY : the largest KEY among the lines of the
# rounds named by the pattern ROUNDS (labelled ROUND-PLACE: "open-start",
# "idle-end", ...), over every session run.
bench_tb_figure() {
  grep -E "^($2)-[a-z]+ " "$BENCH_DATA/$1" | sed -n "s/.* $3=\([0-9.]*\).*/\1/p" | sort -g | tail -1
}

bench_type_big_extra() {
  local key
  for key in median p99; do
    bench_report "type-big-5mb-$key-ms" "$(bench_tb_figure type-big-ours.txt 'open|idle' "$key")" \
      "$(bench_tb_figure type-big-peer.txt 'open|idle' "$key")"
  done
  grep -h . "$BENCH_DATA/type-big-ours.txt" | sed 's/^/bench type-big-ours /'
  grep -h . "$BENCH_DATA/type-big-peer.txt" | sed 's/^/bench type-big-peer /'
}

# open-huge ------------------------------------------------------------------

bench_open_huge_prepare() {
  vellumo_build vellumo-main >/dev/null
  bench_type_big_files
  bench_open_doc_display
  rm -f "$BENCH_DATA"/open-huge-*.txt
}

# bench_open_huge_run OUT CMD... : from the start to a window that shows the
# file and repaints after Ctrl+End; the peak resident size (kB) into OUT.
bench_open_huge_run() {
  local out="$1"
  shift
  DISPLAY="$BENCH_OPEN_DOC_DISPLAY" "$@" >/dev/null 2>&1 &
  local pid=$! win ok=0
  win=$(DISPLAY="$BENCH_OPEN_DOC_DISPLAY" timeout 600 xdotool search --sync --onlyvisible --name 'type-big-1gb' |
    head -1)
  if [ -n "$win" ]; then
    DISPLAY="$BENCH_OPEN_DOC_DISPLAY" xdotool windowfocus --sync "$win" key ctrl+End >/dev/null 2>&1
    # The window scrolls: a page up after the jump repaints it.
    DISPLAY="$BENCH_OPEN_DOC_DISPLAY" python3 "$VELLUMO_ROOT/bench/keypaint.py" "$win" 1 1 Prior >/dev/null && ok=1
    grep VmHWM "/proc/$pid/status" | awk '{print $2}' >>"$out"
  fi
  # Killed, not closed: closing is not part of the figure, and the killed
  # program's exit status is no failure of the run.
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  [ "$ok" = 1 ]
}

bench_open_huge_ours() {
  bench_fresh_env "$BENCH_DATA/open-huge-env"
  bench_open_huge_run "$BENCH_DATA/open-huge-ours.txt" env HOME="$BENCH_DATA/open-huge-env/home" \
    XDG_CONFIG_HOME="$BENCH_DATA/open-huge-env/config" XDG_DATA_HOME="$BENCH_DATA/open-huge-env/data" \
    XDG_STATE_HOME="$BENCH_DATA/open-huge-env/state" XDG_RUNTIME_DIR="$BENCH_DATA/open-huge-env/runtime" \
    "$VELLUMO_BUILD/app/vellumo-main" "$BENCH_DATA/type-big-1gb.js"
}
bench_open_huge_peer() {
  bench_open_huge_run "$BENCH_DATA/open-huge-peer.txt" scite "$BENCH_DATA/type-big-1gb.js"
}

bench_open_huge_extra() {
  local size ours peer
  size=$(stat -c %s "$BENCH_DATA/type-big-1gb.js")
  ours=$(sort -g "$BENCH_DATA/open-huge-ours.txt" | tail -1)
  peer=$(sort -g "$BENCH_DATA/open-huge-peer.txt" | tail -1)
  bench_report open-huge-memory-mb "$((ours / 1024))" "$((peer / 1024))"
  awk -v o="$ours" -v s="$size" 'BEGIN { printf "bench open-huge-memory-to-file ours=%.3f\n", o * 1024 / s }'
}
