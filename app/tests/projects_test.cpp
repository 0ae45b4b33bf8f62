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
#include "datafile.h"
#include "findinfileswindow.h"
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
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Answers the next project properties dialog with a name (and a root when given).
void AnswerProjectDialog(const QString &Name, const QString &Root = QString())
{
    // The answer runs later, once the dialog opened by the next command shows, so Name and Root
    // are captured by value; references to the arguments would no longer be valid by then.
    TProgramHarness::AnswerNextDialog([Name, Root](QWidget *Dialog) {
        auto *Editor = qobject_cast<TfmProjectEditor *>(Dialog);
        // An ASSERT inside this void lambda returns from the lambda only, but the failure is still
        // recorded against the running test.
        ASSERT_NE(Editor, nullptr);
        Editor->edName->setText(Name);
        // An empty Root leaves the root field as the dialog filled it. Renaming "Site One" to
        // "Site Two" relies on this to keep the existing root.
        if (!Root.isEmpty())
            Editor->edRoot->setText(Root);
        Editor->btnOK->click();
    });
}

// Reads the JS items stored in the project's database and skips null entries. The tests poll it
// with WaitFor, because the index is not filled by the time the project command returns.
bool ProjectJsIndexHas(const QString &Project, const QString &Name)
{
    TPArrJsItems Items;
    LoadJsItemsFromDatabase(Items, Project);
    return std::any_of(Items.begin(), Items.end(), [&](const auto &I) { return I && I->Name == Name; });
}

// The completion rows in the open b.js after typing Prefix at its end.
QStringList ProjectCompletionRows(TProgramHarness &H, const QString &File, const QString &Prefix)
{
    // A file that fails to open gives an empty list, so RowsHold on the result is false.
    if (!H.Open(File))
        return {};
    // The editor is bound before the text changes so the WaitFor condition below can poll its
    // popup.
    TEasyEdit &e = H.Editor()->Editor();
    // Select all followed by Delete empties the document, so Prefix becomes its whole text with
    // the caret at the end. The document is left modified and is never saved.
    H.Run(QStringLiteral("ActSelectAll"));
    H.Key(Qt::Key_Delete);
    H.Type(Prefix);
    // Completion is asked for explicitly rather than waiting for the popup to appear while typing.
    H.Run(QStringLiteral("ActShowAutoComplete"));
    // Gives up after WaitFor's default 5000 ms, or when the popup shows without a list box.
    if (!H.WaitFor([&] { return e.PopupListShowing(); }) || !e.PopupListBox())
        return {};
    // The rows are copied before Escape closes the popup.
    const QStringList Rows = e.PopupListBox()->Items();
    // Escape closes the popup, so the next call starts with none showing.
    H.Key(Qt::Key_Escape);
    return Rows;
}

// A row counts when it contains Name anywhere, so a row with more text than the bare name still
// matches. For example, a search for "foo" also matches the row "fooBar".
bool RowsHold(const QStringList &Rows, const QString &Name)
{
    return std::any_of(Rows.begin(), Rows.end(), [&](const QString &R) { return R.contains(Name); });
}

} // namespace

