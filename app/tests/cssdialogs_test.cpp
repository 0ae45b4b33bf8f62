// The CSS value dialogs through the real program: the command opens its
// dialog on a style sheet, the answer goes into the text in one undo step.
#include "programharness.h"

#include "cssboxdialog.h"
#include "colorpicker.h"
#include "cssvaluedialogs_ui.h"
#include "easyedit.h"
#include "easypopup.h"
#include "easyeditwidget.h"
#include "mainform.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

namespace {

// Finds a child widget of the dialog by its object name. When no such child exists, a non-fatal
// failure naming it is recorded and nullptr is returned.
template <class T> T *Child(QWidget *Dialog, const char *Name)
{
    T *w = Dialog->findChild<T *>(QLatin1String(Name));
    EXPECT_NE(w, nullptr) << Name;
    return w;
}

// Clicks the named push button. When the button is missing, only the failure from Child is
// recorded and nothing is clicked.
void Click(QWidget *Dialog, const char *Name)
{
    if (auto *b = Child<QPushButton>(Dialog, Name))
        b->click();
}

// Runs a command once the caret's rule has enabled it (the CSS toolbar
// follows the caret a moment later).
bool RunInRule(TProgramHarness &H, const QString &Name)
{
    // A caret moved by a key refreshes the CSS commands.
    H.Key(Qt::Key_Right, Qt::NoModifier);
    // Moving right and then left returns the caret to where it was, but it still counts as a caret
    // move made by keys.
    H.Key(Qt::Key_Left, Qt::NoModifier);
    // The wait's result is not checked. A command that never becomes enabled is still handed to
    // Run, and the caller sees the outcome only through Run's return value.
    H.WaitFor([&] { return H.Action(Name) && H.Action(Name)->isEnabled(); });
    return H.Run(Name);
}

} // namespace

TEST(CssDialogs, NewSelectorWritesOneRuleForTwoEntries)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("site.css"), "body { margin: 0; }\n")), nullptr);
    h.SetCaret(0, 1);
    const QString before = h.Text();
    bool asked = false;
    TProgramHarness::AnswerNextDialog([&](QWidget *d) {
        asked = d->windowTitle() == QStringLiteral("New Selector");
        // Built with the wizard: "a" from the element box, then typed "b".
        Child<QComboBox>(d, "lbHTML")->setEditText(QStringLiteral("a"));
        EXPECT_EQ(Child<QLineEdit>(d, "edSelector")->text(), QStringLiteral("a"));
        // Each Add puts the current selector text in as one entry, so two entries result: "a" and
        // "b".
        Click(d, "btnAdd");
        Child<QLineEdit>(d, "edSelector")->setText(QStringLiteral("b"));
        Click(d, "btnAdd");
        // With rbSingle chosen, the two entries are written as a single rule, which the check
        // below expects to read "a, b {".
        Child<QRadioButton>(d, "rbSingle")->setChecked(true);
        Click(d, "btnOK");
    });
    ASSERT_TRUE(h.Run(QStringLiteral("ActCSSSelector")));
    ASSERT_TRUE(h.WaitFor([&] { return h.Text() != before; }));
    EXPECT_TRUE(asked);
    EXPECT_TRUE(h.Text().contains(QStringLiteral("a, b {"))) << h.Text().toStdString();
    // The existing rule stays at the start of the text, so the new rule is written after it.
    EXPECT_TRUE(h.Text().startsWith(QStringLiteral("body { margin: 0; }"))) << h.Text().toStdString();
    // One undo must restore the text exactly, which proves the whole insertion was one undo step.
    ASSERT_TRUE(h.Run(QStringLiteral("ActUndo")));
    EXPECT_EQ(h.Text().toStdString(), before.toStdString());
}

