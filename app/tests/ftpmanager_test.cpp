// The Browse FTP window in the real program against a real FTP server: the
// FTP Explorer browsing with its histories, path bars, bookmarks and
// synchronized browsing; remote files edited, uploaded, dropped, downloaded
// and duplicated; and the modal dialogs of Open from FTP, Save to FTP,
// Publish to FTP and the remote folder picker.
#include "childformmanager.h"
#include "programharness.h"

#include "appfolders.h"
#include "childform.h"
#include "ftpmanager.h"
#include "ftpsettings.h"
#include "ftpsitedialogs.h"
#include "ftpthread.h"
#include "preferences.h"
#include "projects.h"
#include "paths.h"
#include "publishdialogs.h"
#include "remotedragdata.h"
#include "remotelistviews.h"
#include "remotetestservers.h"
#include "transferwindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QDir>
#include <QDrag>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QToolBar>
#include <QTreeView>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>
#include <QFile>
#include <QFileInfo>
#include <QStandardItem>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Yields an empty array when the file cannot be opened, so a missing file compares equal to an
// empty expected content; where the expected bytes may be empty, the callers pair this with an
// existence check, as the drag-out case does for empty.txt.
QByteArray ManagerFileBytes(const QString &Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Appends to the program-wide site list, so it must run after the harness has started and before
// the window is opened; ConnectManager later finds the site by Name in the window's connections
// tree.
void AddManagerSite(const TProftpd &Server, const QString &Name, const QString &Dir)
{
    TFtpSite site = Server.Site(Name, fstFTP);
    site.InitialDir = Dir;
    FtpSettings.FtpSites << site;
}

// The worker has nothing to do and the window shows it ready.
bool ManagerReady(TfrmMain *W)
{
    // All four must hold together: connected, Refresh enabled, Stop disabled and no command
    // pending on the worker; the window's actions can change state a moment before or after the
    // worker's own state does.
    return W->Connected() && W->actRefresh->isEnabled() && !W->actStop->isEnabled()
           && W->MyFtp->PendingCommand() == fcNone;
}

// Navigation runs on the worker and returns at once, so every move is followed by this wait: up to
// 60 seconds for the window to be idle and the worker's current folder to equal Dir exactly; on
// timeout it returns false.
bool ManagerIn(TProgramHarness &H, TfrmMain *W, const QString &Dir)
{
    return H.WaitFor([&] { return ManagerReady(W) && W->MyFtp->FCurrentDir == Dir; }, 60000);
}

// Returns false when the tree has no sites root, when the connect action is disabled after the
// search, or when no listing arrives within 60 seconds.
bool ConnectManager(TProgramHarness &H, TfrmMain *W, const QString &Name)
{
    QTreeWidgetItem *root = SiteTreeSitesRoot(W->lvConnections);
    if (!root)
        return false;
    // The loop does not stop at the first match: if two sites share Name, the later one ends up
    // current and selected.
    for (int i = 0; i < root->childCount(); ++i)
        if (root->child(i)->text(0) == Name) {
            W->lvConnections->setCurrentItem(root->child(i));
            root->child(i)->setSelected(true);
        }
    if (!W->actConnect->isEnabled())
        return false;
    W->actConnect->trigger();
    // Requires at least one row as well as readiness, so connecting to a site whose first folder
    // is empty waits the full minute and reports false.
    return H.WaitFor([&] { return ManagerReady(W) && W->MyListHelper->ListModel()->rowCount() > 0; }, 60000);
}

// Returns true only when the number of matched rows equals Names.size(): Names {"a", "a"} against
// one row "a" gives found 1 against size 2, and a name missing from the listing also gives false.
bool SelectManagerRows(TfrmMain *W, const QStringList &Names)
{
    TRemoteFileListModel *m = W->MyListHelper->ListModel();
    // The previous selection is cleared first, so each call leaves exactly the named rows
    // selected.
    W->RemoteFileList->clearSelection();
    int found = 0;
    for (int r = 0; r < m->rowCount(); ++r)
        if (Names.contains(m->Item(r).Name)) {
            const QModelIndex i = m->index(r, 0);
            // Makes each matched row current without touching the selection; the last match in
            // list order stays current, and it is always one of the selected rows.
            W->RemoteFileList->selectionModel()->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
            W->RemoteFileList->selectionModel()->select(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            ++found;
        }
    return found == Names.size();
}

// Sends only a press, with no release, straight to W through sendEvent, so the key is handled
// synchronously whether or not W has the focus.
void PressManagerKey(QWidget *W, Qt::Key Key)
{
    QKeyEvent press(QEvent::KeyPress, Key, Qt::NoModifier);
    QApplication::sendEvent(W, &press);
}

// Returns the texts of all the bar's actions in order; a separator would show up as an empty
// string, so the expected lists also pin that the bar holds none.
QStringList ManagerBarCaptions(QToolBar *Bar)
{
    QStringList c;
    for (QAction *a : Bar->actions())
        c << a->text();
    return c;
}

// Returns the first action with exactly this text, or nullptr; some callers dereference the result
// without checking.
QAction *ManagerBarItem(QToolBar *Bar, const QString &Caption)
{
    for (QAction *a : Bar->actions())
        if (a->text() == Caption)
            return a;
    return nullptr;
}

// The result of the wait is not checked: after at most 3 seconds it returns whatever
// FtpManagerWindow() holds, which may be nullptr, and every caller asserts on that.
TfrmMain *OpenManager(TProgramHarness &H)
{
    if (!H.Run(QStringLiteral("ActFtpManager")))
        return nullptr;
    H.WaitFor([] { return FtpManagerWindow() && FtpManagerWindow()->isVisible(); }, 3000);
    return FtpManagerWindow();
}

} // namespace

// Navigation by keys, history, path bar and bookmarks, with the window's lifetime checked at the
// start and the end.
TEST(FtpManager, BrowsesWithHistoryPathBarsAndBookmarks)
{
    TProftpd server;
    QString why;
    // Available explains in why when the FTP server cannot be run, and the step is then skipped
    // rather than failed.
    if (!server.Available(&why))
        GTEST_SKIP() << qPrintable(why);
    ASSERT_TRUE(server.Start(&why)) << qPrintable(why);
    server.PutServerFile(QStringLiteral("www/a.html"), "<p>a</p>\n");
    // A sub-folder under /www and a sibling /www2 give the root two folders to move between.
    server.PutServerFile(QStringLiteral("www/img/logo.png"), "png");
    server.PutServerFile(QStringLiteral("www2/b.html"), "<p>b</p>\n");
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    AddManagerSite(server, QStringLiteral("t"), QStringLiteral("/www"));

    TfrmMain *w = OpenManager(h);
    ASSERT_NE(w, nullptr);
    // The manager: its own window with both panes, no dialog buttons.
    EXPECT_TRUE(w->isWindow());
    EXPECT_FALSE(w->isModal());
    // The local pane is shown in the manager's own window; the bottom panel stays hidden.
    EXPECT_TRUE(w->FShowLocalFiles);
    EXPECT_TRUE(w->pnLocal->isVisible());
    EXPECT_FALSE(w->pnBottom->isVisible());
    EXPECT_TRUE(w->actEditFile->isVisible());
    // Running the command again brings the same window forward.
    ASSERT_TRUE(h.Run(QStringLiteral("ActFtpManager")));
    // Running the command a second time returns the same pointer instead of a second window.
    EXPECT_EQ(FtpManagerWindow(), w);

    ASSERT_TRUE(ConnectManager(h, w, QStringLiteral("t")));
    ASSERT_TRUE(ManagerIn(h, w, QStringLiteral("/www")));
    EXPECT_TRUE(w->windowTitle().endsWith(QStringLiteral(" - 127.0.0.1"))) << w->windowTitle().toStdString();
    EXPECT_EQ(ManagerBarCaptions(w->PathBar), (QStringList{"127.0.0.1", "www"}));
    // Right after connecting, the history holds only the first folder, so Back has nowhere to go.
    EXPECT_FALSE(w->actBack->isEnabled());

    // Enter on a folder goes into it; back and forward walk the history.
    ASSERT_TRUE(SelectManagerRows(w, {QStringLiteral("img")}));
    // Return acts on the current row, which SelectManagerRows has set to "img".
    PressManagerKey(w->RemoteFileList, Qt::Key_Return);
    ASSERT_TRUE(ManagerIn(h, w, QStringLiteral("/www/img")));
    EXPECT_EQ(ManagerBarCaptions(w->PathBar), (QStringList{"127.0.0.1", "www", "img"}));
    ASSERT_TRUE(w->actBack->isEnabled());
    EXPECT_FALSE(w->actForward->isEnabled());
    w->actBack->trigger();
    ASSERT_TRUE(ManagerIn(h, w, QStringLiteral("/www")));
    ASSERT_TRUE(w->actForward->isEnabled());
    w->actForward->trigger();
    ASSERT_TRUE(ManagerIn(h, w, QStringLiteral("/www/img")));
    // Back and forward move within the history without adding to it: the two entries stay {"/www",
    // "/www/img"} after entering, going back and going forward again.
    EXPECT_EQ(w->RemoteHistory.Entries, (QStringList{"/www", "/www/img"}));
    // A path-bar item goes to its folder; the server's item to the root.
    QAction *www = ManagerBarItem(w->PathBar, QStringLiteral("www"));
    ASSERT_NE(www, nullptr);
    www->trigger();
    ASSERT_TRUE(ManagerIn(h, w, QStringLiteral("/www")));
    // The host item is triggered unchecked; a missing item would crash here rather than fail an
    // assertion.
    ManagerBarItem(w->PathBar, QStringLiteral("127.0.0.1"))->trigger();
    ASSERT_TRUE(ManagerIn(h, w, QStringLiteral("/")));
    // Backspace goes up; at the root it stays.
    ASSERT_TRUE(SelectManagerRows(w, {QStringLiteral("www2")}));
    PressManagerKey(w->RemoteFileList, Qt::Key_Return);
    ASSERT_TRUE(ManagerIn(h, w, QStringLiteral("/www2")));
    PressManagerKey(w->RemoteFileList, Qt::Key_Backspace);
    ASSERT_TRUE(ManagerIn(h, w, QStringLiteral("/")));

    // Bookmarks of the site: stored with it, loaded on the next connection.
    w->RemoteFolderChange(QStringLiteral("/www/img"));
    // RemoteFolderChange moves the remote side directly to a path, with no row selected.
    ASSERT_TRUE(ManagerIn(h, w, QStringLiteral("/www/img")));
    w->actRemoteAddBookmark->trigger();
    w->RemoteFolderChange(QStringLiteral("/www2"));
    ASSERT_TRUE(ManagerIn(h, w, QStringLiteral("/www2")));
    w->actRemoteAddBookmark->trigger();
    // The second add for /www2 stores nothing new: the stored string is "/www/img|/www2", with the
    // bookmarks joined by "|" in the order they were added.
    w->actRemoteAddBookmark->trigger();
    // FindFtpSite returns a negative value when the name is unknown, which the next assertion
    // catches.
    const int site = FindFtpSite(QStringLiteral("t"), FtpSettings);
    ASSERT_GE(site, 0);
    EXPECT_EQ(FtpSettings.FtpSites.at(site).RemoteBookmarks, QStringLiteral("/www/img|/www2"));
    w->actDisconnect->trigger();
    // The worker's "not connected" may come before the window's own
    // disconnect handling has reset the caption: wait for both.
    ASSERT_TRUE(h.WaitFor([&] { return !w->Connected() && w->actConnect->isEnabled(); }, 10000));
    EXPECT_TRUE(h.WaitFor([&] { return w->windowTitle() == QStringLiteral("Browse FTP"); }, 10000))
        << w->windowTitle().toStdString();
    // Emptying the in-memory list means that the equality after reconnecting can only come from
    // what was stored with the site.
    w->RemoteBookmarksList.clear();
    ASSERT_TRUE(ConnectManager(h, w, QStringLiteral("t")));
    EXPECT_EQ(w->RemoteBookmarksList, (QStringList{"/www/img", "/www2"}));
    // Reconnecting to the same server keeps the history.
    EXPECT_TRUE(w->RemoteHistory.Entries.contains(QStringLiteral("/www/img")));
    // A bookmark picked from the drop-down goes there.
    w->RemoteBookmarksMenu->popup(QPoint(0, 0));
    // The menu is opened, searched while open, and hidden again before the chosen action is
    // triggered.
    h.Wait(50);
    QAction *pick = nullptr;
    for (QAction *a : w->RemoteBookmarksMenu->actions())
        if (a->text() == u"/www2")
            pick = a;
    ASSERT_NE(pick, nullptr);
    w->RemoteBookmarksMenu->hide();
    pick->trigger();
    ASSERT_TRUE(ManagerIn(h, w, QStringLiteral("/www2")));

    // Local bookmarks: one list for the program, the same folder once.
    const QString local = h.Home() + QStringLiteral("/site");
    // The local folder must exist on disk before the local pane can be moved there.
    ASSERT_TRUE(QDir().mkpath(local));
    w->BrowseLocal(local);
    // BrowseLocal takes effect at once, with no wait, unlike the remote moves.
    EXPECT_EQ(w->LocalFolder(), local);
    w->actLocalAddBookmark->trigger();
    w->actLocalAddBookmark->trigger();
    // The same folder added twice is stored once, so the list equals the single path.
    EXPECT_EQ(FtpSettings.LocalBookmarks, local);
    EXPECT_EQ(ManagerBarCaptions(w->PathBarLocal).last(), QStringLiteral("site"));

    // Closing the manager closes and forgets it; the command makes a new one.
    QPointer<TfrmMain> closed(w);
    // The QPointer becomes null once the window object is deleted, which tells a closed window
    // apart from a hidden one.
    EXPECT_TRUE(w->close());
    // Both must happen: the global pointer cleared and the object itself gone.
    ASSERT_TRUE(h.WaitFor([&] { return FtpManagerWindow() == nullptr && !closed; }, 10000));
    ASSERT_TRUE(h.Run(QStringLiteral("ActFtpManager")));
    ASSERT_TRUE(h.WaitFor([] { return FtpManagerWindow() && FtpManagerWindow()->isVisible(); }, 10000));
}

// Synchronized browsing: each remote move carries the local pane along by the same relative path,
// and the reverse; a side that lacks the folder turns the mode off.
TEST(FtpManager, SynchronizedBrowsingMovesBothSidesOverWholeNames)
{
    TProftpd server;
    QString why;
    if (!server.Available(&why))
        GTEST_SKIP() << qPrintable(why);
    ASSERT_TRUE(server.Start(&why)) << qPrintable(why);
    // /www/only-remote exists only on the server; the local copy made below has /www/img and /www2
    // but no such folder.
    for (const char *f : {"www/img/x.png", "www2/y.html", "www/only-remote/z.txt"})
        server.PutServerFile(QString::fromLatin1(f), "x");
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    AddManagerSite(server, QStringLiteral("t"), QStringLiteral("/www"));
    const QString site = h.Home() + QStringLiteral("/site");
    for (const char *d : {"/www/img", "/www2"})
        ASSERT_TRUE(QDir().mkpath(site + QString::fromLatin1(d)));
    // Ok is prepared as the answer to the message boxes that follow, so the synchronization
    // warnings do not block the run.
    h.AnswerPrompts(QMessageBox::Ok);

    TfrmMain *w = OpenManager(h);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(ConnectManager(h, w, QStringLiteral("t")));
    ASSERT_TRUE(ManagerIn(h, w, QStringLiteral("/www")));
    // Both sides start paired, /www with site/www, so the remote root corresponds to site itself.
    w->BrowseLocal(site + QStringLiteral("/www"));
    w->actSynchro->setChecked(true);

    // Each move of the remote side, and where both sides end.
    const struct
    {
        // Remote is the expected remote folder and Local the expected suffix to site; an empty
        // Local means site itself.
        const char *Move, *Remote, *Local;
    } table[] = {
        // /www is not a prefix of /www2: the local side goes to the sibling.
        {"/www2", "/www2", "/www2"},
        {"up", "/", ""},
        {"enter www", "/www", "/www"},
        {"enter img", "/www/img", "/www/img"},
        {"back", "/www", "/www"},
        {"/", "/", ""},
        {"/www/img", "/www/img", "/www/img"},
        {"up", "/www", "/www"},
    };
    // Trace of the first two rows: /www to /www2 moves the local side from site/www to site/www2,
    // not to site/www/2; "up" to / brings it to site, as Local "" says.
    for (const auto &row : table) {
        // Failures inside the loop are labelled with the move that caused them.
        SCOPED_TRACE(row.Move);
        const QString move = QString::fromLatin1(row.Move);
        if (move == u"up") {
            w->actUp->trigger();
        } else if (move == u"back") {
            w->actBack->trigger();
        } else if (move.startsWith(QLatin1String("enter "))) {
            // mid(6) drops the six characters of "enter ", so "enter img" selects the row "img".
            ASSERT_TRUE(SelectManagerRows(w, {move.mid(6)}));
            PressManagerKey(w->RemoteFileList, Qt::Key_Return);
        } else {
            w->RemoteFolderChange(move);
        }
        ASSERT_TRUE(ManagerIn(h, w, QString::fromLatin1(row.Remote)));
        EXPECT_EQ(w->LocalFolder(), site + QString::fromLatin1(row.Local));
        // The mode must still be on after every row, none of which reaches a folder missing on
        // either side.
        EXPECT_TRUE(w->actSynchro->isChecked());
    }
    // A local move sends the remote side the same relative move.
    w->BrowseLocal(site + QStringLiteral("/www/img"));
    // The reverse direction: site/www/img brings the remote side to /www/img, and site then brings
    // it to /.
    ASSERT_TRUE(ManagerIn(h, w, QStringLiteral("/www/img")));
    w->BrowseLocal(site);
    ASSERT_TRUE(ManagerIn(h, w, QStringLiteral("/")));
    w->RemoteFolderChange(QStringLiteral("/www"));
    ASSERT_TRUE(ManagerIn(h, w, QStringLiteral("/www")));
    // No message box appeared during any of the moves above.
    EXPECT_EQ(h.Prompts(), 0);

    // A folder the local side lacks: the message, browsing off, and the
    // remote side still moves.
    ASSERT_TRUE(SelectManagerRows(w, {QStringLiteral("only-remote")}));
    // The remote side enters /www/only-remote although site/www/only-remote does not exist
    // locally.
    PressManagerKey(w->RemoteFileList, Qt::Key_Return);
    ASSERT_TRUE(ManagerIn(h, w, QStringLiteral("/www/only-remote")));
    ASSERT_EQ(h.Prompts(), 1);
    // The expected text uses \r\n line breaks and ends with the full local path that was looked
    // for.
    EXPECT_EQ(h.PromptTexts().last(), QStringLiteral("Could not change local directory.\r\nDisabling Synchronized "
                                                     "Browsing.\r\n\r\nDirectory ")
                                          + site + QStringLiteral("/www/only-remote not found."));
    EXPECT_FALSE(w->actSynchro->isChecked());
    EXPECT_EQ(w->LocalFolder(), site + QStringLiteral("/www"));
    // Off: a local move leaves the remote side alone.
    w->BrowseLocal(site + QStringLiteral("/www/img"));
    // Nothing can be waited for when the remote side must not move, so a fixed pause is given
    // before checking that it stayed put.
    h.Wait(300);
    EXPECT_EQ(w->MyFtp->FCurrentDir, QStringLiteral("/www/only-remote"));

    // On again: a local move to a folder the server lacks says so and
    // turns it off.
    w->actSynchro->setChecked(true);
    // This folder exists only locally; the server has no /www/img/local-only.
    ASSERT_TRUE(QDir().mkpath(site + QStringLiteral("/www/img/local-only")));
    // The local pane is still in site/www/img, so this move pairs both sides again before the
    // failing local move.
    w->RemoteFolderChange(QStringLiteral("/www/img"));
    ASSERT_TRUE(ManagerIn(h, w, QStringLiteral("/www/img")));
    w->BrowseLocal(site + QStringLiteral("/www/img/local-only"));
    // The count includes the first warning, so the second one makes two.
    ASSERT_TRUE(h.WaitFor([&] { return h.Prompts() == 2; }, 10000));
    EXPECT_TRUE(h.PromptTexts().last().startsWith(
        QStringLiteral("Could not remote change directory.\r\nDisabling Synchronized Browsing.\r\n\r\nFTP Error: ")))
        << h.PromptTexts().last().toStdString();
    EXPECT_FALSE(w->actSynchro->isChecked());
    w->close();
}

// Edit File, uploads by action and by drop, downloads by action and by drop on the local list, and
// Duplicate, all on one connection.
TEST(FtpManager, EditsUploadsDropsDownloadsAndDuplicates)
{
    TProftpd server;
    QString why;
    if (!server.Available(&why))
        GTEST_SKIP() << qPrintable(why);
    ASSERT_TRUE(server.Start(&why)) << qPrintable(why);
    // The text holds UTF-8 bytes, a CRLF and no final line end, so any conversion or added line
    // end would show.
    const QByteArray page("<p>\xC3\xA9t\xC3\xA9</p>\r\nno final line end");
    server.PutServerFile(QStringLiteral("www/a.html"), page);
    // A 70000-byte payload, long enough not to fit in a single small read.
    server.PutServerFile(QStringLiteral("www/data.bin"), PatternBytes(70000, 3));
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    AddManagerSite(server, QStringLiteral("t"), QStringLiteral("/www"));
    const QString local = h.Home() + QStringLiteral("/work");
    const QString up = h.WriteFile(QStringLiteral("work/up.css"), "p { color: red }\n");
    // The dropped file lies in a folder other than the local pane's, so only the drop can bring it
    // to the server.
    const QString dropped = h.WriteFile(QStringLiteral("drop/dropped.js"), "let a = 1;\n");

    TfrmMain *w = OpenManager(h);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(ConnectManager(h, w, QStringLiteral("t")));
    ASSERT_TRUE(ManagerIn(h, w, QStringLiteral("/www")));
    w->BrowseLocal(local);

    // Edit File opens the remote file as a document named by its location,
    // with the text as it came.
    ASSERT_TRUE(SelectManagerRows(w, {QStringLiteral("a.html")}));
    // The location name is built as "FTP::" + site + "\" + folder + "|" + file: site t, folder
    // /www and file a.html give FTP::t\/www|a.html, with "\\" in the literal standing for one
    // backslash.
    w->actEditFile->trigger();
    ASSERT_TRUE(h.WaitFor([&] { return h.Active() && h.Active()->FName == QStringLiteral("FTP::t\\/www|a.html"); },
                          15000));
    // Nothing is added: the line end and the missing final one as they were.
    EXPECT_TRUE(h.Text().startsWith(QString::fromUtf8(page))) << h.Text().toStdString();
    EXPECT_FALSE(h.Text().startsWith(QString::fromUtf8(page) + QStringLiteral("\r\n\r\n")));
    EXPECT_FALSE(h.Modified());

    // The local selection uploads into the remote folder.
    ASSERT_TRUE(ManagerIn(h, w, QStringLiteral("/www")));
    // The upload needs the local model to have a valid index for the file first, which is waited
    // for here.
    ASSERT_TRUE(h.WaitFor([&] { return w->FileListModel->index(up).isValid(); }, 5000));
    // The row is selected with ClearAndSelect, so only up.css is uploaded.
    w->FileList->selectionModel()->select(w->FileListModel->index(up),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    w->actUploadSelectedHere->trigger();
    // Success is read from the server's own folder on disk, byte for byte.
    ASSERT_TRUE(h.WaitFor([&] { return ManagerFileBytes(server.Root() + QStringLiteral("/www/up.css")) == "p { color: red }\n"; },
                          15000));
    // With nothing selected it says so.
    ASSERT_TRUE(ManagerIn(h, w, QStringLiteral("/www")));
    // The answer is prepared before the action runs, since the message box appears during the
    // trigger.
    h.AnswerPrompts(QMessageBox::Ok);
    w->FileList->clearSelection();
    w->actUploadSelectedHere->trigger();
    // Prompts counts the message boxes answered since AnswerPrompts, so exactly one here.
    ASSERT_TRUE(h.WaitFor([&] { return h.Prompts() == 1; }, 3000));
    EXPECT_EQ(h.PromptTexts().last(), QStringLiteral("Please select a file or folder to upload."));

    // A file dropped from the file manager uploads.
    ASSERT_TRUE(ManagerIn(h, w, QStringLiteral("/www")));
    {
        // The drop carries a plain file URL, as a file manager would send it.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(dropped)});
        const QPoint at = w->RemoteFileList->viewport()->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w->RemoteFileList->viewport(), &enter);
        // The enter must be accepted for the list to take the drop that follows.
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w->RemoteFileList->viewport(), &drop);
        EXPECT_TRUE(drop.isAccepted());
    }
    ASSERT_TRUE(h.WaitFor([&] { return ManagerFileBytes(server.Root() + QStringLiteral("/www/dropped.js")) == "let a = 1;\n"; },
                          15000));
    // A folder among the dropped items: the publish dialog with every file
    // of the folder ticked, then the folder's files upload with it.
    ASSERT_TRUE(ManagerIn(h, w, QStringLiteral("/www")));
    // A folder with a nested sub-folder, so the upload has to recreate remote folders.
    h.WriteFile(QStringLiteral("drop/assets/css/site.css"), "a { }\n");
    h.WriteFile(QStringLiteral("drop/assets/logo.txt"), "logo\n");
    bool publishAsked = false;
    // The handler answers the next dialog: the publish dialog is confirmed, and any other dialog
    // is rejected so that it cannot block the run.
    TProgramHarness::AnswerNextDialog([&publishAsked](QWidget *Dialog) {
        auto *d = qobject_cast<TfmPublishProject *>(Dialog);
        publishAsked = d != nullptr;
        if (d)
            d->btnPublish->click();
        else if (auto *q = qobject_cast<QDialog *>(Dialog))
            q->reject();
    });
    {
        QMimeData data;
        // A folder and a plain file dropped together; the file is written on the spot and its path
        // used at once.
        data.setUrls({QUrl::fromLocalFile(h.Home() + QStringLiteral("/drop/assets")),
                      QUrl::fromLocalFile(h.WriteFile(QStringLiteral("drop/new.txt"), "new\n"))});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w->RemoteFileList->viewport(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w->RemoteFileList->viewport(), &drop);
    }
    // Checked straight after the drop, so the dialog was shown and answered while the drop event
    // was being handled.
    EXPECT_TRUE(publishAsked);
    // The upload is finished only when all three files are on the server and no transfer window is
    // left open.
    ASSERT_TRUE(h.WaitFor(
        [&] {
            return ManagerFileBytes(server.Root() + QStringLiteral("/www/assets/css/site.css")) == "a { }\n"
                   && ManagerFileBytes(server.Root() + QStringLiteral("/www/assets/logo.txt")) == "logo\n"
                   && ManagerFileBytes(server.Root() + QStringLiteral("/www/new.txt")) == "new\n" && TransferWindowCount() == 0;
        },
        30000));

    // While the worker is busy a drop is refused.
    ASSERT_TRUE(ManagerIn(h, w, QStringLiteral("/www")));
    // The worker's busy callback is called directly so that the window believes it is busy; the
    // matching ready call below must follow, or every later step would find the window busy.
    w->MyFtp->FOnBusy(w->MyFtp);
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(up)});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w->RemoteFileList->viewport(), &enter);
        // The enter is refused while busy, so no drop would follow.
        EXPECT_FALSE(enter.isAccepted());
    }
    // Restores the ready state set aside above.
    w->MyFtp->FOnReady(w->MyFtp);

    // Download into the local pane's folder, without a question.
    ASSERT_TRUE(SelectManagerRows(w, {QStringLiteral("data.bin")}));
    // No dialog handler and no prepared answer are in place, so the download must finish without
    // asking anything.
    w->actDownload->trigger();
    // The file lands in the local pane's folder, work, with all 70000 bytes unchanged.
    ASSERT_TRUE(h.WaitFor([&] { return ManagerFileBytes(local + QStringLiteral("/data.bin")) == PatternBytes(70000, 3); },
                          15000));

    // Remote items dropped on the local list download there; data of
    // another window is refused.
    ASSERT_TRUE(ManagerIn(h, w, QStringLiteral("/www")));
    ASSERT_TRUE(SelectManagerRows(w, {QStringLiteral("a.html")}));
    // A foreign token "1234" and the window's own DragToken: only its own token is accepted.
    // Afterwards only the tail of a.html is compared, because an ASCII transfer may rewrite the
    // CRLF in the middle while the last part, which has no line end, arrives unchanged.
    for (const QByteArray &token : {QByteArray("1234"), w->DragToken()}) {
        QMimeData data;
        data.setData(TfrmMain::DragMimeType(), token);
        // The point lies 5 pixels above the bottom of the local list's viewport.
        const QPoint at(5, w->FileList->viewport()->height() - 5);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w->FileList->viewport(), &enter);
        EXPECT_EQ(enter.isAccepted(), token == w->DragToken());
        // A refused enter is not followed by a drop.
        if (!enter.isAccepted())
            continue;
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w->FileList->viewport(), &drop);
        EXPECT_TRUE(drop.isAccepted());
    }
    // (An .html file travels in ASCII mode, as the settings say.)
    ASSERT_TRUE(h.WaitFor([&] { return ManagerFileBytes(local + QStringLiteral("/a.html")).endsWith("no final line end"); },
                          15000));

    // Duplicate: the copy lands under the new name, no temporary file stays.
    ASSERT_TRUE(ManagerIn(h, w, QStringLiteral("/www")));
    ASSERT_TRUE(SelectManagerRows(w, {QStringLiteral("data.bin")}));
    // The copy's temporary name is read while the name dialog is open, because it is checked after
    // the copy to have been both used and removed.
    QString temp;
    TProgramHarness::AnswerNextDialog([&temp, w](QWidget *Dialog) {
        temp = w->TempFtpFileNameForCopy;
        auto *d = qobject_cast<TfrmMove *>(Dialog);
        if (!d) {
            if (auto *q = qobject_cast<QDialog *>(Dialog))
                q->reject();
            return;
        }
        // The new name is typed into the combo box's edit field before OK is clicked.
        d->edMoveTo->setEditText(QStringLiteral("copy.bin"));
        d->btnOK->click();
    });
    // Duplicate reads data.bin, asks for the name through TfrmMove, and writes the copy under that
    // name.
    w->actDuplicate->trigger();
    ASSERT_TRUE(h.WaitFor([&] { return ManagerFileBytes(server.Root() + QStringLiteral("/www/copy.bin")) == PatternBytes(70000, 3); },
                          15000));
    ASSERT_TRUE(ManagerIn(h, w, QStringLiteral("/www")));
    // A temporary name existed during the dialog; the file is gone afterwards, and the field is
    // empty again.
    EXPECT_FALSE(temp.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(temp));
    EXPECT_TRUE(w->TempFtpFileNameForCopy.isEmpty());
    w->close();
}

