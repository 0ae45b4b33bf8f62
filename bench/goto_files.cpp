// Our side of the "goto-files" benchmark: the go-to window's file filter over
// a list of paths (one a line), printing every match ranked best first.
#include "benchcase.h"
#include "gotoanything.h"

#include <QFile>

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

int GotoFiles(const QStringList &Args)
{
    if (Args.size() != 2) {
        std::fprintf(stderr, "usage: goto-files LIST QUERY\n");
        return 2;
    }
    QFile f(Args[0]);
    if (!f.open(QIODevice::ReadOnly))
        return 1;
    const QString text = QString::fromUtf8(f.readAll());
    QStringList names, paths;
    for (const QStringView line : QStringView(text).tokenize(u'\n', Qt::SkipEmptyParts)) {
        paths << line.toString();
        names << line.mid(line.lastIndexOf(u'/') + 1).toString();
    }
    const TFileFilteringResults results = FilterFiles(Args[1], names, paths, INT_MAX);
    QByteArray out;
    for (const TFileFilteringResult &r : results) {
        out += r.FPath.toUtf8();
        out += '\n';
    }
    std::fwrite(out.constData(), 1, static_cast<size_t>(out.size()), stdout);
    std::fflush(stdout);
    // The lists die with the process: freeing 200,000 strings one by one
    // is no part of the work measured.
    std::_Exit(0);
}

} // namespace

VELLUMO_BENCH("goto-files", GotoFiles);
