#include "fuzzy.h"

#include "../foundation/stringprocs.h"

#include <QVarLengthArray>

#include <vector>

namespace {

bool IsLetter(QChar C)
{
    const char16_t u = C.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

bool IsLower(QChar C)
{
    return C.unicode() >= u'a' && C.unicode() <= u'z';
}

bool IsUpper(QChar C)
{
    return C.unicode() >= u'A' && C.unicode() <= u'Z';
}

// "A" to "Z" become "a" to "z"; every other code unit stays, so positions agree
// with the original text.
QString FoldAscii(QString S)
{
    for (QChar &c : S)
        if (IsUpper(c))
            c = QChar(c.unicode() + (u'a' - u'A'));
    return S;
}

QString Delimited(QString S)
{
    return S.replace(u'/', u'\\');
}

// Finds the query's pieces in the text: the longest prefix first, the rest of the
// query in the text after it. States that failed once are remembered, so the
// search is polynomial where the plain recursion is exponential.
class THighlighter
{
public:
    THighlighter(const QString &Query, const QString &Text)
        : Q(FoldAscii(Query)), T(FoldAscii(Text)),
          Failed(static_cast<size_t>(Q.size() + 1) * static_cast<size_t>(T.size() + 1), 0)
    {
    }

    bool Place(qsizetype Qi, qsizetype Ti, QList<TFuzzyRange> &Out)
    {
        char &failed = Failed[static_cast<size_t>(Qi) * static_cast<size_t>(T.size() + 1) + static_cast<size_t>(Ti)];
        if (failed)
            return false;
        const QStringView text = QStringView(T);
        for (qsizetype n = Q.size() - Qi; n >= 1; --n) {
            const qsizetype p = text.indexOf(QStringView(Q).mid(Qi, n), Ti);
            if (p < 0)
                continue;
            Out.append({p, n});
            if (Qi + n == Q.size() || Place(Qi + n, p + n, Out))
                return true;
            Out.removeLast();
        }
        failed = 1;
        return false;
    }

private:
    QString Q, T;
    std::vector<char> Failed;
};

QString Escape(QStringView S)
{
    return S.toString().toHtmlEscaped();
}

template <typename Piece>
QString Mark(const QString &Text, const QList<TFuzzyRange> &Ranges, Piece Convert)
{
    QString out;
    qsizetype at = 0;
    for (const TFuzzyRange &r : Ranges) {
        out += Convert(QStringView(Text).mid(at, r.Start - at));
        out += QStringLiteral("<b>");
        out += Convert(QStringView(Text).mid(r.Start, r.Length));
        out += QStringLiteral("</b>");
        at = r.Start + r.Length;
    }
    out += Convert(QStringView(Text).mid(at));
    return out;
}

} // namespace

bool FuzzyPathMatches(const QString &Query, const QString &Path)
{
    return FuzzyPathMatch(Query, Path);
}

long double FuzzyPathScore(const QString &Query, const QString &Path)
{
    // "/" and "\" are one delimiter; the searches fold ASCII case while the
    // bonuses look at the original case (a delimiter is never a letter, so
    // the path as given serves for those). Called for every match of a
    // project on each keystroke: the folded copies live on the stack.
    auto fold = [](char16_t C) -> char16_t {
        if (C >= u'A' && C <= u'Z')
            return static_cast<char16_t>(C + (u'a' - u'A'));
        return C == u'/' ? u'\\' : C;
    };
    QVarLengthArray<char16_t, 64> foldedQuery(Query.size());
    for (qsizetype i = 0; i < Query.size(); ++i)
        foldedQuery[i] = fold(Query[i].unicode());
    QVarLengthArray<char16_t, 256> foldedPath(Path.size());
    for (qsizetype i = 0; i < Path.size(); ++i)
        foldedPath[i] = fold(Path[i].unicode());
    const QStringView fq(foldedQuery.constData(), foldedQuery.size());
    const QStringView fp(foldedPath.constData(), foldedPath.size());
    if (Query.size() == Path.size()) {
        bool same = true;
        for (qsizetype i = 0; same && i < Query.size(); ++i) {
            const char16_t a = Query[i].unicode(), b = Path[i].unicode();
            same = a == b || ((a == u'/' || a == u'\\') && (b == u'/' || b == u'\\'));
        }
        if (same)
            return static_cast<long double>(Path.size()) * Path.size() * Path.size();
    }
    const QString &path = Path;
    long double score = 0;
    bool startTaken = false, endTaken = false;
    qsizetype qi = 0, pi = 0; // what is left: query from qi, path from pi
    while (qi < Query.size()) {
        const QStringView restPath = fp.mid(pi);
        qsizetype n = Query.size() - qi, p = -1;
        for (; n >= 1; --n) {
            if (Query[qi + n - 1] == u' ')
                continue;
            p = restPath.indexOf(fq.mid(qi, n));
            if (p >= 0)
                break;
        }
        if (n < 1)
            return score;
        const qsizetype len = path.size() - pi; // L
        const qsizetype pos = p + 1;            // P, 1-based in the remaining path
        auto at = [&](qsizetype OneBased) { return path[pi + OneBased - 1]; };
        score += static_cast<long double>(n) * n;
        score += static_cast<long double>(n) / len / 2;
        if (n > 1 && !startTaken) {
            if (pos == 1 || !IsLetter(at(pos - 1))) {
                score += pos == 1 ? 3 : 2;
                startTaken = true;
            } else if (IsLower(at(pos - 1)) && IsUpper(at(pos))) {
                score += 1;
                startTaken = true;
            }
        }
        const qsizetype e = pos + n;
        if (n > 1 && !endTaken) {
            if (e == len + 1 || !IsLetter(at(e))) {
                score += e == len + 1 ? 1.5L : 0.5L;
                endTaken = true;
            } else if (IsLower(at(e - 1)) && IsUpper(at(e))) {
                score += 0.5L;
                endTaken = true;
            }
        }
        qi += n;
        pi += e - 1;
    }
    return score;
}

QList<TFuzzyRange> FuzzyMatchRanges(const QString &Query, const QString &Text)
{
    QList<TFuzzyRange> ranges;
    if (Query.isEmpty())
        return ranges;
    THighlighter h(Delimited(Query), Text);
    if (!h.Place(0, 0, ranges))
        ranges.clear();
    return ranges;
}

QString HighlightFuzzyMatch(const QString &Query, const QString &Text, bool TopLevel)
{
    const QList<TFuzzyRange> ranges = FuzzyMatchRanges(Query, Text);
    if (ranges.isEmpty())
        return TopLevel ? Text : QString();
    return Mark(Text, ranges, [](QStringView S) { return S.toString(); });
}

QString HighlightFuzzyMatchHtml(const QString &Query, const QString &Text)
{
    return Mark(Text, FuzzyMatchRanges(Query, Text), Escape);
}