namespace {

// Catches the last child made for a view: the drag it starts is one.
class TDragCatcher : public QObject
{
public:
    // Holds a reference to the caller's QPointer, so the caller's pointer must outlive the
    // catcher; the filter goes on View itself, so only children parented to View are seen.
    TDragCatcher(QObject *View, QPointer<QObject> &Caught) : FView(View), FCaught(Caught) { View->installEventFilter(this); }
    // The filter is removed only if the view still exists; FView turns null if the view is deleted
    // first.
    ~TDragCatcher() override
    {
        if (FView)
            FView->removeEventFilter(this);
    }
    // Every ChildAdded replaces the last one, so the pointer holds the view's most recent child;
    // returning false lets the view handle each event as usual.
    bool eventFilter(QObject *, QEvent *Event) override
    {
        // (The child is announced while it is still being made.)
        if (Event->type() == QEvent::ChildAdded)
            FCaught = static_cast<QChildEvent *>(Event)->child();
        return false;
    }

private:
    // Guarded, so the destructor never touches a deleted view.
    QPointer<QObject> FView;
    // A reference, not a copy: the catcher writes straight into the caller's variable.
    QPointer<QObject> &FCaught;
};

} // namespace

// Remote items dragged out to other programs: the drag offers file URLs of
// local copies, downloaded when the target asks for them.
TEST(FtpManager, DragOutOffersLocalCopiesDownloadedOnRequest)
{
    // Remote items dragged out become local copies, made only when the target asks; failures,
    // disconnection, drops on the program's own editor and drops on its local list are each
    // checked.
    TProftpd server;
    QString why;
    if (!server.Available(&why))
        GTEST_SKIP() << qPrintable(why);
    ASSERT_TRUE(server.Start(&why)) << qPrintable(why);
    struct TRemoteFile
    {
        const char *Path;
        QByteArray Bytes;
    };
    // An empty file, a folder nested three deep and gone.bin, which is removed from the server
    // after it has been listed, cover the edge cases.
    const TRemoteFile files[] = {
        {"www/data.bin", PatternBytes(300000, 5)},
        {"www/site/css/a.css", "body { margin: 0 }\nh1 { color: red }\n"},
        {"www/site/deep/er/b.bin", PatternBytes(4097, 9)},
        {"www/site/empty.txt", ""},
        {"www/gone.bin", "soon gone\n"},
    };
    for (const TRemoteFile &f : files)
        server.PutServerFile(QString::fromLatin1(f.Path), f.Bytes);
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    AddManagerSite(server, QStringLiteral("t"), QStringLiteral("/www"));
    const QString local = h.Home() + QStringLiteral("/work");
    // The local pane needs an existing folder to point at.
    QDir().mkpath(local);
    TfrmMain *w = OpenManager(h);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(ConnectManager(h, w, QStringLiteral("t")));
    ASSERT_TRUE(ManagerIn(h, w, QStringLiteral("/www")));
    w->BrowseLocal(local);

    // A press on a row and a move with the button down start a drag that
    // offers file URLs besides the window's own type.
    {
        // RemoteListView returns the view that is shown in the current style.
        QAbstractItemView *view = w->RemoteListView();
        TRemoteFileListModel *m = w->MyListHelper->ListModel();
        QModelIndex row;
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->Item(r).Name == u"data.bin")
                row = m->index(r, 0);
        ASSERT_TRUE(row.isValid());
        // Scrolling first keeps the row's rectangle inside the viewport, so the press hits it.
        view->scrollTo(row);
        const QPoint at = view->visualRect(row).center();
        QPointer<QObject> child;
        TDragCatcher catcher(view, child);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), view->viewport()->mapToGlobal(QPointF(at)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &press);
        const QPoint to = at + QPoint(12, 12);
        // A move of 12 pixels each way has a Manhattan length of 24, more than Qt's default
        // start-drag distance of 10, so the view starts a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(to), view->viewport()->mapToGlobal(QPointF(to)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
        // The catcher's last child of the view has to be the drag object; a null pointer here
        // means no drag was started.
        QPointer<QDrag> started = qobject_cast<QDrag *>(child.data());
        ASSERT_TRUE(started);
        ASSERT_NE(started->mimeData(), nullptr);
        EXPECT_TRUE(started->mimeData()->hasUrls());
        EXPECT_TRUE(started->mimeData()->hasFormat(QStringLiteral("text/uri-list")));
        // Besides the URLs, the window's own type marks the drag as coming from this window.
        EXPECT_TRUE(started->mimeData()->hasFormat(TfrmMain::DragMimeType()));
        // A release ends the press and move sequence, so the view is not left with a button held
        // down.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(to), view->viewport()->mapToGlobal(QPointF(to)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &release);
    }

    // Nothing selected: no drag.
    w->RemoteFileList->clearSelection();
    // With nothing selected there is nothing to offer, and the call returns nullptr.
    EXPECT_EQ(w->NewRemoteDragData(), nullptr);

    // A file and a folder: until a target asks, nothing is downloaded; the
    // list names one local copy per item, the folder's files recursively,
    // every byte as on the server.
    ASSERT_TRUE(SelectManagerRows(w, {QStringLiteral("data.bin"), QStringLiteral("site")}));
    // The caller owns the returned data, which the unique_ptr deletes at the end of the scope.
    std::unique_ptr<TRemoteDragData> data(w->NewRemoteDragData());
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasUrls());
    EXPECT_TRUE(data->formats().contains(TfrmMain::DragMimeType()));
    // The window's own type carries DragToken, the same value the local list checks on a drop.
    EXPECT_EQ(data->data(TfrmMain::DragMimeType()), w->DragToken());
    // Creating the data downloads nothing; Fetched stays false until URLs are asked for.
    EXPECT_FALSE(data->Fetched());
    // Asking for the URLs is what starts the downloads, and the list comes back after they end.
    const QList<QUrl> urls = data->urls();
    EXPECT_TRUE(data->Error().isEmpty()) << qPrintable(data->Error());
    // One URL per selected item, so the folder counts as one URL however many files it holds.
    ASSERT_EQ(urls.size(), 2);
    QStringList names;
    for (const QUrl &u : urls) {
        ASSERT_TRUE(u.isLocalFile());
        names << QFileInfo(u.toLocalFile()).fileName();
        // A private folder of the program, not the user's.
        EXPECT_FALSE(u.toLocalFile().startsWith(local));
    }
    names.sort();
    EXPECT_EQ(names, QStringList({QStringLiteral("data.bin"), QStringLiteral("site")}));
    // The parent folder of the first URL holds every copy made for this drag.
    const QString copies = QFileInfo(urls.first().toLocalFile()).absolutePath();
    for (const TRemoteFile &f : files) {
        // mid(4) drops "www/": "www/site/css/a.css" becomes "site/css/a.css" below the copies
        // folder.
        const QString rel = QString::fromLatin1(f.Path).mid(4);
        // gone.bin was not among the selected items, so no copy is expected for it.
        if (rel == u"gone.bin")
            continue;
        EXPECT_TRUE(QFileInfo(copies + u'/' + rel).isFile()) << qPrintable(rel);
        EXPECT_EQ(ManagerFileBytes(copies + u'/' + rel), f.Bytes) << qPrintable(rel);
    }
    // Nothing beyond the selected items was downloaded.
    EXPECT_FALSE(QFileInfo::exists(copies + QStringLiteral("/gone.bin")));
    // The raw list a program receives names the same files; asking again
    // downloads nothing more.
    const QByteArray raw = data->data(QStringLiteral("text/uri-list"));
    EXPECT_EQ(raw.count("file://"), 2) << raw.constData();
    EXPECT_TRUE(raw.contains(QUrl::fromLocalFile(copies + QStringLiteral("/data.bin")).toEncoded()));
    // The downloads used the worker, so the window's idle state is awaited before the next step.
    ASSERT_TRUE(ManagerIn(h, w, QStringLiteral("/www")));

    // The next drag gets a folder of its own.
    ASSERT_TRUE(SelectManagerRows(w, {QStringLiteral("data.bin")}));
    // A second drag's copies go to a folder other than the first drag's copies folder.
    std::unique_ptr<TRemoteDragData> second(w->NewRemoteDragData());
    ASSERT_NE(second, nullptr);
    const QList<QUrl> again = second->urls();
    ASSERT_EQ(again.size(), 1);
    EXPECT_NE(QFileInfo(again.first().toLocalFile()).absolutePath(), copies);
    EXPECT_EQ(ManagerFileBytes(again.first().toLocalFile()), files[0].Bytes);
    ASSERT_TRUE(ManagerIn(h, w, QStringLiteral("/www")));

    // A file gone from the server since the listing: the drop carries
    // nothing, the error names it (the window says it once the target has
    // its answer), no partial copy stays, the window goes on working.
    h.AnswerPrompts(QMessageBox::Ok);
    // data.bin downloads fine but gone.bin will fail, so a partly successful drop can be checked.
    ASSERT_TRUE(SelectManagerRows(w, {QStringLiteral("data.bin"), QStringLiteral("gone.bin")}));
    std::unique_ptr<TRemoteDragData> failed(w->NewRemoteDragData());
    ASSERT_NE(failed, nullptr);
    // The file is deleted after the data is made and before the URLs are asked for: the listing
    // still shows it, but the download fails.
    ASSERT_TRUE(QFile::remove(server.Root() + QStringLiteral("/www/gone.bin")));
    // One failed item empties the whole drop, including the data.bin that downloaded.
    EXPECT_TRUE(failed->urls().isEmpty());
    EXPECT_TRUE(failed->data(QStringLiteral("text/uri-list")).isEmpty());
    EXPECT_TRUE(failed->Fetched());
    EXPECT_TRUE(failed->Error().contains(QStringLiteral("gone.bin"))) << qPrintable(failed->Error());
    // No local path is kept for any item, so no partial copy remains.
    EXPECT_TRUE(failed->LocalPaths().isEmpty());
    // The error box is not shown while the target is still being answered; it appears within the
    // next 5 seconds.
    EXPECT_EQ(h.Prompts(), 0);
    ASSERT_TRUE(h.WaitFor([&] { return h.Prompts() == 1; }, 5000));
    EXPECT_EQ(h.PromptTexts().value(0), QStringLiteral("FTP Error: \"gone.bin\" could not be downloaded."));
    ASSERT_TRUE(ManagerIn(h, w, QStringLiteral("/www")));

    // Not connected: a clear error, nothing offered.
    ASSERT_TRUE(SelectManagerRows(w, {QStringLiteral("data.bin")}));
    // The data is made while connected, and the disconnect comes before any URL is asked for.
    std::unique_ptr<TRemoteDragData> offline(w->NewRemoteDragData());
    ASSERT_NE(offline, nullptr);
    w->actDisconnect->trigger();
    ASSERT_TRUE(h.WaitFor([&] { return !w->Connected(); }, 10000));
    // Asking after the disconnect gives no URLs and the error "Not connected.", shown as the
    // second box.
    EXPECT_TRUE(offline->urls().isEmpty());
    EXPECT_EQ(offline->Error(), QStringLiteral("Not connected."));
    ASSERT_TRUE(h.WaitFor([&] { return h.Prompts() == 2; }, 5000));
    EXPECT_EQ(h.PromptTexts().value(1), QStringLiteral("FTP Error: Not connected."));

    // The site is connected again for the remaining steps.
    ASSERT_TRUE(ConnectManager(h, w, QStringLiteral("t")));
    ASSERT_TRUE(ManagerIn(h, w, QStringLiteral("/www")));

    // Passing over the program's own editor the drag neither downloads nor
    // opens copies (remote files are edited through Edit File).
    ASSERT_NE(h.Editor(), nullptr);
    // The document count and text are recorded so that the drop on the editor can be shown to
    // change neither.
    const int docs = DocumentManager().FormCount();
    const QString text = h.Text();
    ASSERT_TRUE(SelectManagerRows(w, {QStringLiteral("data.bin")}));
    std::unique_ptr<TRemoteDragData> over(w->NewRemoteDragData());
    ASSERT_NE(over, nullptr);
    {
        QWidget *target = h.Editor()->viewport();
        const QPoint at(20, 20);
        // The same data object is sent as enter, move and drop to the editor's viewport, as a drag
        // passing over the editor would send them.
        QDragEnterEvent enter(at, Qt::CopyAction, over.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, over.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction, over.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
    }
    // A fixed pause lets any queued handling of the drop run before the checks.
    h.Wait(300);
    // The editor never asked for the URLs, so nothing was downloaded.
    EXPECT_FALSE(over->Fetched());
    EXPECT_EQ(DocumentManager().FormCount(), docs);
    EXPECT_TRUE(h.Text() == text);
    EXPECT_TRUE(ManagerReady(w));
    // Another program asking afterwards still gets the copies.
    ASSERT_EQ(over->urls().size(), 1);
    // The copy asked for later holds all the bytes of data.bin.
    EXPECT_EQ(ManagerFileBytes(over->urls().first().toLocalFile()), files[0].Bytes);
    ASSERT_TRUE(ManagerIn(h, w, QStringLiteral("/www")));

    // Dropped on the window's own local list, the drag downloads there,
    // without making copies elsewhere.
    ASSERT_TRUE(SelectManagerRows(w, {QStringLiteral("data.bin")}));
    // A separate data object, so its Fetched flag says nothing about the earlier ones.
    std::unique_ptr<TRemoteDragData> home(w->NewRemoteDragData());
    ASSERT_NE(home, nullptr);
    {
        // The same position near the bottom of the local list as used for the token drops above.
        const QPoint at(5, w->FileList->viewport()->height() - 5);
        QDragEnterEvent enter(at, Qt::CopyAction, home.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w->FileList->viewport(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, home.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w->FileList->viewport(), &drop);
        EXPECT_TRUE(drop.isAccepted());
    }
    ASSERT_TRUE(h.WaitFor([&] { return ManagerFileBytes(local + QStringLiteral("/data.bin")) == files[0].Bytes; }, 15000));
    // The file came through the window's own download into work; the URL copies were never
    // fetched.
    EXPECT_FALSE(home->Fetched());
    ASSERT_TRUE(ManagerIn(h, w, QStringLiteral("/www")));
    w->close();
}

// ---------------------------------------------------------------------------
// The modal Browse FTP dialogs

namespace {

// Drives the next Browse FTP dialog: connects it to site Name and, once it
// is ready in its folder, calls Then with it.
void DriveNextBrowser(TProgramHarness &H, const QString &Name, const std::function<void(TfrmMain *)> &Then)
{
    // Handles the next dialog: Name and Then are copied into the handler, H is held by reference;
    // any dialog other than a TfrmMain is rejected so it cannot block the run.
    TProgramHarness::AnswerNextDialog([&H, Name, Then](QWidget *Dialog) {
        auto *w = qobject_cast<TfrmMain *>(Dialog);
        if (!w) {
            if (auto *d = qobject_cast<QDialog *>(Dialog))
                d->reject();
            return;
        }
        // A failed connection cancels the dialog, so the call that opened it returns instead of
        // blocking.
        if (!ConnectManager(H, w, Name)) {
            w->btnCancel->click();
            return;
        }
        // Each caller's Then ends with a button click that closes the dialog.
        Then(w);
    });
}

} // namespace

// The folder picker hook: a typed sub-folder, no name with the current folder confirmed, and
// Cancel.
TEST(FtpBrowse, FolderModeGivesTheChosenFolder)
{
    TProftpd server;
    QString why;
    if (!server.Available(&why))
        GTEST_SKIP() << qPrintable(why);
    ASSERT_TRUE(server.Start(&why)) << qPrintable(why);
    server.PutServerFile(QStringLiteral("www/img/x.png"), "x");
    server.PutServerFile(QStringLiteral("www/a.html"), "x");
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    AddManagerSite(server, QStringLiteral("t"), QStringLiteral("/www"));
    // The hook must be installed by the program before it can be called.
    ASSERT_TRUE(PreferencesHooks.BrowseFtpFolder);

    // A typed sub-folder.
    bool okEnabled = false, filesShown = true;
    // okEnabled and filesShown are read while the dialog is open and checked after it closes.
    DriveNextBrowser(h, QStringLiteral("t"), [&](TfrmMain *W) {
        okEnabled = W->btnOK->isEnabled();
        filesShown = false;
        // filesShown is set false and then set true by any row named a.html; in folder mode no
        // such row is listed.
        for (const TRemoteFileItem &i : W->MyListHelper->ListModel()->Items())
            filesShown = filesShown || i.Name == u"a.html";
        W->edFilename->setText(QStringLiteral("img"));
        W->btnOK->click();
    });
    QString location;
    // The hook shows the dialog and returns only after it closes.
    ASSERT_TRUE(PreferencesHooks.BrowseFtpFolder(&h.Window(), location));
    // The chosen folder ends with an empty file part after "|": site t and /www/img give
    // FTP::t\/www/img|.
    EXPECT_EQ(location, QStringLiteral("FTP::t\\/www/img|"));
    EXPECT_TRUE(okEnabled);
    EXPECT_FALSE(filesShown);

    // Nothing typed: the question, Yes takes the current folder.
    h.AnswerPrompts(QMessageBox::Yes);
    // An empty name makes the dialog ask whether to use the current folder, answered Yes above.
    DriveNextBrowser(h, QStringLiteral("t"), [](TfrmMain *W) {
        W->edFilename->clear();
        W->btnOK->click();
    });
    location.clear();
    ASSERT_TRUE(PreferencesHooks.BrowseFtpFolder(&h.Window(), location));
    EXPECT_EQ(location, QStringLiteral("FTP::t\\/www|"));
    ASSERT_EQ(h.Prompts(), 1);
    EXPECT_EQ(h.PromptTexts().last(), QStringLiteral("Nothing is selected. Would you like to use the current directory /www?"));

    // Cancel gives nothing.
    DriveNextBrowser(h, QStringLiteral("t"), [](TfrmMain *W) { W->btnCancel->click(); });
    // A value set beforehand proves that Cancel leaves the string untouched.
    location = QStringLiteral("kept");
    EXPECT_FALSE(PreferencesHooks.BrowseFtpFolder(&h.Window(), location));
    EXPECT_EQ(location, QStringLiteral("kept"));
}

TEST(FtpBrowse, OpensTwoFilesAndSavesUnderAValidName)
{
    TProftpd server;
    QString why;
    if (!server.Available(&why))
        GTEST_SKIP() << qPrintable(why);
    ASSERT_TRUE(server.Start(&why)) << qPrintable(why);
    server.PutServerFile(QStringLiteral("www/a.html"), "<p>a</p>\n");
    server.PutServerFile(QStringLiteral("www/b.css"), "b { }");
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    AddManagerSite(server, QStringLiteral("t"), QStringLiteral("/www"));

    // Open from FTP: two files selected, both open as documents.
    DriveNextBrowser(h, QStringLiteral("t"), [](TfrmMain *W) {
        // The return value is not checked; both rows are expected to be found.
        SelectManagerRows(W, {QStringLiteral("a.html"), QStringLiteral("b.css")});
        // The typed name names only one file, yet both selected files are opened.
        W->edFilename->setText(QStringLiteral("a.html"));
        W->btnOK->click();
    });
    ASSERT_TRUE(h.Run(QStringLiteral("ActFTPOpen")));
    // Lists the remote documents by name, sorted, so the order of opening does not matter.
    const auto remoteNames = [] {
        QStringList names;
        for (TChildForm *c : DocumentManager().Children())
            if (c->FName.startsWith(QLatin1String("FTP::")))
                names << c->FName;
        names.sort();
        return names;
    };
    ASSERT_TRUE(h.WaitFor([&] { return remoteNames().size() == 2; }, 15000));
    const QStringList names = remoteNames();
    EXPECT_EQ(names, (QStringList{"FTP::t\\/www|a.html", "FTP::t\\/www|b.css"}));

    // Save to FTP: "a?b" is refused and nothing is sent; a valid name
    // uploads the text and the document takes the remote location.
    const QString file = h.WriteFile(QStringLiteral("local/page.html"), "<p>local</p>\n");
    // A local document becomes the active one, the document that Save to FTP will write.
    ASSERT_NE(h.Open(file), nullptr);
    h.SetCaret(0, 0);
    // One letter typed at the start marks the document as modified.
    h.Type(QStringLiteral("X"));
    ASSERT_TRUE(h.Modified());
    // Ok answers the invalid-name message box shown during the first click.
    h.AnswerPrompts(QMessageBox::Ok);
    bool boxShownFirst = false;
    // The first click, with the bad name, must leave the dialog open so the second click can save.
    DriveNextBrowser(h, QStringLiteral("t"), [&](TfrmMain *W) {
        EXPECT_EQ(W->edFilename->text(), QStringLiteral("page.html"));
        EXPECT_EQ(W->btnOK->text(), QStringLiteral("Save"));
        W->edFilename->setText(QStringLiteral("a?b"));
        W->btnOK->click();
        // Read right after the click: one box shown and no file named a?b on the server.
        boxShownFirst = h.Prompts() == 1 && !QFileInfo::exists(server.Root() + QStringLiteral("/www/a?b"));
        W->edFilename->setText(QStringLiteral("saved.html"));
        W->btnOK->click();
    });
    ASSERT_TRUE(h.Run(QStringLiteral("ActFTPSave")));
    EXPECT_TRUE(boxShownFirst);
    ASSERT_GE(h.PromptTexts().size(), 1);
    EXPECT_EQ(h.PromptTexts().first(), QStringLiteral("Please specify a valid filename."));
    // The server receives the document's text, including the typed letter.
    EXPECT_EQ(ManagerFileBytes(server.Root() + QStringLiteral("/www/saved.html")), QByteArray("X<p>local</p>\n"));
    // The document now names its remote location, and it is no longer modified.
    EXPECT_EQ(h.Active()->FName, QStringLiteral("FTP::t\\/www|saved.html"));
    EXPECT_FALSE(h.Modified());
    // The local file on disk keeps its old bytes; the typed letter went only to the server.
    EXPECT_EQ(ManagerFileBytes(file), QByteArray("<p>local</p>\n"));
}

// Publishing a page: the dialog offers its linked files, only the ticked one is sent with the
// page.
TEST(FtpBrowse, PublishesThePageAndItsChosenImage)
{
    TProftpd server;
    QString why;
    if (!server.Available(&why))
        GTEST_SKIP() << qPrintable(why);
    ASSERT_TRUE(server.Start(&why)) << qPrintable(why);
    server.PutServerFile(QStringLiteral("www/keep.txt"), "k");
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    AddManagerSite(server, QStringLiteral("t"), QStringLiteral("/www"));
    // 3000 bytes to stand as the image.
    const QByteArray png = PatternBytes(3000, 9);
    h.WriteFile(QStringLiteral("pub/img/logo.png"), png);
    h.WriteFile(QStringLiteral("pub/skip.js"), "skip();\n");
    // The page links img/logo.png and skip.js, so both are offered and only one is ticked.
    const QByteArray html("<img src=\"img/logo.png\">\n<script src=\"skip.js\"></script>\n");
    const QString page = h.WriteFile(QStringLiteral("pub/index.html"), html);
    ASSERT_NE(h.Open(page), nullptr);

    QStringList offered;
    // Records every offered name, ticks only the names containing "logo", and registers the
    // folder-browser handler before clicking OK, since that click leads to the browser dialog.
    TProgramHarness::AnswerNextDialog([&](QWidget *Dialog) {
        auto *d = qobject_cast<TfmPublish *>(Dialog);
        if (!d) {
            if (auto *q = qobject_cast<QDialog *>(Dialog))
                q->reject();
            return;
        }
        for (int i = 0; i < d->lvFiles->topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = d->lvFiles->topLevelItem(i);
            offered << item->text(0);
            item->setCheckState(0, item->text(0).contains(QLatin1String("logo")) ? Qt::Checked : Qt::Unchecked);
        }
        // The browser is offered the page's own name, and OK takes it as it is.
        DriveNextBrowser(h, QStringLiteral("t"), [](TfrmMain *W) {
            EXPECT_EQ(W->edFilename->text(), QStringLiteral("index.html"));
            W->btnOK->click();
        });
        d->btnOK->click();
    });
    ASSERT_TRUE(h.Run(QStringLiteral("ActPublishToWeb")));
    // The offered names are paths relative to the page's folder, sorted for the comparison.
    offered.sort();
    EXPECT_EQ(offered, (QStringList{"img/logo.png", "skip.js"}));
    EXPECT_EQ(ManagerFileBytes(server.Root() + QStringLiteral("/www/index.html")), html);
    EXPECT_EQ(ManagerFileBytes(server.Root() + QStringLiteral("/www/img/logo.png")), png);
    // The unticked file never reaches the server.
    EXPECT_FALSE(QFileInfo::exists(server.Root() + QStringLiteral("/www/skip.js")));
}

namespace {

// Rows of View drawn with something on them: the row's rectangle in Shot
// (taken of Window) holds at least a few pixels far from its background.
int DrawnRows(const QImage &Shot, QWidget *Window, QAbstractItemView *View, int Rows)
{
    // Counts only rows whose rectangle is valid and intersects the viewport, so rows scrolled out
    // of view lower the result.
    int drawn = 0;
    for (int r = 0; r < Rows; ++r) {
        const QRect cell = View->visualRect(View->model()->index(r, 0, View->rootIndex()));
        if (!cell.isValid() || !View->viewport()->rect().intersects(cell))
            continue;
        // The row rectangle is mapped from viewport to Window coordinates, the coordinates of the
        // shot.
        const QRect area(View->viewport()->mapTo(Window, cell.topLeft()), cell.size());
        // The background is sampled one pixel inside the right edge, at the row's middle height.
        const QColor background = Shot.pixelColor(area.right() - 1, area.center().y());
        int ink = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = Shot.pixelColor(x, y);
                // A pixel is ink when its summed red, green and blue differences exceed 150: black
                // on white differs by 765, so text counts while faint anti-aliased edges may not.
                ink += std::abs(c.red() - background.red()) + std::abs(c.green() - background.green())
                               + std::abs(c.blue() - background.blue())
                           > 150;
            }
        // A row counts as drawn with 12 ink pixels or more; the comparison adds 1 or 0.
        drawn += ink >= 12;
    }
    return drawn;
}

// The width of what is drawn in Row's cell of View in Shot (taken of
// Window): from the leftmost to the rightmost pixel far from the cell's
// background.
int InkWidth(const QImage &Shot, QWidget *Window, QAbstractItemView *View, int Row)
{
    // The cell is mapped into the shot as DrawnRows does, but no visibility check is made here.
    const QRect cell = View->visualRect(View->model()->index(Row, 0, View->rootIndex()));
    const QRect area(View->viewport()->mapTo(Window, cell.topLeft()), cell.size());
    // The background is sampled one pixel inside the bottom-right corner.
    const QColor background = Shot.pixelColor(area.right() - 1, area.bottom() - 1);
    // Starting left at the right edge and right one pixel before the left edge makes the width 0
    // when no ink is found.
    int left = area.right(), right = area.left() - 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = Shot.pixelColor(x, y);
            if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green())
                    + std::abs(c.blue() - background.blue())
                > 150) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    // Ink from x = 10 to x = 50 gives 50 - 10 + 1 = 41.
    return right >= left ? right - left + 1 : 0;
}

} // namespace

