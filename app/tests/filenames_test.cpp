// File names that are not UTF-8 (a byte 0xE9 alone, as old archives hold)
// keep their bytes wherever such a file is reached: a second start hands it
// over, the Open dialog and the File Explorer list it and open it, the
// recent list and the session bring it back after a restart; each time the
// program edits and saves that very file.
#include "programharness.h"

#include "childform.h"
#include "childformmanager.h"
#include "constants.h"
#include "documentarea.h"
#include "filenames.h"
#include "filepanel.h"
#include "mainform.h"
#include "openfiledialog.h"
#include "projects.h"
#include "qf_documents.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QComboBox>
#include <QCoreApplication>
#include <QMessageBox>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Raw file access by the name's bytes, so that the test itself never goes
// through a name conversion.
bool WriteRaw(const QByteArray &Path, const QByteArray &Bytes)
{
    const int fd = ::open(Path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, Bytes.constData(), size_t(Bytes.size())) == Bytes.size();
    ::close(fd);
    return ok;
}

QByteArray ReadRaw(const QByteArray &Path)
{
    QByteArray out;
    const int fd = ::open(Path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        out.append(buf, n);
    ::close(fd);
    return out;
}

bool ExistsRaw(const QByteArray &Path)
{
    struct stat st;
    return ::lstat(Path.constData(), &st) == 0;
}

TChildForm *DocumentNamed(const QString &Name)
{
    for (TChildForm *w : DocumentManager().Children())
        if (!w->FlagClosed && w->FName == Name)
            return w;
    return nullptr;
}

// The home's file "caf\xE9.html" (and its bytes' path), written raw.
QByteArray WriteCafe(const TProgramHarness &H)
{
    const QByteArray file = FileNameBytes(H.Home()) + "/caf\xE9.html";
    return WriteRaw(file, "<p>menu</p>\n") ? file : QByteArray();
}

// The file of the bytes File is the active document; a word typed into it
// and saved lands in that very file, and no file is written under a name
// with U+FFFD or "?" in place of the byte.
void ExpectEditedAndSavedInPlace(TProgramHarness &H, const QByteArray &File)
{
    const QString name = FileNameFromBytes(File);
    ASSERT_TRUE(H.WaitFor([&] { return DocumentNamed(name) && H.Active() == DocumentNamed(name); }, 10000))
        << H.PromptTexts().join(u'\n').toStdString();
    EXPECT_TRUE(H.PromptTexts().isEmpty()) << H.PromptTexts().join(u'\n').toStdString();
    EXPECT_TRUE(H.Text().startsWith(QStringLiteral("<p>menu</p>\n"))) << H.Text().toStdString();
    H.SetCaret(3, 0);
    H.Type(QStringLiteral("daily "));
    ASSERT_TRUE(H.Run(QStringLiteral("ActFileSave")));
    EXPECT_FALSE(H.Modified());
    EXPECT_TRUE(H.PromptTexts().isEmpty()) << H.PromptTexts().join(u'\n').toStdString();
    EXPECT_EQ(ReadRaw(File), QByteArray("<p>daily menu</p>\n"));
    const QByteArray folder = File.left(File.lastIndexOf('/'));
    EXPECT_FALSE(ExistsRaw(folder + "/caf\xEF\xBF\xBD.html"));
    EXPECT_FALSE(ExistsRaw(folder + "/caf?.html"));
}

// The row of View (under its root) whose shown name starts with Start.
QModelIndex RowStartingWith(QAbstractItemView *View, const QString &Start)
{
    QAbstractItemModel *m = View->model();
    const QModelIndex root = View->rootIndex();
    for (int r = 0; r < m->rowCount(root); ++r)
        if (m->index(r, 0, root).data().toString().startsWith(Start))
            return m->index(r, 0, root);
    return {};
}

// Steps that drive the next file chooser: it shows Folder; the list's row
// whose shown name starts with Start is chosen (and entered, with Enter);
// the name box takes Typed when given; the dialog accepts, and a question
// whether to replace a file is answered Yes.
QList<std::function<bool()>> ChooserSteps(const QString &Folder, const QString &Start, bool Enter,
                                          const QString &Typed)
{
    auto dialog = [] { return qobject_cast<TFileChooser *>(QApplication::activeModalWidget()); };
    return {[=] {
                if (!dialog())
                    return false;
                dialog()->Begin(Folder);
                return true;
            },
            [=] {
                QTreeView *view = dialog() ? dialog()->FileListView() : nullptr;
                const QModelIndex row = view && view->isVisible() ? RowStartingWith(view, Start) : QModelIndex();
                if (!row.isValid())
                    return false;
                view->setCurrentIndex(row);
                if (Enter)
                    emit view->activated(row);
                return true;
            },
            [=] {
                auto *edit = dialog() ? dialog()->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
                if (!edit)
                    return false;
                if (!Typed.isEmpty())
                    edit->setText(Typed);
                QMetaObject::invokeMethod(dialog(), "accept", Qt::QueuedConnection);
                return true;
            },
            [] {
                if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                    box->button(QMessageBox::Yes)->click();
                    return false;
                }
                return !QApplication::activeModalWidget();
            }};
}

} // namespace

