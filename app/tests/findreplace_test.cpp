// Find and replace in the running program: the docked find bar opened by
// Ctrl+F and Ctrl+R, the find window's options behind it, the toolbar's find
// box, and the recent searches kept in the settings folder.
#include "programharness.h"

#include "constants.h"
#include "doctext.h"
#include "easyedit.h"
#include "easysource.h"
#include "easyeditwidget.h"
#include "findbar.h"
#include "findwindow.h"
#include "popuppanel.h"
#include "mainform.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>

namespace {

struct TInformRecorder
{
    QStringList Texts;
    decltype(TfmFind::Inform) Saved = TfmFind::Inform;
    TInformRecorder()
    {
        TfmFind::Inform = [this](QWidget *, const QString &, const QString &Text) { Texts << Text; };
    }
    ~TInformRecorder() { TfmFind::Inform = Saved; }
};

QByteArray ReadAll(const QString &File)
{
    QFile f(File);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TfmFindFlat *ShownBar(TProgramHarness &h)
{
    TfmFind *w = TfmFind::Instance();
    QDockWidget *dock = h.Window().DockByName(QStringLiteral("dockPanelSearch"));
    if (!w || !w->Bar || !dock || !dock->isVisible() || !w->Bar->isVisible())
        return nullptr;
    return w->Bar;
}

QString Selected(TProgramHarness &h) { return h.Editor()->Editor().SelText(); }

} // namespace

TEST(FindReplace, TheDockedBarFindsReplacesAndHandsTheFocusBack)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    TInformRecorder inform;
    const QString file = h.WriteFile(QStringLiteral("a.html"), "<p>alpha value</p>\n<p>value and value</p>\n");
    ASSERT_NE(h.Open(file), nullptr);
    h.SetCaret(5, 0); // inside "alpha"

    // Ctrl+F: the bar under the editor with the word at the caret.
    h.Keys(QKeySequence(QStringLiteral("Ctrl+F")));
    ASSERT_TRUE(h.WaitFor([&] { return ShownBar(h) != nullptr; }));
    TfmFindFlat *bar = ShownBar(h);
    EXPECT_EQ(bar->edFind->text(), QStringLiteral("alpha"));
    EXPECT_TRUE(bar->edFind->hasFocus());
    EXPECT_EQ(bar->property("vellumoKeyRole").toString(), QStringLiteral("FindPanel"));

