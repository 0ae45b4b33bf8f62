// The project dialogs as a user drives them: the properties dialog for a
// new and an existing project (name and root checks, the library list that
// follows the root, exclude entries through the add-exclude dialog and its
// folder tree), and the Projects list (its buttons, Delete with a question).
// The projects store writes into a temporary settings folder.
#include "projectdialogs.h"
#include "projects.h"

#include "constants.h"
#include "datafile.h"
#include "preferences.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include "foldertreemodel.h"
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>

namespace {

// Calls Step once with the first visible window of type T (polled while the
// event loop runs, also inside a modal dialog's loop).
template <class T>
void OnWindow(std::function<void(T *)> Step)
{
    // The timer has no parent and polls every 10 ms. OnWindow must be called before the action
    // that opens a modal dialog, because that action blocks in the dialog's exec loop, where the
    // timer keeps firing.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, Step] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<T *>(w); d && d->isVisible()) {
                // Stopping the timer before Step runs keeps Step to one call, even when Step
                // itself spins the event loop, as ClickFolders does while waiting.
                timer->stop();
                timer->deleteLater();
                Step(d);
                return;
            }
    });
    timer->start(10);
}

// Answers every message box with Button while it lives, keeping the texts.
class TBoxAnswerer
{
public:
    explicit TBoxAnswerer(QMessageBox::StandardButton Button)
    {
        // Every 10 ms, each visible message box has its text recorded and is then answered. If the
        // box lacks Button, it is rejected instead.
        QObject::connect(&FTimer, &QTimer::timeout, [this, Button] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
                    Texts << box->text();
                    if (QAbstractButton *b = box->button(Button))
                        b->click();
                    else
                        box->reject();
                }
        });
        FTimer.start(10);
    }
    QStringList Texts;

private:
    // FTimer is a member, so polling ends when the answerer goes out of scope. Each test scopes it
    // to the action it answers.
    QTimer FTimer;
};

class ProjectDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        SavedSettings = SettingsFolder;
        SavedSelected = SelectedProject;
        // The store writes into this folder, so it is created up front.
        SettingsFolder = Dir.path() + QStringLiteral("/settings/");
        QDir().mkpath(SettingsFolder);
        Root = Dir.path() + QStringLiteral("/site");
        // The root gets three direct subfolders (css, img, js), which is the row count
        // ClickFolders waits for. It also gets a nested img/icons folder.
        for (const char *sub : {"css", "js", "img/icons"})
            QDir().mkpath(Root + QLatin1Char('/') + QLatin1String(sub));
        SavedSignal = ProjectPluginSignalHook;
        // Each signal the project code raises is recorded, so tests can expect exactly one or
        // none.
        ProjectPluginSignalHook = [this](const QString &Signal) { Signals << Signal; };
    }
    void TearDown() override
    {
        SettingsFolder = SavedSettings;
        SelectedProject = SavedSelected;
        ProjectPluginSignalHook = SavedSignal;
        // These globals are reset because the dialogs may set them and later tests must not
        // inherit them.
        CurrentProjectFolder = TProjectFolder();
        LastCreatedProject.clear();
    }
    QString Value(const QString &Project, const QString &Key) const
    {
        return TMemDataFile(ProjectsIniFile(), QStringConverter::Utf8).ReadString(Project, Key, QStringLiteral("<none>"));
    }
    QByteArray IniBytes() const
    {
        QFile f(ProjectsIniFile());
        // The raw bytes are read, or empty when the file cannot be opened. This lets Cancel be
        // checked against the whole file, not key by key.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QStringList Items(const QListWidget *List)
    {
        QStringList out;
        for (int i = 0; i < List->count(); ++i)
            out << List->item(i)->text();
        return out;
    }

    QTemporaryDir Dir;
    QString Root, SavedSettings, SavedSelected;
    QStringList Signals;
    std::function<void(const QString &)> SavedSignal;
};

