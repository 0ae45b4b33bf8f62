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
  "${BENCH_BIN}_core" ai-picker-filter "$BENCH_DATA/ai-picker-paths.txt" "$AI_PICKER_QUERY" > /dev/null 2>&1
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
  bench_report "ai-search-regex" "$(bench_median bench_ai_search_regex_ours)" "$(bench_median bench_ai_search_regex_peer)"
}
bench_ai_glob_prepare() { bench_ai_tree; }
bench_ai_glob_ours() { "${BENCH_BIN}_core" ai-glob "$BENCH_DATA/ai-tree" '**/*.php'; }
bench_ai_glob_peer() { find "$BENCH_DATA/ai-tree" -type f -name '*.php'; }
