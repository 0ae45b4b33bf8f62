#pragma once
// The file panel "File Explorer": the local disk as a folder tree and a file
// list, or the current project's folder with its filters and upload
// commands. Files open as documents, go into the active document as
// references (dropped or inserted), and are managed through the desktop
// (clipboard, trash, the file manager). One panel per program run, made the
// first time its dock shows.
#include "filexlogic.h"

#include <QModelIndex>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QWidget>

class QAction;
class QActionGroup;
class TFolderListModel;
class TFolderTreeModel;
class QMenu;
class QSplitter;
class QStackedWidget;
class TFilexFtpPage;
class QToolBar;
class QTreeView;
class TDataActions;
class TQuarnfold;

// One shell view's model: the file system behind the panel's filters.
// Drags carry the private type MimeType with the item's path.
class TFilexProxy : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    static const QString MimeType;
    // Over the folder tree, or over the list of one folder's entries.
    TFilexProxy(TFolderTreeModel *Source, const TFilexFilters *Filters, QObject *Parent);
    TFilexProxy(TFolderListModel *Source, const TFilexFilters *Filters, QObject *Parent);
    // Folders directly inside HiddenFolderParent are left out (the list of
    // the combined view shows files only).
    QString HiddenFolderParent;
    bool HideFolders = false;
    void Refilter() { invalidateFilter(); }
    QString PathOf(const QModelIndex &ProxyIndex) const;
    QModelIndex IndexOf(const QString &Path) const;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &Indexes) const override;

protected:
    bool filterAcceptsRow(int Row, const QModelIndex &Parent) const override;

private:
    QString SourcePath(const QModelIndex &SourceIndex) const;
    bool SourceIsFolder(const QModelIndex &SourceIndex) const;
    TFolderTreeModel *FTree = nullptr;
    TFolderListModel *FList = nullptr;
    const TFilexFilters *FFilters;
};

class TpnFilex : public QWidget
{
    Q_OBJECT
public:
    TpnFilex(TQuarnfold &Window, TDataActions &Actions, QWidget *Parent);
    ~TpnFilex() override;
    static TpnFilex *Instance();

    QTreeView *ShellTree = nullptr;
    QTreeView *FileList = nullptr;
    QSplitter *Splitter = nullptr;
    QToolBar *ModeBar = nullptr;
    QAction *btnProject = nullptr, *btnFolders = nullptr, *btnFtp = nullptr;
    // Page 0 the local views, page 1 the remote browser.
    QStackedWidget *Notebook = nullptr;
    TFilexFtpPage *FtpPage = nullptr;
    QAction *actUpOneLevel = nullptr, *actCreateFolder = nullptr, *actCombinedView = nullptr, *actListView = nullptr,
            *actTreeView = nullptr, *actViewDetails = nullptr, *actOptions = nullptr, *actCurrDir = nullptr,
            *actExplorer = nullptr, *actProjects = nullptr, *actPublishProject = nullptr;
    QMenu *FileMenu = nullptr, *FileViewMenu = nullptr, *TreeViewMenu = nullptr;
    QAction *actOpen = nullptr, *actInsert = nullptr, *actNewFile = nullptr, *actMenuExplorer = nullptr,
            *actCut = nullptr, *actCopy = nullptr, *actDelete = nullptr, *actRename = nullptr,
            *actCompare = nullptr, *actUpload = nullptr, *actReload = nullptr, *actDeleteBoth = nullptr;
    QAction *actSort[4] = {};

    QString CurrentFileFilter;
    QStringList CurrentExcludeFilters;
    bool FlagMenuFromTree = false;
    bool FlagAlreadyShown = false;
    bool FlagDoResort = false;
    int RememberedDetailsColWidth = 200;

    bool ActivateProject(const QString &ProjectName);
    void RememberLastFolder();
    void RememberProjectLastFolder();
    // The mode buttons' handler; User: a click (the folder is remembered first).
    void cmdLocalClick(bool User);
    void CmdCurrDirExecute();
    void RefreshFileExplorer();
    void RefreshOptions();
    // A panel item dropped on the active document's editor.
    void DragIn(bool FromTree);
    // A remote file (from the FTP page's list) or folder (from its tree)
    // dropped on the active document's editor.
    void DragInFtp();
    void DragInFtpTree();
    void InsertSelected();
    void ExplorerOpenFile(const QString &Path, bool OpenImagesOutside);
    void ChooseSort(int Column);
    void ApplySort();
    void SetView(int View);
    void SetDetails(bool On);
    void UpOneLevel();
    void NewFile();
    void CreateNewFolder();
    void RenameSelected();
    void DeleteSelected();
    void CutOrCopy(bool Cut);
    void OpenInFileManager();
    void PublishFolder(const QString &Folder);
    void FocusFirst();

    // The list's folder; the tree's selected path (empty without one).
    QString ListFolder() const;
    QString TreeSelectedPath() const;
    // The path the file commands act on (the tree's or the list's selection).
    QString CommandPath() const;
    QString TreeRootPath() const { return FTreeRoot; }
    // Shows Folder: the list in list view, else the tree (expanding to it).
    void BrowseTo(const QString &Folder);
    int SplitterPercent() const;

protected:
    void showEvent(QShowEvent *Event) override;
    void hideEvent(QHideEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void BuildUi();
    void BuildMenus();
    void SetTreeRoot(const QString &Root);
    void ShowListFolder(const QString &Folder);
    void ApplyHidden();
    void ApplyProjectCommands(bool Project);
    void ContextMenu(QTreeView *View, const QPoint &Pos);
    void ItemActivated(QTreeView *View, const QModelIndex &Index);
    void InsertReference(const QString &Path, bool Image);
    bool LoadProject(struct TProjectFolder &Project) const;
    QString ResolvedTreeRoot(const QString &Setting) const;

    TQuarnfold &FWindow;
    TDataActions &FActions;
    TFilexFilters FFilters;
    TFolderTreeModel *FTreeFs = nullptr;
    TFolderListModel *FListFs = nullptr;
    TFilexProxy *FTreeModel = nullptr, *FListModel = nullptr;
    QString FTreeRoot;      // the tree's root folder
    QString FListFolderPath;
    bool FCustomRoot = false; // project mode: the tree's root is the project's
    QString FActiveProject;
};

// Makes the panel when the File Explorer dock first shows and binds its
// commands (File Explorer focus, Activate Folder of Current File), the
// drop handler and the refresh and settings services.
void InstallFilePanel(TQuarnfold &Window, TDataActions &Actions);

// Refills the FTP page's site tree when the panel exists (after the stored
// sites may have changed).
void RefreshFilePanelFtpSites();
