// Caret context: what the caret is in, in markup, CSS and style attributes,
// read alike from LF and CR LF documents.
#include "fakeview.h"
#include "langutil_caretcontext.h"
#include "langutil_scan.h"

#include <gtest/gtest.h>

namespace {

// One row of expectations for GetHtmlCaretContext; when Found is false, the fields after it are
// not checked.
struct HtmlCase
{
    const char *Name;
    const char *Text;
    // The "blank tag" pair shows its effect: at "< " a forced request finds a tag-name context and
    // an unforced one finds nothing.
    bool Forced;
    bool Found;
    int Context;
    // Kind as it comes back when the preset base is 0.
    int Kind;
    // For quoted values this includes the quotes, as in "\"em\"", while Word holds only em.
    const char *Replaced; // the text from WordStart over WordLength
    // In "partial tag name" the value is -3: "inp" starts three characters before the caret.
    int StartDelta;       // WordStart - (SelStart + 1)
    const char *Word;
    const char *TagName;
};

// Each row runs twice, once with LF and once with CR LF line breaks.
const HtmlCase HtmlCases[] = {
    {"partial tag name", "<p>\n<inp|", false, true, 1, 0, "inp", -3, "inp", "inp"},
    {"tag name before another tag", "<p>\n<inp| <b>", false, true, 1, 4, "inp", -3, "inp", "inp"},
    {"closing tag name", "<div>\n</di|", false, true, 4, 4, "di", -2, "di", "di"},
    {"closing tag name before >", "<div>\n</di|>", false, true, 5, 4, "di", -2, "di", "di"},
    {"blank after a complete attribute", "<a href=\"x\" |>", false, true, 2, 1, "", 0, "", "a"},
    {"blank after the tag name", "<input |>", false, true, 2, 1, "", 0, "", "input"},
    {"second class name", "<p class=\"a b|c\">", false, true, 3, 0, "bc", -1, "bc", "p"},
    {"empty quoted value", "<input type=\"|\">", false, true, 3, 2, "\"\"", -1, "", "input"},
    {"quoted value with text", "<input type=\"em|\">", false, true, 3, 2, "\"em\"", -3, "em", "input"},
    {"selection inside a value", "<input title=\"a [bc] d\">", false, true, 3, 0, "bc", 0, "", "input"},
    {"empty unquoted value", "<input type=|>", false, true, 3, 2, "", 0, "", "input"},
    {"attribute name before =", "<a ti|tle=\"x\">", false, true, 2, 0, "title", -2, "title", "a"},
    {"attribute name alone", "<input dis|>", false, true, 2, 1, "dis", -3, "dis", "input"},
    {"attribute name before a quote", "<input ti|\"x\">", false, true, 2, 3, "ti", -2, "ti", "input"},
    {"after attribute name and =", "<input type= |>", false, true, 3, 2, "", 0, "", "input"},
    {"inside a comment", "<!-- <inp| -->", false, false, 0, 0, "", 0, "", ""},
    {"outside any tag", "<p>text |</p>", false, false, 0, 0, "", 0, "", ""},
    {"blank tag forced", "<p>< |", true, true, 1, 0, " ", -1, "", ""},
    {"blank tag not forced", "<p>< |", false, false, 0, 0, "", 0, "", ""},
    {"empty text", "  |", true, false, 0, 0, "", 0, "", ""},
    {"> in a quoted value", "<a title=\"a>b\" hr|>", false, true, 2, 1, "hr", -2, "hr", "a"},
};

class HtmlContext : public ::testing::TestWithParam<std::tuple<HtmlCase, bool>> {};

TEST_P(HtmlContext, Case)
{
    const auto &[c, crlf] = GetParam();
    SCOPED_TRACE(c.Name);
    // The third argument picks CR LF breaks, so both forms of each text are compared against the
    // same expected positions.
    FakeView view(QString::fromUtf8(c.Text), false, crlf);
    THtmlCaretContext ctx;
    // Kind is a base that the found kind is added to; 0 leaves the raw numbers that the table
    // lists.
    ctx.Kind = 0;
    ASSERT_EQ(GetHtmlCaretContext(view, c.Forced, ctx), c.Found);
    if (!c.Found)
        return;
    EXPECT_EQ(ctx.Context, c.Context);
    EXPECT_EQ(ctx.Kind, c.Kind);
    // CopyText takes the 1-based WordStart, so this shows the exact span that a completion would
    // replace.
    EXPECT_EQ(CopyText(view.Text(), ctx.WordStart, ctx.WordLength), QString::fromUtf8(c.Replaced));
    // SelStart + 1 is the caret as a 1-based position, the same counting that WordStart uses.
    EXPECT_EQ(ctx.WordStart - (view.SelStart() + 1), c.StartDelta);
    // Word is checked only where the case gives one; "selection inside a value" expects Replaced
    // "bc" but leaves Word unchecked.
    if (*c.Word) {
        EXPECT_EQ(ctx.Word, QString::fromUtf8(c.Word));
    }
    EXPECT_EQ(ctx.TagName, QString::fromUtf8(c.TagName));
    EXPECT_EQ(ctx.LineOffset, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, HtmlContext, ::testing::Combine(::testing::ValuesIn(HtmlCases), ::testing::Bool()));

// The partial tag name yields kind 0 with base 0, so a base of 12 returning 12 shows that the
// result is added to the preset.
TEST(HtmlContextBase, KindAddsTheBase)
{
    FakeView view(QStringLiteral("<inp|"), false);
    THtmlCaretContext ctx;
    ctx.Kind = 12;
    ASSERT_TRUE(GetHtmlCaretContext(view, false, ctx));
    EXPECT_EQ(ctx.Kind, 12);
}

struct CssCase
{
    const char *Name;
    const char *Text;
    bool Forced;
    bool Found;
    int Context;
    // The expected value already includes the base, so 7 stands for a raw kind of 1 added to 6.
    int Kind; // with base 6
    const char *Replaced;
    const char *Property;
};

// The "after ;" pair shows that only a forced request opens a property context on an empty word.
const CssCase CssCases[] = {
    {"value after colon", "a{color:|}", false, true, 2, 7, "", "color"},
    {"value after colon and blank", "a {\n  color: |\n}", false, true, 2, 7, "", "color"},
    {"partial value", "a{color:re|}", false, true, 2, 7, "re", "color"},
    {"value before the next declaration", "a{color:re|;margin:0}", false, true, 2, 8, "re", "color"},
    {"partial property at the block end", "a{bor|}", false, true, 1, 6, "bor", "bor"},
    {"property directly before colon", "a{colo|r:red}", false, true, 1, 8, "color", "color"},
    {"property before blank and colon", "a{color| :red}", false, true, 1, 8, "color", "color"},
    {"property ending its line", "a {\n  colo|\n}", false, true, 1, 6, "colo", "colo"},
    {"property before an existing ;", "a{colo|;}", false, true, 1, 9, "colo", "colo"},
    {"after ; not forced", "a{color:red;|}", false, false, 0, 0, "", ""},
    {"after ; forced", "a{color:red;|}", true, true, 1, 6, "", ""},
    {"in a comment", "a{/* co| */}", false, false, 0, 0, "", ""},
    {"after a closing brace", "a{color:red} b|", false, false, 0, 0, "", ""},
    {"second rule", "a{color:red}\nb{\n  margin: |\n}", false, true, 2, 7, "", "margin"},
};

class CssContext : public ::testing::TestWithParam<std::tuple<CssCase, bool>> {};

TEST_P(CssContext, Case)
{
    const auto &[c, crlf] = GetParam();
    SCOPED_TRACE(c.Name);
    FakeView view(QString::fromUtf8(c.Text), true, crlf);
    TCssCaretContext ctx;
    ctx.Kind = 6;
    ASSERT_EQ(GetCssCaretContext(view, c.Forced, ctx), c.Found);
    if (!c.Found)
        return;
    EXPECT_EQ(ctx.Context, c.Context);
    EXPECT_EQ(ctx.Kind, c.Kind);
    EXPECT_EQ(CopyText(view.Text(), ctx.WordStart, ctx.WordLength), QString::fromUtf8(c.Replaced));
    EXPECT_EQ(ctx.PropertyName, QString::fromUtf8(c.Property));
}

INSTANTIATE_TEST_SUITE_P(Cases, CssContext, ::testing::Combine(::testing::ValuesIn(CssCases), ::testing::Bool()));

// Each text is checked with both LF and CR LF line breaks.
TEST(CssContextVar, PartialCustomPropertyInsideVar)
{
    for (bool crlf : {false, true}) {
        FakeView view(QStringLiteral("a{\n  color: var(--ma|)\n}"), true, crlf);
        TCssCaretContext ctx;
        ctx.Kind = 6;
        ASSERT_TRUE(GetCssCaretContext(view, false, ctx));
        EXPECT_TRUE(ctx.InVar);
        EXPECT_EQ(ctx.VarName, QStringLiteral("--ma"));
        // VarStart is 1-based, so one is taken off for QString::mid; the four characters must be
        // "--ma" under both line endings.
        EXPECT_EQ(view.Text().mid(ctx.VarStart - 1, 4), QStringLiteral("--ma"));
        EXPECT_EQ(ctx.VarLength, 4);
        EXPECT_EQ(ctx.Context, 2);
    }
}

// Declarations inside a style element of a page are read as CSS: "colo" before the blank gives a
// property context.
TEST(CssContextStyleBlock, PageStyleBlock)
{
    FakeView view(QStringLiteral("<html>\n<style>\np { colo| }\n</style>"), false, false);
    TCssCaretContext ctx;
    ctx.Kind = 6;
    ASSERT_TRUE(GetCssCaretContext(view, false, ctx));
    EXPECT_EQ(ctx.Context, 1);
    EXPECT_EQ(ctx.PropertyName, QStringLiteral("colo"));
}

struct StyleAttrCase
{
    const char *Name;
    const char *Value; // "|" marks the caret
    bool Found;
    int Context;
    int Kind; // with base 6
    const char *Word;
    const char *Property;
};

const StyleAttrCase StyleAttrCases[] = {
    {"partial property after ;", "color:red; mar|", true, 1, 9, "mar", ""},
    {"inside the first value", "color:re|d; margin:0", true, 2, 8, "red", "color"},
    {"right after the colon", "color:|", true, 2, 8, "", "color"},
    {"property before its colon", "col|or:red", true, 1, 8, "color", ""},
    {"next property before its colon", "color: red; margin|:0", true, 1, 8, "margin", ""},
};

TEST(StyleAttributeContext, Cases)
{
    for (const auto &c : StyleAttrCases) {
        SCOPED_TRACE(c.Name);
        QString v = QString::fromUtf8(c.Value);
        // The caret is 1-based; "col|or" gives index 3 and therefore caret 4.
        const int caret = v.indexOf(u'|') + 1;
        v.remove(u'|');
        TStyleAttributeContext ctx;
        ctx.Kind = 6;
        ctx.WordLength = v.size() + 2;
        ASSERT_EQ(GetStyleAttributeContext(v, caret, ctx), c.Found);
        EXPECT_EQ(ctx.Context, c.Context);
        EXPECT_EQ(ctx.Kind, c.Kind);
        EXPECT_EQ(ctx.Word, QString::fromUtf8(c.Word));
        EXPECT_EQ(ctx.PropertyName, QString::fromUtf8(c.Property));
    }
    // "color" has caret positions 1 to 6, so 0 before it and 7 past its end both give false.
    TStyleAttributeContext ctx;
    ctx.WordLength = 7;
    EXPECT_FALSE(GetStyleAttributeContext(QStringLiteral("color"), 0, ctx));
    ctx.WordLength = 7;
    EXPECT_FALSE(GetStyleAttributeContext(QStringLiteral("color"), 7, ctx));
}

} // namespace
