#include "stringprocs.h"

#include <QVarLengthArray>

#include <QLocale>
#include <QThread>

#include <exception>

namespace {

// The scramble byte of stored passwords: changing it makes every stored
// password unreadable. Below 0x20, so printable ASCII never turns into a line
// break, and surrogates stay surrogates of the same kind.
constexpr char16_t ScrambleByte = 0x17;

// The text up to its first character code 0.
QString UpToNul(const QString &S)
{
    const qsizetype z = S.indexOf(QChar(0));
    return z < 0 ? S : S.left(z);
}

bool IsAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

bool AllDigits(const QString &S)
{
    if (S.isEmpty())
        return false;
    for (QChar c : S)
        if (!IsAsciiDigit(c))
            return false;
    return true;
}

// Compares two digit runs as numbers of any length.
int CompareDigitRuns(const QString &A, const QString &B)
{
    qsizetype i = 0, j = 0;
    while (i < A.size() - 1 && A[i] == u'0')
        ++i;
    while (j < B.size() - 1 && B[j] == u'0')
        ++j;
    const qsizetype la = A.size() - i, lb = B.size() - j;
    if (la != lb)
        return la < lb ? -1 : 1;
    const int c = QStringView(A).mid(i).compare(QStringView(B).mid(j));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace

int LastPosFrom(const QString &SubStr, const QString &S, int Start)
{
    if (SubStr.isEmpty() || Start < 1)
        return 0;
    const qsizetype last = S.size() - SubStr.size() + 1; // greatest fitting position
    if (last < 1)
        return 0;
    const qsizetype from = std::min<qsizetype>(Start, last);
    const qsizetype p = S.lastIndexOf(SubStr, from - 1);
    return p < 0 ? 0 : int(p + 1);
}

int LastPos(const QString &SubStr, const QString &S)
{
    return LastPosFrom(SubStr, S, int(S.size() - SubStr.size() + 1));
}

QString ReverseText(const QString &S)
{
    QString r(S.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < S.size(); ++i)
        r[S.size() - 1 - i] = S[i];
    return r;
}

int ReversePos(const QString &SubStr, const QString &S)
{
    if (SubStr.isEmpty())
        return 0;
    const qsizetype r = ReverseText(S).indexOf(ReverseText(SubStr));
    if (r < 0)
        return 0;
    return int(S.size() - (r + 1) - SubStr.size() + 2);
}

int LastPosBefore(const QString &S, const QString &SubStr, int Index)
{
    if (Index < 1)
        return 0;
    return ReversePos(SubStr, S.left(Index));
}

int PosFrom(const QString &S, const QString &SubStr, int Start)
{
    if (SubStr.isEmpty())
        return 0;
    if (Start < 1)
        Start = 1;
    if (Start > S.size())
        return 0;
    const qsizetype p = S.indexOf(SubStr, Start - 1);
    return p < 0 ? 0 : int(p + 1);
}

int CountSubstr(const QString &SubStr, const QString &S)
{
    if (SubStr.isEmpty())
        return 0;
    int n = 0;
    for (qsizetype p = S.indexOf(SubStr); p >= 0; p = S.indexOf(SubStr, p + SubStr.size()))
        ++n;
    return n;
}

int CountOccurrences(const QString &S, const QString &SubStr)
{
    return CountSubstr(SubStr, UpToNul(S));
}

int CountChar(QChar Ch, const QString &S)
{
    return int(S.count(Ch));
}

QString TextBetween(const QString &StartMarker, const QString &EndMarker, const QString &Text)
{
    qsizetype from = 0;
    if (!StartMarker.isEmpty()) {
        const qsizetype p = Text.indexOf(StartMarker);
        if (p < 0)
            return QString();
        from = p + StartMarker.size();
    }
    if (EndMarker.isEmpty())
        return Text.mid(from);
    const qsizetype e = Text.indexOf(EndMarker, from);
    if (e < 0)
        return QString();
    return Text.mid(from, e - from);
}

QString LeadingWhitespace(const QString &Line)
{
    qsizetype i = 0;
    while (i < Line.size() && (Line[i] == u'\t' || Line[i] == u' '))
        ++i;
    return Line.left(i);
}

TArrayOfString ExplodeStr(const QString &Delimiter, const QString &S)
{
    const QString text = UpToNul(S);
    if (Delimiter.isEmpty())
        return {text};
    return text.split(Delimiter, Qt::KeepEmptyParts);
}

TArrayOfString SplitByAnyDelimiter(const TArrayOfString &Delimiters, const QString &S)
{
    TArrayOfString out;
    qsizetype pos = 0;
    for (;;) {
        qsizetype best = -1, bestLen = 0;
        for (const QString &d : Delimiters) {
            if (d.isEmpty())
                continue;
            const qsizetype p = S.indexOf(d, pos);
            if (p >= 0 && (best < 0 || p < best)) {
                best = p;
                bestLen = d.size();
            }
        }
        if (best < 0) {
            if (pos < S.size())
                out << S.mid(pos);
            return out;
        }
        if (best > pos)
            out << S.mid(pos, best - pos);
        pos = best + bestLen;
    }
}

bool StrInArray(const QString &S, const TArrayOfString &Items)
{
    return Items.contains(S);
}

QPoint MinTextPos(const QPoint &A, const QPoint &B)
{
    return TextPosAfter(A, B) ? B : A;
}

QPoint MaxTextPos(const QPoint &A, const QPoint &B)
{
    return TextPosAfter(A, B) ? A : B;
}

bool SameTextPos(const QPoint &A, const QPoint &B)
{
    return A.x() == B.x() && A.y() == B.y();
}

bool TextPosAfter(const QPoint &A, const QPoint &B)
{
    return A.y() > B.y() || (A.y() == B.y() && A.x() > B.x());
}

bool IsValidTextPos(const QPoint &P)
{
    return P.x() >= 0 && P.y() >= 0;
}

namespace {

// One code unit as the path match compares it: lower case, "/" as "\".
inline char16_t FuzzyFold(char16_t C)
{
    if (C < 0x80) {
        if (C >= u'A' && C <= u'Z')
            return static_cast<char16_t>(C + (u'a' - u'A'));
        return C == u'/' ? u'\\' : C;
    }
    // The capital dotted I lowers to "i" and a combining dot; the "i" is
    // what a typed query can match.
    if (C == 0x0130)
        return u'i';
    return QChar(C).toLower().unicode();
}

} // namespace

bool FuzzyPathMatch(const QString &Query, const QString &Path)
{
    if (Query.isEmpty() || Path.isEmpty())
        return false;
    // Called for every file of a project on each keystroke: no copies.
    QVarLengthArray<char16_t, 64> q(Query.size());
    for (qsizetype i = 0; i < Query.size(); ++i)
        q[i] = FuzzyFold(Query[i].unicode());
    const qsizetype qn = q.size();
    qsizetype qi = 0;
    for (const QChar ch : Path) {
        const char16_t want = q[qi], c = ch.unicode();
        // Below "A" only "/" folds to something else.
        if (want == u' ' || c == want || ((c >= u'A' || c == u'/') && FuzzyFold(c) == want)) {
            if (++qi >= qn)
                return true;
        }
    }
    return false;
}

QString VariantToText(const QVariant &Value)
{
    if (!Value.isValid() || Value.isNull())
        return QString();
    switch (Value.typeId()) {
    case QMetaType::QString:
    case QMetaType::QChar:
    case QMetaType::QByteArray:
        return Value.toString();
    case QMetaType::Bool:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return QString::number(Value.toLongLong());
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return QString::number(Value.toULongLong());
    case QMetaType::Float:
    case QMetaType::Double:
        return QString::number(Value.toDouble(), 'g', 15);
    default:
        return QString();
    }
}

void OffsetToLineIndex(const QStringList &Lines, int Offset, int &LineIndex, int &Column)
{
    LineIndex = 0;
    qint64 total = 0;
    for (int i = 0; i < Lines.size(); ++i) {
        LineIndex = i;
        const qint64 before = total;
        total += Lines[i].size() + 2;
        if (Offset < total) {
            Column = int(Offset - before);
            return;
        }
    }
}

int CompareVersionStrings(const QString &A, const QString &B)
{
    const TArrayOfString pa = ExplodeStr(QStringLiteral("."), A);
    const TArrayOfString pb = ExplodeStr(QStringLiteral("."), B);
    const qsizetype n = std::max(pa.size(), pb.size());
    for (qsizetype i = 0; i < n; ++i) {
        const QString a = i < pa.size() ? pa[i] : QString();
        const QString b = i < pb.size() ? pb[i] : QString();
        int c;
        if (AllDigits(a) && AllDigits(b))
            c = CompareDigitRuns(a, b);
        else
            c = a.compare(b, Qt::CaseSensitive);
        if (c != 0)
            return c < 0 ? -1 : 1;
    }
    return 0;
}

QString ExcerptLineAt(const QString &Text, int Index)
{
    const int c = std::max(LastPosBefore(Text, QStringLiteral("\n"), Index),
                           LastPosBefore(Text, QStringLiteral("\r"), Index));
    QString s = c < 1 ? QStringLiteral("...") + Text : Text.mid(c);
    const qsizetype e = s.indexOf(u'\r');
    const qsizetype f = s.indexOf(u'\n');
    if (e < 0 && f < 0)
        return s + QStringLiteral("...");
    const qsizetype cut = e < 0 ? f : (f < 0 ? e : std::min(e, f));
    return s.left(cut);
}

QString ClipExcerpt(const QString &Text, int Index, bool AtTextStart, int Side, bool AtTextEnd)
{
    if (Side == 1) {
        const int c = LastPosBefore(Text, QStringLiteral("\n"), Index);
        if (c > 0)
            return Text.mid(c);
        if (!Text.isEmpty() && !AtTextStart)
            return QStringLiteral("...") + Text;
        return Text;
    }
    // A lone LF ends the line as well as CR, so LF-only texts are cut too.
    const qsizetype e = Text.indexOf(u'\r');
    const qsizetype f = Text.indexOf(u'\n');
    if (e < 0 && f < 0) {
        if (!Text.isEmpty() && !AtTextEnd)
            return Text + QStringLiteral("...");
        return Text;
    }
    return Text.left(e < 0 ? f : (f < 0 ? e : std::min(e, f)));
}

void NextKeyValueLine(QString &Buffer, QString &Key, QString &Value)
{
    Key.clear();
    Value.clear();
    if (Buffer.isEmpty())
        return;
    QString line;
    const qsizetype lf = Buffer.indexOf(u'\n');
    if (lf < 0) {
        // The last line keeps its data even without a line break.
        line = Buffer;
        Buffer.clear();
    } else {
        line = Buffer.left(lf > 0 && Buffer[lf - 1] == u'\r' ? lf - 1 : lf);
        Buffer.remove(0, lf + 1);
    }
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0) {
        Key = line;
        return;
    }
    Value = line.mid(eq + 1);
    Key = line.left(eq);
    if (Key.isEmpty() && !Buffer.isEmpty())
        Key = QStringLiteral("*unknown*");
}

QString DigitsOnly(const QString &S)
{
    QString r;
    for (qsizetype i = 0; i < S.size(); ++i)
        if (IsAsciiDigit(S[i]) || (i == 0 && S[i] == u'-'))
            r += S[i];
    return r;
}

QString StripLeadingNumber(const QString &S)
{
    qsizetype i = 0;
    if (i < S.size() && S[i] == u'-')
        ++i;
    while (i < S.size() && (IsAsciiDigit(S[i]) || S[i] == u'.'))
        ++i;
    QString rest = S.mid(i);
    qsizetype a = 0, b = rest.size();
    while (a < b && rest[a] == u' ')
        ++a;
    while (b > a && rest[b - 1] == u' ')
        --b;
    return rest.mid(a, b - a);
}

bool IsIntegerText(const QString &S)
{
    for (QChar c : S)
        if (!IsAsciiDigit(c) && c != u'-')
            return false;
    return true;
}

QString ReverseXorText(const QString &S)
{
    // Reversed by characters: a surrogate pair keeps its order, so the result
    // stays valid UTF-16 and survives a UTF-8 settings file.
    QString r(S.size(), Qt::Uninitialized);
    qsizetype out = S.size();
    for (qsizetype i = 0; i < S.size();) {
        const bool pair = S[i].isHighSurrogate() && i + 1 < S.size() && S[i + 1].isLowSurrogate();
        const qsizetype len = pair ? 2 : 1;
        out -= len;
        for (qsizetype k = 0; k < len; ++k)
            r[out + k] = S[i + k];
        i += len;
    }
    for (QChar &c : r)
        c = QChar(char16_t(c.unicode() ^ ScrambleByte));
    return r;
}

void RetryCall(const std::function<void()> &Proc, int Count, int Milliseconds, bool RaiseLast)
{
    int failures = 0;
    for (int i = 0; i < Count; ++i) {
        try {
            Proc();
            return;
        } catch (const std::exception &) {
            ++failures;
            if (failures < Count) {
                if (Milliseconds > 0)
                    QThread::msleep(ulong(Milliseconds));
                continue;
            }
            if (RaiseLast)
                throw;
            return;
        }
    }
}