    // Typing and Enter select the next match; Shift+Enter goes back once.
    bar->edFind->selectAll();
    h.Type(QStringLiteral("value"));
    h.Key(Qt::Key_Return);
    EXPECT_EQ(Selected(h), QStringLiteral("value"));
    EXPECT_EQ(h.Caret(), QPoint(14, 0));
    h.Key(Qt::Key_Return);
    EXPECT_EQ(h.Caret(), QPoint(8, 1));
    h.Key(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(h.Caret(), QPoint(14, 0));
    EXPECT_EQ(Selected(h), QStringLiteral("value"));
    EXPECT_FALSE(bar->cbBackward->isChecked()); // the toggle keeps its state
    h.Key(Qt::Key_Return);
    EXPECT_EQ(h.Caret(), QPoint(8, 1));
    EXPECT_TRUE(inform.Texts.isEmpty());

    // Ctrl+R: the replace box; Replace All; Ctrl+S saves every replacement.
    h.Keys(QKeySequence(QStringLiteral("Ctrl+R")));
    ASSERT_TRUE(h.WaitFor([&] { return bar->edReplace->isVisible(); }));
    EXPECT_EQ(bar->edFind->text(), QStringLiteral("value"));
    bar->edReplace->setFocus();
    h.Type(QStringLiteral("VALUE"));
    // The first search turned the origin to the caret; from the beginning
    // Replace All takes every match.
    EXPECT_FALSE(bar->cbEntireScope->isChecked());
    bar->cbEntireScope->trigger();
    bar->btnReplaceAll->click();
    EXPECT_EQ(inform.Texts, QStringList{QStringLiteral("3 replacements were made.")});
    h.Keys(QKeySequence(QStringLiteral("Ctrl+S")));
    EXPECT_EQ(ReadAll(file), QByteArray("<p>alpha VALUE</p>\n<p>VALUE and VALUE</p>\n"));

    // Escape closes the bar; the editor has the focus.
    h.Key(Qt::Key_Escape);
    EXPECT_TRUE(h.WaitFor([&] { return ShownBar(h) == nullptr; }));
    EXPECT_TRUE(h.WaitFor([&] { return h.Editor()->hasFocus() || h.Editor()->viewport()->hasFocus(); }));

    // Each search became a recent search.
    const QByteArray saved = ReadAll(SettingsFolder + QStringLiteral("savedsearches.ini"));
    EXPECT_TRUE(saved.contains("[Recent 1]")) << saved.constData();
    EXPECT_TRUE(saved.contains("Name=value / VALUE")) << saved.constData();
}

TEST(FindReplace, FindNextAndTheToolbarBoxUseTheFindWindowsOptions)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    TInformRecorder inform;
    const QString file = h.WriteFile(QStringLiteral("b.html"), "Word word WORD\nword\n");
    ASSERT_NE(h.Open(file), nullptr);
    TfmFind *w = TfmFind::Instance();
    ASSERT_NE(w, nullptr);
    QComboBox *box = qobject_cast<QComboBox *>(h.Window().BoxByName(QStringLiteral("cbxFind")));
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(h.WaitFor([&] { return box->isEnabled(); }));
    h.Window().resize(1600, 900);
    h.Window().ToolbarByName(QStringLiteral("barSearch"))->show();
    ASSERT_TRUE(h.WaitFor([&] { return box->isVisible(); }));

    // Enter in the box finds and honours Case sensitive.
    w->cbMatchCase->setChecked(true);
    h.SetCaret(0, 0);
    box->setFocus();
    ASSERT_TRUE(h.WaitFor([&] { return box->hasFocus(); }));
    box->setEditText(QStringLiteral("WORD"));
    h.Key(Qt::Key_Return);
    EXPECT_EQ(h.Caret(), QPoint(14, 0));
    EXPECT_EQ(Selected(h), QStringLiteral("WORD"));

    // Ctrl+A selects the box's text; Ctrl+Z leaves the document alone.
    const QString text = h.Text();
    box->setFocus();
    h.Keys(QKeySequence(QStringLiteral("Ctrl+A")));
    EXPECT_EQ(box->lineEdit()->selectedText(), QStringLiteral("WORD"));
    h.Type(QStringLiteral("x"));
    h.Keys(QKeySequence(QStringLiteral("Ctrl+Z")));
    EXPECT_EQ(box->currentText(), QStringLiteral("WORD"));
    // Shift+Space types a blank into the box, not a markup space into the page.
    box->lineEdit()->end(false);
    h.Key(Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_EQ(box->currentText(), QStringLiteral("WORD "));
    EXPECT_EQ(h.Text(), text);
    EXPECT_FALSE(h.Modified());

    // F3 with the box unfocused searches the find window's text (case blind now).
    h.Key(Qt::Key_Escape);
    w->cbMatchCase->setChecked(false);
    w->SetFindText(QStringLiteral("word"));
    h.SetCaret(0, 0);
    h.Editor()->setFocus();
    h.Keys(QKeySequence(QStringLiteral("F3")));
    EXPECT_EQ(h.Caret(), QPoint(4, 0));
    h.Keys(QKeySequence(QStringLiteral("F3")));
    EXPECT_EQ(h.Caret(), QPoint(9, 0));
    h.Keys(QKeySequence(QStringLiteral("Shift+F3")));
    EXPECT_EQ(h.Caret(), QPoint(4, 0));
    EXPECT_FALSE(w->rbBackward->isChecked());
}

TEST(FindReplace, TheFindHistoryIsKeptFromRunToRun)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    TInformRecorder inform;
    const QString file = h.WriteFile(QStringLiteral("c.html"), "one two\n");
    ASSERT_NE(h.Open(file), nullptr);
    h.Keys(QKeySequence(QStringLiteral("Ctrl+F")));
    ASSERT_TRUE(h.WaitFor([&] { return ShownBar(h) != nullptr; }));
    ShownBar(h)->edFind->setText(QStringLiteral("two"));
    ShownBar(h)->edFind->setFocus();
    h.Key(Qt::Key_Return);
    EXPECT_EQ(Selected(h), QStringLiteral("two"));
    ASSERT_TRUE(h.Restart({file}));
    ASSERT_NE(h.Active(), nullptr);
    h.Keys(QKeySequence(QStringLiteral("Ctrl+F")));
    ASSERT_TRUE(h.WaitFor([&] { return ShownBar(h) != nullptr; }));
    ASSERT_NE(TfmFind::Instance(), nullptr);
    EXPECT_EQ(TfmFind::Instance()->Engine.FindHistory, QStringList{QStringLiteral("two")});
}

