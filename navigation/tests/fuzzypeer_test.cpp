// The fuzzy path filter beside fzf: over the first 100,000 files under /usr
// (sorted), the paths the filter accepts are exactly those that
// `fzf -i --literal --filter QUERY` prints.
#include "fuzzy.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// Sorting in the C locale fixes the order, so the first Limit paths are the same on each run over
// the same tree. Each external step waits up to 120 seconds.
QList<QByteArray> UsrPaths(qsizetype Limit)
{
    QProcess find;
    find.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("find /usr -type f 2>/dev/null | LC_ALL=C sort")});
    find.waitForFinished(120000);
    QList<QByteArray> lines = find.readAllStandardOutput().split('\n');
    // Splitting on the final newline leaves empty elements at the end, which must not count as
    // paths.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.size() > Limit)
        lines.resize(Limit);
    return lines;
}

// fzf reads the paths on standard input; closing the write channel gives it end of input so it can
// finish. A set makes its ranked output order irrelevant.
QSet<QByteArray> FzfFilter(const QString &Fzf, const QByteArray &Input, const QString &Query)
{
    QProcess fzf;
    fzf.start(Fzf, {QStringLiteral("-i"), QStringLiteral("--literal"), QStringLiteral("--filter"), Query});
    fzf.write(Input);
    fzf.closeWriteChannel();
    fzf.waitForFinished(120000);
    QSet<QByteArray> out;
    for (const QByteArray &line : fzf.readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            out.insert(line);
    return out;
}

TEST(FuzzyPeer, AcceptsWhatFzfAccepts)
{
    const QString fzf = QStandardPaths::findExecutable(QStringLiteral("fzf"));
    if (fzf.isEmpty())
        GTEST_SKIP() << "fzf is not installed (scripts/test installs it)";
    const QList<QByteArray> paths = UsrPaths(100000);
    // Over a thousand paths are required, so a nearly empty tree cannot pass by agreeing on
    // nothing.
    ASSERT_GT(paths.size(), 1000);
    const QByteArray input = paths.join('\n') + '\n';
    // Each path is decoded once for all queries, while the raw bytes stay the set keys so they
    // compare exactly with fzf's output.
    QStringList decoded;
    decoded.reserve(paths.size());
    for (const QByteArray &p : paths)
        decoded << QString::fromUtf8(p);

    const char *queries[] = {"geo", "mainform", "initpy", "a", "qtcore", "x_y", "usrlibpythondistpackagesp", "usrsharedocpythonchangelo"};
    for (const char *q : queries) {
        const QString query = QString::fromLatin1(q);
        const QSet<QByteArray> expected = FzfFilter(fzf, input, query);
        QSet<QByteArray> ours;
        for (qsizetype i = 0; i < paths.size(); ++i)
            if (FuzzyPathMatches(query, decoded[i]))
                ours.insert(paths[i]);
        EXPECT_EQ(ours.size(), expected.size()) << q;
        // The counter is shared: at most five paths only ours accepts are reported, and ten
        // messages in all.
        int shown = 0;
        for (const QByteArray &p : ours)
            if (!expected.contains(p) && shown++ < 5)
                ADD_FAILURE() << q << ": only ours accepts " << p.constData();
        for (const QByteArray &p : expected)
            if (!ours.contains(p) && shown++ < 10)
                ADD_FAILURE() << q << ": only fzf accepts " << p.constData();
    }
}

} // namespace
