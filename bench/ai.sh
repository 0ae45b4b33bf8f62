# ai-picker-filter: the AI file picker's filter (match, score, sort, bold
# highlight of the shown rows) over 50,000 project paths, beside
# `fzf --filter` on the same list and query.
# ai-conv-save: a 5 MB conversation (its API and display JSON texts) read and
# saved as the pair of gzipped files, beside `jq -c -a` piped to `gzip -6` on
# the same two texts.
BENCH_NAMES+=(ai-picker-filter ai-conv-save)
BENCH_PACKAGES+=(fzf jq gzip)

AI_PICKER_QUERY=mainjs

bench_ai_picker_filter_prepare() {
  local list="$BENCH_DATA/ai-picker-paths.txt"
  if [ ! -s "$list" ]; then
    python3 - "$list" <<'PY'
import random, sys
random.seed(59)
words = ["src", "lib", "app", "main", "index", "util", "view", "model", "test", "assets", "css", "js",
         "components", "pages", "api", "store", "router", "vendor", "images", "docs"]
exts = [".js", ".css", ".html", ".php", ".json", ".md", ".png", ".ts"]
with open(sys.argv[1], "w") as f:
    for i in range(50000):
        depth = random.randint(1, 5)
        parts = [random.choice(words) + (str(random.randint(0, 40)) if random.random() < 0.3 else "") for _ in range(depth)]
        f.write("/" + "/".join(parts) + "/" + random.choice(words) + str(i) + random.choice(exts) + "\n")
PY
  fi
}

bench_ai_picker_filter_ours() {
  "${BENCH_BIN}_picker" ai-picker-filter "$BENCH_DATA/ai-picker-paths.txt" "$AI_PICKER_QUERY" > /dev/null 2>&1
}

bench_ai_picker_filter_peer() {
  fzf --filter "$AI_PICKER_QUERY" < "$BENCH_DATA/ai-picker-paths.txt" > /dev/null
}

bench_ai_conv_save_prepare() {
  local api="$BENCH_DATA/ai-conv.api.json" display="$BENCH_DATA/ai-conv.json"
  if [ ! -s "$api" ]; then
    python3 - "$api" "$display" <<'PY'
import json, random, sys
random.seed(59)
text = lambda n: "".join(random.choice("abcdefghij klmnopq\u00e9\u2713{}();\n") for _ in range(n))
messages = [{"role": "system", "content": text(3000)}]
events = []
size = 0
while size < 5 * 1024 * 1024:
    q, a = text(800), text(12000)
    messages.append({"role": "user", "content": q})
    messages.append({"role": "assistant", "content": a, "thought": text(400),
                     "tool_use": [{"id": "c%d" % len(messages), "type": "function",
                                   "function": {"name": "read_file", "arguments": "{\"path\":\"a.js\"}"}}]})
    events.append({"timestamp": "2025-01-01 00:00:00.000", "command": "addQuestion", "data": q, "api_message_index": len(messages) - 3})
    events.append({"timestamp": "2025-01-01 00:00:00.000", "command": "addResponse", "data": a, "api_message_index": len(messages) - 1})
    size += len(q) + len(a) + 400
json.dump({"messages": messages, "files_sent": ["/p/a.js", "/p/b.css"]}, open(sys.argv[1], "w"))
json.dump({"version": "1.0", "display_events": events, "segments": []}, open(sys.argv[2], "w"))
PY
  fi
  mkdir -p "$BENCH_DATA/ai-conv-out"
}

bench_ai_conv_save_ours() {
  "${BENCH_BIN}_core" ai-conv-save "$BENCH_DATA/ai-conv.api.json" "$BENCH_DATA/ai-conv.json" "$BENCH_DATA/ai-conv-out"
}

bench_ai_conv_save_peer() {
  jq -c -a . "$BENCH_DATA/ai-conv.api.json" | gzip -6 > "$BENCH_DATA/ai-conv-out/peer.api.json.gz"
  jq -c -a . "$BENCH_DATA/ai-conv.json" | gzip -6 > "$BENCH_DATA/ai-conv-out/peer.json.gz"
}