TEST(FileNames, ANameThatIsNotUtf8IsHandedOverOpenedEditedAndSaved)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    h.AnswerPrompts(QMessageBox::Ok);
    const QByteArray home = FileNameBytes(h.Home());
    const QByteArray file = home + "/caf\xE9.html";
    ASSERT_TRUE(WriteRaw(file, "<p>menu</p>\n"));

    // A second start from the home folder with the relative name, its byte
    // given to the launcher as it is.
    QProcess second;
    second.start(QStringLiteral("/bin/sh"),
                 {QStringLiteral("-c"), QStringLiteral("cd \"$1\" && exec \"$2\" \"$(printf 'caf\\351.html')\""),
                  QStringLiteral("sh"), h.Home(), QCoreApplication::applicationDirPath() + QStringLiteral("/vellumo")});
    ASSERT_TRUE(h.WaitFor([&] { return second.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().constData();

    const QString name = FileNameFromBytes(file);
    ASSERT_TRUE(h.WaitFor([&] { return DocumentNamed(name) != nullptr; }, 10000))
        << h.PromptTexts().join(u'\n').toStdString();
    EXPECT_TRUE(h.PromptTexts().isEmpty()) << h.PromptTexts().join(u'\n').toStdString();
    ASSERT_TRUE(h.WaitFor([&] { return h.Active() == DocumentNamed(name); }));
    EXPECT_TRUE(h.Text().startsWith(QStringLiteral("<p>menu</p>\n")));

    h.SetCaret(3, 0);
    h.Type(QStringLiteral("daily "));
    ASSERT_TRUE(h.Run(QStringLiteral("ActFileSave")));
    EXPECT_FALSE(h.Modified());
    EXPECT_TRUE(h.PromptTexts().isEmpty()) << h.PromptTexts().join(u'\n').toStdString();
    EXPECT_EQ(ReadRaw(file), QByteArray("<p>daily menu</p>\n"));
    // Nothing was written under a mangled name.
    EXPECT_FALSE(ExistsRaw(home + "/caf\xEF\xBF\xBD.html"));
    EXPECT_FALSE(ExistsRaw(home + "/caf?.html"));
    // The home goes with the test; what cannot read the name would leave it.
    ::unlink(file.constData());
}

// File > Open: the dialog lists the file (U+FFFD shown for the byte); the
// user selects it and presses Open.
TEST(FileNames, ANameThatIsNotUtf8IsChosenInTheOpenDialog)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    h.AnswerPrompts(QMessageBox::Ok);
    const QByteArray file = WriteCafe(h);
    ASSERT_FALSE(file.isEmpty());
    h.WriteFile(QStringLiteral("style.css"), "p{}\n");
    QString shown;
    QStringList listed;
    auto dialog = [] { return qobject_cast<QFileDialog *>(QApplication::activeModalWidget()); };
    auto list = [&] { return dialog() ? dialog()->findChild<QTreeView *>(QStringLiteral("folderListView")) : nullptr; };
    TModalSteps steps({[&] {
                           if (!dialog())
                               return false;
                           dialog()->setDirectory(h.Home());
                           return true;
                       },
                       [&] {
                           QTreeView *view = list();
                           const QModelIndex row = view ? RowStartingWith(view, QStringLiteral("caf")) : QModelIndex();
                           if (!row.isValid() || !view->isVisible())
                               return false;
                           shown = row.data().toString();
                           for (int r = 0; r < view->model()->rowCount(); ++r)
                               listed << view->model()->index(r, 0).data().toString();
                           view->setCurrentIndex(row);
                           return true;
                       },
                       [&] {
                           auto *box = dialog()->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
                           QPushButton *open = box ? box->button(QDialogButtonBox::Open) : nullptr;
                           if (!open || !open->isEnabled())
                               return false;
                           open->click();
                           return true;
                       },
                       // The dialog is gone, with no question left open.
                       [&] { return !QApplication::activeModalWidget(); }},
                      10000);
    ASSERT_TRUE(h.Run(QStringLiteral("ActFileOpen")));
    EXPECT_FALSE(steps.Failed);
    EXPECT_EQ(shown, QStringLiteral(u"caf\uFFFD.html"));
    // The other files of the folder are listed beside it.
    EXPECT_TRUE(listed.contains(QStringLiteral("style.css"))) << listed.join(u',').toStdString();
    ExpectEditedAndSavedInPlace(h, file);
    ::unlink(file.constData());
}

// The File Explorer lists the file (U+FFFD shown for the byte); a double
// click on it opens it.
TEST(FileNames, ANameThatIsNotUtf8IsListedInTheFileExplorerAndOpenedByDoubleClick)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    h.AnswerPrompts(QMessageBox::Ok);
    const QByteArray file = WriteCafe(h);
    ASSERT_FALSE(file.isEmpty());
    FilexDirectory = h.Home();
    ASSERT_TRUE(h.Run(QStringLiteral("ActFileExplorer")));
    ASSERT_TRUE(h.WaitFor([] { return TpnFilex::Instance() && TpnFilex::Instance()->isVisible(); }, 3000));
    QTreeView *list = TpnFilex::Instance()->FileList;
    QModelIndex row;
    ASSERT_TRUE(h.WaitFor([&] { return (row = RowStartingWith(list, QStringLiteral("caf"))).isValid(); }, 5000));
    EXPECT_EQ(row.data().toString(), QStringLiteral(u"caf\uFFFD.html"));
    list->scrollTo(row);
    const QPoint at = list->visualRect(row).center();
    ASSERT_TRUE(list->viewport()->rect().contains(at));
    // A double click as the window system sends it: press, release, the
    // second press as a double click, release.
    QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &twice);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    ExpectEditedAndSavedInPlace(h, file);
    // The saved file is still listed once, under its own name.
    h.Wait(300);
    EXPECT_TRUE(RowStartingWith(list, QStringLiteral("caf")).isValid());
    ::unlink(file.constData());
}

