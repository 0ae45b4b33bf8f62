# plugin-json: a plug-in's script reads a 20 MB JSON object from a file,
# parses it into a TScriptableJSON, writes it back as compact text and saves
# it (the plug-in loaded as the program loads it), beside `jq -c . FILE`.
# The extra line checks that both outputs are equal after `jq -S -c`.
BENCH_NAMES+=(plugin-json)
BENCH_PACKAGES+=(jq)

bench_plugin_json_prepare() {
  BENCH_PLUGIN_JSON="$BENCH_DATA/plugin-json.json"
  [ -s "$BENCH_PLUGIN_JSON" ] && return 0
  python3 - "$BENCH_PLUGIN_JSON" <<'PY'
import json, random, sys
random.seed(66)
words = [''.join(random.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(random.randint(2, 9))) for _ in range(3000)]
def value(depth):
    r = random.random()
    if depth > 3 or r < 0.45:
        return random.choice([random.randint(-10**9, 10**9), random.randint(0, 4000) / 4,
                              ' '.join(random.choice(words) for _ in range(random.randint(1, 6))),
                              True, False, None, 'caf\u00e9 \u201cquoted\u201d \\ "x"'])
    if r < 0.7:
        return [value(depth + 1) for _ in range(random.randint(0, 6))]
    return {random.choice(words) + str(i): value(depth + 1) for i in range(random.randint(0, 6))}
top, size = {}, 0
i = 0
while size < 20 * 1024 * 1024:
    v = {'id': i, 'name': random.choice(words), 'tags': [random.choice(words) for _ in range(4)], 'data': value(0)}
    top['item%06d' % i] = v
    size += len(json.dumps(v, ensure_ascii=False)) + 16
    i += 1
with open(sys.argv[1], 'w', encoding='utf-8') as f:
    json.dump(top, f, ensure_ascii=False, indent=1)
PY
}
bench_plugin_json_ours() { "${BENCH_BIN}_plugin" plugin-json "$BENCH_PLUGIN_JSON" "$BENCH_DATA/plugin-json-ours.json"; }
bench_plugin_json_peer() { jq -c . "$BENCH_PLUGIN_JSON" > "$BENCH_DATA/plugin-json-peer.json"; }
bench_plugin_json_extra() {
  bench_plugin_json_ours >/dev/null
  bench_plugin_json_peer
  if cmp -s <(jq -S -c . "$BENCH_DATA/plugin-json-ours.json") <(jq -S -c . "$BENCH_DATA/plugin-json-peer.json"); then
    echo "bench plugin-json outputs: equal after jq -S -c"
  else
    echo "bench plugin-json outputs: DIFFERENT after jq -S -c"
  fi
}
