// undo-block, undo-replace and undo-load: the edit, undo and redo phases of a
// text source on a 1,000,000-line file, and the plain load they are compared
// with. Each prints its phase time as "phase=SECONDS" and a check figure.
#include "benchcase.h"

#include "../editor/tests/undotestsource.h"

#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

namespace {

bool LoadInto(TUndoTestSource &source, const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(fileName));
        return false;
    }
    QString text = QString::fromUtf8(file.readAll());
    if (text.endsWith(u'\n'))
        text.chop(1);
    source.SetText(text);
    return true;
}

int Report(double seconds, const TUndoTestSource &source)
{
    qint64 check = 0;
    for (size_t i = 0; i < source.Lines.size(); i += 997)
        check += source.Lines[i].size();
    std::printf("lines=%zu check=%lld phase=%.6f\n", source.Lines.size(), check, seconds);
    return 0;
}

int UndoLoad(const QStringList &args)
{
    if (args.isEmpty())
        return 2;
    TUndoTestSource source;
    QElapsedTimer timer;
    timer.start();
    if (!LoadInto(source, args[0]))
        return 1;
    return Report(timer.nsecsElapsed() / 1e9, source);
}

int UndoBlock(const QStringList &args)
{
    if (args.isEmpty())
        return 2;
    TUndoTestSource source;
    if (!LoadInto(source, args[0]))
        return 1;
    QElapsedTimer timer;
    timer.start();
    int len = 0;
    for (int i = 0; i < 100000; ++i)
        len += int(source.Lines[size_t(i)].size()) + 2;
    source.DeleteSelection(QPoint(0, 0), len);
    source.Undo.Undo();
    source.Undo.Redo();
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (source.Lines.size() != 900000) {
        std::fprintf(stderr, "unexpected line count %zu\n", source.Lines.size());
        return 1;
    }
    return Report(seconds, source);
}

int UndoReplace(const QStringList &args)
{
    if (args.isEmpty())
        return 2;
    TUndoTestSource source;
    if (!LoadInto(source, args[0]))
        return 1;
    const QString word = QStringLiteral("needle"), by = QStringLiteral("pin");
    QElapsedTimer timer;
    timer.start();
    int replaced = 0;
    source.BeginSourceUpdate(oprOther);
    source.Undo.LockUndo();
    for (size_t y = 0; y < source.Lines.size(); ++y) {
        qsizetype from = 0;
        for (;;) {
            const qsizetype at = source.Lines[y].indexOf(word, from);
            if (at < 0)
                break;
            source.JumpTo(int(at), int(y));
            source.DeleteString(int(word.size()));
            source.InsertString(by);
            from = at + by.size();
            ++replaced;
        }
    }
    source.Undo.UnlockUndo();
    source.EndSourceUpdate();
    source.Undo.Undo();
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (replaced != 100000 || source.Lines[3].indexOf(word) < 0) {
        std::fprintf(stderr, "replaced %d, undo incomplete\n", replaced);
        return 1;
    }
    return Report(seconds, source);
}

} // namespace

VELLUMO_BENCH("undo-load", UndoLoad);
VELLUMO_BENCH("undo-block", UndoBlock);
VELLUMO_BENCH("undo-replace", UndoReplace);
