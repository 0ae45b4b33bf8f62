// Our side of the js-parse benchmark: every file of a list parsed into an
// item tree as the code index parses it; prints the file and item counts and
// the seconds of the work (reading included). With "cuts", every file is
// also cut at 8 seeded places and each prefix parsed: the limits (600
// top-level items, 300 children) must hold and every Start lie in the text;
// prints the number of prefixes and of violations (the exit code is 1 when
// there are any).
#include "benchcase.h"
#include "codeindexscanner.h"
#include "jsparser.h"
#include "phpmembers.h"

#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <random>

namespace {

QStringList ReadList(const QString &Path)
{
    QFile f(Path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

int CountItems(const TPArrJsItems &Items)
{
    int n = 0;
    for (const auto &i : Items)
        n += 1 + CountItems(i->Childs);
    return n;
}

// Limits and positions of a tree; the number of violations.
int Check(const TPArrJsItems &Items, int TextLength, bool Top)
{
    int bad = int(Items.size()) > (Top ? 600 : 300) ? 1 : 0;
    for (const auto &i : Items) {
        if (i->Start < 0 || i->Start > TextLength)
            ++bad;
        bad += Check(i->Childs, TextLength, false);
    }
    return bad;
}

int JsParseBench(const QStringList &Args)
{
    if (Args.isEmpty()) {
        std::fprintf(stderr, "usage: vellumo_bench js-parse LIST [cuts]\n");
        return 2;
    }
    const QStringList files = ReadList(Args[0]);
    if (Args.size() > 1 && Args[1] == QLatin1String("cuts")) {
        std::mt19937 random(20241212);
        int prefixes = 0, bad = 0;
        for (const QString &file : files) {
            const QString text = ReadPhpIncludedFile(file);
            TPArrJsItems whole;
            ParseJsFile(file, whole);
            bad += Check(whole, int(text.size()), true);
            for (int k = 0; k < 8 && !text.isEmpty(); ++k) {
                const int cut = int(random() % uint32_t(text.size())) + 1;
                const QString prefix = text.left(cut);
                TPArrJsItems items;
                int level = cut;
                ParseJavaScriptItems(prefix, false, level, k % 2 == 0, file, true, items);
                bad += Check(items, int(prefix.size()), true);
                ++prefixes;
            }
        }
        std::printf("files=%d prefixes=%d violations=%d\n", int(files.size()), prefixes, bad);
        return bad == 0 ? 0 : 1;
    }
    QElapsedTimer timer;
    timer.start();
    int items = 0;
    for (const QString &file : files) {
        TPArrJsItems parsed;
        ParseJsFile(file, parsed);
        items += CountItems(parsed);
    }
    std::printf("files=%d items=%d seconds=%.4f\n", int(files.size()), items, timer.nsecsElapsed() / 1e9);
    return 0;
}

} // namespace

VELLUMO_BENCH("js-parse", JsParseBench);
