#pragma once
// The file panel's "FTP" page: a compact remote browser. While disconnected
// it shows the stored sites (with a filter box when there are many); while
// connected the remote folder tree above the remote list. Its worker lives
// as long as the panel, so the connection survives switching the panel to
// its local modes. Remote files open as documents named by their remote
// location, shell files dropped on it upload, and its items drag into
// documents as names and paths.
#include <QPointer>
#include <functional>
#include <QStringList>
#include <QTimer>
#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QSplitter;
class QStackedWidget;
class QToolBar;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class TFileListViewHelper;
class TFtpThread;
class TQuarnfold;
class TRemoteDragData;

// Opens the FTP manager on the panel's connection (its name and worker);
// set by the manager window.
extern std::function<void(const QString &ConName, TFtpThread *Worker)> ShowFtpManagerLikeHook;

class TFilexFtpPage : public QWidget
{
    Q_OBJECT
public:
    TFilexFtpPage(TQuarnfold &Window, QWidget *Parent);
    ~TFilexFtpPage() override;

    TFtpThread *MyFtp = nullptr;
    TFileListViewHelper *MyListHelper = nullptr;
    QString FConName;
    bool FWaiting = false;
    QStringList FTempFiles, FGetFiles;
    QString TempFtpFileNameForCopy;
    bool FlagIgnoreFocusRequests = false;
    bool DragStartedOnRemoteFileList = false, DragStartedOnRemoteFolderList = false;
    // Shell drops are taken only while the worker is ready.
    bool FAcceptShellDrops = true;
    // The data of the running drag of list items: file URLs of copies for
    // other programs (see TRemoteDragData), the remote names for documents.
    TRemoteDragData *NewRemoteDragData();
    QTimer DisconnectTimer, ResetIgnoreFocusRequestsTimer;

    QToolBar *Bar = nullptr;
    QStackedWidget *Pages = nullptr;
    QWidget *pnConnections = nullptr;
    QLineEdit *edFilter = nullptr;
    QTreeWidget *lvConnections = nullptr, *lvFilteredConnections = nullptr;
    QSplitter *RemoteSplitter = nullptr;
    QTreeView *RemoteFolderTree = nullptr, *RemoteFileList = nullptr;
    QWidget *pnStatus = nullptr;
    QLabel *lbStatus = nullptr;
    QProgressBar *Progress = nullptr;
    QMenu *FtpSiteMenu = nullptr, *FtpFileMenu = nullptr, *FtpCatMenu = nullptr;

    QAction *actConnect = nullptr, *actDisconnect = nullptr, *actAddSite = nullptr, *actRemoveSite = nullptr,
            *actEditSite = nullptr, *actLevelUp = nullptr, *actCreateDir = nullptr, *actFtpExplorer = nullptr,
            *actRefresh = nullptr, *actOptions = nullptr, *actNewFile = nullptr, *actDelete = nullptr,
            *actRename = nullptr, *actDuplicate = nullptr, *actMove = nullptr, *actChmod = nullptr,
            *actStop = nullptr, *actUpload = nullptr, *actUploadFolder = nullptr, *actDownload = nullptr,
            *actOpenSelected = nullptr, *actTreeDelete = nullptr, *actTreeRename = nullptr, *actTreeMove = nullptr,
            *actTreeChmod = nullptr, *actTreeDownload = nullptr, *actListStyle = nullptr, *actDetails = nullptr;
    QAction *actSortBy[4] = {};

    // The site tree refilled (with the current project's node when the
    // project has a remote folder); FilterRule: the filter box shows when
    // the tree has more than 10 nodes.
    void RefreshFtpSiteList(bool FilterRule);
    void EnableFtpActions(bool Enable);
    void OpenCurrentProjectsFTP();
    void ConnectSelected();
    void Disconnect();
    void OpenSelected();
    void LevelUp();
    void Refresh();
    void SetDetails(bool On);
    void ApplyFilter();
    // The local folder transfers start in (the project's matching folder).
    QString DefaultLocalFolder() const;
    // "FTP::" name "\" current folder "|".
    QString CurrentLocation() const;
    // What a remote item dragged into the document puts at the caret.
    void DragInFtp();
    void DragInFtpTree();
    bool Connected() const;
    // The remote list's item activated (double click, Enter).
    void ListActivated();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void BuildUi();
    void BuildMenus();
    void AttachWorker();
    void ShowConnected(bool Connected);
    void SetBusy(bool Busy);
    void FilesReceived();
    void UploadFolder();
    void DropFromShell(const class QMimeData *Data);
    void SiteSelectionChanged();
    void ApplyTransferExtensions(bool Document);

    TQuarnfold &FWindow;
    QList<QAction *> FConnectionBound, FBusyGroup;
};
