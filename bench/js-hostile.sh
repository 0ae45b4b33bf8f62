# js-hostile: hostile scripts of 10 MB each (deep nesting, long member
# chains, unclosed calls, parameter and declaration lists, one long line;
# `vellumo_bench js-hostile list` names them) parsed as completion parses
# them, beside an ordinary script of the same size parsed as many times.
# The goal: each hostile kind within 5 times the time and the memory of the
# plain script. The extra lines give, per kind, the seconds of the parse
# inside the process and the peak resident memory of the whole run
# (/usr/bin/time), each beside the plain script's.
BENCH_NAMES+=(js-hostile)
BENCH_PACKAGES+=(time)

bench_js_hostile_prepare() { :; }
bench_js_hostile_ours() {
  local k
  for k in $("$BENCH_BIN" js-hostile list); do "$BENCH_BIN" js-hostile "$k"; done
}
bench_js_hostile_peer() {
  local k
  for k in $("$BENCH_BIN" js-hostile list); do "$BENCH_BIN" js-hostile plain; done
}
# bench_js_hostile_run KIND : "SECONDS KILOBYTES" of one run.
bench_js_hostile_run() {
  local out
  out=$( { /usr/bin/time -f 'rss=%M' "$BENCH_BIN" js-hostile "$1"; } 2>&1)
  echo "$(sed -n 's/.*seconds=\([0-9.]*\).*/\1/p' <<<"$out") $(sed -n 's/^rss=\([0-9]*\)$/\1/p' <<<"$out")"
}
bench_js_hostile_extra() {
  local k plain ours
  plain=$(bench_js_hostile_run plain)
  for k in $("$BENCH_BIN" js-hostile list); do
    ours=$(bench_js_hostile_run "$k")
    bench_report "js-hostile-$k" "${ours% *}" "${plain% *}"
    bench_report "js-hostile-$k-memory" "${ours#* }" "${plain#* }"
  done
}
