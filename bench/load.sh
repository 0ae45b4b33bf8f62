# load: open a 100 MB UTF-8 text file (read, detect, decode, split into
# lines) beside iconv converting it to UTF-16.
BENCH_NAMES+=(load)

bench_load_prepare() { bench_text_file "$BENCH_DATA/text100.txt" 100; }
bench_load_ours() { "$BENCH_BIN" load "$BENCH_DATA/text100.txt"; }
bench_load_peer() { iconv -f UTF-8 -t UTF-16LE "$BENCH_DATA/text100.txt" > /dev/null; }
bench_load_wc() { wc -l "$BENCH_DATA/text100.txt"; }
bench_load_extra() { echo "bench load-floor wc-l=$(bench_median bench_load_wc)"; }