// Closed, it is in the recent list after a restart and reopens from there,
// the caret where it was left.
TEST(FileNames, ANameThatIsNotUtf8StaysInTheRecentListAndKeepsItsPlaceAcrossARestart)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QByteArray file = WriteCafe(h);
    ASSERT_FALSE(file.isEmpty());
    const QString name = FileNameFromBytes(file);
    ASSERT_TRUE(OpenFile(name, false));
    ASSERT_TRUE(h.WaitFor([&] { return h.Active() == DocumentNamed(name); }));
    h.SetCaret(7, 0);
    ASSERT_TRUE(h.Run(QStringLiteral("ActClose")));
    ASSERT_TRUE(h.WaitFor([&] { return !DocumentNamed(name); }));
    ASSERT_TRUE(h.Restart());
    h.AnswerPrompts(QMessageBox::Ok);
    const QStringList recent = h.Window().ListEntries(QStringLiteral("ReopenMenuList"));
    const qsizetype index = recent.indexOf(name);
    ASSERT_GE(index, 0) << recent.join(u'\n').toStdString();
    h.Window().ListClick(QStringLiteral("ReopenMenuList"), int(index));
    ASSERT_TRUE(h.WaitFor([&] { return h.Active() == DocumentNamed(name); }));
    EXPECT_EQ(h.Caret(), QPoint(7, 0));
    ExpectEditedAndSavedInPlace(h, file);
    ::unlink(file.constData());
}

// Left open, the session brings it back at the next start.
TEST(FileNames, ANameThatIsNotUtf8IsRestoredByTheSession)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QByteArray file = WriteCafe(h);
    ASSERT_FALSE(file.isEmpty());
    const QString name = FileNameFromBytes(file);
    StartOpen = 1;
    ASSERT_TRUE(OpenFile(name, false));
    ASSERT_TRUE(h.WaitFor([&] { return h.Active() == DocumentNamed(name); }));
    ASSERT_TRUE(h.Restart());
    h.AnswerPrompts(QMessageBox::Ok);
    ExpectEditedAndSavedInPlace(h, file);
    ::unlink(file.constData());
}

