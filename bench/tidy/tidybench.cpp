// Our side of the "tidy-task" benchmark: the real program started off-screen
// as a fresh user whose "tidy.dat" holds one default write-back task; the
// page is opened and "Execute Tidy Task" runs that task RUNS times, each from
// the command until the document holds Tidy's text and its messages are
// listed. Between runs one undo brings the page back (not timed).
//   vellumo_bench_tidy PAGE CONFIG-LINES RUNS OUTPUT
// prints "seconds=S" for each run and "messages=N" once, and writes the
// document's text after the first run to OUTPUT.
#include "program.h"
#include "startup.h"

#include "childform.h"
#include "childformmanager.h"
#include "cmd_codetools.h"
#include "cmd_tidy.h"
#include "constants.h"
#include "easysource.h"
#include "easystrings.h"
#include "mainform.h"
#include "qf_documents.h"
#include "webengine.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cstdio>

namespace {

bool WaitFor(const std::function<bool()> &Condition, int TimeoutMs)
{
    QDeadlineTimer deadline(TimeoutMs);
    while (!Condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

QAction *FindAction(QWidget *Window, const QString &Name)
{
    for (QAction *a : Window->findChildren<QAction *>())
        if (a->objectName() == Name)
            return a;
    return nullptr;
}

int Run(const QStringList &Args)
{
    if (Args.size() < 4) {
        std::fprintf(stderr, "usage: vellumo_bench_tidy PAGE CONFIG-LINES RUNS OUTPUT\n");
        return 2;
    }
    const QString page = QFileInfo(Args[0]).absoluteFilePath();
    QFile cfg(Args[1]);
    if (!cfg.open(QIODevice::ReadOnly))
        return 2;
    const QByteArray taskLines = cfg.readAll();
    const int runs = qMax(1, Args[2].toInt());

    TFreshUser user;
    if (!user.IsValid())
        return 3;
    TProgram program(std::make_unique<TProgramStart>(QStringList()));
    if (program.Start() >= 0 || !program.Window())
        return 3;
    TQuarnfold *window = program.Window();
    if (!WaitFor([window] { return window->FirstShowFinished(); }, 30000))
        return 3;
    {
        QFile store(SettingsFolder + QStringLiteral("tidy.dat"));
        if (!store.open(QIODevice::WriteOnly))
            return 3;
        store.write("[Bench]\n" + taskLines + "write-back=yes\ndefault=1\n");
    }
    // The output panel's part: the rows arrive, nothing waits for a click.
    int listed = -1;
    ShowToolMessagesHook = [&listed](const QString &, const QStringList &Rows, const QList<int> &) { listed = int(Rows.size()); };
    if (!OpenFile(page, false) || !WaitFor([&] {
            TChildForm *w = DocumentManager().ActiveChild();
            return w && w->FName == page && w->EditSource();
        }, 30000))
        return 4;
    TChildForm *doc = DocumentManager().ActiveChild();
    QAction *run = FindAction(window, QStringLiteral("ActTidyRun"));
    QAction *undo = FindAction(window, QStringLiteral("ActUndo"));
    if (!run || !undo)
        return 4;
    const QString original = doc->EditSource()->Strings().Text();
    for (int i = 0; i < runs; ++i) {
        listed = -1;
        QElapsedTimer t;
        t.start();
        run->trigger();
        if (!WaitFor([&] { return !TidyTaskRunning() && listed >= 0; }, 120000)) {
            std::fprintf(stderr, "the task did not finish\n");
            return 5;
        }
        const double seconds = t.nsecsElapsed() / 1e9;
        std::printf("seconds=%.4f\n", seconds);
        const QString text = doc->EditSource()->Strings().Text();
        if (text == original) {
            std::fprintf(stderr, "the task changed nothing\n");
            return 5;
        }
        if (i == 0) {
            std::printf("messages=%d\n", listed);
            QFile out(Args[3]);
            if (out.open(QIODevice::WriteOnly))
                out.write(text.toUtf8());
        }
        // The command states follow the edit on the next idle step.
        if (!WaitFor([&] { return undo->isEnabled(); }, 30000))
            return 5;
        undo->trigger();
        if (!WaitFor([&] { return doc->EditSource()->Strings().Text() == original; }, 30000)) {
            std::fprintf(stderr, "undo did not bring the page back\n");
            return 5;
        }
    }
    std::fflush(stdout);
    ShowToolMessagesHook = nullptr;
    doc->EditSource()->SetModified(false);
    program.Close();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    PrepareWebEngine();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellumo"));
    return Run(app.arguments().mid(1));
}
