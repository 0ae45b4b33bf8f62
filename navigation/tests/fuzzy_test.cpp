// Fuzzy scoring and marking: the worked examples, the marking of long queries
// against a plain recursive search, and HTML rows of names holding markup.
#include "fuzzy.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <chrono>

namespace {

// One worked example: the query, the path, the score FuzzyPathScore must give and the marked text
// HighlightFuzzyMatch must give. Score is long double so sums like 25 + 5/18 + 3 + 0.5 are written
// exactly.
struct TScoreCase
{
    const char *Query, *Path;
    long double Score;
    const char *Highlight; // nullptr: not checked
};

TEST(FuzzyScore, WorkedExamples)
{
    // Letter case costs points: "A.php" against "a.php" gets 30 where "a.php" gets 125, yet both
    // mark the whole name. "zab" in "abc" cannot be placed and scores 0, and so does the empty
    // query.
    const TScoreCase cases[] = {
        {"a.php", "a.php", 125, "<b>a.php</b>"},
        {"A.php", "a.php", 30, "<b>a.php</b>"},
        {"geo", "www\\engine\\lib\\geolocation.php", 11.05L, "www\\engine\\lib\\<b>geo</b>location.php"},
        {"geo", "geolocation.php", 12.1L, "<b>geo</b>location.php"},
        {"index", "index.php", 25 + 5.0L / 18 + 3 + 0.5L, "<b>index</b>.php"},
        {"mainform", "src/MainForm.js", 64 + 8.0L / 30 + 2 + 0.5L, "src/<b>MainForm</b>.js"},
        {"idx", "src\\Index.php", 1 + 1.0L / 26 + 1 + 1.0L / 16 + 1 + 1.0L / 12, "src\\<b>I</b>n<b>d</b>e<b>x</b>.php"},
        {"ab cd", "ab xcd", 4 + 1.0L / 6 + 3 + 0.5L, "<b>ab </b>x<b>cd</b>"},
        {"zab", "abc", 0, nullptr},
        // A camel-case hump starts and ends pieces.
        {"form", "mainFormView", 16 + 4.0L / 12 / 2 + 1 + 0.5L, "main<b>Form</b>View"},
        {"", "abc", 0, "abc"},
    };
    for (const TScoreCase &c : cases) {
        const QString q = QString::fromUtf8(c.Query), p = QString::fromUtf8(c.Path);
        // Both sides are narrowed to double, and 1e-12 absorbs rounding of the fractional terms.
        EXPECT_NEAR(static_cast<double>(FuzzyPathScore(q, p)), static_cast<double>(c.Score), 1e-12) << c.Query << " / " << c.Path;
        if (c.Highlight)
            EXPECT_EQ(HighlightFuzzyMatch(q, p), QString::fromUtf8(c.Highlight)) << c.Query << " / " << c.Path;
    }
}

TEST(FuzzyScore, UnplacedQueryLeavesTextUnchangedOrEmpty)
{
    EXPECT_EQ(HighlightFuzzyMatch(QStringLiteral("qz"), QStringLiteral("abc")), QStringLiteral("abc"));
    // With false as the third argument an unplaced query gives an empty string, the same split as
    // TopLevel in PlainHighlight below.
    EXPECT_EQ(HighlightFuzzyMatch(QStringLiteral("qz"), QStringLiteral("abc"), false), QString());
    // A "/" in the query finds only a "\" in the text.
    EXPECT_EQ(HighlightFuzzyMatch(QStringLiteral("c/m"), QStringLiteral("src/m")), QStringLiteral("src/m"));
    EXPECT_EQ(HighlightFuzzyMatch(QStringLiteral("c/m"), QStringLiteral("src\\m")), QStringLiteral("sr<b>c\\m</b>"));
}

// Placing and accepting differ on the empty query: it is no match here, although the highlight
// leaves the text as it is. "ca" fails because query letters must appear in order.
TEST(FuzzyScore, Matches)
{
    const struct
    {
        const char *Query, *Path;
        bool Expected;
    } cases[] = {
        {"a c", "abc", true}, {"ca", "abc", false},         {"", "abc", false},
        {"a", "", false},     {"SRC/m", "src\\Main", true}, {"mf", "src/MainForm.js", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FuzzyPathMatches(QString::fromUtf8(c.Query), QString::fromUtf8(c.Path)), c.Expected) << c.Query << " in " << c.Path;
}

// The marking as first described: the plain recursion, exponential but exact.
QString PlainHighlight(QString Query, const QString &Text, bool TopLevel)
{
    // A slash in the query can then only meet a backslash in the text, while the marked piece
    // copies the text's own character.
    Query.replace(u'/', u'\\');
    const QString t = Text.toLower();
    // Longest prefix first, at its first place in the lower-cased text. For "ab cd" in "ab xcd",
    // "ab cd" and "ab c" fail, "ab " is found at 0, then "cd" is placed in "xcd" at 1, giving
    // "<b>ab </b>x<b>cd</b>".
    for (qsizetype n = Query.size(); n >= 1; --n) {
        const qsizetype p = t.indexOf(Query.left(n).toLower());
        if (p < 0)
            continue;
        const QString rest = Query.mid(n), tail = Text.mid(p + n);
        // A nested call returns an empty string when the rest cannot be placed, so the loop falls
        // back to the next shorter prefix.
        const QString marked = rest.isEmpty() ? tail : PlainHighlight(rest, tail, false);
        if (rest.isEmpty() || !marked.isEmpty())
            return Text.left(p) + QStringLiteral("<b>") + Text.mid(p, n) + QStringLiteral("</b>") + marked;
    }
    // An empty query skips the loop, so at the top the text comes back unchanged.
    return TopLevel ? Text : QString();
}

TEST(FuzzyHighlight, EqualsThePlainRecursionOnSmallCases)
{
    // A fixed seed makes the 3000 pairs the same on every run, so a printed failure can be
    // repeated.
    QRandomGenerator random(46);
    const QString alphabet = QStringLiteral("abAB/\\ .");
    auto word = [&](int Max) {
        QString s;
        const int n = static_cast<int>(random.bounded(Max + 1));
        for (int i = 0; i < n; ++i)
            s += alphabet[random.bounded(static_cast<int>(alphabet.size()))];
        return s;
    };
    // Queries up to 6 and texts up to 14 characters keep the exponential reference fast.
    for (int i = 0; i < 3000; ++i) {
        const QString q = word(6), t = word(14);
        ASSERT_EQ(HighlightFuzzyMatch(q, t), PlainHighlight(q, t, true)) << q.toStdString() << " / " << t.toStdString();
    }
}

TEST(FuzzyHighlight, LongQueryFinishesQuickly)
{
    // Every letter is found but the last: the plain recursion tries every split.
    const QString text = QString(200, u'a') + QStringLiteral("x");
    // "b" occurs nowhere in the text, so no placement exists.
    const QString query = QString(199, u'a') + QStringLiteral("ab");
    const auto start = std::chrono::steady_clock::now();
    const QString marked = HighlightFuzzyMatch(query, text);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(marked, text);
    // A generous bound: the exponential search would not end in a lifetime.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(took).count(), 20);

    const QString longQuery = QString(200, u'a');
    EXPECT_EQ(HighlightFuzzyMatch(longQuery, text), QStringLiteral("<b>") + QString(200, u'a') + QStringLiteral("</b>x"));
}

// The name's own "<", ">" and "&" are escaped while the marking tags stay real; an unplaced query
// still yields the escaped text.
TEST(FuzzyHighlight, HtmlRowsShowMarkupInNamesLiterally)
{
    const struct
    {
        const char *Query, *Text, *Html;
    } cases[] = {
        {"b", "<b>.php", "&lt;<b>b</b>&gt;.php"},
        {"a&b", "a&b.txt", "<b>a&amp;b</b>.txt"},
        {"at", "x@y&at.js", "x@y&amp;<b>at</b>.js"},
        {"q", "<i>", "&lt;i&gt;"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HighlightFuzzyMatchHtml(QString::fromUtf8(c.Query), QString::fromUtf8(c.Text)), QString::fromUtf8(c.Html)) << c.Text;
}

} // namespace