// Save As of such a file, its own name accepted in the dialog: the file
// itself takes the text, no second file appears.
TEST(FileNames, ANameThatIsNotUtf8IsKeptWhenSaveAsAcceptsIt)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    h.AnswerPrompts(QMessageBox::Yes);
    const QByteArray file = WriteCafe(h);
    ASSERT_FALSE(file.isEmpty());
    const QString name = FileNameFromBytes(file);
    ASSERT_TRUE(OpenFile(name, false));
    ASSERT_TRUE(h.WaitFor([&] { return h.Active() == DocumentNamed(name); }));
    h.SetCaret(3, 0);
    h.Type(QStringLiteral("daily "));
    QString typed;
    TProgramHarness::AnswerNextDialog([&typed](QWidget *Dialog) {
        auto *d = qobject_cast<QFileDialog *>(Dialog);
        if (!d) {
            if (auto *other = qobject_cast<QDialog *>(Dialog))
                other->reject();
            return;
        }
        if (auto *edit = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            typed = edit->text();
        QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
    });
    ASSERT_TRUE(h.Run(QStringLiteral("ActFileSaveAs")));
    ASSERT_TRUE(h.WaitFor([] { return !QApplication::activeModalWidget(); }, 5000));
    EXPECT_FALSE(h.Modified()) << typed.toStdString() << " / " << h.PromptTexts().join(u'\n').toStdString();
    EXPECT_EQ(ReadRaw(file), QByteArray("<p>daily menu</p>\n"));
    const QByteArray folder = file.left(file.lastIndexOf('/'));
    EXPECT_FALSE(ExistsRaw(folder + "/caf\xEF\xBF\xBD.html"));
    EXPECT_FALSE(ExistsRaw(folder + "/caf?.html"));
    ::unlink(file.constData());
}

// Edited and then lost in a crash: the recovery brings the edits back under
// the file's own name, and saving writes that very file.
TEST(FileNames, ANameThatIsNotUtf8ComesBackWithItsEditsAfterACrash)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QByteArray file = WriteCafe(h);
    ASSERT_FALSE(file.isEmpty());
    const QString name = FileNameFromBytes(file);
    ASSERT_TRUE(OpenFile(name, false));
    ASSERT_TRUE(h.WaitFor([&] { return h.Active() == DocumentNamed(name); }));
    h.SetCaret(3, 0);
    h.Type(QStringLiteral("daily "));
    ASSERT_TRUE(h.Crash());
    h.AnswerPrompts(QMessageBox::Yes);
    ASSERT_TRUE(h.Restart());
    ASSERT_TRUE(h.WaitFor([&] { return DocumentNamed(name) != nullptr; }, 10000))
        << h.PromptTexts().join(u'\n').toStdString();
    TChildForm *w = DocumentNamed(name);
    w->Show();
    ASSERT_TRUE(h.WaitFor([&] { return h.Active() == w; }));
    EXPECT_TRUE(h.Modified());
    EXPECT_TRUE(h.Text().startsWith(QStringLiteral("<p>daily menu</p>"))) << h.Text().toStdString();
    EXPECT_EQ(ReadRaw(file), QByteArray("<p>menu</p>\n"));
    ASSERT_TRUE(h.Run(QStringLiteral("ActFileSave")));
    EXPECT_FALSE(h.Modified());
    EXPECT_EQ(ReadRaw(file), QByteArray("<p>daily menu</p>\n"));
    const QByteArray folder = file.left(file.lastIndexOf('/'));
    EXPECT_FALSE(ExistsRaw(folder + "/caf\xEF\xBF\xBD.html"));
    ::unlink(file.constData());
}

