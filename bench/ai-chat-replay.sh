# The chat page: a stored 200-turn conversation (every answer with code
# blocks) replayed into the page until its last event is in the document,
# beside Debian's chromium loading a static page that holds the same final
# document (--headless --dump-dom). Our page is loaded before the clock
# starts; each run is timed inside the process.
#   ai-chat-replay
BENCH_NAMES+=(ai-chat-replay)
BENCH_PACKAGES+=(chromium)

bench_ai_chat_replay_prepare() {
  vellumo_build vellumo_bench_chat >/dev/null
  local f="$BENCH_DATA/ai-chat-replay.json"
  if [ ! -s "$f" ]; then
    python3 - "$f" <<'PY'
import html, json, random, sys
random.seed(120)
langs = ["php", "javascript", "css", "html"]
snippets = {
    "php": "<?php\nfunction total(array $items): float {\n    $sum = 0.0;\n    foreach ($items as $i) {\n        $sum += $i['price'] * $i['qty'];\n    }\n    return $sum; // all items\n}\necho total($cart);\n",
    "javascript": "function debounce(fn, ms) {\n  let t = null;\n  return (...args) => {\n    clearTimeout(t);\n    t = setTimeout(() => fn(...args), ms);\n  };\n}\nconst save = debounce(() => store(\"draft\"), 250);\n",
    "css": ".card {\n  display: flex;\n  gap: 8px;\n  color: #333;\n  border: 1px solid rgba(0, 0, 0, .1);\n}\n.card:hover { background: #f0f4ff; }\n",
    "html": "<section class=\"hero\">\n  <h1>Welcome</h1>\n  <p>Read the <a href=\"/docs\">docs</a>.</p>\n  <button type=\"button\">Start</button>\n</section>\n",
}
events = []
for n in range(200):
    events.append({"command": "add_question", "data": "Question %d: how do I improve this %s code?" % (n + 1, langs[n % 4])})
    parts = []
    for k in range(2):
        lang = langs[(n + k) % 4]
        parts.append("<p>Step %d of the answer %d: <b>keep</b> it <code>small</code>.</p>" % (k + 1, n + 1))
        parts.append("<pre><code class=\"language-%s\">%s</code></pre>" % (lang, html.escape(snippets[lang], quote=True)))
    parts.append("<ul><li>first point</li><li>second point</li></ul>")
    if n == 199:
        parts.append("<p>END-OF-REPLAY</p>")
    events.append({"command": "add_response", "data": "\n".join(parts)})
with open(sys.argv[1], "w") as out:
    json.dump(events, out)
PY
  fi
  # The peer's page: our page's final document, saved once.
  if [ ! -s "$BENCH_DATA/ai-chat-replay.html" ]; then
    QT_QPA_PLATFORM=offscreen "$VELLUMO_BUILD/bench/vellumo_bench_chat" 1 "$f" "$BENCH_DATA/ai-chat-replay.html" >/dev/null 2>&1
  fi
}
bench_ai_chat_replay_ours() { :; }
bench_ai_chat_replay_ours_median() {
  QT_QPA_PLATFORM=offscreen "$VELLUMO_BUILD/bench/vellumo_bench_chat" "$RUNS" "$BENCH_DATA/ai-chat-replay.json" 2>/dev/null |
    sort -g | awk '{ a[NR] = $1 } END { printf "%.4f", a[int((NR + 1) / 2)] }'
}
bench_ai_chat_replay_peer() {
  chromium --headless --no-sandbox --disable-gpu --dump-dom "file://$BENCH_DATA/ai-chat-replay.html" >/dev/null
}
