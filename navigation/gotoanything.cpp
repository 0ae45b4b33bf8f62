#include "gotoanything.h"

#include "fuzzy.h"

#include <QObject>

#include <algorithm>
#include <cmath>

void ParseGotoQuery(const QString &Query, TGotoData &Data)
{
    Data = TGotoData();
    Data.Raw = Query;
    if (Query.isEmpty())
        return;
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
    if (marker < 0) {
        Data.FileFilter = Query;
        return;
    }
    Data.Data = Query.mid(marker + 1);
    if (Data.Kind == gkSymbols || Data.Kind == gkWords)
        Data.SymFilter = Data.Data;
    if (marker > 0)
        Data.FileFilter = Query.left(marker);
}

bool GotoResultBefore(const TFileFilteringResult &A, const TFileFilteringResult &B)
{
    const long double tolerance = std::max(1e-16L, 1e-16L * std::max(std::fabs(A.Score), std::fabs(B.Score)));
    if (std::fabs(A.Score - B.Score) > tolerance)
        return A.Score > B.Score;
    return A.FPath.size() < B.FPath.size();
}

TFileFilteringResults FilterFiles(const QString &Filter, const QStringList &Names, const QStringList &RelativePaths,
                                  int Limit)
{
    TFileFilteringResults all;
    const QString f = Filter.toLower();
    const qsizetype count = std::min(Names.size(), RelativePaths.size());
    std::vector<char> taken(static_cast<size_t>(count), 0);
    auto add = [&](qsizetype I, long double Bonus) {
        taken[static_cast<size_t>(I)] = 1;
        all.append({Names[I], RelativePaths[I], FuzzyPathScore(f, RelativePaths[I]) + Bonus, static_cast<int>(I)});
    };
    // Files named as typed; this pass alone stops after a hundred.
    for (qsizetype i = 0; i < count && all.size() <= 100; ++i)
        if (Names[i].toLower() == f)
            add(i, 100);
    if (all.size() < Limit)
        for (qsizetype i = 0; i < count; ++i)
            if (!taken[static_cast<size_t>(i)] && FuzzyPathMatches(f, Names[i]))
                add(i, 100);
    if (all.size() < Limit)
        for (qsizetype i = 0; i < count; ++i)
            if (!taken[static_cast<size_t>(i)] && FuzzyPathMatches(f, RelativePaths[i]))
                add(i, 0);
    const qsizetype keep = std::min<qsizetype>(Limit, all.size());
    std::partial_sort(all.begin(), all.begin() + keep, all.end(), GotoResultBefore);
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
    const QString f = Filter.toLower();
    return GotoRow(HighlightFuzzyMatchHtml(f, Result.FName), HighlightFuzzyMatchHtml(f, Result.FPath));
}

QString EscapeAngleBrackets(const QString &Text)
{
    QString out = Text;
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
