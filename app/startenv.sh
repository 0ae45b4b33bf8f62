# Sourced by the tests that start the real program: a fresh user of its own
# (folders below a temporary "$work", the first-run wizard off, which would
# wait for the user) and a wait for the first start to become ready.
set -u
work=$(mktemp -d)
first=""
trap 'if [ -n "$first" ]; then kill "$first" 2>/dev/null; wait "$first" 2>/dev/null; fi; rm -rf "$work"' EXIT
mkdir -p "$work/run" && chmod 700 "$work/run"
export HOME="$work" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/.config" \
       XDG_DATA_HOME="$work/.local/share" XDG_STATE_HOME="$work/.local/state" VELLUMO_TEST=1
mkdir -p "$work/.config/Dorwen Harrowmere"
printf '[HKEY_CURRENT_USER\\Software\\Dorwen Harrowmere\\Vellumo\\7.0\\General]\nShowWelcome=i:0\n' \
  >"$work/.config/Dorwen Harrowmere/registry.dat"

# wait_ready : waits (at most 60 s) until the start "$first" holds its ready
# lock (its first show has ended, its documents are open); exits the test
# with its log ("$work/first.log") when it ends early or never gets there.
wait_ready() {
  local ready="$work/run/vellumo/Quarnfold_Ready"
  for _ in $(seq 600); do
    [ -e "$ready" ] && ! flock -n "$ready" true 2>/dev/null && return 0
    kill -0 "$first" 2>/dev/null || { echo "the first start ended early"; cat "$work/first.log"; exit 1; }
    sleep 0.1
  done
  echo "the first start never became ready"; cat "$work/first.log"; exit 1
}
