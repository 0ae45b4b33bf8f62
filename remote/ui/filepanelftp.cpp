/*
 * Runs the File Explorer's remote page. It starts with a list of stored FTP sites, which gives way
 * to a remote folder tree over a file list once a site is connected, all driven by one TFtpThread
 * worker made at construction. Toolbar and menu actions hand commands to the worker, and its
 * callbacks (connected, busy, ready, list, error, file sent or received) update the views, the
 * status strip and which actions are enabled. Files opened from the list are downloaded into
 * temporary files and then opened as documents with FTP locations. Drags out of the views build
 * TRemoteDragData that downloads on demand, and drops from the desktop upload. The event filter
 * handles keys, drag starts and drops for both site trees, the filter box and both remote views.
 */
#include "filepanelftp.h"

#include "appfolders.h"
#include "childformmanager.h"
#include "codecontext.h"
#include "constants.h"
#include "docloader.h"
#include "editprocs_html.h"
#include "hooks.h"
#include "qf_documents.h"
#include "editorevents.h"
#include "filexlogic.h"
#include "ftpdialogs.h"
#include "ftpsettings.h"
#include "ftpsitedialogs.h"
#include "ftpthread.h"
#include "mainform.h"
#include "myunicode.h"
#include "paths.h"
#include "proclib.h"
#include "projectremote.h"
#include "remotedragdata.h"
#include "projects.h"
#include "publishdialogs.h"
#include "qf_editor.h"
#include "remotecommands.h"
#include "remoteconnect.h"
#include "remotelistviews.h"
#include "remotelocation.h"
#include "remoteops.h"
#include "services.h"
#include "startup.h"
#include "sysprocsui.h"

#include <QActionGroup>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

// Optional handler for the FTP Explorer button, given the current connection name and the worker.
// While it is empty, RefreshFtpSiteList disables the button and clicking does nothing.
std::function<void(const QString &ConName, TFtpThread *Worker)> ShowFtpManagerLikeHook;

namespace {

// Item data role on the filtered site list that holds the row of the matching site under the main
// tree's sites root. It is read when a filtered selection is mirrored onto the main tree.
constexpr int IndexRole = Qt::UserRole + 7;

// Strips trailing slashes but keeps a lone root: "/www//" becomes "/www", "/" stays "/", and an
// empty string stays empty.
QString NoTrailingSlash(QString Dir)
{
    while (Dir.size() > 1 && Dir.endsWith(u'/'))
        Dir.chop(1);
    return Dir;
}

} // namespace

TFilexFtpPage::TFilexFtpPage(TQuarnfold &Window, QWidget *Parent) : QWidget(Parent), FWindow(Window)
{
    // BuildUi must run before BuildMenus and the helper, which use the views and actions it
    // creates. SetDetails needs the List and Details actions that BuildMenus makes.
    setObjectName(QStringLiteral("pnFilexFtp"));
    BuildUi();
    BuildMenus();
    // The helper works on both remote views. Its list model's drags carry whatever is selected
    // when the drag begins, and the index list handed to DragData is not used.
    MyListHelper = new TFileListViewHelper(RemoteFileList, RemoteFolderTree, this);
    MyListHelper->ListModel()->DragData = [this](const QModelIndexList &) -> QMimeData * { return NewRemoteDragData(); };
    SetDetails(FTPViewDetails);
    // A folder chosen in the tree is listed.
    connect(RemoteFolderTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &Current) {
                // Tree changes are ignored while disconnected, for items without a path, and for
                // the folder already current, compared without trailing slashes so that "/www/"
                // and "/www" match. Otherwise the list's selection is cleared and the worker
                // changes folder.
                if (!Current.isValid() || !Connected())
                    return;
                const QString path = Current.data(TRemoteFolderTreeModel::PathRole).toString();
                if (path.isEmpty() || NoTrailingSlash(path) == NoTrailingSlash(MyFtp->FCurrentDir))
                    return;
                RemoteFileList->clearSelection();
                MyFtp->ChangeDir(path);
            });
    // Armed by Disconnect. The handler stops the timer at once, so it fires once per start: three
    // seconds after a disconnect request it aborts a worker that is still connected.
    DisconnectTimer.setInterval(3000);
    DisconnectTimer.setSingleShot(false);
    connect(&DisconnectTimer, &QTimer::timeout, this, [this] {
        DisconnectTimer.stop();
        if (MyFtp && MyFtp->Connected())
            MyFtp->Abort();
    });
    // While FlagIgnoreFocusRequests is set, the worker's callbacks do not move focus to the remote
    // list. This timer clears the flag 300 ms after it is started, here at construction and again
    // after downloaded files have opened.
    ResetIgnoreFocusRequestsTimer.setInterval(300);
    connect(&ResetIgnoreFocusRequestsTimer, &QTimer::timeout, this, [this] {
        ResetIgnoreFocusRequestsTimer.stop();
        FlagIgnoreFocusRequests = false;
    });
    ResetIgnoreFocusRequestsTimer.start();
    // The worker is made and started before the page is shown as disconnected, so Connected() and
    // the enable states read its real state.
    AttachWorker();
    ShowConnected(false);
    EnableFtpActions(false);
    actDisconnect->setEnabled(false);
    actStop->setEnabled(false);
    // Fills the site tree and lets its node count decide whether the filter box shows.
    RefreshFtpSiteList(true);
}

TFilexFtpPage::~TFilexFtpPage()
{
    // Handlers are dropped and the worker detached before it is told to terminate, so it no longer
    // reaches this page. The duplicate's temporary file and any temporary files of a pending open
    // are then removed.
    if (MyFtp) {
        MyFtp->OnTerminate = nullptr;
        MyFtp->Detach();
        MyFtp->Terminate();
        MyFtp = nullptr;
    }
    if (!TempFtpFileNameForCopy.isEmpty())
        QFile::remove(TempFtpFileNameForCopy);
    for (const QString &t : std::as_const(FTempFiles))
        QFile::remove(t);
}

// ---------------------------------------------------------------------------

