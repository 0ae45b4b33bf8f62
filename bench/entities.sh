# entities: Special Chars to Entities and back over a 20 MB UTF-8 text, ours
# with the program's table (data/entities.ini), beside python3 doing the
# same with str.translate on the same table and html.unescape.
BENCH_NAMES+=(entities)

bench_entities_file() { echo "$BENCH_DATA/entities-20mb.txt"; }

bench_entities_prepare() {
  local path
  path=$(bench_entities_file)
  [ -s "$path" ] && return 0
  python3 - "$path" "$VELLUMO_ROOT/data/entities.ini" <<'PY'
import random, sys
rnd = random.Random(56)
codes = []
section = None
for line in open(sys.argv[2], encoding="utf-8"):
    line = line.strip()
    if line.startswith("["):
        section = line
    elif section == "[Replacement]" and "=" in line:
        codes.append(int(line.split("=", 1)[0]))
words = ["the", "caf" + chr(233), "price", "na" + chr(239) + "ve", "<p>", "</p>", "a & b", "\u20ac5", "\u00a9 2026",
         "\u00bd", "\u2014", "\u4e2d\u6587", "plain"]
out, size = [], 0
while size < 20 * 1024 * 1024:
    if rnd.random() < 0.15:
        piece = chr(rnd.choice(codes))
    else:
        piece = rnd.choice(words)
    piece += " " if rnd.random() < 0.9 else "\n"
    out.append(piece)
    size += len(piece.encode("utf-8"))
open(sys.argv[1], "w", encoding="utf-8", newline="").write("".join(out))
PY
}

bench_entities_ours() { QT_QPA_PLATFORM=offscreen "$BENCH_BIN" entities "$(bench_entities_file)" >/dev/null; }

bench_entities_peer() {
  python3 - "$(bench_entities_file)" "$VELLUMO_ROOT/data/entities.ini" >/dev/null <<'PY'
import html, sys
table, section = {}, None
for line in open(sys.argv[2], encoding="utf-8"):
    line = line.strip()
    if line.startswith("["):
        section = line
    elif section == "[Replacement]" and "=" in line:
        code, entity = line.split("=", 1)
        table.setdefault(int(code), entity)
text = open(sys.argv[1], encoding="utf-8").read()
entities = text.translate(table)
back = html.unescape(entities)
print(len(text), len(entities), len(back), back == text)
PY
}

bench_entities_extra() {
  QT_QPA_PLATFORM=offscreen "$BENCH_BIN" entities "$(bench_entities_file)" | sed 's/^/bench entities-check /'
}
