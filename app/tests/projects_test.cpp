// Projects and the clipboard history in the running program: a project made
// with the dialog becomes current, survives a restart, feeds completion from
// its index (also after a save and a rename); the Extended Clipboard panel.
#include "programharness.h"

#include "childform.h"
#include "clipboardpanel.h"
#include "codeindexdb.h"
#include "constants.h"
#include "datamain.h"
#include "easyedit.h"
#include "easyeditwidget.h"
#include "easypopup.h"
#include "mainform.h"
#include "projectdialogs.h"
#include "projects.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDockWidget>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Answers the next project properties dialog with a name (and a root when given).
void AnswerProjectDialog(const QString &Name, const QString &Root = QString())
{
    TProgramHarness::AnswerNextDialog([Name, Root](QWidget *Dialog) {
        auto *Editor = qobject_cast<TfmProjectEditor *>(Dialog);
        ASSERT_NE(Editor, nullptr);
        Editor->edName->setText(Name);
        if (!Root.isEmpty())
            Editor->edRoot->setText(Root);
        Editor->btnOK->click();
    });
}

bool ProjectJsIndexHas(const QString &Project, const QString &Name)
{
    TPArrJsItems Items;
    LoadJsItemsFromDatabase(Items, Project);
    return std::any_of(Items.begin(), Items.end(), [&](const auto &I) { return I && I->Name == Name; });
}

// The completion rows in the open b.js after typing Prefix at its end.
QStringList ProjectCompletionRows(TProgramHarness &H, const QString &File, const QString &Prefix)
{
    if (!H.Open(File))
        return {};
    TEasyEdit &e = H.Editor()->Editor();
    H.Run(QStringLiteral("ActSelectAll"));
    H.Key(Qt::Key_Delete);
    H.Type(Prefix);
    H.Run(QStringLiteral("ActShowAutoComplete"));
    if (!H.WaitFor([&] { return e.PopupListShowing(); }) || !e.PopupListBox())
        return {};
    const QStringList Rows = e.PopupListBox()->Items();
    H.Key(Qt::Key_Escape);
    return Rows;
}

bool RowsHold(const QStringList &Rows, const QString &Name)
{
    return std::any_of(Rows.begin(), Rows.end(), [&](const QString &R) { return R.contains(Name); });
}

} // namespace

TEST(Projects, ANewProjectIsCurrentFeedsCompletionAndSurvivesRestartSaveAndRename)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString a = h.WriteFile(QStringLiteral("site/a.js"), "function fooBar() {}\n");
    h.WriteFile(QStringLiteral("site/a.css"), ".card-title {}\n");
    const QString b = h.WriteFile(QStringLiteral("site/b.js"), "");
    const QString root = h.Path(QStringLiteral("site"));
    // Documents left changed are not saved at the restart.
    h.AnswerPrompts(QMessageBox::No);

    AnswerProjectDialog(QStringLiteral("Site One"), root);
    ASSERT_TRUE(h.Run(QStringLiteral("ActProjectNew")));
    EXPECT_EQ(h.Window().StatusPane(QStringLiteral("StatusPanelProject"))->text(), QStringLiteral("Site One"));
    EXPECT_TRUE(h.Window().ListEntries(QStringLiteral("LstProjects")).contains(QStringLiteral("Site One")));
    QFile ini(ProjectsIniFile());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().contains("[Site One]"));
    ini.close();
    ASSERT_TRUE(h.WaitFor([] { return ProjectJsIndexHas(QStringLiteral("Site One"), QStringLiteral("fooBar")); }, 15000));
    EXPECT_TRUE(RowsHold(ProjectCompletionRows(h, b, QStringLiteral("foo")), QStringLiteral("fooBar")));

    // The next start makes it current again.
    ASSERT_TRUE(h.Restart());
    EXPECT_EQ(h.Window().StatusPane(QStringLiteral("StatusPanelProject"))->text(), QStringLiteral("Site One"));
    EXPECT_TRUE(RowsHold(ProjectCompletionRows(h, b, QStringLiteral("foo")), QStringLiteral("fooBar")));

    // Saving a project file scans it again.
    ASSERT_TRUE(h.Open(a));
    h.Run(QStringLiteral("ActSelectAll"));
    h.Type(QStringLiteral("function fooBar() {}\nfunction barBaz() {}\n"));
    ASSERT_TRUE(h.Run(QStringLiteral("ActFileSave")));
    ASSERT_TRUE(h.WaitFor([] { return ProjectJsIndexHas(QStringLiteral("Site One"), QStringLiteral("barBaz")); }, 15000));
    EXPECT_TRUE(RowsHold(ProjectCompletionRows(h, b, QStringLiteral("bar")), QStringLiteral("barBaz")));

    // Renamed, it keeps its index and its completion.
    AnswerProjectDialog(QStringLiteral("Site Two"));
    ASSERT_TRUE(h.Run(QStringLiteral("ActProjectEditCurrent")));
    EXPECT_EQ(h.Window().StatusPane(QStringLiteral("StatusPanelProject"))->text(), QStringLiteral("Site Two"));
    EXPECT_TRUE(ProjectJsIndexHas(QStringLiteral("Site Two"), QStringLiteral("fooBar")));
    EXPECT_FALSE(QFile::exists(GetProjectDatabaseFile(QStringLiteral("Site One"))));
    EXPECT_TRUE(RowsHold(ProjectCompletionRows(h, b, QStringLiteral("foo")), QStringLiteral("fooBar")));
}

