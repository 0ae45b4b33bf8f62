# list: the recursive file lister with a mask and an excluded folder name,
# beside find doing the same selection.
BENCH_NAMES+=(list)

bench_list_prepare() {
  local root="$BENCH_DATA/tree"
  [ -f "$root/.complete" ] && return 0
  rm -rf "$root"
  python3 - "$root" <<'PY'
import os, random, sys
root = sys.argv[1]
rnd = random.Random(7)
exts = [".php", ".php", ".js", ".css", ".html", ".txt", ".json", ".png", ".md", ".inc"]
names = ["index", "main", "util", "view", "model", "page", "helper", "api", "form", "list"]
os.makedirs(root, exist_ok=True)
folders = [root]
made = 0
target = 50000
while made < target:
    parent = rnd.choice(folders)
    depth = parent[len(root):].count("/")
    if depth < 6 and rnd.random() < 0.3:
        name = "vendor" if rnd.random() < 0.08 else rnd.choice(names) + str(rnd.randint(0, 99))
        sub = os.path.join(parent, name)
        os.makedirs(sub, exist_ok=True)
        folders.append(sub)
        parent = sub
    for _ in range(rnd.randint(5, 30)):
        if made >= target:
            break
        path = os.path.join(parent, "%s%d%s" % (rnd.choice(names), made, rnd.choice(exts)))
        with open(path, "w") as f:
            f.write("x\n")
        made += 1
open(os.path.join(root, ".complete"), "w").close()
PY
}

bench_list_ours() { "$BENCH_BIN" list "$BENCH_DATA/tree"; }

bench_list_peer() { find "$BENCH_DATA/tree" -name '*.php' -not -path '*/vendor/*'; }
