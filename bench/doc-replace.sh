# doc-replace-all: Replace All of "value" by "VALUE" in a loaded 100 MB,
# 1,600,000-line document, in our process through the find window's own
# engine and editor adapter, beside sed 's/value/VALUE/g' on the same file.
BENCH_NAMES+=(doc-replace-all)

bench_doc_replace_all_file() { echo "$BENCH_DATA/doc-replace-100mb.js"; }

bench_doc_replace_all_prepare() {
  local path
  path=$(bench_doc_replace_all_file)
  [ -s "$path" ] && return 0
  python3 - "$path" <<'PY'
import random, sys
rnd = random.Random(11)
names = ["value", "width", "height", "count", "item", "total", "index", "node"]
out = []
size = 0
for i in range(1600000):
    a, b = rnd.choice(names), rnd.choice(names)
    line = "var %s%d = compute(%s, %d) + %s.length; // %s" % (a, i % 97, b, rnd.randint(0, 9999), a, "-" * rnd.randint(0, 24))
    out.append(line)
with open(sys.argv[1], "w") as f:
    f.write("\n".join(out) + "\n")
PY
}

bench_doc_replace_all_ours() { QT_QPA_PLATFORM=offscreen "$BENCH_BIN" editor-doc-replace-all "$(bench_doc_replace_all_file)" >/dev/null; }
bench_doc_replace_all_peer() { sed 's/value/VALUE/g' "$(bench_doc_replace_all_file)" >/dev/null; }

bench_doc_replace_all_extra() {
  QT_QPA_PLATFORM=offscreen "$BENCH_BIN" editor-doc-replace-all "$(bench_doc_replace_all_file)" | sed 's/^/bench doc-replace-all-inner /'
}
