// The CSS commands through their actions on a real document window: the
// formatting toggles and alignments by caret context, the colour commands
// with a scripted picker, and the rule selections.
#include "commandfixture.h"

#include "colorpicker.h"
#include "editprocs_css.h"

namespace {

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
        SetColorPickerHooks(nullptr, nullptr);
        CommandWindowTest::TearDown();
    }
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

struct TFormatCase
{
    const char *File;
    const char *Command;
    const char *Text;
    bool Shift;
    bool Setting; // UseStrong and UseEm
    const char *Expected;
    int Checked; // -1: not looked at
};

} // namespace

TEST_F(CssCommands, FormattingByCaretContext)
{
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

TEST_F(CssCommands, ColoursThroughThePicker)
{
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
    EXPECT_EQ(Picked.value(1), QStringLiteral("#ff0000"));
    EXPECT_EQ(Shown().toStdString(), Std(QStringLiteral("a <span style=\"color: #00ff00\">[x]</span> b")));
    // Cancelled: nothing changes.
    PickerAnswer.clear();
    ASSERT_TRUE(Run(QStringLiteral("ActCSSBgColor")));
    EXPECT_EQ(Shown().toStdString(), Std(QStringLiteral("a <span style=\"color: #00ff00\">[x]</span> b")));
    EXPECT_EQ(CSSSettings.CurrCSSTextColor, QStringLiteral("#00ff00"));
}

TEST_F(CssCommands, RuleSelectionsAndShadowOutsideARule)
{
    ASSERT_NE(OpenWith(QStringLiteral("a.css"), QStringLiteral("a { x: 1; }\np.c { mar|gin: 0; }\n")), nullptr);
    ASSERT_TRUE(Run(QStringLiteral("ActCSSSelProp")));
    EXPECT_EQ(Shown().toStdString(), Std(QStringLiteral("a { x: 1; }\np.c {[ margin: 0; ]}\n")));
    ASSERT_TRUE(Run(QStringLiteral("ActCSSSelSel")));
    EXPECT_EQ(Shown().toStdString(), Std(QStringLiteral("a { x: 1; }\n[p.c { margin: 0; }]\n")));
    Close();
    // Text shadow outside a rule does nothing, not even a message.
    ASSERT_NE(OpenWith(QStringLiteral("page.htm"), QStringLiteral("a|b")), nullptr);
    ASSERT_TRUE(Run(QStringLiteral("ActCSSTextShadow")));
    EXPECT_TRUE(Asked.isEmpty());
    EXPECT_EQ(Shown().toStdString(), Std(QStringLiteral("a|b")));
}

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
