// The Keyboard Shortcuts dialog with scripted Assign Shortcut answers, and
// the key capture box.
#include "dataactions.h"
#include "shortcutsdialog.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <deque>

namespace {

// Builds a shortcut from its text form, so that "Ctrl+Alt+F" gives the same value the dialog
// compares and stores.
TShortCut Key(const char *Text) { return TextToShortCut(QString::fromLatin1(Text)); }

// The fixture replaces each modal box with a hook. Keys queues the answers for the Assign Shortcut
// box, Answers queues the answers to the take-over question, and Messages and Questions record the
// texts shown.
class ShortcutsDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // SavedMacros returns an empty list, so no macro key can clash with the keys assigned in
        // the tests.
        KeyboardHooks = TKeyboardHooks();
        KeyboardHooks.SavedMacros = [] { return QList<TKBShortcutItem>(); };
        // Information boxes are recorded in Messages instead of being shown, which the snippet
        // case counts.
        KeyboardHooks.ShowInformation = [this](const QString &Text) { Messages << Text; };
        ShortcutTable.clear();
        // Each opening of the assign box adds one to Asked, so a box that reopens is counted. An
        // empty Keys queue returns false, which acts like Cancel.
        AssignShortcutDialogHook = [this](QWidget *, TShortCut &Sc) {
            ++Asked;
            if (Keys.empty())
                return false;
            Sc = Keys.front();
            Keys.pop_front();
            return true;
        };
        // Each question is recorded, and the front of Answers is popped as the reply. With Answers
        // empty the reply is false, the same as No.
        ShortcutTakeOverHook = [this](QWidget *, const QString &Text) {
            Questions << Text;
            const bool a = !Answers.empty() && Answers.front();
            if (!Answers.empty())
                Answers.pop_front();
            return a;
        };
        // The file lies inside the temporary directory and does not exist until the dialog saves.
        File = Dir.filePath(QStringLiteral("keyboard.ini"));
    }
    // Every hook captures this fixture, so each one is cleared here to keep later tests from
    // calling into a destroyed object.
    void TearDown() override
    {
        AssignShortcutDialogHook = nullptr;
        ShortcutTakeOverHook = nullptr;
        KeyboardHooks = TKeyboardHooks();
        ShortcutTable.clear();
    }

    // Does a linear search of the dialog's rows by action name and returns -1 when no row matches.
    int Row(const TfmShortcuts &Dlg, const char *Name)
    {
        for (int i = 0; i < Dlg.Rows().size(); ++i)
            if (Dlg.Rows()[i].Name == QLatin1String(Name))
                return i;
        return -1;
    }
    // Column 1 of the tree holds the shortcut text, as the Ctrl+F expectation for ActFind shows.
    QString Text(const TfmShortcuts &Dlg, const char *Name) { return Dlg.lvShortcuts->topLevelItem(Row(Dlg, Name))->text(1); }

    TDataActions Module;
    QTemporaryDir Dir;
    QString File;
    std::deque<TShortCut> Keys;
    std::deque<bool> Answers;
    QStringList Messages, Questions;
    int Asked = 0;
};

