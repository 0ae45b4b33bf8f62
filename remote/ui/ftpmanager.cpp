/*
 * Implements the "Browse FTP" dialog TfrmMain and the commands built on it. The same class serves
 * as the single modeless FTP manager window (ManagerInstance) and as modal browsers that open
 * files, choose a save location, choose a folder or publish, depending on FOperation. The
 * constructor builds the actions, the panes and menus, then the TFtpThread worker, whose callbacks
 * in AttachWorker drive the status line and turn the connection-bound actions on and off. DoOK and
 * EditFile start transfers through temporary files; FilesReceived and FileSent finish them, either
 * opening documents (modeless) or setting FStatusOk and ending the worker, whose OnTerminate
 * accepts the dialog. An optional local pane, synchronized browsing and drag and drop connect the
 * local and remote sides.
 */
#include "ftpmanager.h"

#include "appsettings.h"
#include "childform.h"
#include "childformmanager.h"
#include "cmd_markup.h"
#include "constants.h"
#include "dataactions.h"
#include "datamainui.h"
#include "docloader.h"
#include "doctext.h"
#include "filepanel.h"
#include "filepanelftp.h"
#include "formplacement.h"
#include "ftpdialogs.h"
#include "ftpsettings.h"
#include "ftpsitedialogs.h"
#include "ftpthread.h"
#include "hooks.h"
#include "htmldocitems.h"
#include "mainform.h"
#include "myunicode.h"
#include "paths.h"
#include "preferences.h"
#include "proclib.h"
#include "projectremote.h"
#include "projects.h"
#include "publishdialogs.h"
#include "qf_documents.h"
#include "remotecommands.h"
#include "remoteconnect.h"
#include "remotelistviews.h"
#include "remotelocation.h"
#include "remotedragdata.h"
#include "remotepaths.h"
#include "remoteops.h"
#include "services.h"
#include "startup.h"
#include "sysprocsui.h"
#include "textfile.h"
#include "transferwindow.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// A QPointer, so it turns null by itself when the manager window (deleted on close) goes away.
// closeEvent and the destructor also clear it.
QPointer<TfrmMain> ManagerInstance;
bool CreatingManager = false;

// Data role on the flat filtered site list that holds the row of the matching site under the sites
// root of lvConnections. The filtered list's selection handler reads it back.
constexpr int FilteredIndexRole = Qt::UserRole + 7;

// Remote items dragged from a manager's list: the data names the window.
const QString RemoteItemsMimeType = QStringLiteral("application/x-vellumo-ftp-items");

// Strips every trailing slash but keeps a lone root: "/a//" gives "/a", "/" stays "/", and ""
// stays "".
QString NoTrailingSlash(QString Dir)
{
    while (Dir.size() > 1 && Dir.endsWith(u'/'))
        Dir.chop(1);
    return Dir;
}

// An empty folder stays empty, so an unknown folder is never turned into "/". For example, "/a"
// gives "/a/".
QString WithTrailingSlash(const QString &Dir)
{
    if (Dir.isEmpty() || Dir.endsWith(u'/'))
        return Dir;
    return Dir + u'/';
}

// The local list's model: the columns as the window names them.
class TLocalFileModel : public QFileSystemModel
{
public:
    using QFileSystemModel::QFileSystemModel;
    // Only the horizontal display headers of the four columns are renamed; every other request
    // goes to QFileSystemModel.
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override
    {
        if (Orientation == Qt::Horizontal && Role == Qt::DisplayRole) {
            static const char *const names[] = {"Name", "Size", "Type", "Modified"};
            if (Section >= 0 && Section < 4)
                return QString::fromLatin1(names[Section]);
        }
        return QFileSystemModel::headerData(Section, Orientation, Role);
    }
};

// An empty FilexTreeRoot means "/". The value "Desktop" means the desktop folder, or home when the
// system reports none. Any other value is used as a path.
QString TreeRootPath()
{
    if (FilexTreeRoot.isEmpty())
        return QStringLiteral("/");
    if (FilexTreeRoot == u"Desktop") {
        const QString d = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        return d.isEmpty() ? QDir::homePath() : d;
    }
    return FilexTreeRoot;
}

// Key under which this window's placement is loaded on first show and saved on close and cancel.
QString PlacementKey() { return FtpSettingsKey() + QStringLiteral("\\Main Form"); }

} // namespace

TfrmMain *FtpManagerWindow() { return ManagerInstance.data(); }

// This window's address as decimal text. A drop compares it with the dragged data, so only items
// dragged from this same window count as remote items here.
QByteArray TfrmMain::DragToken() const { return QByteArray::number(quintptr(this)); }

QString TfrmMain::DragMimeType() { return RemoteItemsMimeType; }

// Returns null when there is no helper or nothing is selected, and the caller then starts no drag.
// The selection is refreshed first so the drag carries what is selected now.
TRemoteDragData *TfrmMain::NewRemoteDragData()
{
    if (!MyListHelper)
        return nullptr;
    MyListHelper->RefreshSelectedLists();
    const QStringList files = MyListHelper->SelectedFiles, dirs = MyListHelper->SelectedDirs;
    if (files.isEmpty() && dirs.isEmpty())
        return nullptr;
    // The folder and the names are captured when the drag starts, so a later change of folder does
    // not change which items the drop fetches.
    const QString dir = MyFtp ? MyFtp->FCurrentDir : QString();
    QPointer<TfrmMain> self(this);
    // The callback runs when a drop target asks for the files in Folder. It downloads them through
    // this window's worker and returns their local paths in Paths, or false with an error message.
    return new TRemoteDragData(RemoteItemsMimeType, DragToken(),
                               [self, dir, files, dirs](const QString &Folder, QStringList &Paths, QString &Error) {
                                   // The window may close while a drag is still running; the guard
                                   // answers with an error instead of touching a deleted window.
                                   if (!self) {
                                       Error = QStringLiteral("The window was closed.");
                                       return false;
                                   }
                                   if (DownloadRemoteItemsForDrag(self->MyFtp, self->FAcceptShellDrops, dir, files, dirs,
                                                                  Folder, Paths, Error))
                                       return true;
                                   // The target gets its empty answer first.
                                   QTimer::singleShot(0, self, [self, Error] {
                                       if (self)
                                           self->ShowError(QStringLiteral("FTP Error: ") + Error);
                                   });
                                   return false;
                               });
}

// ---------------------------------------------------------------------------

TfrmMain::TfrmMain(QWidget *Owner, bool AsManager) : QDialog(Owner)
{
    setObjectName(QStringLiteral("frmBrowseFtp"));
    setWindowTitle(QStringLiteral("Browse FTP"));
    setMinimumSize(600, 350);
    resize(1233, 722);
    setSizeGripEnabled(true);
    if (AsManager) {
        // Its own entry in the task bar, with a minimise button.
        setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
        // A manager frees itself when closed, and ManagerInstance (a QPointer) follows.
        setAttribute(Qt::WA_DeleteOnClose);
    }
    // A zero setting means no width was saved yet, and 180 is used.
    RememberedDetailsColWidth = ftpMainLocalFirstColWidth ? ftpMainLocalFirstColWidth : 180;
    RemoteHistory.Clear();
    LocalHistory.Clear();
    // The order matters: BuildUi and BuildMenus put the actions on bars and menus, so the actions
    // must exist first. The list helper needs the remote list and folder tree that BuildUi
    // creates.
    BuildActions();
    BuildUi();
    BuildMenus();
    AttachWorker();
    MyListHelper = new TFileListViewHelper(RemoteFileList, RemoteFolderTree, this);
    // One model and one selection for both remote lists: every command reads
    // the selection the same way whichever style is shown.
    RemoteIconList->setModel(MyListHelper->ListModel());
    // Sharing the detailed list's selection model means selecting in the icon list selects the
    // same rows there.
    RemoteIconList->setSelectionModel(RemoteFileList->selectionModel());
    MyListHelper->TreeModel()->EditableFolders = true;
    RemoteFolderTree->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    RemoteFolderTree->header()->setSectionResizeMode(QHeaderView::Stretch);
    connect(RemoteFolderTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &Current) {
                // Synchronized browsing moves the tree itself, so during it, and while
                // disconnected, a change of the current node starts no folder change.
                if (!Current.isValid() || !Connected() || FIsSynchroBrowsing)
                    return;
                const QString path = Current.data(TRemoteFolderTreeModel::PathRole).toString();
                // Compared without trailing slashes, "/www/" and "/www" are the same folder.
                // Selecting the node of the folder already shown, as happens when the tree is
                // refilled, does not list it again.
                if (path.isEmpty() || NoTrailingSlash(path) == NoTrailingSlash(MyFtp->FCurrentDir))
                    return;
                RemoteFileList->clearSelection();
                RemoteFolderChange(path);
            });
    // A folder renamed in the tree in place.
    connect(MyListHelper->TreeModel(), &QStandardItemModel::itemChanged, this, [this](QStandardItem *Item) {
        const QString oldName = Item->data(TRemoteFolderTreeModel::NameRole).toString();
        const QString text = Item->text();
        // Only items that carry a stored name, and whose text really changed, count as renames.
        if (oldName.isEmpty() || text == oldName)
            return;
        // An empty name, or no connection, puts the old text back. The signal blocker keeps that
        // change from running this handler again.
        if (text.isEmpty() || !Connected()) {
            QSignalBlocker b(MyListHelper->TreeModel());
            Item->setText(oldName);
            return;
        }
        MyListHelper->RefreshSelectedTreeDir(false);
        // The parent is worked out from the node's stored path, not from its text, so it names the
        // folder that actually holds the renamed one.
        const QString parent =
            RemoteParentDir(NoTrailingSlash(Item->data(TRemoteFolderTreeModel::PathRole).toString()));
        // The node keeps its name until the listing shows the new one; a
        // later change of the node (its explored mark) renames nothing.
        {
            QSignalBlocker b(MyListHelper->TreeModel());
            Item->setText(oldName);
        }
        // The worker does the rename on the server; the tree shows the new name once the listing
        // comes back.
        MyFtp->RenameCustomDir(parent, oldName, text);
    });
    // The temporary file that Save writes the document into before uploading it. The destructor
    // removes it.
    TempFtpFileName = NewFtpTempFileName();
    ProgressBar->setVisible(false);
    // Gives a disconnect three seconds. If the worker is still connected by then, the timer aborts
    // it. OnDisconnected stops the timer.
    DisconnectTimer.setInterval(3000);
    connect(&DisconnectTimer, &QTimer::timeout, this, [this] {
        DisconnectTimer.stop();
        if (MyFtp && MyFtp->Connected())
            MyFtp->Abort();
    });
    // A 1 ms single shot that the first show starts, so the name column is sized after the layout
    // has given the viewport its real width.
    ShowTimer.setInterval(1);
    ShowTimer.setSingleShot(true);
    connect(&ShowTimer, &QTimer::timeout, this, [this] {
        // The header length minus the first section is the width taken by all the other columns.
        const int others = RemoteFileList->header()->length() - RemoteFileList->header()->sectionSize(0);
        RemoteFileList->setColumnWidth(0, RemoteNameColumnWidth(RemoteFileList->viewport()->width(), others,
                                                                ScaleToScreenDpi(20), ScaleToScreenDpi(170)));
    });
    LocalBookmarksList = BookmarksFromText(FtpSettings.LocalBookmarks);
    // Everything tied to a connection stays disabled until the worker reports that it is ready and
    // connected.
    SetConnectionBound(false);
    actDisconnect->setEnabled(false);
    actStop->setEnabled(false);
}

TfrmMain::~TfrmMain()
{
    if (ManagerInstance == this)
        ManagerInstance = nullptr;
    if (MyFtp) {
        // Without clearing OnTerminate, terminating the worker would call done() on a dialog that
        // is being destroyed.
        MyFtp->OnTerminate = nullptr;
        MyFtp->Detach();
        // The worker is detached and told to terminate, not deleted here, and MyFtp is cleared so
        // nothing here touches it again.
        MyFtp->Terminate();
        MyFtp = nullptr;
    }
    if (!TempFtpFileName.isEmpty())
        QFile::remove(TempFtpFileName);
    if (!TempFtpFileNameForCopy.isEmpty())
        QFile::remove(TempFtpFileNameForCopy);
    // Downloads that never reached a document.
    if (FOperation == fdoManage || FOperation == fdoManageProject)
        for (const QString &t : std::as_const(FTempFiles))
            QFile::remove(t);
}

// ---------------------------------------------------------------------------
// Commands