# ai-request: an "ai-prompt" built from a stored 4 MB conversation, posted by
# the transport to the AI tests' stand-in service, whose answer carries the
# conversation back as a 4 MB "history" read back into messages; beside
# `curl --data-binary` posting the same body, piped to `jq -c .history`.
# ai-stream: one prompt through our OpenAI-compatible backend, the stand-in
# streaming 20,000 chunks of text and a tool call split over chunks, beside
# the official `openai` npm client (under node) assembling the same stream;
# an extra line does the same for the Anthropic-style backend beside
# `@anthropic-ai/sdk`. Both sides' assembled answers are checked equal first.
BENCH_NAMES+=(ai-request ai-stream)
BENCH_PACKAGES+=(curl jq nodejs)

# Starts the stand-in once per run with the scenario of both benchmarks.
ai_bench_standin() {
  [ -n "${AI_STANDIN_URL:-}" ] && return 0
  local dir="$BENCH_DATA/ai-standin"
  mkdir -p "$dir"
  if [ ! -s "$dir/scenario.json" ]; then
    python3 - "$dir" <<'PY'
import gzip, json, random, sys
folder = sys.argv[1]
random.seed(58)
alphabet = "abcdefghij klmnopq\u00e9\u2713{}();\n"
text = lambda n: "".join(random.choice(alphabet) for _ in range(n))
# The stored conversation: about 4 MB of messages.
messages = [{"role": "system", "content": text(3000)}]
events = []
size = 0
while size < 4 * 1024 * 1024:
    q, a = text(800), text(12000)
    messages.append({"role": "user", "content": q})
    messages.append({"role": "assistant", "content": a, "thought": text(400),
                     "tool_use": [{"id": "c%d" % len(messages), "type": "function",
                                   "function": {"name": "read_file", "arguments": "{\"path\":\"a.js\"}"}}]})
    messages.append({"role": "tool", "tool_use_id": "c%d" % (len(messages) - 1), "name": "read_file",
                     "content": text(600)})
    events.append({"timestamp": "2025-01-01 00:00:00.000", "command": "addQuestion", "data": q,
                   "api_message_index": len(messages) - 3})
    events.append({"timestamp": "2025-01-01 00:00:00.000", "command": "addResponse", "data": a,
                   "api_message_index": len(messages) - 2})
    size += len(q) + len(a) + 1000
import os
os.makedirs(folder + "/settings/aichat", exist_ok=True)
with gzip.open(folder + "/settings/aichat/20250101_000000.api.json.gz", "wt", encoding="ascii") as f:
    json.dump({"messages": messages, "files_sent": ["/p/a.js"]}, f)
with gzip.open(folder + "/settings/aichat/20250101_000000.json.gz", "wt", encoding="ascii") as f:
    json.dump({"version": "1.0", "api_message_count": len(messages), "files_sent_count": 1,
               "conversation_start": "2025-01-01 00:00:00", "conversation_title": "Bench",
               "display_events": events, "segments": []}, f)
history = messages + [{"role": "user", "content": "Sum up what we found so far."},
                      {"role": "assistant", "content": text(2000)}]
answer = {"response": "<p>Summed up.</p>", "history": history, "remaining_credits": 100, "credits_spent": 3}

# 20,000 chunks of a streamed answer: text, then a tool call whose name
# and arguments come in pieces.
words = ["const", "value", "données", "naïve", "東京", "emoji😀", "return", "width", "\n", "`code`", "**bold**"]
args = json.dumps({"path": "src/components", "recursive": True, "note": text(900)})
pieces = [args[i:i + 9] for i in range(0, len(args), 9)]
n_text = 20000 - len(pieces) - 3
head = {"id": "chatcmpl-1", "object": "chat.completion.chunk", "created": 1700000000, "model": "bench-model"}
def chunk(delta, finish=None):
    return "data: " + json.dumps(dict(head, choices=[{"index": 0, "delta": delta, "finish_reason": finish}]))
openai = [chunk({"role": "assistant", "content": ""})]
for i in range(n_text):
    openai.append(chunk({"content": random.choice(words) + " "}))
openai.append(chunk({"tool_calls": [{"index": 0, "id": "call_1", "type": "function",
                                     "function": {"name": "list_files", "arguments": ""}}]}))
for p in pieces:
    openai.append(chunk({"tool_calls": [{"index": 0, "function": {"arguments": p}}]}))
openai.append(chunk({}, "tool_calls"))
openai.append("data: " + json.dumps(dict(head, choices=[], usage={"prompt_tokens": 1200, "completion_tokens": 9000,
                                                                  "total_tokens": 10200})))
openai.append("data: [DONE]")

random.seed(58)
ev = [{"type": "message_start", "message": {"id": "msg_1", "type": "message", "role": "assistant", "content": [],
                                            "model": "bench-model", "stop_reason": None, "stop_sequence": None,
                                            "usage": {"input_tokens": 1200, "output_tokens": 1}}},
      {"type": "content_block_start", "index": 0, "content_block": {"type": "text", "text": ""}}]
for i in range(n_text):
    ev.append({"type": "content_block_delta", "index": 0,
               "delta": {"type": "text_delta", "text": random.choice(words) + " "}})
ev.append({"type": "content_block_stop", "index": 0})
ev.append({"type": "content_block_start", "index": 1,
           "content_block": {"type": "tool_use", "id": "toolu_1", "name": "list_files", "input": {}}})
for p in pieces:
    ev.append({"type": "content_block_delta", "index": 1, "delta": {"type": "input_json_delta", "partial_json": p}})
ev.append({"type": "content_block_stop", "index": 1})
ev.append({"type": "message_delta", "delta": {"stop_reason": "tool_use", "stop_sequence": None},
           "usage": {"output_tokens": 9000}})
ev.append({"type": "message_stop"})
anthropic = ["event: %s\ndata: %s" % (e["type"], json.dumps(e)) for e in ev]

json.dump({"ai-prompt": {"status": 200, "raw": json.dumps(answer)},
           "completions": {"sse": openai}, "messages": {"sse": anthropic}},
          open(folder + "/scenario.json", "w"))
PY
  fi
  coproc AI_STANDIN { exec python3 "$VELLUMO_ROOT/ai/tests/standin.py" --scenario "$dir/scenario.json" --log /dev/null; }
  bench_on_exit "$AI_STANDIN_PID"
  local line=""
  read -r -t 30 line <&"${AI_STANDIN[0]}"
  case "$line" in
    "PORT "*) AI_STANDIN_URL="http://127.0.0.1:${line#PORT }" ;;
    *) echo "ai: the stand-in service did not start" >&2; return 1 ;;
  esac
}

