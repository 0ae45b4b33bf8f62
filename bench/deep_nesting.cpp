// Highlighting a deeply nested file (every line opens a block) with the
// shipped definitions, as the editor does: prints the lines, the time the
// highlighting took and the process's peak resident memory, so that the bench
// script can set them beside a flat file of the same size.
//   vellumo_bench deep-nesting PARSERS-DIR PARSER-NAME FILE
#include "benchcase.h"

#include "../editor/tests/syntaxrun.h"
#include "easysource.h"
#include "textfile.h"

#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <exception>

namespace {

// The peak resident set of this process, in KiB.
qint64 PeakResidentKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

int DeepNesting(const QStringList &Args)
{
    if (Args.size() != 3) {
        std::fprintf(stderr, "usage: vellumo_bench deep-nesting PARSERS-DIR PARSER-NAME FILE\n");
        return 2;
    }
    TEasyParser &parser = *new TEasyParser;
    parser.SetRules(syntaxrun::ReadDefinition(Args[0] + u'/' + Args[1] + QStringLiteral(".dat")));
    parser.SetJsxLookaheadFunction(MakeJsxLookaheadFunction(syntaxrun::CheckJsxTag));
    if (parser.Tokens().isEmpty()) {
        std::fprintf(stderr, "no rules in %s/%s.dat\n", qPrintable(Args[0]), qPrintable(Args[1]));
        return 1;
    }
    QString text;
    try {
        const TEncoding *encoding = nullptr;
        bool detected = false;
        text = ReadTextFileEx(Args[2], encoding, detected, true);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "cannot read %s: %s\n", qPrintable(Args[2]), e.what());
        return 1;
    }
    TEasyEditSource &source = *new TEasyEditSource;
    source.SetParser(&parser);
    source.Strings().SetText(text);
    text.clear();
    QElapsedTimer timer;
    timer.start();
    source.ParseToLine(EasyMaxInt);
    const double seconds = timer.nsecsElapsed() / 1e9;
    const int last = source.Strings().Count() - 1;
    std::printf("lines=%d depth=%zu phase=%.6f peak-kib=%lld\n", source.Strings().Count(),
                last >= 0 ? source.Strings().Item(last).SaveStateStack().size() : size_t(0), seconds,
                PeakResidentKiB());
    return 0;
}

} // namespace

VELLUMO_BENCH("deep-nesting", DeepNesting);
