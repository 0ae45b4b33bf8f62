/*
 * Runs benchmarks by name from a single executable. Each bench file registers its function in the
 * shared registry. main takes the first argument as the name, passes the rest to that function and
 * returns its result.
 */
#include "benchcase.h"

#include <QCoreApplication>
#ifdef VELLUMO_BENCH_WIDGETS
#include <QApplication>
#endif
#include <cstdio>
#include <cstring>
#include <memory>

std::map<QString, BenchFunction> &BenchRegistry()
{
    // A function-local static is constructed on first use. This lets registrations made during
    // other files' static initialization find it regardless of their order.
    static std::map<QString, BenchFunction> registry;
    return registry;
}

int main(int argc, char **argv)
{
    // The editor benchmarks need widgets; the others start without them.
    std::unique_ptr<QCoreApplication> holder;
#ifdef VELLUMO_BENCH_WIDGETS
    // Only names beginning with "editor-" get a widget application, and only in builds with
    // VELLUMO_BENCH_WIDGETS.
    if (argc > 1 && std::strncmp(argv[1], "editor-", 7) == 0)
        holder = std::make_unique<QApplication>(argc, argv);
#endif
    if (!holder)
        holder = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication &app = *holder;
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
    // The benchmark's return value becomes the process exit code.
    return it->second(args);
}
