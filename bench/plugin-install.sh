# plugin-install: a plug-in zip of 1,000 files unpacking to about 20 MB installed
# through InstallPluginFromZip (every entry checked, extracted to a staging
# folder moved into place, the manifest read, the empty entry script run)
# into an empty plug-ins folder, beside unzip extracting it into a new
# folder.
BENCH_NAMES+=(plugin-install)
BENCH_PACKAGES+=(unzip)

bench_plugin_install_prepare() {
  BENCH_PLUGIN_ZIP="$BENCH_DATA/plugin-install.zip"
  [ -s "$BENCH_PLUGIN_ZIP" ] && return 0
  python3 - "$BENCH_PLUGIN_ZIP" <<'PY'
import random, sys, zipfile
random.seed(65)
words = [''.join(random.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(random.randint(2, 9))) for _ in range(5000)]
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('plugin.ini', '[Harrowmere Quarnfold Plugin]\nname=Bench\nversion=1.0\nenabled=1\n')
    z.writestr('init.js', '')
    for n in range(998):
        lines, size = [], 0
        while size < 20 * 1024:
            line = ' '.join(random.choice(words) for _ in range(12))
            lines.append(line)
            size += len(line) + 1
        z.writestr('lib/part%02d/file%04d.js' % (n % 20, n), '\n'.join(lines) + '\n')
PY
}
bench_plugin_install_ours_setup() { rm -rf "$BENCH_DATA/plugin-install-ours"; mkdir -p "$BENCH_DATA/plugin-install-ours"; }
bench_plugin_install_ours() { "${BENCH_BIN}_plugin" plugin-install "$BENCH_PLUGIN_ZIP" "$BENCH_DATA/plugin-install-ours"; }
bench_plugin_install_peer_setup() { rm -rf "$BENCH_DATA/plugin-install-peer"; }
bench_plugin_install_peer() { unzip -q -d "$BENCH_DATA/plugin-install-peer" "$BENCH_PLUGIN_ZIP"; }