TEST(Projects, ANameThatBreaksTheFileIsRefusedAndTheDialogStaysOpen)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString root = h.Path(QStringLiteral("r"));
    h.WriteFile(QStringLiteral("r/x.html"), "<p></p>");
    h.AnswerPrompts(QMessageBox::Ok);
    bool stayedOpen = false;
    TProgramHarness::AnswerNextDialog([&](QWidget *Dialog) {
        auto *Editor = qobject_cast<TfmProjectEditor *>(Dialog);
        ASSERT_NE(Editor, nullptr);
        Editor->edRoot->setText(root);
        for (const QString &bad : {QStringLiteral("  "), QStringLiteral("a]b"), QStringLiteral("[x")}) {
            Editor->edName->setText(bad);
            Editor->btnOK->click();
        }
        stayedOpen = Editor->isVisible();
        Editor->edName->setText(QStringLiteral("  good  "));
        Editor->btnOK->click();
    });
    ASSERT_TRUE(h.Run(QStringLiteral("ActProjectNew")));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(h.Prompts(), 3);
    EXPECT_EQ(ListProjects(), QStringList{QStringLiteral("good")});
}

TEST(Projects, TheClipboardPanelShowsTheNewest24AndPastesAnOldEntry)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_TRUE(h.Open(h.WriteFile(QStringLiteral("c.txt"), "")));
    QClipboard *clip = QApplication::clipboard();
    for (int i = 1; i <= 25; ++i) {
        clip->setText(QStringLiteral("text %1").arg(i));
        h.Wait(10);
    }
    clip->setText(QStringLiteral("text 25"));
    clip->setText(QString(300000, QLatin1Char('x')));
    h.Wait(50);
    ASSERT_TRUE(h.Run(QStringLiteral("ActExtClip")));
    TpnClipboard *panel = TpnClipboard::Instance();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(h.Window().DockByName(QStringLiteral("dockPanelClipboard"))->isVisible());
    QAbstractItemModel *model = panel->ListBox->model();
    ASSERT_EQ(model->rowCount(), 24);
    EXPECT_EQ(model->index(0, 0).data(Qt::UserRole).toString(), QStringLiteral("text 25"));
    EXPECT_EQ(model->index(23, 0).data(Qt::UserRole).toString(), QStringLiteral("text 2"));
    for (int r = 0; r < 24; ++r)
        EXPECT_LE(panel->ListBox->visualRect(model->index(r, 0)).height(), TClipboardRowDelegate::MaxRowHeight);

    // A double-click pastes an old entry; the order stays.
    const QRect row = panel->ListBox->visualRect(model->index(3, 0));
    QTest::mouseClick(panel->ListBox->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(panel->ListBox->viewport(), Qt::LeftButton, {}, row.center());
    ASSERT_TRUE(h.WaitFor([&] { return h.Text().contains(QStringLiteral("text 22")); }));
    h.Wait(50);
    EXPECT_EQ(DataMainModule()->ClipboardHistory.Item(0), QStringLiteral("text 25"));
    EXPECT_EQ(DataMainModule()->ClipboardHistory.Item(3), QStringLiteral("text 22"));

    // Disabled, copies are not recorded.
    panel->btnDisable->trigger();
    clip->setText(QStringLiteral("unseen"));
    h.Wait(50);
    EXPECT_EQ(DataMainModule()->ClipboardHistory.Item(0), QStringLiteral("text 25"));
    panel->btnDisable->trigger();
    clip->setText(QStringLiteral("seen"));
    ASSERT_TRUE(h.WaitFor([] { return DataMainModule()->ClipboardHistory.Item(0) == QStringLiteral("seen"); }));
    EXPECT_EQ(model->index(0, 0).data(Qt::UserRole).toString(), QStringLiteral("seen"));
}

