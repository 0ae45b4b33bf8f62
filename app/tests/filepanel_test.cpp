// The File Explorer panel in the running program: a folder's tree and files,
// the file masks, sorting, opening, showing the active document's folder,
// project mode, and panel files dropped into documents.
#include "programharness.h"

#include "childform.h"
#include "constants.h"
#include "editorevents.h"
#include "filepanel.h"
#include "foldertreemodel.h"
#include "mainform.h"

#include <gtest/gtest.h>

#include <QDockWidget>
#include <QImage>
#include <QMessageBox>
#include <QMimeData>
#include <QScrollBar>
#include <QTreeView>

#include <atomic>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The names the view shows under its root, once the file system model has
// read the folder.
QStringList ShownNames(QTreeView *View)
{
    QStringList names;
    QAbstractItemModel *m = View->model();
    const QModelIndex root = View->rootIndex();
    for (int r = 0; r < m->rowCount(root); ++r)
        names << m->index(r, 0, root).data().toString();
    return names;
}

QModelIndex ShownIndex(QTreeView *View, const QString &Name)
{
    QAbstractItemModel *m = View->model();
    for (int r = 0; r < m->rowCount(View->rootIndex()); ++r)
        if (m->index(r, 0, View->rootIndex()).data().toString() == Name)
            return m->index(r, 0, View->rootIndex());
    return {};
}

TpnFilex *ShowPanel(TProgramHarness &H)
{
    if (!H.Run(QStringLiteral("ActFileExplorer")))
        return nullptr;
    H.WaitFor([] { return TpnFilex::Instance() && TpnFilex::Instance()->isVisible(); }, 3000);
    return TpnFilex::Instance();
}

// The tests set the panel's settings directly; each test starts with them
// as a fresh program has them (the tests share one process, and a filter
// left by one hid the next one's images).
class FilePanel : public ::testing::Test
{
protected:
    void TearDown() override
    {
        FilexSplitter = FKept.Splitter;
        FilexDirectory = FKept.Directory;
        FilexView = FKept.View;
        FilexFileSort = FKept.FileSort;
        FilexTreeRoot = FKept.TreeRoot;
        FilexFilter = FKept.Filter;
        FilexProject = FKept.Project;
        ShowHiddenFiles = FKept.Hidden;
    }

private:
    struct TKept
    {
        int Splitter = FilexSplitter;
        QString Directory = FilexDirectory;
        int View = FilexView;
        int FileSort = FilexFileSort;
        QString TreeRoot = FilexTreeRoot;
        QString Filter = FilexFilter;
        bool Project = FilexProject;
        bool Hidden = ShowHiddenFiles;
    } FKept;
};

} // namespace

TEST_F(FilePanel, ShowsAFolderFiltersSortsAndOpensItsFiles)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    h.WriteFile(QStringLiteral("site/index.html"), "<p>home</p>\n");
    h.WriteFile(QStringLiteral("site/style.css"), "p{}\n");
    h.WriteFile(QStringLiteral("site/app.js"), "x()\n");
    h.WriteFile(QStringLiteral("site/img/logo.png"), "");
    const QString site = h.Path(QStringLiteral("site"));
    FilexDirectory = site;
    FilexFilter = QStringLiteral("*.html;*.css");
    TpnFilex *p = ShowPanel(h);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(h.Window().DockByName(QStringLiteral("dockPanelFileExplorer"))->isVisible());
    ASSERT_TRUE(h.WaitFor([&] { return ShownNames(p->FileList).size() == 2; }, 5000))
        << ShownNames(p->FileList).join(u',').toStdString();
    // The masks hide the script; folders stay in the tree.
    EXPECT_TRUE(ShownNames(p->FileList).contains(QStringLiteral("index.html")));
    EXPECT_FALSE(ShownNames(p->FileList).contains(QStringLiteral("app.js")));
    EXPECT_EQ(p->TreeSelectedPath(), site);
    ASSERT_TRUE(h.WaitFor([&] { return ShownIndex(p->ShellTree, QStringLiteral("img")).isValid()
                                       || p->ShellTree->model()->rowCount(p->ShellTree->currentIndex()) > 0; },
                          5000));

    // Sort by Date twice: ascending, then descending.
    FilexFileSort = 1;
    p->actSort[1]->trigger();
    EXPECT_EQ(FilexFileSort, 2);
    p->actSort[1]->trigger();
    EXPECT_EQ(FilexFileSort, -2);
    EXPECT_TRUE(p->actSort[1]->isChecked());

    // A double click (activation) opens the file as a document.
    const QModelIndex page = ShownIndex(p->FileList, QStringLiteral("index.html"));
    ASSERT_TRUE(page.isValid());
    emit p->FileList->activated(page);
    ASSERT_TRUE(h.WaitFor([&] { return h.Active() && h.Active()->FName == site + QStringLiteral("/index.html"); },
                          3000));
    EXPECT_TRUE(h.Text().startsWith(QStringLiteral("<p>home</p>\n")));
}