void TFilexFtpPage::BuildUi()
{
    // Builds the toolbar, a two-page stack and a status strip. Page 0 holds the site list with its
    // filter box, page 1 the remote tree over the file list; ShowConnected switches between them.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Bar = new QToolBar(this);
    Bar->setObjectName(QStringLiteral("tbFilexFtp"));
    Bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    actConnect = Bar->addAction(QStringLiteral("&Connect"), this, &TFilexFtpPage::ConnectSelected);
    actDisconnect = Bar->addAction(QStringLiteral("&Disconnect"), this, &TFilexFtpPage::Disconnect);
    Bar->addSeparator();
    actAddSite = Bar->addAction(QStringLiteral("&Add FTP Site..."), this, [this] {
        // Site edits are saved at once with the portable flag, then the filter is applied again so
        // the filtered list matches the main tree; remove and edit below do the same.
        if (AddFtpSite(lvConnections, FtpSettings)) {
            SaveFtpSettings(FtpSettings, IsPortable);
            ApplyFilter();
        }
    });
    actRemoveSite = Bar->addAction(QStringLiteral("&Remove FTP Site"), this, [this] {
        if (DeleteFtpSite(lvConnections, FtpSettings)) {
            SaveFtpSettings(FtpSettings, IsPortable);
            ApplyFilter();
        }
    });
    // Edit is not put on the toolbar; it appears only in the site context menu.
    actEditSite = new QAction(QStringLiteral("&Edit FTP Site..."), this);
    connect(actEditSite, &QAction::triggered, this, [this] {
        if (EditFtpSite(lvConnections, FtpSettings)) {
            SaveFtpSettings(FtpSettings, IsPortable);
            ApplyFilter();
        }
    });
    Bar->addSeparator();
    actLevelUp = Bar->addAction(QStringLiteral("&Level Up"), this, &TFilexFtpPage::LevelUp);
    actCreateDir = Bar->addAction(QStringLiteral("&Create Directory"), this, [this] { CreateRemoteFolder(MyFtp); });
    Bar->addSeparator();
    actFtpExplorer = Bar->addAction(QStringLiteral("FTP Explorer"), this, [this] {
        if (ShowFtpManagerLikeHook)
            ShowFtpManagerLikeHook(FConName, MyFtp);
    });
    actRefresh = Bar->addAction(QStringLiteral("R&efresh"), this, &TFilexFtpPage::Refresh);
    actOptions = Bar->addAction(QStringLiteral("FTP &Options..."), this, [] { ShowFtpOptions(nullptr); });
    layout->addWidget(Bar);

    Pages = new QStackedWidget(this);
    pnConnections = new QWidget(Pages);
    auto *cl = new QVBoxLayout(pnConnections);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(2);
    // The filter box stays hidden until RefreshFtpSiteList counts more than ten site nodes.
    edFilter = new QLineEdit(pnConnections);
    edFilter->setObjectName(QStringLiteral("edFilter"));
    edFilter->setClearButtonEnabled(true);
    edFilter->setVisible(false);
    cl->addWidget(edFilter);
    lvConnections = new QTreeWidget(pnConnections);
    lvConnections->setObjectName(QStringLiteral("lvConnections"));
    lvConnections->setHeaderHidden(true);
    cl->addWidget(lvConnections, 1);
    // Flat list filled by ApplySiteTreeFilter from the filter text. Each item keeps the row of its
    // site under IndexRole.
    lvFilteredConnections = new QTreeWidget(pnConnections);
    lvFilteredConnections->setObjectName(QStringLiteral("lvFilteredConnections"));
    lvFilteredConnections->setHeaderHidden(true);
    lvFilteredConnections->setRootIsDecorated(false);
    lvFilteredConnections->setVisible(false);
    cl->addWidget(lvFilteredConnections, 1);
    Pages->addWidget(pnConnections);

    RemoteSplitter = new QSplitter(Qt::Vertical, Pages);
    RemoteSplitter->setChildrenCollapsible(false);
    RemoteFolderTree = new QTreeView(RemoteSplitter);
    RemoteFolderTree->setObjectName(QStringLiteral("RemoteFolderTree"));
    RemoteFolderTree->setHeaderHidden(true);
    RemoteFolderTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RemoteFileList = new QTreeView(RemoteSplitter);
    RemoteFileList->setObjectName(QStringLiteral("RemoteFileList"));
    RemoteFileList->setRootIsDecorated(false);
    RemoteFileList->setItemsExpandable(false);
    RemoteFileList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    RemoteFileList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RemoteFileList->setAcceptDrops(true);
    RemoteFileList->viewport()->setAcceptDrops(true);
    // Rows get a fixed height scaled to the screen's DPI.
    RemoteFileList->setStyleSheet(QStringLiteral("QTreeView::item { height: %1px; }").arg(ScaleToScreenDpi(20)));
    RemoteSplitter->addWidget(RemoteFolderTree);
    RemoteSplitter->addWidget(RemoteFileList);
    // Tree and list split the height 43 to 57.
    RemoteSplitter->setStretchFactor(0, 43);
    RemoteSplitter->setStretchFactor(1, 57);
    RemoteSplitter->setSizes({43, 57});
    Pages->addWidget(RemoteSplitter);
    layout->addWidget(Pages, 1);

    pnStatus = new QWidget(this);
    pnStatus->setObjectName(QStringLiteral("pnFtpStatus"));
    pnStatus->setFixedHeight(ScaleToScreenDpi(25));
    auto *sl = new QHBoxLayout(pnStatus);
    sl->setContentsMargins(4, 0, 4, 0);
    lbStatus = new QLabel(pnStatus);
    Progress = new QProgressBar(pnStatus);
    Progress->setRange(0, 0); // marquee
    Progress->setTextVisible(false);
    Progress->setFixedWidth(ScaleToScreenDpi(100));
    Progress->setVisible(false);
    sl->addWidget(lbStatus, 1);
    sl->addWidget(Progress);
    // The status strip shows while busy, on connecting and after an error. The ready and
    // disconnected callbacks hide it again.
    pnStatus->setVisible(false);
    layout->addWidget(pnStatus);

    // Site trees: selection, connect on double click or Enter, the filter.
    for (QTreeWidget *t : {lvConnections, lvFilteredConnections}) {
        // Both site trees share the site menu and connect on double click. Each is filtered at the
        // widget for keys and at its viewport for mouse presses and leaving.
        t->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(t, &QWidget::customContextMenuRequested, this,
                [this, t](const QPoint &P) { FtpSiteMenu->popup(t->viewport()->mapToGlobal(P)); });
        connect(t, &QTreeWidget::itemDoubleClicked, this, [this] { ConnectSelected(); });
        t->installEventFilter(this);
        t->viewport()->installEventFilter(this);
    }
    connect(lvConnections, &QTreeWidget::itemSelectionChanged, this, &TFilexFtpPage::SiteSelectionChanged);
    // A choice in the filtered list is mirrored onto the main tree through the stored row, so
    // connect, edit and remove, which read lvConnections, act on that site. With nothing chosen or
    // no sites root, the main selection is cleared.
    connect(lvFilteredConnections, &QTreeWidget::itemSelectionChanged, this, [this] {
        const QList<QTreeWidgetItem *> sel = lvFilteredConnections->selectedItems();
        QTreeWidgetItem *root = SiteTreeSitesRoot(lvConnections);
        if (sel.isEmpty() || !root) {
            lvConnections->clearSelection();
            return;
        }
        const int index = sel.first()->data(0, IndexRole).toInt();
        if (QTreeWidgetItem *site = root->child(index)) {
            lvConnections->setCurrentItem(site);
            site->setSelected(true);
        }
    });
    connect(edFilter, &QLineEdit::textChanged, this, &TFilexFtpPage::ApplyFilter);
    edFilter->installEventFilter(this);

    // Remote views.
    for (QTreeView *v : {RemoteFileList, RemoteFolderTree}) {
        // Both remote views open their own menus and pass keys, mouse and drag events to
        // eventFilter.
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        v->installEventFilter(this);
        v->viewport()->installEventFilter(this);
    }
    connect(RemoteFileList, &QWidget::customContextMenuRequested, this, [this](const QPoint &P) {
        // Enable states of the list's item commands are recomputed each time the menu opens.
        // Delete, rename and move need a connection and any selected file or folder; duplicate
        // needs exactly one file and no folder.
        MyListHelper->RefreshSelectedLists();
        const bool any = !MyListHelper->SelectedFiles.isEmpty() || !MyListHelper->SelectedDirs.isEmpty();
        const bool connected = Connected();
        actDelete->setEnabled(any && connected);
        actRename->setEnabled(any && connected);
        actMove->setEnabled(any && connected);
        actDuplicate->setEnabled(connected && MyListHelper->SelectedFiles.size() == 1
                                 && MyListHelper->SelectedDirs.isEmpty());
        FtpFileMenu->popup(RemoteFileList->viewport()->mapToGlobal(P));
    });
    connect(RemoteFolderTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &P) { FtpCatMenu->popup(RemoteFolderTree->viewport()->mapToGlobal(P)); });
    // Double click or Enter in the list goes to ListActivated.
    connect(RemoteFileList, &QAbstractItemView::activated, this, [this] { ListActivated(); });
}

