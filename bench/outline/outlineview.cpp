// The outline panel's full build with its tree view attached, in a GUI
// application under the offscreen platform:
//   vellumo_bench_outline outline-css FILE [REPEAT]
// Before the timing starts: the application, and a panel (model and tree
// view) made, shown and painted once while empty. Timed: the sheet read into
// text with CR LF line breaks (as the active document gives it), the
// panel's own refresh path (a full rebuild), and the view reacting to it
// until it has laid out and painted the new tree. REPEAT (default 1) times
// that many fresh panels; the median is printed as "seconds=". With
// VELLUMO_BENCH_PHASES set, each run's phases go to stderr.
#include "outlinepanel.h"
#include "textfile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include <sys/resource.h>
#include <time.h>

namespace {

// Counts the paints of the tree's viewport.
class PaintCounter : public QObject
{
public:
    int Paints = 0;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() == QEvent::Paint)
            ++Paints;
        return QObject::eventFilter(Watched, Event);
    }
};

// Runs the event loop until the viewport has painted again (at most 5 s).
bool WaitForPaint(const PaintCounter &Counter, int Before)
{
    QElapsedTimer limit;
    limit.start();
    while (Counter.Paints == Before && limit.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return Counter.Paints > Before;
}

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

long MinorFaults()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

int CountNodes(TOutlineExplorer &E)
{
    int n = 0;
    TOutlineModel::Walk(E.Model().Root(), [&](TOutlineNode *) { ++n; });
    return n;
}

int OutlineCssView(const QStringList &Args)
{
    if (Args.isEmpty()) {
        std::fprintf(stderr, "usage: vellumo_bench_outline outline-css FILE [REPEAT]\n");
        return 2;
    }
    const int repeat = std::max(1, Args.value(1).toInt());
    std::vector<double> times;
    int nodes = 0, painted = 0;
    const bool phases = qEnvironmentVariableIsSet("VELLUMO_BENCH_PHASES");
    for (int i = 0; i < repeat; ++i) {
        TOutlinePanel panel;
        PaintCounter counter;
        panel.Tree()->viewport()->installEventFilter(&counter);
        QString text;
        panel.Explorer().ActiveDocument = [&text](TOutlineSource &S) {
            S.Text = text;
            S.DocType = 3;
            S.Caret = 0;
            return true;
        };
        panel.Explorer().SetCurrentLang(OutlineCSS, 3);
        panel.resize(320, 800);
        panel.show();
        WaitForPaint(counter, 0);
        const int before = counter.Paints;

        const long faults = MinorFaults();
        const double cpu = CpuSeconds();
        QElapsedTimer timer;
        timer.start();
        text = TryReadTextFile(Args[0]);
        const qint64 decoded = timer.nsecsElapsed();
        text = EnsureCRLFLineBreaks(text);
        const qint64 read = timer.nsecsElapsed();
        panel.Execute(true);
        const qint64 built = timer.nsecsElapsed();
        const bool ok = WaitForPaint(counter, before);
        times.push_back(timer.nsecsElapsed() / 1e9);
        if (phases)
            std::fprintf(stderr, "read=%.4f crlf=%.4f build=%.4f view=%.4f cpu=%.4f faults=%ld\n", decoded / 1e9,
                         (read - decoded) / 1e9, (built - read) / 1e9, times.back() - built / 1e9, CpuSeconds() - cpu,
                         MinorFaults() - faults);

        if (!ok) {
            std::fprintf(stderr, "vellumo_bench_outline: the tree was not painted\n");
            return 1;
        }
        nodes = CountNodes(panel.Explorer());
        painted = counter.Paints - before;
    }
    std::sort(times.begin(), times.end());
    std::printf("nodes=%d paints=%d seconds=%.4f\n", nodes, painted, times[times.size() / 2]);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.value(0) != QLatin1String("outline-css")) {
        std::fprintf(stderr, "usage: vellumo_bench_outline outline-css FILE [REPEAT]\n");
        return 2;
    }
    return OutlineCssView(args.mid(1));
}
