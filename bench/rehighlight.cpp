// rehighlight: a 1,000,000-line file, highlighted once; then one character is
// typed and Enter pressed at line 10, and a 60-line screen from there is
// highlighted again. rehighlight-full highlights the whole file once. Both
// print the inner time of their phase ("phase=SECONDS"), measured here.
//
// memory: loads and fully highlights a file (brackets wanted, as the
// editor does) and prints the resident memory it took divided by the file's
// size ("memory-ratio=R").
//
// Arguments: FILE DEFINITION (a syntax definition file).
#include "benchcase.h"

#include "easyparser.h"
#include "easysource.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

bool LoadParser(TEasyParser &parser, const QString &definition)
{
    QFile f(definition);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(definition));
        return false;
    }
    parser.SetRules(QString::fromUtf8(f.readAll()).split(u'\n'));
    return true;
}

bool Open(TEasyEditSource &source, TEasyParser &parser, const QStringList &args)
{
    if (args.size() < 2 || !LoadParser(parser, args[1]))
        return false;
    source.SetParser(&parser);
    if (!source.LoadFromFile(args[0])) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args[0]));
        return false;
    }
    return true;
}

qint64 Checksum(const TEasyEditSource &source, int from, int to)
{
    qint64 sum = 0;
    for (int i = from; i <= to && i < source.Strings().Count(); ++i)
        sum += source.Strings().GetState(i) + source.Strings().GetData(i, 1);
    return sum;
}

int Rehighlight(const QStringList &args)
{
    TEasyParser parser;
    TEasyEditSource source;
    if (!Open(source, parser, args))
        return 1;
    source.ParseToLine(EasyMaxInt);
    const quint64 before = source.TokenisedLineCount();
    QElapsedTimer timer;
    timer.start();
    source.JumpTo(4, 10);
    source.InsertString(QStringLiteral("x"));
    const qint64 typed = timer.nsecsElapsed();
    source.BreakString();
    const qint64 entered = timer.nsecsElapsed();
    source.ParseToLine(10 + 60);
    const qint64 done = timer.nsecsElapsed();
    // The three steps too, to tell the line store's share from highlighting's.
    std::printf("lines=%d tokenised=%llu check=%lld type=%.6f enter=%.6f screen=%.6f phase=%.6f\n",
                source.Strings().Count(), static_cast<unsigned long long>(source.TokenisedLineCount() - before),
                Checksum(source, 0, 80), typed / 1e9, (entered - typed) / 1e9, (done - entered) / 1e9, done / 1e9);
    return 0;
}

int RehighlightFull(const QStringList &args)
{
    TEasyParser parser;
    TEasyEditSource source;
    if (!Open(source, parser, args))
        return 1;
    QElapsedTimer timer;
    timer.start();
    source.ParseToLine(EasyMaxInt);
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("lines=%d check=%lld phase=%.6f\n", source.Strings().Count(), Checksum(source, 0, 80), seconds);
    return 0;
}

qint64 ResidentKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

int Memory(const QStringList &args)
{
    TEasyParser parser;
    const qint64 before = ResidentKiB();
    {
        TEasyEditSource source;
        // As the editor does: brackets wanted (found in the text when asked).
        source.SetNeedBrackets(true);
        if (!Open(source, parser, args))
            return 1;
        source.ParseToLine(EasyMaxInt);
        const qint64 after = ResidentKiB();
        const double size = double(QFileInfo(args[0]).size());
        std::printf("lines=%d resident-kib=%lld memory-ratio=%.3f\n", source.Strings().Count(), after - before,
                    size > 0 ? (after - before) * 1024.0 / size : 0.0);
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

VELLUMO_BENCH("rehighlight", Rehighlight);
VELLUMO_BENCH("rehighlight-full", RehighlightFull);
VELLUMO_BENCH("memory", Memory);
