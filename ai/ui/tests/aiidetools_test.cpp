// The numbered excerpts of search_php_symbols: one line on each side of a
// hit, overlapping excerpts merged, touching ones kept apart, the first and
// last lines clipped, positions outside the text ignored.
#include "aiidetools.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// A file of Lines lines "l1".."lN" (LF breaks on disk) and the 1-based
// position of the start of each line once the breaks are CR LF.
struct TExcerptFile
{
    QTemporaryDir Dir;
    QString Name;
    QList<int> LineStart{0};

    explicit TExcerptFile(int Lines)
    {
        Name = Dir.filePath(QStringLiteral("items.php"));
        QFile f(Name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        int pos = 1;
        for (int i = 1; i <= Lines; ++i) {
            const QByteArray line = "l" + QByteArray::number(i);
            LineStart << pos;
            pos += int(line.size()) + 2;
            f.write(line + "\n");
        }
    }
};

QString Excerpts(const QList<QList<int>> &Ranges)
{
    QString out = QStringLiteral("# T\r\n");
    for (qsizetype r = 0; r < Ranges.size(); ++r) {
        if (r > 0)
            out += QStringLiteral("----\r\n");
        for (int l = Ranges[r][0]; l <= Ranges[r][1]; ++l)
            out += QStringLiteral("%1 | l%2\r\n").arg(l, 3).arg(l);
    }
    return out + QStringLiteral("----\r\n");
}

} // namespace

TEST(AIIdeTools, SymbolExcerptsMergeAndClip)
{
    TExcerptFile file(20);
    const QList<int> &at = file.LineStart;
    struct Row
    {
        const char *What;
        QList<int> Positions;
        QList<QList<int>> Ranges; // empty: no excerpt
    };
    const Row rows[] = {
        {"lines 10 and 12 overlap", {at[12] + 1, at[10]}, {{9, 13}}},
        {"lines 10 and 14 touch only", {at[10], at[14]}, {{9, 11}, {13, 15}}},
        {"the same line twice", {at[5], at[5] + 1}, {{4, 6}}},
        {"the first line", {1}, {{1, 2}}},
        {"the last line", {at[20] + 2}, {{19, 20}}},
        {"a line break belongs to its line", {at[7] - 1}, {{5, 7}}},
        {"outside the text", {0, -4, 100000}, {}},
    };
    for (const Row &row : rows) {
        QString text;
        FormatSymbolExcerpts(file.Name, row.Positions, QStringLiteral("T"), text);
        EXPECT_EQ(text, row.Ranges.isEmpty() ? QStringLiteral("# T\r\n----") : Excerpts(row.Ranges)) << row.What;
    }
    // Without a title the file names the excerpts; an empty file has none.
    QString text;
    FormatSymbolExcerpts(file.Name, {1}, QString(), text);
    EXPECT_TRUE(text.startsWith(QStringLiteral("# ") + file.Name + QStringLiteral("\r\n  1 | l1\r\n"))) << text.toStdString();
    TExcerptFile empty(0);
    FormatSymbolExcerpts(empty.Name, {1}, QString(), text);
    EXPECT_EQ(text, QStringLiteral("# ") + empty.Name + QStringLiteral("\r\n----"));
}