TEST(Projects, ANewProjectIsCurrentFeedsCompletionAndSurvivesRestartSaveAndRename)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    // a.js supplies fooBar to the index. b.js starts empty and is only the place where completion
    // is typed.
    const QString a = h.WriteFile(QStringLiteral("site/a.js"), "function fooBar() {}\n");
    h.WriteFile(QStringLiteral("site/a.css"), ".card-title {}\n");
    const QString b = h.WriteFile(QStringLiteral("site/b.js"), "");
    const QString root = h.Path(QStringLiteral("site"));
    // Documents left changed are not saved at the restart.
    h.AnswerPrompts(QMessageBox::No);

    AnswerProjectDialog(QStringLiteral("Site One"), root);
    ASSERT_TRUE(h.Run(QStringLiteral("ActProjectNew")));
    // The status pane names the current project, so it shows that the new project became current.
    EXPECT_EQ(h.Window().StatusPane(QStringLiteral("StatusPanelProject"))->text(), QStringLiteral("Site One"));
    EXPECT_TRUE(h.Window().ListEntries(QStringLiteral("LstProjects")).contains(QStringLiteral("Site One")));
    QFile ini(ProjectsIniFile());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    // The project is stored as an ini section whose header is its name in brackets.
    EXPECT_TRUE(ini.readAll().contains("[Site One]"));
    ini.close();
    // Scanning the root takes time, so this waits up to 15 s for fooBar to reach the project's
    // database.
    ASSERT_TRUE(h.WaitFor([] { return ProjectJsIndexHas(QStringLiteral("Site One"), QStringLiteral("fooBar")); }, 15000));
    // Typing "foo" in b.js offers fooBar, which is defined only in a.js.
    EXPECT_TRUE(RowsHold(ProjectCompletionRows(h, b, QStringLiteral("foo")), QStringLiteral("fooBar")));

    // The next start makes it current again.
    ASSERT_TRUE(h.Restart());
    // After a restart as the same user, the project is current again without the dialog.
    EXPECT_EQ(h.Window().StatusPane(QStringLiteral("StatusPanelProject"))->text(), QStringLiteral("Site One"));
    // The index survives the restart, so completion still finds fooBar.
    EXPECT_TRUE(RowsHold(ProjectCompletionRows(h, b, QStringLiteral("foo")), QStringLiteral("fooBar")));

    // Saving a project file scans it again.
    ASSERT_TRUE(h.Open(a));
    // Select all, then typing replaces the whole text of a.js. The new text keeps fooBar and adds
    // barBaz.
    h.Run(QStringLiteral("ActSelectAll"));
    h.Type(QStringLiteral("function fooBar() {}\nfunction barBaz() {}\n"));
    // Saving a file below the project's root rescans it; barBaz appears only after that.
    ASSERT_TRUE(h.Run(QStringLiteral("ActFileSave")));
    ASSERT_TRUE(h.WaitFor([] { return ProjectJsIndexHas(QStringLiteral("Site One"), QStringLiteral("barBaz")); }, 15000));
    EXPECT_TRUE(RowsHold(ProjectCompletionRows(h, b, QStringLiteral("bar")), QStringLiteral("barBaz")));

    // Renamed, it keeps its index and its completion.
    AnswerProjectDialog(QStringLiteral("Site Two"));
    // The dialog answer sets only the name; the root stays as it was.
    ASSERT_TRUE(h.Run(QStringLiteral("ActProjectEditCurrent")));
    EXPECT_EQ(h.Window().StatusPane(QStringLiteral("StatusPanelProject"))->text(), QStringLiteral("Site Two"));
    // Checked with no wait: right after the rename, the index is already readable under the new
    // name.
    EXPECT_TRUE(ProjectJsIndexHas(QStringLiteral("Site Two"), QStringLiteral("fooBar")));
    // The old name's database file does not remain next to the new one.
    EXPECT_FALSE(QFile::exists(GetProjectDatabaseFile(QStringLiteral("Site One"))));
    EXPECT_TRUE(RowsHold(ProjectCompletionRows(h, b, QStringLiteral("foo")), QStringLiteral("fooBar")));
}

TEST(Projects, ANameThatBreaksTheFileIsRefusedAndTheDialogStaysOpen)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    // The root folder is created by writing a file into it, so the root the dialog is given
    // exists.
    const QString root = h.Path(QStringLiteral("r"));
    h.WriteFile(QStringLiteral("r/x.html"), "<p></p>");
    // Each refused name shows a message box. Answering them with Ok lets the dialog go on.
    h.AnswerPrompts(QMessageBox::Ok);
    bool stayedOpen = false;
    TProgramHarness::AnswerNextDialog([&](QWidget *Dialog) {
        auto *Editor = qobject_cast<TfmProjectEditor *>(Dialog);
        ASSERT_NE(Editor, nullptr);
        Editor->edRoot->setText(root);
        // A name of only spaces, and names holding a closing or opening bracket. A bracket would
        // break a section header such as "[Site One]" in the projects file.
        for (const QString &bad : {QStringLiteral("  "), QStringLiteral("a]b"), QStringLiteral("[x")}) {
            Editor->edName->setText(bad);
            // Each click is refused with a message, and the dialog stays open for the next name.
            Editor->btnOK->click();
        }
        // The dialog's visibility is read after all three refusals, before a valid name closes it.
        stayedOpen = Editor->isVisible();
        // The padded name is stored trimmed, as the project list below shows.
        Editor->edName->setText(QStringLiteral("  good  "));
        Editor->btnOK->click();
    });
    ASSERT_TRUE(h.Run(QStringLiteral("ActProjectNew")));
    EXPECT_TRUE(stayedOpen);
    // One prompt for each refused name and none for the accepted one.
    EXPECT_EQ(h.Prompts(), 3);
    // Only the valid name produced a project.
    EXPECT_EQ(ListProjects(), QStringList{QStringLiteral("good")});
}

