# download: a 100 MB text page from a loopback web server (python3 -m
# http.server) into text (request, receive, decode), beside curl fetching
# the same address into /dev/null. Ours runs in vellumo_bench_core, which
# loads no widget libraries at start (curl is a small program too).
BENCH_NAMES+=(download)
BENCH_PACKAGES+=(curl)

bench_download_prepare() {
  bench_text_file "$BENCH_DATA/text100.txt" 100
  mkdir -p "$BENCH_DATA/web"
  ln -sf "$BENCH_DATA/text100.txt" "$BENCH_DATA/web/page.txt"
  BENCH_DOWNLOAD_PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  python3 -m http.server "$BENCH_DOWNLOAD_PORT" --bind 127.0.0.1 --directory "$BENCH_DATA/web" >/dev/null 2>&1 &
  BENCH_DOWNLOAD_PID=$!
  bench_on_exit "$BENCH_DOWNLOAD_PID"
  BENCH_DOWNLOAD_URL="http://127.0.0.1:$BENCH_DOWNLOAD_PORT/page.txt"
  for _ in $(seq 1 100); do
    curl -s -o /dev/null "$BENCH_DOWNLOAD_URL" && return 0
    sleep 0.1
  done
  echo "download: the loopback server did not start" >&2
}
bench_download_ours() { "${BENCH_BIN}_core" download "$BENCH_DOWNLOAD_URL"; }
bench_download_peer() { curl -s -o /dev/null "$BENCH_DOWNLOAD_URL"; }
