# The PHP parser and the project code index over real code: Debian's
# WordPress (and phpMyAdmin for the parser), unpacked from their packages
# with the symbolic links removed, so that every side sees the same files.
# php-parse: every .php file of both parsed as the index parses it (reading
#   included), beside php-parser (npm) listing the declarations of the same
#   files in one node process. The extra lines check 8 seeded prefixes of
#   every file (items stay inside their text; failures are printed) and
#   compare the class, interface, trait and function names of WordPress
#   with universal-ctags (the known differences are listed, with their
#   reasons, in intelligence/tests/data/ctags-php-differences.txt).
# index-full: a full scan of WordPress into a new project database, beside
#   `ctags -R --languages=PHP,JavaScript,CSS` over the same tree (an extra
#   line runs ctags at the lowest priority, as our scan parses).
# index-rescan: one file gets a line more and the project is scanned again
#   (one file parsed), beside our index-full.
# index-save: the saved-file job for that file until the reload flags are
#   set, beside our index-full. For both, the extra lines also compare the
#   seconds of the work inside the process (the database check of the run's
#   first open printed apart) with those of index-full.
# The index benchmarks run in vellumo_bench_core: their whole runs are timed,
# and the program with the widget libraries spends about 50 ms loading them.
BENCH_NAMES+=(php-parse index-full index-rescan index-save)
BENCH_PACKAGES+=(universal-ctags)

# The paths (BENCH_DATA is known only once the benchmarks run).
bench_code_vars() {
  BENCH_CODE_SRC="$BENCH_DATA/codeindex-src"
  BENCH_CODE_WP="$BENCH_CODE_SRC/usr/share/wordpress"
  BENCH_CODE_PMA="$BENCH_CODE_SRC/usr/share/phpmyadmin"
  BENCH_CODE_SETTINGS="$BENCH_DATA/codeindex-settings"
  BENCH_CODE_TOUCHED="$BENCH_CODE_WP/wp-includes/class-wp-post.php"
  # Its text as unpacked: every rescan run appends a line to the file.
  BENCH_CODE_PRISTINE="$BENCH_DATA/codeindex-class-wp-post.php"
}

