// undo-block, undo-replace and undo-load: the edit, undo and redo phases of the
// text source on a 1,000,000-line file, and the plain load they are compared
// with. Each prints its phase time as "phase=SECONDS" and a check figure.
#include "benchcase.h"

#include "easysource.h"

#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

namespace {

// One option set is shared by all three cases, so the load, edit and undo figures are measured
// under the same source settings.
constexpr TEasySourceOptions kOptions = (EasyDefaultSourceOptions & ~srBeyondEol) | srLeaveTrailSpaces;

bool LoadInto(TEasyEditSource &source, const QString &fileName)
{
    if (!source.LoadFromFile(fileName)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(fileName));
        return false;
    }
    return true;
}

// Summing the lengths of every 997th line (0, 997, 1994 …) makes the printed figure depend on the
// text, so the work cannot be skipped.
int Report(double seconds, const TEasyEditSource &source)
{
    qint64 check = 0;
    for (int i = 0; i < source.Strings().Count(); i += 997)
        check += source.Strings().GetStr(i).size();
    std::printf("lines=%d check=%lld phase=%.6f\n", source.Strings().Count(), check, seconds);
    return 0;
}

// Times only the load, as the baseline that the undo figures are compared with.
int UndoLoad(const QStringList &args)
{
    if (args.isEmpty())
        return 2;
    TEasyEditSource source;
    source.SetOptions(kOptions);
    QElapsedTimer timer;
    timer.start();
    if (!LoadInto(source, args[0]))
        return 1;
    return Report(timer.nsecsElapsed() / 1e9, source);
}

// Deletes the first 100,000 lines as one selection, undoes and redoes it.
int UndoBlock(const QStringList &args)
{
    if (args.isEmpty())
        return 2;
    TEasyEditSource source;
    source.SetOptions(kOptions);
    if (!LoadInto(source, args[0]))
        return 1;
    const int before = source.Strings().Count();
    QElapsedTimer timer;
    timer.start();
    qint64 len = 0;
    // Each of the first 100,000 lines counts its length plus 2 for its break, which is the
    // character count DeleteText is given; the file needs at least that many lines.
    for (int i = 0; i < 100000; ++i)
        len += source.Strings().GetStr(i).size() + 2;
    // The update bracket and the undo lock around the deletion are meant to make it one undo step,
    // so a single Undo and a single Redo should restore it and repeat it.
    source.BeginSourceUpdate(oprDeleteBlock);
    source.LockUndo();
    source.JumpTo(0, 0);
    source.DeleteText(int(len));
    source.UnlockUndo();
    source.EndSourceUpdate();
    const int deleted = before - source.Strings().Count();
    source.Undo();
    const int restored = source.Strings().Count();
    source.Redo();
    const double seconds = timer.nsecsElapsed() / 1e9;
    // Passes only if exactly 100,000 lines went, the undo brought back the full count and the redo
    // removed them again.
    if (deleted != 100000 || restored != before || source.Strings().Count() != before - 100000) {
        std::fprintf(stderr, "deleted %d, restored %d of %d lines\n", deleted, restored, before);
        return 1;
    }
    return Report(seconds, source);
}

// Replaces every "needle" by "pin" as one undo group, then undoes it.
int UndoReplace(const QStringList &args)
{
    if (args.isEmpty())
        return 2;
    TEasyEditSource source;
    source.SetOptions(kOptions);
    if (!LoadInto(source, args[0]))
        return 1;
    const QString word = QStringLiteral("needle"), by = QStringLiteral("pin");
    QElapsedTimer timer;
    timer.start();
    int replaced = 0;
    source.BeginSourceUpdate(oprOther);
    source.LockUndo();
    // The line is read again after each replacement, and the search resumes after the inserted
    // "pin": in "needle needle" the first match at 0 leaves "pin needle", from becomes 3, and the
    // next match is found at 4.
    for (int y = 0; y < source.Strings().Count(); ++y) {
        qsizetype from = 0;
        for (;;) {
            const qsizetype at = source.Strings().GetStr(y).indexOf(word, from);
            if (at < 0)
                break;
            source.JumpTo(int(at), y);
            source.DeleteString(int(word.size()));
            source.InsertString(by);
            from = at + by.size();
            ++replaced;
        }
    }
    source.UnlockUndo();
    source.EndSourceUpdate();
    source.Undo();
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (replaced != 100000 || source.Strings().GetStr(3).indexOf(word) < 0 || source.Modified()) {
        std::fprintf(stderr, "replaced %d, undo incomplete\n", replaced);
        return 1;
    }
    return Report(seconds, source);
}

} // namespace

// Each case is registered under the name given on the command line.
VELLUMO_BENCH("undo-load", UndoLoad);
VELLUMO_BENCH("undo-block", UndoBlock);
VELLUMO_BENCH("undo-replace", UndoReplace);