void TFilexFtpPage::BuildMenus()
{
    // Actions are shared between the toolbar and both menus, so enabling one changes it everywhere
    // it appears.
    FtpSiteMenu = new QMenu(this);
    FtpSiteMenu->setObjectName(QStringLiteral("FtpSiteMenu"));
    FtpSiteMenu->addActions({actConnect, actDisconnect});
    FtpSiteMenu->addSeparator();
    FtpSiteMenu->addActions({actAddSite, actRemoveSite, actEditSite});
    FtpSiteMenu->addSeparator();
    FtpSiteMenu->addAction(actOptions);

    actNewFile = new QAction(QStringLiteral("Ne&w File..."), this);
    connect(actNewFile, &QAction::triggered, this, [this] {
        // New files, plain uploads and plain downloads use the settings' ASCII extensions, unlike
        // files opened as documents.
        ApplyTransferExtensions(false);
        CreateRemoteFile(MyFtp, EncodingFromType(quint8(DefaultEncoding)));
    });
    actDelete = new QAction(QStringLiteral("&Delete"), this);
    connect(actDelete, &QAction::triggered, this, [this] { DeleteRemoteSelection(MyFtp, MyListHelper); });
    actRename = new QAction(QStringLiteral("&Rename"), this);
    connect(actRename, &QAction::triggered, this, [this] { RenameRemoteSelection(MyFtp, MyListHelper); });
    actDuplicate = new QAction(QStringLiteral("&Duplicate..."), this);
    connect(actDuplicate, &QAction::triggered, this, [this] {
        // Only one duplicate is pending at a time: the previous temporary file is removed before a
        // new name is drawn. FOnFileSent removes the new one after an upload finishes.
        if (!TempFtpFileNameForCopy.isEmpty())
            QFile::remove(TempFtpFileNameForCopy);
        TempFtpFileNameForCopy = NewFtpTempFileName();
        // The name is drawn by making the file; the download makes it
        // again, without the question an existing local file would bring.
        QFile::remove(TempFtpFileNameForCopy);
        MyFtp->SetAsciiExts(QString());
        DuplicateRemoteSelection(MyFtp, MyListHelper, TempFtpFileNameForCopy);
    });
    actMove = new QAction(QStringLiteral("&Move..."), this);
    connect(actMove, &QAction::triggered, this, [this] { MoveRemoteSelection(MyFtp, MyListHelper); });
    actChmod = new QAction(QStringLiteral("&Permissions (CHMOD)..."), this);
    connect(actChmod, &QAction::triggered, this, [this] { ChangeRemoteSelectionPermissions(MyFtp, MyListHelper); });
    actStop = new QAction(QStringLiteral("&Stop"), this);
    // Aborts the worker's current command; SetBusy enables it only while busy.
    connect(actStop, &QAction::triggered, this, [this] { MyFtp->Abort(); });
    actUpload = new QAction(QStringLiteral("&Upload Files..."), this);
    connect(actUpload, &QAction::triggered, this, [this] {
        ApplyTransferExtensions(false);
        UploadFilesWithDialog(this, MyFtp, DefaultLocalFolder());
    });
    actUploadFolder = new QAction(QStringLiteral("Upload Folder..."), this);
    connect(actUploadFolder, &QAction::triggered, this, &TFilexFtpPage::UploadFolder);
    actDownload = new QAction(QStringLiteral("D&ownload Files..."), this);
    connect(actDownload, &QAction::triggered, this, [this] {
        ApplyTransferExtensions(false);
        DownloadRemoteItems(MyFtp, MyListHelper, DefaultLocalFolder(), false);
    });
    actOpenSelected = new QAction(QStringLiteral("&Open Selected"), this);
    connect(actOpenSelected, &QAction::triggered, this, &TFilexFtpPage::OpenSelected);
    addAction(actOpenSelected);

    FtpFileMenu = new QMenu(this);
    FtpFileMenu->setObjectName(QStringLiteral("FtpFileMenu"));
    FtpFileMenu->addActions({actLevelUp, actCreateDir});
    FtpFileMenu->addSeparator();
    FtpFileMenu->addAction(actNewFile);
    FtpFileMenu->addSeparator();
    FtpFileMenu->addActions({actDelete, actRename, actDuplicate, actMove});
    FtpFileMenu->addSeparator();
    FtpFileMenu->addAction(actChmod);
    FtpFileMenu->addSeparator();
    FtpFileMenu->addActions({actRefresh, actStop});
    FtpFileMenu->addSeparator();
    FtpFileMenu->addActions({actUpload, actUploadFolder, actDownload});
    FtpFileMenu->addSeparator();
    QMenu *sortMenu = FtpFileMenu->addMenu(QStringLiteral("Sor&t by"));
    auto *sorts = new QActionGroup(this);
    // The four captions pair by position with the four sort bases. The action group keeps one
    // checked, Name at first.
    const char *const sortCaptions[] = {"&Name", "&Type", "&Size", "&Date"};
    const TFileSortBase bases[] = {fsbName, fsbType, fsbSize, fsbModified};
    for (int i = 0; i < 4; ++i) {
        actSortBy[i] = sortMenu->addAction(QString::fromLatin1(sortCaptions[i]));
        actSortBy[i]->setCheckable(true);
        sorts->addAction(actSortBy[i]);
        const TFileSortBase base = bases[i];
        connect(actSortBy[i], &QAction::triggered, this, [this, base] { MyListHelper->SetSortBase(base); });
    }
    actSortBy[0]->setChecked(true);
    QMenu *viewMenu = FtpFileMenu->addMenu(QStringLiteral("View"));
    auto *views = new QActionGroup(this);
    actListStyle = viewMenu->addAction(QStringLiteral("&List"));
    actDetails = viewMenu->addAction(QStringLiteral("&Details"));
    // List and Details are exclusive, and SetDetails checks the one matching its argument.
    for (QAction *a : {actListStyle, actDetails}) {
        a->setCheckable(true);
        views->addAction(a);
    }
    connect(actListStyle, &QAction::triggered, this, [this] { SetDetails(false); });
    connect(actDetails, &QAction::triggered, this, [this] { SetDetails(true); });

    actTreeDelete = new QAction(QStringLiteral("&Delete"), this);
    connect(actTreeDelete, &QAction::triggered, this, [this] { DeleteRemoteTreeFolder(MyFtp, MyListHelper); });
    actTreeRename = new QAction(QStringLiteral("&Rename"), this);
    connect(actTreeRename, &QAction::triggered, this, [this] { RenameRemoteTreeFolder(MyFtp, MyListHelper); });
    actTreeMove = new QAction(QStringLiteral("&Move..."), this);
    connect(actTreeMove, &QAction::triggered, this, [this] { MoveRemoteTreeFolder(MyFtp, MyListHelper); });
    actTreeChmod = new QAction(QStringLiteral("&Permissions (CHMOD)..."), this);
    connect(actTreeChmod, &QAction::triggered, this,
            [this] { ChangeRemoteTreeFolderPermissions(MyFtp, MyListHelper); });
    actTreeDownload = new QAction(QStringLiteral("D&ownload..."), this);
    connect(actTreeDownload, &QAction::triggered, this, [this] {
        ApplyTransferExtensions(false);
        // The folder above the default local folder: the tree's folder is
        // made inside it.
        QString local = DefaultLocalFolder();
        if (!local.isEmpty()) {
            // For example, "/site/www/" becomes "/site/www", then its parent "/site", then
            // "/site/". An empty default stays empty and is passed on as is.
            local = QFileInfo(NoTrailingSlash(local)).absolutePath();
            if (!local.endsWith(u'/'))
                local += u'/';
        }
        DownloadRemoteTreeFolder(MyFtp, MyListHelper, local, false);
    });
    FtpCatMenu = new QMenu(this);
    FtpCatMenu->setObjectName(QStringLiteral("FtpCatMenu"));
    FtpCatMenu->addAction(actCreateDir);
    FtpCatMenu->addSeparator();
    FtpCatMenu->addAction(actNewFile);
    FtpCatMenu->addSeparator();
    FtpCatMenu->addActions({actTreeDelete, actTreeRename, actTreeMove});
    FtpCatMenu->addSeparator();
    FtpCatMenu->addAction(actTreeChmod);
    FtpCatMenu->addSeparator();
    FtpCatMenu->addActions({actRefresh, actStop});
    FtpCatMenu->addSeparator();
    FtpCatMenu->addActions({actUpload, actTreeDownload});

    // EnableFtpActions enables these on connect and disables them on disconnect.
    FConnectionBound = {actTreeDelete, actTreeRename, actTreeMove,     actTreeDownload, actLevelUp,
                        actCreateDir,  actRefresh,    actStop,         actDelete,       actRename,
                        actMove,       actOpenSelected, actUpload,     actDownload,     actNewFile,
                        actDuplicate};
    // SetBusy disables these while the worker is busy and enables them again when it is idle and
    // connected.
    FBusyGroup = {actDelete,   actRename,   actRefresh, actUpload,     actDownload,   actLevelUp,
                  actCreateDir, actChmod,   actNewFile, actTreeRename, actTreeDelete, actTreeChmod,
                  actTreeDownload};
}

