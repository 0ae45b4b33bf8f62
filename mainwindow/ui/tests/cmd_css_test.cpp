// The CSS commands through their actions on a real document window: the
// formatting toggles and alignments by caret context, the colour commands
// with a scripted picker, and the rule selections.
#include "plannedcommands.h"
#include "commandfixture.h"

#include "colorpicker.h"
#include "editprocs_css.h"

namespace {

// Fixture for the CSS commands on a document window. SetUp saves UseStrong, UseEm and CSSSettings,
// which TearDown restores; it also sets HTMLSpec to HTML 5 and scripts the colour picker.
class CssCommands : public CommandWindowTest
{
protected:
    void SetUp() override
    {
        CommandWindowTest::SetUp();
        FStrong = UseStrong;
        FEm = UseEm;
        FSettings = CSSSettings;
        HTMLSpec = QStringLiteral("HTML 5");
        // The picker hook records each colour it is offered in Picked and answers with
        // PickerAnswer. An empty answer acts as cancelling: Colour stays unchanged and the hook
        // returns false.
        SetColorPickerHooks(
            [this](QWidget *, QString &Colour, const QString &, const QString &) {
                Picked << Colour;
                if (PickerAnswer.isEmpty())
                    return false;
                Colour = PickerAnswer;
                return true;
            },
            nullptr);
    }
    void TearDown() override
    {
        UseStrong = FStrong;
        UseEm = FEm;
        CSSSettings = FSettings;
        // The hooks are cleared before the base tear-down, so no later test reaches this lambda,
        // which captures the fixture.
        SetColorPickerHooks(nullptr, nullptr);
        CommandWindowTest::TearDown();
    }
    // Closes the active document without a save question by clearing its modified flag first, then
    // calls Flush before the next case opens a file.
    void Close()
    {
        if (TChildForm *w = DocumentManager().ActiveChild()) {
            w->EditSource()->SetModified(false);
            w->CloseWindow();
        }
        Flush();
    }
    QStringList Picked;
    QString PickerAnswer;
    bool FStrong = false, FEm = false;
    TCSSSettings FSettings;
};

// One row of FormattingByCaretContext. Text and Expected use the fixture's notation: '|' for the
// caret and brackets around a selection.
struct TFormatCase
{
    const char *File;
    const char *Command;
    const char *Text;
    // The fixture's Shift state while the command runs. With it, bold writes strong and centring
    // writes a div; without it, right alignment writes a p.
    bool Shift;
    bool Setting; // UseStrong and UseEm
    const char *Expected;
    int Checked; // -1: not looked at
};

} // namespace

TEST_F(CssCommands, FormattingByCaretContext)
{
    // Bold in a rule toggles. When the rule lacks the property, it is added and the action ends
    // checked (1). When the rule has it, it is removed, the caret is left where the declaration
    // was, and the action ends unchecked (0).
    const TFormatCase cases[] = {
        // In a rule: the property is set, or removed when the rule has it.
        {"a.css", "ActCSSBold", "p { color: red;| }", false, false, "p { color: red; font-weight: [bold] }", 1},
        {"a.css", "ActCSSBold", "p { font-weight: bold; co|lor: red; }", false, false, "p {| color: red; }", 0},
        {"a.css", "ActCSSCenter", "p { co|lor: red; }", false, false, "p { color: red; text-align: [center] }", -1},
        // On a tag: the style attribute.
        {"page.htm", "ActCSSCenter", "<p cl|ass=\"x\">t</p>", false, false,
         "<p class=\"x\" style=\"[text-align: center]\">t</p>", -1},
        // Elsewhere: markup.
        {"page.htm", "ActCSSBold", "a [x] b", false, false, "a <b>[x]</b> b", 0},
        {"page.htm", "ActCSSBold", "a [x] b", true, false, "a <strong>[x]</strong> b", 0},
        {"page.htm", "ActCSSBold", "a [x] b", false, true, "a <strong>[x]</strong> b", 0},
        {"page.htm", "ActCSSItalic", "a [x] b", false, false, "a <i>[x]</i> b", 0},
        {"page.htm", "ActCSSItalic", "a [x] b", false, true, "a <em>[x]</em> b", 0},
        {"page.htm", "ActCSSUnderline", "a [x] b", true, false, "a <u>[x]</u> b", 0},
        {"page.htm", "ActCSSCenter", "a [x] b", true, false, "a <div style=\"text-align: center\">[x]</div> b", -1},
        {"page.htm", "ActCSSRight", "a [x] b", false, false, "a <p style=\"text-align: right\">[x]</p> b", -1},
        // Markdown emphasis.
        {"notes.md", "ActCSSBold", "a [x] b", false, false, "a **[x]** b", 0},
        {"notes.md", "ActCSSItalic", "a [x] b", false, false, "a *[x]* b", 0},
    };
    // Each case sets Shift and the strong/em setting, then opens its text. It unchecks the action
    // so Checked reflects only this run, runs the command by name, compares the shown text and
    // closes the document.
    for (const TFormatCase &c : cases) {
        const QString command = QString::fromLatin1(c.Command);
        SCOPED_TRACE(command.toStdString() + " on " + c.Text);
        Shift = c.Shift;
        UseStrong = UseEm = c.Setting;
        ASSERT_NE(OpenWith(QString::fromLatin1(c.File), QString::fromUtf8(c.Text)), nullptr);
        TAction *a = Actions.FindAction(command);
        a->SetChecked(false);
        ASSERT_TRUE(Run(command));
        EXPECT_EQ(Shown().toStdString(), Std(QString::fromUtf8(c.Expected)));
        if (c.Checked >= 0)
            EXPECT_EQ(a->Checked(), c.Checked == 1);
        Close();
    }
}

