# tidy-task: the default write-back Tidy task run by "Execute Tidy Task" in
# the real program (off-screen, a fresh user) on a 2 MB page, from the
# command until the document holds Tidy's text and the messages are listed,
# beside `tidy -config CFG -m COPY` on a fresh copy of the same page with the
# configuration our run hands to Tidy. Our figure is the median of the runs
# timed inside the program (its start is not timed); the peer's is the whole
# command. The extra line checks that both give the same text.
BENCH_NAMES+=(tidy-task)
BENCH_PACKAGES+=(tidy)

bench_tidy_task_prepare() {
  vellumo_tools
  vellumo_build vellumo_bench_tidy
  printf 'indent=auto\nwrap=80\n' > "$BENCH_DATA/tidy-task.lines"
  printf 'indent: auto\nwrap: 80\nwrite-back: yes\ninput-encoding: utf8\noutput-encoding: utf8\n' > "$BENCH_DATA/tidy-task.cfg"
  [ -s "$BENCH_DATA/tidy2m.html" ] && return 0
  python3 - "$BENCH_DATA/tidy2m.html" <<'PY'
import sys
parts = ['<!DOCTYPE html>\n<html lang="en"><head><meta charset="utf-8"><title>Tidy bench</title></head><body>\n']
size, i = len(parts[0]), 0
while size < 2 * 1024 * 1024:
    # Every few sections something for Tidy to mend or warn about: an image
    # without alt, an unclosed paragraph, an empty paragraph, a stray end tag.
    chunk = ('<div class="section s%d"><h2>Section %d</h2><p>Caf\u00e9 na\u00efve \u00fcber \u20ac %d and '
             '<b>bold <i>italic</i></b> text with <a href="page%d.html">a link</a>.\n' % (i, i, i, i))
    if i % 7 == 0:
        chunk += '<img src="pic%d.png">' % i
    if i % 11 == 0:
        chunk += '<p></p>'
    if i % 13 == 0:
        chunk += '</span>'
    chunk += '<ul><li>one<li>two</ul><table><tr><td>%d<td>cell</table></div>\n' % i
    parts.append(chunk)
    size += len(chunk.encode('utf-8'))
    i += 1
parts.append('</body></html>\n')
open(sys.argv[1], 'w', encoding='utf-8', newline='\n').write(''.join(parts))
PY
}

# One program start runs the task RUNS times; its median is our figure.
bench_tidy_task_ours_median() {
  QT_QPA_PLATFORM=offscreen "$VELLUMO_BUILD/bench/vellumo_bench_tidy" "$BENCH_DATA/tidy2m.html" \
    "$BENCH_DATA/tidy-task.lines" "$RUNS" "$BENCH_DATA/tidy-ours.html" > "$BENCH_DATA/tidy-ours.txt" 2>/dev/null
  sed -n 's/^seconds=\([0-9.]*\)$/\1/p' "$BENCH_DATA/tidy-ours.txt" | sort -g |
    awk '{ a[NR] = $1 } END { if (NR) printf "%.4f", a[int((NR + 1) / 2)]; else print 0 }'
}
bench_tidy_task_ours() { bench_tidy_task_ours_median; }
bench_tidy_task_peer() {
  cp "$BENCH_DATA/tidy2m.html" "$BENCH_DATA/tidy-peer.html"
  tidy -config "$BENCH_DATA/tidy-task.cfg" -m "$BENCH_DATA/tidy-peer.html" 2> "$BENCH_DATA/tidy-peer.txt"
  # 1: warnings, the page was written all the same.
  [ $? -le 1 ]
}
bench_tidy_task_extra() {
  if cmp -s "$BENCH_DATA/tidy-ours.html" "$BENCH_DATA/tidy-peer.html"; then
    echo "bench tidy-task outputs identical"
  else
    echo "bench tidy-task outputs DIFFER"
  fi
  echo "bench tidy-task messages ours=$(sed -n 's/^messages=//p' "$BENCH_DATA/tidy-ours.txt") tidy-lines=$(grep -c ' - ' "$BENCH_DATA/tidy-peer.txt")"
}
