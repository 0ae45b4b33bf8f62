// The AI change preview of a large proposal: from ShowAIChangePreview until
// the diff page has laid out the merge view and scrolled its first change
// into sight (the page then names itself "diff-ready N"). Run on an X
// server.
//   vellumo_bench_diffpreview RUNS OLD-FILE NEW-FILE
// Prints the seconds of each run and the number of changes, one run a line.
#include "aichangepreview.h"
#include "constants.h"
#include "frmaipreview.h"
#include "webengine.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>

#include <cstdio>

namespace {

QString ReadText(const QString &Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

int main(int argc, char **argv)
{
    PrepareWebEngine();
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: vellumo_bench_diffpreview RUNS OLD-FILE NEW-FILE\n");
        return 2;
    }
    QTemporaryDir settings;
    SettingsFolder = settings.path() + u'/';
    InstallAIPreviewServices();
    const int runs = args[0].toInt();
    const QString oldText = ReadText(args[1]);
    const QString newText = ReadText(args[2]);
    const QString name = QFileInfo(args[1]).fileName();
    for (int i = 0; i < runs; ++i) {
        QPointer<TfmAIPreview> form;
        QElapsedTimer t;
        double seconds = -1;
        QString title;
        QTimer poll;
        poll.setInterval(1);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!form || !form->PageLoaded() || !form->Page()->title().startsWith(u"diff-ready"))
                return;
            seconds = t.nsecsElapsed() / 1e9;
            title = form->Page()->title();
            poll.stop();
            EndAIChangePreview(form, mrPreviewCancel);
        });
        // Gives up after two minutes.
        QTimer::singleShot(120000, [&] {
            if (form && seconds < 0)
                EndAIChangePreview(form, mrPreviewCancel);
        });
        poll.start();
        QString message, final;
        t.start();
        ShowAIChangePreview(name, oldText, newText, true, [&](TfmAIPreview *F) { if (F) form = F; }, message, final,
                            false);
        if (seconds < 0) {
            std::fprintf(stderr, "the diff page did not draw its first change\n");
            return 1;
        }
        std::printf("%.4f %s\n", seconds, qPrintable(title.section(u' ', 1)));
        std::fflush(stdout);
    }
    return 0;
}
