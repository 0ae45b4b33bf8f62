#!/bin/bash
# A second start hands its file to the running program and ends with 0
# without starting the GUI libraries: it is given a platform that does not
# exist, which any GUI application object would fail on; the launcher that
# does it loads no Qt library at all. With the running program stopped, a
# start waits for its answer once (10 s), then runs as a further instance
# without waiting a second time.
# Usage: handovertest.sh PATH-TO-VELLUMO
prog="$1"
source "$(dirname "$0")/startenv.sh"
echo "<p>a</p>" >"$work/a.html"
echo "<p>b</p>" >"$work/b.html"
QT_QPA_PLATFORM=offscreen "$prog" -nocheckfreezes "$work/a.html" >"$work/first.log" 2>&1 &
first=$!
wait_ready
QT_QPA_PLATFORM=no-such-platform timeout 30 "$prog" "$work/b.html" >"$work/second.log" 2>&1
rc=$?
if [ "$rc" -ne 0 ]; then
  echo "second start: exit code $rc"; cat "$work/second.log"; exit 1
fi
kill -0 "$first" 2>/dev/null || { echo "the first start did not survive the hand-over"; exit 1; }
if ldd "$prog" | grep -q 'libQt6'; then
  echo "the launcher loads Qt:"; ldd "$prog"; exit 1
fi
# A stopped instance: the start gives up after the answer's time-out and
# becomes the program as a further instance, which here fails at once for
# want of its platform; waiting twice would take 20 s.
kill -STOP "$first"
began=$(date +%s%N)
QT_QPA_PLATFORM=no-such-platform timeout 60 "$prog" "$work/b.html" >"$work/stopped.log" 2>&1
rc=$?
took=$((($(date +%s%N) - began) / 1000000))
kill -CONT "$first"
if [ "$rc" -eq 0 ] || [ "$took" -lt 9500 ] || [ "$took" -gt 17000 ]; then
  echo "a start beside a stopped instance: exit code $rc after $took ms"; cat "$work/stopped.log"; exit 1
fi
# Without a running instance the same start does need its platform.
kill "$first"; wait "$first" 2>/dev/null
QT_QPA_PLATFORM=no-such-platform timeout 30 "$prog" "$work/b.html" >"$work/third.log" 2>&1
if [ $? -eq 0 ]; then
  echo "a start without an instance ran without its platform"; exit 1
fi
echo "ok"