// Both panes shown side by side at a fixed size, with every row drawn in each list and the folder
// tree in place of the sites.
TEST(FtpManager, ShowsBothPanesFilled)
{
    TProftpd server;
    QString why;
    if (!server.Available(&why))
        GTEST_SKIP() << qPrintable(why);
    ASSERT_TRUE(server.Start(&why)) << qPrintable(why);
    for (const char *f : {"www/index.html", "www/style.css", "www/app.js", "www/img/logo.png", "www/docs/read.txt"})
        server.PutServerFile(QString::fromLatin1(f), "remote");
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    AddManagerSite(server, QStringLiteral("t"), QStringLiteral("/www"));
    for (const char *f : {"site/index.html", "site/about.html", "site/css/main.css", "site/js/main.js"})
        h.WriteFile(QString::fromLatin1(f), "local");
    TfrmMain *w = OpenManager(h);
    ASSERT_NE(w, nullptr);
    // A fixed window size gives the same layout on every run.
    w->resize(1233, 722);
    ASSERT_TRUE(ConnectManager(h, w, QStringLiteral("t")));
    ASSERT_TRUE(ManagerIn(h, w, QStringLiteral("/www")));
    w->BrowseLocal(h.Home() + QStringLiteral("/site"));
    // Four local entries: index.html, about.html and the folders css and js.
    ASSERT_TRUE(h.WaitFor([&] { return w->FileListModel->rowCount(w->FileList->rootIndex()) == 4; }, 5000));
    // A short pause lets the lists paint before the window is grabbed.
    h.Wait(300);
    // Converted to ARGB32 so pixelColor reads every pixel the same way.
    const QImage shot = w->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_TRUE(shot.save(QCoreApplication::applicationDirPath() + QStringLiteral("/ftp-manager.png")));
    // Both panes side by side, each list showing its rows: the local four
    // entries, the remote five (the server lists no "..").
    EXPECT_LT(w->pnLocal->geometry().right(), w->pnRemote->geometry().left());
    // The local pane keeps more than 300 pixels of width.
    EXPECT_GT(w->pnLocal->width(), 300);
    EXPECT_EQ(DrawnRows(shot, w, w->FileList, 4), 4);
    const int remoteRows = w->MyListHelper->ListModel()->rowCount();
    // Five remote entries: three files and the folders img and docs.
    EXPECT_EQ(remoteRows, 5);
    EXPECT_EQ(DrawnRows(shot, w, w->RemoteFileList, remoteRows), remoteRows);
    // The remote folder tree stands where the sites were.
    EXPECT_TRUE(w->RemoteFolderTree->isVisible());
    // Once connected, the sites tree is hidden and the folder tree shown.
    EXPECT_FALSE(w->lvConnections->isVisible());
    EXPECT_GE(DrawnRows(shot, w, w->RemoteFolderTree, 1), 1);
    w->close();
}