// The text colour command offers the current text colour to the picker and stores the answer as
// the new current colour.
TEST_F(CssCommands, ColoursThroughThePicker)
{
    // Traced: the picker sees #000000, the rule gains color: #ff0000 with the value selected, and
    // CurrCSSTextColor becomes #ff0000.
    CSSSettings.CurrCSSTextColor = QStringLiteral("#000000");
    PickerAnswer = QStringLiteral("#ff0000");
    ASSERT_NE(OpenWith(QStringLiteral("a.css"), QStringLiteral("p { margin: 0;| }")), nullptr);
    ASSERT_TRUE(Run(QStringLiteral("ActCSSTextColor")));
    EXPECT_EQ(Picked, QStringList{QStringLiteral("#000000")});
    EXPECT_EQ(Shown().toStdString(), Std(QStringLiteral("p { margin: 0; color: [#ff0000] }")));
    EXPECT_EQ(CSSSettings.CurrCSSTextColor, QStringLiteral("#ff0000"));
    Close();

    // Elsewhere in a page: a span; the last colour is offered again.
    ASSERT_NE(OpenWith(QStringLiteral("page.htm"), QStringLiteral("a [x] b")), nullptr);
    PickerAnswer = QStringLiteral("#00ff00");
    ASSERT_TRUE(Run(QStringLiteral("ActCSSTextColor")));
    // Picked.value(1) is the second offer, which is the colour stored by the first run.
    EXPECT_EQ(Picked.value(1), QStringLiteral("#ff0000"));
    EXPECT_EQ(Shown().toStdString(), Std(QStringLiteral("a <span style=\"color: #00ff00\">[x]</span> b")));
    // Cancelled: nothing changes.
    PickerAnswer.clear();
    // The background colour is cancelled with an empty answer. Run still succeeds, the text is
    // unchanged, and the stored text colour stays #00ff00.
    ASSERT_TRUE(Run(QStringLiteral("ActCSSBgColor")));
    EXPECT_EQ(Shown().toStdString(), Std(QStringLiteral("a <span style=\"color: #00ff00\">[x]</span> b")));
    EXPECT_EQ(CSSSettings.CurrCSSTextColor, QStringLiteral("#00ff00"));
}

