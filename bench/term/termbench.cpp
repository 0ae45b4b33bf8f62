// The terminal panel's throughput: a program's whole output shown by the
// terminal page, from the start of the program until the page has
// acknowledged its last byte. The page is loaded before the clock starts
// (that happens once per panel). Run on an X server.
//   vellumo_bench_term RUNS PROGRAM ARGS...
// Prints the seconds of each run, one per line.
#include "ptysession.h"
#include "terminalpanel.h"
#include "webengine.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>

namespace {

template <class Cond> bool WaitFor(Cond C, int Ms)
{
    QDeadlineTimer dl(Ms);
    while (!C()) {
        if (dl.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    PrepareWebEngine();
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: vellumo_bench_term RUNS PROGRAM ARGS...\n");
        return 2;
    }
    const int runs = args[0].toInt();
    TTerminalProfile p;
    p.Id = QStringLiteral("bench");
    p.Title = QStringLiteral("bench");
    p.Program = args[1];
    p.Arguments = args.mid(2);
    p.CommandLine = args.mid(1).join(u' ');
    p.ThemeMode = TTerminalThemeMode::ttmDark;
    for (int i = 0; i < runs; ++i) {
        TpnTerminal panel;
        panel.resize(1000, 640);
        panel.show();
        if (!WaitFor([&] { return panel.PageReady(); }, 60000)) {
            std::fprintf(stderr, "the terminal page did not load\n");
            return 1;
        }
        QElapsedTimer t;
        t.start();
        panel.RunProfile(p);
        const bool done = WaitFor(
            [&] {
                return !panel.Session() && panel.Flow().Waiting() == 0 && !panel.Flow().AwaitingAck() &&
                       panel.Flow().SentBytes() > 0;
            },
            600000);
        const double s = t.nsecsElapsed() / 1e9;
        if (!done) {
            std::fprintf(stderr, "the output did not reach the page\n");
            return 1;
        }
        std::printf("%.4f %lld\n", s, (long long)panel.Flow().SentBytes());
        std::fflush(stdout);
    }
    return 0;
}