// Selects the folders Names (below the tree's root) with Ctrl+clicks once
// the tree has read them.
void ClickFolders(TfmProjectAddExclude *D, const QString &Root, const QStringList &Names)
{
    const QModelIndex rootIndex = D->Model->IndexOf(Root);
    // Rows are counted only once the model has read the root, waiting up to 5 s for the three
    // subfolders.
    ASSERT_TRUE(QTest::qWaitFor([&] { return D->Model->rowCount(rootIndex) >= 3; }, 5000));
    for (const QString &name : Names) {
        const QModelIndex i = D->Model->IndexOf(Root + QLatin1Char('/') + name);
        ASSERT_TRUE(i.isValid()) << name.toStdString();
        // Scrolling first puts the folder's rectangle inside the viewport. The Control modifier
        // adds each click to the selection instead of replacing it.
        D->VET->scrollTo(i);
        QTest::mouseClick(D->VET->viewport(), Qt::LeftButton, Qt::ControlModifier, D->VET->visualRect(i).center());
    }
}

} // namespace

// The exclude entries the add-exclude dialog gives, round after round in
// one properties dialog.
TEST_F(ProjectDialogs, AddFolderGivesOneEntryPerSelectedFolderOrTheTypeAloneForAllFolders)
{
    struct Round
    {
        const char *What;
        QStringList Folders; // clicked in the tree; empty: "In all folders"
        QString Types;
        QStringList Added;
    };
    // Each selected folder gives an entry of the folder, a backslash and the type. Several types
    // separated by ";" stay one entry. "In all folders" gives the type alone. Selecting img covers
    // only img, not img/icons.
    const Round rounds[] = {
        {"two folders, one type", {"css", "js"}, "*.map", {"css\\*.map", "js\\*.map"}},
        {"all folders", {}, "*.log", {"*.log"}},
        {"all folders a second time, another type", {}, "*.tmp;*.bak", {"*.tmp;*.bak"}},
        {"a folder below another", {"img"}, "*", {"img\\*"}},
    };
    TfmProjectEditor editor(nullptr);
    editor.SetNewProjectProperties(Root);
    editor.show();
    QStringList expected;
    for (const Round &r : rounds) {
        bool treeEnabled = true;
        // The handler is armed before Add is clicked, because Add blocks in the dialog's loop.
        OnWindow<TfmProjectAddExclude>([&](TfmProjectAddExclude *d) {
            EXPECT_TRUE(d->rbThis->isChecked());
            EXPECT_TRUE(d->VET->isEnabled());
            if (r.Folders.isEmpty()) {
                // The click lands 5 px from the radio button's left edge, on its indicator. The
                // tree must be disabled right after.
                QTest::mouseClick(d->rbAll, Qt::LeftButton, {}, QPoint(5, d->rbAll->height() / 2));
                treeEnabled = d->VET->isEnabled();
            } else {
                ClickFolders(d, Root, r.Folders);
            }
            d->edFileTypes->setCurrentText(r.Types);
            // Return in the types box accepts the dialog.
            QTest::keyClick(d->edFileTypes, Qt::Key_Return);
        });
        editor.findChild<QPushButton *>(QStringLiteral("btnAddPath"))->click();
        expected << r.Added;
        EXPECT_EQ(Items(editor.lbExcludes), expected) << r.What;
        if (r.Folders.isEmpty())
            EXPECT_FALSE(treeEnabled) << r.What;
    }
    // Entries are joined with "|" and end with one. For example, two entries "*.log" and "img\*"
    // give "*.log|img\*|".
    EXPECT_EQ(editor.ExcludeText(), expected.join(QLatin1Char('|')) + QLatin1Char('|'));

    // Remove takes the selected entries and selects the first one left.
    editor.lbExcludes->item(1)->setSelected(true);
    editor.lbExcludes->item(3)->setSelected(true);
    editor.findChild<QPushButton *>(QStringLiteral("btnRemovePath"))->click();
    EXPECT_EQ(Items(editor.lbExcludes), (QStringList{"css\\*.map", "*.log", "img\\*"}));
    EXPECT_EQ(editor.lbExcludes->currentRow(), 0);
    // Without a selection nothing goes.
    editor.lbExcludes->clearSelection();
    editor.findChild<QPushButton *>(QStringLiteral("btnRemovePath"))->click();
    EXPECT_EQ(editor.lbExcludes->count(), 3);
}

