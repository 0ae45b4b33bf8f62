# Documents: from the program's start to a visible window titled with the
# name of a 100 MB script (2,000,000 lines), beside Geany opening the same
# file in a fresh instance with an empty configuration. Both run on one
# virtual X server; the time ends when xdotool sees a visible window whose
# title holds "editor100.js" (ours sets its title only after the document's
# first paint), and the program is then ended.
BENCH_NAMES+=(open-doc)
BENCH_PACKAGES+=(xvfb xdotool geany)

BENCH_XVFB_PID=
bench_open_doc_display() {
  [ -n "$BENCH_XVFB_PID" ] && kill -0 "$BENCH_XVFB_PID" 2>/dev/null && return 0
  local n
  for n in 91 92 93 94 95 96 97 98 99; do
    [ -e "/tmp/.X${n}-lock" ] && continue
    Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
    BENCH_XVFB_PID=$!
    export BENCH_OPEN_DOC_DISPLAY=":$n"
    local i
    for i in $(seq 50); do
      DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1 && break
      sleep 0.1
    done
    bench_on_exit "$BENCH_XVFB_PID"
    return 0
  done
  echo "bench open-doc: no free X display" >&2
  return 1
}

bench_open_doc_prepare() {
  vellumo_build edittest >/dev/null
  bench_editor_file "$BENCH_DATA/editor100.js"
  mkdir -p "$BENCH_DATA/open-doc-geany" "$BENCH_DATA/open-doc-home"
  bench_open_doc_display
}

# bench_open_doc_run CMD... : starts CMD, waits for its titled window, ends it.
bench_open_doc_run() {
  DISPLAY="$BENCH_OPEN_DOC_DISPLAY" HOME="$BENCH_DATA/open-doc-home" "$@" >/dev/null 2>&1 &
  local pid=$!
  DISPLAY="$BENCH_OPEN_DOC_DISPLAY" timeout 120 xdotool search --sync --onlyvisible --name 'editor100\.js' >/dev/null
  local rc=$?
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  return $rc
}

bench_open_doc_ours() {
  bench_open_doc_run env QT_QPA_PLATFORM=xcb "$VELLUMO_BUILD/app/edittest" "$BENCH_DATA/editor100.js"
}
bench_open_doc_peer() {
  rm -rf "$BENCH_DATA/open-doc-geany"/*
  bench_open_doc_run geany -i -c "$BENCH_DATA/open-doc-geany" "$BENCH_DATA/editor100.js"
}
