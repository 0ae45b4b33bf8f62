// Keys through the main window's event filter: a window with the document
// area, a tool panel and the action module; keys sent with QTest.
#include "childform.h"
#include "childformmanager.h"
#include "dataactions.h"
#include "documentarea.h"
#include "easyeditwidget.h"
#include "keyroutingfilter.h"
#include "qf_documents.h"
#include "sharedparsers.h"
#include "shortcutsdialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDockWidget>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <memory>

namespace {

// A main window with the document area, a 300-line output panel and the action module, with key
// routing installed on it. Actions bound through Bind record their runs in Ran, and macros run
// through the hooks are recorded in MacrosRun.
class RoutingWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The keyboard hooks, the focus-state hook and ShortcutTable are global, so they are
        // emptied before each test and again in TearDown.
        ResetDocumentManagerState();
        KeyboardHooks = TKeyboardHooks();
        KeyFocusStateHook = nullptr;
        ShortcutTable.clear();
        // Tests fill Macros before pressing keys; RunMacro records the shortcut value it is given
        // and reports success.
        KeyboardHooks.SavedMacros = [this] { return Macros; };
        KeyboardHooks.RunMacro = [this](int Sh) { MacrosRun << Sh; return true; };
        // Module is created before InstallKeyRouting, which receives it by reference, and TearDown
        // resets it only after Host is gone.
        Module = std::make_unique<TDataActions>();
        Host = std::make_unique<QMainWindow>();
        Area = new TDocumentArea(Host.get());
        Host->setCentralWidget(Area);
        IsDocumentHostWindowHook = [this](const QWidget *w) { return w == Host.get(); };
        auto *dock = new QDockWidget(QStringLiteral("Output"), Host.get());
        Panel = new QPlainTextEdit(dock);
        QStringList lines;
        // 300 lines give the panel a vertical scroll range for the wheel test.
        for (int i = 0; i < 300; ++i)
            lines << QStringLiteral("output line %1").arg(i);
        Panel->setPlainText(lines.join(QLatin1Char('\n')));
        dock->setWidget(Panel);
        Host->addDockWidget(Qt::BottomDockWidgetArea, dock);
        // The returned filter is kept so that tests can read LastRoute after each key.
        Filter = InstallKeyRouting(Host.get(), *Module);
        // ActClose gets a recording handler but keeps its own shortcut; the Ctrl+F4 test relies on
        // this.
        Bind(QStringLiteral("ActClose"));
        Host->resize(900, 600);
        Host->show();
        // QTest key clicks follow the focus of the active window, so setup fails unless Host
        // becomes active.
        Host->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Host.get()));
        Doc = CreateDocumentWindow(QStringLiteral("*.html"), QString(), QStringLiteral("<p>hello world</p>"), false,
                                   false, nullptr);
        ASSERT_NE(Doc, nullptr);
        // Tests send keys to Editor directly or read its text through the editor's line list.
        Editor = Doc->Editor;
        Editor->setFocus();
        // Lets the focus change take effect before a test starts.
        QCoreApplication::processEvents();
    }

    void TearDown() override
    {
        for (TChildForm *w : DocumentManager().Children()) {
            w->EditSource()->SetModified(false);
            w->CloseWindow();
        }
        // Pending deletions run before and after Host goes, while Module and the hooks still
        // exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Host.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Module.reset();
        KeyboardHooks = TKeyboardHooks();
        KeyFocusStateHook = nullptr;
        ShortcutTable.clear();
        ResetDocumentManagerState();
    }

    // Gives an action a handler that records its runs.
    void Bind(const QString &Name, const char *Key = nullptr)
    {
        // ASSERT_NE here returns only from Bind; the test goes on, but gtest marks it failed.
        TAction *a = Module->FindAction(Name);
        ASSERT_NE(a, nullptr);
        a->SetOnExecute([this](TAction &Sender) { Ran << Sender.Name(); });
        if (Key)
            a->SetShortCut(TextToShortCut(QString::fromLatin1(Key)));
        // Emptied after each binding so that the table holds nothing from before the new shortcut.
        ShortcutTable.clear();
    }

    QString EditorText() const { return Editor->Editor().Lines()->Text(); }

    TSharedParsers Parsers;
    std::unique_ptr<TDataActions> Module;
    std::unique_ptr<QMainWindow> Host;
    TDocumentArea *Area = nullptr;
    QPlainTextEdit *Panel = nullptr;
    TKeyRoutingFilter *Filter = nullptr;
    TChildForm *Doc = nullptr;
    TEasyEditWidget *Editor = nullptr;
    // Names of the bound actions, in the order they ran.
    QStringList Ran;
    QList<TKBShortcutItem> Macros;
    // Shortcut values passed to RunMacro, in call order.
    QList<int> MacrosRun;
};

