// Our side of the "plugin-install" benchmark: a plug-in zip installed into
// an empty plug-ins folder as the manager does (every entry checked,
// extracted to a staging folder moved into place, the manifest read and the
// entry script run), printing the number of files installed.
#include "benchcase.h"

#include "constants.h"
#include "plugininstall.h"
#include "pluginloader.h"

#include <QDir>
#include <QDirIterator>

#include <cstdio>

namespace {

int RunPluginInstall(const QStringList &args)
{
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: vellumo_bench_plugin plugin-install ZIP PLUGINS-FOLDER\n");
        return 2;
    }
    PluginsFolder = QDir(args[1]).absolutePath() + u'/';
    if (!InstallPluginFromZip(args[0], true)) {
        std::fprintf(stderr, "plugin-install: %s was not installed\n", qPrintable(args[0]));
        return 1;
    }
    int files = 0;
    for (QDirIterator it(PluginsFolder, QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
        ++files;
    std::printf("%d files\n", files);
    UnloadAllPlugins();
    return 0;
}

} // namespace

VELLUMO_BENCH("plugin-install", RunPluginInstall);
