// Our side of the PHP parser and code-index benchmarks.
//   php-parse LIST          every PHP file of LIST (one path a line) parsed as
//                           the index parses it; prints files, items, seconds
//   php-parse-cuts LIST     each file, then 8 seeded prefixes of it, parsed;
//                           prints every item whose position leaves its text
//   php-names ROOT LIST     "path<TAB>kind<TAB>name" of the classes (class,
//                           interface, trait, enum) and functions (methods
//                           included) of each file, path relative to ROOT
//   index-full ROOT DIR     a full scan of ROOT into a new project database
//                           in the settings folder DIR
//   index-rescan ROOT DIR FILE  appends a line to FILE and scans ROOT again
//                           into the database index-full made; prints the
//                           number of files parsed
//   index-save ROOT DIR FILE    appends a line to FILE and runs the saved-file
//                           job for it until the reload flags are set
// The index commands print the seconds of the work itself; the rescan and
// the saved-file job count from the request, the database having been
// checked once before (as when the project was opened): that check's time
// is printed apart.
#include "benchcase.h"

#include "codeindexscanner.h"
#include "phpmembers.h"
#include "phpparser.h"

#include "constants.h"
#include "filetypes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <random>

namespace {

QStringList ReadList(const QString &FileName)
{
    QFile F(FileName);
    QStringList Out;
    if (!F.open(QIODevice::ReadOnly))
        return Out;
    for (const QByteArray &Line : F.readAll().split('\n'))
        if (!Line.isEmpty())
            Out << QString::fromUtf8(Line);
    return Out;
}

int PhpParseBench(const QStringList &Args)
{
    if (Args.isEmpty()) {
        std::fprintf(stderr, "usage: vellumo_bench php-parse LIST\n");
        return 2;
    }
    const QStringList Files = ReadList(Args[0]);
    QElapsedTimer Timer;
    Timer.start();
    qint64 Count = 0;
    for (const QString &File : Files) {
        TPhpItems Items;
        ParsePhpFile(File, Items);
        Count += Items.size();
    }
    std::printf("files=%lld items=%lld seconds=%.4f\n", qlonglong(Files.size()), qlonglong(Count),
                Timer.nsecsElapsed() / 1e9);
    return 0;
}

// The items of a text parsed as ParsePhpFile parses a file.
void ParseAsIndex(const QString &Text, TPhpItems &Items)
{
    QString FoundType;
    ParsePhpSource(Text, true, false, true, false, false, 1, QString(), FoundType, 0, Items);
}

int CheckItems(const QString &File, qsizetype Cut, const QString &Text, const TPhpItems &Items)
{
    int Bad = 0;
    for (const TPhpItem &It : Items)
        if (It.Start < 1 || It.Start > Text.size() || It.Length < 0 || It.Start + It.Length > Text.size() + 1) {
            std::printf("FAIL %s cut=%lld item=%s start=%d length=%d size=%lld\n", qPrintable(File), qlonglong(Cut),
                        qPrintable(It.Name), It.Start, It.Length, qlonglong(Text.size()));
            ++Bad;
        }
    return Bad;
}

int PhpParseCutsBench(const QStringList &Args)
{
    if (Args.isEmpty()) {
        std::fprintf(stderr, "usage: vellumo_bench php-parse-cuts LIST\n");
        return 2;
    }
    const QStringList Files = ReadList(Args[0]);
    std::mt19937 Random(20261212);
    int Failures = 0, Parsed = 0;
    for (const QString &File : Files) {
        const QString Whole = ReadPhpIncludedFile(File);
        QList<qsizetype> Cuts{Whole.size()};
        for (int i = 0; i < 8 && !Whole.isEmpty(); ++i)
            Cuts << qsizetype(Random() % quint32(Whole.size()));
        for (qsizetype Cut : Cuts) {
            const QString Text = Whole.left(Cut);
            TPhpItems Items;
            ParseAsIndex(Text, Items);
            Failures += CheckItems(File, Cut, Text, Items);
            ++Parsed;
        }
    }
    std::printf("files=%lld texts=%d failures=%d\n", qlonglong(Files.size()), Parsed, Failures);
    return Failures == 0 ? 0 : 1;
}

int PhpNamesBench(const QStringList &Args)
{
    if (Args.size() < 2) {
        std::fprintf(stderr, "usage: vellumo_bench php-names ROOT LIST\n");
        return 2;
    }
    const QDir Root(Args[0]);
    QTextStream Out(stdout);
    for (const QString &File : ReadList(Args[1])) {
        TPhpItems Items;
        ParsePhpFile(File, Items);
        const QString Rel = Root.relativeFilePath(File);
        for (const TPhpItem &It : Items) {
            if (It.ItemType != pitClass && It.ItemType != pitFunction)
                continue;
            // the short name: a declaration inside a namespace is stored qualified
            QString Name = It.Name;
            const qsizetype Slash = Name.lastIndexOf(QLatin1Char('\\'));
            if (Slash >= 0)
                Name = Name.mid(Slash + 1);
            Out << Rel << '\t' << (It.ItemType == pitClass ? "class" : "function") << '\t' << Name << '\n';
        }
    }
    return 0;
}

// Runs the scanner until the reload flags say a job ended.
struct TScanRun
{
    TLibraryScannerThread Scanner;
    std::mutex Lock;
    std::condition_variable Done;
    int Jobs = 0;
    std::atomic_int Parsed{0};

