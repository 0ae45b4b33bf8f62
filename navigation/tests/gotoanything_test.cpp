// The go-to query language, the ranking of files and projects, the rows and
// the line numbers of ":" queries.
#include "gotoanything.h"
#include "filenames.h"

#include "fuzzy.h"

#include <gtest/gtest.h>

namespace {

// Kind and Data start with other values, so each case proves that parsing overwrites them,
// clearing Data when the query has none.
TEST(GotoQuery, Parses)
{
    const struct
    {
        const char *Query;
        int Kind;
        const char *FileFilter, *SymFilter, *Data;
    } cases[] = {
        {"", gkFiles, "", "", ""},
        {"mainform", gkFiles, "mainform", "", ""},
        {"index.php:25", gkLine, "index.php", "", "25"},
        {"view@render", gkSymbols, "view", "render", "render"},
        {"#total", gkWords, "", "total", "total"},
        {"\\Web", gkProjects, "", "", "Web"},
        {":12", gkLine, "", "", "12"},
        {":x", gkLine, "", "", "x"},
        {"@", gkSymbols, "", "", ""},
        {"\\", gkProjects, "", "", ""},
        // Only the first marker counts, "@" before "#" before ":".
        {"a:1#b@c", gkSymbols, "a:1#b", "c", "c"},
        {"a:1#b", gkWords, "a:1", "b", "b"},
        {"a\\b", gkFiles, "a\\b", "", ""},
        {"\\a@b", gkProjects, "", "", "a@b"},
    };
    for (const auto &c : cases) {
        TGotoData d;
        d.Kind = gkWords;
        d.Data = QStringLiteral("old");
        ParseGotoQuery(QString::fromUtf8(c.Query), d);
        EXPECT_EQ(d.Raw, QString::fromUtf8(c.Query));
        EXPECT_EQ(d.Kind, c.Kind) << c.Query;
        EXPECT_EQ(d.FileFilter, QString::fromUtf8(c.FileFilter)) << c.Query;
        EXPECT_EQ(d.SymFilter, QString::fromUtf8(c.SymFilter)) << c.Query;
        EXPECT_EQ(d.Data, QString::fromUtf8(c.Data)) << c.Query;
    }
}

// Ten thousand decoys such as "g7e7o.txt" hold g, e and o apart, and the exact "geolocation.php"
// comes last at index 10000, so it must be ranked above them, not kept in input order.
TEST(GotoFiles, BestMatchAfterManyOthersIsListedFirst)
{
    QStringList names, paths;
    for (int i = 0; i < 10000; ++i) {
        names << QStringLiteral("g%1e%2o.txt").arg(i).arg(i);
        paths << QStringLiteral("deep/dir%1/").arg(i) + names.back();
    }
    names << QStringLiteral("geolocation.php");
    paths << QStringLiteral("lib/geolocation.php");
    const TFileFilteringResults r = FilterFiles(QStringLiteral("GEO"), names, paths);
    // The output is cut to GotoFileRowLimit and must be ordered by GotoResultBefore: no row may
    // come strictly before the one above it.
    ASSERT_EQ(r.size(), GotoFileRowLimit);
    EXPECT_EQ(r.front().FPath, QStringLiteral("lib/geolocation.php"));
    EXPECT_EQ(r.front().Index, 10000);
    for (qsizetype i = 1; i < r.size(); ++i)
        EXPECT_FALSE(GotoResultBefore(r[i], r[i - 1]));
}

TEST(GotoFiles, NameMatchesOutrankPathMatchesAndShorterPathsWinTies)
{
    const QStringList names = {"index.php", "index.php", "other.php", "indexer.php", "x.php"};
    const QStringList paths = {"a/long/way/index.php", "web/index.php", "index/other.php", "indexer.php", "in/de/x.php"};
    const TFileFilteringResults r = FilterFiles(QStringLiteral("index"), names, paths);
    QStringList order;
    for (const auto &f : r)
        order << f.FPath;
    // index/other.php and in/de/x.php match only through their path: no 100 points.
    ASSERT_EQ(order.size(), 5);
    // The three names holding "index" rank first; the last two match only through their path and
    // sort after them.
    EXPECT_EQ(order.mid(3), (QStringList{"index/other.php", "in/de/x.php"}));
    EXPECT_GT(r[2].Score, 100);
    EXPECT_LT(r[3].Score, 100);
    // The two index.php files score alike: the shorter path is first.
    const TFileFilteringResult a{"index.php", "web/index.php", 50, 0}, b{"index.php", "a/long/way/index.php", 50, 1};
    EXPECT_TRUE(GotoResultBefore(a, b));
    EXPECT_FALSE(GotoResultBefore(b, a));
    EXPECT_TRUE(FilterFiles(QStringLiteral("zzz"), names, paths).isEmpty());
}

TEST(GotoProjects, FilterByNameInAnyCase)
{
    const QStringList projects = {"Web shop", "api", "my WEB<site>"};
    // Project names are filtered case-insensitively; the empty filter keeps all of them in their
    // order.
    auto names = [&](const char *Filter) {
        QStringList out;
        for (const auto &p : FilterProjects(QString::fromUtf8(Filter), projects))
            out << p.FName;
        return out;
    };
    EXPECT_EQ(names(""), projects);
    EXPECT_EQ(names("web"), (QStringList{"Web shop", "my WEB<site>"}));
    EXPECT_TRUE(names("nothing").isEmpty());
    EXPECT_EQ(GotoProjectRow(QStringLiteral("my WEB<site> & co")), QStringLiteral("my WEB&lt;site&gt; &amp; co"));
}

TEST(GotoRows, FileRowMarksNameAndPathAndEscapes)
{
    // The name, in a size 11 font, and the grey path below it are each marked and HTML-escaped.
    const TFileFilteringResult f{"Main<b>&Form.js", "src/Main<b>&Form.js", 1, 0};
    EXPECT_EQ(GotoFileRow(QStringLiteral("main"), f),
              QStringLiteral("<font size=11><b>Main</b>&lt;b&gt;&amp;Form.js</font><br><font color=\"#999999\">src/<b>Main</b>&lt;b&gt;&amp;Form.js</font>"));
    // A name that is not UTF-8 shows U+FFFD for its stray byte, the marks in place.
    const TFileFilteringResult raw{FileNameFromBytes("caf\xE9.html"), FileNameFromBytes("site/caf\xE9.html"), 1, 0};
    EXPECT_EQ(GotoFileRow(QStringLiteral("caf"), raw),
              QStringLiteral(u"<font size=11><b>caf</b>\uFFFD.html</font><br><font color=\"#999999\">site/<b>caf</b>\uFFFD.html</font>"));
    EXPECT_EQ(GotoLoadingRow(), QStringLiteral("<font color=\"#999999\">Loading...</font>"));
}

TEST(GotoLine, NumbersAreClampedWithABeep)
{
    const struct
    {
        const char *Text;
        int Lines;
        bool Valid;
        int Line;
        bool Beep;
    } cases[] = {
        {"12", 40, true, 12, false}, {"x", 40, false, 0, false},        {"", 40, false, 0, false},
        {"0", 40, true, 1, true},    {"-3", 40, true, 1, true},         {"99999", 40, true, 40, true},
        {"99999999999", 40, true, 40, true}, {"40", 40, true, 40, false}, {"1", 0, true, 1, false},
    };
    for (const auto &c : cases) {
        const auto line = ParseGotoLine(QString::fromUtf8(c.Text), c.Lines);
        ASSERT_EQ(line.has_value(), c.Valid) << c.Text;
        if (!line)
            continue;
        EXPECT_EQ(line->Line, c.Line) << c.Text;
        EXPECT_EQ(line->Beep, c.Beep) << c.Text;
    }
}

} // namespace