TEST_F(FilePanel, ActivatesTheFolderOfTheCurrentFileInsideTheTreeRootOnly)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString inside = h.WriteFile(QStringLiteral("www/docs/a.html"), "<p></p>\n");
    const QString outside = h.WriteFile(QStringLiteral("www2/b.html"), "<p></p>\n");
    FilexTreeRoot = h.Path(QStringLiteral("www"));
    ASSERT_NE(ShowPanel(h), nullptr);
    TpnFilex *p = TpnFilex::Instance();
    ASSERT_TRUE(h.Open(inside));
    h.AnswerPrompts(QMessageBox::Ok);
    ASSERT_TRUE(h.Run(QStringLiteral("ActActivateFolderOfCurrentFile")));
    EXPECT_EQ(p->TreeSelectedPath(), h.Path(QStringLiteral("www/docs")));
    EXPECT_EQ(p->ListFolder(), h.Path(QStringLiteral("www/docs")));
    EXPECT_EQ(h.Prompts(), 0);
    // "www2" shares the root's first letters but lies outside it.
    ASSERT_TRUE(h.Open(outside));
    ASSERT_TRUE(h.Run(QStringLiteral("ActActivateFolderOfCurrentFile")));
    ASSERT_TRUE(h.WaitFor([&] { return h.Prompts() == 1; }, 3000));
    EXPECT_EQ(h.PromptTexts().value(0),
              QStringLiteral("Folder can not be displayed, because it is located outside the current Folder Tree "
                             "View root."));
    EXPECT_EQ(p->TreeSelectedPath(), h.Path(QStringLiteral("www/docs")));
}

TEST_F(FilePanel, ProjectModeWithoutAProjectStaysInFolders)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    TpnFilex *p = ShowPanel(h);
    ASSERT_NE(p, nullptr);
    h.AnswerPrompts(QMessageBox::Ok);
    p->btnProject->trigger();
    ASSERT_TRUE(h.WaitFor([&] { return h.Prompts() == 1; }, 3000));
    EXPECT_EQ(h.PromptTexts().value(0),
              QStringLiteral("There is no project selected. Please select a valid project from the Project menu."));
    EXPECT_TRUE(p->btnFolders->isChecked());
    EXPECT_FALSE(FilexProject);
}

TEST_F(FilePanel, ItemsDroppedOnADocumentGoInAsReferences)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    QImage logo(120, 40, QImage::Format_RGB32);
    logo.fill(Qt::red);
    h.WriteFile(QStringLiteral("s/img/.keep"), "");
    ASSERT_TRUE(logo.save(h.Path(QStringLiteral("s/img/logo.png"))));
    h.WriteFile(QStringLiteral("s/img/photo.jpeg"), "jpeg");
    h.WriteFile(QStringLiteral("s/css/site.css"), "p{}\n");
    const QString html5 = h.WriteFile(QStringLiteral("s/page.html"), "<!DOCTYPE html>\n<p></p>\n");
    const QString xhtml = h.WriteFile(
        QStringLiteral("s/x.html"),
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
        "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\n<p></p>\n");
    const QString styled = h.WriteFile(QStringLiteral("s/styled.html"), "<style>\np{}\n</style>\n");
    TpnFilex *p = ShowPanel(h);
    ASSERT_NE(p, nullptr);
    p->SetView(1); // the list shows folders and files

    struct Row { QString doc, folder, item; int line, col; QString inserted; } rows[] = {
        {html5, QStringLiteral("s/img"), QStringLiteral("logo.png"), 1, 0,
         QStringLiteral("<img src=\"img/logo.png\" width=\"120\" height=\"40\" alt=\"\">")},
        {xhtml, QStringLiteral("s/img"), QStringLiteral("logo.png"), 1, 0,
         QStringLiteral("<img src=\"img/logo.png\" width=\"120\" height=\"40\" alt=\"\" />")},
        {styled, QStringLiteral("s/img"), QStringLiteral("logo.png"), 1, 2, QStringLiteral("url(img/logo.png)")},
        {html5, QStringLiteral("s/img"), QStringLiteral("photo.jpeg"), 1, 0, QStringLiteral("img/photo.jpeg")},
        {html5, QStringLiteral("s/css"), QStringLiteral("site.css"), 1, 0,
         QStringLiteral("<link rel=\"stylesheet\" href=\"css/site.css\" type=\"text/css\">")},
    };
    for (const Row &r : rows) {
        ASSERT_TRUE(h.Open(r.doc));
        p->BrowseTo(h.Path(r.folder));
        ASSERT_TRUE(h.WaitFor([&] { return ShownIndex(p->FileList, r.item).isValid(); }, 5000)) << r.item.toStdString();
        p->FileList->setCurrentIndex(ShownIndex(p->FileList, r.item));
        h.SetCaret(r.col, r.line);
        const QString before = h.Text();
        QMimeData data;
        data.setData(TFilexProxy::MimeType, QByteArray("x"));
        EXPECT_TRUE(PanelDragDropHook(&data, p->FileList, false, h.Active()));
        EXPECT_TRUE(PanelDragDropHook(&data, p->FileList, true, h.Active()));
        const QString after = h.Text();
        EXPECT_TRUE(after.contains(r.inserted)) << r.item.toStdString() << ": " << after.toStdString();
        EXPECT_EQ(after.size() - before.size(), r.inserted.size()) << after.toStdString();
        h.Run(QStringLiteral("ActUndo"));
    }
}