    TScanRun()
    {
        Scanner.AfterJobHook = [this] {
            std::lock_guard<std::mutex> G(Lock);
            ++Jobs;
            Done.notify_all();
        };
        Scanner.BeforeParseHook = [this](const QString &) { ++Parsed; };
    }
    void Wait(int Count)
    {
        std::unique_lock<std::mutex> L(Lock);
        Done.wait(L, [&] { return Jobs >= Count; });
    }
};

bool PrepareIndex(const QStringList &Args, int Needed, const char *Usage)
{
    if (Args.size() < Needed) {
        std::fprintf(stderr, "usage: vellumo_bench %s\n", Usage);
        return false;
    }
    InitFileTypes();
    SettingsFolder = QDir(Args[1]).absolutePath() + QLatin1Char('/');
    QDir().mkpath(SettingsFolder);
    return true;
}

const QString ProjectName = QStringLiteral("bench");

int IndexFullBench(const QStringList &Args)
{
    if (!PrepareIndex(Args, 2, "index-full ROOT SETTINGSDIR"))
        return 2;
    const QString Db = GetProjectDatabaseFile(ProjectName);
    for (const QString &Suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(Db + Suffix);
    QElapsedTimer Timer;
    Timer.start();
    TScanRun Run;
    Run.Scanner.StartScanning(ProjectName, QStringLiteral("*.*"), {}, {Args[0]}, {}, Args[0], false);
    Run.Wait(1);
    std::printf("files=%d parsed=%d seconds=%.4f\n", Run.Scanner.FScannedFilesCount.load(), Run.Parsed.load(),
                Timer.nsecsElapsed() / 1e9);
    return 0;
}

bool AppendLine(const QString &File)
{
    QFile F(File);
    if (!F.open(QIODevice::Append))
        return false;
    F.write("\n// touched by the benchmark\n");
    return true;
}

// The database check a run makes at its first open (the project was opened
// before the save or rescan); its time is printed apart.
double CheckDatabaseOnce()
{
    QElapsedTimer Timer;
    Timer.start();
    CreateProjectDatabase(ProjectName);
    return Timer.nsecsElapsed() / 1e9;
}

int IndexRescanBench(const QStringList &Args)
{
    if (!PrepareIndex(Args, 3, "index-rescan ROOT SETTINGSDIR FILE"))
        return 2;
    if (!AppendLine(Args[2]))
        return 1;
    const double Check = CheckDatabaseOnce();
    TScanRun Run;
    QElapsedTimer Timer;
    Timer.start();
    CreateProjectDatabase(ProjectName); // as a scan request does
    Run.Scanner.StartScanning(ProjectName, QStringLiteral("*.*"), {}, {Args[0]}, {}, Args[0], false);
    Run.Wait(1);
    std::printf("files=%d parsed=%d seconds=%.4f check-seconds=%.4f\n", Run.Scanner.FScannedFilesCount.load(),
                Run.Parsed.load(), Timer.nsecsElapsed() / 1e9, Check);
    return 0;
}

int IndexSaveBench(const QStringList &Args)
{
    if (!PrepareIndex(Args, 3, "index-save ROOT SETTINGSDIR FILE"))
        return 2;
    if (!AppendLine(Args[2]))
        return 1;
    const double Check = CheckDatabaseOnce();
    TScanRun Run;
    Run.Scanner.ResetRefreshFlags(true, true, true);
    QElapsedTimer Timer;
    Timer.start();
    CreateProjectDatabase(ProjectName); // as the saved-file request does
    Run.Scanner.AddQueueItem(ProjectName, Args[2], QStringLiteral("*.*"), {}, Args[0]);
    Run.Wait(1);
    const bool Flags = Run.Scanner.SafeIsbRefreshPhpItemsFromFiles() && Run.Scanner.SafeIsbRefreshCSSItemsFromFiles() &&
                       Run.Scanner.SafeIsbRefreshJsItemsFromFiles();
    std::printf("parsed=%d flags=%d seconds=%.4f check-seconds=%.4f\n", Run.Parsed.load(), int(Flags),
                Timer.nsecsElapsed() / 1e9, Check);
    return Flags ? 0 : 1;
}

} // namespace

VELLUMO_BENCH("php-parse", PhpParseBench);
VELLUMO_BENCH("php-parse-cuts", PhpParseCutsBench);
VELLUMO_BENCH("php-names", PhpNamesBench);
VELLUMO_BENCH("index-full", IndexFullBench);
VELLUMO_BENCH("index-rescan", IndexRescanBench);
VELLUMO_BENCH("index-save", IndexSaveBench);
