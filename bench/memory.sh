# memory: load and fully highlight a 100 MB code file (ours) beside reading it
# with wc (peer); the figure that matters is the extra one, the resident
# memory the loaded text takes divided by the file's size.
BENCH_NAMES+=(memory)

bench_memory_prepare() { bench_code_file "$BENCH_DATA/code100.js" 100 mb; }
bench_memory_ours() { "$BENCH_BIN" memory "$BENCH_DATA/code100.js" "$(bench_code_definition)"; }
bench_memory_peer() { wc -l "$BENCH_DATA/code100.js"; }

bench_memory_extra() {
  local r
  r=$("$BENCH_BIN" memory "$BENCH_DATA/code100.js" "$(bench_code_definition)" | sed -n 's/.*memory-ratio=\([0-9.]*\).*/\1/p')
  echo "bench-extra memory-ratio=$r"
}