namespace {

TEST(GotoWords, HitsKeepTheirLineAndColumnAndContext)
{
    const QString lf = QStringLiteral("let total = 1;\nsubTotal += total;\n");
    const QString crlf = QString(lf).replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    const QString cr = QString(lf).replace(QStringLiteral("\n"), QStringLiteral("\r"));
    // LF, CRLF and CR endings must give the same zero-based lines and columns: "total" starts at
    // column 4 of the first line.
    for (const QString &text : {lf, crlf, cr}) {
        // The search ignores case. Name is the word holding the hit, marked; DispName is the whole
        // line, marked.
        const QList<TWordHit> hits = SearchWordHits(QStringLiteral("TOTAL"), text);
        ASSERT_EQ(hits.size(), 3);
        const int lines[] = {0, 1, 1}, columns[] = {4, 3, 12};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(hits[i].Line, lines[i]) << i;
            EXPECT_EQ(hits[i].Column, columns[i]) << i;
        }
        EXPECT_EQ(hits[1].Name, QStringLiteral("sub<b>Total</b>"));
        EXPECT_EQ(hits[1].DispName, QStringLiteral("sub<b>Total</b> += total;"));
        EXPECT_EQ(hits[2].DispName, QStringLiteral("subTotal += <b>total</b>;"));
    }
    // A character whose lower case is longer does not shift later hits.
    const QList<TWordHit> dotted = SearchWordHits(QStringLiteral("x"), QStringLiteral("\u0130\u0130 x"));
    ASSERT_EQ(dotted.size(), 1);
    EXPECT_EQ(dotted[0].Column, 3);
    EXPECT_EQ(dotted[0].Name, QStringLiteral("<b>x</b>"));
}

