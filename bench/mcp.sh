# mcp-ws: 2,000 getOpenEditors calls from the MCP SDK's client over the
# WebSocket server of the running program holding 20 documents, beside the
# SDK's McpServer in node over `ws` (bench/mcp/peer.mjs) answering the same
# list.
# mcp-http: 2,000 readDocument calls on an open 100 KB document through a
# Codex session's HTTP server, beside McpServer with the SDK's Streamable
# HTTP transport (stateless, JSON responses).
# Both sides time the calls only (the client prints their seconds).
BENCH_NAMES+=(mcp-ws mcp-http)
BENCH_PACKAGES+=(nodejs)
MCP_CALLS=2000

bench_mcp_prepare_files() {
  MCP_DOCS="$BENCH_DATA/mcp-docs"
  MCP_FILE="$BENCH_DATA/mcp-one/app.js"
  if [ ! -s "$MCP_FILE" ]; then
    mkdir -p "$MCP_DOCS" "$(dirname "$MCP_FILE")"
    python3 - "$MCP_DOCS" "$MCP_FILE" <<'PY'
import random, sys
random.seed(63)
line = lambda: "const v%d = compute(%d, '%s');\n" % (random.randint(0, 9999), random.randint(0, 99),
                                                    "".join(random.choice("abcdef") for _ in range(12)))
for i in range(20):
    with open("%s/module %02d.js" % (sys.argv[1], i), "w") as f:
        f.write("".join(line() for _ in range(100)))
with open(sys.argv[2], "w") as f:
    text = ""
    while len(text) < 100 * 1024:
        text += line()
    f.write(text[:100 * 1024])
PY
  fi
  vellumo_build vellumo_bench_mcp >/dev/null
}

# bench_mcp_median CMD... : runs CMD RUNS times, the median of its seconds=.
bench_mcp_median() {
  local i times=()
  for ((i = 0; i < RUNS; i++)); do
    times+=("$("$@" | sed -n 's/^seconds=\([0-9.]*\).*/\1/p')")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk '{ a[NR] = $1 } END { printf "%.4f", a[int((NR + 1) / 2)] }'
}

# bench_mcp_peer_median MODE TARGET TOOL ARGS : the node peer's median.
bench_mcp_peer_median() {
  local out="$BENCH_DATA/mcp-peer.out" pid port token
  (cd "$VELLUMO_ROOT" && exec node bench/mcp/peer.mjs "$1" "$2") > "$out" 2>/dev/null &
  pid=$!
  for _ in $(seq 100); do grep -q READY "$out" && break; sleep 0.1; done
  read -r _ port token < "$out"
  local where="$port"
  [ "$1" = http ] && where="http://127.0.0.1:$port/mcp"
  bench_mcp_median env -C "$VELLUMO_ROOT" node bench/mcp/client.mjs "$1" "$where" "$token" "$3" "$4" "$MCP_CALLS"
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null || true
}

bench_mcp_ws_prepare() { bench_mcp_prepare_files; }
bench_mcp_ws_ours() { :; }
bench_mcp_ws_peer() { :; }
bench_mcp_ws_ours_median() {
  bench_mcp_median "$VELLUMO_BUILD/bench/vellumo_bench_mcp" ws "$MCP_DOCS" "$MCP_CALLS"
}
bench_mcp_ws_peer_median() { bench_mcp_peer_median ws "$MCP_DOCS" getOpenEditors '{}'; }

bench_mcp_http_prepare() { bench_mcp_prepare_files; }
bench_mcp_http_ours() { :; }
bench_mcp_http_peer() { :; }
bench_mcp_http_ours_median() {
  bench_mcp_median "$VELLUMO_BUILD/bench/vellumo_bench_mcp" http "$MCP_FILE" "$MCP_CALLS"
}
bench_mcp_http_peer_median() { bench_mcp_peer_median http "$MCP_FILE" readDocument '{"filePath":"app.js"}'; }