void TfrmMain::BuildActions()
{
    // Creates an action owned by the window and connects its triggered signal to the given slot.
    auto make = [this](const char *Caption, auto Slot) {
        auto *a = new QAction(QString::fromUtf8(Caption), this);
        connect(a, &QAction::triggered, this, Slot);
        return a;
    };
    actConnect = make("&Connect", [this] { ConnectSelected(); });
    actDisconnect = make("D&isconnect", [this] { Disconnect(); });
    // Site edits are saved to disk at once, and the filter is applied again so the filtered list
    // shows the changed sites.
    actAddSite = make("Add Site", [this] {
        if (AddFtpSite(lvConnections, FtpSettings)) {
            SaveFtpSettings(FtpSettings, IsPortable);
            ApplyFilter();
        }
    });
    actRemoveSite = make("Remove Site", [this] {
        if (DeleteFtpSite(lvConnections, FtpSettings)) {
            SaveFtpSettings(FtpSettings, IsPortable);
            ApplyFilter();
        }
    });
    actSiteProperties = make("Site Properties", [this] {
        if (EditFtpSite(lvConnections, FtpSettings)) {
            SaveFtpSettings(FtpSettings, IsPortable);
            ApplyFilter();
        }
    });
    actOptions = make("&Options...", [this] { ShowFtpOptions(this); });

    actBack = make("Back", [this] {
        // Back and Forward return an empty string when the history has nothing in that direction.
        const QString to = RemoteHistory.Back();
        if (!to.isEmpty())
            RemoteFolderChange(to);
    });
    actForward = make("Forward", [this] {
        const QString to = RemoteHistory.Forward();
        if (!to.isEmpty())
            RemoteFolderChange(to);
    });
    actUp = make("&Up", [this] {
        if (!Connected())
            return;
        RemoteFileList->clearSelection();
        // Going up is a relative change of folder to "..".
        RemoteFolderChange(QStringLiteral(".."));
    });
    actCreateDir = make("Cr&eate Dir", [this] { CreateRemoteFolder(MyFtp); });
    actNewFile = make("Ne&w File...", [this] {
        // Transfers set the ASCII extensions before they start, because document transfers (Open,
        // Save, Edit, Duplicate) clear them.
        MyFtp->SetAsciiExts(FtpSettings.AsciiExts);
        CreateRemoteFile(MyFtp, FEncoding);
    });
    actStop = make("&Stop", [this] {
        if (MyFtp)
            MyFtp->Abort();
    });
    // Esc and F5 also work from any child widget because BuildMenus adds these actions to the
    // window itself.
    actStop->setShortcut(Qt::Key_Escape);
    actRefresh = make("&Refresh", [this] {
        if (Connected())
            MyFtp->List();
    });
    actRefresh->setShortcut(Qt::Key_F5);
    actRename = make("Re&name", [this] { RenameRemoteSelection(MyFtp, MyListHelper); });
    actDelete = make("&Delete", [this] { DeleteRemoteSelection(MyFtp, MyListHelper); });
    actUploadSelectedHere = make("&Upload Selected Here", [this] { UploadLocalSelection(); });
    actUploadFiles = make("&Upload Files...", [this] {
        MyFtp->SetAsciiExts(FtpSettings.AsciiExts);
        UploadFilesWithDialog(this, MyFtp, DefaultLocalFolder());
    });
    actUploadFolder = make("Upload Folder...", [this] {
        QString folder = DefaultLocalFolder();
        if (!BrowseForFolder(folder, QStringLiteral("Select Folder:"), true))
            return;
        QStringList files, bases;
        if (!ShowPublishFilesDialog(this, files, bases, true, QString(), QString(), {folder}))
            return;
        QPointer<TfrmMain> self(this);
        // Once the publish finishes, the list is refreshed, but only if the window still exists
        // and Refresh is enabled (that is, connected and idle).
        PublishFilesToFtp(files, bases, MakeFtpLocation(FConName, MyFtp->FCurrentDir), this,
                          [self](const QString &, const QStringList &, void *) {
                              if (self && self->actRefresh->isEnabled())
                                  self->actRefresh->trigger();
                          },
                          QStringLiteral("Folder"));
    });
    actDownload = make("D&ownload...", [this] {
        MyFtp->SetAsciiExts(FtpSettings.AsciiExts);
        DownloadRemoteItems(MyFtp, MyListHelper, DefaultLocalFolder(), FShowLocalFiles);
    });
    actCopyLocation = make("&Copy Location", [this] { CopyRemoteUrl(MyFtp, MyListHelper); });
    actCopyLocation->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
    actCopyLocation->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    actEditFile = make("Edit File", [this] { EditFile(); });
    actDuplicate = make("&Duplicate...", [this] {
        // Each duplicate gets a fresh temporary name, and any leftover copy is removed first;
        // FileSent removes the copy when the upload ends.
        if (!TempFtpFileNameForCopy.isEmpty())
            QFile::remove(TempFtpFileNameForCopy);
        TempFtpFileNameForCopy = NewFtpTempFileName();
        // The name is drawn by making the file; the download makes it again.
        QFile::remove(TempFtpFileNameForCopy);
        // Empty ASCII extensions, as for documents, so the copy keeps its bytes.
        MyFtp->SetAsciiExts(QString());
        DuplicateRemoteSelection(MyFtp, MyListHelper, TempFtpFileNameForCopy);
    });
    actMove = make("&Move...", [this] { MoveRemoteSelection(MyFtp, MyListHelper); });
    actChmod = make("&Permissions (CHMOD)...", [this] { ChangeRemoteSelectionPermissions(MyFtp, MyListHelper); });
    actTreeDelete = make("&Delete", [this] { DeleteRemoteTreeFolder(MyFtp, MyListHelper); });
    actTreeRename = make("&Rename", [this] { RenameRemoteTreeFolder(MyFtp, MyListHelper); });
    actTreeMove = make("&Move...", [this] { MoveRemoteTreeFolder(MyFtp, MyListHelper); });
    actTreeChmod = make("&Permissions (CHMOD)...", [this] { ChangeRemoteTreeFolderPermissions(MyFtp, MyListHelper); });
    actTreeDownload = make("D&ownload...", [this] {
        MyFtp->SetAsciiExts(FtpSettings.AsciiExts);
        QString target = DefaultLocalFolder();
        // Without the local pane the folder is made beside the default one.
        if (!FShowLocalFiles && !target.isEmpty())
            target = WithTrailingSlash(QFileInfo(NoTrailingSlash(target)).absolutePath());
        DownloadRemoteTreeFolder(MyFtp, MyListHelper, target, FShowLocalFiles);
    });
    actRemoteAddBookmark = make("Add Path to Bookmarks", [this] {
        // A bookmark needs a named stored site to keep it and a known current folder.
        if (!Connected() || FConName.isEmpty() || MyFtp->FCurrentDir.isEmpty())
            return;
        AddBookmark(RemoteBookmarksList, MyFtp->FCurrentDir);
        StoreRemoteBookmarks();
    });
    actRemoteEditBookmarks = make("Edit Bookmarks", [this] { EditBookmarks(true); });
    actOK = make("Open", [this] { DoOK(); });

    // View numbers: 0 list, 1 details, 2 large icons, 3 small icons, 4 more details. SetRemoteView
    // uses the same numbers to index its checks array.
    auto *views = new QActionGroup(this);
    actViewLarge = make("L&arge Icons", [this] { SetRemoteView(2); });
    actViewSmall = make("&Small Icons", [this] { SetRemoteView(3); });
    actViewList = make("&List", [this] { SetRemoteView(0); });
    actViewDetails = make("&Details", [this] { SetRemoteView(1); });
    actViewMore = make("&More Details", [this] { SetRemoteView(4); });
    for (QAction *a : {actViewLarge, actViewSmall, actViewList, actViewDetails, actViewMore}) {
        a->setCheckable(true);
        views->addAction(a);
    }
    auto *sorts = new QActionGroup(this);
    // Remote sort numbers: 0 name, 1 type, 2 size, 3 date.
    actSortName = make("&Name", [this] { SetRemoteSort(0); });
    actSortType = make("&Type", [this] { SetRemoteSort(1); });
    actSortSize = make("&Size", [this] { SetRemoteSort(2); });
    actSortDate = make("&Date", [this] { SetRemoteSort(3); });
    for (QAction *a : {actSortName, actSortType, actSortSize, actSortDate}) {
        a->setCheckable(true);
        sorts->addAction(a);
    }
    actSortName->setChecked(true);

    actViewLocalFiles = make("View Local Files", [this] { ShowLocalPane(!FShowLocalFiles); });
    // Has no slot of its own: BrowseLocal and RemoteFolderChange read its checked state on every
    // move.
    actSynchro = new QAction(QStringLiteral("Synchronized Browsing"), this);
    actSynchro->setCheckable(true);
    actSynchro->setToolTip(QStringLiteral("Synchronized Browsing"));
    actSynchro->setStatusTip(QStringLiteral("Browse both sides synchronously"));
    actLocalBack = make("Back", [this] {
        const QString to = LocalHistory.Back();
        if (!to.isEmpty())
            BrowseLocal(to);
        actLocalBack->setEnabled(LocalHistory.CanGoBack());
        actLocalForward->setEnabled(LocalHistory.CanGoForward());
    });
    actLocalForward = make("Forward", [this] {
        const QString to = LocalHistory.Forward();
        if (!to.isEmpty())
            BrowseLocal(to);
        actLocalBack->setEnabled(LocalHistory.CanGoBack());
        actLocalForward->setEnabled(LocalHistory.CanGoForward());
    });
    actLocalUp = make("&Up", [this] {
        const QString here = LocalFolder();
        // At "/" there is nothing above, so Up does nothing.
        if (here != u"/")
            BrowseLocal(QFileInfo(here).absolutePath());
    });
    actLocalCreateDir = make("Cr&eate Dir", [this] {
        const QString here = LocalFolder();
        QString name = QStringLiteral("New Folder");
        // Takes the first free name: "New Folder", then "New Folder (2)", "New Folder (3)", and so
        // on.
        for (int n = 2; QFileInfo::exists(here + u'/' + name); ++n)
            name = QStringLiteral("New Folder (%1)").arg(n);
        // The folder is made through the model so the new row exists right away and can go
        // straight into in-place editing.
        const QModelIndex made = FileListModel->mkdir(FileListModel->index(here), name);
        if (made.isValid()) {
            FileList->setCurrentIndex(made);
            FileList->edit(made);
        }
    });
    actLocalNewFile = make("Ne&w File...", [this] {
        const QString file = SaveFileFromIQ(QStringLiteral("Create File"), QStringLiteral("Enter file name with extension."),
                                            QString(), LocalFolder(), this);
        if (file.isEmpty())
            return;
        // Creates the file by writing empty text in the default encoding.
        WriteTextFile(QString(), file, EncodingFromType(quint8(DefaultEncoding)));
        const QModelIndex i = FileListModel->index(file);
        if (i.isValid()) {
            FileList->setCurrentIndex(i);
            FileList->selectionModel()->select(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
        FileList->setFocus();
    });
    actLocalRefresh = make("&Refresh", [this] {
        // A fresh look at the folder.
        const QString here = LocalFolder();
        // Clearing the root first means the next call sets a root that differs from the current
        // one, and the list is looked at afresh.
        FileListModel->setRootPath(QString());
        FileList->setRootIndex(FileListModel->setRootPath(here));
    });
    actLocalRefresh->setShortcut(Qt::Key_F5);
    actLocalRefresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    actLocalRename = make("Re&name", [this] {
        const QModelIndexList rows = FileList->selectionModel()->selectedRows();
        // Renaming works on exactly one selected row; any other selection does nothing.
        if (rows.size() == 1)
            FileList->edit(rows.first());
    });
    actLocalDelete = make("&Delete", [this] {
        const QModelIndexList rows = FileList->selectionModel()->selectedRows();
        if (rows.isEmpty())
            return;
        QStringList paths;
        for (const QModelIndex &i : rows)
            paths << FileListModel->filePath(i);
        const QString q = paths.size() == 1
                              ? QStringLiteral("Move \"%1\" to the trash?").arg(QFileInfo(paths.first()).fileName())
                              : QStringLiteral("Move these %1 items to the trash?").arg(paths.size());
        // Nothing is moved unless Yes is chosen. Items that fail are collected and reported
        // together afterwards.
        if (QMessageBox::question(this, ApplicationTitle(), q, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return;
        QStringList failed;
        for (const QString &p : std::as_const(paths))
            if (!QFile::moveToTrash(p))
                failed << p;
        if (!failed.isEmpty())
            QMessageBox::critical(this, ApplicationTitle(),
                                  QStringLiteral("Could not move to the trash:\n%1").arg(failed.join(u'\n')));
    });
    actUploadSelectedFiles = make("&Upload Selected Files", [this] { UploadLocalSelection(); });
    auto *localViews = new QActionGroup(this);
    actLocalList = make("List", [this] { SetLocalDetails(false); });
    actLocalDetails = make("&Details", [this] { SetLocalDetails(true); });
    for (QAction *a : {actLocalList, actLocalDetails}) {
        a->setCheckable(true);
        localViews->addAction(a);
    }
    auto *localSorts = new QActionGroup(this);
    // Local sort numbers: 0 name, 1 date, 2 type, 3 size. SetLocalSort maps them to model columns.
    actLocalSortName = make("&Name", [this] { SetLocalSort(0); });
    actLocalSortDate = make("&Date", [this] { SetLocalSort(1); });
    actLocalSortType = make("&Type", [this] { SetLocalSort(2); });
    actLocalSortSize = make("&Size", [this] { SetLocalSort(3); });
    for (QAction *a : {actLocalSortName, actLocalSortDate, actLocalSortType, actLocalSortSize}) {
        a->setCheckable(true);
        localSorts->addAction(a);
    }
    actLocalSortName->setChecked(true);
    actLocalAddBookmark = make("Add Path to Bookmarks", [this] {
        const QString here = LocalFolder();
        if (here.isEmpty())
            return;
        AddBookmark(LocalBookmarksList, here);
        StoreLocalBookmarks();
    });
    actLocalEditBookmarks = make("Edit Bookmarks", [this] { EditBookmarks(false); });

    // These actions are switched on and off together by SetConnectionBound. Connect, Disconnect,
    // Stop, the site commands, the views and the local commands are not in the list and are
    // handled separately.
    FConnectionBound = {actUp,         actCreateDir,   actDelete,     actRefresh,           actUploadSelectedHere,
                        actCopyLocation, actUploadFiles, actUploadFolder, actDownload,        actOK,
                        actRename,     actMove,        actChmod,      actNewFile,           actTreeDelete,
                        actTreeRename, actTreeMove,    actTreeDownload, actDuplicate,       actUploadSelectedFiles,
                        actEditFile,   actSynchro,     actRemoteAddBookmark, actRemoteEditBookmarks};
}

// The button opens its menu on any click, and it is returned so a caller can enable or disable it
// separately.
QToolButton *MenuButton(QToolBar *Bar, const QString &Caption, QMenu *Menu)
{
    auto *b = new QToolButton(Bar);
    b->setText(Caption);
    b->setMenu(Menu);
    b->setPopupMode(QToolButton::InstantPopup);
    Bar->addWidget(b);
    return b;
}

void TfrmMain::BuildUi()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *body = new QHBoxLayout;
    body->setSpacing(0);
    outer->addLayout(body, 1);

    // The leftmost dock, shown while the local pane is hidden.
    pnLeftDock = new QWidget(this);
    pnLeftDock->setObjectName(QStringLiteral("pnLeftDock"));
    auto *leftBar = new QToolBar(pnLeftDock);
    leftBar->setOrientation(Qt::Vertical);
    leftBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    leftBar->addAction(actViewLocalFiles);
    auto *ll = new QVBoxLayout(pnLeftDock);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->addWidget(leftBar);
    // A click on the chevron (its release, caught by the event filter) shows the local pane.
    auto *chevron = new QLabel(QStringLiteral("»"), pnLeftDock);
    chevron->setObjectName(QStringLiteral("imgChevron"));
    chevron->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    chevron->installEventFilter(this);
    ll->addWidget(chevron, 1);
    body->addWidget(pnLeftDock);

    MainSplitter = new QSplitter(Qt::Horizontal, this);
    MainSplitter->setObjectName(QStringLiteral("MainSplitter"));
    MainSplitter->setHandleWidth(5);
    MainSplitter->setChildrenCollapsible(false);
    body->addWidget(MainSplitter, 1);

    // Local pane.
    pnLocal = new QWidget(MainSplitter);
    pnLocal->setObjectName(QStringLiteral("pnLocal"));
    auto *lv = new QVBoxLayout(pnLocal);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->setSpacing(0);
    auto *treeBar = new QToolBar(pnLocal);
    treeBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    treeBar->addAction(actViewLocalFiles);
    treeBar->addAction(actSynchro);
    lv->addWidget(treeBar);
    LocalSplitter = new QSplitter(Qt::Horizontal, pnLocal);
    LocalSplitter->setChildrenCollapsible(false);
    ShellTreeModel = new QFileSystemModel(this);
    // The tree shows folders and drives only; showEvent adds hidden items when the settings ask
    // for them.
    ShellTreeModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    ShellTree = new QTreeView(LocalSplitter);
    ShellTree->setObjectName(QStringLiteral("ShellTree"));
    ShellTree->setModel(ShellTreeModel);
    // The tree shows only the name column.
    for (int c = 1; c < 4; ++c)
        ShellTree->setColumnHidden(c, true);
    ShellTree->setHeaderHidden(true);
    ShellTree->setMinimumWidth(100);
    ShellTree->setMaximumWidth(300);
    auto *listSide = new QWidget(LocalSplitter);
    auto *ls = new QVBoxLayout(listSide);
    ls->setContentsMargins(0, 0, 0, 0);
    ls->setSpacing(0);
    LocalBar = new QToolBar(listSide);
    LocalBar->setObjectName(QStringLiteral("tbLocal"));
    LocalBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ls->addWidget(LocalBar);
    PathBarLocal = new QToolBar(listSide);
    PathBarLocal->setObjectName(QStringLiteral("PathBarLocal"));
    PathBarLocal->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ls->addWidget(PathBarLocal);
    FileListModel = new TLocalFileModel(this);
    FileListModel->setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::AllDirs);
    // Writable, so in-place renames and mkdir through the model work.
    FileListModel->setReadOnly(false);
    FileList = new QTreeView(listSide);
    FileList->setObjectName(QStringLiteral("FileList"));
    FileList->setModel(FileListModel);
    FileList->setRootIsDecorated(false);
    FileList->setItemsExpandable(false);
    FileList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FileList->setEditTriggers(QAbstractItemView::EditKeyPressed);
    FileList->setSortingEnabled(true);
    FileList->sortByColumn(0, Qt::AscendingOrder);
    FileList->setDragEnabled(true);
    FileList->setAcceptDrops(true);
    FileList->viewport()->setAcceptDrops(true);
    FileList->setColumnWidth(0, 200);
    FileList->setColumnWidth(1, 60);
    FileList->setColumnWidth(2, 120);
    FileList->setColumnWidth(3, 120);
    // The type column stays hidden; the details view shows size and modified date.
    FileList->setColumnHidden(2, true);
    ls->addWidget(FileList, 1);
    LocalSplitter->addWidget(ShellTree);
    LocalSplitter->addWidget(listSide);
    LocalSplitter->setSizes({220, 400});
    lv->addWidget(LocalSplitter, 1);
    MainSplitter->addWidget(pnLocal);

    // Remote pane.
    pnRemote = new QWidget(MainSplitter);
    pnRemote->setObjectName(QStringLiteral("pnRemote"));
    auto *rv = new QVBoxLayout(pnRemote);
    rv->setContentsMargins(0, 0, 0, 0);
    rv->setSpacing(0);
    SiteBar = new QToolBar(pnRemote);
    SiteBar->setObjectName(QStringLiteral("tbSites"));
    SiteBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    SiteBar->addActions({actConnect, actDisconnect});
    SiteBar->addSeparator();
    SiteBar->addActions({actAddSite, actRemoveSite, actSiteProperties});
    rv->addWidget(SiteBar);
    RemoteSplitter = new QSplitter(Qt::Horizontal, pnRemote);
    RemoteSplitter->setChildrenCollapsible(false);
    // Page 0 holds the site trees and page 1 the remote folder tree. The worker's connect and
    // disconnect callbacks switch between them.
    SiteColumn = new QStackedWidget(RemoteSplitter);
    SiteColumn->setMinimumWidth(100);
    SiteColumn->setMaximumWidth(300);
    auto *sites = new QWidget(SiteColumn);
    auto *sl = new QVBoxLayout(sites);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->setSpacing(2);
    edFilter = new QLineEdit(sites);
    edFilter->setObjectName(QStringLiteral("edFilter"));
    edFilter->setClearButtonEnabled(true);
    // Hidden until showEvent counts more than 10 nodes in the site tree.
    edFilter->setVisible(false);
    sl->addWidget(edFilter);
    lvConnections = new QTreeWidget(sites);
    lvConnections->setObjectName(QStringLiteral("lvConnections"));
    lvConnections->setHeaderHidden(true);
    sl->addWidget(lvConnections, 1);
    // A flat list of filter matches that ApplySiteTreeFilter fills. Each item keeps its site row
    // in FilteredIndexRole.
    lvFilteredConnections = new QTreeWidget(sites);
    lvFilteredConnections->setObjectName(QStringLiteral("lvFilteredConnections"));
    lvFilteredConnections->setHeaderHidden(true);
    lvFilteredConnections->setRootIsDecorated(false);
    lvFilteredConnections->setVisible(false);
    sl->addWidget(lvFilteredConnections, 1);
    SiteColumn->addWidget(sites);
    RemoteFolderTree = new QTreeView(SiteColumn);
    RemoteFolderTree->setObjectName(QStringLiteral("RemoteFolderTree"));
    RemoteFolderTree->setHeaderHidden(true);
    SiteColumn->addWidget(RemoteFolderTree);
    auto *remoteSide = new QWidget(RemoteSplitter);
    auto *rs = new QVBoxLayout(remoteSide);
    rs->setContentsMargins(0, 0, 0, 0);
    rs->setSpacing(0);
    RemoteBar = new QToolBar(remoteSide);
    RemoteBar->setObjectName(QStringLiteral("tbRemote"));
    RemoteBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    rs->addWidget(RemoteBar);
    PathBar = new QToolBar(remoteSide);
    PathBar->setObjectName(QStringLiteral("PathBar"));
    PathBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    PathBar->setVisible(false);
    rs->addWidget(PathBar);
    pnlStatus = new QWidget(remoteSide);
    pnlStatus->setObjectName(QStringLiteral("pnlStatus"));
    auto *st = new QHBoxLayout(pnlStatus);
    st->setContentsMargins(4, 2, 4, 2);
    lbStatus = new QLabel(QStringLiteral("Busy..."), pnlStatus);
    ProgressBar = new QProgressBar(pnlStatus);
    ProgressBar->setFixedWidth(133);
    ProgressBar->setTextVisible(false);
    st->addWidget(lbStatus, 1);
    st->addWidget(ProgressBar);
    // Hidden until the worker reports busy, connected or an error.
    pnlStatus->setVisible(false);
    rs->addWidget(pnlStatus);
    RemoteFileList = new QTreeView(remoteSide);
    RemoteFileList->setObjectName(QStringLiteral("RemoteFileList"));
    RemoteFileList->setRootIsDecorated(false);
    RemoteFileList->setItemsExpandable(false);
    RemoteFileList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    RemoteFileList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RemoteFileList->setAcceptDrops(true);
    RemoteFileList->viewport()->setAcceptDrops(true);
    // Rows of one height (20 pixels, scaled): a long listing is laid out
    // without measuring each row.
    RemoteFileList->setUniformRowHeights(true);
    RemoteFileList->setStyleSheet(QStringLiteral("QTreeView::item { height: %1px; }").arg(ScaleToScreenDpi(20)));
    rs->addWidget(RemoteFileList, 1);
    RemoteIconList = new QListView(remoteSide);
    RemoteIconList->setObjectName(QStringLiteral("RemoteIconList"));
    RemoteIconList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    RemoteIconList->setSelectionBehavior(QAbstractItemView::SelectRows);
    RemoteIconList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RemoteIconList->setAcceptDrops(true);
    RemoteIconList->viewport()->setAcceptDrops(true);
    // Qt's own drag stays off for both lists; the event filter starts drags itself, with
    // TRemoteDragData.
    RemoteIconList->setDragEnabled(false);
    RemoteIconList->setMovement(QListView::Static);
    RemoteIconList->setResizeMode(QListView::Adjust);
    RemoteIconList->setWrapping(true);
    // Each name gets its own width (a first short name would cut the others
    // short); a long listing is laid out in batches, and only when shown.
    RemoteIconList->setUniformItemSizes(false);
    RemoteIconList->setLayoutMode(QListView::Batched);
    RemoteIconList->setBatchSize(2000);
    RemoteIconList->setVisible(false);
    rs->addWidget(RemoteIconList, 1);
    RemoteSplitter->addWidget(SiteColumn);
    RemoteSplitter->addWidget(remoteSide);
    RemoteSplitter->setSizes({210, 600});
    rv->addWidget(RemoteSplitter, 1);
    MainSplitter->addWidget(pnRemote);
    MainSplitter->setStretchFactor(0, 1);
    MainSplitter->setStretchFactor(1, 1);
    // The ratio is only remembered while the local pane is shown. For example, a local pane 300
    // wide in 1000 of space gives 0.3, stored as 30.
    connect(MainSplitter, &QSplitter::splitterMoved, this, [this] {
        if (!FShowLocalFiles)
            return;
        const int space = MainSplitter->width() - MainSplitter->handleWidth();
        if (space <= 0)
            return;
        LeftRatio = double(pnLocal->width()) / space;
        ftpMainPanelLeftRatioPercent = int(qRound(LeftRatio * 100));
    });
    // Starts hidden; the manager modes show it in showEvent.
    pnLocal->setVisible(false);

    // Bottom panel.
    pnBottom = new QWidget(this);
    pnBottom->setObjectName(QStringLiteral("pnBottom"));
    auto *bl = new QVBoxLayout(pnBottom);
    bl->setContentsMargins(8, 6, 8, 6);
    lbTip = new QLabel(QStringLiteral(" To save files opened from FTP, you can use standard <b>Save</b> command."), pnBottom);
    lbTip->setTextFormat(Qt::RichText);
    bl->addWidget(lbTip);
    auto *row = new QHBoxLayout;
    lbFilename = new QLabel(QStringLiteral("&File name:"), pnBottom);
    edFilename = new QLineEdit(pnBottom);
    edFilename->setObjectName(QStringLiteral("edFilename"));
    lbFilename->setBuddy(edFilename);
    btnOK = new QPushButton(QStringLiteral("Open"), pnBottom);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    QFont bold = btnOK->font();
    bold.setBold(true);
    btnOK->setFont(bold);
    btnOK->setEnabled(false);
    // Without auto-default, Enter in another field does not press Open; the file name box calls
    // DoOK itself on Enter.
    btnOK->setAutoDefault(false);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), pnBottom);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    row->addWidget(lbFilename);
    row->addWidget(edFilename, 1);
    row->addWidget(btnOK);
    row->addWidget(btnCancel);
    bl->addLayout(row);
    outer->addWidget(pnBottom);
    connect(btnOK, &QPushButton::clicked, this, [this] { DoOK(); });
    connect(btnCancel, &QPushButton::clicked, this, &TfrmMain::reject);
    connect(edFilename, &QLineEdit::textChanged, this, [this] { UpdateOkEnabled(); });
    connect(edFilename, &QLineEdit::returnPressed, this, [this] { DoOK(); });

    // Site trees.
    for (QTreeWidget *t : {lvConnections, lvFilteredConnections}) {
        t->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(t, &QTreeWidget::itemDoubleClicked, this, [this] { ConnectSelected(); });
        // The filter turns Enter into Connect and makes a right click select the item under the
        // pointer before the menu opens.
        t->installEventFilter(this);
        t->viewport()->installEventFilter(this);
    }
    connect(lvConnections, &QTreeWidget::itemSelectionChanged, this, &TfrmMain::SiteSelectionChanged);
    // A selection in the filtered list is copied to the same site in lvConnections, because every
    // site command reads lvConnections. An empty selection clears it there.
    connect(lvFilteredConnections, &QTreeWidget::itemSelectionChanged, this, [this] {
        const QList<QTreeWidgetItem *> sel = lvFilteredConnections->selectedItems();
        QTreeWidgetItem *root = SiteTreeSitesRoot(lvConnections);
        if (sel.isEmpty() || !root) {
            lvConnections->clearSelection();
            return;
        }
        // child() returns null for a row out of range, and then nothing is selected.
        if (QTreeWidgetItem *site = root->child(sel.first()->data(0, FilteredIndexRole).toInt())) {
            lvConnections->setCurrentItem(site);
            site->setSelected(true);
        }
    });
    connect(edFilter, &QLineEdit::textChanged, this, &TfrmMain::ApplyFilter);
    // The filter makes the first click after leaving the box select all of its text.
    edFilter->installEventFilter(this);

    // Remote views.
    for (QAbstractItemView *v : std::initializer_list<QAbstractItemView *>{RemoteFileList, RemoteIconList, RemoteFolderTree}) {
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        v->installEventFilter(this);
        v->viewport()->installEventFilter(this);
    }
    for (QAbstractItemView *v : std::initializer_list<QAbstractItemView *>{RemoteFileList, RemoteIconList}) {
        connect(v, &QAbstractItemView::doubleClicked, this, [this] { RemoteListActivated(); });
        connect(v, &QAbstractItemView::clicked, this, [this] { ListClicked(); });
    }

    // Local views: the tree picks the list's folder.
    connect(ShellTree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &I) {
        if (I.isValid())
            BrowseLocal(ShellTreeModel->filePath(I));
    });
    connect(FileList, &QAbstractItemView::doubleClicked, this, &TfrmMain::LocalListActivated);
    FileList->installEventFilter(this);
    FileList->viewport()->installEventFilter(this);
    FileList->setContextMenuPolicy(Qt::CustomContextMenu);
    setAcceptDrops(true);
}