TEST(GotoWords, OverlappingHitsLimitsCutsAndEscapes)
{
    // Hits may overlap: "aa" in "aaaa" is found at 0, 1 and 2.
    EXPECT_EQ(SearchWordHits(QStringLiteral("aa"), QStringLiteral("aaaa")).size(), 3);
    EXPECT_TRUE(SearchWordHits(QString(), QStringLiteral("abc")).isEmpty());
    QString many;
    for (int i = 0; i < 150; ++i)
        many += QStringLiteral("total%1\n").arg(i);
    const QList<TWordHit> hits = SearchWordHits(QStringLiteral("total"), many);
    ASSERT_EQ(hits.size(), GotoSymbolRowLimit);
    EXPECT_EQ(hits.back().Line, 100);
    const QString longWord = QString(35, u'a') + QStringLiteral("X") + QString(35, u'b');
    const QList<TWordHit> cut = SearchWordHits(QStringLiteral("x"), QStringLiteral("<p>") + longWord + QString(50, u' ') + QStringLiteral("&"));
    ASSERT_EQ(cut.size(), 1);
    // In Name the word is cut to 30 characters on each side of the hit, with "..." at both cuts.
    EXPECT_EQ(cut[0].Name, QStringLiteral("...") + QString(30, u'a') + QStringLiteral("<b>X</b>") + QString(30, u'b') + QStringLiteral("..."));
    // DispName escapes "<p>" and keeps up to 40 characters on each side: the 38 before the hit fit
    // whole, while after it 35 "b" and 5 spaces are kept, then "...".
    EXPECT_EQ(cut[0].DispName, QStringLiteral("&lt;p&gt;") + QString(35, u'a') + QStringLiteral("<b>X</b>") +
                                   QString(35, u'b') + QString(5, u' ') + QStringLiteral("..."));
    const QList<TWordHit> longLine = SearchWordHits(QStringLiteral("x"), QString(45, u'.') + QStringLiteral("x"));
    ASSERT_EQ(longLine.size(), 1);
    // Forty-five dots before the hit exceed the 40 kept, so the start is cut and marked with
    // "...".
    EXPECT_EQ(longLine[0].DispName, QStringLiteral("...") + QString(40, u'.') + QStringLiteral("<b>x</b>"));
}

} // namespace
