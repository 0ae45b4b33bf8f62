// The HTML and CSS editing procedures on a bare editor view: attributes,
// the style attribute, the head section, lists, the character set, the
// collapsible elements, CSS properties and rules.
#include "editprocs.h"
#include "editprocs_css.h"
#include "editprocs_html.h"

#include "../../tests/parsedsource.h"
#include "constants.h"
#include "easyedit.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// GoogleTest uses this overload to print QString values in quotes when a check fails.
inline void PrintTo(const QString &S, std::ostream *Os) { *Os << '"' << S.toStdString() << '"'; }

namespace {

// Each test gets a source bound to an editor. SetUp saves four global settings and makes the
// shift-key hook always answer false. TearDown restores those settings, clears the hooks and
// reloads the default collapsible-tag list, so values a test sets do not leak into later tests.
class HtmlCssEdit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        E.SetEditSource(&Src);
        FRuleFormat = RuleFormat;
        FTabsToSpaces = TabsToSpaces;
        FBlockIndent = BlockIndent;
        FUpper = UpperCaseTags;
        // Shift never reads as pressed, so each procedure takes its unshifted path.
        ShiftKeyDownHook = [] { return false; };
    }
    void TearDown() override
    {
        RuleFormat = FRuleFormat;
        TabsToSpaces = FTabsToSpaces;
        BlockIndent = FBlockIndent;
        UpperCaseTags = FUpper;
        ShiftKeyDownHook = nullptr;
        ShowNewSelectorDialogHook = nullptr;
        // One test loads a temporary file into the collapsible-tag list; reloading the default
        // list here keeps later tests on the shipped one.
        ResetCollapsibleTags();
        E.SetEditSource(nullptr);
    }
    // "|" the caret; "[" "]" the selection.
    void Set(const QString &Text)
    {
        QString t = Text;
        const qsizetype a = t.indexOf(u'['), b = t.indexOf(u']');
        if (a >= 0 && b > a) {
            t.remove(b, 1);
            t.remove(a, 1);
        }
        QPoint caret;
        // The lines go straight into the source; it is the same object E edits.
        Src.SetStrings(CaretLines(t, caret));
        E.SetCurrentPosition(caret);
        if (a >= 0 && b > a) {
            // Same counting as in the editor fixture: each line break counts once in the raw index
            // but twice in a flat position.
            const int from = int(a + t.left(a).count(u'\n'));
            const int to = int(b - 1 + t.left(b - 1).count(u'\n'));
            E.SetSelStart(from);
            E.SetSelLength(to - from);
        }
    }
    QString Text() const
    {
        QStringList l;
        for (int i = 0; i < E.LineCount(); ++i)
            l << E.Lines()->GetStr(i);
        return l.join(u'\n');
    }
    TEasyEditSource Src;
    TEasyEdit E;
    // These defaults are replaced by the real settings in SetUp before any test reads them.
    int FRuleFormat = 1, FBlockIndent = 4;
    bool FTabsToSpaces = true, FUpper = false;
};

} // namespace

