// The File Explorer's FTP page in the real program against a real FTP
// server: a stored site connected from the site tree, remote files opened
// as documents and saved back byte for byte, a name holding "\" kept whole,
// the revert question, remote items dragged into documents, and closing the
// program while connected.
#include "programharness.h"

#include "easyeditwidget.h"
#include "mainform.h"

#include "childform.h"
#include "constants.h"
#include "editorevents.h"
#include "filepanel.h"
#include "filepanelftp.h"
#include "ftpsettings.h"
#include "ftpsitedialogs.h"
#include "ftpthread.h"
#include "remotelocation.h"
#include "paths.h"
#include "remotedragdata.h"
#include "remotelistviews.h"
#include "remotetestservers.h"
#include "transferwindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QFile>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Reads a file straight from the server's disk; a file that cannot be opened yields the text
// "<missing>", so a byte comparison against expected content fails visibly instead of matching an
// empty result.
QByteArray ServerFileBytes(const QString &Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Opens the File Explorer through its action, waits up to 3 seconds for the panel to be visible,
// then switches it to its FTP page. The panel is returned even when the wait timed out; only a
// failed action or an absent instance gives null.
TpnFilex *ShowFtpPage(TProgramHarness &H)
{
    if (!H.Run(QStringLiteral("ActFileExplorer")))
        return nullptr;
    H.WaitFor([] { return TpnFilex::Instance() && TpnFilex::Instance()->isVisible(); }, 3000);
    TpnFilex *p = TpnFilex::Instance();
    if (p)
        p->btnFtp->trigger();
    return p;
}

// Builds an FTP (not SFTP) site entry for this server, starting in Dir, and appends it to the
// global site list. A page lists it only after its site tree is rebuilt with RefreshFtpSiteList.
void AddSite(const TProftpd &Server, const QString &Name, const QString &Dir)
{
    TFtpSite site = Server.Site(Name, fstFTP);
    site.InitialDir = Dir;
    FtpSettings.FtpSites << site;
}

// Connects the page to the stored site Name and waits for its listing.
bool ConnectTo(TProgramHarness &H, TFilexFtpPage *Page, const QString &Name)
{
    // Rebuilding the tree first makes sites added since the page was shown appear under the sites
    // root.
    Page->RefreshFtpSiteList(true);
    QTreeWidgetItem *root = SiteTreeSitesRoot(Page->lvConnections);
    if (!root)
        return false;
    // Every child with the matching name is made current and selected, so with duplicate names the
    // last one ends up current.
    for (int i = 0; i < root->childCount(); ++i)
        if (root->child(i)->text(0) == Name) {
            Page->lvConnections->setCurrentItem(root->child(i));
            root->child(i)->setSelected(true);
        }
    // The connect action stays disabled when no site row is current, for instance when Name
    // matched nothing, so this reports failure at once instead of waiting.
    if (!Page->actConnect->isEnabled())
        return false;
    // The wait below covers the whole sequence, for up to 15 seconds: logged in, a non-empty
    // listing, downloads allowed again, no stop possible, shell drops accepted and no command
    // queued in the worker.
    Page->actConnect->trigger();
    // Connected, listed, and ready for the next command.
    return H.WaitFor([&] { return Page->Connected() && Page->MyListHelper->ListModel()->rowCount() > 0
                                  && Page->actDownload->isEnabled() && !Page->actStop->isEnabled()
                                  && Page->FAcceptShellDrops && Page->MyFtp->PendingCommand() == fcNone; },
                     15000);
}

// Selects the list's row named Name (only it).
bool SelectRemote(TFilexFtpPage *Page, const QString &Name)
{
    // Only the first row with that exact name is used; false when no row has it.
    TRemoteFileListModel *m = Page->MyListHelper->ListModel();
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->Item(r).Name == Name) {
            // ClearAndSelect drops any earlier selection, and the current index is moved to the
            // same row, so selection-based and current-row-based actions see one item.
            const QModelIndex i = m->index(r, 0);
            Page->RemoteFileList->selectionModel()->select(
                i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            Page->RemoteFileList->setCurrentIndex(i);
            return true;
        }
    return false;
}

// Opens the selected remote file and waits until the active document carries the expected location
// as its name and the download action is enabled again, meaning the worker is idle.
bool OpenRemote(TProgramHarness &H, TFilexFtpPage *Page, const QString &Name, const QString &Location)
{
    if (!SelectRemote(Page, Name))
        return false;
    Page->actOpenSelected->trigger();
    return H.WaitFor([&] { return H.Active() && H.Active()->FName == Location && Page->actDownload->isEnabled(); },
                     15000);
}

// Types at the very start of the document, then saves and waits for the upload to finish.
bool SaveEdited(TProgramHarness &H, const QString &Typed)
{
    H.SetCaret(0, 0);
    H.Type(Typed);
    // With nothing to type, a "Z" typed and erased leaves the text unchanged but marks the
    // document modified, so the save below still runs and writes the untouched content back.
    if (Typed.isEmpty()) {
        H.Type(QStringLiteral("Z"));
        H.Key(Qt::Key_Backspace);
    }
    // Fails at once if the document is not modified or the save action refuses to run.
    if (!H.Modified() || !H.Run(QStringLiteral("ActFileSave")))
        return false;
    // Done once every transfer window has closed and the document is no longer modified; uploads
    // get up to 20 seconds.
    return H.WaitFor([&] { return TransferWindowCount() == 0 && !H.Modified(); }, 20000);
}

} // namespace

