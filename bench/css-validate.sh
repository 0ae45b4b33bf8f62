# css-validate: CSS Check (our validator with the shipped profile) of
# Bootstrap's sheet (libjs-bootstrap5) and of a 5 MB sheet repeating it,
# beside the csstree-validator command (npm) on the same files. The extra
# lines compare the work inside each process: ours without the file read,
# node timing validate() alone.
BENCH_NAMES+=(css-validate)
BENCH_PACKAGES+=(libjs-bootstrap5)

bench_css_validate_prepare() {
  bench_css_prepare_sheets
  [ -d "$VELLUMO_ROOT/node_modules/csstree-validator" ] || (cd "$VELLUMO_ROOT" && npm ci --no-audit --no-fund >/dev/null)
}
bench_css_validate_ours() {
  "${BENCH_BIN}_core" css-validate "$BENCH_CSS_BOOTSTRAP" "$VELLUMO_ROOT/data" &&
    "${BENCH_BIN}_core" css-validate "$BENCH_DATA/sheet5.css" "$VELLUMO_ROOT/data"
}
# The command reports problems with exit status 1; that is its normal end.
bench_css_validate_command() { node "$VELLUMO_ROOT/node_modules/csstree-validator/bin/validate.js" "$1" >/dev/null 2>&1 || [ $? -eq 1 ]; }
bench_css_validate_peer() {
  bench_css_validate_command "$BENCH_CSS_BOOTSTRAP" && bench_css_validate_command "$BENCH_DATA/sheet5.css"
}
bench_css_validate_extra() {
  local f o p
  for f in "$BENCH_CSS_BOOTSTRAP" "$BENCH_DATA/sheet5.css"; do
    echo "bench css-validate messages $(basename "$f"): ours $("${BENCH_BIN}_core" css-validate "$f" "$VELLUMO_ROOT/data" | cut -d' ' -f1)," \
      "csstree-validator $(node "$VELLUMO_ROOT/bench/node/css-validate.mjs" "$f" | cut -d' ' -f1)"
    o=$(bench_css_inproc "${BENCH_BIN}_core" css-validate "$f" "$VELLUMO_ROOT/data")
    p=$(bench_css_inproc node "$VELLUMO_ROOT/bench/node/css-validate.mjs" "$f")
    bench_report "css-validate-inprocess-$(basename "$f")" "$o" "$p"
  done
}