// ---------------------------------------------------------------------------
// The worker

void TFilexFtpPage::AttachWorker()
{
    // Every callback holds the page through a QPointer and returns when the page is gone. The
    // busy, ready and disconnect drag notes come before that check, so a pending drop still hears
    // of them after the page has closed.
    MyFtp = new TFtpThread;
    MyFtp->FAutoList = true;
    QPointer<TFilexFtpPage> self(this);
    MyFtp->FOnConnected = [self](TFtpThread *Sender) {
        // During shutdown the connected, busy, ready and error callbacks leave the widgets alone.
        if (!self || ApplicationClosing)
            return;
        self->Progress->setVisible(false);
        self->pnStatus->setVisible(true);
        self->lbStatus->setText(QStringLiteral("Connected to ") + Sender->Connection().Server);
        self->ShowConnected(true);
        self->EnableFtpActions(true);
        self->actDisconnect->setEnabled(true);
    };
    MyFtp->FOnBusy = [self](TFtpThread *Sender) {
        NoteDragDownloadEvent(Sender, dweBusy);
        if (!self || ApplicationClosing)
            return;
        self->SetBusy(true);
    };
    MyFtp->FOnReady = [self](TFtpThread *Sender) {
        NoteDragDownloadEvent(Sender, dweReady);
        if (!self || ApplicationClosing)
            return;
        self->SetBusy(false);
        if (Sender->Connected())
            self->RemoteFileList->setToolTip(QStringLiteral("ftp://") + Sender->Connection().Server
                                             + Sender->FCurrentDir);
        self->lbStatus->setText(QStringLiteral("Ready"));
        self->pnStatus->setVisible(false);
        // Focus goes to the list only when it can be seen and no freshly opened document is
        // holding focus.
        if (self->isVisible() && self->RemoteFileList->isVisible() && !self->FlagIgnoreFocusRequests)
            self->RemoteFileList->setFocus();
    };
    MyFtp->FOnList = [self](TFtpThread *Sender) {
        if (!self)
            return;
        // Each listing refills both the list and the tree from the same entries at the current
        // folder.
        self->MyListHelper->PopulateList(Sender->FFileList);
        self->MyListHelper->PopulateTree(Sender->FFileList, Sender->FCurrentDir);
        // FindFtpSite gives -1 for an unknown name. For a known site that keeps its last folder,
        // the folder just listed becomes its InitialDir in the in-memory settings.
        const int site = FindFtpSite(self->FConName, FtpSettings);
        if (site >= 0 && FtpSettings.FtpSites.at(site).RemDir)
            FtpSettings.FtpSites[site].InitialDir = Sender->FCurrentDir;
        const QString hint = QStringLiteral("ftp://") + Sender->Connection().Server + Sender->FCurrentDir;
        self->RemoteFileList->setToolTip(hint);
        self->RemoteFolderTree->setToolTip(hint);
    };
    MyFtp->FOnDisconnected = [self](TFtpThread *Sender) {
        NoteDragDownloadEvent(Sender, dweDisconnected);
        if (!self)
            return;
        // A pending open is dropped, because FilesReceived returns at once without FWaiting. The
        // views are cleared and the disconnect timer stopped even during shutdown.
        self->FWaiting = false;
        self->MyListHelper->ClearItems();
        self->MyListHelper->ClearTree();
        self->DisconnectTimer.stop();
        if (ApplicationClosing)
            return;
        self->Progress->setVisible(false);
        self->lbStatus->setText(QStringLiteral("Disconnected"));
        self->pnStatus->setVisible(false);
        self->ShowConnected(false);
        self->EnableFtpActions(false);
        self->actDisconnect->setEnabled(false);
    };
    MyFtp->FOnError = [self](TFtpThread *Sender, TFtpError, const QString &Message) {
        if (!self || ApplicationClosing)
            return;
        self->Progress->setVisible(false);
        self->pnStatus->setVisible(true);
        self->lbStatus->setText(QStringLiteral("FTP Error: ") + Message);
        // A drop target waits for these items: the drag says it when the
        // drop is over.
        if (NoteDragDownloadEvent(Sender, dweError, Message))
            return;
        QMessageBox::critical(self, ApplicationTitle(), QStringLiteral("FTP Error: ") + Message);
    };
    MyFtp->FOnNeedRefresh = [self](TFtpThread *Sender) {
        // The worker asks for a new listing; it lists again only while the page exists.
        if (self)
            Sender->List();
    };
    MyFtp->FOnOverwrite = [self](TFtpThread *, const QString &FileName, TFtpOverwriteAction &Action, bool &ForAll,
                                 const QString &LocalDate, const QString &RemoteDate) {
        // The files opened in the editor arrive in our own temporary files:
        // nothing to ask.
        if (self && self->FWaiting) {
            Action = foaOverwrite;
            ForAll = true;
            return;
        }
        // Otherwise the user is asked, with the page as the dialog owner or, once it has closed,
        // RemoteDialogOwner().
        ConfirmFtpOverwrite(self ? static_cast<QWidget *>(self) : RemoteDialogOwner(), FileName, Action, ForAll,
                            LocalDate, RemoteDate);
    };
    MyFtp->FOnFileAltered = [self](TFtpThread *, const QString &Name) {
        // Selects the changed item by name in the list, taking focus unless focus requests are
        // being ignored.
        if (self)
            SelectRemoteItemByName(self->RemoteFileList, self->MyListHelper->ListModel(), Name, !self->FlagIgnoreFocusRequests);
    };
    MyFtp->FOnFileSent = [self](TFtpThread *) {
        if (!self)
            return;
        // Refresh is enabled only when connected and idle, so a finished upload relists only then.
        if (self->actRefresh->isEnabled())
            self->Refresh();
        // After any upload, the duplicate's temporary file, if there is one, is removed and its
        // name cleared.
        if (!self->TempFtpFileNameForCopy.isEmpty()) {
            QFile::remove(self->TempFtpFileNameForCopy);
            self->TempFtpFileNameForCopy.clear();
        }
    };
    MyFtp->FOnFileReceived = [self](TFtpThread *) {
        if (self)
            self->FilesReceived();
    };
    // Started only once every handler has been set.
    MyFtp->Start();
}

