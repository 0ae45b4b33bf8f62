// The main window's commands and keys as a user meets them: the Keyboard
// Shortcuts dialog and the keyboard file, editing keys in toolbar boxes and
// panels, the list menus, the status bar, a second start.
#include "programharness.h"

#include "constants.h"
#include "dataactions.h"
#include "easyeditwidget.h"
#include "mainform.h"
#include "shortcutsdialog.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QToolBar>
#include <QFile>
#include <QTreeWidget>

namespace {

QByteArray KeyboardFileBytes()
{
    QFile f(SettingsFolder + QStringLiteral("keyboard.ini"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteKeyboardFile(const QByteArray &Bytes)
{
    QFile f(SettingsFolder + QStringLiteral("keyboard.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(Bytes);
}

// The key of a command as the key routing sees it, in its text form.
QString KeyOf(TProgramHarness &, const char *Action)
{
    TDataActions *m = DataActions();
    TAction *a = m ? m->FindAction(QString::fromLatin1(Action)) : nullptr;
    return a ? ShortCutToText(a->ShortCut()) : QStringLiteral("(no command)");
}

} // namespace

// Opened and closed without a change, the dialog leaves the user's file
// byte for byte and every key in place; a change applies at once and
// survives a restart.
TEST(KeyboardShortcuts, CloseWithoutChangeKeepsTheFileAChangeStays)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QByteArray custom("\xEF\xBB\xBF[Shortcuts]\r\nActFileNew=Ctrl+N\r\nActFileOpen=Ctrl+O\r\n"
                            "ActFileSave=Ctrl+Alt+K\r\nActFind=Ctrl+F\r\n");
    WriteKeyboardFile(custom);
    ASSERT_TRUE(h.Restart());
    EXPECT_EQ(KeyOf(h, "ActFileSave"), QStringLiteral("Ctrl+Alt+K"));

    int rows = 0;
    TProgramHarness::AnswerNextDialog([&rows](QWidget *Dialog) {
        auto *dlg = qobject_cast<TfmShortcuts *>(Dialog);
        ASSERT_NE(dlg, nullptr);
        rows = dlg->lvShortcuts->topLevelItemCount();
        dlg->btnClose->click();
    });
    ASSERT_TRUE(h.Run(QStringLiteral("ActKeyboardShortcuts")));
    EXPECT_GT(rows, 100); // the dialog listed the commands
    EXPECT_EQ(KeyboardFileBytes(), custom);
    EXPECT_EQ(KeyOf(h, "ActFileSave"), QStringLiteral("Ctrl+Alt+K"));
    EXPECT_EQ(KeyOf(h, "ActFileOpen"), QStringLiteral("Ctrl+O"));

    // A change: Find on Ctrl+Alt+J, applied as soon as the dialog closes.
    AssignShortcutDialogHook = [](QWidget *, TShortCut &Sc) {
        Sc = TextToShortCut(QStringLiteral("Ctrl+Alt+J"));
        return true;
    };
    TProgramHarness::AnswerNextDialog([](QWidget *Dialog) {
        auto *dlg = qobject_cast<TfmShortcuts *>(Dialog);
        ASSERT_NE(dlg, nullptr);
        for (int i = 0; i < dlg->Rows().size(); ++i)
            if (dlg->Rows()[i].Name == QLatin1String("ActFind"))
                dlg->SelectRow(i);
        dlg->AssignShortcut();
        dlg->btnClose->click();
    });
    ASSERT_TRUE(h.Run(QStringLiteral("ActKeyboardShortcuts")));
    AssignShortcutDialogHook = nullptr;
    EXPECT_EQ(KeyOf(h, "ActFind"), QStringLiteral("Ctrl+Alt+J"));
    EXPECT_EQ(KeyOf(h, "ActFileSave"), QStringLiteral("Ctrl+Alt+K"));
    ASSERT_TRUE(h.Restart());
    EXPECT_EQ(KeyOf(h, "ActFind"), QStringLiteral("Ctrl+Alt+J"));
    EXPECT_EQ(KeyOf(h, "ActFileSave"), QStringLiteral("Ctrl+Alt+K"));
    EXPECT_EQ(KeyOf(h, "ActFileNew"), QStringLiteral("Ctrl+N"));
}

// Editing keys typed in a toolbar box edit the box; the document keeps its
// text and its selection.
TEST(EditingKeys, GoToTheFocusedToolbarBoxNotTheDocument)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("page.html"), "<p>one</p>\n")), nullptr);
    h.SetCaret(10, 0);
    h.Type(QStringLiteral("xy"));
    const QString typed = h.Text();
    ASSERT_TRUE(typed.startsWith(QStringLiteral("<p>one</p>xy\n"))) << typed.toStdString();

    {
        auto *box = qobject_cast<QComboBox *>(h.Window().BoxByName(QStringLiteral("cbxURL")));
        ASSERT_NE(box, nullptr);
        box->setEnabled(true);
        auto *bar = qobject_cast<QToolBar *>(box->parentWidget());
        ASSERT_NE(bar, nullptr);
        bar->show(); // its toolbar, shown with the box
        for (QAction *a : bar->actions())
            if (bar->widgetForAction(a) == box)
                a->setVisible(true);
        box->show();
        box->window()->activateWindow();
        box->setFocus();
        ASSERT_TRUE(h.WaitFor([&] { return box->hasFocus(); }));
        h.Type(QStringLiteral("abc"));
        EXPECT_EQ(box->currentText(), QStringLiteral("abc"));
        h.Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(box->currentText(), QString()) << "undo in the box";
        EXPECT_EQ(h.Text(), typed) << "the document's typing stays";
        h.Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(box->currentText(), QStringLiteral("abc")) << "redo in the box";
        h.Key(Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(box->lineEdit()->selectedText(), QStringLiteral("abc"));
        EXPECT_EQ(h.Editor()->Editor().SelText(), QString()) << "select all stays in the box";
        h.Key(Qt::Key_Delete);
        EXPECT_EQ(box->currentText(), QString());
        EXPECT_EQ(h.Text(), typed);
    }
}