TEST(Projects, TheClipboardPanelShowsTheNewest24AndPastesAnOldEntry)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_TRUE(h.Open(h.WriteFile(QStringLiteral("c.txt"), "")));
    QClipboard *clip = QApplication::clipboard();
    // The 10 ms wait after each copy lets the program record every change as its own entry.
    for (int i = 1; i <= 25; ++i) {
        clip->setText(QStringLiteral("text %1").arg(i));
        h.Wait(10);
    }
    // The newest text is copied again, followed by a 300000-character text. Neither ends up above
    // "text 25" in the list.
    clip->setText(QStringLiteral("text 25"));
    clip->setText(QString(300000, QLatin1Char('x')));
    h.Wait(50);
    // The command shows the Extended Clipboard panel in its dock.
    ASSERT_TRUE(h.Run(QStringLiteral("ActExtClip")));
    TpnClipboard *panel = TpnClipboard::Instance();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(h.Window().DockByName(QStringLiteral("dockPanelClipboard"))->isVisible());
    QAbstractItemModel *model = panel->ListBox->model();
    // There are 25 distinct entries but 24 rows: "text 25" down to "text 2", with "text 1" left
    // out.
    ASSERT_EQ(model->rowCount(), 24);
    // Qt::UserRole holds an entry's full text, whatever the row displays.
    EXPECT_EQ(model->index(0, 0).data(Qt::UserRole).toString(), QStringLiteral("text 25"));
    EXPECT_EQ(model->index(23, 0).data(Qt::UserRole).toString(), QStringLiteral("text 2"));
    // Every row is drawn no taller than the delegate's limit, whatever the length of the entry's
    // text.
    for (int r = 0; r < 24; ++r)
        EXPECT_LE(panel->ListBox->visualRect(model->index(r, 0)).height(), TClipboardRowDelegate::MaxRowHeight);

    // A double-click pastes an old entry; the order stays.
    const QRect row = panel->ListBox->visualRect(model->index(3, 0));
    // A single click selects the row first. Row 3 is "text 22", which is 25 minus 3.
    QTest::mouseClick(panel->ListBox->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(panel->ListBox->viewport(), Qt::LeftButton, {}, row.center());
    // The double-click pastes the entry into c.txt, the active document.
    ASSERT_TRUE(h.WaitFor([&] { return h.Text().contains(QStringLiteral("text 22")); }));
    // The short wait lets any reaction of the history to the paste happen before the order is
    // checked.
    h.Wait(50);
    // Pasting an old entry leaves it where it was instead of moving it to the top.
    EXPECT_EQ(DataMainModule()->ClipboardHistory.Item(0), QStringLiteral("text 25"));
    EXPECT_EQ(DataMainModule()->ClipboardHistory.Item(3), QStringLiteral("text 22"));

    // Disabled, copies are not recorded.
    panel->btnDisable->trigger();
    // This copy happens while recording is off.
    clip->setText(QStringLiteral("unseen"));
    h.Wait(50);
    // The top entry is unchanged, so the copy was not recorded.
    EXPECT_EQ(DataMainModule()->ClipboardHistory.Item(0), QStringLiteral("text 25"));
    // The same button triggered again turns recording back on.
    panel->btnDisable->trigger();
    clip->setText(QStringLiteral("seen"));
    ASSERT_TRUE(h.WaitFor([] { return DataMainModule()->ClipboardHistory.Item(0) == QStringLiteral("seen"); }));
    // The panel's model follows the history, so its top row is the new entry as well.
    EXPECT_EQ(model->index(0, 0).data(Qt::UserRole).toString(), QStringLiteral("seen"));
}

namespace {

// Unlike the JS items, the CSS items are compared by value, with no null check.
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
    // The popup may open by itself after the opening quote. It is asked for only if it has not.
    if (!e.PopupListShowing())
        h.Run(QStringLiteral("ActShowAutoComplete"));
    ASSERT_TRUE(h.WaitFor([&] { return e.PopupListShowing(); }));
    ASSERT_NE(e.PopupListBox(), nullptr);
    // The class name comes from a.css, through the project's CSS index.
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
    // The second project made becomes the current one, so the switch below goes back to "Gone".
    ASSERT_TRUE(h.Run(QStringLiteral("ActProjectNew")));
    // The root is deleted after the project was made and indexed.
    ASSERT_TRUE(QDir(h.Path(QStringLiteral("gone"))).removeRecursively());

