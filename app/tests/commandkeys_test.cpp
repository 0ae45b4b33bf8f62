// The main window's commands and keys as a user meets them: the Keyboard
// Shortcuts dialog and the keyboard file, editing keys in toolbar boxes and
// panels, the list menus, the status bar, a second start.
#include "programharness.h"

#include "constants.h"
#include "dataactions.h"
#include "easyeditwidget.h"
#include "mainform.h"
#include "shortcutsdialog.h"
#include "handover.h"
#include "childform.h"
#include "interfacestrings.h"
#include "uitexts.h"
#include "documentarea.h"
#include "pendingfiles.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QStatusBar>
#include <QMessageBox>
#include <QPainter>
#include <QAbstractItemView>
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

namespace {

// The name filters of the next file dialog a command opens (the dialog is
// cancelled); its picture is saved beside the tests as Shot.
QStringList DialogFilters(TProgramHarness &H, const QString &Command, const QString &Shot = QString())
{
    QStringList filters;
    TProgramHarness::AnswerNextDialog([&filters, Shot](QWidget *Dialog) {
        if (auto *dlg = qobject_cast<QFileDialog *>(Dialog)) {
            filters = dlg->nameFilters();
            if (!Shot.isEmpty()) {
                dlg->resize(900, 560);
                QCoreApplication::processEvents();
                // The type list dropped down, as the user opens it.
                if (auto *types = dlg->findChild<QComboBox *>(QStringLiteral("fileTypeCombo")))
                    types->showPopup();
                QCoreApplication::processEvents();
                const QImage window = dlg->grab().toImage();
                QImage shot = window;
                if (auto *types = dlg->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"))) {
                    if (QWidget *popup = types->view()->window(); popup && popup->isVisible()) {
                        const QPoint at = types->mapTo(dlg, QPoint(0, types->height()));
                        const QPixmap list = popup->grab();
                        shot = QImage(window.width(), std::max(window.height(), at.y() + list.height()), QImage::Format_RGB32);
                        shot.fill(Qt::white);
                        QPainter p(&shot);
                        p.drawImage(0, 0, window);
                        p.drawPixmap(at, list);
                    }
                    types->hidePopup();
                }
                shot.save(QCoreApplication::applicationDirPath() + u'/' + Shot + QStringLiteral(".png"));
            }
        }
        Dialog->close();
        if (auto *d = qobject_cast<QDialog *>(Dialog))
            d->reject();
    });
    H.Run(Command);
    return filters;
}

} // namespace

// The Open and Save As dialogs offer the shipped file types, Favorite
// Online Resources lists the shipped links, and a run that ends with the
// lists as shipped leaves them to come back at the next start.
TEST(EnvironmentLists, DialogTypesAndWebLinksComeFromTheDataFile)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    TQuarnfold &w = h.Window();
    const QStringList links = w.ListEntries(QStringLiteral("LstWebLinks"));
    EXPECT_TRUE(links.contains(QStringLiteral("MDN Web Docs: HTML"))) << links.join(u',').toStdString();

    const QStringList open = DialogFilters(h, QStringLiteral("ActFileOpen"), QStringLiteral("opendialog"));
    EXPECT_TRUE(open.contains(QStringLiteral("HTML documents (*.htm *.html *.xhtml *.shtml)"))) << open.join(u'\n').toStdString();
    EXPECT_TRUE(open.contains(QStringLiteral("Style sheets (*.css *.scss *.sass *.less)"))) << open.join(u'\n').toStdString();
    EXPECT_EQ(open.value(open.size() - 1), QStringLiteral("All files (*)"));

    // A new HTML page: Save As offers HTML first among the shipped types.
    ASSERT_TRUE(h.Run(QStringLiteral("ActFileNew")));
    ASSERT_TRUE(h.WaitFor([&] { return h.Active() != nullptr; }));
    const QStringList save = DialogFilters(h, QStringLiteral("ActFileSaveAs"));
    EXPECT_TRUE(save.contains(QStringLiteral("HTML document (*.html)"))) << save.join(u'\n').toStdString();
    EXPECT_TRUE(save.contains(QStringLiteral("Style sheet (*.css)"))) << save.join(u'\n').toStdString();
    EXPECT_TRUE(save.contains(QStringLiteral("Markdown document (*.md)"))) << save.join(u'\n').toStdString();
    h.AnswerPrompts(QMessageBox::No);
    ASSERT_TRUE(h.Restart());
    EXPECT_TRUE(h.Window().ListEntries(QStringLiteral("LstWebLinks")).contains(QStringLiteral("MDN Web Docs: HTML")));
    EXPECT_TRUE(DialogFilters(h, QStringLiteral("ActFileOpen")).contains(QStringLiteral("HTML documents (*.htm *.html *.xhtml *.shtml)")));
}