void TfrmMain::BuildMenus()
{
    // Each call makes a new menu, but every menu holds the same shared actions, so checks stay in
    // step between them.
    auto viewMenu = [this](QWidget *Parent) {
        auto *m = new QMenu(QStringLiteral("&View"), Parent);
        m->addActions({actViewLarge, actViewSmall, actViewList, actViewDetails, actViewMore});
        m->addSeparator();
        QMenu *s = m->addMenu(QStringLiteral("S&ort By"));
        s->addActions({actSortName, actSortType, actSortSize, actSortDate});
        return m;
    };
    // Bookmark drop-downs.
    RemoteBookmarksMenu = new QMenu(QStringLiteral("Bookmarks"), this);
    RemoteBookmarksMenu->setObjectName(QStringLiteral("RemoteBookmarksMenu"));
    // The bookmark menus are refilled each time before they show, so they list the current
    // bookmarks.
    connect(RemoteBookmarksMenu, &QMenu::aboutToShow, this, [this] { FillBookmarksMenu(RemoteBookmarksMenu, true); });
    LocalBookmarksMenu = new QMenu(QStringLiteral("Bookmarks"), this);
    LocalBookmarksMenu->setObjectName(QStringLiteral("LocalBookmarksMenu"));
    connect(LocalBookmarksMenu, &QMenu::aboutToShow, this, [this] { FillBookmarksMenu(LocalBookmarksMenu, false); });

    RemoteBar->addActions({actBack, actForward});
    RemoteBookmarksButton = MenuButton(RemoteBar, QStringLiteral("Bookmarks"), RemoteBookmarksMenu);
    RemoteBar->addAction(actUp);
    RemoteBar->addSeparator();
    RemoteBar->addActions({actCreateDir, actNewFile});
    RemoteBar->addSeparator();
    RemoteBar->addActions({actStop, actRefresh});
    RemoteBar->addSeparator();
    RemoteBar->addActions({actRename, actDelete});
    RemoteBar->addSeparator();
    RemoteBar->addActions({actUploadSelectedHere, actUploadFiles, actUploadFolder, actDownload});
    RemoteBar->addSeparator();
    MenuButton(RemoteBar, QStringLiteral("&View"), viewMenu(this));
    RemoteBar->addAction(actOptions);

    RemoteListMenu = new QMenu(this);
    RemoteListMenu->setObjectName(QStringLiteral("RemoteListMenu"));
    RemoteListMenu->addAction(actCreateDir);
    RemoteListMenu->addSeparator();
    RemoteListMenu->addAction(actCopyLocation);
    RemoteListMenu->addSeparator();
    RemoteListMenu->addAction(actNewFile);
    RemoteListMenu->addSeparator();
    RemoteListMenu->addActions({actEditFile, actDelete, actRename, actDuplicate, actMove});
    RemoteListMenu->setDefaultAction(actEditFile);
    RemoteListMenu->addSeparator();
    RemoteListMenu->addAction(actChmod);
    RemoteListMenu->addSeparator();
    RemoteListMenu->addActions({actUploadSelectedHere, actUploadFiles, actUploadFolder, actDownload});
    RemoteListMenu->addSeparator();
    RemoteListMenu->addMenu(viewMenu(RemoteListMenu));
    for (QAbstractItemView *v : std::initializer_list<QAbstractItemView *>{RemoteFileList, RemoteIconList})
        connect(v, &QWidget::customContextMenuRequested, this, [this, v](const QPoint &P) {
            // The selection is refreshed before the menu opens so its actions work on the rows
            // that are selected now.
            MyListHelper->RefreshSelectedLists();
            RemoteListMenu->popup(v->viewport()->mapToGlobal(P));
        });
    RemoteTreeMenu = new QMenu(this);
    RemoteTreeMenu->setObjectName(QStringLiteral("RemoteTreeMenu"));
    RemoteTreeMenu->addAction(actCreateDir);
    RemoteTreeMenu->addSeparator();
    RemoteTreeMenu->addAction(actNewFile);
    RemoteTreeMenu->addSeparator();
    RemoteTreeMenu->addActions({actTreeDelete, actTreeRename, actTreeMove});
    RemoteTreeMenu->addSeparator();
    RemoteTreeMenu->addAction(actTreeChmod);
    RemoteTreeMenu->addSeparator();
    RemoteTreeMenu->addActions({actRefresh, actStop});
    RemoteTreeMenu->addSeparator();
    RemoteTreeMenu->addActions({actUploadSelectedHere, actUploadFiles, actTreeDownload});
    connect(RemoteFolderTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &P) { RemoteTreeMenu->popup(RemoteFolderTree->viewport()->mapToGlobal(P)); });

    SiteMenu = new QMenu(this);
    SiteMenu->addActions({actConnect, actDisconnect});
    SiteMenu->addSeparator();
    SiteMenu->addActions({actAddSite, actRemoveSite, actSiteProperties});
    for (QTreeWidget *t : {lvConnections, lvFilteredConnections})
        connect(t, &QWidget::customContextMenuRequested, this,
                [this, t](const QPoint &P) { SiteMenu->popup(t->viewport()->mapToGlobal(P)); });

    LocalBar->addActions({actLocalBack, actLocalForward});
    MenuButton(LocalBar, QStringLiteral("Bookmarks"), LocalBookmarksMenu);
    LocalBar->addAction(actLocalUp);
    LocalBar->addSeparator();
    LocalBar->addActions({actLocalCreateDir, actLocalNewFile});
    LocalBar->addSeparator();
    LocalBar->addAction(actLocalRefresh);
    LocalBar->addSeparator();
    LocalBar->addActions({actLocalRename, actLocalDelete});
    LocalBar->addSeparator();
    LocalBar->addAction(actUploadSelectedFiles);
    auto *localView = new QMenu(QStringLiteral("&View"), this);
    localView->addActions({actLocalList, actLocalDetails});
    localView->addSeparator();
    QMenu *ls = localView->addMenu(QStringLiteral("S&ort By"));
    ls->addActions({actLocalSortName, actLocalSortType, actLocalSortSize, actLocalSortDate});
    MenuButton(LocalBar, QStringLiteral("&View"), localView);

    LocalListMenu = new QMenu(this);
    LocalListMenu->addAction(actLocalUp);
    LocalListMenu->addSeparator();
    LocalListMenu->addActions({actLocalNewFile, actLocalCreateDir});
    LocalListMenu->addSeparator();
    LocalListMenu->addAction(actLocalRefresh);
    LocalListMenu->addSeparator();
    QMenu *lvm = LocalListMenu->addMenu(QStringLiteral("&View"));
    lvm->addActions({actLocalList, actLocalDetails});
    QMenu *lsm = LocalListMenu->addMenu(QStringLiteral("&Sort By"));
    lsm->addActions({actLocalSortName, actLocalSortDate, actLocalSortType, actLocalSortSize});
    connect(FileList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &P) { LocalListMenu->popup(FileList->viewport()->mapToGlobal(P)); });
    // Added to the window so their shortcuts work whichever child has focus.
    for (QAction *a : {actStop, actRefresh, actCopyLocation, actLocalRefresh})
        addAction(a);
    actRefresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);
}

