/*
 * Stateless scanners that walk a text forwards or backwards, by character set or by a list of
 * strings. Each returns the text it passed over and moves a 1-based Position in place. CopyText
 * and the character readers turn indexes outside the text into empty results or character 0
 * instead of failing. TAnyStringScanner prepares a string list once. ScanUntilAnyStringEx builds
 * one per call and so shares its rule: the earliest position wins, then the shortest match there,
 * then the earlier string in the list.
 */
#include "langutil_scan.h"

#include <algorithm>
#include <vector>

QString CopyText(const QString &S, qsizetype Index, qsizetype Count)
{
    // Example: S = "abcdef", Index 0, Count 3 gives "abc"; Index 5, Count 10 is cut to the 2
    // characters left and gives "ef".
    if (Index < 1)
        Index = 1;
    if (Count <= 0 || Index > S.size())
        return QString();
    return S.mid(Index - 1, std::min(Count, S.size() - Index + 1));
}

QString LowerCopy(const QString &S)
{
    // Written in one pass into a new string (no copy first).
    const qsizetype n = S.size();
    if (n == 0)
        return S;
    QString r(n, Qt::Uninitialized);
    const QChar *s = S.constData();
    QChar *d = r.data();
    for (qsizetype i = 0; i < n; ++i)
        d[i] = LowerChar(s[i]);
    return r;
}

QChar CharAt(const QString &Text, int Index)
{
    return Index >= 1 && Index <= Text.size() ? Text[Index - 1] : QChar(0);
}

QChar CharAtZeroBased(const QString &Text, int Index)
{
    return Index >= 0 && Index < Text.size() ? Text[Index] : QChar(0);
}

QChar CharBefore(const QString &Text, int Index)
{
    // Reads the character at 1-based Index - 1. Index 1 has nothing before it and gives character
    // 0, as does an Index more than one past the end.
    return Index >= 2 && Index - 1 <= Text.size() ? Text[Index - 2] : QChar(0);
}

QString ScanCharsInSet(const QString &Text, const TCharSet &Set, int &Position)
{
    const int len = int(Text.size());
    // A start outside the text returns empty and leaves Position where it was. Example: "ab12;"
    // with digits from Position 3 returns "12" and leaves Position 5, on the ";".
    if (Position < 1 || Position > len)
        return QString();
    int i = Position;
    while (i <= len && Set.Has(Text[i - 1]))
        ++i;
    QString r = Text.mid(Position - 1, i - Position);
    Position = i;
    return r;
}

QString ScanCharsInSetBack(const QString &Text, const TCharSet &Set, int &Position)
{
    const int len = int(Text.size());
    // A start beyond the text is taken as its last character: nothing past
    // the end is ever read.
    int i = std::min(Position, len);
    const int last = i;
    // Example: "ab12" with digits from Position 4 steps back over "2" and "1" to i = 2, returns
    // "12" and leaves Position 2, on "b". A start below 1 runs no loop and ends at 0.
    while (i >= 1 && Set.Has(Text[i - 1]))
        --i;
    QString r = i < last ? Text.mid(i, last - i) : QString();
    Position = std::max(i, 0);
    return r;
}

QString ScanUntilCharInSet(const QString &Text, const TCharSet &Set, int &Position)
{
    const int len = int(Text.size());
    int i = std::max(Position, 1);
    while (i <= len && !Set.Has(Text[i - 1]))
        ++i;
    QString r = CopyText(Text, Position, qsizetype(i) - Position);
    Position = i;
    return r;
}

QString ScanUntilCharInSetBack(const QString &Text, const TCharSet &Set, int &Position)
{
    const int len = int(Text.size());
    int i = std::min(Position, len);
    // Example: "a;bc" with set ";" from Position 4 steps back over "c" and "b" to the ";" at 2.
    // The result is "bc", because 0-based i is the character after the stop, and Position ends at
    // 2.
    while (i >= 1 && !Set.Has(Text[i - 1]))
        --i;
    i = std::max(i, 0);
    const int last = std::min(Position, len);
    QString r = last > i ? Text.mid(i, last - i) : QString();
    Position = i;
    return r;
}

QString TextAfterLastCharInSet(const QString &Text, const TCharSet &Set, bool IncludeStop)
{
    for (qsizetype i = Text.size() - 1; i >= 0; --i) {
        if (Set.Has(Text[i]))
            return Text.mid(IncludeStop ? i : i + 1);
    }
    return QString();
}

TAnyStringScanner::TAnyStringScanner(const QStringList &Strings, bool FoldCase) : FFoldCase(FoldCase)
{
    // Empty strings are dropped. Each kept string's first code unit is marked in FFirst, or added
    // once to FOtherFirst when above 255, so Find can reject most start positions with one lookup.
    for (const QString &s : Strings) {
        if (s.isEmpty())
            continue;
        FStrings.append(s);
        FLongest = std::max(FLongest, s.size());
        const char16_t c = s[0].unicode();
        if (c < 256)
            FFirst[c] = 1;
        else if (!FOtherFirst.contains(s[0]))
            FOtherFirst.append(s[0]);
    }
}