    // The row is looked up by text because the list's order is not fixed here.
    const int gone = int(h.Window().ListEntries(QStringLiteral("LstProjects")).indexOf(QStringLiteral("Gone")));
    ASSERT_GE(gone, 0);
    h.Window().ListClick(QStringLiteral("LstProjects"), gone);
    // A fixed wait instead of a condition, since the switch should succeed and nothing changes
    // when it fails.
    h.Wait(200);
    EXPECT_EQ(SelectedProject, QStringLiteral("Gone"));
    EXPECT_EQ(h.Window().StatusPane(QStringLiteral("StatusPanelProject"))->text(), QStringLiteral("Gone"));
    // Completion in a file of no project still works and offers nothing of the lost folder.
    const QString c = h.WriteFile(QStringLiteral("c.js"), "");
    // c.js lies in the home, outside both roots. Only the absence of goneFn is checked.
    const QStringList rows = ProjectCompletionRows(h, c, QStringLiteral("kept"));
    EXPECT_FALSE(RowsHold(rows, QStringLiteral("goneFn")));

    // Back to the other project.
    h.Window().ListClick(QStringLiteral("LstProjects"),
                         int(h.Window().ListEntries(QStringLiteral("LstProjects")).indexOf(QStringLiteral("Kept"))));
    // Switching away from the project with the missing root works as usual.
    EXPECT_EQ(h.Window().StatusPane(QStringLiteral("StatusPanelProject"))->text(), QStringLiteral("Kept"));
}

namespace {

QString StatusProject(TProgramHarness &H)
{
    // Reads the status pane that names the current project.
    return H.Window().StatusPane(QStringLiteral("StatusPanelProject"))->text();
}

} // namespace

// Open Folder: the folder chosen becomes the temporary project "\name",
// scanned and current; the next Open Folder drops it with its index.
TEST(Projects, OpenFolderMakesATemporaryProjectAndDropsThePreviousOne)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    h.WriteFile(QStringLiteral("one/a.js"), "function oneFn() {}\n");
    h.WriteFile(QStringLiteral("two/b.js"), "function twoFn() {}\n");
    h.WriteFile(QStringLiteral("kept/c.js"), "function keptFn() {}\n");
    AnswerProjectDialog(QStringLiteral("Kept"), h.Path(QStringLiteral("kept")));
    ASSERT_TRUE(h.Run(QStringLiteral("ActProjectNew")));

    // Temporary projects are named by a backslash and the folder's name.
    const QString one = QStringLiteral("\\one"), two = QStringLiteral("\\two");
    // The picker's answer has to be in place before the command opens it.
    TProgramHarness::AnswerNextFileDialog({h.Path(QStringLiteral("one"))});
    ASSERT_TRUE(h.Run(QStringLiteral("ActFolderOpen")));
    EXPECT_EQ(StatusProject(h), one);
    EXPECT_EQ(SelectedProject, one);
    // The Open Folder project joins the list next to the one made with the dialog.
    EXPECT_EQ(ListProjects(), (QStringList{one, QStringLiteral("Kept")}));
    TProjectFolder folder;
    ASSERT_TRUE(LoadProjectFolder(one, folder));
    EXPECT_EQ(folder.RootFolder, h.Path(QStringLiteral("one")));
    EXPECT_EQ(folder.FileTypes, QStringLiteral("*.*"));
    // The projects file marks the entry with Temporary=1.
    EXPECT_EQ(TMemDataFile(ProjectsIniFile(), QStringConverter::Utf8).ReadString(one, QStringLiteral("Temporary"), {}),
              QStringLiteral("1"));
    ASSERT_TRUE(h.WaitFor([&] { return ProjectJsIndexHas(one, QStringLiteral("oneFn")); }, 15000));
    // The database path is kept so its deletion can be checked after the next Open Folder.
    const QString oneDatabase = GetProjectDatabaseFile(one);
    EXPECT_TRUE(QFile::exists(oneDatabase));

    // A cancelled picker changes nothing.
    TProgramHarness::AnswerNextFileDialog({});
    // The command still counts as run when the picker is cancelled.
    ASSERT_TRUE(h.Run(QStringLiteral("ActFolderOpen")));
    EXPECT_EQ(SelectedProject, one);
    EXPECT_EQ(ListProjects(), (QStringList{one, QStringLiteral("Kept")}));

    TProgramHarness::AnswerNextFileDialog({h.Path(QStringLiteral("two"))});
    ASSERT_TRUE(h.Run(QStringLiteral("ActFolderOpen")));
    EXPECT_EQ(StatusProject(h), two);
    EXPECT_EQ(ListProjects(), (QStringList{two, QStringLiteral("Kept")}));
    // Dropping the previous temporary project deletes its database file too.
    EXPECT_FALSE(QFile::exists(oneDatabase));
    ASSERT_TRUE(h.WaitFor([&] { return ProjectJsIndexHas(two, QStringLiteral("twoFn")); }, 15000));
    // The new index holds only the new folder's code.
    EXPECT_FALSE(ProjectJsIndexHas(two, QStringLiteral("oneFn")));
    // The project made with the dialog stays.
    EXPECT_TRUE(ProjectJsIndexHas(QStringLiteral("Kept"), QStringLiteral("keptFn")));
}

