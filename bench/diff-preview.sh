# The AI change preview of a 20,000-line file with 200 changes: from
# ShowAIChangePreview until the diff page has drawn its first change (timed
# inside the process, each run a fresh window), beside Debian's meld showing
# the same pair until its window maps. Both on one virtual X server.
BENCH_NAMES+=(diff-preview)
BENCH_PACKAGES+=(xvfb xdotool meld)

bench_diff_preview_prepare() {
  vellumo_build vellumo_bench_diffpreview >/dev/null
  bench_term_display # the virtual X server of term.sh
  local old="$BENCH_DATA/diff-preview-old.js" new="$BENCH_DATA/diff-preview-new.js"
  [ -s "$old" ] && [ -s "$new" ] && return 0
  python3 - "$old" "$new" <<'PY'
import sys, random
random.seed(64)
lines = []
for n in range(20000):
    k = n % 5
    if k == 0:
        lines.append("function item%d(value) {" % n)
    elif k == 1:
        lines.append("  const scaled = value * %d + %d;" % (random.randint(2, 99), n))
    elif k == 2:
        lines.append("  if (scaled > %d) return 'r\u00e9sum\u00e9 %d';" % (random.randint(100, 999), n))
    elif k == 3:
        lines.append("  return scaled;")
    else:
        lines.append("}")
changed = list(lines)
# 200 changes apart from each other, the first near line 300.
for i in range(200):
    at = 300 + i * 98 + random.randint(0, 60)
    if i % 3 == 0:
        changed[at] = changed[at] + " // changed"
    elif i % 3 == 1:
        changed[at] = "  console.log('inserted %d');\n" % at + changed[at]
    else:
        changed[at] = "  const changed%d = %d;" % (at, i)
with open(sys.argv[1], "w", encoding="utf-8") as f:
    f.write("\n".join(lines) + "\n")
with open(sys.argv[2], "w", encoding="utf-8") as f:
    f.write("\n".join(changed) + "\n")
PY
}
bench_diff_preview_ours() { :; }
bench_diff_preview_ours_median() {
  DISPLAY="$BENCH_TERM_DISPLAY" QT_QPA_PLATFORM=xcb "$VELLUMO_BUILD/bench/vellumo_bench_diffpreview" "$RUNS" \
    "$BENCH_DATA/diff-preview-old.js" "$BENCH_DATA/diff-preview-new.js" 2>/dev/null |
    awk '{ print $1 }' | sort -g | awk '{ a[NR] = $1 } END { printf "%.4f", a[int((NR + 1) / 2)] }'
}
# meld with the pair until its window maps; then it is ended.
bench_diff_preview_peer() {
  local home
  home=$(mktemp -d)
  DISPLAY="$BENCH_TERM_DISPLAY" HOME="$home" XDG_CONFIG_HOME="$home/.config" \
    meld "$BENCH_DATA/diff-preview-old.js" "$BENCH_DATA/diff-preview-new.js" >/dev/null 2>&1 &
  local pid=$!
  DISPLAY="$BENCH_TERM_DISPLAY" timeout 120 xdotool search --sync --onlyvisible --pid "$pid" >/dev/null 2>&1
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  rm -rf "$home"
}