// The editor's own find and replace dialogs (its commands 26 and 27) open
// the program's find bar.
TEST(FindReplace, TheEditorsFindDialogsOpenTheFindBar)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString file = h.WriteFile(QStringLiteral("d.html"), "<b>bold</b>\n");
    ASSERT_NE(h.Open(file), nullptr);
    h.SetCaret(4, 0);
    h.Editor()->Editor().ExecuteDialog(27);
    ASSERT_TRUE(h.WaitFor([&] { return ShownBar(h) != nullptr; }));
    EXPECT_EQ(ShownBar(h)->edFind->text(), QStringLiteral("bold"));
    EXPECT_TRUE(ShownBar(h)->edReplace->isVisible());
    EXPECT_EQ(TfmFind::Instance()->Mode, 1);
}

// Replace All is one undo step that gives back every character; where the
// line count stays it changes only the lines with a match, so the caret and
// the bookmarks stay where they were; a replacement that breaks lines
// replaces the whole text, also as one step.
TEST(FindReplace, ReplaceAllIsOneStepThatUndoGivesBackExactly)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    TInformRecorder inform;
    const QByteArray original("var value = 1;\n\tvalue\t\xC3\xA9 \xF0\x9F\x98\x80 value\nnone here\nvalue\n");
    const QString file = h.WriteFile(QStringLiteral("r.js"), original);
    ASSERT_NE(h.Open(file), nullptr);
    TCustomEasyEditSource *src = h.Editor()->Editor().EditSource();
    src->SetBookMark(4, QPoint(0, 2));
    h.SetCaret(3, 2);
    const QString before = h.Text();

    h.Keys(QKeySequence(QStringLiteral("Ctrl+R")));
    ASSERT_TRUE(h.WaitFor([&] { return ShownBar(h) != nullptr && ShownBar(h)->edReplace->isVisible(); }));
    TfmFindFlat *bar = ShownBar(h);
    bar->edFind->setText(QStringLiteral("value"));
    bar->edReplace->setText(QStringLiteral("VALUE"));
    if (!bar->cbEntireScope->isChecked())
        bar->cbEntireScope->trigger();
    bar->btnReplaceAll->click();
    EXPECT_EQ(inform.Texts, QStringList{QStringLiteral("4 replacements were made.")});
    const QString after = h.Text();
    EXPECT_EQ(after, QString(before).replace(QStringLiteral("value"), QStringLiteral("VALUE")));
    EXPECT_TRUE(h.Modified());
    EXPECT_EQ(h.Caret(), QPoint(3, 2));
    QPoint mark;
    EXPECT_TRUE(src->FindBookMark(4, mark));
    EXPECT_EQ(mark, QPoint(0, 2));

    h.Editor()->setFocus();
    h.Keys(QKeySequence(QStringLiteral("Ctrl+Z")));
    EXPECT_EQ(h.Text(), before);
    EXPECT_FALSE(h.Modified());
    h.Keys(QKeySequence(QStringLiteral("Ctrl+Y")));
    EXPECT_EQ(h.Text(), after);
    h.Keys(QKeySequence(QStringLiteral("Ctrl+S")));
    EXPECT_EQ(ReadAll(file), QByteArray(original).replace("value", "VALUE"));

    // A regular expression whose replacement breaks the line: more lines,
    // one step again.
    inform.Texts.clear();
    bar->edFind->setText(QStringLiteral("none "));
    bar->edReplace->setText(QStringLiteral("none\\n"));
    bar->cbRegEx->trigger();
    h.SetCaret(0, 0);
    if (!bar->cbEntireScope->isChecked())
        bar->cbEntireScope->trigger();
    bar->btnReplaceAll->click();
    EXPECT_EQ(inform.Texts, QStringList{QStringLiteral("1 replacements were made.")});
    EXPECT_TRUE(h.Text().contains(QStringLiteral("none\nhere")));
    h.Editor()->setFocus();
    h.Keys(QKeySequence(QStringLiteral("Ctrl+Z")));
    EXPECT_EQ(h.Text(), after);
    EXPECT_FALSE(h.Modified());
}