// ---------------------------------------------------------------------------
// The worker

void TfrmMain::AttachWorker()
{
    MyFtp = new TFtpThread;
    MyFtp->FAutoList = true;
    // The worker can outlive the window, so every callback checks the guarded pointer first.
    QPointer<TfrmMain> self(this);
    MyFtp->FOnConnected = [self](TFtpThread *Sender) {
        if (!self)
            return;
        const QString server = Sender->Connection().Server;
        // The server name is appended to the title that showEvent saved, so it can be restored on
        // disconnect.
        self->setWindowTitle(self->FSavedCaption + QStringLiteral(" - ") + server);
        self->PathBar->setVisible(false);
        self->pnlStatus->setVisible(true);
        self->lbStatus->setText(QStringLiteral("Connected to ") + server);
        self->actDisconnect->setEnabled(true);
        self->actAddSite->setEnabled(false);
        // While connected, the site column shows the remote folder tree.
        self->SiteColumn->setCurrentIndex(1);
    };
    MyFtp->FOnBusy = [self](TFtpThread *Sender) {
        // A running drag download is told about the event before the window check, so it still
        // learns even if the window is gone.
        NoteDragDownloadEvent(Sender, dweBusy);
        if (!self)
            return;
        // Shell drops are refused while the worker is busy.
        self->FAcceptShellDrops = false;
        self->PathBar->setVisible(false);
        self->pnlStatus->setVisible(true);
        self->lbStatus->setText(QStringLiteral("Busy..."));
        self->SetConnectionBound(false);
        self->actStop->setEnabled(true);
        // A range of 0 to 0 makes the bar show busy without a percentage until progress reports
        // arrive.
        self->ProgressBar->setRange(0, 0);
        self->ProgressBar->setVisible(true);
    };
    MyFtp->FOnReady = [self](TFtpThread *Sender) {
        NoteDragDownloadEvent(Sender, dweReady);
        // Skipped once the dialog is done (FStatusOk) or after the worker was let go (MyFtp null),
        // because the worker may still report while it ends.
        if (!self || self->FStatusOk || !self->MyFtp)
            return;
        self->WaitingForFolderChange = false;
        self->FAcceptShellDrops = true;
        self->pnlStatus->setVisible(false);
        self->lbStatus->clear();
        self->ProgressBar->setVisible(false);
        if (Sender->Connected()) {
            const QString server = Sender->Connection().Server;
            // Connecting to another server starts a new folder history.
            if (server != self->RemoteHistoryServer) {
                self->RemoteHistory.Clear();
                self->RemoteHistoryServer = server;
            }
            if (!Sender->FCurrentDir.isEmpty())
                self->RemoteHistory.Visit(Sender->FCurrentDir);
            self->RebuildRemotePathBar();
        }
        self->SetConnectionBound(Sender->Connected());
        self->actStop->setEnabled(false);
        // Focus moves to the list only when the window is shown and modal or active, so a manager
        // in the background does not take focus.
        if (self->isVisible() && (self->isModal() || QApplication::activeWindow() == self))
            self->RemoteListView()->setFocus();
    };
    MyFtp->FOnList = [self](TFtpThread *Sender) {
        if (!self)
            return;
        // In folder mode the folder box refers to the listing on screen, so a new listing empties
        // it.
        if (self->FOperation == fdoFolders)
            self->edFilename->clear();
        self->MyListHelper->PopulateList(Sender->FFileList);
        self->MyListHelper->PopulateTree(Sender->FFileList, Sender->FCurrentDir);
        const int site = FindFtpSite(self->FConName, FtpSettings);
        // Sites set to remember their folder get each listed folder as their initial folder, in
        // memory.
        if (site >= 0 && FtpSettings.FtpSites.at(site).RemDir)
            FtpSettings.FtpSites[site].InitialDir = Sender->FCurrentDir;
    };
    MyFtp->FOnDisconnected = [self](TFtpThread *Sender) {
        NoteDragDownloadEvent(Sender, dweDisconnected);
        if (!self || self->FStatusOk || !self->MyFtp)
            return;
        self->FWaiting = false;
        // Disconnecting empties the list and tree, returns to the site trees and applies the
        // filter again.
        self->MyListHelper->ClearItems();
        self->MyListHelper->ClearTree();
        self->SetConnectionBound(false);
        self->SiteColumn->setCurrentIndex(0);
        self->ApplyFilter();
        self->actDisconnect->setEnabled(false);
        self->actAddSite->setEnabled(true);
        self->actStop->setEnabled(false);
        self->DisconnectTimer.stop();
        self->PathBar->clear();
        self->PathBar->setVisible(false);
        self->ProgressBar->setVisible(false);
        self->pnlStatus->setVisible(true);
        self->lbStatus->setText(QStringLiteral("Disconnected"));
        self->setWindowTitle(self->FSavedCaption);
        self->FAcceptShellDrops = false;
    };
    MyFtp->FOnError = [self](TFtpThread *Sender, TFtpError, const QString &Message) {
        if (!self || !self->MyFtp || self->FStatusOk)
            return;
        self->pnlStatus->setVisible(true);
        self->lbStatus->setText(Message);
        self->ProgressBar->setVisible(false);
        // A drop target waits for these items: the drag reports the error
        // once the drop is over.
        if (NoteDragDownloadEvent(Sender, dweError, Message))
            return;
        // A failed synchronized move turns synchronized browsing off, so the two sides do not
        // drift further apart.
        if (self->WaitingForFolderChange) {
            self->WaitingForFolderChange = false;
            self->actSynchro->setChecked(false);
            QMessageBox::critical(self, ApplicationTitle(),
                                  QStringLiteral("Could not remote change directory.\r\nDisabling Synchronized "
                                                 "Browsing.\r\n\r\nFTP Error: ")
                                      + Message);
            return;
        }
        self->ShowError(QStringLiteral("FTP Error: ") + Message);
    };
    MyFtp->FOnNeedRefresh = [self](TFtpThread *Sender) {
        // The list is refreshed when the worker asks for it, unless the dialog is already done.
        if (self && !self->FStatusOk)
            Sender->List();
    };
    MyFtp->FOnProgress = [self](TFtpThread *, qint64 Total, qint64 Done, qint64, qint64, const QString &,
                                TFtpInfoType Info) {
        // Only file uploads and downloads move the bar. TransferProgressBar turns the 64-bit
        // counts into an int range and position.
        if (!self || (Info != fitFileUpload && Info != fitFileDownload))
            return;
        int max = 0, pos = 0;
        TransferProgressBar(Total, Done, max, pos);
        self->ProgressBar->setVisible(true);
        self->ProgressBar->setRange(0, max);
        self->ProgressBar->setValue(pos);
    };
    MyFtp->FOnOverwrite = [self](TFtpThread *, const QString &FileName, TFtpOverwriteAction &Action, bool &ForAll,
                                 const QString &LocalDate, const QString &RemoteDate) {
        // Our own temporary files of documents: nothing to ask.
        if (self && self->FWaiting) {
            Action = foaOverwrite;
            ForAll = true;
            return;
        }
        // With no window left, the question opens over RemoteDialogOwner().
        ConfirmFtpOverwrite(self ? static_cast<QWidget *>(self) : RemoteDialogOwner(), FileName, Action, ForAll,
                            LocalDate, RemoteDate);
    };
    // The file the worker changed is selected in the list.
    MyFtp->FOnFileAltered = [self](TFtpThread *, const QString &Name) {
        if (self)
            SelectRemoteItemByName(self->RemoteListView(), self->MyListHelper->ListModel(), Name, true);
    };
    MyFtp->FOnFileSent = [self](TFtpThread *) {
        if (self)
            self->FileSent();
    };
    // Received and not received both run FilesReceived, so a failed download also ends the wait
    // and gives the controls back.
    MyFtp->FOnFileReceived = [self](TFtpThread *) {
        if (self)
            self->FilesReceived();
    };
    MyFtp->FOnFileNotReceived = [self](TFtpThread *) {
        if (self)
            self->FilesReceived();
    };
    // The end of a modal run: FilesReceived or FileSent sets FStatusOk and terminates the worker,
    // and its termination closes the dialog as accepted.
    MyFtp->OnTerminate = [self](TFtpThread *) {
        if (self && self->FStatusOk)
            self->done(QDialog::Accepted);
    };
    // Started only after every callback has been set.
    MyFtp->Start();
}