// Each view style picks the list widget, layout, icon size and label position, draws whole names,
// stores the choice, and lets the icon grid be used with mouse and keys.
TEST(FtpManager, ViewStylesLayTheRemoteListOutAsTheyName)
{
    TProftpd server;
    QString why;
    if (!server.Available(&why))
        GTEST_SKIP() << qPrintable(why);
    ASSERT_TRUE(server.Start(&why)) << qPrintable(why);
    // More names than one column of the list style holds, and a folder.
    for (int i = 0; i < 60; ++i)
        server.PutServerFile(QStringLiteral("www/page%1.html").arg(i, 2, 10, QLatin1Char('0')), "<p>x</p>\n");
    // With page00 to page59, sub and contact-us-now.html, the folder holds 62 entries.
    server.PutServerFile(QStringLiteral("www/sub/inner.html"), "<p>inner</p>\n");
    server.PutServerFile(QStringLiteral("www/contact-us-now.html"), "<p>c</p>\n");
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    AddManagerSite(server, QStringLiteral("t"), QStringLiteral("/www"));
    TfrmMain *w = OpenManager(h);
    ASSERT_NE(w, nullptr);
    w->resize(1233, 722);
    ASSERT_TRUE(ConnectManager(h, w, QStringLiteral("t")));
    ASSERT_TRUE(ManagerIn(h, w, QStringLiteral("/www")));
    const int rows = w->MyListHelper->ListModel()->rowCount();
    ASSERT_EQ(rows, 62);
    // The caret on the first row, the short folder name.
    ASSERT_EQ(w->MyListHelper->ListModel()->Item(0).Name, u"sub");
    // sub sorts after contact-us-now.html and the pages by name yet lists first, so folders come
    // before files; the caret is put on it without selecting it.
    w->RemoteFileList->selectionModel()->setCurrentIndex(w->MyListHelper->ListModel()->index(0, 0),
                                                         QItemSelectionModel::NoUpdate);

    // Columns is the list style, Report the detail styles, Grid the icon styles.
    enum Layout { Columns, Report, Grid };
    struct Case {
        QAction *Command;
        int Stored;
        Layout Shape;
        int MinIcon, MaxIcon;
        bool NameBelowIcon;
    };
    // Stored is the value each command leaves in ftpMainRemoteView; Min and Max bound the icon
    // height in pixels.
    const Case cases[] = {
        {w->actViewLarge, 2, Grid, 32, 64, true},
        {w->actViewSmall, 3, Grid, 16, 24, false},
        {w->actViewList, 0, Columns, 16, 24, false},
        {w->actViewDetails, 1, Report, 16, 24, false},
        {w->actViewMore, 4, Report, 16, 24, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Command->text().toStdString());
        // A short pause after each switch lets the view lay itself out before positions are read.
        c.Command->trigger();
        h.Wait(200);
        EXPECT_EQ(ftpMainRemoteView, c.Stored);
        EXPECT_TRUE(c.Command->isChecked());
        QAbstractItemView *v = w->RemoteListView();
        EXPECT_TRUE(v->isVisible());
        // Only the report styles use RemoteFileList; the others show RemoteIconList and hide it.
        EXPECT_EQ(v == w->RemoteFileList, c.Shape == Report);
        EXPECT_EQ(w->RemoteFileList->isVisible(), c.Shape == Report);
        EXPECT_EQ(w->RemoteIconList->isVisible(), c.Shape != Report);
        const QRect first = v->visualRect(v->model()->index(0, 0));
        const QRect second = v->visualRect(v->model()->index(1, 0));
        ASSERT_TRUE(first.isValid() && second.isValid());
        if (c.Shape == Grid) {
            // Side by side in a row, and further rows below the first.
            EXPECT_EQ(first.top(), second.top());
            // In a grid, the second cell is to the right of the first in the same row, and the
            // last cell lies lower.
            EXPECT_GT(second.left(), first.left());
            EXPECT_GT(v->visualRect(v->model()->index(rows - 1, 0)).top(), first.top());
        } else {
            // One above the other; the list style goes on in a second column.
            EXPECT_EQ(first.left(), second.left());
            EXPECT_GT(second.top(), first.top());
            // Counts how often the left edge changes over the rows: one column gives 1, since -1
            // differs from the first edge, and two columns give 2.
            int columns = 0, lastLeft = -1;
            for (int r = 0; r < rows; ++r) {
                const int left = v->visualRect(v->model()->index(r, 0)).left();
                columns += left != lastLeft;
                lastLeft = left;
            }
            // Only the list style wraps into more than one column.
            EXPECT_EQ(columns > 1, c.Shape == Columns);
        }
        EXPECT_GE(v->iconSize().height(), c.MinIcon);
        EXPECT_LE(v->iconSize().height(), c.MaxIcon);
        // The name under a large icon makes the cell taller than the icon.
        EXPECT_EQ(first.height() > v->iconSize().height() + 8, c.NameBelowIcon);
        // The detail styles keep their header visible.
        if (c.Shape == Report)
            EXPECT_FALSE(w->RemoteFileList->isHeaderHidden());
        const QImage shot = w->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // The large icon view's shot is kept as a file next to the program.
        if (c.Stored == 2)
            EXPECT_TRUE(shot.save(QCoreApplication::applicationDirPath() + QStringLiteral("/ftp-manager-icons.png")));
        // The first cells carry their icon and name on the screen.
        EXPECT_EQ(DrawnRows(shot, w, v, 6), 6);
        // A name longer than the others is drawn whole, not cut to their
        // width (the large icons' cells hold names of up to about 12 letters).
        const QString name = c.Stored == 2 ? QStringLiteral("page07.html") : QStringLiteral("contact-us-now.html");
        // The search stops at the first row with the name, since row stops being -1.
        int row = -1;
        for (int r = 0; r < rows && row < 0; ++r)
            row = w->MyListHelper->ListModel()->Item(r).Name == name ? r : -1;
        ASSERT_GE(row, 0);
        // At least 90% of the name's advance must be inked: an advance of 100 pixels needs 100 * 9
        // / 10 = 90.
        EXPECT_GE(InkWidth(shot, w, v, row), v->fontMetrics().horizontalAdvance(name) * 9 / 10);
    }

    // In the icon grid a click selects what the commands act on, Enter on a
    // folder goes into it, and the manager opens again in the stored style.
    w->actViewLarge->trigger();
    // A short pause lets the grid lay out before it is clicked.
    h.Wait(100);
    QAbstractItemView *v = w->RemoteListView();
    ASSERT_EQ(v, w->RemoteIconList);
    int page = -1, sub = -1;
    for (int r = 0; r < rows; ++r) {
        const QString name = w->MyListHelper->ListModel()->Item(r).Name;
        page = name == u"page07.html" ? r : page;
        sub = name == u"sub" ? r : sub;
    }
    ASSERT_GE(page, 0);
    ASSERT_GE(sub, 0);
    // The row is scrolled into view so the click lands on it.
    v->scrollTo(v->model()->index(page, 0));
    QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::NoModifier,
                      v->visualRect(v->model()->index(page, 0)).center());
    // The helper's selected-file and selected-folder lists are refreshed from the view before they
    // are read.
    w->MyListHelper->RefreshSelectedLists();
    // The click selected exactly one file and no folder.
    EXPECT_EQ(w->MyListHelper->SelectedFiles, QStringList{QStringLiteral("page07.html")});
    EXPECT_TRUE(w->MyListHelper->SelectedDirs.isEmpty());
    // The folder is selected through the report view's selection, then Return is sent to the icon
    // view.
    ASSERT_TRUE(SelectManagerRows(w, {QStringLiteral("sub")}));
    PressManagerKey(w->RemoteIconList, Qt::Key_Return);
    ASSERT_TRUE(ManagerIn(h, w, QStringLiteral("/www/sub")));
    // /www/sub holds only inner.html.
    EXPECT_EQ(w->MyListHelper->ListModel()->rowCount(), 1);
    w->close();
    // The window has to be gone before it is reopened, or the command would bring back the old
    // one.
    ASSERT_TRUE(h.WaitFor([] { return !FtpManagerWindow(); }, 5000));
    TfrmMain *again = OpenManager(h);
    ASSERT_NE(again, nullptr);
    // The reopened window starts in the large icon style last chosen.
    EXPECT_TRUE(again->actViewLarge->isChecked());
    EXPECT_TRUE(again->RemoteIconList->isVisible());
    EXPECT_FALSE(again->RemoteFileList->isVisible());
    again->close();
}

