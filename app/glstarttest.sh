#!/bin/bash
# A start on an X server loads no GL driver: the browser engine's shared GL
# context is made when a preview or tool page is first needed, not while the
# main window comes up. Run under an X server (xvfb-run).
# Usage: glstarttest.sh PATH-TO-VELLUMO
set -u
prog="$1"
work=$(mktemp -d)
trap 'kill "$first" 2>/dev/null; wait "$first" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/run" && chmod 700 "$work/run"
export HOME="$work" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/.config" \
       XDG_DATA_HOME="$work/.local/share" XDG_STATE_HOME="$work/.local/state" VELLUMO_TEST=1
# Without the first-run wizard, which would wait for the user.
mkdir -p "$work/.config/Dorwen Harrowmere"
printf '[HKEY_CURRENT_USER\\Software\\Dorwen Harrowmere\\Vellumo\\7.0\\General]\nShowWelcome=i:0\n' \
  >"$work/.config/Dorwen Harrowmere/registry.dat"
echo "<p>a</p>" >"$work/a.html"
QT_QPA_PLATFORM=xcb "$prog" -nocheckfreezes "$work/a.html" >"$work/first.log" 2>&1 &
first=$!
# Ready: the first show has ended (the documents are open).
ready="$work/run/vellumo/Quarnfold_Ready"
for _ in $(seq 600); do
  [ -e "$ready" ] && ! flock -n "$ready" true 2>/dev/null && break
  kill -0 "$first" 2>/dev/null || { echo "the start ended early"; cat "$work/first.log"; exit 1; }
  sleep 0.1
done
if flock -n "$ready" true 2>/dev/null; then
  echo "the start never became ready"; cat "$work/first.log"; exit 1
fi
sleep 0.5
if grep -E '_dri\.so|libGLX_mesa|libLLVM|xcbglintegrations' "/proc/$first/maps" >"$work/gl.txt"; then
  echo "the start loaded a GL driver:"; awk '{print $6}' "$work/gl.txt" | sort -u; exit 1
fi
echo "ok"