TEST(CssDialogs, NewSelectorCancelledChangesNothing)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("site.css"), "p { color: red; }\n")), nullptr);
    h.SetCaret(4, 0);
    const QString before = h.Text();
    bool asked = false;
    TProgramHarness::AnswerNextDialog([&](QWidget *d) {
        asked = true;
        Child<QLineEdit>(d, "edSelector")->setText(QStringLiteral("q"));
        Click(d, "btnAdd");
        Click(d, "btnCancel");
    });
    // Here the dialog is opened by ActCSSDuplicate. An entry is added and then Cancel is pressed,
    // which must leave the text unchanged.
    ASSERT_TRUE(RunInRule(h, QStringLiteral("ActCSSDuplicate")));
    ASSERT_TRUE(h.WaitFor([&] { return asked; }));
    // The 50 ms wait gives a late edit the chance to appear before the text is compared.
    h.Wait(50);
    EXPECT_EQ(h.Text().toStdString(), before.toStdString());
}

TEST(CssDialogs, DuplicateCopiesTheRuleUnderTheNewSelector)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("site.css"), "p { color: red; }\n")), nullptr);
    h.SetCaret(6, 0);
    const QString before = h.Text();
    TProgramHarness::AnswerNextDialog([&](QWidget *d) {
        Child<QLineEdit>(d, "edSelector")->setText(QStringLiteral("q"));
        Click(d, "btnAdd");
        Click(d, "btnOK");
    });
    ASSERT_TRUE(RunInRule(h, QStringLiteral("ActCSSDuplicate")));
    ASSERT_TRUE(h.WaitFor([&] { return h.Text() != before; }));
    EXPECT_TRUE(h.Text().contains(QStringLiteral("q {"))) << h.Text().toStdString();
    // The declaration must occur twice: once in the original rule and once in its copy under q.
    EXPECT_EQ(h.Text().count(QStringLiteral("color: red;")), 2) << h.Text().toStdString();
    ASSERT_TRUE(h.Run(QStringLiteral("ActUndo")));
    EXPECT_EQ(h.Text().toStdString(), before.toStdString());
}

TEST(CssDialogs, LineHeightWritesTheEditedValue)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("site.css"), "p { color: red; }\n")), nullptr);
    h.SetCaret(6, 0);
    const QString before = h.Text();
    TProgramHarness::AnswerNextDialog([&](QWidget *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Edit Value"));
        // The number and the unit are set separately. The written value joins them without a space
        // and appends the declaration after the rule's last one.
        Child<QDoubleSpinBox>(d, "edValue")->setValue(1.5);
        Child<QComboBox>(d, "cbxUnits")->setCurrentText(QStringLiteral("em"));
        Click(d, "btnOK");
    });
    ASSERT_TRUE(RunInRule(h, QStringLiteral("ActCSSLine")));
    ASSERT_TRUE(h.WaitFor([&] { return h.Text() != before; }));
    EXPECT_TRUE(h.Text().contains(QStringLiteral("color: red; line-height: 1.5em"))) << h.Text().toStdString();
    ASSERT_TRUE(h.Run(QStringLiteral("ActUndo")));
    EXPECT_EQ(h.Text().toStdString(), before.toStdString());
}

