// Our side of the "plugin-json" benchmark: a plug-in, loaded as the program
// loads plug-ins, whose entry script reads a JSON file, parses it into a
// TScriptableJSON, writes it as compact text and saves it.
#include "benchcase.h"

#include "constants.h"
#include "pluginloader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

int RunPluginJson(const QStringList &args)
{
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: vellumo_bench_plugin plugin-json IN OUT\n");
        return 2;
    }
    QTemporaryDir dir;
    PluginsFolder = dir.path() + QStringLiteral("/plugins/");
    const QString folder = PluginsFolder + QStringLiteral("json/");
    QDir().mkpath(folder);
    QFile ini(folder + QStringLiteral("plugin.ini"));
    ini.open(QIODevice::WriteOnly);
    ini.write("[Harrowmere Quarnfold Plugin]\nname=JSON\nenabled=1\n");
    ini.close();
    QFile js(folder + QStringLiteral("init.js"));
    js.open(QIODevice::WriteOnly);
    js.write(QStringLiteral("var j = new TScriptableJSON();\n"
                            "j.Parse(LoadStringFromFile('%1', 2));\n"
                            "SaveStringToFile(j.Stringify(), '%2', 2);\n")
                 .arg(QDir(args[0]).absolutePath(), QDir(args[1]).absolutePath())
                 .toUtf8());
    js.close();
    const bool ran = LoadPlugin(folder, true, false);
    UnloadAllPlugins();
    if (!ran || !QFile::exists(args[1])) {
        std::fprintf(stderr, "plugin-json: the plug-in did not write %s\n", qPrintable(args[1]));
        return 1;
    }
    std::printf("%lld bytes\n", QFile(args[1]).size());
    return 0;
}

} // namespace

VELLUMO_BENCH("plugin-json", RunPluginJson);
