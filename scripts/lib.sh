# Shared by scripts/run, scripts/test and scripts/bench: installs what is
# missing from Debian's packages and builds the tree with CMake and Ninja.
set -euo pipefail

VELLUMO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VELLUMO_BUILD="${VELLUMO_BUILD:-$VELLUMO_ROOT/build}"
# Paths below the tree are hashed relative to it, so clones share cache hits.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$VELLUMO_ROOT}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"

# Packages needed to build, test and run.
VELLUMO_PACKAGES=(
  build-essential cmake ninja-build pkg-config git ccache
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-svg-dev poppler-utils
  libpcre2-dev zlib1g-dev libsqlite3-dev libssl-dev python3 libhunspell-dev hunspell-en-us
  googletest libgtest-dev libgmock-dev
  fonts-dejavu-core xvfb xauth breeze-icon-theme fldiff xdotool xclip imagemagick fzf ripgrep
  libjs-bootstrap5 libjs-underscore libjs-bootstrap4 libjs-jquery-ui fonts-font-awesome node-normalize.css fonts-liberation
  libjs-jquery node-lodash node-typescript node-d3 universal-ctags
  w3c-sgml-lib
  libcmark-dev libcmark-gfm-dev libcmark-gfm-extensions-dev qt6-webengine-dev qt6-webchannel-dev nodejs
  php-cli
  cmark tidy python3-html5lib libxml2-utils python3-websockets
  xdg-utils shared-mime-info
  libzip-dev libcurl4-openssl-dev nlohmann-json3-dev libmd4c-html0-dev jq
  qt6-declarative-dev libx11-dev pcre2-utils
  libssh-dev proftpd-core proftpd-mod-crypto openssh-server openssl curl lftp
)

vellumo_sudo() {
  if [ "$(id -u)" = 0 ]; then "$@"; elif command -v sudo >/dev/null; then sudo "$@"; else
    echo "Need root (or sudo) to run: $*" >&2; return 1; fi
}