bool TfrmMain::Connected() const { return MyFtp && MyFtp->Connected(); }

void TfrmMain::SetConnectionBound(bool Enable)
{
    for (QAction *a : std::as_const(FConnectionBound))
        a->setEnabled(Enable);
    // Back and Forward also need history in their direction. The bookmark button needs a named
    // site. OK needs a file name, except in folder mode.
    actBack->setEnabled(Enable && RemoteHistory.CanGoBack());
    actForward->setEnabled(Enable && RemoteHistory.CanGoForward());
    edFilename->setEnabled(Enable);
    RemoteBookmarksButton->setEnabled(Enable && !FConName.isEmpty());
    btnOK->setEnabled(Enable && (!edFilename->text().isEmpty() || FOperation == fdoFolders));
}

void TfrmMain::UpdateOkEnabled()
{
    // Same rule as in SetConnectionBound, but without the connection check.
    btnOK->setEnabled(!edFilename->text().isEmpty() || FOperation == fdoFolders);
}

void TfrmMain::ShowError(const QString &Message)
{
    QMessageBox::critical(this, ApplicationTitle(), Message);
}

// ---------------------------------------------------------------------------
// Showing, closing

void TfrmMain::showEvent(QShowEvent *Event)
{
    // The first show only: later shows (such as restoring a manager) skip all of this.
    QDialog::showEvent(Event);
    if (FShowDone)
        return;
    FShowDone = true;
    LoadFormPlacement(this, PlacementKey());
    ShowTimer.start();
    // The title as it is before a connection adds the server name to it.
    FSavedCaption = windowTitle();
    static const char *const okCaptions[] = {"Open", "Save", "OK", "Save", "Open", "Open"};
    // The caption is picked by the numeric value of FOperation, one entry for each operation.
    btnOK->setText(QString::fromLatin1(okCaptions[FOperation]));
    actOK->setText(btnOK->text());
    const bool manager = FOperation == fdoManage || FOperation == fdoManageProject;
    actEditFile->setVisible(manager);
    if (manager) {
        pnBottom->setVisible(false);
        // The manager has no file name row and opens with the local pane at its stored ratio.
        ShowLocalPane(true, true);
    }
    // The local views: root and hidden files.
    const QString root = TreeRootPath();
    ShellTree->setRootIndex(ShellTreeModel->setRootPath(root));
    // Both local models show hidden entries only when the setting asks for it.
    const QDir::Filters hidden = ShowHiddenFiles ? QDir::Hidden : QDir::Filters();
    ShellTreeModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives | hidden);
    FileListModel->setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::AllDirs | hidden);
    // The stored views.
    SetLocalDetails(ftpMainLocalView == 1);
    // Only sorts 1..3 are applied here, because name (0) is already checked. A remote view out of
    // 0..4 falls back to details.
    if (ftpMainLocalSort >= 1 && ftpMainLocalSort <= 3)
        SetLocalSort(ftpMainLocalSort);
    SetRemoteView(ftpMainRemoteView >= 0 && ftpMainRemoteView <= 4 ? ftpMainRemoteView : 1);
    if (ftpMainRemoteSort >= 1 && ftpMainRemoteSort <= 3)
        SetRemoteSort(ftpMainRemoteSort);
    // Folder mode lists folders only, allows a single selection and hides the file transfers.
    if (FOperation == fdoFolders) {
        lbFilename->setText(QStringLiteral("&Directory:"));
        MyListHelper->DirectoriesOnly = true;
        MyListHelper->ListModel()->DirectoriesOnly = true;
        RemoteFileList->setSelectionMode(QAbstractItemView::SingleSelection);
        RemoteIconList->setSelectionMode(QAbstractItemView::SingleSelection);
        actUploadFiles->setVisible(false);
        actDownload->setVisible(false);
        UpdateOkEnabled();
    }
    if (FOperation != fdoOpen)
        lbTip->setVisible(false);
    // The sites, with the current project's node when it has a remote folder.
    TProjectFolder project;
    const bool hasProject = !SelectedProject.isEmpty() && LoadProjectFolder(SelectedProject, project);
    if (hasProject && !project.FtpFolder.isEmpty()) {
        // The project's remote folder is supplied as a location for an extra node in the site
        // tree.
        FillFtpSiteTree(lvConnections, FtpSettings, [] {
            QString location;
            ProjectFtpLocationProvider(location);
            return location;
        });
        if (FOperation == fdoManageProject) {
            // The project manager connects to the project's site at once, and remembers its name
            // for the bookmarks.
            const QString name = ConnectProjectFtp(this, MyFtp);
            if (!name.isEmpty()) {
                FConName = name;
                LoadRemoteBookmarks();
            }
        }
    } else {
        FillFtpSiteTree(lvConnections, FtpSettings, {});
    }
    if (QTreeWidgetItem *first = lvConnections->topLevelItem(0)) {
        lvConnections->setCurrentItem(first);
        first->setSelected(true);
    }
    // Every node is counted, children included. With more than 10, the filter box shows.
    int nodes = 0;
    for (QTreeWidgetItemIterator it(lvConnections); *it; ++it)
        ++nodes;
    edFilter->setVisible(nodes > 10);
    PathBar->clear();
    PathBar->setVisible(false);
    // The local list: the project's assets folder when inside its root, the
    // root otherwise; else the user's home.
    QString start = QDir::homePath();
    // Example: assets "/p/assets" under root "/p" gives "/p/assets", and assets "/other" gives
    // "/p". Whatever is chosen must then lie within the tree root, or the tree root is used.
    if (hasProject && !project.AssetsBrowseDir.isEmpty())
        start = FolderWithin(NoTrailingSlash(project.AssetsBrowseDir), NoTrailingSlash(project.RootFolder))
                    ? project.AssetsBrowseDir
                    : project.RootFolder;
    else if (hasProject && !project.RootFolder.isEmpty())
        start = project.RootFolder;
    if (!FolderWithin(NoTrailingSlash(start), NoTrailingSlash(root)))
        start = root;
    BrowseLocal(NoTrailingSlash(start));
}

void TfrmMain::closeEvent(QCloseEvent *Event)
{
    // The first column width is saved only in details view, where column 1 is visible.
    if (!FileList->isColumnHidden(1))
        ftpMainLocalFirstColWidth = FileList->columnWidth(0);
    SaveFormPlacement(this, PlacementKey());
    // Clearing the instance makes the next manager command create a new window.
    if (ManagerInstance == this)
        ManagerInstance = nullptr;
    // The manager is a window of its own: it closes (and frees itself)
    // without the dialog's rejection.
    if (OpenAsNonmodal) {
        Event->accept();
        return;
    }
    QDialog::closeEvent(Event);
}

void TfrmMain::reject()
{
    // Cancel aborts what the worker is doing.
    if (!OpenAsNonmodal && Connected())
        MyFtp->Abort();
    if (!FileList->isColumnHidden(1))
        ftpMainLocalFirstColWidth = FileList->columnWidth(0);
    SaveFormPlacement(this, PlacementKey());
    if (OpenAsNonmodal) {
        close();
        return;
    }
    QDialog::reject();
}

void TfrmMain::resizeEvent(QResizeEvent *Event)
{
    QDialog::resizeEvent(Event);
    ApplyLocalRatio();
}

void TfrmMain::ApplyLocalRatio()
{
    // The ratio only applies while the local pane is shown.
    if (!FShowLocalFiles)
        return;
    const int space = MainSplitter->width() - MainSplitter->handleWidth();
    const int left = int(qRound(space * LeftRatio));
    // For example, 1000 of space with ratio 0.3 gives sizes 300 and 700.
    MainSplitter->setSizes({left, space - left});
}

void TfrmMain::ShowLocalPane(bool Show, bool AtStart)
{
    if (Show == FShowLocalFiles)
        return;
    FShowLocalFiles = Show;
    if (Show) {
        // The stored percent is limited to 5..95, so 0 becomes 5% and 120 becomes 95%.
        if (AtStart || LeftRatio == 0)
            LeftRatio = qBound(5, ftpMainPanelLeftRatioPercent, 95) / 100.0;
        pnLeftDock->setVisible(false);
        pnLocal->setVisible(true);
        ApplyLocalRatio();
        // Opening with the local pane replaces the stored "more details" view with plain details.
        if (AtStart && ftpMainRemoteView == 4)
            SetRemoteView(1);
    } else {
        pnLocal->setVisible(false);
        pnLeftDock->setVisible(true);
    }
    // With the local pane shown, uploads take its selection; without it, dialogs choose the files
    // or folder.
    actUploadSelectedHere->setVisible(Show);
    actUploadFiles->setVisible(!Show && FOperation != fdoFolders);
    actUploadFolder->setVisible(!Show);
}

// ---------------------------------------------------------------------------
// Views

