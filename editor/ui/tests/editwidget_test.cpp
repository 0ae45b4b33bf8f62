// The editor widget driven through Qt events: keys, characters, input
// methods, shortcuts, the wheel and the caret rectangle.
#include "easyeditwidget.h"
#include "edittesthelpers.h"

#include <QInputMethodEvent>
#include <QScrollBar>
#include <QShortcut>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Builds a shown, focused editor widget in the test font, so key events reach it and the caret
// rectangle is measured on a laid-out viewport; overwrite is switched off so each typed character
// is inserted before the caret rather than replacing the character under it.
struct WidgetFixture
{
    TEasyEditWidget w;
    WidgetFixture()
    {
        w.Editor().SetFont(TestEditFont());
        w.resize(640, 400);
        w.show();
        w.setFocus();
        // QShortcut only reacts to keys in the active window, so this is what lets the shortcut
        // test show the editor's prefix winning rather than the shortcut never being eligible.
        QApplication::setActiveWindow(&w);
        w.Editor().SetOverwrite(false);
    }
    // The dump marks the caret with "|", the same notation LoadText reads, so expected strings
    // show both text and caret.
    QString Text() { return DumpText(w.Editor()); }
};

// Typing "hello", then Ctrl+Left and Return, shows that the word jump lands on column 0 and that
// Return splits before the word; the pair checks then show that the editor inserts and removes a
// non-BMP character as a unit, never as a lone surrogate.
TEST(EditWidget, TypingCommandsAndSurrogatePairs)
{
    WidgetFixture f;
    LoadText(f.w.Editor(), QStringLiteral("|"));
    QTest::keyClicks(&f.w, QStringLiteral("hello"));
    QTest::keyClick(&f.w, Qt::Key_Left, Qt::ControlModifier);
    QTest::keyClick(&f.w, Qt::Key_Return);
    EXPECT_EQ(f.Text(), QStringLiteral("\n|hello"));
    // a character outside the BMP arrives as one event with two units
    QKeyEvent pair(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("\U0001F600"));
    QApplication::sendEvent(&f.w, &pair);
    EXPECT_EQ(f.Text(), QStringLiteral("\n\U0001F600|hello"));
    QTest::keyClick(&f.w, Qt::Key_Backspace);
    EXPECT_EQ(f.Text(), QStringLiteral("\n|hello")) << "Backspace takes the whole pair";
    // Ctrl+letter that no binding takes types nothing
    QTest::keyClick(&f.w, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(f.Text(), QStringLiteral("\n|hello"));
}

// Each event carries its character in the event text, and the editor must type it even though
// modifiers are held, rather than treating either form as a command chord; both land in order,
// giving "a[@|b".
TEST(EditWidget, AltGrCharactersType)
{
    WidgetFixture f;
    LoadText(f.w.Editor(), QStringLiteral("a|b"));
    // AltGr as X11 reports it, and as Ctrl+Alt where a layout sends that
    QKeyEvent alt(QEvent::KeyPress, Qt::Key_BracketLeft, Qt::GroupSwitchModifier, QStringLiteral("["));
    QApplication::sendEvent(&f.w, &alt);
    QKeyEvent ctrlAlt(QEvent::KeyPress, Qt::Key_At, Qt::ControlModifier | Qt::AltModifier, QStringLiteral("@"));
    QApplication::sendEvent(&f.w, &ctrlAlt);
    EXPECT_EQ(f.Text(), QStringLiteral("a[@|b"));
}

TEST(EditWidget, InputMethodCommitsAndPlacesItsWindowAtTheCaret)
{
    WidgetFixture f;
    LoadText(f.w.Editor(), QStringLiteral("ab|"));
    // A preedit with no attributes is held by the widget apart from the document, which is why
    // DumpText still shows only "ab|".
    QInputMethodEvent pre(QStringLiteral("ni"), {});
    QApplication::sendEvent(&f.w, &pre);
    EXPECT_EQ(f.w.PreeditText(), QStringLiteral("ni"));
    EXPECT_EQ(f.Text(), QStringLiteral("ab|")) << "the preedit is not text yet";
    // A commit with an empty preedit both inserts the committed text and clears the held preedit
    // in one event.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("\u4f60"));
    QApplication::sendEvent(&f.w, &commit);
    EXPECT_EQ(f.Text(), QStringLiteral("ab\u4f60|"));
    EXPECT_TRUE(f.w.PreeditText().isEmpty());
    // inputMethodQuery answers in widget coordinates, so the viewport's offset is subtracted
    // before comparing with the editor's TextLeft.
    const QRect r = f.w.inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const int cw = f.w.Editor().Painter()->GetDefaultCharWidth();
    // a wide character takes two cells
    EXPECT_EQ(r.left() - f.w.viewport()->pos().x(), f.w.Editor().TextLeft() + 4 * cw);
    EXPECT_EQ(r.height(), f.w.Editor().Painter()->GetDefaultLineHeight());
}

// A widget shortcut on Ctrl+K must not fire while the editor's default map uses Ctrl+K as a
// two-stroke prefix; KeyState 1 is that pending prefix, and the following Ctrl+K B, End, Ctrl+K
// Ctrl+K marks "abc" as the block.
TEST(EditWidget, APendingPrefixAndBoundKeysWinOverShortcuts)
{
    WidgetFixture f;
    int fired = 0;
    QShortcut sc(QKeySequence(Qt::CTRL | Qt::Key_K), &f.w);
    QObject::connect(&sc, &QShortcut::activated, [&] { ++fired; });
    LoadText(f.w.Editor(), QStringLiteral("|abc"));
    QTest::keyClick(&f.w, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(fired, 0) << "Ctrl+K is the editor's prefix";
    EXPECT_EQ(f.w.Editor().KeyState(), 1);
    QTest::keyClick(&f.w, Qt::Key_B);
    QTest::keyClick(&f.w, Qt::Key_End);
    QTest::keyClick(&f.w, Qt::Key_K, Qt::ControlModifier);
    QTest::keyClick(&f.w, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(f.w.Editor().SelText(), QStringLiteral("abc"));
}

// A wheel delta of -120 is one notch down, which moves the window by the platform's
// wheelScrollLines rows; the vertical bar and WindowLine stay in step in both directions.
TEST(EditWidget, WheelAndScrollBarsMoveTheWindow)
{
    WidgetFixture f;
    f.w.Editor().SetScrollBars(TEasyScrollStyle::ssBoth);
    QStringList lines;
    for (int i = 0; i < 300; ++i)
        lines << QStringLiteral("row %1").arg(i);
    f.w.Editor().EditSource()->SetStrings(lines);
    QWheelEvent wheel(QPointF(50, 50), f.w.mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(f.w.viewport(), &wheel);
    EXPECT_EQ(f.w.Editor().WindowLine(), QApplication::wheelScrollLines());
    EXPECT_EQ(f.w.verticalScrollBar()->value(), f.w.Editor().WindowLine());
    f.w.verticalScrollBar()->setValue(100);
    EXPECT_EQ(f.w.Editor().WindowLine(), 100);
    // The bar can go down until the last page is full: with 300 rows and a page of 20, the maximum
    // is 299 - 20 + 1 = 280, whose window shows rows 280 to 299.
    EXPECT_EQ(f.w.verticalScrollBar()->maximum(), 299 - f.w.Editor().GetPageSize().y() + 1);
}

} // namespace

namespace {

// For each selection, Delete removes it and leaves no selection; Ctrl+Z must restore the text and
// select exactly the same range again in stream mode, with the caret at the selection's end.
TEST(EditWidget, UndoOfADeletedSelectionSelectsItAgain)
{
    WidgetFixture f;
    // QRect is used as a start/end pair here: in the second case the start (3,0) lies right of the
    // end (2,2), so topLeft and bottomRight are the two endpoints, not a geometric rectangle.
    TEasyEdit &e = f.w.Editor();
    for (const auto &[sel, name] : std::vector<std::pair<QRect, const char *>>{
             {QRect(QPoint(2, 0), QPoint(5, 0)), "within a line"},
             {QRect(QPoint(3, 0), QPoint(2, 2)), "over two line breaks"}}) {
        LoadText(e, QStringLiteral("one two\nthree\nfour five"));
        // Clearing the undo list after loading leaves the Delete as the only step, so Ctrl+Z
        // cannot undo the load itself.
        e.ClearUndo();
        e.SetSelection(sel, TEasySelType::slStream);
        const QString selected = e.SelText();
        QTest::keyClick(&f.w, Qt::Key_Delete);
        EXPECT_EQ(e.SelType(), TEasySelType::slNone) << name;
        QTest::keyClick(&f.w, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(e.SelType(), TEasySelType::slStream) << name;
        EXPECT_EQ(e.SelText(), selected) << name;
        EXPECT_EQ(e.SelRect(), sel) << name;
        EXPECT_EQ(e.CurrentPosition(), sel.bottomRight()) << name;
    }
}

// Ctrl+Shift with native code 11 toggles bookmark 2 on the caret's line whatever Qt key and text
// the layout produced; each pass sets it and then clears it with the same press, and no character
// is typed.
TEST(EditWidget, CtrlShiftDigitTogglesBookmarksByThePhysicalKey)
{
    WidgetFixture f;
    TEasyEdit &e = f.w.Editor();
    LoadText(e, QStringLiteral("a\nb|\nc"));
    // Shift+2 gives '"' on a German layout and '@' on a US one: the key's
    // native code still names the digit row's "2".
    for (const auto &[qtKey, text] : std::vector<std::pair<int, QString>>{{Qt::Key_QuoteDbl, QStringLiteral("\"")},
                                                                         {Qt::Key_At, QStringLiteral("@")}}) {
        // The fourth argument is the native scan code; by the table checked at 162, code 11 is the
        // digit row's "2", which is why bookmark 2 is looked up.
        QKeyEvent press(QEvent::KeyPress, qtKey, Qt::ControlModifier | Qt::ShiftModifier, 11, 0, 0, text);
        QApplication::sendEvent(&f.w, &press);
        QPoint p;
        ASSERT_TRUE(e.EditSource()->FindBookMark(2, p)) << text.toStdString();
        EXPECT_EQ(p.y(), 1);
        QKeyEvent again(QEvent::KeyPress, qtKey, Qt::ControlModifier | Qt::ShiftModifier, 11, 0, 0, text);
        QApplication::sendEvent(&f.w, &again);
        EXPECT_FALSE(e.EditSource()->FindBookMark(2, p)) << "toggled off";
    }
    EXPECT_EQ(f.Text(), QStringLiteral("a\nb|\nc")) << "nothing typed";
    // DigitOfNativeKey returns a character code, so codes 10 to 19 gathered into a UTF-16 array
    // read as one string, "1234567890".
    uint16_t digits[10];
    for (quint32 code = 10; code <= 19; ++code)
        digits[code - 10] = TEasyEditWidget::DigitOfNativeKey(code);
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t *>(digits), 10), QStringLiteral("1234567890"));
    EXPECT_EQ(TEasyEditWidget::DigitOfNativeKey(24), 0) << "a letter key";
}

} // namespace
