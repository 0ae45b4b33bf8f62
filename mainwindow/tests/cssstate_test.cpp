// The CSS formatting commands and toolbar controls follow the caret.
#include "fakes.h"

#include <gtest/gtest.h>

namespace {

// Every command that a caret in formatted text can use. ExpectFormatting requires all of them to
// share one enabled state, so a command added here must follow the same rules as the others.
const ActionId kFormatting[] = {ActionId::ActCSSParagraph, ActionId::ActCSSBold,      ActionId::ActCSSItalic,
                                ActionId::ActCSSUnderline, ActionId::ActCSSCenter,    ActionId::ActCSSLeft,
                                ActionId::ActCSSRight,     ActionId::ActCSSJustify,   ActionId::ActCSSTextColor,
                                ActionId::ActCSSBgColor,   ActionId::ActCSSLine,      ActionId::ActCSSFont};
// Commands that act on a whole CSS rule. Among these cases, only a caret (or selection start)
// inside a closed rule turns them on.
const ActionId kRuleCommands[] = {ActionId::ActCSSDuplicate, ActionId::ActCSSDelete, ActionId::ActCSSBox,
                                  ActionId::ActCSSGradient, ActionId::ActCSSTextShadow};
// Commands that carry a check mark. Their order fixes the order of CheckedNames, so every expected
// list must follow it; for example, Bold comes before Center.
const ActionId kCheckable[] = {ActionId::ActCSSBold,  ActionId::ActCSSItalic, ActionId::ActCSSUnderline,
                               ActionId::ActCSSLeft,  ActionId::ActCSSCenter, ActionId::ActCSSRight,
                               ActionId::ActCSSJustify};

class CssState : public ::testing::Test
{
protected:
    // Every action starts disabled, so any enabled state a test sees was set by RefreshCSSToolbar.
    void SetUp() override
    {
        module.SetMainWindowItems(&window);
        doc.Install(module);
        module.DisableActions();
        // Leave traces of an earlier caret position.
        module.Action(ActionId::ActCSSUnderline)->SetChecked(true);
        window.Texts[QStringLiteral("edCSSFont")] = QStringLiteral("Old");
    }

    bool Enabled(ActionId Id) const { return module.Action(Id)->Enabled(); }
    bool Checked(ActionId Id) const { return module.Action(Id)->Checked(); }
    QStringList CheckedNames() const
    {
        QStringList names;
        for (ActionId id : kCheckable)
            if (Checked(id))
                names << module.Action(id)->Name();
        return names;
    }
    // For the toolbar lists a missing entry reads as false. A check for disabled therefore also
    // passes when the list was never touched; only the enabled case proves a write.
    void ExpectFormatting(bool E)
    {
        for (ActionId id : kFormatting)
            EXPECT_EQ(Enabled(id), E) << module.Action(id)->Name().toStdString();
        for (const char *name : {"ListCSSFont", "ListCSSFontSize", "MenuCSSFont", "ListCssCommonStyles",
                                 "MenuCSSLineHeight"})
            EXPECT_EQ(window.Enabled.value(QString::fromLatin1(name)), E) << name;
    }
    void ExpectRuleCommands(bool E)
    {
        for (ActionId id : kRuleCommands)
            EXPECT_EQ(Enabled(id), E) << module.Action(id)->Name().toStdString();
    }
    // Passing true as the default makes a missing entry fail, so the font boxes must have been
    // disabled explicitly, not just left alone. The three CSS values held by the document must be
    // empty, like the font box text.
    void ExpectNeutralBoxes()
    {
        EXPECT_FALSE(window.Enabled.value(QStringLiteral("edCSSFont"), true));
        EXPECT_FALSE(window.Enabled.value(QStringLiteral("edCSSFontSize"), true));
        EXPECT_EQ(window.Texts.value(QStringLiteral("edCSSFont")), QString());
        EXPECT_TRUE(CheckedNames().isEmpty());
        EXPECT_EQ(doc.CssValues, (QStringList{QString(), QString(), QString()}));
        // The boxes were emptied under the lock.
        EXPECT_EQ(doc.EditLocks, (QList<bool>{true, false}));
    }