TEST_F(RoutingWindow, CtrlCInAModalDialogCopiesThere)
{
    // The editor's whole text is selected first, so the check below can show that Ctrl+C in the
    // dialog left the editor alone.
    Bind(QStringLiteral("ActCopy"), "Ctrl+C");
    Editor->Editor().SelectAll();
    const QString selected = Editor->Editor().SelText();
    QDialog dlg(Host.get());
    auto *edit = new QLineEdit(QStringLiteral("typed in the dialog"), &dlg);
    (new QVBoxLayout(&dlg))->addWidget(edit);
    dlg.setModal(true);
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    // The document window may still take the focus back once.
    for (int i = 0; i < 20 && QApplication::focusWidget() != edit; ++i) {
        edit->setFocus();
        QTest::qWait(10);
    }
    edit->selectAll();
    // The clipboard is set to a known value first, so any change must come from the copy in the
    // dialog.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    // Both the focus widget and the focus object must be the line edit; otherwise the key would be
    // delivered somewhere else.
    ASSERT_EQ(QApplication::focusWidget(), edit);
    ASSERT_EQ(QGuiApplication::focusObject(), edit);
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("typed in the dialog"));
    // The editor selection is unchanged and Ran is empty, so neither the editor nor the bound
    // ActCopy handled the key.
    EXPECT_EQ(Editor->Editor().SelText(), selected);
    EXPECT_TRUE(Ran.isEmpty());

    // Enter in the modal dialog runs no action bound to Enter.
    Bind(QStringLiteral("ActFind"), "Enter");
    // Return in the dialog's line edit must not run ActFind, which is now bound to Enter.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(Ran.isEmpty());
}

TEST_F(RoutingWindow, CtrlCInAToolPanelReachesTheActions)
{
    // The panel is neither the editor nor a dialog, so Ctrl+C there is expected to run the bound
    // ActCopy.
    Bind(QStringLiteral("ActCopy"), "Ctrl+C");
    Panel->setFocus();
    QTest::keyClick(Panel, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Ran, QStringList{QStringLiteral("ActCopy")});
    EXPECT_EQ(Filter->LastRoute(), TKeyRoute::Action);

    // In the focused editor the editor copies; the action does not run.
    Ran.clear();
    Editor->setFocus();
    Editor->Editor().SelectAll();
    QTest::keyClick(Editor, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Filter->LastRoute(), TKeyRoute::Copy);
    EXPECT_TRUE(Ran.isEmpty());
    // With all text selected, the editor's copy puts the whole document on the clipboard.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("<p>hello world</p>"));
}

TEST_F(RoutingWindow, CtrlVWithTheCompletionListOpenClosesItAndPastes)
{
    Editor->setFocus();
    Editor->Editor().ShowPopupListBox({QStringLiteral("alpha"), QStringLiteral("beta")}, true, false);
    ASSERT_TRUE(Editor->Editor().PopupListShowing());
    QApplication::clipboard()->setText(QStringLiteral("PASTED"));
    // The completion list may hold the focus, so the key goes to whatever widget has it, falling
    // back to Editor.
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : Editor;
    QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Filter->LastRoute(), TKeyRoute::Paste);
    EXPECT_FALSE(Editor->Editor().PopupListShowing());
    // The paste lands in the document after the list closes; the text is printed on failure.
    EXPECT_TRUE(EditorText().contains(QStringLiteral("PASTED"))) << EditorText().toStdString();
}

