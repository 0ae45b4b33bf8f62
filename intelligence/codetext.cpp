/*
 * Turns a line store into the flat text that code intelligence reads, with every line ending in CR
 * LF. CodeText keeps the joined texts of up to four sources in one shared cache, guarded by a
 * mutex and keyed by source address and change stamp, so an unchanged source is joined only once.
 * CodeTextWindow and CodeTextMid read only the lines around a position, using the line store's
 * offsets instead of joining the whole text. Every joined character is added to one global
 * counter.
 */
#include "codetext.h"

#include "easystrings.h"

#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstring>

namespace {

// One cached text, valid while its source still reports the stamp it had when joined.
struct TCodeTextEntry
{
    const TEasyStrings *Source = nullptr;
    quint64 Stamp = 0;
    QString Text;
};

// A few recent texts: the active document and the ones a request looks at
// beside it. Stamps are unique across stores, so a store made again at the
// same address never hits an old entry.
struct TCodeTextCache
{
    QMutex Mutex;
    std::array<TCodeTextEntry, 4> Entries;
    // Slots are replaced in turn, 0 to 3, whether or not they were read recently.
    size_t Next = 0;
};

TCodeTextCache &Cache()
{
    static TCodeTextCache cache;
    return cache;
}

// Atomic because CodeText may run on several threads at once.
std::atomic<qint64> GCharsJoined{0};

QString JoinWithCrLf(const TEasyStrings &Source)
{
    const int n = Source.Count();
    // Sized once and filled from the lines in place, without a copy of
    // each line.
    qsizetype total = 0;
    // Each line adds its length plus two for CR LF; lines of 3 and 0 characters give 7.
    for (int i = 0; i < n; ++i)
        total += Source.Item(i).FText.TextLength() + 2;
    QString r(total, Qt::Uninitialized);
    QChar *out = r.data();
    for (int i = 0; i < n; ++i) {
        const TEasyLineBlock &line = Source.Item(i).FText;
        const int size = line.TextLength();
        if (size > 0)
            std::memcpy(out, line.TextData(), size_t(size) * sizeof(QChar));
        out += size;
        *out++ = QChar(u'\r');
        *out++ = QChar(u'\n');
    }
    GCharsJoined += r.size();
    return r;
}

} // namespace

qint64 CodeTextCharsJoined() { return GCharsJoined.load(); }

QString CodeText(const TEasyStrings &Source)
{
    TCodeTextCache &cache = Cache();
    const quint64 stamp = Source.ChangeStamp();
    {
        QMutexLocker lock(&cache.Mutex);
        for (const TCodeTextEntry &e : cache.Entries) {
            if (e.Source == &Source && e.Stamp == stamp)
                return e.Text;
        }
    }
    // The join runs with the mutex released, so a long join does not hold up lookups on other
    // threads; two threads may then join the same source, and the later one overwrites the entry.
    QString text = JoinWithCrLf(Source);
    QMutexLocker lock(&cache.Mutex);
    // A source cached with an older stamp gets its own slot refreshed rather than taking a second
    // one.
    for (TCodeTextEntry &e : cache.Entries) {
        if (e.Source == &Source) {
            e.Stamp = stamp;
            e.Text = text;
            return text;
        }
    }
    TCodeTextEntry &slot = cache.Entries[cache.Next];
    cache.Next = (cache.Next + 1) % cache.Entries.size();
    slot.Source = &Source;
    slot.Stamp = stamp;
    slot.Text = text;
    return text;
}

QString CodeText(const TEditorAccess &Editor)
{
    const TEasyStrings *source = Editor.TextSource();
    return source ? CodeText(*source) : QString();
}

