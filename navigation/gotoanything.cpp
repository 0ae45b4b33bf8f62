/*
 * Parses the Go To box's query into a kind and filters, ranks files and projects against a filter,
 * builds the HTML rows of the result list, clamps a typed line number and finds the hits of a word
 * in a text. FilterFiles gathers candidates in passes (exact name, fuzzy name, fuzzy path), adds
 * FuzzyPathScore to each pass's bonus on several threads, and orders the rows with
 * GotoResultBefore. GotoFileRow lowers the filter the same way FilterFiles does, so its marks
 * follow the matching. No state is kept between calls.
 */
#include "gotoanything.h"

#include "filenames.h"
#include "fuzzy.h"

#include <QObject>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

void ParseGotoQuery(const QString &Query, TGotoData &Data)
{
    Data = TGotoData();
    Data.Raw = Query;
    if (Query.isEmpty())
        return;
    // Precedence: a leading backslash wins, then the first '@', then '#', then ':'. For example,
    // "main.cpp:12" gives gkLine with Data "12" and FileFilter "main.cpp", while "a#b@c" gives
    // gkSymbols because '@' is looked for first.
    qsizetype marker = -1;
    if (Query.front() == u'\\') {
        Data.Kind = gkProjects;
        marker = 0;
    } else if ((marker = Query.indexOf(u'@')) >= 0) {
        Data.Kind = gkSymbols;
    } else if ((marker = Query.indexOf(u'#')) >= 0) {
        Data.Kind = gkWords;
    } else if ((marker = Query.indexOf(u':')) >= 0) {
        Data.Kind = gkLine;
    }
    // Without a marker, the whole query is a file filter and Kind keeps the default from
    // TGotoData().
    if (marker < 0) {
        Data.FileFilter = Query;
        return;
    }
    Data.Data = Query.mid(marker + 1);
    if (Data.Kind == gkSymbols || Data.Kind == gkWords)
        Data.SymFilter = Data.Data;
    // The projects kind has its marker at 0, so it never gets a file filter: "\foo" gives only
    // Data "foo".
    if (marker > 0)
        Data.FileFilter = Query.left(marker);
}

bool GotoResultBefore(const TFileFilteringResult &A, const TFileFilteringResult &B)
{
    // Scores within a relative 1e-16 (at least an absolute 1e-16) count as equal, so tiny rounding
    // differences between summed bonuses do not decide the order. Ties go to the shorter relative
    // path.
    const long double tolerance = std::max(1e-16L, 1e-16L * std::max(std::fabs(A.Score), std::fabs(B.Score)));
    if (std::fabs(A.Score - B.Score) > tolerance)
        return A.Score > B.Score;
    return A.FPath.size() < B.FPath.size();
}

namespace {

// Runs Work(Begin, End) over 0..Count in about as many slices as the machine
// has cores; small counts run on the calling thread.
template <typename Fn>
void ForSlices(qsizetype Count, Fn Work)
{
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // There is one slice per 4096 items, capped by the core count: 10000 items on 8 cores give
    // 10000/4096 + 1 = 3 slices.
    const qsizetype slices = std::min<qsizetype>(cores, Count / 4096 + 1);
    if (slices <= 1) {
        Work(0, Count);
        return;
    }
    std::vector<std::thread> threads;
    // The step is the count divided by the slices, rounded up. For 10000 in 3 slices it is 3334,
    // so new threads take 3334..6668 and 6668..10000 while the caller works on 0..3334. All
    // threads are joined before returning, so references captured by Work stay valid.
    const qsizetype step = (Count + slices - 1) / slices;
    for (qsizetype b = step; b < Count; b += step)
        threads.emplace_back(Work, b, std::min(Count, b + step));
    Work(0, std::min(Count, step));
    for (std::thread &t : threads)
        t.join();
}

enum : char { fmNone = 0, fmName = 1, fmPath = 2 };

} // namespace