QAbstractItemView *TfrmMain::RemoteListView() const
{
    // isVisibleTo checks the list's own visibility flag, so the answer is right even before the
    // window is shown.
    return RemoteIconList->isVisibleTo(RemoteIconList->parentWidget()) ? static_cast<QAbstractItemView *>(RemoteIconList)
                                                                        : RemoteFileList;
}

void TfrmMain::SetRemoteView(int View)
{
    // Report styles show the columns; list and icon styles lay the names out
    // in columns (list), in a grid with the names below large icons, or in
    // rows with the names beside small icons.
    const bool report = View == 1 || View == 4;
    if (View == 1)
        MyListHelper->SetCompactDetails(true);
    else if (View == 4)
        MyListHelper->SetCompactDetails(false);
    if (!report) {
        const bool large = View == 2;
        const int icon = ScaleToScreenDpi(large ? 32 : 16);
        RemoteIconList->setViewMode(large ? QListView::IconMode : QListView::ListMode);
        // (Setting the view mode resets these.)
        RemoteIconList->setMovement(QListView::Static);
        RemoteIconList->setWrapping(true);
        RemoteIconList->setResizeMode(QListView::Adjust);
        RemoteIconList->setFlow(View == 0 ? QListView::TopToBottom : QListView::LeftToRight);
        RemoteIconList->setIconSize(QSize(icon, icon));
        RemoteIconList->setWordWrap(large);
        RemoteIconList->setTextElideMode(Qt::ElideMiddle);
        RemoteIconList->setSpacing(View == 0 ? 0 : ScaleToScreenDpi(2));
        if (large)
            RemoteIconList->setGridSize(QSize(ScaleToScreenDpi(96), icon + ScaleToScreenDpi(40)));
        else if (View == 3)
            RemoteIconList->setGridSize(QSize(ScaleToScreenDpi(160), ScaleToScreenDpi(22)));
        else
            RemoteIconList->setGridSize(QSize());
    }
    else
        RemoteFileList->setIconSize(QSize(ScaleToScreenDpi(16), ScaleToScreenDpi(16)));
    // Focus follows the switch, so the newly shown list has it when the old one did.
    const bool focused = RemoteListView()->hasFocus();
    RemoteIconList->setVisible(!report);
    RemoteFileList->setVisible(report);
    if (focused)
        RemoteListView()->setFocus();
    // Both lists share one selection model, so the detailed list's current row is also the icon
    // list's and can be scrolled into view in either.
    if (RemoteFileList->currentIndex().isValid())
        RemoteListView()->scrollTo(RemoteFileList->currentIndex());
    ftpMainRemoteView = View;
    // Indexed by the view number, so the order matches 0 list, 1 details, 2 large, 3 small, 4 more
    // details.
    QAction *checks[] = {actViewList, actViewDetails, actViewLarge, actViewSmall, actViewMore};
    checks[View]->setChecked(true);
}

void TfrmMain::SetRemoteSort(int Sort)
{
    static const TFileSortBase bases[] = {fsbName, fsbType, fsbSize, fsbModified};
    // Indexed by the sort number; for example 2 sorts by size.
    MyListHelper->SetSortBase(bases[Sort]);
    ftpMainRemoteSort = Sort;
    QAction *checks[] = {actSortName, actSortType, actSortSize, actSortDate};
    checks[Sort]->setChecked(true);
}

void TfrmMain::SetLocalDetails(bool Details)
{
    if (Details) {
        FileList->setHeaderHidden(false);
        FileList->setColumnWidth(0, RememberedDetailsColWidth);
        FileList->setColumnHidden(1, false);
        FileList->setColumnHidden(3, false);
        FileList->setColumnHidden(2, true);
        actLocalDetails->setChecked(true);
        ftpMainLocalView = 1;
    } else {
        // Leaving details saves the name column width first, so details can bring it back.
        if (!FileList->isColumnHidden(1)) {
            RememberedDetailsColWidth = FileList->columnWidth(0);
            ftpMainLocalFirstColWidth = RememberedDetailsColWidth;
        }
        // In list view the name column is 400 scaled pixels, or 20 less than the list's width if
        // that is smaller.
        FileList->setColumnWidth(0, qMin(ScaleToScreenDpi(400), FileList->width() - 20));
        FileList->setHeaderHidden(true);
        for (int c = 1; c < 4; ++c)
            FileList->setColumnHidden(c, true);
        actLocalList->setChecked(true);
        ftpMainLocalView = 0;
    }
}

void TfrmMain::SetLocalSort(int Sort)
{
    // Name, Modified, Type, Size.
    static const int columns[] = {0, 3, 2, 1};
    FileList->sortByColumn(columns[Sort], Qt::AscendingOrder);
    ftpMainLocalSort = Sort;
    QAction *checks[] = {actLocalSortName, actLocalSortDate, actLocalSortType, actLocalSortSize};
    checks[Sort]->setChecked(true);
}

// ---------------------------------------------------------------------------
// Sites

void TfrmMain::ApplyFilter()
{
    // A hidden filter box never filters, even if it still holds text.
    ApplySiteTreeFilter(lvConnections, lvFilteredConnections, edFilter->isVisible() ? edFilter->text() : QString(),
                        FilteredIndexRole);
}

void TfrmMain::SiteSelectionChanged()
{
    QTreeWidgetItem *node = lvConnections->currentItem();
    const bool selected = node && node->isSelected();
    actConnect->setEnabled(selected);
    actSiteProperties->setEnabled(selected);
    // Top-level nodes cannot be removed; only nodes with a parent can.
    actRemoveSite->setEnabled(selected && node->parent());
}

void TfrmMain::ConnectSelected()
{
    // Connecting while already connected is ignored.
    if (!MyFtp || MyFtp->Connected())
        return;
    // Returns the connection's name, or an empty string when nothing was connected, and then
    // nothing changes.
    const QString name = ConnectSiteTreeSelection(this, lvConnections, MyFtp);
    if (name.isEmpty())
        return;
    FConName = name;
    LoadRemoteBookmarks();
}

void TfrmMain::ConnectLikeOther(const QString &ConName, TFtpThread *Other)
{
    // Copies another connected worker's connection, and only when this window's worker is idle and
    // unconnected.
    if (!Other || !Other->Connected() || !MyFtp || MyFtp->Connected())
        return;
    FConName = ConName;
    ConnectLikeWorker(this, MyFtp, Other);
    LoadRemoteBookmarks();
}

void TfrmMain::Disconnect()
{
    if (!MyFtp)
        return;
    MyFtp->Disconnect();
    // If the worker has not disconnected after three seconds, the timer aborts it.
    DisconnectTimer.start();
}

// ---------------------------------------------------------------------------
// Bookmarks

void TfrmMain::LoadRemoteBookmarks()
{
    // Remote bookmarks belong to a stored site. A connection with no stored site (such as a quick
    // connect) has none.
    RemoteBookmarksList.clear();
    const int site = FindFtpSite(FConName, FtpSettings);
    if (site >= 0)
        RemoteBookmarksList = BookmarksFromText(FtpSettings.FtpSites.at(site).RemoteBookmarks);
}

void TfrmMain::StoreRemoteBookmarks()
{
    const int site = FindFtpSite(FConName, FtpSettings);
    if (site >= 0)
        FtpSettings.FtpSites[site].RemoteBookmarks = BookmarksText(RemoteBookmarksList);
}

void TfrmMain::StoreLocalBookmarks() { FtpSettings.LocalBookmarks = BookmarksText(LocalBookmarksList); }

void TfrmMain::FillBookmarksMenu(QMenu *Menu, bool Remote)
{
    Menu->clear();
    Menu->addAction(Remote ? actRemoteAddBookmark : actLocalAddBookmark);
    Menu->addAction(Remote ? actRemoteEditBookmarks : actLocalEditBookmarks);
    Menu->addSeparator();
    const QStringList &list = Remote ? RemoteBookmarksList : LocalBookmarksList;
    for (const QString &entry : list) {
        QAction *a = Menu->addAction(entry);
        // Each entry is captured by value. A remote bookmark needs a connection; a local one must
        // still be an existing folder.
        connect(a, &QAction::triggered, this, [this, entry, Remote] {
            if (Remote) {
                if (Connected())
                    RemoteFolderChange(entry);
            } else if (QFileInfo(entry).isDir()) {
                BrowseLocal(entry);
            }
        });
    }
}

void TfrmMain::EditBookmarks(bool Remote)
{
    QStringList &list = Remote ? RemoteBookmarksList : LocalBookmarksList;
    TfrmBookmarks d(this);
    for (const QString &e : std::as_const(list))
        if (!e.isEmpty())
            d.WorkItems << e;
    // The dialog's result is not checked: the list is rebuilt from WorkItems and stored in either
    // case.
    d.exec();
    list.clear();
    for (const QString &e : std::as_const(d.WorkItems))
        AddBookmark(list, e);
    if (Remote)
        StoreRemoteBookmarks();
    else
        StoreLocalBookmarks();
}

// ---------------------------------------------------------------------------
// Navigation

QString TfrmMain::LocalFolder() const
{
    // Empty when the list has no root folder yet.
    return NoTrailingSlash(FileListModel->filePath(FileList->rootIndex()));
}

void TfrmMain::BrowseLocal(const QString &Folder)
{
    const QString target = NoTrailingSlash(QDir::cleanPath(Folder));
    const QString current = LocalFolder();
    // Missing folders are ignored. Revisiting the current folder does nothing, unless no root has
    // been set yet.
    if (target.isEmpty() || !QFileInfo(target).isDir())
        return;
    if (target == current && FileList->rootIndex().isValid())
        return;
    // Synchronized browsing: the remote side makes the same move.
    if (actSynchro->isChecked() && !FIsSynchroBrowsing && !current.isEmpty() && Connected()) {
        const QStringList a = current.split(u'/'), b = target.split(u'/');
        const QString rel = RelativeFolderPath(current, target);
        if (!rel.isEmpty()) {
            // The flag keeps the tree's current-changed handler and RemoteFolderChange from
            // echoing this move back. WaitingForFolderChange lets an error from the worker turn
            // synchronized browsing off.
            FIsSynchroBrowsing = true;
            WaitingForFolderChange = true;
            MyFtp->ChangeDir(rel);
            FIsSynchroBrowsing = false;
        }
    }
    FileList->setRootIndex(FileListModel->setRootPath(target));
    const QModelIndex treeIndex = ShellTreeModel->index(target);
    if (treeIndex.isValid() && ShellTree->currentIndex() != treeIndex) {
        // Blocked so that moving the tree does not call BrowseLocal again through its signal.
        QSignalBlocker b(ShellTree->selectionModel());
        ShellTree->setCurrentIndex(treeIndex);
        ShellTree->scrollTo(treeIndex);
    }
    LocalRootChanged(target);
}

void TfrmMain::LocalRootChanged(const QString &Folder)
{
    RebuildLocalPathBar();
    SetAssetsBrowseDir(Folder);
    LocalHistory.Visit(Folder);
    actLocalBack->setEnabled(LocalHistory.CanGoBack());
    actLocalForward->setEnabled(LocalHistory.CanGoForward());
}

void TfrmMain::RebuildLocalPathBar()
{
    PathBarLocal->clear();
    const QString folder = LocalFolder();
    if (folder.isEmpty())
        return;
    PathBarLocal->setVisible(true);
    // Path bar buttons for each level of the folder, with "/" as the root's caption.
    for (const TPathBarItem &item : PathBarItems(folder, QStringLiteral("/"))) {
        QAction *a = PathBarLocal->addAction(item.Caption);
        const QString target = item.Target;
        connect(a, &QAction::triggered, this, [this, target] { BrowseLocal(target); });
    }
}

void TfrmMain::RebuildRemotePathBar()
{
    if (!MyFtp || MyFtp->FCurrentDir.isEmpty())
        return;
    PathBar->setVisible(true);
    PathBar->clear();
    // The remote path bar uses the server name as its root caption, and each button changes to its
    // folder while connected.
    for (const TPathBarItem &item : PathBarItems(MyFtp->FCurrentDir, MyFtp->Connection().Server)) {
        QAction *a = PathBar->addAction(item.Caption);
        const QString target = item.Target;
        connect(a, &QAction::triggered, this, [this, target] {
            if (Connected())
                RemoteFolderChange(target);
        });
    }
}

void TfrmMain::RemoteFolderChange(const QString &Target)
{
    if (!MyFtp)
        return;
    // The local side moves first by the same relative step. If that folder does not exist locally,
    // synchronized browsing is turned off and the remote move still happens.
    if (actSynchro->isChecked()) {
        const QString rel = SynchronizedLocalMove(MyFtp->FCurrentDir, Target);
        if (!rel.isEmpty()) {
            FIsSynchroBrowsing = true;
            const QString folder = CombineLocalFolder(LocalFolder(), rel);
            // BrowseLocal sees FIsSynchroBrowsing set, so it does not send the move back to the
            // worker.
            if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
                BrowseLocal(folder);
            } else {
                actSynchro->setChecked(false);
                QMessageBox::critical(this, ApplicationTitle(),
                                      QStringLiteral("Could not change local directory.\r\nDisabling Synchronized "
                                                     "Browsing.\r\n\r\nDirectory ")
                                          + (folder.isEmpty() ? LocalFolder() + u'/' + rel : folder)
                                          + QStringLiteral(" not found."));
            }
            FIsSynchroBrowsing = false;
        }
    }
    MyFtp->ChangeDir(Target);
}