// The File Explorer's folder tree holds a folder whose name is not UTF-8;
// chosen there, its files show in the list and open.
TEST(FileNames, AFolderWhoseNameIsNotUtf8IsInTheFileExplorersTree)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    h.AnswerPrompts(QMessageBox::Ok);
    const QByteArray folder = FileNameBytes(h.Home()) + "/caf\xE9";
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    const QByteArray file = folder + "/menu.html";
    ASSERT_TRUE(WriteRaw(file, "<p>menu</p>\n"));
    FilexDirectory = h.Home();
    ASSERT_TRUE(h.Run(QStringLiteral("ActFileExplorer")));
    ASSERT_TRUE(h.WaitFor([] { return TpnFilex::Instance() && TpnFilex::Instance()->isVisible(); }, 3000));
    TpnFilex *panel = TpnFilex::Instance();
    QTreeView *tree = panel->ShellTree;
    ASSERT_TRUE(tree->isVisible());
    auto *model = static_cast<TFilexProxy *>(tree->model());
    QModelIndex home, row;
    ASSERT_TRUE(h.WaitFor(
        [&] {
            home = model->IndexOf(h.Home());
            if (!home.isValid())
                return false;
            tree->expand(home);
            for (int r = 0; r < model->rowCount(home); ++r)
                if (model->index(r, 0, home).data().toString().startsWith(QStringLiteral("caf")))
                    row = model->index(r, 0, home);
            return row.isValid();
        },
        5000));
    EXPECT_EQ(row.data().toString(), QStringLiteral(u"caf\uFFFD"));
    EXPECT_EQ(FileNameBytes(model->PathOf(row)), folder);
    tree->setCurrentIndex(row);
    EXPECT_EQ(FileNameBytes(panel->ListFolder()), folder);
    QModelIndex listed;
    ASSERT_TRUE(h.WaitFor([&] { return (listed = RowStartingWith(panel->FileList, QStringLiteral("menu"))).isValid(); },
                          5000));
    panel->FileList->setCurrentIndex(listed);
    emit panel->FileList->activated(listed);
    ExpectEditedAndSavedInPlace(h, file);
    ::unlink(file.constData());
    ::rmdir(folder.constData());
}