TFileFilteringResults FilterFiles(const QString &Filter, const QStringList &Names, const QStringList &RelativePaths,
                                  int Limit)
{
    TFileFilteringResults all;
    const QString f = Filter.toLower();
    const qsizetype count = std::min(Names.size(), RelativePaths.size());
    // taken is set only by add and is only read during the parallel pass. Each slot of found is
    // written by the one slice that owns its index.
    std::vector<char> taken(static_cast<size_t>(count), 0);
    auto add = [&](qsizetype I, long double Bonus) {
        taken[static_cast<size_t>(I)] = 1;
        all.append({Names[I], RelativePaths[I], Bonus, static_cast<int>(I)});
    };
    // Files named as typed; this pass alone stops after a hundred.
    for (qsizetype i = 0; i < count && all.size() <= 100; ++i)
        if (Names[i].size() == f.size() && Names[i].compare(f, Qt::CaseInsensitive) == 0)
            add(i, 100);
    // Then the files whose name matches, then those whose relative path does:
    // each file is matched once, on every core, and the passes are taken in
    // file order from what was found.
    if (all.size() < Limit) {
        std::vector<char> found(static_cast<size_t>(count), fmNone);
        ForSlices(count, [&](qsizetype Begin, qsizetype End) {
            for (qsizetype i = Begin; i < End; ++i) {
                if (taken[static_cast<size_t>(i)])
                    continue;
                if (FuzzyPathMatches(f, Names[i]))
                    found[static_cast<size_t>(i)] = fmName;
                else if (FuzzyPathMatches(f, RelativePaths[i]))
                    found[static_cast<size_t>(i)] = fmPath;
            }
        });
        for (qsizetype i = 0; i < count; ++i)
            if (found[static_cast<size_t>(i)] == fmName)
                add(i, 100);
        // A file whose name matches always has a path that matches.
        if (all.size() < Limit)
            for (qsizetype i = 0; i < count; ++i)
                if (found[static_cast<size_t>(i)] == fmPath)
                    add(i, 0);
    }
    // Each row is written by exactly one slice. Name matches start from a bonus of 100 and
    // path-only matches from 0, so name matches usually rank first.
    TFileFilteringResult *const rows = all.data();
    ForSlices(all.size(), [rows, &f](qsizetype Begin, qsizetype End) {
        for (qsizetype i = Begin; i < End; ++i)
            rows[i].Score += FuzzyPathScore(f, rows[i].FPath);
    });
    // A partial sort is used when less than a quarter of the rows survive. For example, with Limit
    // 50 of 1000 rows, only the best 50 are ordered.
    const qsizetype keep = std::min<qsizetype>(Limit, all.size());
    if (keep * 4 < all.size())
        std::partial_sort(all.begin(), all.begin() + keep, all.end(), GotoResultBefore);
    else
        std::sort(all.begin(), all.end(), GotoResultBefore);
    all.resize(keep);
    return all;
}

TFileFilteringResults FilterProjects(const QString &Filter, const QStringList &Projects)
{
    TFileFilteringResults out;
    for (const QString &name : Projects)
        if (Filter.isEmpty() || name.contains(Filter, Qt::CaseInsensitive))
            out.append({name, QString(), 0, static_cast<int>(out.size())});
    return out;
}

QString GotoRow(const QString &FirstHtml, const QString &SecondHtml)
{
    return QStringLiteral("<font size=11>") + FirstHtml + QStringLiteral("</font><br><font color=\"#999999\">") +
           SecondHtml + QStringLiteral("</font>");
}

QString GotoFileRow(const QString &Filter, const TFileFilteringResult &Result)
{
    // The filter is lowered as in FilterFiles, so the pieces marked are those the score was
    // computed on.
    const QString f = Filter.toLower();
    // A name that is not UTF-8 shows U+FFFD for each of its stray bytes
    // (one character for one, so the marks stay in place).
    return GotoRow(HighlightFuzzyMatchHtml(f, ReadableFileName(Result.FName)),
                   HighlightFuzzyMatchHtml(f, ReadableFileName(Result.FPath)));
}

QString EscapeAngleBrackets(const QString &Text)
{
    QString out = Text;
    // '&' goes first, so the entities added by the next two replacements are not escaped again.
    out.replace(u'&', QStringLiteral("&amp;"));
    out.replace(u'<', QStringLiteral("&lt;"));
    out.replace(u'>', QStringLiteral("&gt;"));
    return out;
}