int TAnyStringScanner::Find(const QString &Text, int From, int &MatchLength, int &MatchIndex) const
{
    MatchLength = 0;
    MatchIndex = -1;
    const qsizetype len = Text.size();
    const QChar *t = Text.constData();
    const qsizetype nStrings = FStrings.size();
    // Candidates still alive at the current position, compared in lock-step.
    uint64_t aliveSmall = 0;
    std::vector<char> alive;
    // Up to 64 strings track liveness in one bit mask; more strings use one byte each. Both are
    // refilled at every candidate start.
    const bool small = nStrings <= 64;
    if (!small)
        alive.resize(size_t(nStrings));
    for (qsizetype i = std::max<qsizetype>(From, 1); i <= len; ++i) {
        const char16_t c = FFoldCase ? LowerChar(t[i - 1]).unicode() : t[i - 1].unicode();
        if (c < 256 ? !FFirst[c] : !FOtherFirst.contains(QChar(c)))
            continue;
        qsizetype remaining = 0;
        if (small) {
            // A shift by 64 is undefined, so a full list sets all bits directly; 3 strings give
            // the mask 0b111.
            aliveSmall = nStrings == 64 ? ~uint64_t(0) : ((uint64_t(1) << nStrings) - 1);
            remaining = nStrings;
        } else {
            std::fill(alive.begin(), alive.end(), 1);
            remaining = nStrings;
        }
        // All live strings are compared one column k at a time, so the first string to run out has
        // matched in full. At one start the shortest match wins, and between equal lengths the
        // lower index wins, because s ascends. Example: {"abc", "ab"} on "abcd" returns 1 with
        // MatchLength 2 and MatchIndex 1.
        for (qsizetype k = 0; k < FLongest && i + k <= len && remaining > 0; ++k) {
            const QChar ch = FFoldCase ? LowerChar(t[i - 1 + k]) : t[i - 1 + k];
            for (qsizetype s = 0; s < nStrings; ++s) {
                const bool on = small ? (aliveSmall >> s) & 1 : alive[size_t(s)] != 0;
                if (!on)
                    continue;
                const QString &str = FStrings[s];
                if (k >= str.size() || str[k] != ch) {
                    if (small)
                        aliveSmall &= ~(uint64_t(1) << s);
                    else
                        alive[size_t(s)] = 0;
                    --remaining;
                    continue;
                }
                if (k == str.size() - 1) {
                    MatchLength = int(str.size());
                    MatchIndex = int(s);
                    return int(i);
                }
            }
        }
    }
    return 0;
}

QString ScanUntilAnyStringEx(const QString &Text, const QStringList &Strings, bool &Found, bool ClearIfNotFound,
                             bool IncludeMatch, int &Position)
{
    Found = false;
    const int len = int(Text.size());
    // A start past the end moves Position back onto the last character and reports not found
    // without searching.
    if (Position > len) {
        Position = len;
        return QString();
    }
    TAnyStringScanner scanner(Strings);
    int matchLength = 0, matchIndex = -1;
    const int at = scanner.Find(Text, Position, matchLength, matchIndex);
    if (at > 0) {
        Found = true;
        // Example: "ab;cd" with {";"} from Position 1 finds the match at 3. The result is "ab"
        // with Position 3, or "ab;" with Position 4 when IncludeMatch is set.
        const int stop = IncludeMatch ? at + matchLength : at;
        QString r = CopyText(Text, Position, qsizetype(stop) - Position);
        Position = stop;
        return r;
    }
    if (ClearIfNotFound)
        return QString();
    QString r = CopyText(Text, Position, qsizetype(len) - Position);
    Position = len;
    return r;
}

QString ScanUntilAnyString(const QString &Text, const QStringList &Strings, bool IncludeMatch, int &Position)
{
    bool found = false;
    return ScanUntilAnyStringEx(Text, Strings, found, false, IncludeMatch, Position);
}

QString ScanUntilAnyStringBack(const QString &Text, const QStringList &Strings, bool IncludeMatch, int &Position)
{
    const int len = int(Text.size());
    if (Position < 1) {
        Position = 1;
        return QString();
    }
    const int last = std::min(Position, len);
    QStringList list;
    for (const QString &s : Strings) {
        if (!s.isEmpty())
            list.append(s);
    }
    for (int e = last; e >= 1; --e) {
        // Among strings ending here, the shortest, then the earlier one.
        int best = -1;
        for (int s = 0; s < list.size(); ++s) {
            const QString &str = list[s];
            const int start = e - int(str.size()) + 1;
            if (start < 1)
                continue;
            if (QStringView(Text).mid(start - 1, str.size()) != str)
                continue;
            if (best < 0 || str.size() < list[best].size())
                best = s;
        }
        if (best >= 0) {
            const int start = e - int(list[best].size()) + 1;
            // Example: "a;bc" with {";"} from Position 4 finds the ";" ending at 2. The result is
            // "bc" with Position 2, or ";bc" with Position 1 when IncludeMatch is set.
            if (IncludeMatch) {
                Position = start - 1;
                return Text.mid(start - 1, last - start + 1);
            }
            Position = e;
            return Text.mid(e, last - e);
        }
    }
    Position = 1;
    // When no listed string occurs, the result runs from position 2 to the start point, e.g. "bc"
    // for "abc" from Position 3.
    return last >= 2 ? Text.mid(1, last - 1) : QString();
}