// Each file kind is checked for a round trip: opened unmodified, text as expected, saved back
// unchanged, bytes on the server identical.
TEST(FilePanelFtp, OpensRemoteFilesAsTheyAreAndSavesThemUnderTheirOwnNames)
{
    TProftpd server;
    QString why;
    // Without a usable FTP server on this machine the test is skipped with the reason, not failed.
    if (!server.Available(&why))
        GTEST_SKIP() << qPrintable(why);
    ASSERT_TRUE(server.Start(&why)) << qPrintable(why);
    // The wide file starts with the two-byte UTF-16 little-endian byte order mark; each source
    // byte is then followed by a zero byte, so 0xE9 becomes the character é in the expected text.
    QByteArray wide("\xFF\xFE", 2);
    for (char c : QByteArray("one\r\ntwo \xE9\r\n"))
        wide += c, wide += '\0';
    // The bytes on the server and the document text they make.
    struct File { QString name; QByteArray bytes; QString text; } files[] = {
        {QStringLiteral("lf.html"), "<p>one</p>\n<p>two</p>\n", QStringLiteral("<p>one</p>\n<p>two</p>\n")},
        {QStringLiteral("crlf.txt"), "one\r\ntwo\r\n", QStringLiteral("one\r\ntwo\r\n")},
        {QStringLiteral("nofinal.css"), "p { color: red }\nb {}", QStringLiteral("p { color: red }\nb {}")},
        {QStringLiteral("wide.txt"), wide, QStringLiteral("one\r\ntwo \u00E9\r\n")},
    };
    for (const File &f : files)
        server.PutServerFile(QStringLiteral("www/") + f.name, f.bytes);
    // "b.html" sits next to "a\b.html" so that a name wrongly cut at the backslash would read or
    // overwrite a different, known file.
    server.PutServerFile(QStringLiteral("www/a\\b.html"), "<p>backslash</p>\n");
    server.PutServerFile(QStringLiteral("www/b.html"), "<p>other</p>\n");

    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    // The site is named "t" and starts in /www, which is where all the files above were put.
    AddSite(server, QStringLiteral("t"), QStringLiteral("/www"));
    TpnFilex *panel = ShowFtpPage(h);
    ASSERT_NE(panel, nullptr);
    TFilexFtpPage *page = panel->FtpPage;
    ASSERT_TRUE(page->isVisible());
    // Giving the main window focus here is what makes the later focus check meaningful.
    h.Window().activateWindow();
    ASSERT_TRUE(ConnectTo(h, page, QStringLiteral("t")));
    // Once connected, the page shows the remote list in place of the site tree.
    EXPECT_TRUE(page->RemoteFileList->isVisible());
    EXPECT_FALSE(page->lvConnections->isVisible());

    // Every kind of file comes in as it is and goes back byte for byte.
    for (const File &f : files) {
        // A remote document's name is "FTP::", the site name, a backslash, the remote folder, a
        // bar and the file name; for example FTP::t\/www|lf.html.
        const QString location = QStringLiteral("FTP::t\\/www|") + f.name;
        ASSERT_TRUE(OpenRemote(h, page, f.name, location)) << qPrintable(f.name);
        EXPECT_FALSE(h.Modified()) << qPrintable(f.name);
        // The harness reads the lines each with its break: one more than
        // the file holds, never two.
        const QString brk = f.text.contains(u'\r') ? QStringLiteral("\r\n") : QStringLiteral("\n");
        // The expected text is the file's text plus one line break of the file's own kind, CRLF
        // when the file holds a carriage return, LF otherwise; for nofinal.css that is its text
        // plus "\n".
        EXPECT_EQ(h.Text(), f.text + brk) << qPrintable(f.name);
        // An empty string saves the document without changing its text, so the server bytes must
        // equal the originals exactly, including the byte order mark and missing final break.
        ASSERT_TRUE(SaveEdited(h, QString())) << qPrintable(f.name);
        EXPECT_EQ(ServerFileBytes(server.Root() + QStringLiteral("/www/") + f.name), f.bytes) << qPrintable(f.name);
    }
    // The keyboard stays in the new document although the worker reports
    // ready right after the download.
    h.Wait(500);
    // Either the editor or its viewport may hold focus; anything else means the panel took the
    // keyboard back after the download.
    QWidget *focused = h.Window().focusWidget();
    EXPECT_TRUE(focused == h.Editor() || focused == h.Editor()->viewport())
        << (focused ? qPrintable(focused->objectName()) : "none");

    // A name holding "\" is one name: the document is named after it and
    // saving writes that file, not "b.html".
    const QString backslash = QStringLiteral("FTP::t\\/www|a\\b.html");
    // Opening by the whole name must give the document that exact location, backslash included.
    ASSERT_TRUE(OpenRemote(h, page, QStringLiteral("a\\b.html"), backslash));
    EXPECT_TRUE(h.Text().contains(QStringLiteral("backslash")));
    ASSERT_TRUE(SaveEdited(h, QStringLiteral("X")));
    // The prepended "X" must land in "a\b.html" while "b.html" keeps its original bytes.
    EXPECT_EQ(ServerFileBytes(server.Root() + QStringLiteral("/www/a\\b.html")), QByteArray("X<p>backslash</p>\n"));
    EXPECT_EQ(ServerFileBytes(server.Root() + QStringLiteral("/www/b.html")), QByteArray("<p>other</p>\n"));

    // Opening an open file again asks; No keeps the document's text.
    h.Type(QStringLiteral("kept "));
    const QString edited = h.Text();
    h.AnswerPrompts(QMessageBox::No);
    ASSERT_TRUE(SelectRemote(page, QStringLiteral("a\\b.html")));
    page->actOpenSelected->trigger();
    // The open counts as finished when the one question was asked and the worker is idle again.
    ASSERT_TRUE(h.WaitFor([&] { return h.Prompts() == 1 && page->actDownload->isEnabled(); }, 15000));
    EXPECT_EQ(h.PromptTexts().value(0),
              QStringLiteral("File ") + DisplayPathName(backslash)
                  + QStringLiteral(" is already open. Do you want to revert to the remote version of the file?"));
    EXPECT_EQ(h.Text(), edited);
    EXPECT_EQ(h.Active()->FName, backslash);

    // Disconnect: back to the site list.
    page->actDisconnect->trigger();
    ASSERT_TRUE(h.WaitFor([&] { return !page->Connected() && page->lvConnections->isVisible(); }, 10000));
    EXPECT_FALSE(page->actOpenSelected->isEnabled());
    EXPECT_FALSE(page->actDisconnect->isEnabled());
    // The document still holds the unsaved "kept " edit; No is answered in advance for any
    // question raised on close.
    h.AnswerPrompts(QMessageBox::No);
    EXPECT_TRUE(h.Close());
}

