// Our side of the ai-picker-filter benchmark:
//   ai-picker-filter LIST QUERY  the file picker's filter over a list of
//     paths (one a line, taken below "/"): match, score, sort and the bold
//     highlight of the rows a window shows; prints the matches best first.
// Its whole run is timed beside fzf's, so it runs in a program of its own
// that loads QtCore only.
#include "aifilepicker.h"
#include "benchcase.h"
#include "fuzzy.h"

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

int PickerFilter(const QStringList &Args)
{
    if (Args.size() != 2)
        return 2;
    QFile f(Args[0]);
    if (!f.open(QIODevice::ReadOnly))
        return 1;
    const QString text = QString::fromUtf8(f.readAll());
    const QString filter = Args[1].trimmed().toLower();
    struct TRow
    {
        QString Name, Folder;
        long double Score;
    };
    std::vector<TRow> rows;
    for (const QStringView line : QStringView(text).tokenize(u'\n', Qt::SkipEmptyParts)) {
        // The picker's nodes hold their names already: only the matches
        // are copied out of the list.
        const QStringView name = line.mid(1);
        const qsizetype slash = name.lastIndexOf(u'/');
        const QStringView folder = slash >= 0 ? name.left(slash + 1) : QStringView();
        if (!FilterMatches(filter, name, folder))
            continue;
        TRow row{name.toString(), folder.toString(), 0};
        row.Score = FilterScore(filter, row.Name, row.Folder);
        rows.push_back(std::move(row));
    }
    std::stable_sort(rows.begin(), rows.end(), [](const TRow &a, const TRow &b) {
        if (a.Score != b.Score)
            return a.Score > b.Score;
        return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0;
    });
    // The rows a window of the picker shows.
    QString shown;
    for (size_t i = 0; i < std::min<size_t>(rows.size(), 40); ++i)
        shown += HighlightFuzzyMatchHtml(filter, rows[i].Name);
    QByteArray out;
    for (const TRow &r : rows) {
        out += r.Name.toUtf8();
        out += '\n';
    }
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fprintf(stderr, "%lld\n", static_cast<long long>(shown.size()));
    std::fflush(stdout);
    std::_Exit(0);
}

} // namespace

VELLUMO_BENCH("ai-picker-filter", PickerFilter);