// The other pickers list such names and give their real names: Save As
// onto such a file and into such a folder, Open Folder, Load a List of
// Files.
TEST(FileNames, ANameThatIsNotUtf8IsChosenInEveryFilePicker)
{
    struct TCase
    {
        const char *Name;
        const char *Command;
        const char *Start; // the row chosen in the home folder
        bool Enter;        // the row is a folder entered
        const char *Typed; // then typed into the name box
        std::function<void(TProgramHarness &, const QByteArray &Home)> Check;
    };
    const TCase cases[] = {
        {"save as onto a file", "ActFileSaveAs", "caf", false, "",
         [](TProgramHarness &H, const QByteArray &Home) {
             EXPECT_TRUE(H.WaitFor([&] { return ReadRaw(Home + "/caf\xE9.htm").startsWith("<p>new</p>"); }, 5000))
                 << ReadRaw(Home + "/caf\xE9.htm").toStdString();
             EXPECT_EQ(FileNameBytes(H.Active()->FName), Home + "/caf\xE9.htm");
         }},
        {"save as into a folder", "ActFileSaveAs", "fold", true, "new.html",
         [](TProgramHarness &H, const QByteArray &Home) {
             EXPECT_TRUE(H.WaitFor([&] { return ReadRaw(Home + "/fold\xE9r/new.html").startsWith("<p>new</p>"); }, 5000));
             EXPECT_EQ(FileNameBytes(H.Active()->FName), Home + "/fold\xE9r/new.html");
         }},
        {"open folder", "ActFolderOpen", "fold", false, "",
         [](TProgramHarness &H, const QByteArray &Home) {
             TProjectFolder project;
             ASSERT_TRUE(H.WaitFor([&] { return LoadProjectFolder(OpenFolderProject, project); }, 5000));
             EXPECT_TRUE(FileNameBytes(project.RootFolder).endsWith("/fold\xE9r"))
                 << project.RootFolder.toStdString();
             (void)Home;
         }},
        {"load a list of files", "ActLoadFileList", "list", false, "",
         [](TProgramHarness &H, const QByteArray &Home) {
             EXPECT_TRUE(H.WaitFor([&] { return DocumentNamed(FileNameFromBytes(Home + "/menu.html")); }, 5000))
                 << H.PromptTexts().join(u'|').toStdString();
         }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TProgramHarness h;
        ASSERT_TRUE(h.Started());
        h.AnswerPrompts(QMessageBox::Yes);
        const QByteArray home = FileNameBytes(h.Home());
        ASSERT_TRUE(WriteRaw(home + "/caf\xE9.htm", "<p>old</p>"));
        ASSERT_TRUE(WriteRaw(home + "/menu.html", "<p>menu</p>"));
        ASSERT_TRUE(WriteRaw(home + "/list\xE9.flist", home + "/menu.html\n"));
        ASSERT_EQ(::mkdir((home + "/fold\xE9r").constData(), 0755), 0);
        if (QByteArray(c.Command) == "ActFileSaveAs") {
            ASSERT_TRUE(h.Run(QStringLiteral("ActFileNew")));
            h.Type(QStringLiteral("<p>new</p>"));
        }
        TModalSteps steps(ChooserSteps(h.Home(), QString::fromLatin1(c.Start), c.Enter, QString::fromLatin1(c.Typed)),
                          10000);
        ASSERT_TRUE(h.Run(QString::fromLatin1(c.Command)));
        ASSERT_TRUE(h.WaitFor([&] { return steps.Finished(); }, 15000));
        EXPECT_FALSE(steps.Failed) << steps.Done;
        c.Check(h, home);
        for (const char *name : {"/caf\xE9.htm", "/menu.html", "/list\xE9.flist", "/fold\xE9r/new.html"})
            ::unlink((home + name).constData());
        ::rmdir((home + "/fold\xE9r").constData());
    }
}

// Split beside another document, it keeps its tab zone across a restart.
TEST(FileNames, ANameThatIsNotUtf8KeepsItsTabZoneAcrossARestart)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QByteArray file = WriteCafe(h);
    ASSERT_FALSE(file.isEmpty());
    const QString name = FileNameFromBytes(file);
    const QString other = h.WriteFile(QStringLiteral("other.html"), "<p>other</p>\n");
    StartOpen = 1;
    ASSERT_TRUE(OpenFile(other, false));
    ASSERT_TRUE(OpenFile(name, false));
    ASSERT_TRUE(h.WaitFor([&] { return h.Active() == DocumentNamed(name); }));
    ASSERT_TRUE(h.Window().DocumentArea()->SplitPanel(DocumentNamed(name)->Panel(), Qt::Horizontal));
    ASSERT_EQ(h.Window().DocumentArea()->TabZones().size(), 2);
    ASSERT_TRUE(h.Restart());
    // The zones come back once the documents exist: the file in the second.
    auto zoneOf = [&](const QString &Name) {
        const QList<TDocumentTabZone *> zones = h.Window().DocumentArea()->TabZones();
        for (qsizetype z = 0; z < zones.size(); ++z)
            for (int i = 0; i < zones[z]->count(); ++i)
                if (zones[z]->Panel(i) && zones[z]->Panel(i)->Form() && zones[z]->Panel(i)->Form()->FName == Name)
                    return int(z);
        return -1;
    };
    EXPECT_TRUE(h.WaitFor([&] { return h.Window().DocumentArea()->TabZones().size() == 2 && zoneOf(name) == 1; },
                          5000))
        << h.Window().DocumentArea()->TabZones().size() << " " << zoneOf(name);
    EXPECT_EQ(zoneOf(other), 0);
    ::unlink(file.constData());
}