bench_ai_request_prepare() {
  ai_bench_standin || return 1
  local dir="$BENCH_DATA/ai-standin"
  "${BENCH_BIN}_core" ai-request "$dir/settings" "$AI_STANDIN_URL" "$dir/ai-prompt.json" > "$dir/ours.count"
  # The same messages come back on both sides.
  local peer
  peer=$(bench_ai_request_peer_count)
  [ "$peer" = "$(cat "$dir/ours.count")" ] || echo "ai-request: ours read $(cat "$dir/ours.count") messages, jq $peer" >&2
}
bench_ai_request_peer_count() {
  curl -s -H 'Content-Type: application/json' --data-binary @"$BENCH_DATA/ai-standin/ai-prompt.json" \
    "$AI_STANDIN_URL/ai-prompt" | jq '.history | length'
}
bench_ai_request_ours() {
  "${BENCH_BIN}_core" ai-request "$BENCH_DATA/ai-standin/settings" "$AI_STANDIN_URL"
}
bench_ai_request_peer() {
  curl -s -H 'Content-Type: application/json' --data-binary @"$BENCH_DATA/ai-standin/ai-prompt.json" \
    "$AI_STANDIN_URL/ai-prompt" | jq -c .history
}

# The assembled answers of both sides, the tool arguments as parsed JSON.
ai_stream_answer() {
  python3 -c '
import json, sys
for line in sys.stdin.read().splitlines():
    if line.startswith("tool "):
        _, name, args = line.split(" ", 2)
        print("tool", name, json.dumps(json.loads(args), sort_keys=True))
    else:
        print(line)'
}
bench_ai_stream_prepare() {
  [ -d "$VELLUMO_ROOT/node_modules/openai" ] && [ -d "$VELLUMO_ROOT/node_modules/@anthropic-ai/sdk" ] ||
    (cd "$VELLUMO_ROOT" && npm ci --no-audit --no-fund >/dev/null)
  ai_bench_standin || return 1
  local protocol ours peer
  for protocol in openai anthropic; do
    ours=$("${BENCH_BIN}_core" ai-stream "$protocol" "$AI_STANDIN_URL" 2>/dev/null | ai_stream_answer)
    peer=$(node "$VELLUMO_ROOT/bench/node/ai-stream.mjs" "$protocol" "$AI_STANDIN_URL" | ai_stream_answer)
    [ -n "$ours" ] && [ "$ours" = "$peer" ] || printf 'ai-stream %s: answers differ\nours: %s\npeer: %s\n' \
      "$protocol" "$ours" "$peer" >&2
  done
}
bench_ai_stream_ours() { "${BENCH_BIN}_core" ai-stream openai "$AI_STANDIN_URL"; }
bench_ai_stream_peer() { node "$VELLUMO_ROOT/bench/node/ai-stream.mjs" openai "$AI_STANDIN_URL"; }
bench_ai_stream_anthropic_ours() { "${BENCH_BIN}_core" ai-stream anthropic "$AI_STANDIN_URL"; }
bench_ai_stream_anthropic_peer() { node "$VELLUMO_ROOT/bench/node/ai-stream.mjs" anthropic "$AI_STANDIN_URL"; }
bench_ai_stream_extra() {
  bench_report ai-stream-anthropic "$(bench_median bench_ai_stream_anthropic_ours)" \
    "$(bench_median bench_ai_stream_anthropic_peer)"
}
# ai-search: the search_content tool over about 50,000 files (the code index
#   benchmarks' WordPress and phpMyAdmin, copied into one project folder),
#   a literal that never matches, beside `rg -uuu -j4 -F -c`; the extra line
#   ai-search-regex times a regular expression beside `rg -uuu -j4 -P -c`.
# ai-glob: the glob tool's "**/*.php" over the same folder without a result
#   limit, beside `find DIR -type f -name '*.php'`.
BENCH_NAMES+=(ai-search ai-glob)
AI_SEARCH_LITERAL='zq_never_in_any_file_7f3a'
AI_SEARCH_REGEX='function\s+wp_insert_\w+\s*\('