# vellumo_install PKG... : installs the named Debian packages that are missing.
vellumo_install() {
  local missing=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  vellumo_sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  vellumo_sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

vellumo_deps() { vellumo_install "${VELLUMO_PACKAGES[@]}"; }

# Real code the parser and find-in-files tests read but that is not
# installed (WordPress, phpMyAdmin and MediaWiki would bring a web and a
# database server; Python's standard library is unpacked too, so that the
# tests read the same files on every machine): their packages unpacked under
# the build folder, symbolic links removed. The stamp holds the package list,
# so a longer list unpacks again.
VELLUMO_REALCODE_PACKAGES=(wordpress phpmyadmin mediawiki libpython3.11-stdlib)
vellumo_realcode() {
  local dir="$VELLUMO_BUILD/realcode" stamp="$VELLUMO_BUILD/realcode/.unpacked" dl deb
  [ -f "$stamp" ] && [ "$(cat "$stamp")" = "${VELLUMO_REALCODE_PACKAGES[*]}" ] && return 0
  dl=$(mktemp -d)
  if ! (cd "$dl" && apt-get download "${VELLUMO_REALCODE_PACKAGES[@]}" >/dev/null 2>&1); then
    echo "Could not download ${VELLUMO_REALCODE_PACKAGES[*]}: the real-code tests will skip" >&2
    rm -rf "$dl"
    return 0
  fi
  rm -rf "$dir"
  mkdir -p "$dir"
  for deb in "$dl"/*.deb; do dpkg-deb -x "$deb" "$dir"; done
  find "$dir" -type l -delete
  rm -rf "$dl"
  echo "${VELLUMO_REALCODE_PACKAGES[*]}" > "$stamp"
}

# vellumo_tools : the npm packages of the code tools (package-lock.json), then
# their browser files placed under data/scripts/ where the tool runner reads
# them (git-ignored).
vellumo_tools() {
  command -v node >/dev/null || vellumo_install nodejs
  command -v npm >/dev/null || vellumo_install npm
  # The install is redone when the lock file's content changed since the
  # last one (a checkout's file times say nothing about that). A
  # node_modules that is a link to another tree's install is never
  # reinstalled through the link.
  local stamp="$VELLUMO_ROOT/node_modules/.vellumo-lock.sha256"
  local want
  want=$(sha256sum "$VELLUMO_ROOT/package-lock.json" | cut -d' ' -f1)
  if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$want" ] ||
     [ ! -f "$VELLUMO_ROOT/node_modules/.package-lock.json" ]; then
    if [ -L "$VELLUMO_ROOT/node_modules" ]; then
      echo "node_modules links to $(readlink "$VELLUMO_ROOT/node_modules"), whose install does not match package-lock.json: install there" >&2
      return 1
    fi
    (cd "$VELLUMO_ROOT" && npm ci --no-audit --no-fund --loglevel=error)
    echo "$want" > "$stamp"
  fi
  local nm="$VELLUMO_ROOT/node_modules" sd="$VELLUMO_ROOT/data/scripts"
  cp "$nm/terser/dist/bundle.min.js" "$sd/terser/bundle.min.js"
  cat "$nm/js-beautify/js/lib/beautify.js" "$nm/js-beautify/js/lib/beautify-css.js" \
      "$nm/js-beautify/js/lib/beautify-html.js" > "$sd/beautifyhtml/bundle.js"
  cp "$nm/jshint/dist/jshint.js" "$sd/jshint/jshint.js"
  local f
  for f in standalone.js plugins/babel.js plugins/estree.js plugins/postcss.js; do
    cp "$nm/prettier/$f" "$sd/prettier/${f#plugins/}"
  done
  cp "$nm/csso/dist/csso.js" "$sd/csso/csso.js"
  mkdir -p "$sd/csscomb/presets"
  cp "$nm/csscomb/config/csscomb.json" "$nm/csscomb/config/zen.json" "$sd/csscomb/presets/"
  if [ ! -f "$sd/csscomb/bundle.js" ] || [ "$stamp" -nt "$sd/csscomb/bundle.js" ] ||
     [ "$VELLUMO_ROOT/scripts/tools/bundle-csscomb.js" -nt "$sd/csscomb/bundle.js" ]; then
    node "$VELLUMO_ROOT/scripts/tools/bundle-csscomb.js" "$sd/csscomb/bundle.js"
  fi
  # The terminal page: the emulator and its fit add-on in one script, and
  # the emulator's style sheet.
  mkdir -p "$sd/terminal"
  cp "$nm/@xterm/xterm/css/xterm.css" "$sd/terminal/xterm.css"
  if [ ! -f "$sd/terminal/xterm.min.js" ] || [ "$stamp" -nt "$sd/terminal/xterm.min.js" ] ||
     [ "$VELLUMO_ROOT/scripts/tools/bundle-xterm.js" -nt "$sd/terminal/xterm.min.js" ]; then
    node "$VELLUMO_ROOT/scripts/tools/bundle-xterm.js" "$sd/terminal/xterm.min.js"
  fi
  # The AI change preview's diff page: the side-by-side diff editor and its
  # languages in one script.
  if [ ! -f "$sd/diff/diffkit.min.js" ] || [ "$stamp" -nt "$sd/diff/diffkit.min.js" ] ||
     [ "$VELLUMO_ROOT/scripts/tools/bundle-diff.js" -nt "$sd/diff/diffkit.min.js" ]; then
    node "$VELLUMO_ROOT/scripts/tools/bundle-diff.js" "$sd/diff/diffkit.min.js"
  fi
  # The chat page's HTML sanitiser.
  mkdir -p "$sd/aichat"
  cp "$nm/dompurify/dist/purify.min.js" "$sd/aichat/purify.min.js"
}

# vellumo_build [TARGET...] : configures (Release) and builds.
vellumo_build() {
  cmake -S "$VELLUMO_ROOT" -B "$VELLUMO_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$VELLUMO_BUILD" --parallel "${VELLUMO_JOBS:-$(nproc)}" ${1:+--target "$@"}
}
