# spell-walk: the spelling dialog's walk over a 10 MB plain-text file, every
# word checked against en_US and the misspelt ones listed, beside
# "hunspell -d en_US -l" on the same file. The extra line compares the
# number of words each side lists.
BENCH_NAMES+=(spell-walk)
BENCH_PACKAGES+=(hunspell hunspell-en-us)

bench_spell_walk_prepare() {
  vellumo_build vellumo_bench_spell
  [ -s "$BENCH_DATA/spell10m.txt" ] && return 0
  python3 - "$BENCH_DATA/spell10m.txt" <<'PY'
import random, sys
rnd = random.Random(11)
words = []
with open('/usr/share/hunspell/en_US.dic', encoding='utf-8', errors='ignore') as f:
    next(f)
    for line in f:
        w = line.split('/')[0].strip()
        if w.isalpha() and w.isascii():
            words.append(w)
common = words[:20000]
def typo(w):
    if len(w) < 4:
        return w
    i = rnd.randrange(1, len(w) - 1)
    return w[:i] + w[i + 1] + w[i] + w[i + 2:]
out, size, line = [], 0, []
while size < 10 * 1024 * 1024:
    w = rnd.choice(common)
    if rnd.random() < 0.03:
        w = typo(w)
    line.append(w)
    if rnd.random() < 0.08:
        line[-1] += rnd.choice(',.;:')
    if sum(len(x) + 1 for x in line) > 72:
        s = ' '.join(line) + '\n'
        out.append(s)
        size += len(s)
        line = []
open(sys.argv[1], 'w', encoding='utf-8').write(''.join(out))
PY
}

bench_spell_walk_ours() { "$VELLUMO_BUILD/bench/vellumo_bench_spell" spell-walk "$BENCH_DATA/spell10m.txt"; }

bench_spell_walk_peer() { hunspell -d en_US -l "$BENCH_DATA/spell10m.txt"; }

bench_spell_walk_extra() {
  local ours peer
  ours=$(bench_spell_walk_ours | wc -l)
  peer=$(bench_spell_walk_peer | wc -l)
  echo "bench spell-walk-words ours=$ours peer=$peer"
}