bench_ai_tree() {
  bench_code_unpack
  AI_TREE="$BENCH_DATA/ai-tree"
  if [ ! -d "$AI_TREE/phpmyadmin-10" ]; then
    rm -rf "$AI_TREE" && mkdir -p "$AI_TREE"
    local i
    for i in $(seq 1 10); do
      cp -a "$BENCH_CODE_WP" "$AI_TREE/wordpress-$i"
      cp -a "$BENCH_CODE_PMA" "$AI_TREE/phpmyadmin-$i"
    done
  fi
  echo "bench ai tree: $(find "$AI_TREE" -type f | wc -l) files"
}
bench_ai_search_prepare() { bench_ai_tree; }
bench_ai_search_ours() { "${BENCH_BIN}_core" ai-search "$BENCH_DATA/ai-tree" "$AI_SEARCH_LITERAL"; }
bench_ai_search_peer() { rg -uuu -j4 -F -c "$AI_SEARCH_LITERAL" "$BENCH_DATA/ai-tree"; true; }
bench_ai_search_regex_ours() { "${BENCH_BIN}_core" ai-search "$BENCH_DATA/ai-tree" "$AI_SEARCH_REGEX" regex; }
bench_ai_search_regex_peer() { rg -uuu -j4 -P -c "$AI_SEARCH_REGEX" "$BENCH_DATA/ai-tree"; true; }
bench_ai_search_extra() {
  local ours peer
  read -r ours peer < <(bench_pair_medians bench_ai_search_regex_ours bench_ai_search_regex_peer)
  bench_report "ai-search-regex" "$ours" "$peer"
}
bench_ai_glob_prepare() { bench_ai_tree; }
bench_ai_glob_ours() { "${BENCH_BIN}_core" ai-glob "$BENCH_DATA/ai-tree" '**/*.php'; }
bench_ai_glob_peer() { find "$BENCH_DATA/ai-tree" -type f -name '*.php'; }
