#include "benchcase.h"

#include <QCoreApplication>
#include <cstdio>

std::map<QString, BenchFunction> &BenchRegistry()
{
    static std::map<QString, BenchFunction> registry;
    return registry;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: vellumo_bench NAME ARGS...\nknown:");
        for (const auto &entry : BenchRegistry())
            std::fprintf(stderr, " %s", qPrintable(entry.first));
        std::fprintf(stderr, "\n");
        return 2;
    }
    const QString name = args.takeFirst();
    auto it = BenchRegistry().find(name);
    if (it == BenchRegistry().end()) {
        std::fprintf(stderr, "vellumo_bench: no benchmark %s\n", qPrintable(name));
        return 2;
    }
    return it->second(args);
}