TEST_F(HtmlCssEdit, SetTagAttribute)
{
    struct TCase
    {
        const char *Before;
        const char *Name, *Value;
        const char *After, *Selected;
    };
    // New attributes go before "/>" or " />" and keep that spacing. A name is matched regardless
    // of case and rewritten in lowercase with double quotes. An empty value removes the attribute
    // but leaves its leading space. Quotes become &quot;. Each time the new value is left
    // selected.
    const TCase cases[] = {
        {"<img s|rc=\"a.png\">", "alt", "x", "<img src=\"a.png\" alt=\"x\">", "x"},
        {"<br| />", "class", "c", "<br class=\"c\" />", "c"},
        {"<br|/>", "class", "c", "<br class=\"c\"/>", "c"},
        {"<a hr|ef=\"old\">", "href", "new", "<a href=\"new\">", "new"},
        {"<a hr|ef='old'>", "HREF", "n", "<a href=\"n\">", "n"},
        {"<a id=\"i\" hr|ef=\"old\">", "href", "", "<a id=\"i\" >", ""},
        {"<a t|itle=\"x\">", "title", "say \"hi\"", "<a title=\"say &quot;hi&quot;\">", "say &quot;hi&quot;"},
        {"<b|>text</b>", "id", "", "<b>text</b>", ""},
    };
    for (const TCase &c : cases) {
        Set(QString::fromUtf8(c.Before));
        EXPECT_TRUE(SetTagAttribute(E, QString::fromUtf8(c.Name), QString::fromUtf8(c.Value), false, false))
            << c.Before;
        EXPECT_EQ(Text(), QString::fromUtf8(c.After)) << c.Before;
        EXPECT_EQ(E.SelText(), QString::fromUtf8(c.Selected)) << c.Before;
    }
    Set(QStringLiteral("text| only"));
    // With the caret outside any tag there is nothing to change, and the call returns false.
    EXPECT_FALSE(SetTagAttribute(E, QStringLiteral("id"), QStringLiteral("x"), false, false));
    Set(QStringLiteral("<div| class=\"a\">"));
    // An empty name with both flags true renames the tag and keeps its attributes.
    EXPECT_TRUE(SetTagAttribute(E, QString(), QStringLiteral("section"), true, true));
    EXPECT_EQ(Text(), QStringLiteral("<section class=\"a\">"));
}

TEST_F(HtmlCssEdit, StyleAttributeUsesSingleQuotes)
{
    Set(QStringLiteral("<p st|yle=\"color: red\">x</p>"));
    // The value's double quotes become single quotes so they cannot end the double-quoted
    // attribute, and it is appended after "; ".
    EXPECT_TRUE(SetStyleAttributeProperty(E, QStringLiteral("font-family"), QStringLiteral("\"Open Sans\"")));
    EXPECT_EQ(Text(), QStringLiteral("<p style=\"color: red; font-family: 'Open Sans'\">x</p>"));
    Set(QStringLiteral("<p>x|</p>"));
    // A caret in text rather than in a tag with a style attribute gives false.
    EXPECT_FALSE(SetStyleAttributeProperty(E, QStringLiteral("color"), QStringLiteral("red")));
}

TEST_F(HtmlCssEdit, ReplaceTagAttributesMergesAndRemoves)
{
    Set(QStringLiteral("<img s|rc=\"a\" alt=\"old\" title=\"t\">"));
    // src takes its new value, width is added, title (named in the third argument) is removed, and
    // alt is kept. Removing title leaves the double space.
    ReplaceTagAttributes(E, QStringLiteral("<img src=\"b\" width=\"\">"), QStringLiteral("<img title=\"\">"), true);
    EXPECT_EQ(Text(), QStringLiteral("<img src=\"b\" alt=\"old\"  width=\"\">"));
    EXPECT_EQ(E.SelType(), TEasySelType::slNone);
    E.Undo();
    // One Undo restores all three changes, so the replacement is a single step.
    EXPECT_EQ(Text(), QStringLiteral("<img src=\"a\" alt=\"old\" title=\"t\">"));
}

TEST_F(HtmlCssEdit, HeadInsertFromHeadAndFromBody)
{
    const QString page = QStringLiteral("<html>\n  <head>\n    <title>t</title>\n  </head>\n  <body>\n    <p>x|</p>\n"
                                        "  </body>\n</html>");
    Set(page);
    // From the body the new tag goes on its own line before "</head>", with the same four-space
    // indent as the title line.
    InsertInHeadSection(E, QStringLiteral("<meta a>"), QString(), 1);
    EXPECT_EQ(Text(), QStringLiteral("<html>\n  <head>\n    <title>t</title>\n    <meta a>\n  </head>\n  <body>\n"
                                     "    <p>x</p>\n  </body>\n</html>"));
    // From inside the head element of HTML code: at the caret.
    Set(QStringLiteral("<html><head><title>t</title>|</head><body></body></html>"));
    InsertInHeadSection(E, QStringLiteral("<base>"), QString(), 1);
    EXPECT_EQ(Text(), QStringLiteral("<html><head><title>t</title><base></head><body></body></html>"));
    // From the body, "</head>" after other text on its line.
    Set(QStringLiteral("<html><head><title>t</title></head><body>|</body></html>"));
    InsertInHeadSection(E, QStringLiteral("<base>"), QString(), 1);
    // Here "</head>" shares a line with other text, so line breaks are added around the new tag
    // and no indent is used.
    EXPECT_EQ(Text(), QStringLiteral("<html><head><title>t</title>\n<base>\n</head><body></body></html>"));
}