TEST_F(CssCommands, RuleSelectionsAndShadowOutsideARule)
{
    // With the caret inside the second rule, the property command selects its block between the
    // braces. The selector command then selects that whole rule from selector to closing brace,
    // leaving the first rule alone.
    ASSERT_NE(OpenWith(QStringLiteral("a.css"), QStringLiteral("a { x: 1; }\np.c { mar|gin: 0; }\n")), nullptr);
    ASSERT_TRUE(Run(QStringLiteral("ActCSSSelProp")));
    EXPECT_EQ(Shown().toStdString(), Std(QStringLiteral("a { x: 1; }\np.c {[ margin: 0; ]}\n")));
    ASSERT_TRUE(Run(QStringLiteral("ActCSSSelSel")));
    EXPECT_EQ(Shown().toStdString(), Std(QStringLiteral("a { x: 1; }\n[p.c { margin: 0; }]\n")));
    Close();
    // Text shadow outside a rule does nothing, not even a message.
    ASSERT_NE(OpenWith(QStringLiteral("page.htm"), QStringLiteral("a|b")), nullptr);
    ASSERT_TRUE(Run(QStringLiteral("ActCSSTextShadow")));
    // Asked stays empty, so the fixture recorded no question or message.
    EXPECT_TRUE(Asked.isEmpty());
    EXPECT_EQ(Shown().toStdString(), Std(QStringLiteral("a|b")));
}

// ActColToHex offers the colour value around the caret (rgba, hsl, or hex with or without '#') and
// replaces it with the answer, selected. With no colour at the caret the offer is empty and the
// answer is inserted there.
TEST_F(CssCommands, InsertColourSelectsTheValueAtTheCaret)
{
    struct TColourCase
    {
        const char *Text;
        const char *Offered;
        const char *Answer;
        const char *Expected;
    };
    const TColourCase cases[] = {
        {"p { color: rgba(1, 2, |3, 0.5); }", "rgba(1, 2, 3, 0.5)", "rgba(9, 9, 9, 1)", "p { color: [rgba(9, 9, 9, 1)]; }"},
        {"a: rgb(1,1,1); b: hsl(1, 2%|, 3%);", "hsl(1, 2%, 3%)", "hsl(5, 5%, 5%)", "a: rgb(1,1,1); b: [hsl(5, 5%, 5%)];"},
        {"x\ncolor: ff|00aa;", "ff00aa", "#123456", "x\ncolor: [#123456];"},
        {"color: #ab|cdef;", "#abcdef", "#000000", "color: [#000000];"},
        // Nothing at the caret: the colour is inserted.
        {"a |b", "", "#111111", "a [#111111]b"},
    };
    for (const TColourCase &c : cases) {
        SCOPED_TRACE(c.Text);
        Picked.clear();
        PickerAnswer = QString::fromLatin1(c.Answer);
        ASSERT_NE(OpenWith(QStringLiteral("a.css"), QString::fromUtf8(c.Text)), nullptr);
        ASSERT_TRUE(Run(QStringLiteral("ActColToHex")));
        EXPECT_EQ(Std(Picked.value(0)), c.Offered);
        EXPECT_EQ(Std(Shown()), c.Expected);
        Close();
    }
}

// ---------------------------------------------------------------------------
// The dialog-backed CSS commands, with scripted dialogs.

namespace {

// Adds a tear-down for the dialog and wizard hooks and the assets browse folder, and collects the
// values the scripted dialogs are offered in Offered.
class CssDialogCommands : public CssCommands
{
protected:
    void TearDown() override
    {
        ShowEditValueDialogHook = nullptr;
        ShowSelectFontDialogHook = nullptr;
        ShowTextShadowDialogHook = nullptr;
        ShowBoxDialogHook = nullptr;
        ShowParagraphDialogHook = nullptr;
        ShowMediaQueryDialogHook = nullptr;
        NewPageWizardHook = nullptr;
        NewStyleSheetWizardHook = nullptr;
        MarkupOpenFileHook = nullptr;
        SetAssetsBrowseDir(QString());
        CssCommands::TearDown();
    }
    QStringList Offered;
};

} // namespace