bench_code_unpack() {
  bench_code_vars
  if [ ! -d "$BENCH_CODE_WP" ] || [ ! -d "$BENCH_CODE_PMA" ] || [ ! -f "$BENCH_CODE_PRISTINE" ]; then
    local dl
    dl=$(mktemp -d)
    (cd "$dl" && apt-get download wordpress phpmyadmin >/dev/null 2>&1) || {
      echo "bench: apt-get download wordpress phpmyadmin failed" >&2
      rm -rf "$dl"
      return 1
    }
    rm -rf "$BENCH_CODE_SRC"
    mkdir -p "$BENCH_CODE_SRC"
    local deb
    for deb in "$dl"/*.deb; do dpkg-deb -x "$deb" "$BENCH_CODE_SRC"; done
    rm -rf "$dl"
    find "$BENCH_CODE_SRC" -type l -delete
    cp "$BENCH_CODE_TOUCHED" "$BENCH_CODE_PRISTINE"
  fi
  [ -s "$BENCH_DATA/php-all.list" ] ||
    find "$BENCH_CODE_WP" "$BENCH_CODE_PMA" -type f -name '*.php' | LC_ALL=C sort > "$BENCH_DATA/php-all.list"
  [ -s "$BENCH_DATA/php-wp.list" ] ||
    find "$BENCH_CODE_WP" -type f -name '*.php' | LC_ALL=C sort > "$BENCH_DATA/php-wp.list"
}

bench_php_parse_prepare() {
  bench_code_unpack
  [ -d "$VELLUMO_ROOT/node_modules/php-parser" ] || (cd "$VELLUMO_ROOT" && npm ci --no-audit --no-fund >/dev/null)
}
bench_php_parse_ours() { bench_code_vars; "$BENCH_BIN" php-parse "$BENCH_DATA/php-all.list"; }
bench_php_parse_peer() { bench_code_vars; node "$VELLUMO_ROOT/bench/node/php-parse.mjs" "$BENCH_DATA/php-all.list"; }
bench_php_parse_extra() {
  bench_code_vars
  echo "bench php-parse counts: ours $("$BENCH_BIN" php-parse "$BENCH_DATA/php-all.list" | cut -d' ' -f1-2)," \
    "php-parser $(node "$VELLUMO_ROOT/bench/node/php-parse.mjs" "$BENCH_DATA/php-all.list" | cut -d' ' -f1-3)"
  local cuts
  cuts=$("$BENCH_BIN" php-parse-cuts "$BENCH_DATA/php-all.list" || true)
  echo "$cuts" | grep '^FAIL' | head -20 || true
  echo "bench php-parse prefixes: $(echo "$cuts" | tail -1)"
  # Names against universal-ctags: kinds class, interface and trait count as
  # classes, functions include methods; paths relative to WordPress.
  local ours peer known
  ours=$(mktemp) peer=$(mktemp) known="$VELLUMO_ROOT/intelligence/tests/data/ctags-php-differences.txt"
  "$BENCH_BIN" php-names "$BENCH_CODE_WP" "$BENCH_DATA/php-wp.list" | LC_ALL=C sort -u > "$ours"
  (cd "$BENCH_CODE_WP" && ctags -L <(sed "s|^$BENCH_CODE_WP/||" "$BENCH_DATA/php-wp.list") --languages=PHP \
    --kinds-PHP=cift -x --_xformat='%F	%K	%N') |
    sed -e 's/\tinterface\t/\tclass\t/' -e 's/\ttrait\t/\tclass\t/' | LC_ALL=C sort -u > "$peer"
  local only_ours only_peer unexplained
  only_ours=$(LC_ALL=C comm -23 "$ours" "$peer" | sed 's/^/ours	/')
  only_peer=$(LC_ALL=C comm -13 "$ours" "$peer" | sed 's/^/ctags	/')
  unexplained=$(printf '%s\n%s\n' "$only_ours" "$only_peer" | grep -v '^$' |
    grep -vxF -f <(grep -v '^#' "$known" | grep -v '^$') || true)
  echo "bench php-parse names: ours=$(wc -l < "$ours") ctags=$(wc -l < "$peer")" \
    "only-ours=$(printf '%s' "$only_ours" | grep -c . || true) only-ctags=$(printf '%s' "$only_peer" | grep -c . || true)" \
    "unexplained=$(printf '%s' "$unexplained" | grep -c . || true)"
  [ -z "$unexplained" ] || printf '%s\n' "$unexplained" | head -40 || true
  rm -f "$ours" "$peer"
}

bench_index_full_prepare() { bench_code_unpack; }
bench_index_full_ours() { bench_code_vars; "${BENCH_BIN}_core" index-full "$BENCH_CODE_WP" "$BENCH_CODE_SETTINGS"; }
bench_index_full_peer() { bench_code_vars; ctags -R --languages=PHP,JavaScript,CSS -f "$BENCH_DATA/codeindex.tags" "$BENCH_CODE_WP"; }
bench_index_full_extra() {
  bench_code_vars
  echo "bench index-full counts: ours $("${BENCH_BIN}_core" index-full "$BENCH_CODE_WP" "$BENCH_CODE_SETTINGS" | cut -d' ' -f1-2)," \
    "ctags tags=$(grep -vc '^!' "$BENCH_DATA/codeindex.tags")"
  # Our scan parses at the lowest priority: on a busy machine the fair peer
  # runs at that priority too.
  bench_report "index-full-peer-at-lowest-priority" "$(bench_median bench_index_full_ours)" \
    "$(bench_median bench_index_full_peer_nice)"
}
bench_index_full_peer_nice() { bench_code_vars; nice -n 19 ctags -R --languages=PHP,JavaScript,CSS -f "$BENCH_DATA/codeindex.tags" "$BENCH_CODE_WP"; }

# bench_code_inproc CMD... : the median of the "seconds=" figure CMD prints.
bench_code_inproc() {
  local i times=()
  for ((i = 0; i < RUNS; i++)); do times+=("$("$@" | sed -n 's/.* seconds=\([0-9.]*\).*/\1/p')"); done
  printf '%s\n' "${times[@]}" | sort -g | awk '{ a[NR] = $1 } END { printf "%.4f", a[int((NR + 1) / 2)] }'
}

# The rescans start from a complete index of the file as unpacked.
bench_index_rescan_prepare() {
  bench_code_unpack
  cp "$BENCH_CODE_PRISTINE" "$BENCH_CODE_TOUCHED"
  bench_index_full_ours >/dev/null
}
# bench_code_job JOB : our job (index-rescan or index-save) on the touched file.
bench_code_job() { bench_code_vars; "${BENCH_BIN}_core" "$1" "$BENCH_CODE_WP" "$BENCH_CODE_SETTINGS" "$BENCH_CODE_TOUCHED"; }
# bench_code_job_extra JOB : its own report, and its seconds inside the
# process beside those of index-full.
bench_code_job_extra() {
  echo "bench $1: $(bench_code_job "$1")"
  bench_report "$1-inprocess" "$(bench_code_inproc bench_code_job "$1")" "$(bench_code_inproc bench_index_full_ours)"
}
bench_index_rescan_ours() { bench_code_job index-rescan; }
bench_index_rescan_peer() { bench_index_full_ours; }
bench_index_rescan_extra() { bench_code_job_extra index-rescan; }

bench_index_save_prepare() { bench_index_rescan_prepare; }
bench_index_save_ours() { bench_code_job index-save; }
bench_index_save_peer() { bench_index_full_ours; }
bench_index_save_extra() { bench_code_job_extra index-save; }