void TfrmMain::RemoteListActivated()
{
    MyListHelper->RefreshSelectedLists();
    // A selected folder is opened. Otherwise, a selected file runs DoOK, and a ".." row under the
    // caret goes up.
    if (MyListHelper->SelectedDirs.isEmpty()) {
        // ".." is never selectable: the row under the caret goes up.
        const QModelIndex current = RemoteListView()->currentIndex();
        if (MyListHelper->SelectedFiles.isEmpty() && current.isValid()
            && MyListHelper->ListModel()->Item(current.row()).Name == u"..") {
            actUp->trigger();
            return;
        }
        if (!MyListHelper->SelectedFiles.isEmpty())
            DoOK();
        return;
    }
    const QString dir = MyListHelper->SelectedDirs.first();
    // The selection is cleared so the new listing starts with nothing selected.
    RemoteFileList->clearSelection();
    RemoteFolderChange(dir);
}

void TfrmMain::ListClicked()
{
    MyListHelper->RefreshSelectedLists();
    // In folder mode the box takes the first selected folder; otherwise the first selected file.
    if (FOperation == fdoFolders) {
        if (!MyListHelper->SelectedDirs.isEmpty())
            edFilename->setText(MyListHelper->SelectedDirs.first());
    } else if (!MyListHelper->SelectedFiles.isEmpty()) {
        edFilename->setText(MyListHelper->SelectedFiles.first());
    }
}

void TfrmMain::LocalListActivated(const QModelIndex &Index)
{
    const QString path = FileListModel->filePath(Index);
    // A folder is entered; a file is opened with OpenFile.
    if (QFileInfo(path).isDir())
        BrowseLocal(path);
    else if (!path.isEmpty())
        OpenFile(path);
}

// ---------------------------------------------------------------------------
// Transfers

QString TfrmMain::DefaultLocalFolder() const
{
    // With the local pane shown, it is the pane's folder with a trailing slash. Otherwise it is
    // worked out from the selected project's root, its remote folder and the current remote
    // folder. Without a project it is empty.
    if (FShowLocalFiles)
        return WithTrailingSlash(LocalFolder());
    TProjectFolder project;
    if (SelectedProject.isEmpty() || !LoadProjectFolder(SelectedProject, project))
        return QString();
    return FilexDefaultLocalFolder(project.RootFolder, FtpLocationDir(project.FtpFolder),
                                   MyFtp ? MyFtp->FCurrentDir : QString());
}

void TfrmMain::DoOK()
{
    // Nothing happens without a connection. The selection is refreshed so each case reads the rows
    // selected now.
    if (!Connected())
        return;
    MyListHelper->RefreshSelectedLists();
    MyFtp->SetAsciiExts(FtpSettings.AsciiExts);
    switch (FOperation) {
    case fdoManage:
    case fdoManageProject:
        EditFile();
        return;
    case fdoOpen: {
        // With nothing selected and no typed name there is nothing to open, so it beeps.
        if (edFilename->text().isEmpty() && MyListHelper->SelectedFiles.isEmpty()) {
            QApplication::beep();
            return;
        }
        // Documents travel as their bytes.
        MyFtp->SetAsciiExts(QString());
        MyFtp->SetTransferMode(fmodeBinary);
        FGetFiles = MyListHelper->SelectedFiles;
        // A typed name is fetched when nothing is selected.
        if (FGetFiles.isEmpty())
            FGetFiles << edFilename->text();
        NewFtpTempFileNames(FTempFiles, int(FGetFiles.size()));
        // One temporary file is needed per remote file. If they could not all be made, nothing is
        // fetched.
        if (FTempFiles.size() != FGetFiles.size())
            return;
        // FWaiting makes the overwrite callback replace files without asking and tells
        // FilesReceived that these downloads belong to this dialog.
        FWaiting = true;
        btnOK->setEnabled(false);
        edFilename->setEnabled(false);
        MyFtp->GetFiles(FTempFiles, FGetFiles);
        return;
    }
    case fdoSave:
    case fdoPublish: {
        if (!IsValidRemoteName(edFilename->text())) {
            QMessageBox::critical(this, ApplicationTitle(), QStringLiteral("Please specify a valid filename."));
            return;
        }
        FWaiting = true;
        btnOK->setEnabled(false);
        edFilename->setEnabled(false);
        if (FOperation == fdoSave) {
            MyFtp->SetAsciiExts(QString());
            MyFtp->SetTransferMode(fmodeBinary);
            // If the text cannot be written, the controls come back and the dialog stays open.
            if (TempFtpFileName.isEmpty() || !WriteTextFile(FText, TempFtpFileName, FEncoding)) {
                FWaiting = false;
                edFilename->setEnabled(true);
                UpdateOkEnabled();
                QMessageBox::critical(this, ApplicationTitle(),
                                      QStringLiteral("The text could not be written to a temporary file."));
                return;
            }
            MyFtp->PutFile(TempFtpFileName, edFilename->text(), false);
        } else {
            const QFileInfo doc(FPublishBase);
            // In publish mode FTempFiles holds the linked files' relative names. The document's
            // own name is added, and each name is uploaded from the document's folder. For
            // example, "img\a.png" is sent to the remote name "img/a.png".
            QStringList names = FTempFiles;
            names << doc.fileName();
            FTempFiles = names;
            QStringList locals, remotes;
            for (const QString &n : std::as_const(names)) {
                locals << doc.absolutePath() + u'/' + n;
                remotes << QString(n).replace(u'\\', u'/');
            }
            MyFtp->PutFilesAndDirs(locals, remotes, FtpSettings.SafeOverwrite);
        }
        return;
    }
    case fdoFolders: {
        const QString dir = MyFtp->FCurrentDir;
        const QString typed = edFilename->text().trimmed();
        // An empty box asks whether to use the current folder, and stops on No.
        if (typed.isEmpty()
            && QMessageBox::warning(this, ApplicationTitle(),
                                    QStringLiteral("Nothing is selected. Would you like to use the current directory %1?")
                                        .arg(dir),
                                    QMessageBox::Yes | QMessageBox::No)
                   != QMessageBox::Yes)
            return;
        FName = ChosenFolderLocation(FConName, dir, typed);
        // Folder mode needs no worker: the dialog is accepted directly.
        FStatusOk = true;
        accept();
        return;
    }
    }
}

void TfrmMain::EditFile()
{
    // Only the manager window opens files for editing, and only while connected.
    if (!Connected() || FtpManagerWindow() != this)
        return;
    MyListHelper->RefreshSelectedLists();
    if (MyListHelper->SelectedFiles.isEmpty()) {
        QApplication::beep();
        return;
    }
    // A document's location ends its folder at the first "|".
    if (MyFtp->FCurrentDir.contains(u'|')) {
        QMessageBox::warning(this, ApplicationTitle(),
                             QStringLiteral("Files of the folder %1 cannot be opened in the editor because its path "
                                            "contains \"|\".")
                                 .arg(MyFtp->FCurrentDir));
        return;
    }
    MyFtp->SetAsciiExts(QString());
    MyFtp->SetTransferMode(fmodeBinary);
    FGetFiles = MyListHelper->SelectedFiles;
    // One temporary file per selected remote file; if they could not all be made, nothing is
    // fetched.
    NewFtpTempFileNames(FTempFiles, int(FGetFiles.size()));
    if (FTempFiles.size() != FGetFiles.size())
        return;
    FWaiting = true;
    edFilename->setEnabled(false);
    MyFtp->GetFiles(FTempFiles, FGetFiles);
}

void TfrmMain::FilesReceived()
{
    ProgressBar->setVisible(false);
    ProgressBar->reset();
    if (FWaiting && MyFtp) {
        FWaiting = false;
        edFilename->setEnabled(true);
        UpdateOkEnabled();
        // Remote names are taken whole.
        for (int i = 0; i < FGetFiles.size() && i < FTempFiles.size(); ++i)
            if (QFileInfo::exists(FTempFiles.at(i)))
                FGetFiles[i] = MakeFtpLocation(FConName, MyFtp->FCurrentDir, FGetFiles.at(i));
        if (OpenAsNonmodal) {
            // The lists are copied and cleared before opening, so files opened here are not
            // handled twice. The temporary copies are removed once the documents have been opened
            // from them.
            const QStringList temps = FTempFiles, names = FGetFiles;
            FTempFiles.clear();
            FGetFiles.clear();
            OpenFtpDownloadedFiles(names, temps);
            for (const QString &t : temps)
                QFile::remove(t);
        } else {
            // FStatusOk is set before the worker ends, because its OnTerminate accepts the dialog
            // only when it is set. MyFtp is cleared first so the ready and disconnect callbacks
            // ignore the worker from now on.
            FStatusOk = true;
            TFtpThread *w = MyFtp;
            MyFtp = nullptr;
            w->Terminate();
        }
    }
    // The local list is refreshed so new downloads appear.
    if (FShowLocalFiles)
        actLocalRefresh->trigger();
}

void TfrmMain::FileSent()
{
    ProgressBar->setVisible(false);
    ProgressBar->reset();
    // The copy left by Duplicate is removed once its upload has been sent.
    if (!TempFtpFileNameForCopy.isEmpty()) {
        QFile::remove(TempFtpFileNameForCopy);
        TempFtpFileNameForCopy.clear();
    }
    if (!MyFtp)
        return;
    if (Connected() && !FStatusOk)
        MyFtp->List();
    if (!FWaiting)
        return;
    FWaiting = false;
    // The saved document's new location is its name in the current remote folder.
    FName = MakeFtpLocation(FConName, MyFtp->FCurrentDir, edFilename->text());
    if (!OpenAsNonmodal) {
        FStatusOk = true;
        TFtpThread *w = MyFtp;
        MyFtp = nullptr;
        w->Terminate();
    }
}

void TfrmMain::UploadLocalSelection()
{
    MyListHelper->FilesDropped.clear();
    // Shares UploadDropped with drops, so the list of dropped files is cleared first.
    const QModelIndexList rows = FileList->selectionModel() ? FileList->selectionModel()->selectedRows()
                                                            : QModelIndexList();
    if (rows.isEmpty()) {
        QMessageBox::information(this, ApplicationTitle(), QStringLiteral("Please select a file or folder to upload."));
        return;
    }
    QStringList paths;
    for (const QModelIndex &i : rows)
        paths << FileListModel->filePath(i);
    UploadDropped(paths);
}

void TfrmMain::UploadDropped(const QStringList &Paths)
{
    MyListHelper->FilesDropped = Paths;
    bool folder = false;
    for (const QString &p : Paths)
        folder = folder || QFileInfo(p).isDir();
    // Plain files upload directly. If any item is a folder, the whole set goes through the publish
    // dialog instead.
    if (!folder) {
        MyFtp->SetAsciiExts(FtpSettings.AsciiExts);
        UploadDroppedFiles(MyFtp, MyListHelper);
        return;
    }
    if (!Connected())
        return;
    QStringList files, bases;
    if (!ShowPublishFilesDialog(this, files, bases, true, QString(), QString(), Paths))
        return;
    QPointer<TfrmMain> self(this);
    PublishFilesToFtp(files, bases, MakeFtpLocation(FConName, MyFtp->FCurrentDir), this,
                      [self](const QString &, const QStringList &, void *) {
                          if (self && self->actRefresh->isEnabled())
                              self->actRefresh->trigger();
                      },
                      QStringLiteral("Folder"));
}

// ---------------------------------------------------------------------------
// Events

