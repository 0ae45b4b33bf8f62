// Recorded macros with a real editor: recorded, stored, read back after a
// restart, played; the manager dialog.
#include "docwindowfixture.h"

#include "macros.h"
#include "macrosedit.h"

#include "constants.h"
#include "easyedit.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>

namespace {

// Each test gets its own macros.xml in the fixture's temporary folder. TearDown first rebinds the
// store to a path under a folder that does not exist, then calls ResetMacros with no argument. It
// also clears the name-prompt hook, so no later test's Rename gets this test's answers.
class MacroTest : public DocWindowTest
{
protected:
    void SetUp() override
    {
        DocWindowTest::SetUp();
        ResetMacros(Dir.filePath(QStringLiteral("macros.xml")));
    }
    void TearDown() override
    {
        ResetMacros(QStringLiteral("/nonexistent-folder/macros.xml"));
        ResetMacros();
        MacroNameInputHook = nullptr;
        DocWindowTest::TearDown();
    }
    // Returns the whole document text with its line breaks, so the expected strings below spell
    // out every CR LF.
    static QString Text(TChildForm *W) { return DocumentText(W->EditSource()->Strings()); }
};

} // namespace

// Records typing, a replaced selection and caret moves, then stores the macro. A new store reads
// it from the same file, and replaying it on a fresh copy must give the same text and caret.
TEST_F(MacroTest, ARecordedMacroIsStoredAndPlaysTheSameAfterARestart)
{
    TChildForm *w = Open(QStringLiteral("a.txt"), "alpha beta\r\ngamma delta\r\nlast line\r\n");
    TCustomEasyEditSource *s = w->EditSource();
    s->SetCurrentPosition(QPoint(0, 0));
    s->StartRecordingMacro();
    QTest::keyClicks(w->Editor, QStringLiteral("<b>"));                   // typing
    QTest::keyClick(w->Editor, Qt::Key_Right, Qt::ShiftModifier);         // a selection
    QTest::keyClick(w->Editor, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClicks(w->Editor, QStringLiteral("X"));                     // replaces it
    QTest::keyClick(w->Editor, Qt::Key_Down);                             // a caret move
    QTest::keyClick(w->Editor, Qt::Key_Home);
    s->StopRecordingMacro();
    ASSERT_FALSE(s->MacroList().IsEmpty());
    const QString once = Text(w);
    // Worked through: "<b>" goes in at (0,0). Two Shift+Right then select "al", and "X" replaces
    // it, giving "<b>Xpha beta". Down and Home leave the text as it is.
    EXPECT_EQ(once, QStringLiteral("<b>Xpha beta\r\ngamma delta\r\nlast line\r\n"));
    ASSERT_TRUE(Macros().AddMacro(QStringLiteral("bold"), s->MacroList(), false));

    // The program ends and starts again: the macro comes from the file.
    ResetMacros(Dir.filePath(QStringLiteral("macros.xml")));
    TChildForm *v = Open(QStringLiteral("b.txt"), "alpha beta\r\ngamma delta\r\nlast line\r\n");
    QString title = QStringLiteral("bold");
    bool save = true;
    // Index -1 with a title looks the macro up by name. save is set true first, so the next check
    // shows that ReadMacro writes false into it.
    ASSERT_TRUE(Macros().ReadMacro(title, -1, v->EditSource()->MacroList(), save));
    EXPECT_FALSE(save);
    v->EditSource()->SetCurrentPosition(QPoint(0, 0));
    // With these arguments the macro plays once; the return value is the number of runs made.
    EXPECT_EQ(PlayMacro(v->Editor->Editor(), 1, false), 1);
    EXPECT_EQ(Text(v), once) << "the same text as the recording";
    EXPECT_EQ(v->EditSource()->CurrentPosition(), QPoint(0, 1));
    // Run to the end of the file with a macro that handles one line and
    // moves down one: it stops after the last line.
    v->EditSource()->SetCurrentPosition(QPoint(0, 0));
    v->EditSource()->StartRecordingMacro();
    QTest::keyClicks(v->Editor, QStringLiteral("- "));
    QTest::keyClick(v->Editor, Qt::Key_Down);
    QTest::keyClick(v->Editor, Qt::Key_Home);
    v->EditSource()->StopRecordingMacro();
    ASSERT_TRUE(Macros().AddMacro(QStringLiteral("list"), v->EditSource()->MacroList(), false));
    ResetMacros(Dir.filePath(QStringLiteral("macros.xml")));
    // The last line has no line break, yet it still counts as a line the macro reaches.
    TChildForm *u = Open(QStringLiteral("c.txt"), "one\r\ntwo\r\nthree");
    title = QStringLiteral("list");
    ASSERT_TRUE(Macros().ReadMacro(title, -1, u->EditSource()->MacroList(), save));
    u->EditSource()->SetCurrentPosition(QPoint(0, 0));
    // With the last argument true, playback repeats until the end of the file: three lines give
    // three runs, each prefixing "- " and moving down.
    EXPECT_EQ(PlayMacro(u->Editor->Editor(), 0, true), 3);
    EXPECT_EQ(Text(u), QStringLiteral("- one\r\n- two\r\n- three"));

    // A second save rotates the file into the backup.
    ASSERT_TRUE(Macros().AddMacro(QStringLiteral("again"), s->MacroList(), true));
    EXPECT_TRUE(QFile::exists(Dir.filePath(QStringLiteral("macros.xml.bak"))));
}

// Drives the manager dialog directly: preset state, a screenshot, then Rename, Delete and Run,
// with the fixture's scripted answers.
TEST_F(MacroTest, ManagerListsRenamesAndDeletes)
{
    // A list holding one block-undo record is enough body for a stored macro.
    TEasyUndoList l;
    TEasyUndoRecord r;
    r.Operation = oprBlockUndo;
    l.Add(r);
    ASSERT_TRUE(Macros().AddMacro(QStringLiteral("one"), l, false));
    ASSERT_TRUE(Macros().AddMacro(QStringLiteral("two"), l, false));
    // Gives "two" the shortcut value that the list's second column must show as Ctrl+Shift+M.
    ASSERT_TRUE(Macros().UpdateMacro(QStringLiteral("two"), QStringLiteral("two"), 0x4000 | 0x2000 | 'M'));
    TfmMacrosEdit dlg;
    // The dialog's state is set before show(). With gbRunTimes false, the "end of file" option
    // must come up checked while the spin box still shows 3.
    dlg.gsLastUsed = QStringLiteral("two");
    dlg.giRunTimes = 3;
    dlg.gbRunTimes = false;
    dlg.show();
    Settle();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Edit & Run Macros"));
    ASSERT_EQ(dlg.lvMacros->topLevelItemCount(), 2);
    EXPECT_EQ(dlg.lvMacros->topLevelItem(1)->text(1), QStringLiteral("Ctrl+Shift+M"));
    EXPECT_TRUE(dlg.rbEndOfFile->isChecked());
    EXPECT_EQ(dlg.sedRunCnt->value(), 3);
    EXPECT_TRUE(dlg.lvMacros->topLevelItem(1)->isSelected()) << "the last used macro";
    EXPECT_TRUE(dlg.btnOk->isEnabled());
    const QImage shot = dlg.grab().toImage();
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    EXPECT_TRUE(shot.save(QStringLiteral(SCREENSHOT_DIR "/documents-macros.png")));
    // The selected row is drawn highlighted, the other one not.
    const QRect sel = dlg.lvMacros->visualItemRect(dlg.lvMacros->topLevelItem(1));
    const QRect other = dlg.lvMacros->visualItemRect(dlg.lvMacros->topLevelItem(0));
    // Points 3 px inside each row's right edge, at its vertical centre. They are mapped into
    // dialog coordinates because the grab covers the whole dialog.
    const QPoint ps = dlg.lvMacros->viewport()->mapTo(&dlg, QPoint(sel.right() - 3, sel.center().y()));
    const QPoint po = dlg.lvMacros->viewport()->mapTo(&dlg, QPoint(other.right() - 3, other.center().y()));
    EXPECT_NE(shot.pixelColor(ps), shot.pixelColor(po));
    EXPECT_EQ(shot.pixelColor(po), dlg.lvMacros->palette().color(QPalette::Base));
    // Entering a count checks "Specified number of times".
    dlg.sedRunCnt->setValue(5);
    EXPECT_TRUE(dlg.rbRunTimes->isChecked());

    // Renaming onto an existing name is refused with the message.
    MacroNameInputHook = [](QWidget *, QString &Value) {
        Value = QStringLiteral("one");
        return true;
    };
    // Answers are used in order for message boxes; Asked collects the text of each one.
    Answers = {dpbOk};
    dlg.Rename();
    ASSERT_EQ(Asked.size(), 1);
    EXPECT_EQ(Asked[0], QStringLiteral("A macro with the specified name already exists. Please enter a different name."));
    EXPECT_EQ(dlg.lvMacros->topLevelItem(1)->text(0), QStringLiteral("two"));
    MacroNameInputHook = [](QWidget *, QString &Value) {
        Value = QStringLiteral("three");
        return true;
    };
    dlg.Rename();
    EXPECT_EQ(dlg.lvMacros->topLevelItem(1)->text(0), QStringLiteral("three"));
    EXPECT_TRUE(Macros().MacroExists(QStringLiteral("three")));
    EXPECT_EQ(Macros().ReadMacroNameByShortCut(0x4000 | 0x2000 | 'M'), QStringLiteral("three"))
        << "the shortcut stays";

    // Delete asks; No keeps it, Yes removes it.
    Answers = {dpbNo, dpbYes};
    dlg.Delete();
    EXPECT_EQ(dlg.lvMacros->topLevelItemCount(), 2);
    dlg.Delete();
    EXPECT_EQ(dlg.lvMacros->topLevelItemCount(), 1);
    EXPECT_EQ(Asked[1], QStringLiteral("Are you sure you want to delete the selected Macro? - three"));
    EXPECT_FALSE(Macros().MacroExists(QStringLiteral("three")));

    // Run copies the chosen macro out.
    dlg.lvMacros->topLevelItem(0)->setSelected(true);
    dlg.Run();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.gsLastUsed, QStringLiteral("one"));
    // The 5 comes from setValue(5) above. That change also checked rbRunTimes, which is why
    // gbRunTimes comes back true.
    EXPECT_EQ(dlg.giRunTimes, 5);
    EXPECT_TRUE(dlg.gbRunTimes);
    // The copied list has the single record stored for "one".
    EXPECT_EQ(dlg.MacroList.Count(), 1);
}