// The File Explorer showing a folder whose name is not UTF-8, chosen in its
// tree, comes back to it after a restart: the tree's current row is that
// folder and the list shows its files, among sibling folders that sort
// before and after it.
TEST(FileNames, TheFileExplorerComesBackToAFolderWhoseNameIsNotUtf8)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    h.AnswerPrompts(QMessageBox::Ok);
    const QByteArray site = FileNameBytes(h.Home()) + "/site";
    const QByteArray folder = site + "/fold\xE9r";
    for (const QByteArray &f : {site, site + "/css", site + "/js", site + "/zz", folder, site + "/fold"})
        ASSERT_EQ(::mkdir(f.constData(), 0755), 0) << f.constData();
    ASSERT_TRUE(WriteRaw(folder + "/menu.html", "<p>menu</p>\n"));
    ASSERT_TRUE(WriteRaw(site + "/index.html", "<p>index</p>\n"));
    FilexView = 0;
    FilexProject = false;
    FilexDirectory = FileNameFromBytes(site);
    auto showPanel = [&] {
        if (!TpnFilex::Instance() || !TpnFilex::Instance()->isVisible())
            h.Run(QStringLiteral("ActFileExplorer"));
        return h.WaitFor([] { return TpnFilex::Instance() && TpnFilex::Instance()->isVisible(); }, 3000);
    };
    auto expectShown = [&](const char *When) {
        TpnFilex *panel = TpnFilex::Instance();
        EXPECT_TRUE(h.WaitFor(
            [&] {
                return FileNameBytes(panel->TreeSelectedPath()) == folder
                       && RowStartingWith(panel->FileList, QStringLiteral("menu")).isValid();
            },
            5000))
            << When << ": tree " << panel->TreeSelectedPath().toStdString() << ", list "
            << panel->ListFolder().toStdString();
        EXPECT_EQ(FileNameBytes(panel->ListFolder()), folder) << When;
    };
    // Chosen in the tree, as a click does.
    ASSERT_TRUE(showPanel());
    QTreeView *tree = TpnFilex::Instance()->ShellTree;
    auto *model = static_cast<TFilexProxy *>(tree->model());
    QModelIndex row;
    ASSERT_TRUE(h.WaitFor(
        [&] {
            const QModelIndex parent = model->IndexOf(FileNameFromBytes(site));
            for (int r = 0; parent.isValid() && r < model->rowCount(parent); ++r)
                if (FileNameBytes(model->PathOf(model->index(r, 0, parent))) == folder)
                    row = model->index(r, 0, parent);
            return row.isValid();
        },
        5000));
    tree->setCurrentIndex(row);
    expectShown("chosen");
    ASSERT_TRUE(h.Restart());
    // Stored with the name's own bytes, and read back as that name.
    EXPECT_TRUE(ReadRaw(FileNameBytes(h.Home()) + "/.config/Dorwen Harrowmere/registry.dat")
                    .contains("FilexDirectory=s:\"" + folder + "\"\n"));
    EXPECT_EQ(FileNameBytes(FilexDirectory), folder);
    ASSERT_TRUE(showPanel());
    expectShown("after a restart");
    ::unlink((folder + "/menu.html").constData());
    ::unlink((site + "/index.html").constData());
    for (const QByteArray &f : {folder, site + "/fold", site + "/zz", site + "/js", site + "/css", site})
        ::rmdir(f.constData());
}

// File > Open with a document open inside a folder whose name is not UTF-8
// starts in that folder: the list shows its files and the "Look in" box
// names it (U+FFFD for the stray byte); going up with the box shows the
// folder above in both.
TEST(FileNames, TheOpenDialogStartsInsideAFolderWhoseNameIsNotUtf8AndItsLookInBoxNamesIt)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QByteArray site = FileNameBytes(h.Home()) + "/site";
    const QByteArray folder = site + "/fold\xE9r";
    ASSERT_EQ(::mkdir(site.constData(), 0755), 0);
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    ASSERT_TRUE(WriteRaw(folder + "/inside.html", "<p>inside</p>\n"));
    ASSERT_TRUE(WriteRaw(site + "/index.html", "<p>index</p>\n"));
    ASSERT_NE(h.Open(FileNameFromBytes(folder + "/inside.html")), nullptr);
    QByteArray shownFirst, shownAfter;
    QString boxFirst, boxAfter;
    QStringList listedFirst;
    TProgramHarness::AnswerNextDialog([&](QWidget *Dialog) {
        auto *chooser = qobject_cast<TFileChooser *>(Dialog);
        if (chooser) {
            QTreeView *list = chooser->FileListView();
            QTest::qWaitFor([&] { return list->model()->rowCount() > 0; }, 5000);
            shownFirst = FileNameBytes(chooser->ShownFolder());
            for (int r = 0; r < list->model()->rowCount(); ++r)
                listedFirst << list->model()->index(r, 0).data().toString();
            QComboBox *box = chooser->LookInBox();
            boxFirst = box->currentText();
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Down);
            shownAfter = FileNameBytes(chooser->ShownFolder());
            boxAfter = box->currentText();
        }
        if (auto *d = qobject_cast<QDialog *>(Dialog))
            d->reject();
    });
    ASSERT_TRUE(h.Run(QStringLiteral("ActFileOpen")));
    EXPECT_EQ(shownFirst, folder);
    EXPECT_EQ(listedFirst, QStringList{QStringLiteral("inside.html")});
    EXPECT_EQ(boxFirst, FileNameFromBytes(site) + QStringLiteral(u"/fold\uFFFDr"));
    EXPECT_EQ(shownAfter, site);
    EXPECT_EQ(boxAfter, FileNameFromBytes(site));
    ::unlink((folder + "/inside.html").constData());
    ::unlink((site + "/index.html").constData());
    ::rmdir(folder.constData());
    ::rmdir(site.constData());
}