TEST_F(ProjectDialogs, TheAddExcludeDialogRefusesAnEmptyTypeAndCancelAddsNothing)
{
    TfmProjectEditor editor(nullptr);
    editor.SetNewProjectProperties(Root);
    editor.show();
    bool stayedOpen = false;
    OnWindow<TfmProjectAddExclude>([&](TfmProjectAddExclude *d) {
        d->rbAll->setChecked(true);
        // A type made only of spaces counts as empty, so Return must leave the dialog open.
        d->edFileTypes->setCurrentText(QStringLiteral("  "));
        QTest::keyClick(d->edFileTypes, Qt::Key_Return);
        stayedOpen = d->isVisible();
        // The combo's list is closed before rejecting the dialog.
        d->edFileTypes->hidePopup();
        d->reject();
    });
    editor.findChild<QPushButton *>(QStringLiteral("btnAddPath"))->click();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(editor.lbExcludes->count(), 0);

    // Without an existing root the add-exclude dialog does not open: the
    // General page comes to the front with the root box focused.
    editor.edRoot->setText(Root + QStringLiteral("/missing"));
    // The Excludes page is shown first, so landing on page 0 proves the refusal brought the
    // General page forward.
    editor.PageControl->setCurrentIndex(1);
    bool opened = false;
    OnWindow<TfmProjectAddExclude>([&](TfmProjectAddExclude *d) {
        opened = true;
        d->reject();
    });
    editor.findChild<QPushButton *>(QStringLiteral("btnAddPath"))->click();
    // 50 ms is several 10 ms polls, long enough for the handler to have seen a dialog if one had
    // opened.
    QTest::qWait(50);
    EXPECT_FALSE(opened);
    EXPECT_EQ(editor.PageControl->currentIndex(), 0);
}

TEST_F(ProjectDialogs, AddFileKeepsFilesInsideTheRootRelativeAndRefusesTheOthers)
{
    TfmProjectEditor editor(nullptr);
    editor.SetNewProjectProperties(Root);
    TBoxAnswerer boxes(QMessageBox::Ok);
    // The return value counts the refused files; only the file outside the root is refused. The
    // root written in upper case still matches, so path case is ignored. Accepted files are stored
    // relative to the root with "/", in their own case.
    const int refused = editor.AddExcludeFiles({Root + QStringLiteral("/css/old.css"), Dir.path() + QStringLiteral("/elsewhere.txt"),
                                                Root.toUpper() + QStringLiteral("/js/Lib.js")});
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(Items(editor.lbExcludes), (QStringList{"css/old.css", "js/Lib.js"}));
    EXPECT_EQ(boxes.Texts,
              QStringList{QStringLiteral("The file must be saved in the current project root folder or its subfolders.")});
}

// The checks of OK: what is refused with which message (the dialog stays
// open), and what passes.
TEST_F(ProjectDialogs, OkRefusesTakenNamesAndMissingRootsButPassesAChangeOfCase)
{
    // Two projects exist, so renaming "site" can collide with "Other" in either case.
    WriteNewProject(QStringLiteral("site"), Root, QStringLiteral("*.*"), QString(), QString(), Root, QString(), false);
    WriteNewProject(QStringLiteral("Other"), Root, QStringLiteral("*.*"), QString(), QString(), Root, QString(), false);
    const QString taken = QStringLiteral("A project with the specified name already exists. Please enter a different name.");
    const QString noRoot = QStringLiteral("Please specify a valid and existing project root folder.");
    const struct
    {
        const char *What;
        QString Name, RootText, Message; // Message empty: accepted
    } cases[] = {
        {"another project's name, other case", "other", Root, taken},
        {"another project's name", "Other", Root, taken},
        {"an empty root", "site", "", noRoot},
        {"a root that does not exist", "site", Root + "/nope", noRoot},
        {"a file as root", "site", Root + "/f.txt", noRoot},
        {"only the case changed", "Site", Root, ""},
    };
    // f.txt exists before the loop, so the file-as-root case meets an existing path that is not a
    // folder.
    QFile(Root + QStringLiteral("/f.txt")).open(QIODevice::WriteOnly);
    for (const auto &c : cases) {
        TfmProjectEditor editor(nullptr);
        editor.LoadProject(QStringLiteral("site"));
        editor.show();
        // Each case starts on page 2, so a refusal visibly brings page 0 forward.
        editor.PageControl->setCurrentIndex(2);
        editor.edName->setText(c.Name);
        editor.edRoot->setText(c.RootText);
        // The answerer is created just before OK. The message box's own loop runs inside the
        // click, and the answerer's timer fires there.
        TBoxAnswerer boxes(QMessageBox::Ok);
        QTest::mouseClick(editor.btnOK, Qt::LeftButton);
        // Renaming "site" to "Site" changes only the case of its own name and must pass without a
        // box.
        if (c.Message.isEmpty()) {
            EXPECT_TRUE(boxes.Texts.isEmpty()) << c.What;
            EXPECT_EQ(editor.result(), QDialog::Accepted) << c.What;
        } else {
            EXPECT_EQ(boxes.Texts, QStringList{c.Message}) << c.What;
            EXPECT_TRUE(editor.isVisible()) << c.What;
            EXPECT_EQ(editor.PageControl->currentIndex(), 0) << c.What;
        }
    }
}