// LeadingRuleInsertPosition returns the position after a leading @charset rule, matched in any
// case and with leading spaces allowed. Spaces and the line break after its semicolon are
// included. For example, @charset "utf-8"; is 17 characters, plus 2 for CRLF, giving 19. A rule
// that is not first, or follows a comment, gives 0.
TEST(CssText, LeadingRulePosition)
{
    const struct
    {
        const char *Text;
        int Position;
    } cases[] = {
        {"a { }", 0},
        {"@charset \"utf-8\";\r\na { }", 19},
        {"@CHARSET 'x';a{}", 13},
        {"  @charset \"utf-8\";  \na{}", 22},
        {"a{}\n@charset \"utf-8\";", 0},
        {"/* c */ @charset \"utf-8\";", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LeadingRuleInsertPosition(QString::fromUtf8(c.Text)), c.Position) << c.Text;
}

TEST_F(CssDialogCommands, LineHeightByContext)
{
    // The hook logs value, kind and units and always answers 1.5em. The first run is offered
    // CurrCSSLineH (120%) and the second is offered 1.5em, so the answer is kept as the current
    // line height.
    ShowEditValueDialogHook = [this](QString &Value, int Kind, const QString &Units, bool) {
        Offered << QStringLiteral("%1 %2 %3").arg(Value).arg(Kind).arg(Units);
        Value = QStringLiteral("1.5em");
        return true;
    };
    CSSSettings.CurrCSSLineH = QStringLiteral("120%");
    ASSERT_NE(OpenWith(QStringLiteral("a.css"), QStringLiteral("p { margin: 0;| }")), nullptr);
    ASSERT_TRUE(Run(QStringLiteral("ActCSSLine")));
    EXPECT_EQ(Std(Shown(false).remove(u'|')), "p { margin: 0; line-height: 1.5em }");
    Close();
    // In a page, the selected text is wrapped in a span carrying the line height.
    ASSERT_NE(OpenWith(QStringLiteral("p.htm"), QStringLiteral("<p>[text]</p>")), nullptr);
    ASSERT_TRUE(Run(QStringLiteral("ActCSSLine")));
    EXPECT_EQ(Std(Shown(false).remove(u'|')), "<p><span style=\"line-height: 1.5em\">text</span></p>");
    EXPECT_EQ(Offered, (QStringList{QStringLiteral("120% 1 %|pt|in|pc|mm|cm|px|em|ex"),
                                    QStringLiteral("1.5em 1 %|pt|in|pc|mm|cm|px|em|ex")}));
}

TEST_F(CssDialogCommands, WebFontWrittenOnceAndAfterTheCharsetRule)
{
    const QString snippet = QStringLiteral("@import url('https://f.test/css?family=Roboto');");
    // The font dialog is offered the current family (Arial from the rule, then Roboto after the
    // first run) and answers Roboto with an import snippet. After two runs the snippet appears
    // once, right after the @charset line.
    ShowSelectFontDialogHook = [&](QString &Family, QString &Import) {
        Offered << Family;
        Family = QStringLiteral("Roboto");
        Import = snippet;
        return true;
    };
    ASSERT_NE(OpenWith(QStringLiteral("s.css"), QStringLiteral("@charset \"utf-8\";\na { font-family: Arial;| }")),
              nullptr);
    ASSERT_TRUE(Run(QStringLiteral("ActCSSFont")));
    ASSERT_TRUE(Run(QStringLiteral("ActCSSFont")));
    EXPECT_EQ(Offered, (QStringList{QStringLiteral("Arial"), QStringLiteral("Roboto")}));
    QString text = Shown(false);
    EXPECT_EQ(Std(QString(text).remove(u'|')),
              Std(QStringLiteral("@charset \"utf-8\";\n") + snippet + QStringLiteral("\na { font-family: Roboto; }")));
    // The caret moved on with its text.
    EXPECT_GT(text.indexOf(u'|'), text.indexOf(QStringLiteral("font-family")));
    Close();

    // A page with a head gets the web font's link element (made by the web
    // tools' rule): tests/cssdialogs_test.cpp of the program.
}

TEST_F(CssDialogCommands, BoxParagraphShadowMediaImport)
{
    // The box dialog gets the rule's declarations as name=value lines ending in CRLF and answers
    // in the same form. The answer replaces the declarations, and one Undo restores the rule.
    ShowBoxDialogHook = [this](QString &Declarations) {
        Offered << Declarations;
        Declarations = QStringLiteral("margin=1px\r\npadding=2px\r\n");
        return true;
    };
    ASSERT_NE(OpenWith(QStringLiteral("a.css"), QStringLiteral("a { margin: 0;| }")), nullptr);
    ASSERT_TRUE(Run(QStringLiteral("ActCSSBox")));
    EXPECT_EQ(Offered, QStringList{QStringLiteral("margin=0\r\n")});
    QString text = Shown(false).remove(u'|');
    EXPECT_EQ(Std(text), "a { margin: 1px; padding: 2px }");
    GetActiveEditor()->Undo();
    EXPECT_EQ(Std(Shown(false).remove(u'|')), "a { margin: 0; }");

    // Text shadow: the value and the rule without it.
    ShowTextShadowDialogHook = [this](QString &Value, const QString &Rule) {
        Offered << Value + u'/' + Rule;
        Value = QStringLiteral("1px 1px 2px black");
        return true;
    };
    Offered.clear();
    ASSERT_TRUE(Run(QStringLiteral("ActCSSTextShadow")));
    // Offered is value + '/' + rule. The empty value before the slash means the rule has no
    // text-shadow yet, and "margin: 0;" is the rule's declarations.
    EXPECT_EQ(Offered, QStringList{QStringLiteral("/margin: 0;")});
    EXPECT_EQ(Std(Shown(false).remove(u'|')), "a { margin: 0; text-shadow: 1px 1px 2px black }");
    Close();

    // Paragraph on a tag writes its style attribute; elsewhere it wraps.
    ShowParagraphDialogHook = [this](QString &Declarations) {
        Offered << Declarations;
        Declarations += QStringLiteral("text-indent=2em\r\n");
        return true;
    };
    Offered.clear();
    // The caret is inside the p tag, so the dialog gets that tag's style attribute as name=value
    // lines. The hook appends text-indent, and both declarations end up in the attribute.
    ASSERT_NE(OpenWith(QStringLiteral("p.htm"), QStringLiteral("<p| style=\"color: red\">x</p>")), nullptr);
    ASSERT_TRUE(Run(QStringLiteral("ActCSSParagraph")));
    EXPECT_EQ(Offered, QStringList{QStringLiteral("color=red\r\n")});
    text = Shown(false).remove(u'|');
    EXPECT_TRUE(text.contains(QStringLiteral("color: red")) && text.contains(QStringLiteral("text-indent: 2em")))
        << Std(text);
    Close();
    // Selected text outside a tag is wrapped in a p whose style starts with the new text-indent.
    ASSERT_NE(OpenWith(QStringLiteral("q.htm"), QStringLiteral("[x]")), nullptr);
    ASSERT_TRUE(Run(QStringLiteral("ActCSSParagraph")));
    EXPECT_TRUE(Shown(false).startsWith(QStringLiteral("<p style=\"text-indent: 2em"))) << Std(Shown());
    Close();

    // Media rule around the selection; import rule with and without media.
    QString query = QStringLiteral("screen and (max-width: 600px) ");
    // An empty query makes the hook return false, which cancels the media dialog.
    ShowMediaQueryDialogHook = [&](QString &Query) {
        Query = query;
        return !query.isEmpty();
    };
    ASSERT_NE(OpenWith(QStringLiteral("m.css"), QStringLiteral("[a{}]")), nullptr);
    ASSERT_TRUE(Run(QStringLiteral("ActCSSMedia")));
    // The selection is wrapped in an @media block: the query with the brace after it, the content,
    // and the closing brace, each on its own line.
    EXPECT_EQ(Std(Shown(false).remove(u'|').remove(u'[').remove(u']')),
              "@media screen and (max-width: 600px) {\na{}\n}");
    Close();
    ASSERT_TRUE(QDir(Dir.path()).mkpath(QStringLiteral("css")));
    // The file chooser answers css/x.css inside the test folder. The first import is written with
    // the print query; the second, with the media dialog cancelled, has no query.
    MarkupOpenFileHook = [this](const QString &, const QString &, const QString &) {
        return Dir.filePath(QStringLiteral("css/x.css"));
    };
    query = QStringLiteral("print");
    ASSERT_NE(OpenWith(QStringLiteral("i.css"), QStringLiteral("|")), nullptr);
    ASSERT_TRUE(Run(QStringLiteral("ActCSSImport")));
    query.clear();
    ASSERT_TRUE(Run(QStringLiteral("ActCSSImport")));
    // The two rules follow each other with no separator, and the caret ends after the second.
    EXPECT_EQ(Std(Shown()), "@import url(\"css/x.css\") print;@import url(\"css/x.css\");|");
}

TEST_F(CssDialogCommands, WizardsOpenANewDocumentAndMissingDialogsDoNothing)
{
    // The page wizard is cancelled, so no document opens. The style sheet wizard's text becomes a
    // new CSS document whose FName starts with '*'.
    NewStyleSheetWizardHook = [](QString &Text) {
        Text = QStringLiteral("body { margin: 0; }");
        return true;
    };
    NewPageWizardHook = [](QString &) { return false; };
    ASSERT_TRUE(Run(QStringLiteral("ActHTMLNewDoc")));
    EXPECT_EQ(DocumentManager().ActiveChild(), nullptr);
    ASSERT_TRUE(Run(QStringLiteral("ActCSSWizard")));
    Flush();
    TChildForm *w = DocumentManager().ActiveChild();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->FName.startsWith(u'*'));
    EXPECT_EQ(w->DocType, dtCSS);
    EXPECT_EQ(Std(Shown(false).remove(u'|')), "body { margin: 0; }");
    Close();

    ASSERT_NE(OpenWith(QStringLiteral("a.css"), QStringLiteral("a { x: 1;| }")), nullptr);
    // Without their dialogs the commands ask nothing and change nothing; the
    // program shows those of later features disabled (planned), and then
    // they do not run at all, while the built ones still run.
    const QStringList dialogs = {QStringLiteral("ActCSSLine"), QStringLiteral("ActCSSFont"),
                                 QStringLiteral("ActCSSBox"), QStringLiteral("ActCSSTextShadow"),
                                 QStringLiteral("ActCSSParagraph"), QStringLiteral("ActCSSMedia"),
                                 QStringLiteral("ActCSSSelector"), QStringLiteral("ActCSSDuplicate")};
    // Run returns true for each of these, even though no hook answers them.
    for (const QString &name : dialogs)
        ASSERT_TRUE(Run(name)) << name.toStdString();
    EXPECT_TRUE(Asked.isEmpty());
    EXPECT_EQ(Std(Shown()), "a { x: 1;| }");
    // After ApplyPlannedCommands, ActCSSParagraph and ActCSSMedia still report a run, and the text
    // remains unchanged.
    ApplyPlannedCommands(Actions);
    for (const QString &name : {QStringLiteral("ActCSSParagraph"), QStringLiteral("ActCSSMedia")})
        EXPECT_TRUE(Run(name)) << name.toStdString();
    EXPECT_EQ(Std(Shown()), "a { x: 1;| }");
}

