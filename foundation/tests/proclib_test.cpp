/*
 * Tests string helpers against literal expected values: splitting and joining string lists,
 * sorting index ranges without regard to letter case, picking a filter entry by extension,
 * capitalizing words, building and re-casing HTML tag text, and forming specification page
 * addresses. Tables of cases are looped with the input streamed into each failure message, so a
 * failing row names itself. Tests share no state; each builds its own strings.
 */
#include "myunicode.h"
#include "proclib.h"

#include <gtest/gtest.h>

namespace {

// SplitByChar drops only a trailing empty piece: ",a,,b," gives four pieces, not five, while inner
// empty pieces stay; "," gives one empty piece and "" gives none.
TEST(SplitByChar, NoEmptyLastPiece)
{
    const struct {
        const char *text;
        QStringList expected;
    } cases[] = {
        {",a,,b,", {"", "a", "", "b"}},
        {"", {}},
        {",", {""}},
        {"a", {"a"}},
        {"a,,", {"a", ""}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SplitByChar(c.text, u','), c.expected) << c.text;
    // Unlike SplitByChar, SplitByString keeps the trailing empty piece, so "a::b::" gives three
    // pieces; an empty separator returns the whole text as one piece.
    EXPECT_EQ(SplitByString("a::b::", "::"), QStringList({"a", "b", ""}));
    EXPECT_EQ(SplitByString("a::b", ""), QStringList({"a::b"}));
    EXPECT_EQ(JoinStringArray({"a", "", "b"}, ", "), QStringLiteral("a, , b"));
    // Joining no items yields empty text.
    EXPECT_EQ(JoinStringArray({}, ", "), QString());
    EXPECT_TRUE(StringArrayContains({"a", "b"}, "b"));
    // Lookup is case-sensitive: "B" is not found among "a" and "b".
    EXPECT_FALSE(StringArrayContains({"a", "b"}, "B"));
}

TEST(SortNoCase, AsciiLettersFoldedOrdinalOtherwise)
{
    QStringList items{"banana", "Apple", "cherry", "apricot", "_x", "Zed", "[", "\u00e9t\u00e9", "Eve"};
    // The range is inclusive at both ends, so the last index is size minus one.
    SortStringArrayNoCase(items, 0, int(items.size()) - 1);
    // "[" and "_" lie between "Z" and "a" by code, but letters are folded to
    // lower case first, so they sort before every letter; "\u00e9" is no
    // ASCII letter and sorts last.
    EXPECT_EQ(items, QStringList({"[", "_x", "Apple", "apricot", "banana", "cherry", "Eve", "Zed",
                                  "\u00e9t\u00e9"}));

    QStringList part{"d", "c", "b", "a"};
    // Only indexes 1 to 2 are sorted; "d" and "a" at the ends keep their places.
    SortStringListNoCase(part, 1, 2); // only the middle range
    EXPECT_EQ(part, QStringList({"d", "b", "c", "a"}));

    QStringList empty;
    // An empty list with the range 0 to -1 must come back unchanged.
    SortStringArrayNoCase(empty, 0, -1);
    EXPECT_TRUE(empty.isEmpty());
    QStringList one{"x"};
    SortStringListNoCase(one, 0, 0);
    EXPECT_EQ(one, QStringList({"x"}));

    QStringList many;
    // Since 7919 is prime and does not divide 500, i*7919 mod 500 visits each of 0..499 once (i=1
    // gives 419). Zero-padding to three digits makes text order match number order, so after
    // sorting each position must hold its own index.
    for (int i = 0; i < 500; ++i)
        many << QString::number((i * 7919) % 500).rightJustified(3, u'0');
    SortStringListNoCase(many, 0, int(many.size()) - 1);
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(many[i].toInt(), i);
}

TEST(BarList, FilterEntryOfExtension)
{
    // The filter alternates a description and its masks, and results count entries from 1: ".css"
    // matches the second entry, unknown ".php" falls back to 1, and "" or "*" pick the third
    // entry, whose mask is "*".
    const QString filter = QStringLiteral("HTML|*.htm;*.html|CSS|*.css|All|*");
    const struct {
        const char *item;
        int expected;
    } cases[] = {
        {".css", 2}, {".html", 1}, {".htm", 1}, {".php", 1}, {"", 3}, {"*", 3},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BarListIndexOf(c.item, filter), c.expected) << c.item;
    EXPECT_EQ(BarListIndexOf("", "A|*.a|B|*.b"), 2);  // no one-character mask: the last entry
    EXPECT_EQ(BarListIndexOf(".b", "A|*.a|B|*.b"), 2);
    // With an empty filter the result is still 1.
    EXPECT_EQ(BarListIndexOf(".x", ""), 1);
}

TEST(CapitalizeWords, SeparatorsStartWords)
{
    // Outer spaces are trimmed, each word's first letter is raised and the rest lowered, so
    // "WORLD" becomes "World" and "-wide" becomes "-Wide".
    EXPECT_EQ(CapitalizeWords(QStringLiteral("  hello WORLD-wide web.site  ")),
              QStringLiteral("Hello World-Wide Web.Site"));
    EXPECT_EQ(CapitalizeWords(QStringLiteral(" x ")), QStringLiteral("X"));
    EXPECT_EQ(CapitalizeWords(QString()), QString());
    EXPECT_EQ(CapitalizeWords(QStringLiteral("a(b)c|d@e?f\ng")), QStringLiteral("A(B)C|D@E?F\nG"));
    EXPECT_EQ(CapitalizeWords(QString::fromUtf8("\u00c9COLE \u00e9t\u00e9")), QString::fromUtf8("\u00c9cole \u00c9t\u00e9"));
    EXPECT_EQ(CapitalizeWords(QStringLiteral("ab_cd")), QStringLiteral("Ab_cd")); // "_" is no separator

    const QString seps = QStringLiteral(".-/\\,\"';:()[]<>+=&!*|%~@?\n\r");
    // Guards the literal itself, so a dropped character fails here before the loop can pass with
    // fewer checks.
    ASSERT_EQ(seps.size(), 27);
    for (QChar c : seps)
        EXPECT_TRUE(IsCapitalizeSeparator(c)) << int(c.unicode());
    // The space is not among the characters IsCapitalizeSeparator accepts, though CapitalizeWords
    // still starts a word after one.
    for (QChar c : QStringLiteral(" _a#$^{}"))
        EXPECT_FALSE(IsCapitalizeSeparator(c)) << int(c.unicode());
}

TEST(TagText, AttributesAndClosing)
{
    QString tag = QStringLiteral("<img");
    AddAttr(tag, "src", "a.png");
    // An empty value adds nothing, so no alt attribute appears; true in CloseTagText gives " />",
    // false gives ">".
    AddAttrIfSet(tag, "alt", "");
    AddAttrIfSet(tag, "title", "T");
    CloseTagText(tag, true);
    EXPECT_EQ(tag, QStringLiteral("<img src=\"a.png\" title=\"T\" />"));
    QString plain = QStringLiteral("<br");
    CloseTagText(plain, false);
    EXPECT_EQ(plain, QStringLiteral("<br>"));

    // AddAttrToEither takes the value before the name; false puts the attribute on the first tag,
    // true on the second, and an empty value lands on the second tag even when the flag is false.
    const struct {
        bool flag;
        const char *value, *a, *b;
    } cases[] = {
        {false, "v", "<a x=\"v\"", "<b"},
        {true, "v", "<a", "<b x=\"v\""},
        {false, "", "<a", "<b x=\"\""},
    };
    for (const auto &c : cases) {
        QString a = QStringLiteral("<a"), b = QStringLiteral("<b");
        AddAttrToEither(a, b, c.flag, c.value, "x");
        EXPECT_EQ(a, QString(c.a));
        EXPECT_EQ(b, QString(c.b));
    }
}

TEST(TagText, CaseOfNamesKeepsDoubleQuotedValues)
{
    // Double-quoted values keep their case, while single-quoted and unquoted values change along
    // with attribute names; tag-name functions change only the name, and comments, "<%" and "<?"
    // blocks stay as they are.
    const struct {
        const char *in, *upperAttrs, *upperName;
    } cases[] = {
        {"<img src=\"a.png\" alt='x'>", "<IMG SRC=\"a.png\" ALT='X'>", "<IMG src=\"a.png\" alt='x'>"},
        {"<div class=\"Box\">", "<DIV CLASS=\"Box\">", "<DIV class=\"Box\">"},
        {"<br/>", "<BR/>", "<BR/>"},
        {"<a href=\"X\" title=x>", "<A HREF=\"X\" TITLE=X>", "<A href=\"X\" title=x>"},
        {"<a\nhref=\"Up\" id=\"i\">", "<A\nHREF=\"Up\" ID=\"i\">", "<A\nhref=\"Up\" id=\"i\">"},
        {"<a title=\"open", "<A TITLE=\"open", "<A title=\"open"},
        {"<!-- keep me -->", "<!-- keep me -->", "<!-- keep me -->"},
        {"<% code %>", "<% code %>", "<% code %>"},
        {"<?php echo $x ?>", "<?php echo $x ?>", "<?php echo $x ?>"},
        {"<p \u00e9>", "<P \u00e9>", "<P \u00e9>"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(UpperCaseAttrNames(c.in), QString(c.upperAttrs)) << c.in;
        EXPECT_EQ(UpperCaseTagName(c.in), QString(c.upperName)) << c.in;
        // The round trip is compared in lower case because upper-casing loses the case of unquoted
        // and single-quoted values.
        EXPECT_EQ(LowerCaseAttrNames(UpperCaseAttrNames(c.in)).toLower(), QString(c.in).toLower());
    }
    EXPECT_EQ(LowerCaseTagName(QStringLiteral("<DIV CLASS=\"A\">")), QStringLiteral("<div CLASS=\"A\">"));
    EXPECT_EQ(LowerCaseAttrNames(QStringLiteral("<DIV CLASS=\"A\" ID='B'>")),
              QStringLiteral("<div class=\"A\" id='b'>"));
}

TEST(TagText, DocumentCaseLeavesScriptsCommentsAndBlocks)
{
    // The script body holds "<B" and "<P>" text, and the comment, PHP and ASP blocks hold tag-like
    // text; every expected result keeps all of these unchanged.
    const QString doc = QStringLiteral(
        "<HTML><Body Class=\"Main\">Text <B>bold</B>\n"
        "<Script Type=\"text/javascript\">if (a<B && c>D) { X(\"<P>\"); }</SCRIPT>\n"
        "<!-- <DIV> Comment --><?PHP Echo '<TD>'; ?><% Response %>\n"
        "<Img Src=\"Pic.PNG\" Alt='Hi'></Body></HTML>");
    const struct {
        bool upper, namesOnly;
        const char *expected;
    } cases[] = {
        {false, false,
         "<html><body class=\"Main\">Text <b>bold</b>\n"
         "<script type=\"text/javascript\">if (a<B && c>D) { X(\"<P>\"); }</script>\n"
         "<!-- <DIV> Comment --><?PHP Echo '<TD>'; ?><% Response %>\n"
         "<img src=\"Pic.PNG\" alt='hi'></body></html>"},
        {true, false,
         "<HTML><BODY CLASS=\"Main\">Text <B>bold</B>\n"
         "<SCRIPT TYPE=\"text/javascript\">if (a<B && c>D) { X(\"<P>\"); }</SCRIPT>\n"
         "<!-- <DIV> Comment --><?PHP Echo '<TD>'; ?><% Response %>\n"
         "<IMG SRC=\"Pic.PNG\" ALT='HI'></BODY></HTML>"},
        {false, true,
         "<html><body Class=\"Main\">Text <b>bold</b>\n"
         "<script Type=\"text/javascript\">if (a<B && c>D) { X(\"<P>\"); }</script>\n"
         "<!-- <DIV> Comment --><?PHP Echo '<TD>'; ?><% Response %>\n"
         "<img Src=\"Pic.PNG\" Alt='Hi'></body></html>"},
        {true, true,
         "<HTML><BODY Class=\"Main\">Text <B>bold</B>\n"
         "<SCRIPT Type=\"text/javascript\">if (a<B && c>D) { X(\"<P>\"); }</SCRIPT>\n"
         "<!-- <DIV> Comment --><?PHP Echo '<TD>'; ?><% Response %>\n"
         "<IMG Src=\"Pic.PNG\" Alt='Hi'></BODY></HTML>"},
    };
    // upper picks the direction; namesOnly limits the change to tag names and leaves attribute
    // names alone.
    for (const auto &c : cases)
        EXPECT_EQ(ConvertTagCase(doc, c.upper, c.namesOnly), QString(c.expected))
            << c.upper << c.namesOnly;
}

TEST(TagText, DocumentCaseEdges)
{
    // "bold" lies between tags, so the text stays; only tags change.
    EXPECT_EQ(ConvertTagCase(QStringLiteral("a <B>b</B> c"), false, false), QStringLiteral("a <b>b</b> c"));
    // An unterminated tag runs to the end of the text.
    EXPECT_EQ(ConvertTagCase(QStringLiteral("x <DIV Class"), false, false), QStringLiteral("x <div class"));
    // An unterminated block ends after its first characters; the scan goes on.
    EXPECT_EQ(ConvertTagCase(QStringLiteral("<?PHP <B>"), false, false), QStringLiteral("<?PHP <b>"));
    EXPECT_EQ(ConvertTagCase(QStringLiteral("<!-- <B>"), false, false), QStringLiteral("<!-- <b>"));
    // Inside an unclosed script nothing changes.
    EXPECT_EQ(ConvertTagCase(QStringLiteral("<SCRIPT><B>"), false, false), QStringLiteral("<script><B>"));
    // Empty input gives empty output in any mode.
    EXPECT_EQ(ConvertTagCase(QString(), true, true), QString());
}

TEST(TagText, SpecificationPageAddress)
{
    // An element name maps to a page named after it with a matching anchor; an empty name gives
    // the overview page's contents anchor.
    EXPECT_TRUE(HtmlSpecPageUrl("table").endsWith(
        "/html5/spec-author-view/the-table-element.html#the-table-element"));
    EXPECT_TRUE(HtmlSpecPageUrl("").endsWith("/html5/spec-author-view/Overview.html#contents"));
    EXPECT_TRUE(HtmlSpecPageUrl("").startsWith("https://"));
    // A hostile name cannot leave the page's path.
    const QString odd = HtmlSpecPageUrl("../x?y#z");
    // Neither a parent step nor a query mark from the name may survive into the address.
    EXPECT_FALSE(odd.contains("../"));
    EXPECT_FALSE(odd.contains("?"));
}

} // namespace