// Through the dialog functions: what reaches "projects.ini".
TEST_F(ProjectDialogs, ANewProjectStoresTheTypedRootAsItsOnlyLibraryPathAndCancelWritesNothing)
{
    QString name;
    // Armed before CreateProjectWithDialog, which blocks until the dialog closes.
    OnWindow<TfmProjectEditor>([&](TfmProjectEditor *d) {
        EXPECT_EQ(d->PageControl->currentIndex(), 0);
        EXPECT_EQ(d->focusWidget(), d->edName); // typing starts in the name box
        for (QLabel *l : d->findChildren<QLabel *>())
            EXPECT_TRUE(!l->text().contains(QLatin1Char('&')) || l->buddy()) << l->text().toStdString();
        QTest::keyClicks(d->edName, QStringLiteral("Typed"));
        QTest::keyClicks(d->edRoot, Root);
        // Typing the root alone fills the library list with it.
        EXPECT_EQ(Items(d->lbLibraryPaths), QStringList{Root});
        QTest::keyClicks(d->edAIProjectContext, QStringLiteral("one"));
        // Return in the context memo starts a new line instead of pressing OK. The two lines are
        // stored as "one|||two" and read back as "one\ntwo".
        QTest::keyClick(d->edAIProjectContext, Qt::Key_Return);
        QTest::keyClicks(d->edAIProjectContext, QStringLiteral("two"));
        d->btnOK->click();
    });
    ASSERT_TRUE(CreateProjectWithDialog(name));
    EXPECT_EQ(name, QStringLiteral("Typed"));
    EXPECT_EQ(Value(name, QStringLiteral("LibraryPaths")), Root);
    EXPECT_EQ(Value(name, QStringLiteral("RootFolder")), Root);
    EXPECT_EQ(Value(name, QStringLiteral("BrowseFolder")), Root);
    EXPECT_EQ(Value(name, QStringLiteral("Temporary")), QStringLiteral("0"));
    EXPECT_EQ(Value(name, QStringLiteral("ProjectContext")), QStringLiteral("one|||two"));
    EXPECT_EQ(LastCreatedProject, name);

    // Cancel, after changing every box, writes nothing and raises no signal.
    const QByteArray before = IniBytes();
    Signals.clear();
    OnWindow<TfmProjectEditor>([&](TfmProjectEditor *d) {
        d->edName->setText(QStringLiteral("Changed"));
        d->edRoot->setText(Root + QStringLiteral("/css"));
        d->edFtpFolder->setText(QStringLiteral("ftp://x/y"));
        d->btnCancel->click();
    });
    EXPECT_FALSE(EditProjectWithDialog(name));
    EXPECT_EQ(name, QStringLiteral("Typed"));
    EXPECT_EQ(IniBytes(), before);
    EXPECT_TRUE(Signals.isEmpty());

    // OK on an edit writes the changes and raises "project_edited".
    OnWindow<TfmProjectEditor>([&](TfmProjectEditor *d) {
        EXPECT_EQ(d->edAIProjectContext->toPlainText(), QStringLiteral("one\ntwo"));
        // Renaming to "typed", differing only in case, must rename the project, not copy it: the
        // list then holds only "typed".
        d->edName->setText(QStringLiteral("typed"));
        d->edFtpFolder->setText(QStringLiteral("ftp://x/y"));
        d->btnOK->click();
    });
    ASSERT_TRUE(EditProjectWithDialog(name));
    EXPECT_EQ(name, QStringLiteral("typed"));
    EXPECT_EQ(ListProjects(), QStringList{QStringLiteral("typed")});
    EXPECT_EQ(Value(name, QStringLiteral("FtpFolder")), QStringLiteral("ftp://x/y"));
    EXPECT_EQ(Value(name, QStringLiteral("Temporary")), QStringLiteral("0"));
    EXPECT_EQ(Signals, QStringList{QStringLiteral("project_edited")});
}