TEST_F(ShortcutsDialogTest, AssignClearTakeOverRefuseThenTheFileHoldsTheKeys)
{
    TfmShortcuts dlg(Module);
    dlg.FileName = File;
    // LoadShortcuts selects the row named in ActionToSelect, which the next assertion checks.
    dlg.ActionToSelect = QStringLiteral("ActFind");
    dlg.LoadShortcuts();
    ASSERT_EQ(dlg.SelectedRow(), Row(dlg, "ActFind"));
    EXPECT_TRUE(dlg.btnAssign->isEnabled());
    EXPECT_EQ(Text(dlg, "ActFind"), QStringLiteral("Ctrl+F"));

    // Assign a free key.
    Keys = {Key("Ctrl+Alt+F")};
    dlg.AssignShortcut();
    EXPECT_EQ(Text(dlg, "ActFind"), QStringLiteral("Ctrl+Alt+F"));

    // Refuse (No reopens the box), then take over with Yes.
    Keys = {Key("Ctrl+S"), Key("Ctrl+S")};
    Answers = {false, true};
    Asked = 0;
    dlg.AssignShortcut();
    EXPECT_EQ(Asked, 2);
    ASSERT_EQ(Questions.size(), 2);
    EXPECT_TRUE(Questions[0].contains(QStringLiteral("\"Save\""))) << Questions[0].toStdString();
    EXPECT_EQ(Text(dlg, "ActFind"), QStringLiteral("Ctrl+S"));
    EXPECT_EQ(Text(dlg, "ActFileSave"), QString());

    // Clear another row.
    dlg.SelectRow(Row(dlg, "ActGotoAnything"));
    // A key of 0 is the empty shortcut, so assigning it clears the row.
    Keys = {0};
    dlg.AssignShortcut();
    EXPECT_EQ(Text(dlg, "ActGotoAnything"), QString());

    // A snippet's key is refused with its message; cancel keeps the row.
    static const int link = 0;
    KeyboardHooks.JavaScriptStructures = [] {
        return QList<TKBShortcutItem>{{QStringLiteral("Loop"), Key("Ctrl+Shift+K"), &link}};
    };
    // ShortcutTable is cleared after the snippet hook is installed, so no entries built before the
    // hook changed remain.
    ShortcutTable.clear();
    dlg.SelectRow(Row(dlg, "ActFind"));
    Keys = {Key("Ctrl+Shift+K")};
    Asked = 0;
    // Ctrl+Shift+K belongs to the snippet, so one message is shown and the box reopens. Keys is
    // then empty, so the second box cancels, and Asked becomes 2 while the row keeps Ctrl+S.
    dlg.AssignShortcut();
    EXPECT_EQ(Asked, 2); // reopened, then cancelled
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_TRUE(Messages[0].contains(QStringLiteral("snippet \"JavaScript - Loop\"")));
    EXPECT_EQ(Text(dlg, "ActFind"), QStringLiteral("Ctrl+S"));

    dlg.reject(); // closing by Close saves as well
    QFile f(File);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("ActFind=Ctrl+S")));
    EXPECT_FALSE(text.contains(QStringLiteral("ActFileSave=")));
    EXPECT_FALSE(text.contains(QStringLiteral("ActGotoAnything=")));
    // Each row with a key must appear as exactly one Act line in the file, and cleared rows must
    // not appear at all; comparing the two counts checks both.
    int rowsWithKeys = 0;
    for (const TShortcutRow &r : dlg.Rows())
        rowsWithKeys += !r.Shortcut.isEmpty();
    int lines = 0;
    for (const QString &l : text.split(QLatin1Char('\n')))
        lines += l.startsWith(QStringLiteral("Act"));
    EXPECT_EQ(lines, rowsWithKeys);

    // A restart applies the file.
    TDataActions restarted;
    // Loading the file into a fresh action module stands for a restart. PasteMirror lacks the Act
    // prefix counted above and is expected to keep Shift+Ins.
    LoadKeyboardShortcuts(restarted, false, File);
    EXPECT_EQ(restarted.FindAction(QStringLiteral("ActFind"))->ShortCut(), Key("Ctrl+S"));
    EXPECT_EQ(restarted.FindAction(QStringLiteral("ActFileSave"))->ShortCut(), 0);
    EXPECT_EQ(restarted.FindAction(QStringLiteral("ActGotoAnything"))->ShortCut(), 0);
    EXPECT_EQ(restarted.FindAction(QStringLiteral("PasteMirror"))->ShortCut(), Key("Shift+Ins"));
}

TEST_F(ShortcutsDialogTest, SortAndFind)
{
    TfmShortcuts dlg(Module);
    dlg.FileName = File;
    dlg.LoadShortcuts();
    dlg.show();
    // Clicks 5 pixels inside the header section of the given column, which the view treats as a
    // sort request.
    const auto click = [&](int Column) {
        QHeaderView *h = dlg.lvShortcuts->header();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(Column) + 5, 5));
    };
    // The first click on column 0 sorts by caption in ascending order, and a second click on it
    // reverses the order. A click on column 1 sorts by shortcut in ascending order, with the rows
    // that have no key first.
    click(0);
    EXPECT_EQ(dlg.SortedColumn, 0);
    EXPECT_FALSE(dlg.Descending);
    for (int i = 1; i < dlg.Rows().size(); ++i)
        EXPECT_LE(QString::compare(dlg.Rows()[i - 1].Caption, dlg.Rows()[i].Caption, Qt::CaseInsensitive), 0);
    click(0);
    EXPECT_TRUE(dlg.Descending);
    EXPECT_GE(QString::compare(dlg.Rows()[0].Caption, dlg.Rows()[1].Caption, Qt::CaseInsensitive), 0);
    click(1);
    EXPECT_EQ(dlg.SortedColumn, 1);
    EXPECT_FALSE(dlg.Descending);
    EXPECT_TRUE(dlg.Rows().first().Shortcut.isEmpty());

    // Sorting by caption again makes the search order follow the captions. Typing selects the
    // first caption that contains the text, ignoring case.
    click(0);
    QTest::keyClicks(dlg.edFind, QStringLiteral("select"));
    const int first = dlg.SelectedRow();
    ASSERT_GE(first, 0);
    EXPECT_TRUE(dlg.Rows()[first].Caption.contains(QStringLiteral("select"), Qt::CaseInsensitive));
    QTest::keyClick(dlg.edFind, Qt::Key_Return); // Find Next, consumed
    // The dialog is still visible, so the Return key went to Find Next and did not close the
    // dialog.
    EXPECT_TRUE(dlg.isVisible());
    const int second = dlg.SelectedRow();
    EXPECT_GT(second, first);
    EXPECT_TRUE(dlg.Rows()[second].Caption.contains(QStringLiteral("select"), Qt::CaseInsensitive));
    // Text that matches no caption leaves the current selection where it is.
    dlg.edFind->setText(QStringLiteral("no such command at all"));
    EXPECT_EQ(dlg.SelectedRow(), second);
    dlg.close();
}