// False when there is no worker as well as when the worker is not connected.
bool TFilexFtpPage::Connected() const { return MyFtp && MyFtp->Connected(); }

TRemoteDragData *TFilexFtpPage::NewRemoteDragData()
{
    // Returns null when nothing is selected, so no drag begins. Otherwise the folder and the
    // selection are copied now, so the later download fetches what was dragged even if the page
    // changes folder meanwhile.
    MyListHelper->RefreshSelectedLists();
    const QStringList files = MyListHelper->SelectedFiles, dirs = MyListHelper->SelectedDirs;
    if (files.isEmpty() && dirs.isEmpty())
        return nullptr;
    const QString dir = MyFtp ? MyFtp->FCurrentDir : QString();
    QPointer<TFilexFtpPage> self(this);
    // The drag is tagged with a private type and carries this page's address as its identity.
    return new TRemoteDragData(QStringLiteral("application/x-vellumo-ftp-panel-items"),
                               QByteArray::number(quintptr(this)),
                               [self, dir, files, dirs](const QString &Folder, QStringList &Paths, QString &Error) {
                                   // Called by the drop target with its folder. It fills Paths
                                   // with the downloaded local paths or fills Error, and it
                                   // refuses once the page is gone.
                                   if (!self) {
                                       Error = QStringLiteral("The panel was closed.");
                                       return false;
                                   }
                                   if (DownloadRemoteItemsForDrag(self->MyFtp, self->FAcceptShellDrops, dir, files, dirs,
                                                                  Folder, Paths, Error))
                                       return true;
                                   // The target gets its empty answer first.
                                   QTimer::singleShot(0, self, [self, Error] {
                                       if (self)
                                           QMessageBox::critical(self, ApplicationTitle(), QStringLiteral("FTP Error: ") + Error);
                                   });
                                   return false;
                               });
}