TCodeTextWindow CodeTextWindow(const TEasyStrings &Source, int Position, int Budget)
{
    TCodeTextWindow w;
    const int n = Source.Count();
    if (n == 0)
        return w;
    // The line holding Position (a position on a break belongs to the line
    // before it), and the whole length on the way.
    // Both from the line store's block totals.
    if (Source.LineOffset(n, 2) <= Budget) {
        // LineOffset(n, 2) is the length of the whole code text; when it fits, the cached whole
        // text is returned with Offset 0 and FirstLine 0.
        w.Text = CodeText(Source);
        w.LastLine = n - 1;
        return w;
    }
    qint64 lineStart = 0;
    int line = Source.LineAtOffset(std::max(Position, 0), 2, lineStart);
    if (line >= n) {
        line = n - 1;
        lineStart = Source.LineOffset(line, 2);
    }
    const qint64 lineLength = Source.Item(line).FText.TextLength();
    if (lineLength + 2 > Budget) {
        // A line longer than the budget (minified code): the part of it
        // around the position, three quarters before it.
        const qint64 at = std::clamp<qint64>(Position - lineStart, 0, lineLength);
        // Example: Budget 100, a 1000-character line and a position 500 into it give from 425 and
        // to 525. The CR LF is added only when the slice reaches the line's end, so Text can hold
        // Budget + 2 characters.
        const qint64 from = std::clamp<qint64>(at - qint64(Budget) * 3 / 4, 0, lineLength);
        const qint64 to = std::min<qint64>(from + Budget, lineLength);
        const TEasyLineBlock &b = Source.Item(line).FText;
        w.Text = QString(b.TextData() + from, to - from);
        if (to == lineLength)
            w.Text += QLatin1String("\r\n");
        w.Offset = int(std::min<qint64>(lineStart + from, INT_MAX));
        w.FirstLine = w.LastLine = line;
        GCharsJoined += w.Text.size();
        return w;
    }
    // With Budget 1000 and a 98-character line, rest is 900: 675 for the lines before and 225 for
    // the lines after. Each side adds whole lines while they fit its own share, and room one side
    // leaves is not passed to the other.
    const qint64 rest = std::max<qint64>(0, qint64(Budget) - lineLength - 2);
    const qint64 before = rest * 3 / 4;
    const qint64 after = rest - before;
    int first = line;
    qint64 offset = lineStart;
    qint64 used = 0;
    while (first > 0) {
        const qint64 l = qint64(Source.Item(first - 1).FText.TextLength()) + 2;
        if (used + l > before)
            break;
        used += l;
        offset -= l;
        --first;
    }
    int last = line;
    qint64 more = 0;
    while (last + 1 < n) {
        const qint64 l = qint64(Source.Item(last + 1).FText.TextLength()) + 2;
        if (more + l > after)
            break;
        more += l;
        ++last;
    }
    w.Offset = int(std::min<qint64>(offset, INT_MAX));
    w.FirstLine = first;
    w.LastLine = last;
    w.Text.reserve(qsizetype(used + more + Source.Item(line).FText.TextLength() + 2));
    for (int i = first; i <= last; ++i) {
        const TEasyLineBlock &b = Source.Item(i).FText;
        w.Text.append(b.TextData(), b.TextLength());
        w.Text += QLatin1String("\r\n");
    }
    GCharsJoined += w.Text.size();
    return w;
}

TCodeTextWindow CodeTextWindow(const TEditorAccess &Editor, int Budget)
{
    const TEasyStrings *source = Editor.TextSource();
    return source ? CodeTextWindow(*source, Editor.SelStart(), Budget) : TCodeTextWindow();
}

QString CodeTextMid(const TEasyStrings &Source, int Position, int Length)
{
    QString r;
    // A negative position, or a length of zero or less, gives an empty string.
    if (Position < 0 || Length <= 0)
        return r;
    const int n = Source.Count();
    qint64 start = 0;
    // Capped at the line count, so a position past the end reads nothing.
    int i = std::min(Source.LineAtOffset(Position, 2, start), n);
    qint64 from = Position - start;
    static const QChar lineBreak[2] = {u'\r', u'\n'};
    for (; i < n && r.size() < Length; ++i, from = 0) {
        const TEasyLineBlock &b = Source.Item(i).FText;
        const qint64 len = b.TextLength();
        if (from < len)
            r += QStringView(b.TextData(), len).mid(qsizetype(from), Length - r.size());
        // breakFrom is how far into the line's CR LF the read starts: a position on the LF of a
        // 5-character line has from 6 and breakFrom 1, so only the LF is taken. Later lines start
        // at 0. The result is shorter than Length when the text ends first.
        const qint64 breakFrom = std::max<qint64>(0, from - len);
        if (breakFrom < 2 && r.size() < Length)
            r += QStringView(lineBreak + breakFrom, 2 - breakFrom).left(Length - r.size());
    }
    return r;
}
