#pragma once
// The Browse FTP window: a two-pane FTP, FTPS and SFTP client. One class
// serves the modal dialogs through which documents are opened from, saved
// to and published to a remote site and through which a remote folder is
// chosen, and the non-modal FTP manager in which the user browses a site
// and the local disk side by side, manages remote files, moves files both
// ways and opens remote files in the editor. Every window owns its worker
// and its remote list helper.
#include "ftpnavigation.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QTimer>

class QAbstractItemView;
class QAction;
class QActionGroup;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QProgressBar;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QToolBar;
class QToolButton;
class QTreeView;
class QTreeWidget;
class TEncoding;
class TFileListViewHelper;
class TFtpThread;
class TRemoteDragData;

enum TFtpDialogOperation { fdoOpen, fdoSave, fdoFolders, fdoPublish, fdoManage, fdoManageProject };

class TfrmMain : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *Owner = nullptr, bool AsManager = false);
    ~TfrmMain() override;

    // Set before showing.
    TFtpDialogOperation FOperation = fdoOpen;
    bool OpenAsNonmodal = false;
    QString FText;
    const TEncoding *FEncoding = nullptr;
    QString FPublishBase;
    // Results: the location (save, folder modes); the downloaded files'
    // remote names or locations and their temporary copies, index by index.
    QString FName;
    QStringList FTempFiles, FGetFiles;

    QString FConName;
    bool FWaiting = false;
    bool FStatusOk = false;
    QString FSavedCaption;
    QString TempFtpFileName;
    QString TempFtpFileNameForCopy;
    TFtpThread *MyFtp = nullptr;
    TFileListViewHelper *MyListHelper = nullptr;
    bool FShowLocalFiles = false;
    double LeftRatio = 0;
    int RememberedDetailsColWidth = 180;
    // Files dropped from the file manager are taken only while ready.
    bool FAcceptShellDrops = false;

    TFolderHistory RemoteHistory, LocalHistory;
    QString RemoteHistoryServer;
    bool FIsSynchroBrowsing = false;
    bool WaitingForFolderChange = false;
    QStringList LocalBookmarksList, RemoteBookmarksList;

    // Widgets.
    QWidget *pnBottom = nullptr, *pnLocal = nullptr, *pnRemote = nullptr, *pnLeftDock = nullptr,
            *pnlStatus = nullptr;
    QLabel *lbTip = nullptr, *lbFilename = nullptr, *lbStatus = nullptr;
    QLineEdit *edFilename = nullptr, *edFilter = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;
    QSplitter *MainSplitter = nullptr, *LocalSplitter = nullptr, *RemoteSplitter = nullptr;
    QTreeView *ShellTree = nullptr, *FileList = nullptr;
    QFileSystemModel *ShellTreeModel = nullptr, *FileListModel = nullptr;
    QStackedWidget *SiteColumn = nullptr;
    QTreeWidget *lvConnections = nullptr, *lvFilteredConnections = nullptr;
    QTreeView *RemoteFolderTree = nullptr, *RemoteFileList = nullptr;
    // The remote list in the list and icon styles: the same rows and the
    // same selection as RemoteFileList, laid out in columns or a grid.
    QListView *RemoteIconList = nullptr;
    // The remote list that is shown (RemoteFileList in the report styles).
    QAbstractItemView *RemoteListView() const;
    QToolBar *PathBar = nullptr, *PathBarLocal = nullptr, *SiteBar = nullptr, *RemoteBar = nullptr,
             *LocalBar = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QMenu *RemoteListMenu = nullptr, *RemoteTreeMenu = nullptr, *LocalListMenu = nullptr,
          *RemoteBookmarksMenu = nullptr, *LocalBookmarksMenu = nullptr, *SiteMenu = nullptr;
    QToolButton *RemoteBookmarksButton = nullptr;
    QTimer DisconnectTimer, ShowTimer;

    // Commands. Site.
    QAction *actConnect, *actDisconnect, *actAddSite, *actRemoveSite, *actSiteProperties, *actOptions;
    // Remote.
    QAction *actBack, *actForward, *actUp, *actCreateDir, *actNewFile, *actStop, *actRefresh, *actRename,
        *actDelete, *actUploadSelectedHere, *actUploadFiles, *actUploadFolder, *actDownload, *actCopyLocation,
        *actEditFile, *actDuplicate, *actMove, *actChmod, *actTreeDelete, *actTreeRename, *actTreeMove,
        *actTreeChmod, *actTreeDownload, *actRemoteAddBookmark, *actRemoteEditBookmarks, *actOK;
    QAction *actViewList, *actViewDetails, *actViewLarge, *actViewSmall, *actViewMore;
    QAction *actSortName, *actSortType, *actSortSize, *actSortDate;
    // Local.
    QAction *actViewLocalFiles, *actSynchro, *actLocalBack, *actLocalForward, *actLocalUp, *actLocalCreateDir,
        *actLocalNewFile, *actLocalRefresh, *actLocalRename, *actLocalDelete, *actUploadSelectedFiles,
        *actLocalList, *actLocalDetails, *actLocalSortName, *actLocalSortDate, *actLocalSortType,
        *actLocalSortSize, *actLocalAddBookmark, *actLocalEditBookmarks;

    bool Connected() const;
    // What a drag of remote items out of this window carries (under
    // DragMimeType): a drop on the local list downloads them there.
    QByteArray DragToken() const;
    static QString DragMimeType();
    // The data of a drag of the current remote selection: the private type
    // above and text/uri-list, whose local copies are downloaded by this
    // window's worker (with its progress) when a target asks for them. Null
    // when nothing is selected. The caller owns it.
    TRemoteDragData *NewRemoteDragData();
    // The folder the local list shows ("/"-separated, no trailing "/").
    QString LocalFolder() const;
    // Shows Folder in the local list (and selects it in the tree).
    void BrowseLocal(const QString &Folder);
    void ShowLocalPane(bool Show, bool AtStart = false);
    // The one way the remote side moves (synchronized browsing first).
    void RemoteFolderChange(const QString &Target);
    // The worker connects like Other (when it is connected and this one is
    // not) and the remote bookmarks of ConName are loaded.
    void ConnectLikeOther(const QString &ConName, TFtpThread *Other);
    void ConnectSelected();
    void Disconnect();
    void DoOK();
    void EditFile();
    void UploadLocalSelection();
    void UploadDropped(const QStringList &Paths);
    // Default local folder of a transfer, with a trailing "/" (or empty).
    QString DefaultLocalFolder() const;
    void SetRemoteView(int View);
    void SetRemoteSort(int Sort);
    void SetLocalDetails(bool Details);
    void SetLocalSort(int Sort);
    void ApplyFilter();
    void LoadRemoteBookmarks();
    void StoreRemoteBookmarks();
    void StoreLocalBookmarks();
    void RebuildRemotePathBar();
    void RebuildLocalPathBar();