void TFilexFtpPage::ShowConnected(bool Connected)
{
    // Shows page 1 (remote views) when connected and page 0 (site list) when not. Folder commands
    // show only when connected; site add and remove show only when not.
    Pages->setCurrentIndex(Connected ? 1 : 0);
    actCreateDir->setVisible(Connected);
    actLevelUp->setVisible(Connected);
    actRefresh->setVisible(Connected);
    actAddSite->setVisible(!Connected);
    actRemoveSite->setVisible(!Connected);
}

void TFilexFtpPage::SetBusy(bool Busy)
{
    // Desktop drops are refused while the worker is busy.
    FAcceptShellDrops = !Busy;
    Progress->setVisible(Busy);
    // Busy shows the marquee with an empty status text.
    if (Busy) {
        pnStatus->setVisible(true);
        lbStatus->clear();
    }
    const bool connected = Connected();
    for (QAction *a : std::as_const(FBusyGroup))
        a->setEnabled(!Busy && connected);
    actStop->setEnabled(Busy);
    // Disconnect is enabled again only on becoming idle; while busy it keeps its state.
    if (!Busy)
        actDisconnect->setEnabled(connected);
}

void TFilexFtpPage::EnableFtpActions(bool Enable)
{
    for (QAction *a : std::as_const(FConnectionBound))
        a->setEnabled(Enable);
}

void TFilexFtpPage::ApplyTransferExtensions(bool Document)
{
    // A file opened in the editor travels as its bytes, so that saving it
    // back unedited gives the same file; other transfers follow the
    // settings' ASCII extensions.
    MyFtp->SetAsciiExts(Document ? QString() : FtpSettings.AsciiExts);
    if (Document)
        MyFtp->SetTransferMode(fmodeBinary);
}

// ---------------------------------------------------------------------------
// Sites

void TFilexFtpPage::RefreshFtpSiteList(bool FilterRule)
{
    // The provider stays empty unless the selected project loads and has an FTP folder. In that
    // case the project's FTP location is offered to FillFtpSiteTree.
    TFtpLocationProvider provider;
    TProjectFolder project;
    if (!SelectedProject.isEmpty() && LoadProjectFolder(SelectedProject, project) && !project.FtpFolder.isEmpty())
        provider = [] {
            QString location;
            ProjectFtpLocationProvider(location);
            return location;
        };
    FillFtpSiteTree(lvConnections, FtpSettings, provider);
    actFtpExplorer->setEnabled(bool(ShowFtpManagerLikeHook));
    if (FilterRule) {
        // Every node is counted, site groups included. With 11 or more the filter box shows, with
        // 10 or fewer it hides, and when FilterRule is false the box keeps its current visibility.
        int nodes = 0;
        for (QTreeWidgetItemIterator it(lvConnections); *it; ++it)
            ++nodes;
        edFilter->setVisible(nodes > 10);
    }
    // The filtered list and the site action states are redone after every refill.
    ApplyFilter();
    SiteSelectionChanged();
}

void TFilexFtpPage::ApplyFilter()
{
    // A hidden filter box filters with empty text, even if it still holds words.
    ApplySiteTreeFilter(lvConnections, lvFilteredConnections, edFilter->isVisible() ? edFilter->text() : QString(),
                        IndexRole);
}

void TFilexFtpPage::SiteSelectionChanged()
{
    QTreeWidgetItem *node = lvConnections->currentItem();
    // Connect needs a selected current item. Edit and remove need one with a parent, so top-level
    // nodes cannot be edited or removed.
    const bool selected = node && node->isSelected();
    actConnect->setEnabled(selected);
    actEditSite->setEnabled(selected && node->parent());
    actRemoveSite->setEnabled(selected && node->parent());
}

void TFilexFtpPage::ConnectSelected()
{
    // Does nothing without a worker or while already connected. An empty name from the connection
    // leaves FConName unchanged.
    if (!MyFtp || MyFtp->Connected())
        return;
    const QString name = ConnectSiteTreeSelection(&FWindow, lvConnections, MyFtp);
    if (!name.isEmpty())
        FConName = name;
}

void TFilexFtpPage::OpenCurrentProjectsFTP()
{
    // Like ConnectSelected, but connects to the selected project's FTP location.
    if (!MyFtp || MyFtp->Connected())
        return;
    const QString name = ConnectProjectFtp(&FWindow, MyFtp);
    if (!name.isEmpty())
        FConName = name;
}

void TFilexFtpPage::Disconnect()
{
    if (!MyFtp)
        return;
    // The disconnect timer follows the request and aborts three seconds later if the worker is
    // still connected. FOnDisconnected stops the timer sooner.
    MyFtp->Disconnect();
    DisconnectTimer.start();
}

// ---------------------------------------------------------------------------
// Remote commands

QString TFilexFtpPage::DefaultLocalFolder() const
{
    TProjectFolder project;
    // Empty when no project is selected or the project fails to load. Otherwise
    // FilexDefaultLocalFolder maps the current remote folder against the project's root and FTP
    // folder.
    if (SelectedProject.isEmpty() || !LoadProjectFolder(SelectedProject, project))
        return QString();
    return FilexDefaultLocalFolder(project.RootFolder, FtpLocationDir(project.FtpFolder),
                                   MyFtp ? MyFtp->FCurrentDir : QString());
}

QString TFilexFtpPage::CurrentLocation() const
{
    // Location of the current folder under the connection name, used as the target of folder
    // uploads.
    return MakeFtpLocation(FConName, MyFtp ? MyFtp->FCurrentDir : QString());
}

void TFilexFtpPage::LevelUp()
{
    if (!Connected())
        return;
    // The list's selection is cleared before each folder change made here.
    RemoteFileList->clearSelection();
    MyFtp->ChangeDir(QStringLiteral(".."));
}

void TFilexFtpPage::Refresh()
{
    if (Connected())
        MyFtp->List();
}