TEST(ShortcutCaptureBox, RecordsOneCombination)
{
    TShortcutCaptureBox box;
    box.show();
    box.setFocus();
    // The cases run in order against one box, so each expected text is the box's state after that
    // key. A modifier alone, or Space without a modifier, keeps the previous combination.
    // Backspace alone empties the box, and a bare F7 is recorded.
    struct Case
    {
        int Key;
        Qt::KeyboardModifiers Mods;
        const char *Expected;
    } cases[] = {
        {Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier, "Ctrl+Shift+K"},
        {Qt::Key_Backspace, Qt::ControlModifier, "Ctrl+BkSp"},
        {Qt::Key_Control, Qt::ControlModifier, "Ctrl+BkSp"}, // a modifier alone records nothing
        {Qt::Key_Return, Qt::ShiftModifier, "Shift+Enter"},
        {Qt::Key_Space, Qt::AltModifier, "Alt+Space"},
        {Qt::Key_Space, Qt::NoModifier, "Alt+Space"},
        {Qt::Key_Backspace, Qt::NoModifier, ""},
        {Qt::Key_F7, Qt::NoModifier, "F7"},
    };
    for (const Case &c : cases) {
        QTest::keyClick(&box, Qt::Key(c.Key), c.Mods);
        EXPECT_EQ(box.text(), QString::fromLatin1(c.Expected)) << c.Expected;
        EXPECT_EQ(ShortCutToText(box.ShortCut()), QString::fromLatin1(c.Expected));
    }
}

TEST_F(ShortcutsDialogTest, RegenerateFromTheDialogListsEveryKey)
{
    // The file is regenerated from the dialog's view of Module. Loading it into a fresh module
    // must give every Act action the same shortcut as Module.
    ASSERT_TRUE(RegenerateKeyboardFileFromDialog(Module, File));
    TDataActions restarted;
    LoadKeyboardShortcuts(restarted, false, File);
    for (const TAction *a : Module.AllActions())
        if (a->Name().startsWith(QStringLiteral("Act")))
            EXPECT_EQ(restarted.FindAction(a->Name())->ShortCut(), a->ShortCut()) << a->Name().toStdString();
}

// Showing loads the keys; closing without a change writes nothing; a list
// without keys never replaces a file that holds keys.
TEST_F(ShortcutsDialogTest, ShowLoadsAndCloseWithoutChangeKeepsTheFile)
{
    // The content starts with a UTF-8 byte order mark and uses CRLF line ends. The later
    // byte-for-byte comparisons therefore show the file was not rewritten at all.
    const QByteArray custom("\xEF\xBB\xBF[Shortcuts]\r\nActFind=Ctrl+Alt+Y\r\nActFileSave=Ctrl+S\r\n");
    const auto write = [this](const QByteArray &Bytes) {
        QFile f(File);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(Bytes);
    };
    const auto read = [this] {
        QFile f(File);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    write(custom);
    // Module is loaded from the file first, so the dialog shows the custom keys.
    LoadKeyboardShortcuts(Module, false, File);

    {   // Shown and closed by Close: the list was full, the file untouched.
        TfmShortcuts dlg(Module);
        dlg.FileName = File;
        dlg.show();
        ASSERT_FALSE(dlg.Rows().isEmpty());
        EXPECT_EQ(Text(dlg, "ActFind"), QStringLiteral("Ctrl+Alt+Y"));
        // Nothing was changed, so closing with Close writes nothing.
        EXPECT_FALSE(dlg.Changed());
        dlg.reject();
        EXPECT_EQ(read(), custom);
    }
    {   // Never loaded: saving refuses.
        TfmShortcuts dlg(Module);
        dlg.FileName = File;
        // SaveShortcuts returns false when no rows were loaded, so the file is not replaced by an
        // empty list.
        EXPECT_FALSE(dlg.SaveShortcuts());
        dlg.reject();
        EXPECT_EQ(read(), custom);
    }
    {   // Every key cleared: the file keeps its keys.
        // A list whose only row has an empty shortcut holds no keys, so the save returns false and
        // the file keeps its bytes.
        EXPECT_FALSE(SaveShortcutRows({{QStringLiteral("Find"), -1, QString(), QStringLiteral("ActFind")}}, File, &Module));
        EXPECT_EQ(read(), custom);
    }
    {   // A change is written at Close and survives a restart.
        TfmShortcuts dlg(Module);
        dlg.FileName = File;
        dlg.show();
        dlg.SelectRow(Row(dlg, "ActFind"));
        Keys = {Key("Ctrl+Alt+U")};
        dlg.AssignShortcut();
        // Changed is now true, so Close writes the file, and ActFileSave keeps the Ctrl+S loaded
        // from the file.
        EXPECT_TRUE(dlg.Changed());
        dlg.reject();
        const QString text = QString::fromUtf8(read());
        EXPECT_TRUE(text.contains(QStringLiteral("ActFind=Ctrl+Alt+U"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("ActFileSave=Ctrl+S"))) << text.toStdString();
        TDataActions restarted;
        LoadKeyboardShortcuts(restarted, false, File);
        EXPECT_EQ(restarted.FindAction(QStringLiteral("ActFind"))->ShortCut(), Key("Ctrl+Alt+U"));
    }
}

} // namespace