protected:
    void showEvent(QShowEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void reject() override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void BuildUi();
    void BuildActions();
    void BuildMenus();
    void AttachWorker();
    void SetConnectionBound(bool Enable);
    void SiteSelectionChanged();
    void FilesReceived();
    void FileSent();
    void LocalRootChanged(const QString &Folder);
    void RemoteListActivated();
    void LocalListActivated(const QModelIndex &Index);
    void ListClicked();
    void UpdateOkEnabled();
    void ApplyLocalRatio();
    void ShowError(const QString &Message);
    void FillBookmarksMenu(QMenu *Menu, bool Remote);
    void EditBookmarks(bool Remote);

    QList<QAction *> FConnectionBound;
    bool FShowDone = false;
    bool DragStartedOnRemoteFileList = false;
    QPoint DragStart;
    friend TfrmMain *ShowFtpManagerWindow(TFtpDialogOperation Mode);
    QPointer<QWidget> FMainWindow;
    bool FLocalChangeFromHistory = false;
};

// The one FTP manager window, null when none is open.
TfrmMain *FtpManagerWindow();
// The manager brought to the front, or made and shown in Mode (fdoManage or
// fdoManageProject).
TfrmMain *ShowFtpManagerWindow(TFtpDialogOperation Mode);

// The modal Browse FTP dialogs; each returns true when it ended with OK.
// Remote files chosen and downloaded: their locations and temporary copies.
bool OpenFilesFromFtp(QStringList &RemoteNames, QStringList &TempCopies, const TEncoding *Encoding);
// Text uploaded in Encoding under the typed name into the chosen folder;
// Location starts as the document's name and becomes the remote location.
bool ChooseFtpSaveLocation(QString &Location, const QString &Text, const TEncoding *Encoding);
// A remote folder chosen: Location becomes "FTP::site\folder|".
bool BrowseFtpFolder(QString &Location, QWidget *Owner = nullptr);
// The document's file and its linked files (relative to its folder)
// uploaded into the chosen folder.
bool PublishToFtpDialog(const QString &FileName, const QString &Text, const QStringList &LinkedFiles,
                        const TEncoding *Encoding);

class TDataActions;
// The FTP commands of the main window (Open from FTP, Save to FTP, Publish
// to FTP, FTP Explorer, Open Project FTP), the folder picker of the project
// and mapping dialogs, and the file panel's way into the manager.
void BindFtpManagerCommands(TDataActions &Actions);