void TFilexFtpPage::SetDetails(bool On)
{
    // The choice is stored in FTPViewDetails, from which the constructor restores it.
    FTPViewDetails = On;
    (On ? actDetails : actListStyle)->setChecked(true);
    RemoteFileList->setHeaderHidden(!On);
    // Column 0, the name, always shows; the other columns and the header show only in details
    // view.
    for (int c = 1; c < TRemoteFileListModel::ColumnCount; ++c)
        RemoteFileList->setColumnHidden(c, !On);
}

void TFilexFtpPage::ListActivated()
{
    // Folders take precedence: with any folder selected, the first one is opened and any selected
    // files are ignored.
    MyListHelper->RefreshSelectedLists();
    if (!MyListHelper->SelectedDirs.isEmpty()) {
        const QString dir = MyListHelper->SelectedDirs.first();
        RemoteFileList->clearSelection();
        MyFtp->ChangeDir(dir);
        return;
    }
    // ".." is never selectable: the row under the caret goes up a level.
    const QModelIndex current = RemoteFileList->currentIndex();
    // It goes up only when no file is selected and the caret is on a ".." row.
    if (MyListHelper->SelectedFiles.isEmpty() && current.isValid()
        && MyListHelper->ListModel()->Item(current.row()).Name == u"..") {
        LevelUp();
        return;
    }
    if (!MyListHelper->SelectedFiles.isEmpty())
        OpenSelected();
}

void TFilexFtpPage::OpenSelected()
{
    // Needs the download action enabled and a connection. That action follows SetBusy and
    // EnableFtpActions, so nothing opens while the worker is busy or disconnected.
    if (!actDownload->isEnabled() || !Connected())
        return;
    MyListHelper->RefreshSelectedLists();
    if (MyListHelper->SelectedFiles.isEmpty())
        return;
    // A document's location ends its folder at the first "|": a folder
    // holding one would name another file, and saving would overwrite it.
    if (MyFtp->FCurrentDir.contains(u'|')) {
        QMessageBox::warning(this, ApplicationTitle(),
                             QStringLiteral("Files of the folder %1 cannot be opened in the editor because its "
                                            "path contains \"|\".")
                                 .arg(MyFtp->FCurrentDir));
        return;
    }
    // Documents use binary transfer. FWaiting marks the downloads as the page's own, so overwrite
    // questions are answered yes and FilesReceived opens the files.
    ApplyTransferExtensions(true);
    FWaiting = true;
    FGetFiles = MyListHelper->SelectedFiles;
    // One temporary file is made per selected name; if not all can be made, the open is dropped.
    NewFtpTempFileNames(FTempFiles, int(FGetFiles.size()));
    if (FTempFiles.size() != FGetFiles.size()) {
        FWaiting = false;
        return;
    }
    // Downloads the i-th selected name into the i-th temporary file.
    MyFtp->GetFiles(FTempFiles, FGetFiles);
}

void TFilexFtpPage::FilesReceived()
{
    // Only downloads started by OpenSelected are opened; other received files are ignored here.
    if (!FWaiting)
        return;
    FWaiting = false;
    // Remote names are taken whole: a "\" is an ordinary character of a
    // name on the server.
    QStringList locations;
    for (const QString &name : std::as_const(FGetFiles))
        locations << MakeFtpLocation(FConName, MyFtp->FCurrentDir, name);
    // The lists are copied and the members cleared before opening.
    const QStringList temps = FTempFiles;
    FTempFiles.clear();
    FGetFiles.clear();
    OpenFtpDownloadedFiles(
        locations, temps,
        [this] {
            // Focus requests are ignored while the documents open. The reset timer starts again
            // afterwards, so requests resume 300 ms later.
            ResetIgnoreFocusRequestsTimer.stop();
            FlagIgnoreFocusRequests = true;
        },
        [this] { ResetIgnoreFocusRequestsTimer.start(); });
    // The temporary files are removed once OpenFtpDownloadedFiles returns.
    for (const QString &t : temps)
        QFile::remove(t);
}

void TFilexFtpPage::UploadFolder()
{
    // Browsing starts at the project's default local folder, which is empty without a project. The
    // publish dialog then picks files from the chosen folder, they go to the current remote
    // folder, and the list is refreshed when they are done.
    QString folder = DefaultLocalFolder();
    if (!BrowseForFolder(folder, QStringLiteral("Select Folder:"), true))
        return;
    QStringList files, baseDirs;
    if (!ShowPublishFilesDialog(&FWindow, files, baseDirs, true, QString(), QString(), {folder}))
        return;
    QPointer<TFilexFtpPage> self(this);
    PublishFilesToFtp(files, baseDirs, CurrentLocation(), this,
                      [self](const QString &, const QStringList &, void *) {
                          if (self && self->actRefresh->isEnabled())
                              self->Refresh();
                      },
                      QStringLiteral("Folder"));
}

void TFilexFtpPage::DropFromShell(const QMimeData *Data)
{
    // ProcessDrop puts the dropped local paths in FilesDropped; if nothing was dropped there is
    // nothing to do.
    MyListHelper->ProcessDrop(Data);
    const QStringList dropped = MyListHelper->FilesDropped;
    if (dropped.isEmpty())
        return;
    // Plain files upload straight away. If any path is a folder, all dropped paths go through the
    // publish dialog instead, which needs a connection.
    bool folder = false;
    for (const QString &p : dropped)
        folder = folder || QFileInfo(p).isDir();
    if (!folder) {
        ApplyTransferExtensions(false);
        UploadDroppedFiles(MyFtp, MyListHelper);
        return;
    }
    if (!Connected())
        return;
    QStringList files, baseDirs;
    if (!ShowPublishFilesDialog(&FWindow, files, baseDirs, true, QString(), QString(), dropped))
        return;
    QPointer<TFilexFtpPage> self(this);
    PublishFilesToFtp(files, baseDirs, CurrentLocation(), this,
                      [self](const QString &, const QStringList &, void *) {
                          if (self && self->actRefresh->isEnabled())
                              self->Refresh();
                      },
                      QStringLiteral("Folder"));
}

// ---------------------------------------------------------------------------
// Dropped into the document