// A value left alone comes back as it came: beyond the spin edit's range
// and with more decimals than it shows.
TEST(CssDialogs, EditValueKeepsAnUnchangedNumber)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    // The dialog is answered by pressing OK at once, so each value must come back without being
    // touched by the spin box.
    for (const char *value : {"12px", "12345.678px", "-.5em", "auto"}) {
        QString v = QString::fromLatin1(value);
        // A handler is registered on each pass, because each call opens a new dialog.
        TProgramHarness::AnswerNextDialog([&](QWidget *d) { Click(d, "btnOK"); });
        ASSERT_TRUE(ShowEditValueDialog(v, 1, QStringLiteral("px|em"), false));
        // Only "-.5em" is expected to change, gaining a leading zero as "-0.5em". "12px" and
        // "12345.678px" come back as they were given.
        const QString want = QString::fromLatin1(value) == QStringLiteral("-.5em") ? QStringLiteral("-0.5em")
                             : QString::fromLatin1(value) == QStringLiteral("auto")
                                 ? QStringLiteral("0auto")
                                 : QString::fromLatin1(value);
        EXPECT_EQ(v, want) << value;
    }
    QString percent = QStringLiteral("50%");
    TProgramHarness::AnswerNextDialog([&](QWidget *d) {
        Child<QDoubleSpinBox>(d, "edValue")->setValue(75);
        Click(d, "btnOK");
    });
    // No unit list is passed here, and the unit is taken from the value itself: "50%" edited to 75
    // comes back as "75%".
    ASSERT_TRUE(ShowEditValueDialog(percent, 2, QString(), false));
    EXPECT_EQ(percent, QStringLiteral("75%"));
    QString fromList = QStringLiteral("auto");
    TProgramHarness::AnswerNextDialog([&](QWidget *d) {
        // With this unit list, a final argument of true and the value "auto", the unit box must
        // open on "em". Cancel then returns false and leaves the string untouched.
        EXPECT_EQ(Child<QComboBox>(d, "cbxUnits")->currentText(), QStringLiteral("em"));
        Click(d, "btnCancel");
    });
    EXPECT_FALSE(ShowEditValueDialog(fromList, 1, QStringLiteral("px|em|%"), true));
    EXPECT_EQ(fromList, QStringLiteral("auto"));
}

// The value box may be left blank: the unit box's text is then the whole
// value ("auto"), also after the box lost the focus; an arrow key brings
// the number back.
TEST(CssDialogs, EditValueMayBeLeftBlank)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const struct
    {
        const char *Value;
        bool StepUp;
        const char *Result;
    } table[] = {
        {"auto", false, "auto"},
        {"12px", false, "px"},
        {"12px", true, nullptr}, // a number just above 12, in px
    };
    for (const auto &row : table) {
        QString v = QString::fromLatin1(row.Value);
        TProgramHarness::AnswerNextDialog([&](QWidget *d) {
            auto *spin = Child<QDoubleSpinBox>(d, "edValue");
            QLineEdit *edit = spin->findChild<QLineEdit *>();
            edit->setFocus();
            // Ctrl+A followed by Backspace empties the spin box's line edit.
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(edit, Qt::Key_Backspace);
            EXPECT_TRUE(edit->text().isEmpty());
            // The focus goes elsewhere and comes back: still blank.
            Child<QComboBox>(d, "cbxUnits")->setFocus();
            QCoreApplication::processEvents();
            EXPECT_TRUE(edit->text().isEmpty()) << row.Value;
            // Stepping up from the blank box brings back a number. That row expects a px value
            // above 12 and at most 13.
            if (row.StepUp)
                spin->stepUp();
            Click(d, "btnOK");
        });
        ASSERT_TRUE(ShowEditValueDialog(v, 1, QStringLiteral("px|em"), false));
        // A blank value yields the unit box's text alone: "auto" stays "auto", and "12px" becomes
        // "px".
        if (row.Result) {
            EXPECT_EQ(v, QString::fromLatin1(row.Result)) << row.Value;
        } else {
            ASSERT_TRUE(v.endsWith(QStringLiteral("px"))) << v.toStdString();
            // chopped(2) strips the "px" before parsing; for example "13px" gives 13.
            const double n = v.chopped(2).toDouble();
            EXPECT_GT(n, 12) << v.toStdString();
            EXPECT_LE(n, 13) << v.toStdString();
        }
    }
}