TEST(FindReplace, ReplaceAllThatAddsLinesKeepsEveryOtherLinesOwnBreak)
{
    // A file with mixed breaks: a replacement that breaks a line adds one
    // break (the document's) and leaves every other line's break as it was.
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    TInformRecorder inform;
    const QByteArray original("one none two\r\nkeep LF\nthree none\rlast\n");
    const QString file = h.WriteFile(QStringLiteral("mixed.js"), original);
    ASSERT_NE(h.Open(file), nullptr);
    const QString before = h.Text();

    h.Keys(QKeySequence(QStringLiteral("Ctrl+R")));
    ASSERT_TRUE(h.WaitFor([&] { return ShownBar(h) != nullptr && ShownBar(h)->edReplace->isVisible(); }));
    TfmFindFlat *bar = ShownBar(h);
    bar->edFind->setText(QStringLiteral("none "));
    bar->edReplace->setText(QStringLiteral("none\\n"));
    if (!bar->cbRegEx->isChecked())
        bar->cbRegEx->trigger();
    if (!bar->cbEntireScope->isChecked())
        bar->cbEntireScope->trigger();
    bar->btnReplaceAll->click();
    EXPECT_EQ(inform.Texts, QStringList{QStringLiteral("1 replacements were made.")});
    TEasyStrings &lines = h.Editor()->Editor().EditSource()->Strings();
    EXPECT_EQ(DocumentText(lines), QStringLiteral("one none\r\ntwo\r\nkeep LF\nthree none\rlast\n"));

    // One step back gives the lines back and clears Modified; saved again,
    // the file is as it was.
    h.Editor()->setFocus();
    h.Keys(QKeySequence(QStringLiteral("Ctrl+Z")));
    EXPECT_EQ(h.Text(), before);
    EXPECT_EQ(DocumentText(lines), QString::fromLatin1(original));
    EXPECT_FALSE(h.Modified());
    h.Keys(QKeySequence(QStringLiteral("Ctrl+Y")));
    h.Keys(QKeySequence(QStringLiteral("Ctrl+S")));
    EXPECT_EQ(ReadAll(file), QByteArray("one none\r\ntwo\r\nkeep LF\nthree none\rlast\n"));
}