// A second start without files brings the window to the front and leaves it
// minimised; one with a file restores it as the file opens.
TEST(SecondStart, WithoutFilesOnlyRaises)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    TQuarnfold &w = h.Window();
    w.showMinimized();
    ASSERT_TRUE(h.WaitFor([&] { return w.isMinimized(); }));
    THandOverRequest request;
    w.PendingFiles().HandOverReceived(request);
    h.Wait(200);
    EXPECT_TRUE(w.isMinimized());

    request.Params = {h.WriteFile(QStringLiteral("a.html"), "<p>a</p>\n")};
    w.PendingFiles().HandOverReceived(request);
    EXPECT_TRUE(h.WaitFor([&] { return h.Active() != nullptr && !w.isMinimized(); }));
}

// A command's status tip shows in the main pane; the position, size and
// encoding panes stay in view beside it.
TEST(StatusBar, TipsGoToTheMainPaneAndLeaveThePanesInView)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("page.html"), "<p>one</p>\n")), nullptr);
    TQuarnfold &w = h.Window();
    QStatusBar *bar = w.statusBar();
    const auto pane = [bar](const char *Name) { return bar->findChild<QLabel *>(QString::fromLatin1(Name)); };
    ASSERT_TRUE(pane("StatusPanelPosition") && pane("StatusPanelSize") && pane("StatusPanelEncoding") && pane("StatusPanelMain"));
    ASSERT_TRUE(h.WaitFor([&] { return pane("StatusPanelPosition")->isVisible(); }));
    const QString position = pane("StatusPanelPosition")->text();

    QAction *save = h.Action(QStringLiteral("ActFileSave"));
    ASSERT_NE(save, nullptr);
    ASSERT_FALSE(save->statusTip().isEmpty());
    save->showStatusText(&w);
    h.Wait(50);
    EXPECT_EQ(pane("StatusPanelMain")->text(), save->statusTip());
    EXPECT_EQ(bar->currentMessage(), QString());
    for (const char *name : {"StatusPanelPosition", "StatusPanelSize", "StatusPanelEncoding"})
        EXPECT_TRUE(pane(name)->isVisible()) << name;
    EXPECT_EQ(pane("StatusPanelPosition")->text(), position);
}

// The tabs' close buttons, turned off, stay off after a restart.
TEST(TabOptions, CloseButtonsSettingAppliesAtStart)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ShowTabClose = false;
    h.Window().DocumentArea()->ApplyTabOptions();
    ASSERT_TRUE(h.Close());
    ShowTabClose = true; // a new process starts from the built-in value
    ASSERT_TRUE(h.Restart());
    ASSERT_FALSE(ShowTabClose) << "the setting was kept";
    for (TDocumentTabZone *z : h.Window().DocumentArea()->TabZones())
        EXPECT_FALSE(z->tabsClosable()) << "before a document opens";
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("a.html"), "<p>a</p>\n")), nullptr);
    const QList<TDocumentTabZone *> zones = h.Window().DocumentArea()->TabZones();
    ASSERT_FALSE(zones.isEmpty());
    for (TDocumentTabZone *z : zones)
        EXPECT_FALSE(z->tabsClosable());
    ShowTabClose = true;
}

// The document's bottom tabs carry the interface strings, so a language
// that replaces them renames the tabs.
TEST(DocumentTabs, CaptionsAreInterfaceStrings)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QHash<QString, QString> language{{QStringLiteral("strTab1"), QStringLiteral("Quelltext")},
                                           {QStringLiteral("strTab2"), QStringLiteral("Vorschau")},
                                           {QStringLiteral("strTab3"), QStringLiteral("Geteilt waagrecht")},
                                           {QStringLiteral("strTab4"), QStringLiteral("Geteilt senkrecht")}};
    // As a language file answers: these four replaced, the rest as they are.
    UpdateStrings([&language](const QString &Key) {
        const QString *current = InterfaceStringVariable(Key);
        return language.value(Key, current ? *current : QString());
    });
    TChildForm *w = h.Open(h.WriteFile(QStringLiteral("a.html"), "<p>a</p>\n"));
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->TabSet->count(), 4);
    QStringList captions;
    for (int i = 0; i < 4; ++i)
        captions << w->TabSet->tabText(i);
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Quelltext"), QStringLiteral("Vorschau"),
                                     QStringLiteral("Geteilt waagrecht"), QStringLiteral("Geteilt senkrecht")}));
    strTab1 = QStringLiteral("Code Editor");
    strTab2 = QStringLiteral("Preview");
    strTab3 = QStringLiteral("Split Screen Hor");
    strTab4 = QStringLiteral("Split Screen Ver");
}
