#!/bin/bash
# A start on an X server loads no GL driver: the browser engine's shared GL
# context is made when a preview or tool page is first needed, not while the
# main window comes up. Run under an X server (xvfb-run).
# Usage: glstarttest.sh PATH-TO-VELLUMO
prog="$1"
source "$(dirname "$0")/startenv.sh"
echo "<p>a</p>" >"$work/a.html"
QT_QPA_PLATFORM=xcb "$prog" -nocheckfreezes "$work/a.html" >"$work/first.log" 2>&1 &
first=$!
wait_ready
sleep 0.5
if grep -E '_dri\.so|libGLX_mesa|libLLVM|xcbglintegrations' "/proc/$first/maps" >"$work/gl.txt"; then
  echo "the start loaded a GL driver:"; awk '{print $6}' "$work/gl.txt" | sort -u; exit 1
fi
echo "ok"
