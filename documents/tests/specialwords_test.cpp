// The matching words of a document by type and settings.
#include "collapsibletags.h"
#include "constants.h"
#include "parsedsource.h"
#include "specialwords.h"

namespace {

// Collects the Word of each registration in list order; with OnlyTags set, only those whose
// Dimension is 1, which is how the tests pick out the tag registrations from the rest.
QStringList Words(const QList<TSpecialWordReg> &L, bool OnlyTags = false)
{
    QStringList w;
    for (const TSpecialWordReg &r : L)
        if (!OnlyTags || r.Dimension == 1)
            w << r.Word;
    return w;
}

// Each tag pairs a name with a number; br (0) and p (3) appear in neither expected list of the
// first test, while the 1-tagged ones are the candidates.
QList<TMarkupProfileTag> Tags()
{
    return {{QStringLiteral("svg"), 1},  {QStringLiteral("g"), 1},    {QStringLiteral("circle"), 1},
            {QStringLiteral("defs"), 1}, {QStringLiteral("style"), 1}, {QStringLiteral("div"), 1},
            {QStringLiteral("br"), 0},   {QStringLiteral("p"), 3},    {QStringLiteral("script"), 1},
            {QStringLiteral("span"), 1}};
}

} // namespace

TEST(SpecialWords, SvgRegistersOnlyItsFourNonCollapsibleTags)
{
    // Points the collapsible-tag setting at a path that does not exist, so the expected lists do
    // not depend on a file on the machine; the argument-less call at the end resets it for later
    // tests.
    ResetCollapsibleTags(QStringLiteral("/nonexistent.ini"));
    TSpecialWordsInput in;
    in.DocType = dtSVG;
    in.HighlightTokens = true;
    in.Tags = Tags();
    const QList<TSpecialWordReg> w = BuildSpecialWords(in);
    // Of the 1-tagged tags, SVG leaves out circle and span, and script shows up only as its
    // closing and opening pieces, placed after div.
    EXPECT_EQ(Words(w, true), (QStringList{"svg", "g", "defs", "style", "div", "</script>", "<script"}));
    // An HTML page registers every paired tag.
    in.DocType = dtHTML;
    // HTML keeps circle and span as well; span, last in Tags(), comes after the script pieces.
    EXPECT_EQ(Words(BuildSpecialWords(in), true),
              (QStringList{"svg", "g", "circle", "defs", "style", "div", "</script>", "<script", "span"}));
    ResetCollapsibleTags();
}

TEST(SpecialWords, PhpWithOnlyCodeFoldingFoldsBracesAndPhpBlocks)
{
    TSpecialWordsInput in;
    in.DocType = dtPHP;
    in.CodeCollapse2 = true;
    const QList<TSpecialWordReg> w = BuildSpecialWords(in);
    for (const TSpecialWordReg &r : w)
        EXPECT_FALSE(r.Highlight) << r.Word.toStdString();
    // Three brace pairs, each listed closing first, then "?>" followed by its two openings;
    // MatchWith holds the list index of the partner, e.g. "{" at 1 pairs with "}" at 0 and "<?php"
    // at 8 with "?>" at 6.
    EXPECT_EQ(Words(w), (QStringList{"}", "{", "}", "{", "}", "{", "?>", "<?", "<?php"}));
    EXPECT_EQ(w[0].Token, QStringLiteral("tphpsymbol"));
    EXPECT_TRUE(w[1].Collapse);
    EXPECT_EQ(w[1].MatchWith, 0);
    EXPECT_EQ(w[8].Kind, 4);
    EXPECT_EQ(w[8].MatchWith, 6);
    // Everything off: nothing.
    in.CodeCollapse2 = false;
    EXPECT_TRUE(BuildSpecialWords(in).isEmpty());
    // Markdown never has any.
    in.DocType = dtMarkdown;
    in.HighlightBrackets = true;
    EXPECT_TRUE(BuildSpecialWords(in).isEmpty());
}

TEST(SpecialWords, BracketHighlightingOfAllClassesWithoutCollapseForTsymbol)
{
    TSpecialWordsInput in;
    in.DocType = dtJavaScript;
    in.HighlightBrackets = true;
    in.CodeCollapse2 = true;
    const QList<TSpecialWordReg> w = BuildSpecialWords(in);
    // With both options on, JavaScript yields 42 registrations.
    EXPECT_EQ(w.size(), 7 * 3 * 2);
    for (const TSpecialWordReg &r : w) {
        // Only braces collapse, and only for token classes other than "tsymbol"; every other word
        // never collapses.
        EXPECT_EQ(r.Collapse, r.Word == QLatin1String("{") || r.Word == QLatin1String("}") ? r.Token != "tsymbol"
                                                                                           : false)
            << r.Token.toStdString() << r.Word.toStdString();
        EXPECT_TRUE(r.Highlight);
    }
}

TEST(SpecialWords, UnknownTokenClassesAreNotRegistered)
{
    auto parser = LoadDataParser(QStringLiteral("PHPParser.dat"));
    ASSERT_TRUE(parser);
    TEasyEditSource src;
    src.SetParser(parser.get());
    TSpecialWordsInput in;
    in.DocType = dtPHP;
    in.CodeCollapse2 = true;
    // The returned ids follow the registration order; a token class the loaded parser lacks gets
    // -1.
    const QList<int> ids = ApplySpecialWords(src, BuildSpecialWords(in));
    // "tphpsymbol" and "tphptag" exist, "tjssymbol2" too; "trbsymbol" does not.
    EXPECT_GE(ids[0], 0);
    EXPECT_GE(ids[6], 0);
    EXPECT_EQ(ids[4], -1);
    EXPECT_EQ(ids[5], -1);
    src.SetParser(nullptr);
}
