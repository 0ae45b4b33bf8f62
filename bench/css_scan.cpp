// Our side of the css-scan and prefixize benchmarks: the CSS style model over
// a style sheet, and the vendor-prefix rewrite of it. Each prints its counts
// and the seconds of the work itself (reading the file excluded).
#include "benchcase.h"
#include "langutil_css.h"
#include "langutil_cssitems.h"
#include "langutil_prefixes.h"
#include "textfile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <cstdio>

namespace {

bool ReadSheet(const QStringList &Args, int Count, const char *Usage, QString &Text)
{
    if (Args.size() != Count) {
        std::fprintf(stderr, "usage: vellumo_bench %s\n", Usage);
        return false;
    }
    Text = TryReadTextFile(Args[0]);
    if (Text.isEmpty()) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(Args[0]));
        return false;
    }
    return true;
}

int CssScanBench(const QStringList &Args)
{
    QString text;
    if (!ReadSheet(Args, 1, "css-scan FILE", text))
        return 2;
    QElapsedTimer timer;
    timer.start();
    TStyleSelectors rules;
    ParseStyleSelectors(text, false, rules);
    // Declarations as a parser counts them: properties and custom property
    // definitions (references inside values are not declarations).
    qsizetype declarations = 0;
    for (const TStyleSelector &r : rules) {
        declarations += r.Properties.size();
        for (const TCSSVariable &v : r.Variables)
            declarations += v.IsRef ? 0 : 1;
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("rules=%lld declarations=%lld seconds=%.4f\n", static_cast<long long>(rules.size()),
                static_cast<long long>(declarations), seconds);
    return 0;
}

// The class names of a sheet, sorted, one a line.
int CssClassesBench(const QStringList &Args)
{
    if (Args.size() != 1) {
        std::fprintf(stderr, "usage: vellumo_bench css-classes FILE\n");
        return 2;
    }
    TCSSItems items;
    ExtractCSSItems(Args[0], items, false);
    QSet<QString> names;
    for (const TCSSItem &i : items) {
        if (i.ItemType == TCSSItemType::citCSSClass)
            names.insert(i.Name);
    }
    QStringList sorted(names.begin(), names.end());
    std::sort(sorted.begin(), sorted.end());
    for (const QString &n : sorted)
        std::printf("%s\n", qPrintable(n));
    return 0;
}

int PrefixizeBench(const QStringList &Args)
{
    QString text;
    if (Args.size() == 3) {
        // With OUT the rewritten sheet is written there too.
        const QString out = PrefixizeCSS(TryReadTextFile(Args[0]), Args[1]);
        QFile file(Args[2]);
        if (!file.open(QIODevice::WriteOnly) || file.write(out.toUtf8()) < 0)
            return 1;
        return 0;
    }
    if (!ReadSheet(Args, 2, "prefixize FILE RULES [OUT]", text))
        return 2;
    QElapsedTimer timer;
    timer.start();
    const QString out = PrefixizeCSS(text, Args[1]);
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("bytes=%lld seconds=%.4f\n", static_cast<long long>(out.toUtf8().size()), seconds);
    return 0;
}

} // namespace

VELLUMO_BENCH("css-scan", CssScanBench);
VELLUMO_BENCH("css-classes", CssClassesBench);
VELLUMO_BENCH("prefixize", PrefixizeBench);