QString GotoProjectRow(const QString &Name)
{
    return EscapeAngleBrackets(Name);
}

QString GotoLoadingRow()
{
    return QStringLiteral("<font color=\"#999999\">") + QObject::tr("Loading") + QStringLiteral("...</font>");
}

std::optional<TGotoLine> ParseGotoLine(const QString &Text, int LineCount)
{
    bool ok = false;
    const qlonglong n = Text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    TGotoLine line;
    const int last = std::max(1, LineCount);
    if (n < 1) {
        line.Line = 1;
        line.Beep = true;
    } else if (n > last) {
        line.Line = last;
        line.Beep = true;
    } else {
        line.Line = static_cast<int>(n);
    }
    return line;
}

namespace {

QString FoldPerCodeUnit(QString S)
{
    for (QChar &c : S)
        c = c.toLower();
    return S;
}

bool IsWordChar(QChar C)
{
    const char16_t u = C.unicode();
    return u == u'-' || u == u'_' || (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

bool IsBreak(QChar C)
{
    return C == u'\r' || C == u'\n';
}

QString Marked(const QString &Before, const QString &Hit, const QString &After)
{
    return EscapeAngleBrackets(Before) + QStringLiteral("<b>") + EscapeAngleBrackets(Hit) + QStringLiteral("</b>") +
           EscapeAngleBrackets(After);
}

QString LastPart(const QString &S, int Max)
{
    return S.size() > Max ? QStringLiteral("...") + S.right(Max) : S;
}

QString FirstPart(const QString &S, int Max)
{
    return S.size() > Max ? S.left(Max) + QStringLiteral("...") : S;
}

} // namespace

QList<TWordHit> SearchWordHits(const QString &Word, const QString &Text, int Limit)
{
    QList<TWordHit> hits;
    if (Word.isEmpty())
        return hits;
    // Lowering each code unit keeps the length unchanged, so offsets found in the folded text
    // index Text directly.
    const QString text = FoldPerCodeUnit(Text);
    const QString word = FoldPerCodeUnit(Word);
    // Lines are counted as the search moves on.
    int line = 0;
    qsizetype lineStart = 0, counted = 0;
    // Each search restarts at p + 1, so overlapping hits are found: "aa" in "aaa" hits at 0 and 1.
    for (qsizetype p = text.indexOf(word); p >= 0 && hits.size() < Limit; p = text.indexOf(word, p + 1)) {
        // Lines are counted only up to the new hit. CR LF counts once, at its LF, and a lone CR
        // counts as a break.
        for (; counted < p; ++counted) {
            const QChar c = Text[counted];
            if (c == u'\n' || (c == u'\r' && (counted + 1 >= Text.size() || Text[counted + 1] != u'\n'))) {
                ++line;
                lineStart = counted + 1;
            }
        }
        const qsizetype end = p + word.size();
        // b and a widen the hit to the surrounding run of letters, digits, '-' and '_' for Name.
        // lineEnd bounds the context that DispName shows.
        qsizetype b = p;
        while (b > 0 && IsWordChar(Text[b - 1]))
            --b;
        qsizetype a = end;
        while (a < Text.size() && IsWordChar(Text[a]))
            ++a;
        qsizetype lineEnd = end;
        while (lineEnd < Text.size() && !IsBreak(Text[lineEnd]))
            ++lineEnd;
        const QString hit = Text.mid(p, word.size());
        TWordHit h;
        // Name shows at most 30 characters on each side of the hit within its word, and DispName
        // at most 40 within its line. Each side is cut with "..." away from the hit.
        h.Name = Marked(LastPart(Text.mid(b, p - b), 30), hit, FirstPart(Text.mid(end, a - end), 30));
        h.DispName = Marked(LastPart(Text.mid(lineStart, p - lineStart), 40), hit,
                            FirstPart(Text.mid(end, lineEnd - end), 40));
        h.Offset = p;
        h.Line = line;
        // The column counts UTF-16 code units from the start of the line.
        h.Column = static_cast<int>(p - lineStart);
        hits.append(h);
    }
    return hits;
}