namespace {

bool ProjectCssIndexHas(const QString &Project, const QString &Name)
{
    TCSSItems Items;
    LoadCssItemsFromDatabase(Items, Project);
    return std::any_of(Items.begin(), Items.end(), [&](const auto &I) { return I.Name == Name; });
}

} // namespace

TEST(Projects, AClassAttributeInAnHtmlFileOffersTheProjectsStyleClasses)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    h.WriteFile(QStringLiteral("site/a.css"), ".card-title {}\n");
    const QString b = h.WriteFile(QStringLiteral("site/b.html"), "<html><body>\n</body></html>\n");
    AnswerProjectDialog(QStringLiteral("Styles"), h.Path(QStringLiteral("site")));
    ASSERT_TRUE(h.Run(QStringLiteral("ActProjectNew")));
    ASSERT_TRUE(h.WaitFor([] { return ProjectCssIndexHas(QStringLiteral("Styles"), QStringLiteral("card-title")); },
                          15000));

    ASSERT_TRUE(h.Open(b));
    TEasyEdit &e = h.Editor()->Editor();
    h.SetCaret(0, 1);
    h.Type(QStringLiteral("<div class=\""));
    if (!e.PopupListShowing())
        h.Run(QStringLiteral("ActShowAutoComplete"));
    ASSERT_TRUE(h.WaitFor([&] { return e.PopupListShowing(); }));
    ASSERT_NE(e.PopupListBox(), nullptr);
    EXPECT_TRUE(RowsHold(e.PopupListBox()->Items(), QStringLiteral("card-title")));
}

TEST(Projects, AProjectWhoseRootWasDeletedCanStillBeSwitchedTo)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    h.WriteFile(QStringLiteral("gone/a.js"), "function goneFn() {}\n");
    h.WriteFile(QStringLiteral("kept/b.js"), "function keptFn() {}\n");
    AnswerProjectDialog(QStringLiteral("Gone"), h.Path(QStringLiteral("gone")));
    ASSERT_TRUE(h.Run(QStringLiteral("ActProjectNew")));
    AnswerProjectDialog(QStringLiteral("Kept"), h.Path(QStringLiteral("kept")));
    ASSERT_TRUE(h.Run(QStringLiteral("ActProjectNew")));
    ASSERT_TRUE(QDir(h.Path(QStringLiteral("gone"))).removeRecursively());

    const int gone = int(h.Window().ListEntries(QStringLiteral("LstProjects")).indexOf(QStringLiteral("Gone")));
    ASSERT_GE(gone, 0);
    h.Window().ListClick(QStringLiteral("LstProjects"), gone);
    h.Wait(200);
    EXPECT_EQ(SelectedProject, QStringLiteral("Gone"));
    EXPECT_EQ(h.Window().StatusPane(QStringLiteral("StatusPanelProject"))->text(), QStringLiteral("Gone"));
    // Completion in a file of no project still works and offers nothing of the lost folder.
    const QString c = h.WriteFile(QStringLiteral("c.js"), "");
    const QStringList rows = ProjectCompletionRows(h, c, QStringLiteral("kept"));
    EXPECT_FALSE(RowsHold(rows, QStringLiteral("goneFn")));

    // Back to the other project.
    h.Window().ListClick(QStringLiteral("LstProjects"),
                         int(h.Window().ListEntries(QStringLiteral("LstProjects")).indexOf(QStringLiteral("Kept"))));
    EXPECT_EQ(h.Window().StatusPane(QStringLiteral("StatusPanelProject"))->text(), QStringLiteral("Kept"));
}
