// The program's entry: the main block runs the start (a help request, a
// second start that hands its files to the running instance, or the
// instance), then the program (TProgram: its services, data modules and
// main window) and the event loop until the window closes.
//
//   vellumo-main --census   starts the program off-screen as a fresh user of
//                           its own, prints one line per hook and command of
//                           the program with its state, and ends (exit 0).
#include "census.h"
#include "program.h"

#include "buildinfo.h"
#include "dataactions.h"
#include "filenames.h"
#include "handoverwire.h"
#include "mainform.h"
#include "startup.h"
#include "webengine.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// The census: the whole start-up as a user would get it, without touching
// the user's folders or a running instance.
int RunCensus(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TFreshUser user;
    if (!user.IsValid()) {
        std::fprintf(stderr, "vellumo: no temporary folder for the census\n");
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellumo"));
    auto start = std::make_unique<TProgramStart>(QStringList());
    TProgram program(std::move(start));
    if (program.Start() >= 0 || !program.Window()) {
        std::fprintf(stderr, "vellumo: the program did not start\n");
        return 1;
    }
    // The census is taken once the first show has ended.
    QEventLoop loop;
    QObject::connect(program.Window(), &TQuarnfold::FirstShowDone, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    if (!program.Window()->FirstShowFinished())
        loop.exec();
    for (const QString &line : CensusText(*DataActions()))
        std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
    program.Close();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // The browser engine's process settings come before the application.
    PrepareWebEngine();
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--census") == 0)
            return RunCensus(argc, argv);
    // The launcher `vellumo` hands a second start's files over before this
    // program is loaded. Started by itself, a second start hands its files to
    // the running instance here, before the GUI libraries start (a core
    // application is enough for that). File names are made absolute first:
    // the instance works in another folder. A help request keeps its
    // parameters and is decided later.
    std::unique_ptr<TProgramStart> start;
    {
        QCoreApplication core(argc, argv);
        // The file names as the system's bytes (the application's own list
        // would put U+FFFD for a byte that is not UTF-8).
        QStringList params;
        for (int i = 1; i < argc; ++i)
            params.append(FileNameFromBytes(argv[i]));
        if (!IsHelpViewerStart(params)) {
            const std::u16string cwd = CurrentFolderName().toStdU16String();
            for (QString &p : params)
                p = QString::fromStdU16String(wire::AbsoluteFileParam(p.toStdU16String(), cwd));
        }
        start = std::make_unique<TProgramStart>(params);
        start->DecideInstance();
        if (start->Role == TInstanceRole::HandedOver)
            return 0;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellumo"));
    QApplication::setApplicationVersion(QStringLiteral(VELLUMO_VERSION_STRING));
    TProgram program(std::move(start));
    const int early = program.Start();
    if (early >= 0)
        return early;
    return program.Exec();
}
