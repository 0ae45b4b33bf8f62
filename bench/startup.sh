# Program starts on a virtual X server (the display of open-doc.sh).
#
# startup: a start with fresh settings, `vellumo page.html`, until a visible
# window's title names page.html; beside `geany -i -c EMPTYDIR page.html`.
# handover: with an instance running, `vellumo otherN.html` until the running
# window's title names otherN.html (a new name each run); beside
# `geany -c DIR otherN.html` handing the file to a running Geany.
# The window is looked for every 10 ms.
BENCH_NAMES+=(startup handover)
BENCH_PACKAGES+=(xvfb xdotool geany)

# bench_wait_title PATTERN : polls every 10 ms (at most 60 s) for a visible window.
bench_wait_title() {
  local i
  for ((i = 0; i < 6000; i++)); do
    DISPLAY="$BENCH_OPEN_DOC_DISPLAY" xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 && return 0
    sleep 0.01
  done
  return 1
}

# bench_fresh_env DIR : settings, data, state and runtime folders of a fresh user.
bench_fresh_env() {
  rm -rf "$1"
  mkdir -p "$1/config" "$1/data" "$1/state" "$1/runtime" "$1/home"
  chmod 700 "$1/runtime"
  # Without the first-run wizard, which would wait for the user.
  mkdir -p "$1/config/Dorwen Harrowmere"
  printf '[HKEY_CURRENT_USER\\Software\\Dorwen Harrowmere\\Vellumo\\7.0\\General]\nShowWelcome=i:0\n' \
    >"$1/config/Dorwen Harrowmere/registry.dat"
}

bench_page() {
  printf '<!DOCTYPE html>\n<html>\n<head><title>%s</title></head>\n<body>\n<p>Text</p>\n</body>\n</html>\n' "$2" >"$1"
}

bench_startup_prepare() {
  vellumo_build vellumo >/dev/null
  bench_page "$BENCH_DATA/page.html" page
  bench_open_doc_display
}

# bench_start_and_end ENVDIR CMD... : starts CMD, waits for page.html, ends it.
bench_start_and_end() {
  local env="$1"
  shift
  DISPLAY="$BENCH_OPEN_DOC_DISPLAY" HOME="$env/home" XDG_CONFIG_HOME="$env/config" XDG_DATA_HOME="$env/data" \
    XDG_STATE_HOME="$env/state" XDG_RUNTIME_DIR="$env/runtime" "$@" >/dev/null 2>&1 &
  local pid=$!
  bench_wait_title 'page\.html'
  local rc=$?
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  return $rc
}

bench_startup_ours() {
  bench_fresh_env "$BENCH_DATA/startup-ours"
  bench_start_and_end "$BENCH_DATA/startup-ours" env QT_QPA_PLATFORM=xcb "$VELLUMO_BUILD/app/vellumo" \
    "$BENCH_DATA/page.html"
}
bench_startup_peer() {
  bench_fresh_env "$BENCH_DATA/startup-peer"
  bench_start_and_end "$BENCH_DATA/startup-peer" geany -i -c "$BENCH_DATA/startup-peer/config" \
    "$BENCH_DATA/page.html"
}

# The next file number; kept in a file, as every timed run is a subshell.
bench_handover_next() {
  local n
  n=$(($(cat "$BENCH_DATA/handover-n" 2>/dev/null || echo 0) + 1))
  echo "$n" >"$BENCH_DATA/handover-n"
  echo "$n"
}
bench_handover_prepare() {
  vellumo_build vellumo >/dev/null
  bench_open_doc_display
  local i
  for ((i = 1; i <= 200; i++)); do bench_page "$BENCH_DATA/other$i.html" "other$i"; done
  bench_page "$BENCH_DATA/first.html" first
  for side in ours peer; do bench_fresh_env "$BENCH_DATA/handover-$side"; done
  echo 0 >"$BENCH_DATA/handover-n"
  # The running instances, each with its first document.
  # (exec: the process ended at exit is the program itself, not a shell
  # around it.)
  bench_handover_env ours exec env QT_QPA_PLATFORM=xcb "$VELLUMO_BUILD/app/vellumo" "$BENCH_DATA/first.html" &
  bench_on_exit $!
  bench_handover_env peer exec geany -c "$BENCH_DATA/handover-peer/config" "$BENCH_DATA/first.html" &
  bench_on_exit $!
  bench_wait_title 'first\.html'
  sleep 1
}

# bench_handover_env SIDE CMD... : runs CMD as the user of that side.
bench_handover_env() {
  local env="$BENCH_DATA/handover-$1"
  shift
  DISPLAY="$BENCH_OPEN_DOC_DISPLAY" HOME="$env/home" XDG_CONFIG_HOME="$env/config" XDG_DATA_HOME="$env/data" \
    XDG_STATE_HOME="$env/state" XDG_RUNTIME_DIR="$env/runtime" "$@" >/dev/null 2>&1
}

bench_handover_ours() {
  local n
  n=$(bench_handover_next)
  bench_handover_env ours env QT_QPA_PLATFORM=xcb "$VELLUMO_BUILD/app/vellumo" "$BENCH_DATA/other$n.html"
  bench_wait_title "other$n\\.html"
}
bench_handover_peer() {
  local n
  n=$(bench_handover_next)
  bench_handover_env peer geany -c "$BENCH_DATA/handover-peer/config" "$BENCH_DATA/other$n.html"
  bench_wait_title "other$n\\.html"
}