// A folder remembered inside a large folder that other programs change all
// the time (entries made and removed around it while the tree reads it)
// comes back after a restart: the tree's current row and the list are that
// folder; the tree follows the changing folder (a folder made meanwhile
// shows up) and stays where the user scrolled it (it used to jump back to
// the chosen folder at each change, moving the rows under the pointer); and
// the same folder is stored at the next exit.
TEST_F(FilePanel, ComesBackToTheRememberedFolderInsideALargeChangingFolder)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString busy = h.Path(QStringLiteral("busy"));
    const QByteArray bytes = busy.toUtf8();
    ASSERT_EQ(::mkdir(bytes.constData(), 0755), 0);
    for (int i = 0; i < 2400; ++i)
        ASSERT_EQ(::mkdir((bytes + (i % 2 ? "/s" : "/b") + QByteArray::number(i)).constData(), 0755), 0);
    const QString remembered = busy + QStringLiteral("/runtime-root");
    h.WriteFile(QStringLiteral("busy/runtime-root/page.html"), "<p>kept</p>\n");
    FilexView = 0;
    FilexProject = false;
    FilexDirectory = remembered;
    // Others make and remove folders above and below it all along.
    std::atomic<bool> stop{false};
    std::vector<std::thread> others;
    for (const char *prefix : {"/remote_tests-", "/z", "/tmp."})
        others.emplace_back([&stop, bytes, prefix] {
            for (unsigned n = 0; !stop; ++n) {
                const QByteArray name = bytes + prefix + QByteArray::number(n % 211);
                if (::mkdir(name.constData(), 0755) != 0)
                    ::rmdir(name.constData());
            }
        });
    struct TJoin
    {
        std::atomic<bool> &Stop;
        std::vector<std::thread> &Threads;
        ~TJoin()
        {
            Stop = true;
            for (std::thread &t : Threads)
                t.join();
        }
    } join{stop, others};
    // A busy disk: each reading takes longer than the changes take to come.
    struct TSlowDisk
    {
        TSlowDisk() { TFolderListModel::ReadPauseMs = 30; }
        ~TSlowDisk() { TFolderListModel::ReadPauseMs = 0; }
    } slowDisk;
    ASSERT_TRUE(h.Restart());
    TpnFilex *panel = TpnFilex::Instance();
    if (!panel || !panel->isVisible())
        panel = ShowPanel(h);
    ASSERT_TRUE(panel);
    QTreeView *tree = panel->ShellTree;
    QPersistentModelIndex busyRow;
    // Once the busy folder was read.
    EXPECT_TRUE(h.RunUntil(
        [&] {
            busyRow = tree->currentIndex().parent();
            return panel->TreeSelectedPath() == remembered && panel->ListFolder() == remembered
                   && ShownIndex(panel->FileList, QStringLiteral("page.html")).isValid()
                   && tree->model()->rowCount(busyRow) > 2400;
        },
        10000))
        << panel->TreeSelectedPath().toStdString() << " / " << panel->ListFolder().toStdString();
    ASSERT_TRUE(busyRow.isValid());
    // The chosen folder stays in view while rows come and go above it.
    auto chosenInView = [&] { return tree->visualRect(tree->currentIndex()).intersects(tree->viewport()->rect()); };
    h.RunUntil([] { return false; }, 500);
    EXPECT_TRUE(chosenInView());
    // Scrolled away from the chosen folder by the user.
    tree->verticalScrollBar()->setValue(tree->verticalScrollBar()->maximum());
    ASSERT_FALSE(chosenInView());
    // A folder made while the busy folder keeps changing shows in the tree.
    ASSERT_EQ(::mkdir((bytes + "/made-meanwhile").constData(), 0755), 0);
    auto treeShows = [&](const QString &Name) {
        for (int r = 0; r < tree->model()->rowCount(busyRow); ++r)
            if (tree->model()->index(r, 0, busyRow).data().toString() == Name)
                return true;
        return false;
    };
    EXPECT_TRUE(h.RunUntil([&] { return treeShows(QStringLiteral("made-meanwhile")); }, 10000));
    EXPECT_EQ(panel->TreeSelectedPath(), remembered);
    h.RunUntil([] { return false; }, 500); // more changes read meanwhile
    EXPECT_FALSE(chosenInView());
    ASSERT_TRUE(h.Restart());
    EXPECT_EQ(FilexDirectory, remembered);
}
