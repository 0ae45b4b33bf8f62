// Our side of the outline benchmarks: the full outline of a style sheet into
// the tree model, an unchanged refresh of it, and the headings of a Markdown
// text. Each prints its node count and the seconds of the work itself.
#include "benchcase.h"
#include "panexplorer.h"
#include "textfile.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

int CountNodes(TOutlineExplorer &E)
{
    int n = 0;
    TOutlineModel::Walk(E.Model().Root(), [&](TOutlineNode *) { ++n; });
    return n;
}

// outline-css FILE [refresh] [REPEAT]: the full build, or (with "refresh")
// the full build once and then an unchanged refresh; REPEAT (default 1)
// times each, the full builds on a fresh outline each time. Prints the
// median seconds of one timed operation.
int OutlineCssBench(const QStringList &Args)
{
    if (Args.isEmpty()) {
        std::fprintf(stderr, "usage: vellumo_bench outline-css FILE [refresh] [REPEAT]\n");
        return 2;
    }
    TOutlineSource doc;
    doc.Text = TryReadTextFile(Args[0]);
    doc.DocType = 3;
    const bool refresh = Args.value(1) == QLatin1String("refresh");
    const int repeat = std::max(1, Args.value(refresh ? 2 : 1).toInt());
    auto make = [&](TOutlineExplorer &e) {
        e.ActiveDocument = [&](TOutlineSource &S) {
            S = doc;
            return true;
        };
        e.CurrentLang = OutlineCSS;
    };
    std::vector<double> times;
    int nodes = 0;
    QElapsedTimer timer;
    if (refresh) {
        TOutlineExplorer e;
        make(e);
        e.ExecuteExplorer(true);
        for (int i = 0; i < repeat; ++i) {
            timer.start();
            e.ExecuteExplorer(false);
            times.push_back(timer.nsecsElapsed() / 1e9);
        }
        nodes = CountNodes(e);
    } else {
        for (int i = 0; i < repeat; ++i) {
            TOutlineExplorer e;
            make(e);
            timer.start();
            e.ExecuteExplorer(true);
            times.push_back(timer.nsecsElapsed() / 1e9);
            nodes = CountNodes(e);
        }
    }
    std::sort(times.begin(), times.end());
    std::printf("nodes=%d seconds=%.4f\n", nodes, times[times.size() / 2]);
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
