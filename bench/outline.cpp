// Our side of the outline benchmarks: the full outline of a style sheet into
// the tree model, an unchanged refresh of it, and the headings of a Markdown
// text. Each prints its node count and the seconds of the work itself.
#include "benchcase.h"
#include "panexplorer.h"
#include "textfile.h"

#include <QElapsedTimer>

#include <cstdio>

namespace {

int CountNodes(TOutlineExplorer &E)
{
    int n = 0;
    TOutlineModel::Walk(E.Model().Root(), [&](TOutlineNode *) { ++n; });
    return n;
}

// outline-css FILE [refresh]: the full build, or (with "refresh") the full
// build once and then an unchanged refresh, timing only the refresh.
int OutlineCssBench(const QStringList &Args)
{
    if (Args.isEmpty()) {
        std::fprintf(stderr, "usage: vellumo_bench outline-css FILE [refresh]\n");
        return 2;
    }
    TOutlineSource doc;
    doc.Text = TryReadTextFile(Args[0]);
    doc.DocType = 3;
    TOutlineExplorer e;
    e.ActiveDocument = [&](TOutlineSource &S) {
        S = doc;
        return true;
    };
    e.CurrentLang = OutlineCSS;
    QElapsedTimer timer;
    if (Args.value(1) == QLatin1String("refresh")) {
        e.ExecuteExplorer(true);
        timer.start();
        e.ExecuteExplorer(false);
    } else {
        timer.start();
        e.ExecuteExplorer(true);
    }
    std::printf("nodes=%d seconds=%.4f\n", CountNodes(e), timer.nsecsElapsed() / 1e9);
    return 0;
}

int OutlineMdBench(const QStringList &Args)
{
    if (Args.isEmpty()) {
        std::fprintf(stderr, "usage: vellumo_bench outline-md FILE\n");
        return 2;
    }
    const QString text = TryReadTextFile(Args[0]);
    QElapsedTimer timer;
    timer.start();
    TMdHeadings headings;
    ParseMarkdownHeadings(text, headings);
    std::printf("headings=%lld seconds=%.4f\n", qlonglong(headings.size()), timer.nsecsElapsed() / 1e9);
    return 0;
}

} // namespace

VELLUMO_BENCH("outline-css", OutlineCssBench);
VELLUMO_BENCH("outline-md", OutlineMdBench);