// Drops of remote list rows and of a remote tree folder are checked for the exact text they
// insert, then the program is closed while still connected.
TEST(FilePanelFtp, RemoteItemsDroppedOnDocumentsAndClosingWhileConnected)
{
    TProftpd server;
    QString why;
    if (!server.Available(&why))
        GTEST_SKIP() << qPrintable(why);
    ASSERT_TRUE(server.Start(&why)) << qPrintable(why);
    server.PutServerFile(QStringLiteral("www/img/logo.gif"), "GIF89a");
    server.PutServerFile(QStringLiteral("www/img/photo.jpeg"), "jpeg");

    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    // The site starts in /www/img, so the list shows the two image files directly.
    AddSite(server, QStringLiteral("t"), QStringLiteral("/www/img"));
    const QString html = h.WriteFile(QStringLiteral("page.html"), "<!DOCTYPE html>\n<p></p>\n");
    const QString script = h.WriteFile(QStringLiteral("app.js"), "x();\n");
    TpnFilex *panel = ShowFtpPage(h);
    ASSERT_NE(panel, nullptr);
    TFilexFtpPage *page = panel->FtpPage;
    ASSERT_TRUE(ConnectTo(h, page, QStringLiteral("t")));

    // Each row pairs a document with a remote item and the exact text a drop must insert there.
    struct Row { QString doc, item, inserted; } rows[] = {
        {html, QStringLiteral("logo.gif"), QStringLiteral("<img src=\"logo.gif\" alt=\"\">")},
        // Not an image reference in a script, nor for a JPEG.
        {script, QStringLiteral("logo.gif"), QStringLiteral("logo.gif")},
        {html, QStringLiteral("photo.jpeg"), QStringLiteral("photo.jpeg")},
    };
    // This is the MIME type Qt item views use for dragged rows; the hook takes the item from the
    // source view's selection rather than from this payload.
    QMimeData data;
    data.setData(QStringLiteral("application/x-qabstractitemmodeldatalist"), QByteArray("x"));
    for (const Row &r : rows) {
        ASSERT_TRUE(h.Open(r.doc));
        ASSERT_TRUE(SelectRemote(page, r.item)) << qPrintable(r.item);
        h.SetCaret(0, 1);
        const QString before = h.Text();
        // Both calls must return true; because the length difference must equal the expected text,
        // the first call, made with false, inserts nothing.
        EXPECT_TRUE(PanelDragDropHook(&data, page->RemoteFileList, false, h.Active()));
        EXPECT_TRUE(PanelDragDropHook(&data, page->RemoteFileList, true, h.Active()));
        EXPECT_EQ(h.Text().size() - before.size(), r.inserted.size()) << qPrintable(h.Text());
        EXPECT_TRUE(h.Text().contains(r.inserted)) << qPrintable(h.Text());
        h.Run(QStringLiteral("ActUndo"));
    }
    // A folder of the tree goes in as its absolute remote path.
    QAbstractItemModel *tree = page->RemoteFolderTree->model();
    // Follows only the first child at each level until the node whose path is "/www/img/", with
    // its trailing slash; an invalid index ends the walk without a match.
    QModelIndex node = tree->index(0, 0);
    while (node.isValid() && node.data(TRemoteFolderTreeModel::PathRole).toString() != u"/www/img/")
        node = tree->rowCount(node) ? tree->index(0, 0, node) : QModelIndex();
    ASSERT_TRUE(node.isValid());
    page->RemoteFolderTree->setCurrentIndex(node);
    // Choosing the folder starts work in the worker; waiting for the download action keeps the
    // drop from racing it.
    ASSERT_TRUE(h.WaitFor([&] { return page->actDownload->isEnabled(); }, 5000));
    ASSERT_TRUE(h.Open(script));
    h.SetCaret(0, 1);
    // A tree folder is dropped with the final call alone and must put in its absolute remote path.
    EXPECT_TRUE(PanelDragDropHook(&data, page->RemoteFolderTree, true, h.Active()));
    EXPECT_TRUE(h.Text().contains(QStringLiteral("/www/img"))) << qPrintable(h.Text());
    h.Run(QStringLiteral("ActUndo"));

    // Closing while connected shows no message from the page.
    h.AnswerPrompts(QMessageBox::Ok);
    ASSERT_TRUE(page->Connected());
    EXPECT_TRUE(h.Close());
    EXPECT_EQ(h.Prompts(), 0) << qPrintable(h.PromptTexts().join(u'|'));
}