bool TfrmMain::eventFilter(QObject *Watched, QEvent *Event)
{
    // The program's main window went away for good: the manager closes with
    // it (it would otherwise keep the program running).
    if (Watched == FMainWindow && Event->type() == QEvent::Hide && ApplicationClosing) {
        // Queued, so the window closes after this event has been handled.
        QTimer::singleShot(0, this, &QWidget::close);
        return false;
    }
    if (Watched->objectName() == u"imgChevron" && Event->type() == QEvent::MouseButtonRelease) {
        ShowLocalPane(true);
        return true;
    }
    for (QTreeWidget *t : {lvConnections, lvFilteredConnections}) {
        if (Watched != t && Watched != t->viewport())
            continue;
        // Enter connects the selected site; other keys and clicks go on as usual.
        if (Event->type() == QEvent::KeyPress && Watched == t) {
            const int key = static_cast<QKeyEvent *>(Event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                ConnectSelected();
                return true;
            }
        } else if (Event->type() == QEvent::MouseButtonPress) {
            auto *me = static_cast<QMouseEvent *>(Event);
            if (me->button() == Qt::RightButton)
                if (QTreeWidgetItem *item = t->itemAt(me->position().toPoint())) {
                    t->setCurrentItem(item);
                    item->setSelected(true);
                }
        }
        return QDialog::eventFilter(Watched, Event);
    }
    if (Watched == edFilter) {
        // The first click after the pointer has left, or after focus was lost, selects all the
        // text. It is queued so it runs after the box has placed its cursor for that click.
        if (Event->type() == QEvent::MouseButtonPress && edFilter->property("armed").toBool()) {
            edFilter->setProperty("armed", false);
            QTimer::singleShot(0, edFilter, [this] { edFilter->selectAll(); });
        } else if (Event->type() == QEvent::Leave || Event->type() == QEvent::FocusOut) {
            edFilter->setProperty("armed", true);
        }
        return QDialog::eventFilter(Watched, Event);
    }
    const bool remoteList = Watched == RemoteFileList || Watched == RemoteFileList->viewport()
                            || Watched == RemoteIconList || Watched == RemoteIconList->viewport();
    const bool localList = Watched == FileList || Watched == FileList->viewport();
    // Remote items dragged out: to the local list, which downloads them.
    if (Watched == RemoteFileList->viewport() || Watched == RemoteIconList->viewport()) {
        // A drag starts from a left press on an item once the pointer moves more than 4 pixels on
        // either axis. For example, pressing at (10,10) and moving to (13,15) moves 5 down, which
        // starts a drag.
        auto *view = Watched == RemoteIconList->viewport() ? static_cast<QAbstractItemView *>(RemoteIconList)
                                                           : RemoteFileList;
        if (Event->type() == QEvent::MouseButtonPress) {
            auto *me = static_cast<QMouseEvent *>(Event);
            DragStartedOnRemoteFileList = me->button() == Qt::LeftButton
                                          && view->indexAt(me->position().toPoint()).isValid();
            DragStart = me->position().toPoint();
        } else if (Event->type() == QEvent::MouseButtonRelease) {
            DragStartedOnRemoteFileList = false;
        } else if (Event->type() == QEvent::MouseMove && DragStartedOnRemoteFileList) {
            auto *me = static_cast<QMouseEvent *>(Event);
            if (!(me->buttons() & Qt::LeftButton)) {
                DragStartedOnRemoteFileList = false;
            } else if (qAbs(me->position().toPoint().x() - DragStart.x()) > 4
                       || qAbs(me->position().toPoint().y() - DragStart.y()) > 4) {
                DragStartedOnRemoteFileList = false;
                if (TRemoteDragData *data = NewRemoteDragData()) {
                    auto *drag = new QDrag(view);
                    drag->setMimeData(data);
                    drag->exec(Qt::CopyAction);
                }
                // Once the drag has run, the move is not passed on to the view, so it does not
                // also start a rubber-band selection.
                return true;
            }
        }
    }
    if (remoteList && Event->type() == QEvent::KeyPress && (Watched == RemoteFileList || Watched == RemoteIconList)) {
        switch (static_cast<QKeyEvent *>(Event)->key()) {
        // Backspace goes up, Enter opens, Delete deletes and F2 renames.
        case Qt::Key_Backspace: actUp->trigger(); return true;
        case Qt::Key_Return:
        case Qt::Key_Enter: RemoteListActivated(); return true;
        case Qt::Key_Delete: actDelete->trigger(); return true;
        case Qt::Key_F2: actRename->trigger(); return true;
        default: break;
        }
    }
    // (While a name is edited in place the keys go to the editor.)
    if (localList && Event->type() == QEvent::KeyPress && Watched == FileList) {
        switch (static_cast<QKeyEvent *>(Event)->key()) {
        case Qt::Key_Backspace: actLocalUp->trigger(); return true;
        case Qt::Key_Delete: actLocalDelete->trigger(); return true;
        case Qt::Key_F2: actLocalRename->trigger(); return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (FileList->currentIndex().isValid())
                LocalListActivated(FileList->currentIndex());
            return true;
        default: break;
        }
    }
    // Drops: files from the file manager upload onto the remote list (only
    // while ready); remote items dropped on the local list download into
    // the folder under the pointer.
    if ((remoteList || localList) && Watched != RemoteFileList && Watched != RemoteIconList && Watched != FileList
        && (Event->type() == QEvent::DragEnter || Event->type() == QEvent::DragMove
            || Event->type() == QEvent::Drop)) {
        auto *de = static_cast<QDropEvent *>(Event);
        // Remote items count only when their token is this window's. Shell files are drops with
        // URLs that come from no widget of this program.
        const bool fromRemote = de->mimeData()->data(RemoteItemsMimeType) == DragToken();
        const bool fromShell = !fromRemote && de->source() == nullptr && de->mimeData()->hasUrls();
        // The remote list takes shell files and the local list takes this window's remote items.
        // Either way the worker must be ready and connected.
        const bool ok = remoteList ? fromShell && FAcceptShellDrops && Connected()
                                   : fromRemote && FAcceptShellDrops && Connected();
        if (!ok) {
            de->ignore();
            return true;
        }
        de->setDropAction(Qt::CopyAction);
        de->accept();
        // Enter and move events only accept; the transfer starts on the drop.
        if (Event->type() != QEvent::Drop)
            return true;
        if (remoteList) {
            MyListHelper->ProcessDrop(de->mimeData());
            if (!MyListHelper->FilesDropped.isEmpty())
                UploadDropped(MyListHelper->FilesDropped);
        } else {
            QString target = LocalFolder();
            const QModelIndex under = FileList->indexAt(de->position().toPoint());
            // Dropped onto a folder row, the items land in that folder; otherwise in the folder
            // the list shows.
            if (under.isValid() && FileListModel->isDir(under))
                target = FileListModel->filePath(under);
            MyFtp->SetAsciiExts(FtpSettings.AsciiExts);
            DownloadRemoteItems(MyFtp, MyListHelper, WithTrailingSlash(target), true);
        }
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

// ---------------------------------------------------------------------------
// Entry points

TfrmMain *ShowFtpManagerWindow(TFtpDialogOperation Mode)
{
    // Only one manager exists at a time: asking again brings the existing window forward.
    if (TfrmMain *w = ManagerInstance.data()) {
        w->showNormal();
        w->raise();
        w->activateWindow();
        return w;
    }
    CreatingManager = true;
    auto *w = new TfrmMain(nullptr, true);
    CreatingManager = false;
    ManagerInstance = w;
    // The main window is watched so the manager closes when the program's main window hides while
    // the application is closing.
    if (QWidget *main = RemoteDialogOwner()) {
        w->FMainWindow = main;
        main->installEventFilter(w);
    }
    w->OpenAsNonmodal = true;
    w->FOperation = Mode;
    w->FText.clear();
    w->FEncoding = nullptr;
    w->edFilename->clear();
    w->show();
    return w;
}

namespace {

// A modal Browse FTP window over the main window.
std::unique_ptr<TfrmMain> ModalBrowser(TFtpDialogOperation Mode)
{
    // Parented to the main window and modal to the whole application.
    auto w = std::make_unique<TfrmMain>(RemoteDialogOwner());
    w->setWindowModality(Qt::ApplicationModal);
    w->FOperation = Mode;
    return w;
}

} // namespace

bool OpenFilesFromFtp(QStringList &RemoteNames, QStringList &TempCopies, const TEncoding *Encoding)
{
    auto w = ModalBrowser(fdoOpen);
    w->FEncoding = Encoding;
    // Accepted alone is not enough: FStatusOk is also needed. The temporary copies now belong to
    // the caller, because the destructor removes temporary files only in the manager modes.
    if (w->exec() != QDialog::Accepted || !w->FStatusOk)
        return false;
    RemoteNames = w->FGetFiles;
    TempCopies = w->FTempFiles;
    return true;
}

bool ChooseFtpSaveLocation(QString &Location, const QString &Text, const TEncoding *Encoding)
{
    auto w = ModalBrowser(fdoSave);
    w->FText = Text;
    w->FEncoding = Encoding;
    // A remote location prefills its file part. Names starting with "*" prefill nothing. Any other
    // name prefills its file name.
    if (Location.startsWith(QLatin1String("ftp"), Qt::CaseInsensitive))
        w->edFilename->setText(FtpLocationFile(Location));
    else if (!Location.startsWith(u'*'))
        w->edFilename->setText(QFileInfo(Location).fileName());
    if (w->exec() != QDialog::Accepted || !w->FStatusOk)
        return false;
    Location = w->FName;
    return true;
}

bool BrowseFtpFolder(QString &Location, QWidget *Owner)
{
    auto w = std::make_unique<TfrmMain>(Owner ? Owner : RemoteDialogOwner());
    w->setWindowModality(Qt::ApplicationModal);
    w->FOperation = fdoFolders;
    if (w->exec() != QDialog::Accepted || !w->FStatusOk)
        return false;
    Location = w->FName;
    return true;
}

bool PublishToFtpDialog(const QString &FileName, const QString &Text, const QStringList &LinkedFiles,
                        const TEncoding *Encoding)
{
    auto w = ModalBrowser(fdoPublish);
    w->FText = Text;
    w->FEncoding = Encoding;
    w->FPublishBase = FileName;
    w->edFilename->setText(QFileInfo(FileName).fileName());
    // In publish mode FTempFiles carries the linked files' relative names, not temporary files.
    w->FTempFiles = LinkedFiles;
    return w->exec() == QDialog::Accepted && w->FStatusOk;
}

// ---------------------------------------------------------------------------
// The main window's commands

namespace {

bool RefuseDuringTransfer()
{
    // Another transfer in progress stops the command, with a message.
    if (!FtpTransferRunning)
        return false;
    QMessageBox::information(RemoteDialogOwner(), ApplicationTitle(),
                             QObject::tr("Another FTP transfer is in progress. Only one FTP transfer is supported at "
                                         "a time."));
    return true;
}

void SaveToFtp()
{
    if (RefuseDuringTransfer())
        return;
    TChildForm *w = DocumentManager().ActiveChild();
    if (w) {
        QString name = w->FName;
        // The document's lines are joined and converted to the TextFormat line breaks before they
        // are uploaded.
        const QString text = ConvertLineBreaks(DocumentText(w->EditSource()->Strings()), TextFormat);
        // On success the document counts as saved under its remote location.
        if (ChooseFtpSaveLocation(name, text, w->TextEncoding)) {
            DocShowStatusModified(false);
            w->EditSource()->SetModified(false);
            w->FlagIsDirty = false;
            w->FName = name;
            w->SetCaption(DisplayPathName(name));
            UpdateDocumentPanel(w, 1);
            UpdateAppTitle();
        }
    }
    // Runs whether or not the save happened.
    RefreshFilePanelFtpSites();
}

void PublishActiveDocument()
{
    if (RefuseDuringTransfer())
        return;
    TChildForm *w = DocumentManager().ActiveChild();
    if (!w)
        return;
    if (IsUntitledName(w->FName)) {
        if (QMessageBox::question(RemoteDialogOwner(), QStringLiteral("Publish"),
                                  QStringLiteral("The file needs to be saved before it can be published.\r\n\r\n"
                                                 "Would you like to save it now?"),
                                  QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::Yes)
            SaveActiveDocument();
    } else {
        SaveActiveDocument();
    }
    // The active document is fetched again because saving may have changed it. Untitled and remote
    // documents are not published.
    w = DocumentManager().ActiveChild();
    if (!w || IsUntitledName(w->FName) || IsRemotePath(w->FName))
        return;
    // The linked local files below the document's folder, each once.
    const QString base = WithTrailingSlash(QFileInfo(w->FName).absolutePath());
    const QString text = DocumentText(w->EditSource()->Strings());
    THtmlItems items;
    ExtractHtmlItems(text, false, items);
    QStringList linked;
    for (const THtmlItem &item : items) {
        if (item.ItemType != THtmlItemType::hltImage && item.ItemType != THtmlItemType::hltStyle
            && item.ItemType != THtmlItemType::htlScript)
            continue;
        // Only relative references are kept: empty ones, rooted ones and ones with "://" are
        // skipped.
        if (item.Text.isEmpty() || item.Text.startsWith(u'/') || item.Text.contains(QLatin1String("://")))
            continue;
        const QString path = QDir::cleanPath(base + item.Text);
        // Example: base "/site/" and "img/a.png" give "/site/img/a.png", kept as "img/a.png".
        // "../x.css" gives "/x.css", which lies outside the base and is skipped, as are missing
        // files.
        if (!QFileInfo(path).isFile() || !path.startsWith(base))
            continue;
        const QString rel = path.mid(base.size());
        if (!linked.contains(rel))
            linked << rel;
    }
    if (!linked.isEmpty())
        ChooseLinkedFilesToUpload(RemoteDialogOwner(), linked);
    PublishToFtpDialog(w->FName, text, linked, w->TextEncoding);
    RefreshFilePanelFtpSites();
}

} // namespace

void BindFtpManagerCommands(TDataActions &Actions)
{
    // Opens the files chosen in a modal browser as documents, then refreshes the file panel's site
    // list.
    Actions.Bind(QStringLiteral("ActFTPOpen"), [](TAction &) {
        QStringList names, temps;
        if (OpenFilesFromFtp(names, temps, EncodingFromType(quint8(DefaultEncoding))))
            OpenFtpDownloadedFiles(names, temps);
        RefreshFilePanelFtpSites();
    });
    Actions.Bind(QStringLiteral("ActFTPSave"), [](TAction &) { SaveToFtp(); });
    Actions.Bind(QStringLiteral("ActPublishToWeb"), [](TAction &) { PublishActiveDocument(); });
    Actions.Bind(QStringLiteral("ActFtpManager"), [](TAction &) { ShowFtpManagerWindow(fdoManage); });
    Actions.Bind(QStringLiteral("ActProjectOpenFTP"), [](TAction &) { ShowFtpManagerWindow(fdoManageProject); });
    // Lets the preferences pick a remote folder through a modal browser over their own dialog.
    PreferencesHooks.BrowseFtpFolder = [](QWidget *Owner, QString &Location) {
        return BrowseFtpFolder(Location, Owner);
    };
    // Opens or raises the manager and connects it the same way as the given worker.
    ShowFtpManagerLikeHook = [](const QString &ConName, TFtpThread *Worker) {
        TfrmMain *w = ShowFtpManagerWindow(fdoManage);
        if (w && Worker)
            w->ConnectLikeOther(ConName, Worker);
    };
}