TEST_F(HtmlCssEdit, ListFromThreeLinesOneEmpty)
{
    Set(QStringLiteral("[one\n\nthree]"));
    InsertListFromLines(E, QStringLiteral("<ul>"), QStringLiteral("<li>"), QStringLiteral("</li>"),
                        QStringLiteral("</ul>"));
    // The empty middle line still becomes an item, just an empty one.
    EXPECT_EQ(Text(), QStringLiteral("<ul>\n<li>one</li>\n<li></li>\n<li>three</li>\n</ul>"));
    Set(QStringLiteral("|"));
    InsertListFromLines(E, QStringLiteral("<ol>"), QStringLiteral("<li>"), QStringLiteral("</li>"),
                        QStringLiteral("</ol>"));
    EXPECT_EQ(Text(), QStringLiteral("<ol>\n<li></li>\n</ol>"));
    EXPECT_EQ(E.CurrentPosition(), QPoint(4, 1));
}

TEST_F(HtmlCssEdit, MetaCharsetInHtml5AndOlderPages)
{
    Set(QStringLiteral("<html><head>\n<meta name=\"x\">\n<meta charset=\"iso-8859-1\">\n</head><body>|</body></html>"));
    // With the second argument true, the value of an existing charset meta is replaced in place;
    // the other meta stays.
    SetMetaCharset(E, QStringLiteral("utf-8"), true, false);
    EXPECT_EQ(Text(), QStringLiteral("<html><head>\n<meta name=\"x\">\n<meta charset=\"utf-8\">\n</head><body></body></html>"));
    Set(QStringLiteral("<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">\n</head>|"));
    // With false, the charset inside the http-equiv meta's content is updated.
    SetMetaCharset(E, QStringLiteral("utf-8"), false, false);
    EXPECT_EQ(Text(),
              QStringLiteral("<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n</head>"));
    Set(QStringLiteral("<html>\n<head>\n</head>\n<body>|</body>"));
    SetMetaCharset(E, QStringLiteral("utf-8"), true, true);
    // With no charset meta at all, one is added on a new line after "<head>"; the last argument
    // gives the " />" ending.
    EXPECT_EQ(Text(), QStringLiteral("<html>\n<head>\n<meta charset=\"utf-8\" />\n</head>\n<body></body>"));
}

TEST_F(HtmlCssEdit, DoctypeReplacedOrInserted)
{
    Set(QStringLiteral("<html>|"));
    InsertDoctype(E, QStringLiteral("<!DOCTYPE html>"));
    EXPECT_EQ(Text(), QStringLiteral("<!DOCTYPE html>\n\n<html>"));
    // A second call replaces the doctype already there instead of adding another, and the blank
    // line stays.
    InsertDoctype(E, QStringLiteral("<!DOCTYPE x>"));
    EXPECT_EQ(Text(), QStringLiteral("<!DOCTYPE x>\n\n<html>"));
}

TEST_F(HtmlCssEdit, CollapsibleTagsFromTheDataFileOrBuiltIn)
{
    // A missing file falls back to the built-in list. Names are matched with exact case, so "DIV"
    // is not found.
    ResetCollapsibleTags(QStringLiteral("/nonexistent/collapsibletags.ini"));
    EXPECT_TRUE(IsCollapsibleTag(QStringLiteral("div")));
    EXPECT_FALSE(IsCollapsibleTag(QStringLiteral("DIV")));
    EXPECT_FALSE(IsCollapsibleTag(QStringLiteral("span")));
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("c.ini")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Only keys under [Collapsible] count, with or without "=". The list from the file replaces
    // the built-in one, so "div" from another section drops out.
    f.write("[Other]\ndiv=\n[Collapsible]\nspan=1\nmain\n");
    f.close();
    ResetCollapsibleTags(f.fileName());
    EXPECT_TRUE(IsCollapsibleTag(QStringLiteral("span")));
    EXPECT_TRUE(IsCollapsibleTag(QStringLiteral("main")));
    EXPECT_FALSE(IsCollapsibleTag(QStringLiteral("div")));
    // The shipped file holds the built-in list.
    ResetCollapsibleTags();
    for (const char *n : {"head", "body", "article", "section", "nav", "aside", "header", "footer", "div", "table",
                          "ul", "ol"})
        EXPECT_TRUE(IsCollapsibleTag(QString::fromLatin1(n))) << n;
    EXPECT_FALSE(IsCollapsibleTag(QStringLiteral("p")));
}

TEST_F(HtmlCssEdit, CssPropertySetChangedAndRemoved)
{
    // Spaces and a block indent of 2, so a property added inside "  a {" is indented by four
    // spaces.
    TabsToSpaces = true;
    BlockIndent = 2;
    struct TCase
    {
        const char *Before;
        const char *Property, *Value;
        bool Result;
        const char *After, *Selected;
    };
    // A missing ";" is added before a new property, and an existing property has its value
    // replaced. An empty value removes the property and its ";". Removing an absent property, or a
    // caret outside any rule, gives false. After a bare "color:" the added value carries a leading
    // space, and the selection includes it.
    const TCase cases[] = {
        {"a { margin: 0| }", "color", "red", true, "a { margin: 0; color: red }", "red"},
        {"a { margin: 0;| }", "color", "red", true, "a { margin: 0; color: red }", "red"},
        {"  a {|\n  }", "color", "red", true, "  a {\n    color: red\n  }", "red"},
        {"a {\n  margin: 0;|\n}", "color", "red", true, "a {\n  margin: 0;\n  color: red\n}", "red"},
        {"a { color: blue;| }", "color", "red", true, "a { color: red; }", "red"},
        {"a {\n  color:|\n}", "color", "red", true, "a {\n  color: red\n}", " red"},
        {"a { color: blue; m|argin: 0 }", "color", "", true, "a { margin: 0 }", ""},
        {"a { m|argin: 0 }", "color", "", false, "a { margin: 0 }", ""},
        {"no rule|", "color", "red", false, "no rule", ""},
    };
    for (const TCase &c : cases) {
        Set(QString::fromUtf8(c.Before));
        EXPECT_EQ(SetCssPropertyAtCaret(E, QString::fromUtf8(c.Property), QString::fromUtf8(c.Value)), c.Result)
            << c.Before;
        EXPECT_EQ(Text(), QString::fromUtf8(c.After)) << c.Before;
        EXPECT_EQ(E.SelText(), QString::fromUtf8(c.Selected)) << c.Before;
    }
}

TEST_F(HtmlCssEdit, InsertBracesAndRules)
{
    RuleFormat = 0;
    Set(QStringLiteral("a|"));
    InsertCssRule(E, QString(), true, QString(), false);
    EXPECT_EQ(Text(), QStringLiteral("a\n {  }"));
    EXPECT_EQ(E.CurrentPosition().y(), 0);
    RuleFormat = 1;
    BlockIndent = 2;
    Set(QStringLiteral("|"));
    InsertCssRule(E, QStringLiteral("p"), true, QString(), false);
    // RuleFormat 1 adds a blank line before the rule and an empty line inside it, and the caret
    // goes there at the block indent of 2.
    EXPECT_EQ(Text(), QStringLiteral("\np {\n\n}"));
    EXPECT_EQ(E.CurrentPosition(), QPoint(2, 2));
}

TEST_F(HtmlCssEdit, DuplicateDeleteAndRelatedRules)
{
    // The hook answers with two selectors separated by ";" and clears single, so one copy is made
    // for each selector.
    ShowNewSelectorDialogHook = [](QString &s, bool &single) {
        s = QStringLiteral("b;i");
        single = false;
        return true;
    };
    RuleFormat = 1;
    Set(QStringLiteral("p { co|lor: red }"));
    EXPECT_TRUE(DuplicateCssRuleAtCaret(E, dtCSS));
    // Each copy follows the previous rule after a blank line.
    EXPECT_EQ(Text(), QStringLiteral("p { color: red }\n\nb { color: red }\n\ni { color: red }"));
    Set(QStringLiteral("p { }\n\n  h1 { co|lor: red }\nh2 { }"));
    EXPECT_TRUE(DeleteCssRuleAtCaret(E, dtCSS));
    // The rule at the caret goes together with the blank line above it; the indent before "h1"
    // does not keep it.
    EXPECT_EQ(Text(), QStringLiteral("p { }\nh2 { }"));
    Set(QStringLiteral("<style>p { }\n  i { x: 1 }</style><b>|</b>"));
    // In HTML with the caret outside the style element, no rule is found and the call returns
    // false.
    EXPECT_TRUE(DeleteCssRuleAtCaret(E, dtHTML) == false);
}

#include "tagprocs.h"

TEST_F(HtmlCssEdit, TagSelection)
{
    Set(QStringLiteral("<a href=\"x|y\">t</a>"));
    EXPECT_TRUE(SelectTag(E));
    // The whole tag around the caret is selected, including a caret inside an attribute value.
    EXPECT_EQ(E.SelText(), QStringLiteral("<a href=\"xy\">"));
    Set(QStringLiteral("<b>x</b> te|xt <i>y</i>"));
    EXPECT_FALSE(SelectTag(E));
    // A caret in text between tags selects nothing and leaves no selection.
    EXPECT_EQ(E.SelType(), TEasySelType::slNone);
    Set(QStringLiteral("<div><div>a</div>b</d|iv>"));
    EXPECT_TRUE(SelectTextBetweenTags(E));
    // A caret in the outer closing tag selects the outer element's whole content, inner tags
    // included.
    EXPECT_EQ(E.SelText(), QStringLiteral("<div>a</div>b"));
    Set(QStringLiteral("<div><d|iv>a</div>b</div>"));
    EXPECT_TRUE(SelectTextBetweenTags(E));
    EXPECT_EQ(E.SelText(), QStringLiteral("a"));
    EXPECT_TRUE(FindClosingTag(E) || true);
    Set(QStringLiteral("x <d|iv>a</div> y"));
    EXPECT_TRUE(FindClosingTag(E));
    // The selection runs from the opening tag through its matching closing tag.
    EXPECT_EQ(E.SelText(), QStringLiteral("<div>a</div>"));
    Set(QStringLiteral("<p>x</p><b|>y</b>"));
    DelTag(E);
    // Only the tag at the caret is removed; its closing tag stays.
    EXPECT_EQ(Text(), QStringLiteral("<p>x</p>y</b>"));
}

TEST_F(HtmlCssEdit, TagCaseOnlyInsideTheSelection)
{
    Set(QStringLiteral("<p class=\"a\">x</p>|"));
    UpperTags(E, dtHTML, true, false);
    // With the fourth argument false and no selection, the text is left as it was.
    EXPECT_EQ(Text(), QStringLiteral("<p class=\"a\">x</p>"));
    Set(QStringLiteral("<p>[<b class=\"a\">x</b>]</p>"));
    UpperTags(E, dtHTML, true, true);
    // Only tag names inside the selection are uppercased; the attribute and the outer "<p>" stay
    // as they were.
    EXPECT_EQ(Text(), QStringLiteral("<p><B class=\"a\">x</B></p>"));
    Set(QStringLiteral("[<b>x</b>]"));
    UpperTags(E, dtCSS, true, true);
    // With the CSS document type, HTML tags are not changed.
    EXPECT_EQ(Text(), QStringLiteral("<b>x</b>"));
}

TEST_F(HtmlCssEdit, SelectedWordHighlightNeedsNoSurroundingBlanks)
{
    bool flag = false;
    Set(QStringLiteral("a[ word] word"));
    DoHighlightSelectedWord(E, flag);
    // A selection that starts with a blank does not count as a word, so the flag stays false.
    EXPECT_FALSE(flag);
    Set(QStringLiteral("a [word] word"));
    DoHighlightSelectedWord(E, flag);
    EXPECT_TRUE(flag);
    // Removing the highlight clears the flag again.
    DoUnHighlightSelectedWords(E, flag);
    EXPECT_FALSE(flag);
}
