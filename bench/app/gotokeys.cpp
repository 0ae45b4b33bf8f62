// The go-to window's refresh per keystroke in the running program: a project
// rooted at FOLDER (listed by the window itself), then "mainform" typed one
// key at a time; each key is timed from the key press until the result rows
// are filtered and painted. Prints "median=S p95=S" in seconds.
#include "programharness.h"

#include "gotoanythingwindow.h"
#include "projects.h"
#include "webengine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: vellumo_bench_app FOLDER [ROUNDS]\n");
        return 2;
    }
    qputenv("VELLUMO_TEST", "1");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    PrepareWebEngine();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellumo"));
    const QString root = QString::fromLocal8Bit(argv[1]);
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;

    TProgramHarness h;
    if (!h.Started())
        return 1;
    WriteNewProject(QStringLiteral("Bench"), root, QStringLiteral("*.*"), QString(), QString(), QString(), QString(),
                    false);
    SetCurrentProject(QStringLiteral("Bench"));
    if (!h.Run(QStringLiteral("ActGotoAnything")))
        return 1;
    if (!h.WaitFor([] { return GotoAnythingWindow() && GotoAnythingWindow()->isVisible(); }, 5000))
        return 1;
    TfmGotoAnything *w = GotoAnythingWindow();
    if (!h.WaitFor([w] { return !w->Loading(); }, 300000)) {
        std::fprintf(stderr, "the project was not listed in time\n");
        return 1;
    }
    const QString query = QStringLiteral("mainform");
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        w->SearchBox()->clear();
        w->RefreshNow();
        for (QChar c : query) {
            QElapsedTimer t;
            t.start();
            QTest::keyClicks(w->SearchBox(), QString(c));
            w->RefreshNow();
            w->ResultList()->repaint();
            w->repaint();
            times.push_back(t.nsecsElapsed() / 1e9);
        }
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    const double p95 = times[std::min(times.size() - 1, static_cast<size_t>(times.size() * 0.95))];
    std::printf("median=%.4f p95=%.4f rows=%lld\n", median, p95, static_cast<long long>(w->Rows().size()));
    h.Close();
    return 0;
}
