#!/usr/bin/env bash
# The import run of the real program: a settings folder holding an exported
# settings file (with its marker) and a keyboard file. The program must move
# the values into the registry file, delete the settings file, keep the
# keyboard file and start itself again as a normal run (whose window then
# stays). Usage: importrun.sh PROGRAM
set -u
prog="$1"
T=$(mktemp -d)
cleanup() {
  # Only the runs of this test: those whose environment names its folder.
  for p in $(pgrep -f "^$prog\$" || true); do
    if tr '\0' '\n' < /proc/$p/environ 2>/dev/null | grep -qx "XDG_CONFIG_HOME=$T/cfg"; then kill "$p"; fi
  done
  rm -rf "$T"
}
trap cleanup EXIT
S="$T/data/Harrowmere/Vellumo/settings"
mkdir -p "$T/home" "$T/cfg" "$S" "$T/state" "$T/run"
chmod 700 "$T/run"
printf '[keys]\nimported=1\n' > "$S/keyboard.ini"
cat > "$S/settings.dat" <<'DAT'
[HKEY_CURRENT_USER\Software\Dorwen Harrowmere\Common]
EditorExportMode=1

[HKEY_CURRENT_USER\Software\Dorwen Harrowmere\Vellumo\7.0\General]
ShowWelcome=0

[HKEY_CURRENT_USER\Software\Dorwen Harrowmere\Vellumo\7.0\Settings]
DocType=CSS
DAT
export HOME="$T/home" XDG_CONFIG_HOME="$T/cfg" XDG_DATA_HOME="$T/data" XDG_STATE_HOME="$T/state" \
       XDG_RUNTIME_DIR="$T/run" QT_QPA_PLATFORM=offscreen
"$prog" > "$T/first.log" 2>&1 &
first=$!
reg="$T/cfg/Dorwen Harrowmere/registry.dat"
for _ in $(seq 1 300); do
  if [ ! -e "$S/settings.dat" ] && ! kill -0 "$first" 2>/dev/null; then break; fi
  sleep 0.1
done
fail() { echo "FAIL: $*"; cat "$T/first.log"; exit 1; }
kill -0 "$first" 2>/dev/null && fail "the import run did not end"
[ -e "$S/settings.dat" ] && fail "settings.dat is still there"
grep -q '^DocType=s:"CSS"' "$reg" || fail "DocType did not reach the registry"
grep -q 'imported=1' "$S/keyboard.ini" || fail "keyboard.ini changed"
# The restarted, normal run.
restarted=""
for _ in $(seq 1 100); do
  for p in $(pgrep -f "^$prog\$" || true); do
    if tr '\0' '\n' < /proc/$p/environ 2>/dev/null | grep -qx "XDG_CONFIG_HOME=$T/cfg"; then restarted=$p; fi
  done
  [ -n "$restarted" ] && break
  sleep 0.1
done
[ -n "$restarted" ] || fail "the program did not start again"
echo "import run ok; restarted as $restarted"