// Exclude entries added in two rounds of the add-exclude dialog inside the
// running program's properties dialog both reach "projects.ini".
TEST(Projects, TwoRoundsOfExcludesInTheRunningProgramAreBothStored)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    h.WriteFile(QStringLiteral("site/css/a.css"), "a {}\n");
    const QString root = h.Path(QStringLiteral("site"));
    // Registers an answer for the add-exclude dialog. It has to be called before each click that
    // opens that dialog, inside the properties dialog's own modal loop.
    const auto answerAllFolders = [](const QString &Types) {
        TProgramHarness::AnswerNextDialog([Types](QWidget *Dialog) {
            auto *d = qobject_cast<TfmProjectAddExclude *>(Dialog);
            ASSERT_NE(d, nullptr) << Dialog->metaObject()->className();
            // "All folders" is chosen, so the filter holds only the file types.
            d->rbAll->setChecked(true);
            d->edFileTypes->setCurrentText(Types);
            d->accept();
        });
    };
    TProgramHarness::AnswerNextDialog([&](QWidget *Dialog) {
        auto *editor = qobject_cast<TfmProjectEditor *>(Dialog);
        ASSERT_NE(editor, nullptr);
        editor->edName->setText(QStringLiteral("Ex"));
        editor->edRoot->setText(root);
        answerAllFolders(QStringLiteral("*.log"));
        // The button is found by its object name because the test has no member for it.
        editor->findChild<QPushButton *>(QStringLiteral("btnAddPath"))->click();
        answerAllFolders(QStringLiteral("*.tmp"));
        editor->findChild<QPushButton *>(QStringLiteral("btnAddPath"))->click();
        editor->btnOK->click();
    });
    ASSERT_TRUE(h.Run(QStringLiteral("ActProjectNew")));
    TProjectFolder folder;
    ASSERT_TRUE(LoadProjectFolder(QStringLiteral("Ex"), folder));
    // Both rounds are stored, in the order they were added.
    EXPECT_EQ(folder.ExcludeFilters, (QStringList{QStringLiteral("*.log"), QStringLiteral("*.tmp")}));
}

// Find in files over the current project whose root folder was deleted
// names the missing folder instead of searching nothing.
TEST(Projects, FindInFilesReportsTheMissingRootOfTheCurrentProject)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    h.WriteFile(QStringLiteral("gone/a.js"), "word\n");
    AnswerProjectDialog(QStringLiteral("Gone"), h.Path(QStringLiteral("gone")));
    ASSERT_TRUE(h.Run(QStringLiteral("ActProjectNew")));
    ASSERT_TRUE(QDir(h.Path(QStringLiteral("gone"))).removeRecursively());
    // Set after the project was made, so the missing-folder message box gets answered.
    h.AnswerPrompts(QMessageBox::Ok);
    ASSERT_TRUE(h.Run(QStringLiteral("ActFindInFiles")));
    TfmFindInFiles *w = TfmFindInFiles::Instance();
    ASSERT_NE(w, nullptr);
    // The search shows either as its window or as its bar, so either counts.
    ASSERT_TRUE(h.WaitFor([&] { return w->isVisible() || (w->Bar && w->Bar->isVisible()); }, 2000));
    w->rbProject->click();
    // Project scope fills in the root even though the folder no longer exists.
    EXPECT_EQ(w->edDirectory->currentText(), h.Path(QStringLiteral("gone")));
    w->edFind->setText(QStringLiteral("word"));
    w->findChild<QPushButton *>(QStringLiteral("btnFind"))->click();
    // The search's answer is a message box, which the prompt counter shows.
    ASSERT_TRUE(h.WaitFor([&] { return h.Prompts() > 0; }, 3000));
    EXPECT_TRUE(h.PromptTexts().last().contains(QStringLiteral("The specified folder does not exist")))
        << h.PromptTexts().join(QLatin1Char('\n')).toStdString();
    // No search is left running after the refusal.
    EXPECT_FALSE(w->Running());
}