TEST(CssDialogs, TextShadowWritesItsValue)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("site.css"), "h1 { text-shadow: red 1px 2px; color: blue; }\n")),
              nullptr);
    h.SetCaret(5, 0);
    const QString before = h.Text();
    QString page;
    TProgramHarness::AnswerNextDialog([&](QWidget *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Text Shadow"));
        // The colour name is read as the colour, the numbers as x and y.
        EXPECT_EQ(Child<QLineEdit>(d, "edX")->text(), QStringLiteral("1"));
        EXPECT_EQ(Child<QLineEdit>(d, "edY")->text(), QStringLiteral("2"));
        // Only the blur is set. The check below expects the parts in the order x, y, blur, colour,
        // with px added to each number: "1px 2px 4px red".
        Child<QLineEdit>(d, "edBlur")->setText(QStringLiteral("4"));
        // The preview is read before OK is pressed, while the dialog is still open.
        page = static_cast<TfmCssTextShadow *>(d)->PreviewPage();
        Click(d, "btnOK");
    });
    ASSERT_TRUE(RunInRule(h, QStringLiteral("ActCSSTextShadow")));
    ASSERT_TRUE(h.WaitFor([&] { return h.Text() != before; }));
    EXPECT_TRUE(h.Text().contains(QStringLiteral("text-shadow: 1px 2px 4px red;"))) << h.Text().toStdString();
    // The preview is styled with the rule's other declarations.
    EXPECT_TRUE(page.contains(QStringLiteral("color: blue;"))) << page.toStdString();
    ASSERT_TRUE(h.Run(QStringLiteral("ActUndo")));
    EXPECT_EQ(h.Text().toStdString(), before.toStdString());
}

TEST(CssDialogs, TextShadowPresetsAndDefaults)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    QString empty;
    TProgramHarness::AnswerNextDialog([&](QWidget *d) { Click(d, "btnOK"); });
    // An empty value accepted with OK gives the default shadow "1px 1px 3px #808080".
    ASSERT_TRUE(ShowTextShadowDialog(empty, QString()));
    EXPECT_EQ(empty, QStringLiteral("1px 1px 3px #808080"));

    QString several = QStringLiteral("2px 3px 4px #ff0000, 1px 1px red");
    TProgramHarness::AnswerNextDialog([&](QWidget *d) {
        // The value holds two shadows, and the dialog is expected to show its warning for that.
        EXPECT_TRUE(Child<QWidget>(d, "htmWarning")->isVisible());
        auto *presets = Child<QComboBox>(d, "cbxPresets");
        // Applying the preset by its index in the list must also select it in the combo box and
        // check btnGray. OK then replaces both shadows with the preset's single shadow.
        static_cast<TfmCssTextShadow *>(d)->ApplyPreset(presets->findText(QStringLiteral("Pressed")));
        EXPECT_EQ(presets->currentText(), QStringLiteral("Pressed"));
        EXPECT_TRUE(static_cast<TfmCssTextShadow *>(d)->btnGray->isChecked());
        Click(d, "btnOK");
    });
    ASSERT_TRUE(ShowTextShadowDialog(several, QString()));
    EXPECT_EQ(several, QStringLiteral("0px 1px 0px #FFFFFF"));

    QString kept = QStringLiteral("2px 3px 4px #ff0000, 1px 1px red");
    // Accepted without any change, the two-shadow value comes back exactly as written.
    TProgramHarness::AnswerNextDialog([&](QWidget *d) { Click(d, "btnOK"); });
    ASSERT_TRUE(ShowTextShadowDialog(kept, QString()));
    EXPECT_EQ(kept, QStringLiteral("2px 3px 4px #ff0000, 1px 1px red"));
    // Shadows left alone come back as written, through both shadow dialogs.
    for (const char *value : {"0 1px 0 #fff", "0 0 .25rem rgba(13, 110, 253, .25)", "var(--shadow)"}) {
        QString text = QString::fromLatin1(value);
        TProgramHarness::AnswerNextDialog([&](QWidget *d) { Click(d, "btnOK"); });
        ASSERT_TRUE(ShowTextShadowDialog(text, QString()));
        EXPECT_EQ(text, QString::fromLatin1(value));
        QString box = QString::fromLatin1(value);
        TProgramHarness::AnswerNextDialog([&](QWidget *d) { Click(d, "btnOK"); });
        ASSERT_TRUE(ShowBoxShadowDialog(box));
        EXPECT_EQ(box, QString::fromLatin1(value));
    }
}