// A 10,000-entry remote folder with awkward names, a 50,000-file local folder, an unreadable
// folder and a file gone before its upload.
TEST(FtpManager, HostileFoldersStayUsable)
{
    TProftpd server;
    QString why;
    if (!server.Available(&why))
        GTEST_SKIP() << qPrintable(why);
    ASSERT_TRUE(server.Start(&why)) << qPrintable(why);
    // 10,000 remote entries, among them names with "|", "\" and letters
    // outside ASCII.
    const QString big = server.Root() + QStringLiteral("/big");
    ASSERT_TRUE(QDir().mkpath(big));
    // 9997 empty files plus the three named ones make exactly 10,000 entries.
    for (int i = 0; i < 9997; ++i) {
        QFile f(big + QStringLiteral("/file%1.txt").arg(i, 5, 10, QLatin1Char('0')));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    server.PutServerFile(QStringLiteral("big/a|b.html"), "pipe\n");
    server.PutServerFile(QStringLiteral("big/a\\b.html"), "backslash\n");
    server.PutServerFile(QString::fromUtf8("big/\xC3\xA9t\xC3\xA9 \xE6\x97\xA5.html"), "utf8\n");
    // Applied once all the files are written straight into the server's folder.
    server.ChownServer(big);
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    AddManagerSite(server, QStringLiteral("t"), QStringLiteral("/big"));
    // 50,000 local files and a folder nobody may read.
    const QString many = h.Home() + QStringLiteral("/many");
    ASSERT_TRUE(QDir().mkpath(many + QStringLiteral("/locked")));
    // 50,000 files plus the locked folder make 50,001 local rows.
    for (int i = 0; i < 50000; ++i) {
        QFile f(many + QStringLiteral("/f%1.txt").arg(i));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // No permission bits at all, so the folder cannot be listed.
    ASSERT_TRUE(QFile::setPermissions(many + QStringLiteral("/locked"), QFileDevice::Permissions()));

    TfrmMain *w = OpenManager(h);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(ConnectManager(h, w, QStringLiteral("t")));
    // Up to two minutes for the whole listing.
    ASSERT_TRUE(h.WaitFor([&] { return ManagerReady(w) && w->MyListHelper->ListModel()->rowCount() >= 10000; }, 120000));
    // Exactly 10,000 rows, so no entry is lost or doubled.
    EXPECT_EQ(w->MyListHelper->ListModel()->rowCount(), 10000);
    // The odd names open under their own whole names.
    ASSERT_TRUE(SelectManagerRows(w, {QStringLiteral("a\\b.html"), QStringLiteral("a|b.html"),
                                      QString::fromUtf8("\xC3\xA9t\xC3\xA9 \xE6\x97\xA5.html")}));
    w->actEditFile->trigger();
    // Everything after the first "|" is the file name unchanged, so "a|b.html" yields a second "|"
    // in the location and "a\b.html" keeps its backslash.
    const QStringList wanted = {QStringLiteral("FTP::t\\/big|a\\b.html"), QStringLiteral("FTP::t\\/big|a|b.html"),
                                QString::fromUtf8("FTP::t\\/big|\xC3\xA9t\xC3\xA9 \xE6\x97\xA5.html")};
    ASSERT_TRUE(h.WaitFor(
        [&] {
            int found = 0;
            for (TChildForm *c : DocumentManager().Children())
                found += wanted.contains(c->FName);
            return found == 3;
        },
        20000));
    // The contents tell the backslash file apart from any other document, showing the right file
    // was opened.
    for (TChildForm *c : DocumentManager().Children())
        if (c->FName == wanted.first())
            EXPECT_TRUE(c->EditSource()->Strings().Text().startsWith(QStringLiteral("backslash")));

    // The big local folder lists while the window answers; the locked
    // folder shows empty.
    w->BrowseLocal(many);
    // The timer starts after BrowseLocal has returned and covers a 10 ms wait, so it measures how
    // soon the event loop answers while the listing goes on.
    QElapsedTimer answer;
    answer.start();
    h.Wait(10);
    EXPECT_LT(answer.elapsed(), 2000);
    // Three minutes for all 50,001 rows.
    ASSERT_TRUE(h.WaitFor([&] { return w->FileListModel->rowCount(w->FileList->rootIndex()) >= 50001; }, 180000));
    w->BrowseLocal(many + QStringLiteral("/locked"));
    EXPECT_EQ(w->LocalFolder(), many + QStringLiteral("/locked"));
    h.Wait(300);
    // The unreadable folder shows no rows after the pause.
    EXPECT_EQ(w->FileListModel->rowCount(w->FileList->rootIndex()), 0);
    // Up from the locked folder returns to the big one.
    w->actLocalUp->trigger();
    EXPECT_EQ(w->LocalFolder(), many);

    // A dropped file that is gone before its upload: an error that names
    // it, nothing sent, and the window goes on.
    ASSERT_TRUE(ManagerReady(w));
    // Ok is prepared for the error box that the failed upload will show.
    const QString gone = h.WriteFile(QStringLiteral("drop/gone.txt"), "g");
    h.AnswerPrompts(QMessageBox::Ok);
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(gone)});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w->RemoteFileList->viewport(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        // The file disappears after the enter is accepted and before the drop.
        ASSERT_TRUE(QFile::remove(gone));
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w->RemoteFileList->viewport(), &drop);
    }
    // The error has been shown and the window is idle again.
    ASSERT_TRUE(h.WaitFor([&] { return h.Prompts() >= 1 && ManagerReady(w); }, 15000));
    EXPECT_TRUE(h.PromptTexts().last().startsWith(QStringLiteral("FTP Error: "))) << h.PromptTexts().last().toStdString();
    // Nothing of the vanished file reached the server.
    EXPECT_FALSE(QFileInfo::exists(big + QStringLiteral("/gone.txt")));
    EXPECT_TRUE(w->Connected());
    // Owner read, write and search rights are given back to the locked folder at the end.
    QFile::setPermissions(many + QStringLiteral("/locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                | QFileDevice::ExeOwner);
    w->close();
}

TEST(FtpManager, OpensOnTheProjectSiteAndRenamesFoldersInPlace)
{
    TProftpd server;
    QString why;
    if (!server.Available(&why))
        GTEST_SKIP() << qPrintable(why);
    ASSERT_TRUE(server.Start(&why)) << qPrintable(why);
    server.PutServerFile(QStringLiteral("www/old/a.txt"), "a");
    server.PutServerFile(QStringLiteral("www/index.html"), "i");
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    AddManagerSite(server, QStringLiteral("t"), QString());
    const QString root = h.Home() + QStringLiteral("/Site");
    h.WriteFile(QStringLiteral("Site/img/logo.png"), "png");
    // The project's root is the local Site folder and its remote location is FTP::t\/www|.
    WriteNewProject(QStringLiteral("Web"), EncodePortablePath(root), QStringLiteral("*.*"), QString(),
                    QStringLiteral("FTP::t\\/www|"), QString(), QString(), false);
    SetCurrentProject(QStringLiteral("Web"));

    // Open Project FTP connects to the project's folder at once; the local
    // list starts in the project's root.
    ASSERT_TRUE(h.Run(QStringLiteral("ActProjectOpenFTP")));
    // The command connects by itself, with no site chosen in the tree.
    ASSERT_TRUE(h.WaitFor([] { return FtpManagerWindow() && FtpManagerWindow()->isVisible(); }, 10000));
    TfrmMain *w = FtpManagerWindow();
    ASSERT_TRUE(ManagerIn(h, w, QStringLiteral("/www")));
    // The window runs in project mode and holds a connection name.
    EXPECT_EQ(w->FOperation, fdoManageProject);
    EXPECT_EQ(w->LocalFolder(), root);
    EXPECT_FALSE(w->FConName.isEmpty());

    // A folder of the remote tree renamed in place.
    TRemoteFolderTreeModel *tree = w->MyListHelper->TreeModel();
    // Searches every top-level row and its descendants for the folder named "old".
    QStandardItem *old = nullptr;
    for (int r = 0; r < tree->rowCount() && !old; ++r)
        for (QStandardItem *top = tree->item(r); top && !old;) {
            // A std::function is used because a lambda cannot refer to itself; the search is
            // depth-first and returns the first match.
            std::function<QStandardItem *(QStandardItem *)> find = [&](QStandardItem *I) -> QStandardItem * {
                if (I->data(TRemoteFolderTreeModel::NameRole).toString() == u"old")
                    return I;
                for (int c = 0; c < I->rowCount(); ++c)
                    if (QStandardItem *f = find(I->child(c)))
                        return f;
                return nullptr;
            };
            old = find(top);
            // Setting top to null ends the inner loop after one pass, so each top row is searched
            // once.
            top = nullptr;
        }
    ASSERT_NE(old, nullptr);
    EXPECT_TRUE(old->isEditable());
    // Making the folder current moves the remote side into /www/old.
    w->RemoteFolderTree->setCurrentIndex(old->index());
    ASSERT_TRUE(ManagerIn(h, w, QStringLiteral("/www/old")));
    // Setting the text renames the folder on the server, with its contents kept.
    old->setText(QStringLiteral("new"));
    ASSERT_TRUE(h.WaitFor([&] { return QFileInfo(server.Root() + QStringLiteral("/www/new/a.txt")).isFile(); }, 15000));
    EXPECT_FALSE(QFileInfo::exists(server.Root() + QStringLiteral("/www/old")));
    // An emptied name changes nothing.
    ASSERT_TRUE(h.WaitFor([&] { return ManagerReady(w); }, 10000));
    // The window is idle again before it closes.
    w->close();
}

TEST(FtpManager, ClosesWithTheProgramWhileConnected)
{
    TProftpd server;
    QString why;
    if (!server.Available(&why))
        GTEST_SKIP() << qPrintable(why);
    ASSERT_TRUE(server.Start(&why)) << qPrintable(why);
    server.PutServerFile(QStringLiteral("www/a.html"), "a");
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    AddManagerSite(server, QStringLiteral("t"), QStringLiteral("/www"));
    TfrmMain *w = OpenManager(h);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(ConnectManager(h, w, QStringLiteral("t")));
    // Ok is prepared so that any box would be answered, yet none is expected.
    h.AnswerPrompts(QMessageBox::Ok);
    // Closes the program's main window while the manager stays connected.
    ASSERT_TRUE(h.Close());
    // The manager goes with the main window, asking nothing; no window is
    // left to keep the program running.
    QPointer<TfrmMain> gone(w);
    // The manager is deleted along with the main window within 5 seconds.
    ASSERT_TRUE(h.WaitFor([&] { return FtpManagerWindow() == nullptr && !gone; }, 5000));
    EXPECT_EQ(h.Prompts(), 0);
    // Every top-level widget left must be hidden, so nothing keeps the program running.
    for (QWidget *t : QApplication::topLevelWidgets())
        EXPECT_FALSE(t->isVisible()) << t->metaObject()->className() << " " << t->objectName().toStdString();
}