TEST(FindReplace, TheDockedBarTakesItsIdealHeightAndScrollsInANarrowWindow)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString file = h.WriteFile(QStringLiteral("b.js"), "var value = 1;\n");
    ASSERT_NE(h.Open(file), nullptr);
    h.Window().resize(1000, 700);
    h.Keys(QKeySequence(QStringLiteral("Ctrl+F")));
    ASSERT_TRUE(h.WaitFor([&] { return ShownBar(h) != nullptr; }));
    TfmFindFlat *bar = ShownBar(h);
    ASSERT_TRUE(h.WaitFor([&] { return bar->height() == bar->IdealHeight(); }));
    const int ideal = bar->IdealHeight();

    // On the window as painted: the bar's controls end the ideal height's
    // last 8 px + the find box's top above its bottom, which show the
    // background alone.
    const QImage shot = h.Grab();
    const QPoint origin = bar->mapTo(&h.Window(), QPoint());
    const int blank = bar->edFind->mapTo(bar, QPoint()).y() + 8;
    const QRgb background = shot.pixel(origin.x() + bar->width() / 2, origin.y() + bar->height() - 1);
    int others = 0;
    for (int y = bar->height() - blank; y < bar->height(); ++y)
        for (int x = 0; x < bar->width(); ++x)
            others += shot.pixel(origin.x() + x, origin.y() + y) != background;
    EXPECT_EQ(others, 0);
    int painted = 0; // the options row just above it
    for (int x = 0; x < bar->width(); ++x)
        painted += shot.pixel(origin.x() + x, origin.y() + bar->height() - blank - 10) != background;
    EXPECT_GT(painted, 0);

    // Narrower than the bar's controls: the window gets narrow all the
    // same, the bar scrolls and the panel grows by the scroll bar.
    h.Window().resize(520, 700);
    ASSERT_TRUE(h.WaitFor([&] { return bar->Scroller->horizontalScrollBar()->isVisible(); }));
    EXPECT_LE(h.Window().width(), 520);
    EXPECT_TRUE(h.WaitFor([&] { return bar->height() == ideal + bar->FScrollbarsAddedHeight; }));
    EXPECT_GT(bar->FScrollbarsAddedHeight, 0);
    EXPECT_EQ(bar->FLayout, TSearchDialogLayout::sdlSingleFind);
}

// Ctrl+R pressed as the window system delivers it while the bar's search box
// has the focus: the bar switches to the replace layout and keeps the text
// typed into the box when the caret has no word to offer; the history list
// that typing rolled down does not stay behind.
TEST(FindReplace, CtrlRFromTheSearchBoxSwitchesTheBarAndKeepsTheTypedText)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    TInformRecorder inform;
    const QString file = h.WriteFile(QStringLiteral("a.html"), "<p>alpha value</p>\n\n<p>value and value</p>\n");
    ASSERT_NE(h.Open(file), nullptr);
    h.Window().activateWindow();
    h.SetCaret(0, 1); // an empty line: no word at the caret

    h.SystemKey(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(h.WaitFor([&] { return ShownBar(h) != nullptr; }));
    TfmFindFlat *bar = ShownBar(h);
    ASSERT_TRUE(h.WaitFor([&] { return bar->edFind->hasFocus(); }));
    struct Step {
        const char *typed;
        bool history; // a history entry starts with it
    } steps[] = {{"zzz", false}, {"alp", true}};
    // The first search makes "alpha" a recent search; the caret goes back
    // to the empty line.
    h.SystemType(QStringLiteral("alpha"));
    h.SystemKey(Qt::Key_Return);
    ASSERT_EQ(Selected(h), QStringLiteral("alpha"));
    for (const Step &s : steps) {
        SCOPED_TRACE(s.typed);
        if (bar->edReplace->isVisible()) {
            bar->tbFind->trigger();
            ASSERT_TRUE(h.WaitFor([&] { return !bar->edReplace->isVisible(); }));
        }
        h.SetCaret(0, 1);
        bar->edFind->setFocus();
        bar->edFind->clear();
        h.SystemType(QString::fromLatin1(s.typed));
        EXPECT_EQ(bar->edFind->text(), QString::fromLatin1(s.typed));
        EXPECT_EQ(TfmFind::Instance()->popFind->isVisible(), s.history);
        h.SystemKey(Qt::Key_R, Qt::ControlModifier);
        EXPECT_TRUE(h.WaitFor([&] { return bar->edReplace->isVisible(); }));
        EXPECT_TRUE(bar->tbReplace->isChecked());
        EXPECT_EQ(bar->edFind->text(), QString::fromLatin1(s.typed));
        EXPECT_FALSE(TfmFind::Instance()->popFind->isVisible());
    }
}