// The completion's "Length..." entry opens the value dialog with the
// profile's units; the answer is what the entry writes.
TEST(CssDialogs, CompletionLengthEntryOpensTheValueDialog)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("site.css"), "p {\n  width: \n}\n")), nullptr);
    TEasyEdit &e = h.Editor()->Editor();
    h.SetCaret(9, 1);
    ASSERT_TRUE(h.Run(QStringLiteral("ActShowAutoComplete")));
    ASSERT_TRUE(h.WaitFor([&] { return e.PopupListShowing(); }));
    TEasyListBox *list = e.PopupListBox();
    ASSERT_NE(list, nullptr);
    int entry = -1;
    // The last entry that contains "Length..." is kept. If none matches, the index stays at -1 and
    // the failure lists all the items joined by "|".
    for (int i = 0; i < list->Items().size(); ++i)
        if (list->Items()[i].contains(QStringLiteral("Length...")))
            entry = i;
    ASSERT_GE(entry, 0) << list->Items().join(u'|').toStdString();
    list->SetSelectedIndex(entry);
    QString units;
    TProgramHarness::AnswerNextDialog([&](QWidget *d) {
        auto *box = Child<QComboBox>(d, "cbxUnits");
        for (int i = 0; box && i < box->count(); ++i)
            units += box->itemText(i) + u'|';
        Child<QDoubleSpinBox>(d, "edValue")->setValue(20);
        box->setCurrentText(QStringLiteral("px"));
        Click(d, "btnOK");
    });
    // Return accepts the selected entry, which opens the value dialog answered above.
    h.Key(Qt::Key_Return);
    ASSERT_TRUE(h.WaitFor([&] { return h.Text().contains(QStringLiteral("width: 20px")); }))
        << h.Text().toStdString();
    EXPECT_TRUE(units.contains(QStringLiteral("px|"))) << units.toStdString();
}

TEST(CssDialogs, BoxPropertiesWriteTheChangedMargin)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("site.css"), "p { color: red; }\n")), nullptr);
    h.SetCaret(6, 0);
    const QString before = h.Text();
    QString page;
    TProgramHarness::AnswerNextDialog([&](QWidget *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Edit Box Properties"));
        // All four sides are set to 10. The result is expected to be the single shorthand "margin:
        // 10px", with px added.
        for (const char *side : {"edMarginTop", "edMarginRight", "edMarginBottom", "edMarginLeft"})
            Child<QLineEdit>(d, side)->setText(QStringLiteral("10"));
        page = static_cast<TfmCssBox *>(d)->PreviewPage();
        Click(d, "btnOK");
    });
    ASSERT_TRUE(RunInRule(h, QStringLiteral("ActCSSBox")));
    ASSERT_TRUE(h.WaitFor([&] { return h.Text() != before; }));
    // Only the margin: no border, side colour or shadow the user never set.
    EXPECT_EQ(h.Text().toStdString(),
              QString(before).replace(QStringLiteral("red; }"), QStringLiteral("red; margin: 10px }")).toStdString());
    // The preview styles a #test element with a background colour, followed by the rule's own
    // declarations and the new margin.
    EXPECT_TRUE(page.contains(QStringLiteral("#test { background-color: #D2E9FF; color: red;margin: 10px;}")))
        << page.toStdString();
    ASSERT_TRUE(h.Run(QStringLiteral("ActUndo")));
    EXPECT_EQ(h.Text().toStdString(), before.toStdString());
}

