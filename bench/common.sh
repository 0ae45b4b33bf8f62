# Shared input generators for the benchmarks.
BENCH_NAMES=()

# bench_on_exit PID... : processes (servers, displays, running instances) the
# benchmarks started, ended when scripts/bench ends, however many
# benchmarks of one run started some.
BENCH_EXIT_PIDS=()
bench_on_exit() {
  BENCH_EXIT_PIDS+=("$@")
  trap '[ ${#BENCH_EXIT_PIDS[@]} -gt 0 ] && kill "${BENCH_EXIT_PIDS[@]}" 2>/dev/null' EXIT
}

# bench_text_file PATH MEGABYTES : mixed ASCII and non-ASCII UTF-8 prose and
# code, made once and cached.
bench_text_file() {
  local path="$1" mb="$2"
  [ -s "$path" ] && return 0
  python3 - "$path" "$mb" <<'PY'
import random, sys
path, mb = sys.argv[1], int(sys.argv[2])
rnd = random.Random(42)
words = ["function", "return", "value", "données", "naïve", "grüße", "東京", "привет", "café",
         "width", "height", "color", "élan", "var", "const", "let", "className", "Ωmega", "emoji😀", "x"]
target = mb * 1024 * 1024
with open(path, "w", encoding="utf-8", newline="\n") as f:
    size = 0
    while size < target:
        n = rnd.randint(3, 14)
        line = " ".join(rnd.choice(words) for _ in range(n)) + "\n"
        f.write(line)
        size += len(line.encode("utf-8"))
PY
}
