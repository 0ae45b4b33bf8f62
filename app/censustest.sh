# The census of the real program (through the launcher users start): every
# hook and command it lists has a state, none is MISSING, and every waiting
# hook and disabled command names the feature it waits for.
set -u
out=$("$1" --census 2>/dev/null)
rc=$?
[ "$rc" = 0 ] || { echo "the census ended with $rc"; exit 1; }
hooks=$(grep -c '^hook ' <<<"$out")
commands=$(grep -c '^command ' <<<"$out")
echo "$hooks hooks, $commands commands"
[ "$hooks" -gt 100 ] && [ "$commands" -gt 250 ] || { echo "the census is incomplete"; echo "$out"; exit 1; }
bad=$(grep -vE '^(hook|command) [A-Za-z0-9_.]+ (installed|handled|default: .+|waiting: Part [0-9]+\.[0-9]+|disabled: Part [0-9]+\.[0-9]+)$' <<<"$out")
if [ -n "$bad" ]; then
  echo "lines that are MISSING or have no state the census knows:"
  echo "$bad"
  exit 1
fi
echo "nothing built is missing"