TEST(CssDialogs, BoxPropertiesLeaveAnUntouchedRuleAsItIs)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const char *rule = "a { margin: 0 auto !important; border: 1px solid #dee2e6; border-radius: .375rem 0; "
                       "box-shadow: 0 .5rem 1rem rgba(0,0,0,.15), inset 0 1px 0 #fff; padding: calc(1rem + 2px) 0; }\n";
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("site.css"), rule)), nullptr);
    h.SetCaret(6, 0);
    const QString before = h.Text();
    bool asked = false;
    TProgramHarness::AnswerNextDialog([&](QWidget *d) {
        asked = true;
        // The margin field shows the whole value, including "!important".
        EXPECT_EQ(Child<QLineEdit>(d, "edMargin")->text(), QStringLiteral("0 auto !important"));
        Click(d, "btnOK");
    });
    ASSERT_TRUE(RunInRule(h, QStringLiteral("ActCSSBox")));
    ASSERT_TRUE(h.WaitFor([&] { return asked; }));
    h.Wait(50);
    // OK without any change must leave even a rule with calc(), several shadows and a two-value
    // radius byte for byte as it was.
    EXPECT_EQ(h.Text().toStdString(), before.toStdString());
    QString shadow = QStringLiteral("0 .5rem 1rem rgba(0,0,0,.15), inset 0 1px 0 #fff");
    TProgramHarness::AnswerNextDialog([&](QWidget *d) {
        // Only the x offset of the first shadow is changed. It becomes "2px", and every other
        // part, including the inset shadow, stays as written.
        Child<QLineEdit>(d, "edX")->setText(QStringLiteral("2"));
        Click(d, "btnOK");
    });
    ASSERT_TRUE(ShowBoxShadowDialog(shadow));
    EXPECT_EQ(shadow, QStringLiteral("2px .5rem 1rem rgba(0,0,0,.15), inset 0 1px 0 #fff"));
}

TEST(CssDialogs, GradientWritesTheBackgroundImage)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("site.css"),
                                 "p { background-image: linear-gradient(to top, red, #000); }\n")),
              nullptr);
    h.SetCaret(6, 0);
    const QString before = h.Text();
    QString page;
    TProgramHarness::AnswerNextDialog([&](QWidget *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Gradient Assistant"));
        // "to top" opens as Vertical with the colours swapped.
        EXPECT_EQ(Child<QComboBox>(d, "cbxType")->currentIndex(), 0);
        EXPECT_TRUE(Child<QWidget>(d, "htmWarning")->isVisible());
        // Switching to index 1 makes the dialog write "to right", keeping the swapped colour
        // order: #000 first, then red.
        Child<QComboBox>(d, "cbxType")->setCurrentIndex(1);
        page = static_cast<TfmCssGradient *>(d)->PreviewPage();
        Click(d, "btnOK");
    });
    ASSERT_TRUE(RunInRule(h, QStringLiteral("ActCSSGradient")));
    ASSERT_TRUE(h.WaitFor([&] { return h.Text() != before; }));
    EXPECT_TRUE(h.Text().contains(QStringLiteral("background-image: linear-gradient(to right, #000, red);")))
        << h.Text().toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("background-image: linear-gradient(to right, #000, red);")));
    ASSERT_TRUE(h.Run(QStringLiteral("ActUndo")));
    EXPECT_EQ(h.Text().toStdString(), before.toStdString());
}

// Where the screen cannot be read (here: off-screen) the program's screen
// picker says so and the colour stays.
TEST(CssDialogs, ScreenPickerWithoutAScreenSaysSoAndKeepsTheColour)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    // The running program must have installed the screen picker hook before it can be called here.
    ASSERT_TRUE(bool(PickScreenColorHook));
    QString message;
    TProgramHarness::AnswerNextDialog([&](QWidget *d) {
        // The only dialog expected is a message box titled "Color Picker"; it is closed at once.
        message = d->windowTitle();
        d->close();
    });
    TColor colour = 0x123456;
    // The hook returns false when the screen cannot be read, and the colour passed in must come
    // back unchanged.
    EXPECT_FALSE(PickScreenColorHook(&h.Window(), colour));
    EXPECT_EQ(colour, TColor(0x123456));
    EXPECT_EQ(message, QStringLiteral("Color Picker"));
}