// New Project starts with the root of the active document's folder; an
// untitled document has none (not the program's working folder).
TEST(Projects, ANewProjectStartsAtTheActiveDocumentsFolder)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString saved = h.WriteFile(QStringLiteral("site/page.html"), "<p></p>\n");
    const struct
    {
        const char *What;
        bool Untitled;
        QString Root;
    } cases[] = {
        {"an untitled document", true, QString()},
        {"a saved document", false, h.Path(QStringLiteral("site"))},
    };
    for (const auto &c : cases) {
        if (c.Untitled)
            ASSERT_TRUE(h.Run(QStringLiteral("ActFileNew"))) << c.What;
        else
            ASSERT_NE(h.Open(saved), nullptr) << c.What;
        // A value the dialog never gives, so a dialog that does not show fails the check instead
        // of matching the empty root.
        QString root = QStringLiteral("<not shown>");
        TProgramHarness::AnswerNextDialog([&](QWidget *Dialog) {
            auto *editor = qobject_cast<TfmProjectEditor *>(Dialog);
            ASSERT_NE(editor, nullptr);
            root = editor->edRoot->text();
            // Cancelling makes no project; only the proposed root is read.
            editor->btnCancel->click();
        });
        // The command counts as run even though the dialog was cancelled.
        ASSERT_TRUE(h.Run(QStringLiteral("ActProjectNew")));
        EXPECT_EQ(root, c.Root) << c.What;
    }
}

// A library folder added in the project's properties is stored and its
// scripts reach the project's index.
TEST(Projects, ALibraryFolderAddedInThePropertiesIsIndexed)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    h.WriteFile(QStringLiteral("site/a.js"), "function siteFn() {}\n");
    h.WriteFile(QStringLiteral("lib/l.js"), "function libFn() {}\n");
    const QString root = h.Path(QStringLiteral("site")), lib = h.Path(QStringLiteral("lib"));
    AnswerProjectDialog(QStringLiteral("Lib"), root);
    ASSERT_TRUE(h.Run(QStringLiteral("ActProjectNew")));
    ASSERT_TRUE(h.WaitFor([] { return ProjectJsIndexHas(QStringLiteral("Lib"), QStringLiteral("siteFn")); }, 15000));
    // Before the library folder is added, only the root is scanned.
    EXPECT_FALSE(ProjectJsIndexHas(QStringLiteral("Lib"), QStringLiteral("libFn")));

    TProgramHarness::AnswerNextDialog([&](QWidget *Dialog) {
        auto *editor = qobject_cast<TfmProjectEditor *>(Dialog);
        ASSERT_NE(editor, nullptr);
        // The picker's answer is registered inside the dialog's answer, before the Add button
        // opens the picker.
        TProgramHarness::AnswerNextFileDialog({lib});
        editor->btnAdd->click();
        editor->btnOK->click();
    });
    ASSERT_TRUE(h.Run(QStringLiteral("ActProjectEditCurrent")));
    TProjectFolder folder;
    ASSERT_TRUE(LoadProjectFolder(QStringLiteral("Lib"), folder));
    // The root is listed first, followed by the added folder.
    EXPECT_EQ(folder.LibraryPaths, (QStringList{root, lib})) << folder.LibraryPaths.join(QLatin1Char('|')).toStdString();
    // After the properties change, the library's scripts join the index without losing the root's.
    EXPECT_TRUE(h.WaitFor([] { return ProjectJsIndexHas(QStringLiteral("Lib"), QStringLiteral("libFn")); }, 15000));
    EXPECT_TRUE(ProjectJsIndexHas(QStringLiteral("Lib"), QStringLiteral("siteFn")));
}