namespace {

// Remembers the last child made for a view: the drag it starts is one.
class TPanelDragCatcher : public QObject
{
public:
    // Installs itself on the view and writes into the caller's pointer, which must outlive this
    // object; removal in the destructor is skipped if the view is already gone.
    TPanelDragCatcher(QObject *View, QPointer<QObject> &Caught) : FView(View), FCaught(Caught)
    {
        View->installEventFilter(this);
    }
    ~TPanelDragCatcher() override
    {
        if (FView)
            FView->removeEventFilter(this);
    }
    // The child is kept as a plain QObject because it is not yet of its final type when announced;
    // the caller casts it only after the event returns.
    bool eventFilter(QObject *, QEvent *Event) override
    {
        // (The child is announced while it is still being made.)
        if (Event->type() == QEvent::ChildAdded)
            FCaught = static_cast<QChildEvent *>(Event)->child();
        // Returning false lets every event reach the view unchanged.
        return false;
    }

private:
    QPointer<QObject> FView;
    // A reference to the caller's pointer, so the caught child is visible there without a getter.
    QPointer<QObject> &FCaught;
};

} // namespace

// Remote items dragged from the panel's list into other programs: file URLs
// of local copies, downloaded by the panel's worker when asked for.
TEST(FilePanelFtp, ListItemsDragOutAsLocalCopies)
{
    // Checks that a drag out of the remote list offers URLs, that asking for them downloads
    // byte-exact copies including a nested folder, and that a failed download yields no URLs and a
    // later message.
    TProftpd server;
    QString why;
    if (!server.Available(&why))
        GTEST_SKIP() << qPrintable(why);
    ASSERT_TRUE(server.Start(&why)) << qPrintable(why);
    // The logo is 50000 generated bytes, large enough to need more than a trivial transfer; the
    // CSS file sits two folders deep.
    const QByteArray logo = PatternBytes(50000, 2), nested("a { }\n");
    server.PutServerFile(QStringLiteral("www/logo.gif"), logo);
    server.PutServerFile(QStringLiteral("www/css/inner/site.css"), nested);
    server.PutServerFile(QStringLiteral("www/gone.txt"), "x\n");
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    AddSite(server, QStringLiteral("t"), QStringLiteral("/www"));
    TpnFilex *panel = ShowFtpPage(h);
    ASSERT_NE(panel, nullptr);
    TFilexFtpPage *page = panel->FtpPage;
    ASSERT_TRUE(ConnectTo(h, page, QStringLiteral("t")));
    // The same idle condition ConnectTo waits for, reused between steps so each one starts with
    // the worker free.
    auto ready = [&] {
        return h.WaitFor([&] { return page->actDownload->isEnabled() && !page->actStop->isEnabled()
                                      && page->FAcceptShellDrops && page->MyFtp->PendingCommand() == fcNone; },
                         15000);
    };

    // A press on a row and moves with the button down start a drag that
    // offers file URLs.
    ASSERT_TRUE(SelectRemote(page, QStringLiteral("logo.gif")));
    {
        // The press goes to the viewport at the centre of the logo row, in viewport coordinates
        // with the matching global position.
        QWidget *vp = page->RemoteFileList->viewport();
        const QPoint at = page->RemoteFileList->visualRect(page->RemoteFileList->currentIndex()).center();
        QPointer<QObject> child;
        TPanelDragCatcher catcher(page->RemoteFileList, child);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), vp->mapToGlobal(QPointF(at)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &press);
        // Selecting again after the press makes the selection exactly logo.gif before any move can
        // start a drag.
        ASSERT_TRUE(SelectRemote(page, QStringLiteral("logo.gif")));
        QPointer<QDrag> started;
        // Up to six moves of 3 pixels diagonally each, so the pointer travels 3, 6 and so on up to
        // 18 pixels, stopping as soon as the caught child turns out to be a drag.
        for (int i = 1; i <= 6 && !started; ++i) {
            const QPoint to = at + QPoint(3 * i, 3 * i);
            QMouseEvent move(QEvent::MouseMove, QPointF(to), vp->mapToGlobal(QPointF(to)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(vp, &move);
            started = qobject_cast<QDrag *>(child.data());
        }
        ASSERT_TRUE(started);
        ASSERT_NE(started->mimeData(), nullptr);
        EXPECT_TRUE(started->mimeData()->hasUrls());
    }
    ASSERT_TRUE(ready());

    // The copies arrive byte for byte, a folder with everything in it.
    ASSERT_TRUE(SelectRemote(page, QStringLiteral("logo.gif")));
    const QModelIndex css = [&] {
        TRemoteFileListModel *m = page->MyListHelper->ListModel();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->Item(r).Name == u"css")
                return m->index(r, 0);
        return QModelIndex();
    }();
    ASSERT_TRUE(css.isValid());
    // Select adds the css folder while logo.gif stays selected, so two URLs are expected.
    page->RemoteFileList->selectionModel()->select(css, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The drag data is owned here; reading its URLs is what makes the worker download the copies.
    std::unique_ptr<TRemoteDragData> data(page->NewRemoteDragData());
    ASSERT_NE(data, nullptr);
    const QList<QUrl> urls = data->urls();
    ASSERT_EQ(urls.size(), 2) << qPrintable(data->Error());
    // Both copies are expected in one folder, the parent of the first URL's local file, with the
    // css folder copied along with everything below it.
    const QString copies = QFileInfo(urls.first().toLocalFile()).absolutePath();
    EXPECT_EQ(ServerFileBytes(copies + QStringLiteral("/logo.gif")), logo);
    EXPECT_EQ(ServerFileBytes(copies + QStringLiteral("/css/inner/site.css")), nested);
    ASSERT_TRUE(ready());

    // A file gone from the server: nothing offered, the error names it, and
    // the page says it once the target has its (empty) answer.
    h.AnswerPrompts(QMessageBox::Ok);
    ASSERT_TRUE(SelectRemote(page, QStringLiteral("gone.txt")));
    // The drag data is made while gone.txt still exists; the file is removed before its URLs are
    // asked for, so only the download fails.
    std::unique_ptr<TRemoteDragData> failed(page->NewRemoteDragData());
    ASSERT_NE(failed, nullptr);
    ASSERT_TRUE(QFile::remove(server.Root() + QStringLiteral("/www/gone.txt")));
    EXPECT_TRUE(failed->urls().isEmpty());
    EXPECT_TRUE(failed->Error().contains(QStringLiteral("gone.txt"))) << qPrintable(failed->Error());
    // The message is not shown while the URLs are being answered; it must appear within 5 seconds
    // afterwards.
    EXPECT_EQ(h.Prompts(), 0);
    ASSERT_TRUE(h.WaitFor([&] { return h.Prompts() == 1; }, 5000));
    EXPECT_EQ(h.PromptTexts().value(0), QStringLiteral("FTP Error: \"gone.txt\" could not be downloaded."));
    ASSERT_TRUE(ready());
}

TEST(FilePanelFtp, ShellDropsUploadAndDuplicateLeavesNoTemporaryFile)
{
    TProftpd server;
    QString why;
    if (!server.Available(&why))
        GTEST_SKIP() << qPrintable(why);
    ASSERT_TRUE(server.Start(&why)) << qPrintable(why);
    // CRLF content checks that the duplicate keeps line breaks byte for byte.
    server.PutServerFile(QStringLiteral("www/index.html"), "<p>home</p>\r\n");

    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    AddSite(server, QStringLiteral("t"), QStringLiteral("/www"));
    const QString a = h.WriteFile(QStringLiteral("up/a.css"), "p{}\n");
    // A name with a space checks that local names are kept whole on upload.
    const QString b = h.WriteFile(QStringLiteral("up/b b.js"), "x();\n");
    h.WriteFile(QStringLiteral("up/sub/c.txt"), "c\n");
    TpnFilex *panel = ShowFtpPage(h);
    ASSERT_NE(panel, nullptr);
    TFilexFtpPage *page = panel->FtpPage;
    ASSERT_TRUE(ConnectTo(h, page, QStringLiteral("t")));

    // Sends a drag-enter and then a drop carrying local file URLs to the list's viewport at point
    // (20, 20) with a copy action; true only when both events were accepted.
    const auto drop = [&](const QStringList &Paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString &p : Paths)
            urls << QUrl::fromLocalFile(p);
        data.setUrls(urls);
        QWidget *target = page->RemoteFileList->viewport();
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent dropped(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
        return enter.isAccepted() && dropped.isAccepted();
    };
    // Files from the file manager go up under their own names.
    ASSERT_TRUE(drop({a, b}));
    // Waits for the second file, then checks the first one as well.
    ASSERT_TRUE(h.WaitFor([&] { return ServerFileBytes(server.Root() + QStringLiteral("/www/b b.js")) == "x();\n"; },
                          15000));
    EXPECT_EQ(ServerFileBytes(server.Root() + QStringLiteral("/www/a.css")), QByteArray("p{}\n"));

    // A folder among them opens the publish dialog; cancelled, nothing goes up.
    QString shown;
    // The next dialog's class name is recorded and the dialog is rejected, which cancels the
    // upload of the folder and its companion file.
    TProgramHarness::AnswerNextDialog([&](QWidget *Dialog) {
        shown = QString::fromLatin1(Dialog->metaObject()->className());
        static_cast<QDialog *>(Dialog)->reject();
    });
    ASSERT_TRUE(h.WaitFor([&] { return page->actDownload->isEnabled(); }, 10000));
    // Including a folder in the drop must open a dialog instead of uploading straight away.
    EXPECT_TRUE(drop({h.Path(QStringLiteral("up/sub")), a}));
    ASSERT_TRUE(h.WaitFor([&] { return !shown.isEmpty(); }, 5000));
    // A short pause gives a wrongly started upload time to create the folder before its absence is
    // checked.
    h.Wait(300);
    EXPECT_FALSE(QFileInfo::exists(server.Root() + QStringLiteral("/www/sub")));

    // Duplicate: the copy arrives byte for byte and its temporary file goes.
    ASSERT_TRUE(SelectRemote(page, QStringLiteral("index.html")));
    // The duplicate dialog must be a move dialog; its destination is set to /www/copy.html and
    // confirmed.
    TProgramHarness::AnswerNextDialog([](QWidget *Dialog) {
        auto *f = qobject_cast<TfrmMove *>(Dialog);
        ASSERT_NE(f, nullptr);
        f->edMoveTo->setEditText(QStringLiteral("/www/copy.html"));
        f->btnOK->click();
    });
    page->actDuplicate->trigger();
    // The temporary file's name is read right after the action, while the copy is still in
    // progress.
    const QString temporary = page->TempFtpFileNameForCopy;
    ASSERT_FALSE(temporary.isEmpty());
    ASSERT_TRUE(h.WaitFor(
        [&] { return ServerFileBytes(server.Root() + QStringLiteral("/www/copy.html")) == "<p>home</p>\r\n"; }, 15000));
    // The name is cleared once the copy is done, and the file it named must be gone from disk.
    ASSERT_TRUE(h.WaitFor([&] { return page->TempFtpFileNameForCopy.isEmpty(); }, 5000));
    EXPECT_FALSE(QFileInfo::exists(temporary)) << qPrintable(temporary);
    h.AnswerPrompts(QMessageBox::Ok);
    EXPECT_TRUE(h.Close());
}

// Freezes the server's session processes and checks that disconnecting still returns to the site
// tree, taking between 2.5 and 8 seconds.
TEST(FilePanelFtp, DisconnectFromAServerThatStoppedAnsweringEndsWithinSeconds)
{
    TProftpd server;
    QString why;
    if (!server.Available(&why))
        GTEST_SKIP() << qPrintable(why);
    ASSERT_TRUE(server.Start(&why)) << qPrintable(why);
    server.PutServerFile(QStringLiteral("www/index.html"), "<p>home</p>\n");

    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    AddSite(server, QStringLiteral("t"), QStringLiteral("/www"));
    TpnFilex *panel = ShowFtpPage(h);
    ASSERT_NE(panel, nullptr);
    TFilexFtpPage *page = panel->FtpPage;
    ASSERT_TRUE(ConnectTo(h, page, QStringLiteral("t")));

    // The session process of our connection stops answering.
    const QString master =
        QString::fromLatin1(ServerFileBytes(QFileInfo(server.Root()).absolutePath() + QStringLiteral("/proftpd.pid")));
    ASSERT_GT(master.trimmed().toInt(), 0) << qPrintable(master);
    QString sessions;
    // The master's child processes are the session processes; all of them are stopped with
    // SIGSTOP, so the server keeps its sockets but never answers.
    RunTool(QStringLiteral("pgrep"), {QStringLiteral("-P"), master.trimmed()}, &sessions);
    const QStringList pids = sessions.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(pids.isEmpty());
    for (const QString &p : pids)
        RunTool(QStringLiteral("kill"), {QStringLiteral("-STOP"), p.trimmed()});

    h.AnswerPrompts(QMessageBox::Ok);
    QElapsedTimer clock;
    clock.start();
    page->actDisconnect->trigger();
    const bool back = h.WaitFor([&] { return !page->Connected() && page->lvConnections->isVisible(); }, 10000);
    const qint64 took = clock.elapsed();
    // The sessions are resumed before the checks, so the server can still be stopped at teardown
    // whatever the outcome.
    for (const QString &p : pids)
        RunTool(QStringLiteral("kill"), {QStringLiteral("-CONT"), p.trimmed()});
    EXPECT_TRUE(back);
    EXPECT_GE(took, 2500);
    EXPECT_LT(took, 8000);
    EXPECT_TRUE(h.Close());
}

TEST(FilePanelFtp, FilesOfAFolderWhosePathHoldsABarAreNotOpenedUnderAnotherName)
{
    TProftpd server;
    QString why;
    if (!server.Available(&why))
        GTEST_SKIP() << qPrintable(why);
    ASSERT_TRUE(server.Start(&why)) << qPrintable(why);
    // The folder name "a|b" contains the bar that separates folder from file in remote document
    // names.
    server.PutServerFile(QStringLiteral("www/a|b/x.html"), "<p>bar</p>\n");
    // A plain file "a" exists beside it, so a name cut at the bar would point to real server
    // content.
    server.PutServerFile(QStringLiteral("www/a"), "not a folder\n");

    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    AddSite(server, QStringLiteral("t"), QStringLiteral("/www/a|b"));
    TpnFilex *panel = ShowFtpPage(h);
    ASSERT_NE(panel, nullptr);
    TFilexFtpPage *page = panel->FtpPage;
    ASSERT_TRUE(ConnectTo(h, page, QStringLiteral("t")));
    ASSERT_TRUE(SelectRemote(page, QStringLiteral("x.html")));
    h.AnswerPrompts(QMessageBox::Ok);
    page->actOpenSelected->trigger();
    ASSERT_TRUE(h.WaitFor([&] { return h.Prompts() == 1; }, 5000));
    // The open must fail with a message naming the whole folder, and no document with an "FTP::"
    // name may appear, even after a short wait.
    EXPECT_TRUE(h.PromptTexts().value(0).contains(QStringLiteral("/www/a|b"))) << qPrintable(h.PromptTexts().value(0));
    h.Wait(500);
    for (TChildForm *f : h.Window().findChildren<TChildForm *>())
        EXPECT_FALSE(f->FName.startsWith(QStringLiteral("FTP::"))) << qPrintable(f->FName);
    EXPECT_TRUE(h.Close());
}

// The site filter box appears only above a node count, and a match chosen in the filtered tree
// selects and connects to the same site.
TEST(FilePanelFtp, ManySitesGetAFilterBoxWhoseMatchesConnect)
{
    TProftpd server;
    QString why;
    if (!server.Available(&why))
        GTEST_SKIP() << qPrintable(why);
    ASSERT_TRUE(server.Start(&why)) << qPrintable(why);
    server.PutServerFile(QStringLiteral("www/index.html"), "<p>home</p>\n");

    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    TpnFilex *panel = ShowFtpPage(h);
    ASSERT_NE(panel, nullptr);
    TFilexFtpPage *page = panel->FtpPage;
    // Quick Connect, "FTP Connections" and 8 sites: 10 nodes, no box.
    for (int i = 0; i < 8; ++i)
        AddSite(server, QStringLiteral("Site %1").arg(i), QStringLiteral("/"));
    // Ten nodes in all, Quick Connect, the "FTP Connections" root and eight sites, keep the box
    // hidden; the ninth site below makes eleven and shows it.
    page->RefreshFtpSiteList(true);
    EXPECT_FALSE(page->edFilter->isVisibleTo(page));
    AddSite(server, QStringLiteral("Alpha Beta"), QStringLiteral("/www"));
    page->RefreshFtpSiteList(true);
    ASSERT_TRUE(page->edFilter->isVisibleTo(page));

    // The match is case-insensitive: "BETA" finds "Alpha Beta", and the filtered tree replaces the
    // full one.
    page->edFilter->setText(QStringLiteral("BETA"));
    ASSERT_TRUE(page->lvFilteredConnections->isVisibleTo(page));
    EXPECT_FALSE(page->lvConnections->isVisibleTo(page));
    ASSERT_EQ(page->lvFilteredConnections->topLevelItemCount(), 1);
    QTreeWidgetItem *match = page->lvFilteredConnections->topLevelItem(0);
    EXPECT_EQ(match->text(0), QStringLiteral("Alpha Beta"));
    // Choosing the match in the filtered tree also makes that site current in the full tree.
    page->lvFilteredConnections->setCurrentItem(match);
    match->setSelected(true);
    ASSERT_NE(page->lvConnections->currentItem(), nullptr);
    EXPECT_EQ(page->lvConnections->currentItem()->text(0), QStringLiteral("Alpha Beta"));
    // Enter in the filtered tree connects to that site.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(page->lvFilteredConnections, &enter);
    ASSERT_TRUE(h.WaitFor([&] { return page->Connected() && page->MyListHelper->ListModel()->rowCount() > 0; },
                          15000));
    EXPECT_EQ(page->FConName, QStringLiteral("Alpha Beta"));
    EXPECT_EQ(page->MyFtp->FCurrentDir, QStringLiteral("/www"));

    // Emptied, the box gives the whole tree back.
    page->edFilter->clear();
    EXPECT_FALSE(page->lvFilteredConnections->isVisibleTo(page));
    h.AnswerPrompts(QMessageBox::Ok);
    EXPECT_TRUE(h.Close());
}
