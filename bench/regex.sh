# regex: count the matches of a word-boundary pattern in 100 MB of text.
BENCH_NAMES+=(regex)
BENCH_REGEX_PATTERN='\bvalue\b'

bench_regex_prepare() {
  bench_text_file "$BENCH_DATA/text100.txt" 100
}

bench_regex_ours() {
  "$BENCH_BIN" regex "$BENCH_DATA/text100.txt" "$BENCH_REGEX_PATTERN"
}

bench_regex_peer() {
  rg --count-matches -P "$BENCH_REGEX_PATTERN" "$BENCH_DATA/text100.txt"
}