void TFilexFtpPage::DragInFtp()
{
    // Works only with an active editor, and it inserts only the first selected remote file.
    if (!GetActiveEditor())
        return;
    MyListHelper->RefreshSelectedLists();
    if (MyListHelper->SelectedFiles.isEmpty())
        return;
    const QString name = MyListHelper->SelectedFiles.first();
    QString word;
    // A CSS context changes the inserted text. Image sizes stay -1 unless the name is a local file
    // whose size can be read.
    const bool css = GetActiveCodeData(word) == clCSS;
    int w = -1, h = -1;
    const QString rel = MakeDocumentRelativePath(name);
    if (QFileInfo(name).isFile() && !GetImageFileSize(name, w, h))
        w = h = -1;
    const TPanelInsertText t = RemoteDropText(name, GetActiveDocType(), rel, css, w, h, IsXhtmlSyntax());
    // RemoteDropText decides whether the text is a tag, inserted as one, or plain text placed at
    // the caret.
    if (t.AsTag)
        InsertTagText(t.Text);
    else
        InsertTextAtCaret(t.Text);
    // Focus returns to the editor so typing continues there.
    FWindow.SetEditorFocus();
}

void TFilexFtpPage::DragInFtpTree()
{
    if (!GetActiveEditor())
        return;
    // Inserts the tree's selected folder path as plain text at the caret.
    MyListHelper->RefreshSelectedTreeDir(true);
    if (MyListHelper->SelectedDirs.isEmpty())
        return;
    InsertTextAtCaret(MyListHelper->SelectedDirs.first());
    FWindow.SetEditorFocus();
}

// ---------------------------------------------------------------------------
// Events

bool TFilexFtpPage::eventFilter(QObject *Watched, QEvent *Event)
{
    // Site trees: Enter connects, a right press selects, leaving clears.
    for (QTreeWidget *t : {lvConnections, lvFilteredConnections}) {
        // A site tree's events are handled here and then passed on to the base filter; only Enter
        // is consumed.
        if (Watched != t && Watched != t->viewport())
            continue;
        if (Event->type() == QEvent::KeyPress && Watched == t) {
            const int key = static_cast<QKeyEvent *>(Event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                ConnectSelected();
                return true;
            }
        } else if (Event->type() == QEvent::MouseButtonPress) {
            auto *me = static_cast<QMouseEvent *>(Event);
            // A right press selects the node under the pointer before the context menu opens, so
            // the menu's commands act on that node.
            if (me->button() == Qt::RightButton)
                if (QTreeWidgetItem *item = t->itemAt(me->position().toPoint())) {
                    t->setCurrentItem(item);
                    item->setSelected(true);
                }
        } else if (Event->type() == QEvent::Leave && Watched == t->viewport() && !FtpSiteMenu->isVisible()) {
            // The menu opened on a node keeps it selected.
        }
        return QWidget::eventFilter(Watched, Event);
    }
    if (Watched == edFilter) {
        // After the pointer leaves or focus goes, the next press selects the whole filter text.
        // The selection is deferred until the line edit has placed its cursor for that press.
        if (Event->type() == QEvent::MouseButtonPress && edFilter->property("armed").toBool()) {
            edFilter->setProperty("armed", false);
            QTimer::singleShot(0, edFilter, [this] { edFilter->selectAll(); });
        } else if (Event->type() == QEvent::Leave || Event->type() == QEvent::FocusOut) {
            edFilter->setProperty("armed", true);
        }
        return QWidget::eventFilter(Watched, Event);
    }
    // The remaining events come from the remote views; events from any other object go to the base
    // filter.
    const bool list = Watched == RemoteFileList || Watched == RemoteFileList->viewport();
    const bool tree = Watched == RemoteFolderTree || Watched == RemoteFolderTree->viewport();
    if (!list && !tree)
        return QWidget::eventFilter(Watched, Event);
    QTreeView *view = list ? RemoteFileList : RemoteFolderTree;
    switch (Event->type()) {
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(Event);
        // A press on an item may start a drag; one on empty space selects
        // with the rubber band as usual.
        if (me->button() == Qt::LeftButton)
            (list ? DragStartedOnRemoteFileList : DragStartedOnRemoteFolderList) =
                view->indexAt(view->viewport()->mapFromGlobal(me->globalPosition().toPoint())).isValid();
        break;
    }
    case QEvent::MouseMove: {
        auto *me = static_cast<QMouseEvent *>(Event);
        bool &started = list ? DragStartedOnRemoteFileList : DragStartedOnRemoteFolderList;
        // Moving without the left button ends a drag attempt.
        if (!(me->buttons() & Qt::LeftButton)) {
            started = false;
            break;
        }
        if (!started)
            break;
        // The moves of a drag do not extend the selection.
        if (list) {
            // Moves are swallowed when there is nothing to drag: no selected file in the list, or
            // no current folder in the tree.
            MyListHelper->RefreshSelectedLists();
            if (MyListHelper->SelectedFiles.isEmpty())
                return true;
        } else if (!RemoteFolderTree->currentIndex().isValid()) {
            return true;
        }
        const QPoint at = view->viewport()->mapFromGlobal(me->globalPosition().toPoint());
        // When BeginDragIfItemSelected reports success the flag resets, so the next drag needs a
        // new press on an item.
        if (BeginDragIfItemSelected(view->viewport(), me->buttons(), at.x(), at.y()))
            started = false;
        return true;
    }
    case QEvent::KeyPress: {
        // Shortcut keys work only on the list widget itself: Backspace goes up, Enter activates,
        // and Delete and F2 delete and rename the selection.
        if (!list || Watched != RemoteFileList)
            break;
        switch (static_cast<QKeyEvent *>(Event)->key()) {
        case Qt::Key_Backspace: actLevelUp->trigger(); return true;
        case Qt::Key_Return:
        case Qt::Key_Enter: ListActivated(); return true;
        case Qt::Key_Delete: actDelete->trigger(); return true;
        case Qt::Key_F2: actRename->trigger(); return true;
        default: break;
        }
        break;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        if (!list)
            break;
        auto *de = static_cast<QDropEvent *>(Event);
        // Only desktop drags (with no source in this program) that carry URLs are accepted, and
        // only while the worker is idle.
        if (de->source() == nullptr && de->mimeData()->hasUrls() && FAcceptShellDrops) {
            de->acceptProposedAction();
            return true;
        }
        // In-program drags are refused (the dragged item itself takes them,
        // and then nothing happens).
        de->ignore();
        return true;
    }
    case QEvent::Drop: {
        if (!list)
            break;
        auto *de = static_cast<QDropEvent *>(Event);
        // A drop that passes the same test is handed to DropFromShell.
        if (de->source() == nullptr && de->mimeData()->hasUrls() && FAcceptShellDrops) {
            de->acceptProposedAction();
            DropFromShell(de->mimeData());
        } else {
            de->ignore();
        }
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(Watched, Event);
}