TEST_F(ProjectDialogs, TheProjectsListEditsAndDeletesAfterAQuestion)
{
    // The names are written unsorted and in mixed case.
    for (const char *n : {"Gamma", "alpha", "Beta"})
        WriteNewProject(QLatin1String(n), Root, QStringLiteral("*.*"), QString(), QString(), Root, QString(), false);
    // The stored selection "beta" still selects "Beta", and the list is sorted ignoring case.
    SelectedProject = QStringLiteral("beta");
    TfmProjects list(nullptr);
    list.show();
    EXPECT_EQ(Items(list.lvProjects), (QStringList{"alpha", "Beta", "Gamma"}));
    ASSERT_NE(list.lvProjects->currentItem(), nullptr);
    EXPECT_EQ(list.lvProjects->currentItem()->text(), QStringLiteral("Beta"));
    EXPECT_TRUE(list.btnEdit->isEnabled() && list.btnDelete->isEnabled());
    // Without a selection, Edit and Delete must both be disabled.
    list.lvProjects->clearSelection();
    EXPECT_FALSE(list.btnEdit->isEnabled() || list.btnDelete->isEnabled());

    // A double-click edits; the item shows the new name.
    OnWindow<TfmProjectEditor>([](TfmProjectEditor *d) {
        d->edName->setText(QStringLiteral("Alpha2"));
        d->btnOK->click();
    });
    const QRect first = list.lvProjects->visualItemRect(list.lvProjects->item(0));
    // The first click selects the item; the double-click opens the editor armed just above.
    QTest::mouseClick(list.lvProjects->viewport(), Qt::LeftButton, {}, first.center());
    QTest::mouseDClick(list.lvProjects->viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_EQ(list.lvProjects->item(0)->text(), QStringLiteral("Alpha2"));

    // Delete (the button and the key) asks first: No keeps the project.
    const struct
    {
        const char *What;
        QString Select;
        bool Key;
        QMessageBox::StandardButton Answer;
        QStringList Left;
    } deletes[] = {
        {"the button, answered No", "Beta", false, QMessageBox::No, {"Alpha2", "Beta", "Gamma"}},
        {"the key, answered No", "Beta", true, QMessageBox::No, {"Alpha2", "Beta", "Gamma"}},
        {"the key, answered Yes", "Beta", true, QMessageBox::Yes, {"Alpha2", "Gamma"}},
        {"the button, answered Yes", "Alpha2", false, QMessageBox::Yes, {"Gamma"}},
    };
    for (const auto &d : deletes) {
        // The item is looked up by its shown text. value(0) gives nullptr if no item matches.
        list.lvProjects->setCurrentItem(list.lvProjects->findItems(d.Select, Qt::MatchExactly).value(0));
        Signals.clear();
        TBoxAnswerer boxes(d.Answer);
        if (d.Key)
            QTest::keyClick(list.lvProjects, Qt::Key_Delete);
        else
            QTest::mouseClick(list.btnDelete, Qt::LeftButton);
        // Every deletion asks exactly once, whatever the answer. The list and the stored projects
        // must agree afterwards.
        EXPECT_EQ(boxes.Texts.size(), 1) << d.What;
        EXPECT_EQ(Items(list.lvProjects), d.Left) << d.What;
        EXPECT_EQ(ListProjects(), d.Left) << d.What;
        const bool deleted = d.Answer == QMessageBox::Yes;
        EXPECT_EQ(Signals, deleted ? QStringList{QStringLiteral("project_deleted")} : QStringList()) << d.What;
        // After a deletion, row 0 becomes current.
        if (deleted)
            EXPECT_EQ(list.lvProjects->currentRow(), 0) << d.What;
    }
}

namespace {

// Answers the next folder picker with Folder (typed in its parent).
void PickFolder(const QString &Folder)
{
    OnWindow<QFileDialog>([Folder](QFileDialog *d) {
        const QFileInfo info(Folder);
        d->setDirectory(info.absolutePath());
        // The folder name is typed into the dialog's name box, found by its object name, and the
        // parent folder is set as the directory. If no such box exists, only the directory is set.
        if (auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            name->setText(info.fileName());
        QMetaObject::invokeMethod(d, "accept");
    });
}

} // namespace

TEST_F(ProjectDialogs, TheLibraryListFollowsTheRootUntilItIsChangedByHandOnItsHiddenPage)
{
    TfmProjectEditor editor(nullptr);
    // A new project without a root starts with the Library page's tab hidden, yet the list behind
    // it still follows the root.
    editor.SetNewProjectProperties(QString());
    editor.show();
    EXPECT_FALSE(editor.PageControl->isTabVisible(editor.PageControl->indexOf(editor.tsLibrary)));
    QTest::keyClicks(editor.edRoot, Root);
    EXPECT_EQ(Items(editor.lbLibraryPaths), QStringList{Root});

    // Add... picks a folder, lists it once and selects it.
    const QString js = Root + QStringLiteral("/js");
    // Adding the same folder twice lists it once and selects it both times.
    for (int round = 0; round < 2; ++round) {
        PickFolder(js);
        editor.btnAdd->click();
        EXPECT_EQ(Items(editor.lbLibraryPaths), (QStringList{Root, js})) << round;
        EXPECT_EQ(editor.lbLibraryPaths->currentItem()->text(), js) << round;
    }
    // After a change by hand, the list is marked touched and needing a refresh.
    EXPECT_FALSE(editor.UntouchedLibraryPaths);
    EXPECT_TRUE(editor.FlagNeedRefreshLibs);
    // From now on the root no longer changes the list.
    editor.edRoot->setText(Root + QStringLiteral("/css"));
    EXPECT_EQ(Items(editor.lbLibraryPaths), (QStringList{Root, js}));
    // Library paths are joined with "|" and, unlike the exclude text, have no trailing separator.
    EXPECT_EQ(editor.LibraryText(), Root + QStringLiteral("|") + js);

    // Remove takes the selected folder and selects the first; without a
    // selection nothing goes.
    editor.btnRemoveLib->click();
    EXPECT_EQ(Items(editor.lbLibraryPaths), QStringList{Root});
    EXPECT_EQ(editor.lbLibraryPaths->currentRow(), 0);
    editor.lbLibraryPaths->clearSelection();
    editor.btnRemoveLib->click();
    EXPECT_EQ(editor.lbLibraryPaths->count(), 1);
}

// Whether a stored project's library list still follows its root.
TEST_F(ProjectDialogs, AStoredLibraryListFollowsTheRootOnlyWhenItIsTheRootAlone)
{
    const struct
    {
        const char *What;
        QString RootText, Libraries;
        bool Untouched;
    } cases[] = {
        {"the root alone", Root, Root, true},
        {"no root and no libraries", "", "", true},
        {"no libraries", Root, "", false},
        {"the root and another folder", Root, Root + "|/usr/share/javascript", false},
        {"another folder alone", Root, "/usr/share/javascript", false},
    };
    // Each case writes project "p" again, so each load reads that case's values.
    for (const auto &c : cases) {
        WriteNewProject(QStringLiteral("p"), c.RootText, QStringLiteral("*.*"), {}, {}, c.Libraries, {}, false);
        TfmProjectEditor editor(nullptr);
        editor.LoadProject(QStringLiteral("p"));
        // The list counts as untouched only when it is the root alone, or when both are empty. An
        // empty list under a root does not count.
        EXPECT_EQ(editor.UntouchedLibraryPaths, c.Untouched) << c.What;
        EXPECT_EQ(editor.LibraryText(), c.Libraries) << c.What;
        // Loading a project alone must not mark the libraries for a refresh.
        EXPECT_FALSE(editor.FlagNeedRefreshLibs) << c.What;
    }
}

TEST_F(ProjectDialogs, SelectFtpFolderUsesTheRemoteBrowserWhenThereIsOne)
{
    // The global hook is saved so it can be restored at the end.
    const auto saved = PreferencesHooks.BrowseFtpFolder;
    TfmProjectEditor editor(nullptr);
    editor.SetNewProjectProperties(Root);
    editor.show();
    auto *select = editor.findChild<QPushButton *>(QStringLiteral("btnFTP"));
    ASSERT_NE(select, nullptr);
    {
        // None yet: it says so and the folder is typed.
        PreferencesHooks.BrowseFtpFolder = nullptr;
        TBoxAnswerer boxes(QMessageBox::Ok);
        editor.edFtpFolder->setText(QStringLiteral("typed"));
        select->click();
        ASSERT_EQ(boxes.Texts.size(), 1);
        EXPECT_TRUE(boxes.Texts[0].contains(QStringLiteral("type the remote folder")));
        EXPECT_EQ(editor.edFtpFolder->text(), QStringLiteral("typed"));
    }
    // A browser: what the user chose becomes the folder; a cancel keeps it.
    const struct
    {
        bool Chosen;
        QString Want;
    } answers[] = {{true, "FTP::site/www"}, {false, "FTP::site/www"}};
    for (const auto &a : answers) {
        QString offered;
        PreferencesHooks.BrowseFtpFolder = [&](QWidget *, QString &Location) {
            offered = Location;
            if (a.Chosen)
                Location = QStringLiteral("FTP::site/www");
            return a.Chosen;
        };
        const QString before = editor.edFtpFolder->text();
        select->click();
        // The browser is offered the box's current text as its starting place.
        EXPECT_EQ(offered, before);
        EXPECT_EQ(editor.edFtpFolder->text(), a.Want);
    }
    PreferencesHooks.BrowseFtpFolder = saved;
}

// Return in a box of the dialogs is their default button, not the first
// button of a page.
TEST_F(ProjectDialogs, ReturnInABoxPressesTheDefaultButton)
{
    bool pickerOpened = false;
    // A picker that opens is recorded and rejected, so the test can show that Return opened none.
    const auto refusePickers = [&] {
        OnWindow<QFileDialog>([&](QFileDialog *d) {
            pickerOpened = true;
            d->reject();
        });
    };
    {
        TfmProjectEditor editor(nullptr);
        editor.SetNewProjectProperties(Root);
        editor.show();
        editor.edName->setText(QStringLiteral("Ret"));
        refusePickers();
        // Return in the name box accepts the editor instead of pressing a page's first button,
        // such as a folder picker.
        QTest::keyClick(editor.edName, Qt::Key_Return);
        EXPECT_FALSE(pickerOpened);
        EXPECT_EQ(editor.result(), QDialog::Accepted);
        EXPECT_FALSE(editor.isVisible());
    }
    {
        WriteNewProject(QStringLiteral("p"), Root, QStringLiteral("*.*"), {}, {}, {}, {}, false);
        TfmProjects list(nullptr);
        list.show();
        list.lvProjects->setCurrentRow(0);
        bool editorOpened = false;
        OnWindow<TfmProjectEditor>([&](TfmProjectEditor *d) {
            editorOpened = true;
            d->reject();
        });
        // Return in the projects list accepts the list dialog and opens no editor. The 50 ms wait
        // gives the poll time to catch an editor had one opened.
        QTest::keyClick(list.lvProjects, Qt::Key_Return);
        QTest::qWait(50);
        EXPECT_FALSE(editorOpened);
        EXPECT_EQ(list.result(), QDialog::Accepted);
        EXPECT_FALSE(list.isVisible());
    }
}