TEST_F(RoutingWindow, SavedMacroKeyBeatsTheCommandWhileADocumentIsOpen)
{
    Bind(QStringLiteral("ActFind"), "Ctrl+Shift+K");
    // The second macro's shortcut is a plain 'K' with no modifier.
    Macros = {{QStringLiteral("Wrap"), TextToShortCut(QStringLiteral("Ctrl+Shift+K")), nullptr},
              {QStringLiteral("Plain"), 'K', nullptr}};
    QTest::keyClick(Editor, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    // The macro bound to Ctrl+Shift+K runs and records its shortcut value, and ActFind, bound to
    // the same key, does not run.
    EXPECT_EQ(MacrosRun, QList<int>{TextToShortCut(QStringLiteral("Ctrl+Shift+K"))});
    EXPECT_TRUE(Ran.isEmpty());

    // A plain letter never consults the table: it types.
    QTest::keyClick(Editor, Qt::Key_K);
    // The plain-K macro did not run, so the count stays at 1.
    EXPECT_EQ(MacrosRun.size(), 1);
    EXPECT_TRUE(EditorText().contains(QLatin1Char('k')));

    // Without a document the command gets the key.
    Doc->EditSource()->SetModified(false);
    Doc->CloseWindow();
    // Flushing deletions destroys the closed window before ActiveChild is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(DocumentManager().ActiveChild(), nullptr);
    Panel->setFocus();
    QTest::keyClick(Panel, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(MacrosRun.size(), 1);
    // With no active document, the same key runs ActFind and no further macro.
    EXPECT_EQ(Ran, QStringList{QStringLiteral("ActFind")});
}

TEST_F(RoutingWindow, TheAssignShortcutBoxRecordsKeysThatRunSomethingElsewhere)
{
    Bind(QStringLiteral("ActFind"), "Ctrl+F");
    Macros = {{QStringLiteral("Wrap"), TextToShortCut(QStringLiteral("Ctrl+Shift+K")), nullptr}};
    TfmShortcutAssign dlg(Host.get());
    dlg.setModal(true);
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    // Same focus retry as in the dialog test above.
    for (int i = 0; i < 20 && QApplication::focusWidget() != dlg.hkShortcut; ++i) {
        dlg.hkShortcut->setFocus();
        QTest::qWait(10);
    }
    // Ctrl+Shift+K is a saved macro's key and Ctrl+F is ActFind's, yet the shortcut box records
    // each one as its text.
    QTest::keyClick(dlg.hkShortcut, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(dlg.hkShortcut->text(), QStringLiteral("Ctrl+Shift+K"));
    QTest::keyClick(dlg.hkShortcut, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(dlg.hkShortcut->text(), QStringLiteral("Ctrl+F"));
    EXPECT_TRUE(MacrosRun.isEmpty());
    EXPECT_TRUE(Ran.isEmpty());
}

TEST_F(RoutingWindow, CtrlQRunsTheFirstEnabledHolder)
{
    // Both actions are bound without a key; the Ctrl+Q presses below are expected to reach
    // whichever of them is enabled.
    Bind(QStringLiteral("ActSelectTag"));
    Bind(QStringLiteral("ActCSSSelSel"));
    QTest::keyClick(Editor, Qt::Key_Q, Qt::ControlModifier);
    Module->FindAction(QStringLiteral("ActSelectTag"))->SetEnabled(false);
    QTest::keyClick(Editor, Qt::Key_Q, Qt::ControlModifier);
    // The first press runs ActSelectTag; once it is disabled, the second press runs ActCSSSelSel.
    EXPECT_EQ(Ran, (QStringList{QStringLiteral("ActSelectTag"), QStringLiteral("ActCSSSelSel")}));
}

TEST_F(RoutingWindow, CtrlF4ClosesAndMirrorKeysKeepWorkingWithAKeyboardFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("keyboard.ini"));
    // Writes a keyboard file from the module's actions, then loads shortcuts back from that file.
    ASSERT_TRUE(RegenerateKeyboardFile(*Module, file));
    LoadKeyboardShortcuts(*Module, false, file);
    // The mirror actions are bound after loading, so the recording handlers belong to the actions
    // as loaded.
    for (const char *name : {"CutMirror", "CopyMirror", "PasteMirror"})
        Bind(QString::fromLatin1(name));
    // Shift+Delete, Ctrl+Insert and Shift+Insert must run the cut, copy and paste mirrors in that
    // order.
    QTest::keyClick(Editor, Qt::Key_Delete, Qt::ShiftModifier);
    QTest::keyClick(Editor, Qt::Key_Insert, Qt::ControlModifier);
    QTest::keyClick(Editor, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(Ran, (QStringList{QStringLiteral("CutMirror"), QStringLiteral("CopyMirror"), QStringLiteral("PasteMirror")}));
    Ran.clear();
    // Ctrl+F4 reaches ActClose, whose handler from SetUp only records its name.
    QTest::keyClick(Editor, Qt::Key_F4, Qt::ControlModifier);
    EXPECT_EQ(Ran, QStringList{QStringLiteral("ActClose")});
}

TEST_F(RoutingWindow, WheelOverAPanelScrollsItWhileTheEditorKeepsTheFocus)
{
    Editor->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), Editor);
    QWidget *vp = Panel->viewport();
    const QPoint local = vp->rect().center();
    // An angle delta of (0, -120) is one wheel notch toward the end; the event is sent straight to
    // the panel viewport, not through the focus.
    QWheelEvent wheel(local, vp->mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(vp, &wheel);
    // A scroll bar value above 0 means the panel scrolled down.
    EXPECT_GT(Panel->verticalScrollBar()->value(), 0);
    EXPECT_EQ(QApplication::focusWidget(), Editor);
}

TEST(KeyEvents, ShortCutValues)
{
    struct Case
    {
        int Key;
        Qt::KeyboardModifiers Mods;
        const char *Text;
    } cases[] = {
        {Qt::Key_C, Qt::ControlModifier, "Ctrl+C"},
        {Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier, "Ctrl+Shift+K"},
        {Qt::Key_F4, Qt::ControlModifier, "Ctrl+F4"},
        {Qt::Key_QuoteLeft, Qt::ControlModifier, "Ctrl+`"},
        {Qt::Key_Slash, Qt::ControlModifier, "Ctrl+/"},
        {Qt::Key_Question, Qt::ControlModifier | Qt::ShiftModifier, "Ctrl+Shift+/"},
        {Qt::Key_Return, Qt::NoModifier, "Enter"},
        {Qt::Key_Insert, Qt::ShiftModifier, "Shift+Ins"},
        {Qt::Key_Control, Qt::ControlModifier, ""},
    };
    // ShortCutFromKey joins key and modifiers into one value. Key_Question with Shift is written
    // as "Ctrl+Shift+/", and a bare Key_Control gives empty text.
    for (const Case &c : cases)
        EXPECT_EQ(ShortCutToText(ShortCutFromKey(c.Key, c.Mods)), QString::fromLatin1(c.Text)) << c.Text;
}

} // namespace