    // The fake window records enabled states and texts by control name, and the tests read them
    // back from its maps.
    FakeMainWindow window;
    FakeDocument doc;
    TDataActions module;
};

TEST_F(CssState, StyleAttributeWithBoldChecksBoldAndKeepsRuleCommandsDisabled)
{
    // The bar in the fixture text marks the caret. Here it sits in paragraph text whose style
    // attribute names bold and centred alignment.
    doc.Load(1, QStringLiteral("<p style=\"font-weight: bold; text-align: center\">te|xt</p>"));
    doc.Kind = 1;
    doc.Word = QStringLiteral("p");
    doc.Status = {true, 1, QStringLiteral("p"), 1, {QStringLiteral("style=\"font-weight: bold; text-align: center\"")}};
    module.RefreshCSSToolbar();
    ExpectFormatting(true);
    // A style attribute is not a rule, so the rule commands stay off even though its values set
    // the check marks.
    ExpectRuleCommands(false);
    EXPECT_EQ(CheckedNames(), (QStringList{QStringLiteral("ActCSSBold"), QStringLiteral("ActCSSCenter")}));
    for (const char *name : {"edCSSFont", "edCSSFontSize"})
        EXPECT_TRUE(window.Enabled.value(QString::fromLatin1(name)));
}

TEST_F(CssState, CssRuleEnablesRuleCommandsAndFillsTheBoxes)
{
    // The caret is in the font-style line of a closed rule. The font family and size go to the
    // edit boxes; the colour, background and line height go to the document's three CSS values, in
    // that order.
    doc.Load(3, QStringLiteral("p {\r\n  font-family: Arial;\r\n  font-size: 12px;\r\n  color: red;\r\n"
                               "  background-color: #fff;\r\n  line-height: 1.5;\r\n  font-st|yle: italic;\r\n"
                               "  text-align: justify;\r\n}\r\n"));
    doc.Kind = 3;
    module.RefreshCSSToolbar();
    ExpectFormatting(true);
    ExpectRuleCommands(true);
    EXPECT_EQ(CheckedNames(), (QStringList{QStringLiteral("ActCSSItalic"), QStringLiteral("ActCSSJustify")}));
    EXPECT_EQ(window.Texts.value(QStringLiteral("edCSSFont")), QStringLiteral("Arial"));
    EXPECT_EQ(window.Texts.value(QStringLiteral("edCSSFontSize")), QStringLiteral("12px"));
    EXPECT_EQ(doc.CssValues, (QStringList{QStringLiteral("red"), QStringLiteral("#fff"), QStringLiteral("1.5")}));
    EXPECT_EQ(doc.EditLocks, (QList<bool>{true, false}));
}

TEST_F(CssState, CheckMarksCompareTheValueExactly)
{
    // "Bold" with a capital and "underline overline" do not equal the values that check Bold and
    // Underline, so only Left is checked. The Underline mark left by SetUp is cleared.
    doc.Load(3, QStringLiteral("a { font-weight: Bold; text-decoration: underline overline; te|xt-align: left }"));
    doc.Kind = 3;
    module.RefreshCSSToolbar();
    EXPECT_EQ(CheckedNames(), (QStringList{QStringLiteral("ActCSSLeft")}));
}

TEST_F(CssState, TheSelectionStartCountsWhenTextIsSelected)
{
    // The caret at the end lies in the empty rule b. Finding color blue shows that the selection
    // start, offset 6, chooses the rule instead.
    doc.Load(3, QStringLiteral("a { color: blue }\r\nb { }|"));
    doc.Kind = 3;
    doc.Info.SelStart = 6; // inside the first rule
    doc.Info.SelLength = 10;
    module.RefreshCSSToolbar();
    ExpectRuleCommands(true);
    EXPECT_EQ(doc.CssValues.value(0), QStringLiteral("blue"));
}

TEST_F(CssState, OutsideAnyRuleOrInAnOpenRuleEverythingIsOff)
{
    // In the first fixture the caret follows a closing brace; in the second it is inside a rule
    // whose brace never closes.
    for (const char *fixture : {"a { color: red }\r\n|", "a { color: red;\r\n  font-weight: bo|ld"}) {
        // Each refresh adds its lock and unlock to EditLocks. The log is emptied before each pass
        // so that ExpectNeutralBoxes sees exactly one pair.
        doc.EditLocks.clear();
        doc.Load(3, QString::fromLatin1(fixture));
        doc.Kind = 3;
        module.RefreshCSSToolbar();
        ExpectFormatting(false);
        ExpectRuleCommands(false);
        ExpectNeutralBoxes();
    }
}

TEST_F(CssState, MarkdownEnablesOnlyBoldAndItalic)
{
    // Kind is not set, so it keeps its value from the fixture's defaults. Only Bold and Italic
    // come on, and the rule commands stay off.
    doc.Load(23, QStringLiteral("Some *te|xt*"));
    module.RefreshCSSToolbar();
    for (ActionId id : kFormatting)
        EXPECT_EQ(Enabled(id), id == ActionId::ActCSSBold || id == ActionId::ActCSSItalic)
            << module.Action(id)->Name().toStdString();
    ExpectRuleCommands(false);
    ExpectNeutralBoxes();
}

TEST_F(CssState, PlainHtmlTextEnablesFormattingUnchecked)
{
    // Text between tags, and a tag the code context could not read.
    for (bool valid : {true, false}) {
        doc.EditLocks.clear();
        doc.Load(1, QStringLiteral("<p>Some te|xt</p>"));
        doc.Kind = 1;
        // Only the first field differs between the two passes, and both must give the same result.
        doc.Status = {valid, 1, QString(), 0, {}};
        module.RefreshCSSToolbar();
        ExpectFormatting(true);
        ExpectRuleCommands(false);
        ExpectNeutralBoxes();
    }
}

TEST_F(CssState, OtherCodeEnablesFormattingOnlyWhereMarkupMayGo)
{
    // Outside HTML text the commands would wrap the selection in markup:
    // as the document's command states allow it, in script, PHP and
    // template code, never in plain text.
    const struct
    {
        int DocType;
        int Kind;
        bool Enabled;
    } cases[] = {
        {0, 0, false}, // a plain text file
        {4, 4, true},  // script
        {9, 6, true},  // PHP code
        {2, 2, false}, // XML
    };
    for (const auto &c : cases) {
        // Names the failing row, since all rows share the same checks.
        SCOPED_TRACE("document type " + std::to_string(c.DocType) + ", code " + std::to_string(c.Kind));
        doc.EditLocks.clear();
        doc.Load(c.DocType, QStringLiteral("some te|xt"));
        doc.Kind = c.Kind;
        module.RefreshCSSToolbar();
        ExpectFormatting(c.Enabled);
        ExpectRuleCommands(false);
        ExpectNeutralBoxes();
    }
}

TEST_F(CssState, WithoutDocumentNothingChanges)
{
    // With no document open, the refresh must leave the states from SetUp and from the next line
    // untouched. It also must not ask for code data even once.
    doc.Open = false;
    module.Action(ActionId::ActCSSBold)->SetEnabled(true);
    module.RefreshCSSToolbar();
    EXPECT_TRUE(Enabled(ActionId::ActCSSBold));
    EXPECT_TRUE(Checked(ActionId::ActCSSUnderline));
    EXPECT_EQ(window.Texts.value(QStringLiteral("edCSSFont")), QStringLiteral("Old"));
    EXPECT_EQ(doc.CodeDataCalls, 0);
}

} // namespace
