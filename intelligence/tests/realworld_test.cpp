// Real-world input from installed packages: Bootstrap's style sheet
// (libjs-bootstrap5) and Underscore's documentation page (libjs-underscore).
#include "langutil_cssitems.h"
#include "langutil_markup.h"
#include "langutil_prefixes.h"
#include "datafile.h"
#include "programfolder.h"
#include "textfile.h"

#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// The first and last tests assert on the size of the text read, so a missing package fails with a
// note naming it.
const QString BootstrapCss = QStringLiteral("/usr/share/javascript/bootstrap5/css/bootstrap.css");
const QString UnderscorePage = QStringLiteral("/usr/share/doc/libjs-underscore/index.html");

} // namespace

TEST(RealWorld, BootstrapRulesSitOnTheirBraces)
{
    const QString css = TryReadTextFile(BootstrapCss);
    ASSERT_GT(css.size(), 100000) << "libjs-bootstrap5 is one of the test packages (scripts/lib.sh)";
    TStyleSelectors rules;
    ParseStyleSelectors(css, false, rules);
    ASSERT_GT(rules.size(), 1000);
    int declarations = 0;
    for (const TStyleSelector &r : rules) {
        // StyleStart must be positive before it is used as StyleStart - 1, which would otherwise
        // be index -1.
        ASSERT_GT(r.StyleStart, 0) << qPrintable(r.Name);
        // The zero-based character at StyleStart - 1 must be the rule's "{", and the one at
        // StyleEnd - 1 its "}".
        EXPECT_EQ(css[r.StyleStart - 1], u'{') << qPrintable(r.Name);
        EXPECT_EQ(css[r.StyleEnd - 1], u'}') << qPrintable(r.Name);
        declarations += int(r.Properties.size() + r.Variables.size());
    }
    EXPECT_GT(declarations, 5000);
}

TEST(RealWorld, BootstrapClassesAgreeWithTheReferenceParser)
{
    // The reference list holds the classes a full CSS parser finds outside
    // pseudo-class arguments (made by scripts/regen-golden-intelligence).
    QFile ref(QStringLiteral(TEST_DATA_DIR "/bootstrap-classes.txt"));
    ASSERT_TRUE(ref.open(QIODevice::ReadOnly));
    // Empty lines, including the one after the final newline, are skipped.
    QSet<QString> expected;
    for (const QByteArray &line : ref.readAll().split('\n')) {
        if (!line.isEmpty())
            expected.insert(QString::fromUtf8(line));
    }
    TCSSItems items;
    // Reads the sheet from its path; only items of the class kind are compared.
    ExtractCSSItems(BootstrapCss, items, true);
    QSet<QString> found;
    for (const TCSSItem &i : items) {
        if (i.ItemType == TCSSItemType::citCSSClass)
            found.insert(i.Name);
    }
    // Both directions are checked, and each mismatch is listed, space-separated.
    const QSet<QString> missing = expected - found, extra = found - expected;
    EXPECT_TRUE(missing.isEmpty()) << qPrintable(QStringList(missing.values()).join(u' '));
    EXPECT_TRUE(extra.isEmpty()) << qPrintable(QStringList(extra.values()).join(u' '));
}

TEST(RealWorld, BootstrapPrefixizeKeepsEveryOriginalLine)
{
    const QString css = TryReadTextFile(BootstrapCss);
    ASSERT_FALSE(css.isEmpty());
    const QString rulesFile = ProgramDataFolder() + QStringLiteral("/prefixizer.ini");
    const QString out = PrefixizeCSS(css, rulesFile);
    // The output must be longer, end with the sheet's last 200 characters, and use "\n" alone for
    // line breaks.
    EXPECT_GT(out.size(), css.size());
    EXPECT_TRUE(out.endsWith(css.right(200)));
    EXPECT_FALSE(out.contains(QLatin1String("\r\n")));
    // Every line of the sheet is still there, in order, but those that held
    // an obsolete property name.
    TMemDataFile rules(rulesFile);
    QStringList obsolete;
    // Names come from the "standartize-properties" section. A line holding one of them followed by
    // ":" is not required in the output.
    rules.ReadSection(QStringLiteral("standartize-properties"), obsolete);
    const QStringList before = css.split(u'\n'), after = out.split(u'\n');
    qsizetype k = 0;
    int kept = 0;
    for (const QString &line : before) {
        bool dropped = false;
        for (const QString &name : obsolete)
            dropped = dropped || line.contains(name + QLatin1Char(':'));
        if (dropped)
            continue;
        // k only moves forward, so lines must appear in order and no output line matches twice.
        // With before [A, B] and after [X, A, Y, B], A is found at 1, k becomes 2, and B is found
        // at 3.
        while (k < after.size() && after[k] != line)
            ++k;
        ASSERT_LT(k, after.size()) << "line lost: " << qPrintable(line);
        ++k;
        ++kept;
    }
    EXPECT_GT(kept, 8000);
}

TEST(RealWorld, UnderscorePageStylesAndDivs)
{
    const QString html = TryReadTextFile(UnderscorePage);
    ASSERT_GT(html.size(), 10000) << "libjs-underscore is one of the test packages (scripts/lib.sh)";
    TStyleSelectors rules;
    GetDocumentStyleSelectors(html, false, rules);
    ASSERT_GT(rules.size(), 10);
    for (const TStyleSelector &r : rules) {
        // Start is one-based: the text at Start - 1 matches the selector's first three characters,
        // or fewer for a shorter name.
        EXPECT_EQ(html.mid(r.Start - 1, std::min<qsizetype>(3, r.Name.size())), r.Name.left(3)) << qPrintable(r.Name);
        EXPECT_EQ(html[r.StyleStart - 1], u'{');
        EXPECT_EQ(html[r.StyleEnd - 1], u'}');
    }
    // Tags are searched in a lower-cased copy, so "DIV" counts too; the search position starts at
    // 1.
    const QString lower = html.toLower();
    int divs = 0;
    int p = 1;
    TMarkupTag tag;
    while (FindNextTag(lower, p, QStringLiteral("div"), false, tag)) {
        ++divs;
        TMarkupTag closing;
        // Each div's closing tag is sought from just after its start tag, and the next search
        // resumes from that same point.
        ASSERT_TRUE(FindMatchingClosingTag(lower, tag.Position + tag.Length, QStringLiteral("div"), closing))
            << "div at " << tag.Position;
        EXPECT_EQ(closing.Name, QStringLiteral("/div"));
        p = tag.Position + tag.Length;
    }
    EXPECT_GT(divs, 5);
}