// Inside a rule, new braces go after the rule past a blank line, with the caret after the old
// closing brace and before the new opening one. In an empty sheet one pair is inserted with the
// caret before it.
TEST_F(CssDialogCommands, InsertBracesAfterTheRuleOrAtTheCaret)
{
    ASSERT_NE(OpenWith(QStringLiteral("a.css"), QStringLiteral("a { x: 1;| }")), nullptr);
    ASSERT_TRUE(Run(QStringLiteral("ActCSSBraces")));
    const QString inRule = Shown(false);
    EXPECT_TRUE(inRule.startsWith(QStringLiteral("a { x: 1; }\n\n"))) << Std(inRule);
    EXPECT_EQ(inRule.count(u'{'), 2) << Std(inRule);
    // The caret waits for the new selector, before the new braces.
    EXPECT_GT(inRule.indexOf(u'|'), inRule.indexOf(u'}'));
    EXPECT_LT(inRule.indexOf(u'|'), inRule.lastIndexOf(u'{'));
    Close();
    ASSERT_NE(OpenWith(QStringLiteral("b.css"), QStringLiteral("|")), nullptr);
    ASSERT_TRUE(Run(QStringLiteral("ActCSSBraces")));
    const QString empty = Shown(false);
    EXPECT_EQ(empty.count(u'{'), 1) << Std(empty);
    EXPECT_LT(empty.indexOf(u'|'), empty.indexOf(u'{')) << Std(empty);
}
