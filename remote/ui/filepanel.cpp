/*
 * Builds the file explorer dock panel: a folder tree and a file list, each a QTreeView over a
 * TFilexProxy that wraps its own folder-reading model, plus an FTP page, all in a stacked widget
 * switched by the Project, Folders and FTP mode buttons. The proxy turns paths into indexes and
 * back, and hides rows using the panel's shared filters and, in combined view, the folders of the
 * listed folder. The panel keeps the Filex* settings globals in step with its views, and showEvent
 * and hideEvent restore and store the last folder. InstallFilePanel creates the panel only once
 * its dock is visible, and registers hooks and actions that reach it through a guarded pointer,
 * doing nothing while no panel exists.
 */
#include "filepanel.h"

#include "appfolders.h"
#include "codecontext.h"
#include "constants.h"
#include "dataactions.h"
#include "datamainui.h"
#include "docloader.h"
#include "editorevents.h"
#include "editprocs_html.h"
#include "filenames.h"
#include "filepanelftp.h"
#include "folderlistmodel.h"
#include "foldertreemodel.h"
#include "viewplace.h"
#include "hooks.h"
#include "mainform.h"
#include "myunicode.h"
#include "paths.h"
#include "proclib.h"
#include "projectremote.h"
#include "projects.h"
#include "publishdialogs.h"
#include "qf_documents.h"
#include "qf_editor.h"
#include "remotelocation.h"
#include "remoteops.h"
#include "services.h"
#include "startup.h"
#include "sysprocsui.h"
#include "textfile.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The single panel, guarded so it reads as null once the panel is destroyed; every hook and
// service below checks it before use.
QPointer<TpnFilex> PanelInstance;
// One services table for all callers; FilePanelHook hands out its address only while a panel
// exists.
TFilePanelServices PanelServices;

// The list's columns as the model numbers them, and the panel's order
// ("Name", "Modified", "Type", "Size") as sort numbers 1 to 4.
constexpr int ColName = 0, ColSize = 1, ColType = 2, ColDate = 3;
// qAbs drops the direction, so -3 and 3 both give ColType; 0, 1 and any value outside 2 to 4 fall
// back to the name column.
int ModelColumnOfSort(int Sort)
{
    switch (qAbs(Sort)) {
    case 2: return ColDate;
    case 3: return ColType;
    case 4: return ColSize;
    default: return ColName;
    }
}
// The inverse of ModelColumnOfSort, used for header clicks: clicking the ColDate section (model
// column 3) gives sort 2, and an unknown column gives 1 (name).
int SortOfModelColumn(int Column)
{
    switch (Column) {
    case ColDate: return 2;
    case ColType: return 3;
    case ColSize: return 4;
    default: return 1;
    }
}

// Shown by cmdLocalClick when project mode is chosen but the selected project cannot be loaded.
const QString NoProjectMessage =
    QStringLiteral("There is no project selected. Please select a valid project from the Project menu.");
// Shown by CmdCurrDirExecute in folders mode when the current file's folder cannot appear under
// the configured tree root.
const QString OutsideRootMessage =
    QStringLiteral("Folder can not be displayed, because it is located outside the current Folder Tree View root.");

// Works on the cleaned path, so "/a/b/" gives "/a". A slash at index 0 or no slash at all gives
// "/": "/a" and a bare "a" both give "/".
QString ParentFolder(const QString &Path)
{
    const QString p = QDir::cleanPath(Path);
    const qsizetype slash = p.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : p.left(slash);
}

} // namespace

// ---------------------------------------------------------------------------

const QString TFilexProxy::MimeType = QStringLiteral("application/x-vellumo-filepanel");

// Tree variant: FTree is set and FList stays null, and each helper below picks its source by
// testing FTree. Filters is only pointed to, so it must outlive the proxy; the panel passes its
// own FFilters member.
TFilexProxy::TFilexProxy(TFolderTreeModel *Source, const TFilexFilters *Filters, QObject *Parent)
    : QSortFilterProxyModel(Parent), FTree(Source), FFilters(Filters)
{
    setSourceModel(Source);
}

// List variant: FList is set and FTree stays null.
TFilexProxy::TFilexProxy(TFolderListModel *Source, const TFilexFilters *Filters, QObject *Parent)
    : QSortFilterProxyModel(Parent), FList(Source), FFilters(Filters)
{
    setSourceModel(Source);
}

QString TFilexProxy::SourcePath(const QModelIndex &SourceIndex) const
{
    return FTree ? FTree->FilePath(SourceIndex) : FList->FilePath(SourceIndex);
}

bool TFilexProxy::SourceIsFolder(const QModelIndex &SourceIndex) const
{
    return FTree ? FTree->IsFolder(SourceIndex) : FList->IsFolder(SourceIndex);
}

// An invalid index gives an empty path, which callers take to mean that nothing is selected.
QString TFilexProxy::PathOf(const QModelIndex &ProxyIndex) const
{
    return ProxyIndex.isValid() ? SourcePath(mapToSource(ProxyIndex)) : QString();
}

// For the list, the listed folder has no row of its own, and the invalid index returned for it
// serves as the view's root index.
QModelIndex TFilexProxy::IndexOf(const QString &Path) const
{
    if (FTree)
        return mapFromSource(FTree->IndexOf(Path));
    // The listed folder itself is the list's root.
    return Path == FList->Folder() ? QModelIndex() : mapFromSource(FList->IndexOf(Path));
}

// Gives the horizontal headers their captions by model column; every other section and role is
// left to the base class.
QVariant TFilexProxy::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation == Qt::Horizontal && Role == Qt::DisplayRole) {
        switch (Section) {
        case ColName: return QStringLiteral("Name");
        case ColSize: return QStringLiteral("Size");
        case ColType: return QStringLiteral("Type");
        case ColDate: return QStringLiteral("Modified");
        default: break;
        }
    }
    return QSortFilterProxyModel::headerData(Section, Orientation, Role);
}

// Only the panel's private type is offered, so a drag is accepted only by a target that checks for
// it, as PanelDragDropHook does.
QStringList TFilexProxy::mimeTypes() const { return {MimeType}; }

// Only the first valid column-0 index is encoded, so a drag of several rows carries one path, as
// UTF-8. With no such index, null is returned and there is no drag data.
QMimeData *TFilexProxy::mimeData(const QModelIndexList &Indexes) const
{
    for (const QModelIndex &i : Indexes)
        if (i.isValid() && i.column() == 0) {
            auto *data = new QMimeData;
            data->setData(MimeType, PathOf(i).toUtf8());
            return data;
        }
    return nullptr;
}

// Folders are hidden when HideFolders is on and their parent is HiddenFolderParent, the listed
// folder in combined view, where the tree shows them instead. Otherwise the shared filters decide,
// and inactive filters accept every row.
bool TFilexProxy::filterAcceptsRow(int Row, const QModelIndex &Parent) const
{
    const QModelIndex index = sourceModel()->index(Row, 0, Parent);
    const QString path = SourcePath(index);
    if (SourceIsFolder(index)) {
        if (HideFolders && SourcePath(Parent) == HiddenFolderParent)
            return false;
        return !FFilters->Active() || FFilters->AcceptsFolder(path);
    }
    return !FFilters->Active() || FFilters->AcceptsFile(path);
}

// ---------------------------------------------------------------------------

TpnFilex *TpnFilex::Instance() { return PanelInstance; }

// The UI and menus are built before the stored state is applied, because restoring the view, sort
// and mode checks actions that only exist afterwards. The panel also registers itself as the
// global instance here.
TpnFilex::TpnFilex(TQuarnfold &Window, TDataActions &Actions, QWidget *Parent)
    : QWidget(Parent), FWindow(Window), FActions(Actions)
{
    setObjectName(QStringLiteral("pnFilex"));
    setWindowTitle(QStringLiteral("File Explorer"));
    PanelInstance = this;
    BuildUi();
    BuildMenus();
    // Creation: the stored view, details and sort.
    Splitter->setSizes({FilexSplitter, 100 - FilexSplitter});
    if (FilexView == 1)
        actListView->setChecked(true);
    else if (FilexView == 2)
        actTreeView->setChecked(true);
    actViewDetails->setChecked(ViewDetails);
    SetDetails(ViewDetails);
    // The stored sort is normalised first; the absolute value of the result, 1 to 4, picks the
    // matching sort action at index value minus one.
    FilexFileSort = StoredFileSort(FilexFileSort);
    actSort[qAbs(FilexFileSort) - 1]->setChecked(true);
    // Only views 1 (list) and 2 (tree) are kept; any other stored value becomes combined view 0.
    SetView(FilexView == 1 || FilexView == 2 ? FilexView : 0);
    // At creation the project commands are hidden. Checking btnProject below does not emit
    // triggered, so the project itself is activated later by showEvent through FilexProject.
    ApplyProjectCommands(false);
    if (FilexProject)
        btnProject->setChecked(true);
}

// The global is cleared only if it still names this panel, so a newer panel stays registered.
TpnFilex::~TpnFilex()
{
    if (PanelInstance == this)
        PanelInstance = nullptr;
}

// Page 0 of the stack holds the toolbar and the splitter with the tree over the list, page 1 the
// FTP page; the mode toolbar sits below the stack.
void TpnFilex::BuildUi()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    Notebook = new QStackedWidget(this);
    auto *local = new QWidget(Notebook);
    auto *layout = new QVBoxLayout(local);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QToolBar(local);
    bar->setObjectName(QStringLiteral("tbFilex"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    actUpOneLevel = bar->addAction(QStringLiteral("&Up One Level"), this, &TpnFilex::UpOneLevel);
    actCreateFolder = bar->addAction(QStringLiteral("&Create New Folder"), this, &TpnFilex::CreateNewFolder);
    bar->addSeparator();
    auto *viewMenu = new QMenu(QStringLiteral("View"), this);
    auto *views = new QActionGroup(this);
    actCombinedView = viewMenu->addAction(QStringLiteral("&Combined View"));
    actListView = viewMenu->addAction(QStringLiteral("&List View"));
    actTreeView = viewMenu->addAction(QStringLiteral("&Tree View"));
    // Each view action captures its own n, so combined, list and tree call SetView with 0, 1 and
    // 2, the numbers FilexView stores.
    int n = 0;
    for (QAction *a : {actCombinedView, actListView, actTreeView}) {
        a->setCheckable(true);
        views->addAction(a);
        connect(a, &QAction::triggered, this, [this, n] { SetView(n); });
        ++n;
    }
    actCombinedView->setChecked(true);
    viewMenu->addSeparator();
    actViewDetails = viewMenu->addAction(QStringLiteral("View Details"));
    actViewDetails->setCheckable(true);
    connect(actViewDetails, &QAction::triggered, this, [this](bool On) { SetDetails(On); });
    QAction *viewButton = bar->addAction(QStringLiteral("View"));
    viewButton->setMenu(viewMenu);
    // InstantPopup makes a click on the button open its menu at once.
    if (auto *b = qobject_cast<QToolButton *>(bar->widgetForAction(viewButton)))
        b->setPopupMode(QToolButton::InstantPopup);
    bar->addSeparator();
    // Filters and the tree root are reread only when the settings dialog reports that it was
    // accepted.
    actOptions = bar->addAction(QStringLiteral("&Options..."), this, [this] {
        if (ShowFilexSettings(this))
            RefreshOptions();
    });
    bar->addSeparator();
    auto *foldersMenu = new QMenu(QStringLiteral("Folders"), this);
    actCurrDir = foldersMenu->addAction(QStringLiteral("&Activate Folder of Current File"), this,
                                        &TpnFilex::CmdCurrDirExecute);
    actExplorer = foldersMenu->addAction(QStringLiteral("Windows Explorer"), this, &TpnFilex::OpenInFileManager);
    QAction *foldersButton = bar->addAction(QStringLiteral("Folders"));
    foldersButton->setMenu(foldersMenu);
    if (auto *b = qobject_cast<QToolButton *>(bar->widgetForAction(foldersButton)))
        b->setPopupMode(QToolButton::InstantPopup);
    bar->addSeparator();
    // Pops up the main window's project popup menu, or the project menu if there is none, at a
    // fixed point just below the toolbar.
    actProjects = bar->addAction(QStringLiteral("Projects"), this, [this, bar] {
        QMenu *menu = FWindow.MenuByName(QStringLiteral("ProjectPopup"));
        if (!menu)
            menu = FWindow.MenuByName(QStringLiteral("ProjectMenu"));
        if (menu)
            menu->popup(mapToGlobal(QPoint(90, bar->height() - 2)));
    });
    bar->addSeparator();
    actPublishProject = bar->addAction(QStringLiteral("Publish Project to FTP"), this, [] { PublishProject(); });
    layout->addWidget(bar);

    Splitter = new QSplitter(Qt::Vertical, local);
    Splitter->setHandleWidth(6);
    Splitter->setChildrenCollapsible(false);

    // The tree and the list read their folders themselves: every entry is
    // in them, names that are not UTF-8 included.
    FTreeFs = new TFolderTreeModel(this);
    // The tree model is made writable so folders can be created and renamed from the panel.
    FTreeFs->SetReadOnly(false);
    FTreeModel = new TFilexProxy(FTreeFs, &FFilters, this);
    ShellTree = new QTreeView(Splitter);
    ShellTree->setObjectName(QStringLiteral("ShellTree"));
    ShellTree->setModel(FTreeModel);
    ShellTree->setHeaderHidden(true);
    // The tree shows only the name column.
    for (int c = 1; c < 4; ++c)
        ShellTree->setColumnHidden(c, true);
    ShellTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Folders that other programs change all the time: the rows shown stay
    // under the pointer.
    KeepRowsInPlace(ShellTree);

    FListFs = new TFolderListModel(this);
    FListFs->SetReadOnly(false);
    FListModel = new TFilexProxy(FListFs, &FFilters, this);
    FileList = new QTreeView(Splitter);
    FileList->setObjectName(QStringLiteral("FileList"));
    FileList->setModel(FListModel);
    FileList->setRootIsDecorated(false);
    FileList->setItemsExpandable(false);
    FileList->setSelectionMode(QAbstractItemView::SingleSelection);
    FileList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    KeepRowsInPlace(FileList);
    QHeaderView *h = FileList->header();
    // Moves the Modified column to visual position 1 while the model columns keep their numbers.
    h->moveSection(h->visualIndex(ColDate), 1);
    h->setSectionsClickable(true);
    h->setSortIndicatorShown(true);
    FileList->setColumnWidth(ColName, 200);
    FileList->setColumnWidth(ColDate, 120);
    FileList->setColumnWidth(ColType, 120);
    FileList->setColumnWidth(ColSize, 60);
    // A header click goes through ChooseSort, so the direction comes from the stored sort and the
    // header only shows the indicator that ApplySort sets.
    connect(h, &QHeaderView::sectionClicked, this, [this](int Section) { ChooseSort(SortOfModelColumn(Section)); });
    Splitter->addWidget(ShellTree);
    Splitter->addWidget(FileList);
    layout->addWidget(Splitter, 1);
    Notebook->addWidget(local);
    // The FTP page is page 1 of Notebook; cmdLocalClick switches pages by these indexes, 0 local
    // and 1 FTP.
    FtpPage = new TFilexFtpPage(FWindow, Notebook);
    Notebook->addWidget(FtpPage);
    outer->addWidget(Notebook, 1);

    // Both views share the context menu, activation and event filter. The filter is also put on
    // the viewport, since mouse events arrive there while key events go to the view.
    for (QTreeView *v : {ShellTree, FileList}) {
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(v, &QWidget::customContextMenuRequested, this, [this, v](const QPoint &P) { ContextMenu(v, P); });
        connect(v, &QAbstractItemView::activated, this, [this, v](const QModelIndex &I) { ItemActivated(v, I); });
        v->installEventFilter(this);
        v->viewport()->installEventFilter(this);
    }
    // Combined view: the tree's folder shows in the list.
    connect(ShellTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &Current) {
                // Only combined view drives the list from the tree; in tree view the list is
                // hidden and keeps its folder.
                if (actCombinedView->isChecked() && Current.isValid())
                    ShowListFolder(FTreeModel->PathOf(Current));
                if (Current.isValid())
                    ShellTree->scrollTo(Current);
            });
    // A folder finished loading: the stored sort applies once more.
    connect(FListFs, &TFolderListModel::FolderLoaded, this, [this](const QString &Folder) {
        // The resort runs once, for the listed folder only: a load of any other folder leaves the
        // flag set.
        if (Folder == FListFolderPath && FlagDoResort) {
            FlagDoResort = false;
            ApplySort();
        }
    });

    // The tree reads folders as it goes: the chosen folder is scrolled into
    // view again once its parents have been read (the first time only: a
    // folder that changes is read again and again, and the tree stays where
    // the user scrolled it).
    connect(FTreeFs, &TFolderTreeModel::FolderLoaded, this, [this](const QString &Folder, bool First) {
        if (First && ShellTree->currentIndex().isValid() && FolderWithin(TreeSelectedPath(), Folder))
            ShellTree->scrollTo(ShellTree->currentIndex());
    });

    // The mode toolbar is added below the stack, so it stays visible on the FTP page as well.
    ModeBar = new QToolBar(this);
    ModeBar->setObjectName(QStringLiteral("tbFilexModes"));
    ModeBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto *modes = new QActionGroup(this);
    btnProject = ModeBar->addAction(QStringLiteral("Project"));
    btnFolders = ModeBar->addAction(QStringLiteral("Folders"));
    btnFtp = ModeBar->addAction(QStringLiteral("FTP"));
    // The action group makes the three modes exclusive, and cmdLocalClick reads which one is
    // checked.
    for (QAction *a : {btnProject, btnFolders, btnFtp}) {
        a->setCheckable(true);
        modes->addAction(a);
        connect(a, &QAction::triggered, this, [this] { cmdLocalClick(true); });
    }
    btnFolders->setChecked(true);
    outer->addWidget(ModeBar);
}

// FileMenu serves a clicked item; FileViewMenu and TreeViewMenu serve empty space in the list and
// the tree. The new file and file manager actions belong to FileMenu and are added to the other
// two as well.
void TpnFilex::BuildMenus()
{
    FileMenu = new QMenu(this);
    FileMenu->setObjectName(QStringLiteral("FileMenu"));
    // A folder is browsed to; a file goes to ExplorerOpenFile, which sends images to the desktop's
    // default program.
    actOpen = FileMenu->addAction(QStringLiteral("&Open"), this, [this] {
        const QString path = CommandPath();
        if (path.isEmpty())
            return;
        if (FileFacts(path).IsFolder) {
            BrowseTo(path);
            return;
        }
        ExplorerOpenFile(path, true);
    });
    actInsert = FileMenu->addAction(QStringLiteral("&Insert"), this, &TpnFilex::InsertSelected);
    FileMenu->addSeparator();
    actNewFile = FileMenu->addAction(QStringLiteral("&New File..."), this, &TpnFilex::NewFile);
    FileMenu->addSeparator();
    actMenuExplorer = FileMenu->addAction(QStringLiteral("Windows Explorer"), this, &TpnFilex::OpenInFileManager);
    FileMenu->addSeparator();
    actCut = FileMenu->addAction(QStringLiteral("Cu&t"), this, [this] { CutOrCopy(true); });
    actCopy = FileMenu->addAction(QStringLiteral("&Copy"), this, [this] { CutOrCopy(false); });
    FileMenu->addSeparator();
    actDelete = FileMenu->addAction(QStringLiteral("&Delete"), this, &TpnFilex::DeleteSelected);
    actRename = FileMenu->addAction(QStringLiteral("Rena&me"), this, &TpnFilex::RenameSelected);
    FileMenu->addSeparator();
    // Visibility is driven by ApplyProjectCommands and ContextMenu; nothing happens without a
    // path.
    actCompare = FileMenu->addAction(QStringLiteral("Compare with remote"), this, [this] {
        if (const QString p = CommandPath(); !p.isEmpty())
            CompareWithRemote(p);
    });
    actUpload = FileMenu->addAction(QStringLiteral("&Upload to FTP"), this, [this] {
        const QString p = CommandPath();
        TProjectFolder project;
        // Does nothing unless a project is selected, loads, and has an FTP folder.
        if (p.isEmpty() || !LoadProject(project) || project.FtpFolder.isEmpty())
            return;
        // A folder goes through PublishFolder's dialog; a single file is published with the
        // project directly.
        if (FileFacts(p).IsFolder)
            PublishFolder(p);
        else
            PublishProjectFile(p, project);
    });
    actReload = FileMenu->addAction(QStringLiteral("R&eload from FTP"), this, [this] {
        const QString p = CommandPath();
        TProjectFolder project;
        if (!p.isEmpty() && LoadProject(project))
            ReloadProjectFileFromSite(p, project);
    });
    actDeleteBoth = FileMenu->addAction(QStringLiteral("&Delete locally && from FTP"), this, [this] {
        const QString p = CommandPath();
        TProjectFolder project;
        if (!p.isEmpty() && LoadProject(project))
            DeleteProjectFileOnSite(p, project);
    });

    FileViewMenu = new QMenu(this);
    FileViewMenu->setObjectName(QStringLiteral("FileViewMenu"));
    FileViewMenu->addAction(actNewFile);
    FileViewMenu->addSeparator();
    FileViewMenu->addAction(actMenuExplorer);
    FileViewMenu->addSeparator();
    auto *sorts = new QActionGroup(this);
    // Menu order gives sort numbers i + 1: Name 1, Date 2, Type 3, Size 4, the numbers
    // ModelColumnOfSort expects.
    const char *const captions[] = {"Sort by &Name", "Sort by &Date", "Sort by &Type", "Sort by &Size"};
    for (int i = 0; i < 4; ++i) {
        actSort[i] = FileViewMenu->addAction(QString::fromLatin1(captions[i]));
        actSort[i]->setCheckable(true);
        sorts->addAction(actSort[i]);
        connect(actSort[i], &QAction::triggered, this, [this, i] { ChooseSort(i + 1); });
    }

    TreeViewMenu = new QMenu(this);
    TreeViewMenu->setObjectName(QStringLiteral("TreeViewMenu"));
    TreeViewMenu->addAction(actNewFile);
    TreeViewMenu->addSeparator();
    TreeViewMenu->addAction(actMenuExplorer);
}

// ---------------------------------------------------------------------------
// Folders and roots

QString TpnFilex::ResolvedTreeRoot(const QString &Setting) const
{
    // An empty setting means the filesystem root, and "Desktop" is a keyword for the desktop
    // folder; anything else is taken as a path.
    if (Setting.isEmpty())
        return QStringLiteral("/");
    if (Setting == u"Desktop")
        return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return QDir::cleanPath(Setting);
}

// fetchMore loads the root's children before it becomes the view's root. In list view, a listed
// folder outside the new root is replaced by the root.
void TpnFilex::SetTreeRoot(const QString &Root)
{
    FTreeRoot = QDir::cleanPath(Root);
    FFilters.Root = FTreeRoot;
    const QModelIndex root = FTreeFs->IndexOf(FTreeRoot);
    FTreeFs->fetchMore(root);
    ShellTree->setRootIndex(FTreeModel->mapFromSource(root));
    if (actListView->isChecked() && !FolderWithin(FListFolderPath, FTreeRoot))
        ShowListFolder(FTreeRoot);
}

// HiddenFolderParent is set and the proxy refiltered before the model switches folders, so the new
// folder's rows are filtered against it. A pending resort is also consumed here.
void TpnFilex::ShowListFolder(const QString &Folder)
{
    FListFolderPath = QDir::cleanPath(Folder);
    FListModel->HiddenFolderParent = FListFolderPath;
    FListModel->Refilter();
    FListFs->SetFolder(FListFolderPath);
    FileList->setRootIndex(FListModel->IndexOf(FListFolderPath));
    FileList->setToolTip(FListFolderPath);
    if (FlagDoResort) {
        FlagDoResort = false;
        ApplySort();
    }
}

QString TpnFilex::ListFolder() const { return FListFolderPath; }

QString TpnFilex::TreeSelectedPath() const { return FTreeModel->PathOf(ShellTree->currentIndex()); }

// FlagMenuFromTree is set by ContextMenu, so file commands act on whichever view last opened a
// menu, including when they are started from elsewhere.
QString TpnFilex::CommandPath() const
{
    if (FlagMenuFromTree)
        return TreeSelectedPath();
    return FListModel->PathOf(FileList->currentIndex());
}

// List view changes only the list. Otherwise the folder must have a tree index; its ancestors are
// expanded, it becomes current, and combined view shows it in the list too.
void TpnFilex::BrowseTo(const QString &Folder)
{
    if (Folder.isEmpty())
        return;
    if (actListView->isChecked()) {
        ShowListFolder(Folder);
        return;
    }
    const QModelIndex index = FTreeModel->IndexOf(QDir::cleanPath(Folder));
    if (!index.isValid())
        return;
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        ShellTree->expand(p);
    ShellTree->expand(index);
    ShellTree->setCurrentIndex(index);
    ShellTree->scrollTo(index);
    if (actCombinedView->isChecked())
        ShowListFolder(Folder);
}

// Sizes {150, 350} give 150 * 100 / 500 = 30. While both sizes are 0, for example before the
// splitter is laid out, the stored value is returned.
int TpnFilex::SplitterPercent() const
{
    const QList<int> s = Splitter->sizes();
    const int total = s.value(0) + s.value(1);
    return total > 0 ? s.value(0) * 100 / total : FilexSplitter;
}

void TpnFilex::ApplyHidden()
{
    FTreeFs->SetShowHidden(ShowHiddenFiles);
    FListFs->SetShowHidden(ShowHiddenFiles);
}

// ---------------------------------------------------------------------------
// Views, details, sorting

void TpnFilex::SetView(int View)
{
    // The list folder and tree selection are read before the filters and visibility change,
    // because those changes can move the tree's current index.
    FilexView = View;
    const QString listFolder = FListFolderPath;
    const QString treePath = TreeSelectedPath();
    // Tree: folders, and in tree view files too. List: files, and folders
    // outside combined view.
    FTreeFs->SetShowFiles(View == 2);
    FListModel->HideFolders = View == 0;
    FListModel->Refilter();
    ApplyHidden();
    ShellTree->setVisible(View != 1);
    FileList->setVisible(View != 2);
    // Combined view prefers the list folder and moves the tree to it; failing that, the list shows
    // the tree's selected folder.
    if (View == 0) {
        if (!listFolder.isEmpty())
            BrowseTo(listFolder);
        else if (!treePath.isEmpty())
            ShowListFolder(treePath);
    } else if (View == 1) {
        // List view: the tree's selection if it is a folder, its parent if it is a file; with no
        // selection, the list folder, or the tree root if that is empty too.
        QString folder = treePath;
        if (!folder.isEmpty() && !FileFacts(folder).IsFolder)
            folder = ParentFolder(folder);
        ShowListFolder(folder.isEmpty() ? (listFolder.isEmpty() ? FTreeRoot : listFolder) : folder);
    } else if (!listFolder.isEmpty()) {
        BrowseTo(listFolder);
    }
}

// Turning details off remembers the name column's width only while the header is visible, so a
// second call does not store the fill width. The name column then fills the viewport: 400 pixels
// wide gives 395, and it never goes below 150.
void TpnFilex::SetDetails(bool On)
{
    ViewDetails = On;
    QHeaderView *h = FileList->header();
    if (On) {
        h->show();
        FileList->setColumnWidth(ColName, RememberedDetailsColWidth);
    } else {
        if (h->isVisible())
            RememberedDetailsColWidth = FileList->columnWidth(ColName);
        h->hide();
        FileList->setColumnWidth(ColName, qMax(FileList->viewport()->width() - 5, 150));
    }
    for (int c : {ColDate, ColType, ColSize})
        FileList->setColumnHidden(c, !On);
}

// ChosenFileSort combines the previous sort with the clicked column to give the new signed sort.
// Column must be 1 to 4, since it indexes actSort at Column - 1.
void TpnFilex::ChooseSort(int Column)
{
    FilexFileSort = ChosenFileSort(FilexFileSort, Column);
    actSort[Column - 1]->setChecked(true);
    ApplySort();
}

// A positive sort is ascending, a negative one descending: -2 sorts by ColDate, newest first under
// a descending date order. The source model is sorted, and the header only shows the matching
// indicator.
void TpnFilex::ApplySort()
{
    const int sort = StoredFileSort(FilexFileSort);
    const Qt::SortOrder order = sort > 0 ? Qt::AscendingOrder : Qt::DescendingOrder;
    const int column = ModelColumnOfSort(sort);
    FListFs->sort(column, order);
    FileList->header()->setSortIndicator(column, order);
}

// ---------------------------------------------------------------------------
// Modes and projects

bool TpnFilex::LoadProject(TProjectFolder &Project) const
{
    // False when no project is selected or it fails to load.
    return !SelectedProject.isEmpty() && LoadProjectFolder(SelectedProject, Project);
}

// Compare with remote shows in both modes, except before the panel's first show, when every
// project command stays hidden.
void TpnFilex::ApplyProjectCommands(bool Project)
{
    actProjects->setVisible(Project);
    actOptions->setVisible(!Project);
    actCompare->setVisible(true);
    for (QAction *a : {actUpload, actReload, actPublishProject, actDeleteBoth})
        a->setVisible(Project);
    if (!Project && !FlagAlreadyShown)
        actCompare->setVisible(false); // at creation every project command is hidden
}

// Fails without changes for an empty or unloadable project. Otherwise it puts the project's
// filters in the globals and the shared filters, moves the tree root only if it differs, and
// refilters both views.
bool TpnFilex::ActivateProject(const QString &ProjectName)
{
    TProjectFolder project;
    if (ProjectName.isEmpty() || !LoadProjectFolder(ProjectName, project))
        return false;
    FActiveProject = ProjectName;
    CurrentFileFilter = project.FileTypes;
    CurrentExcludeFilters = project.ExcludeFilters;
    FFilters.FileFilter = CurrentFileFilter;
    FFilters.ExcludeFilters = CurrentExcludeFilters;
    FFilters.ProjectMode = true;
    const QString root = QDir::cleanPath(project.RootFolder);
    FCustomRoot = true;
    if (FTreeRoot != root)
        SetTreeRoot(root);
    FTreeModel->Refilter();
    FListModel->Refilter();
    const QString last = QDir::cleanPath(project.LastFolder);
    // The project's last folder is used only if it still exists, lies inside the root and is not
    // the root itself; FlagAlreadyShown then stops showEvent from browsing elsewhere.
    if (!project.LastFolder.isEmpty() && FileFacts(last).IsFolder && last != root && FolderWithin(last, root)) {
        BrowseTo(last);
        FlagAlreadyShown = true;
    } else if (FListFolderPath.isEmpty() || !FolderWithin(FListFolderPath, root)) {
        BrowseTo(root);
    }
    // cmdLocalClick(false) does not store the folder of the mode being left. It calls
    // ActivateProject once more with SelectedProject; that pass finds the button checked and stops
    // there.
    if (!btnProject->isChecked()) {
        btnProject->setChecked(true);
        FilexProject = true;
        cmdLocalClick(false);
    }
    return true;
}

// Stores a folder only in folders mode: the list folder in list view, otherwise the tree's
// selection, which in tree view can be a file.
void TpnFilex::RememberLastFolder()
{
    if (btnProject->isChecked())
        return;
    if (actListView->isChecked())
        FilexDirectory = FListFolderPath;
    else if (const QString p = TreeSelectedPath(); !p.isEmpty())
        FilexDirectory = p;
}

// Only in project mode, and only into a project that loads; an empty folder is not saved.
void TpnFilex::RememberProjectLastFolder()
{
    if (!btnProject->isChecked())
        return;
    TProjectFolder project;
    if (!LoadProject(project))
        return;
    project.LastFolder = actListView->isChecked() ? FListFolderPath : TreeSelectedPath();
    if (!project.LastFolder.isEmpty())
        SaveProjectFolder(SelectedProject, project);
}

// User is true for a button click. FilexProject still names the mode being left, since it is
// updated only below, so its folder is stored first.
void TpnFilex::cmdLocalClick(bool User)
{
    if (User) {
        // The folder of the mode being left is remembered.
        if (FilexProject)
            RememberProjectLastFolder();
        else
            RememberLastFolder();
    }
    // The FTP page always counts as a non-project mode.
    if (btnFtp->isChecked()) {
        FilexProject = false;
        Notebook->setCurrentIndex(1);
        FtpPage->RefreshFtpSiteList(false);
        return;
    }
    Notebook->setCurrentIndex(0);
    if (btnFolders->isChecked()) {
        FilexProject = false;
        ApplyProjectCommands(false);
        actCompare->setVisible(true);
        RefreshOptions();
        // The stored folder is restored only if it still exists as a folder.
        if (!FilexDirectory.isEmpty() && FileFacts(FilexDirectory).IsFolder)
            BrowseTo(FilexDirectory);
    } else if (btnProject->isChecked()) {
        FilexProject = true;
        // If the project cannot be activated, the panel falls back to folders mode and tells the
        // user.
        if (!ActivateProject(SelectedProject)) {
            btnFolders->setChecked(true);
            FilexProject = false;
            QMessageBox::information(this, ApplicationTitle(), NoProjectMessage);
            ApplyProjectCommands(false);
            RefreshOptions();
            return;
        }
        ApplyProjectCommands(true);
    }
}

// Returns to folders mode: the filter comes from FilexFilter, excludes are cleared, and the tree
// root is resolved from FilexTreeRoot and changed only if it differs.
void TpnFilex::RefreshOptions()
{
    CurrentFileFilter = FilexFilter;
    CurrentExcludeFilters.clear();
    FFilters.FileFilter = CurrentFileFilter;
    FFilters.ExcludeFilters.clear();
    FFilters.ProjectMode = false;
    FCustomRoot = false;
    const QString root = ResolvedTreeRoot(FilexTreeRoot);
    if (root != FTreeRoot)
        SetTreeRoot(root);
    ApplyHidden();
    FTreeModel->Refilter();
    FListModel->Refilter();
}

void TpnFilex::RefreshFileExplorer()
{
    // A hidden panel is skipped; showEvent refreshes filters and sort when it appears.
    if (!isVisible())
        return;
    FTreeModel->Refilter();
    FListModel->Refilter();
    ApplySort();
}

void TpnFilex::CmdCurrDirExecute()
{
    const QString file = ActiveDocumentFileName();
    // Remote documents and unsaved documents without a file name are ignored.
    if (file.isEmpty() || IsRemotePath(file))
        return;
    const QString folder = QFileInfo(file).absolutePath();
    // In project mode, a folder outside the project switches to folders mode first, storing the
    // project's last folder on the way.
    if (btnProject->isChecked() && !FolderWithin(folder, FTreeRoot)) {
        btnFolders->setChecked(true);
        cmdLocalClick(true);
    }
    if (actListView->isChecked()) {
        ShowListFolder(folder);
        return;
    }
    // In folders mode the tree must be able to show the folder under its configured root,
    // otherwise the user is told and nothing moves.
    if (!btnProject->isChecked() && !FolderShownInTree(folder, FilexTreeRoot)) {
        QMessageBox::information(this, ApplicationTitle(), OutsideRootMessage);
        return;
    }
    BrowseTo(folder);
}

// ---------------------------------------------------------------------------
// Opening and inserting

void TpnFilex::ItemActivated(QTreeView *View, const QModelIndex &Index)
{
    // Both views were given TFilexProxy models in BuildUi. Activating a folder browses into it
    // only in the list; in the tree, activation of a folder does nothing here.
    auto *model = static_cast<TFilexProxy *>(View->model());
    const QString path = model->PathOf(Index);
    if (path.isEmpty())
        return;
    if (FileFacts(path).IsFolder) {
        if (View == FileList)
            BrowseTo(path);
        return;
    }
    // Activated images are inserted as references into the active document, not opened outside.
    ExplorerOpenFile(path, false);
}

// OpenImagesOutside is true for the Open menu command and false for activation by double click or
// Enter.
void TpnFilex::ExplorerOpenFile(const QString &Path, bool OpenImagesOutside)
{
    // A program file is never run from here: every file that is not an
    // image opens as a document.
    if (IsPanelImageExtension(Path)) {
        if (OpenImagesOutside)
            QDesktopServices::openUrl(QUrl::fromLocalFile(Path));
        else
            InsertReference(Path, true);
        return;
    }
    OpenFile(Path);
}

// Needs an active editor. CSS syntax is chosen when the code at the caret is CSS. Image sizes are
// read only for existing files and stay -1 when unknown. The path is made relative to the
// document, and the result is inserted either as a tag or as plain text at the caret.
void TpnFilex::InsertReference(const QString &Path, bool Image)
{
    if (!GetActiveEditor())
        return;
    QString word;
    const bool css = GetActiveCodeData(word) == clCSS;
    int w = -1, h = -1;
    if (!Path.isEmpty() && FileFacts(Path).IsFile && !GetImageFileSize(Path, w, h))
        w = h = -1;
    const QString rel = MakeDocumentRelativePath(Path);
    const TPanelInsertText t = Image ? ImageReferenceText(rel, css, w, h, IsXhtmlSyntax())
                                     : LocalDropText(Path, FileFacts(Path).IsFile, GetActiveDocType(), rel, css, w,
                                                     h, IsXhtmlSyntax());
    if (t.AsTag)
        InsertTagText(t.Text);
    else
        InsertTextAtCaret(t.Text);
    FWindow.SetEditorFocus();
}

// On a drop, inserts the source view's current item rather than the path carried in the drag data;
// without a selection nothing happens.
void TpnFilex::DragIn(bool FromTree)
{
    if (!GetActiveEditor())
        return;
    QTreeView *view = FromTree ? ShellTree : FileList;
    auto *model = FromTree ? FTreeModel : FListModel;
    if (!view->selectionModel()->hasSelection())
        return;
    const QString path = model->PathOf(view->currentIndex());
    if (path.isEmpty())
        return;
    InsertReference(path, false);
}

// A folder's path is cleared, so a folder inserts nothing. An image inserts a reference; any other
// file has its decoded text inserted at the caret.
void TpnFilex::InsertSelected()
{
    if (!GetActiveEditor())
        return;
    QString path = CommandPath();
    if (path.isEmpty())
        return;
    if (!FileFacts(path).IsFile)
        path.clear();
    if (IsPanelImageExtension(CommandPath())) {
        InsertReference(path, true);
        return;
    }
    QString text;
    const TEncoding *encoding = nullptr;
    if (!path.isEmpty() && ReadDocumentFile(path, text, encoding, true))
        InsertTextAtCaret(text);
    FWindow.SetEditorFocus();
}

// ---------------------------------------------------------------------------
// File commands

void TpnFilex::NewFile()
{
    // In tree view the folder is the tree's selection, or its parent when a file is selected; in
    // the other views it is the listed folder.
    QString folder;
    if (actTreeView->isChecked()) {
        folder = TreeSelectedPath();
        if (!folder.isEmpty() && !FileFacts(folder).IsFolder)
            folder = ParentFolder(folder);
    } else {
        folder = FListFolderPath;
    }
    if (folder.isEmpty())
        return;
    const QString name = SaveFileFromIQ(QStringLiteral("Create File"), QStringLiteral("Enter file name with extension."),
                                        QString(), folder, this);
    if (name.isEmpty())
        return;
    // The new file is written empty in the default encoding.
    if (!WriteTextFile(QString(), name, EncodingFromType(quint8(DefaultEncoding)))) {
        QMessageBox::warning(this, ApplicationTitle(), QStringLiteral("Could not create %1.").arg(name));
        return;
    }
    QTreeView *view = actTreeView->isChecked() ? ShellTree : FileList;
    auto *model = static_cast<TFilexProxy *>(view->model());
    // The model sees the new file once its watcher reports it.
    QPointer<QTreeView> guarded(view);
    // The file is selected now and again after 300 ms, since the model may list it only later. The
    // guarded pointer and the timer's context object keep the delayed call away from a deleted
    // view.
    auto select = [guarded, model, name] {
        if (!guarded)
            return;
        const QModelIndex i = model->IndexOf(name);
        if (i.isValid()) {
            guarded->setCurrentIndex(i);
            guarded->scrollTo(i);
        }
        guarded->setFocus();
    };
    select();
    QTimer::singleShot(300, view, select);
}

void TpnFilex::CreateNewFolder()
{
    // The list is used in list view or whenever the tree is hidden; otherwise the new folder goes
    // under the tree's selection, which must be an existing folder.
    QString parent = actListView->isChecked() || !ShellTree->isVisible() ? FListFolderPath : TreeSelectedPath();
    if (parent.isEmpty() || !FileFacts(parent).IsFolder)
        return;
    QString name = QStringLiteral("New Folder");
    // Picks the first free name: if "New Folder" and "New Folder (2)" exist, the folder is named
    // "New Folder (3)".
    for (int n = 2; FileFacts(parent + u'/' + name).Exists; ++n)
        name = QStringLiteral("New Folder (%1)").arg(n);
    const bool inList = actListView->isChecked() || !ShellTree->isVisible();
    // The folder is made through the model, which returns its index, so it can be selected and
    // edited without waiting for a reload.
    const QModelIndex made = inList ? FListFs->MakeFolder(name) : FTreeFs->MakeFolder(FTreeFs->IndexOf(parent), name);
    if (!made.isValid()) {
        QMessageBox::warning(this, ApplicationTitle(), QStringLiteral("Could not create a folder in %1.").arg(parent));
        return;
    }
    QTreeView *view = inList ? FileList : ShellTree;
    const QModelIndex i = static_cast<TFilexProxy *>(view->model())->mapFromSource(made);
    if (i.isValid()) {
        if (view == ShellTree)
            ShellTree->expand(i.parent());
        view->setCurrentIndex(i);
        // The new folder opens for renaming straight away.
        view->edit(i);
    }
}

void TpnFilex::RenameSelected()
{
    // The tree is used only when it has focus and a current item; otherwise the list. edit() opens
    // the editor on column 0 even though the views' edit triggers are off.
    QTreeView *view = ShellTree->hasFocus() && ShellTree->currentIndex().isValid() ? ShellTree : FileList;
    const QModelIndex i = view->currentIndex();
    if (i.isValid() && FileFacts(static_cast<TFilexProxy *>(view->model())->PathOf(i)).Exists)
        view->edit(i.siblingAtColumn(0));
}

void TpnFilex::DeleteSelected()
{
    // Asks before acting, then moves the item to the trash with QFile::moveToTrash, so nothing is
    // removed permanently here.
    const QString path = CommandPath();
    if (path.isEmpty() || !FileFacts(path).Exists)
        return;
    if (QMessageBox::question(this, ApplicationTitle(),
                              QStringLiteral("Move \"%1\" to the trash?").arg(QFileInfo(path).fileName()))
        != QMessageBox::Yes)
        return;
    if (!QFile::moveToTrash(path))
        QMessageBox::warning(this, ApplicationTitle(), QStringLiteral("Could not move %1 to the trash.").arg(path));
}

void TpnFilex::CutOrCopy(bool Cut)
{
    const QString path = CommandPath();
    if (path.isEmpty())
        return;
    // The clipboard gets the file's URL, a second format holding "cut" or "copy" on its own line
    // followed by the encoded URL, and the plain path as text. The clipboard takes ownership of
    // the data.
    auto *data = new QMimeData;
    const QUrl url = QUrl::fromLocalFile(path);
    data->setUrls({url});
    data->setData(QStringLiteral("x-special/gnome-copied-files"),
                  (Cut ? QByteArrayLiteral("cut\n") : QByteArrayLiteral("copy\n")) + url.toEncoded());
    data->setText(path);
    QApplication::clipboard()->setMimeData(data);
}

void TpnFilex::OpenInFileManager()
{
    // The listed folder by default; in tree view, the tree's selection, or its parent when a file
    // is selected.
    QString folder = FListFolderPath;
    if (actTreeView->isChecked()) {
        folder = TreeSelectedPath();
        if (!folder.isEmpty() && !FileFacts(folder).IsFolder)
            folder = ParentFolder(folder);
    }
    if (!folder.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void TpnFilex::UpOneLevel()
{
    // In project mode, list and combined views stop at the project root. Tree view moves the
    // selection to its parent, but never onto the view's root.
    if (btnProject->isChecked() && SameFolder(FListFolderPath, FTreeRoot) && !actTreeView->isChecked())
        return;
    if (actTreeView->isChecked()) {
        const QModelIndex p = ShellTree->currentIndex().parent();
        if (p.isValid() && p != ShellTree->rootIndex()) {
            ShellTree->setCurrentIndex(p);
            ShellTree->setFocus();
        }
        return;
    }
    // Nothing above "/"; otherwise "/a/b" goes to "/a", and combined view refuses to leave the
    // tree root.
    if (FListFolderPath.isEmpty() || FListFolderPath == u"/")
        return;
    const QString parent = ParentFolder(FListFolderPath);
    if (!actListView->isChecked() && !FolderWithin(parent, FTreeRoot))
        return;
    BrowseTo(parent);
}

// Needs a loaded project with an FTP folder, and the folder's parent must lie within the project
// root.
void TpnFilex::PublishFolder(const QString &Folder)
{
    TProjectFolder project;
    if (!LoadProject(project) || project.FtpFolder.isEmpty())
        return;
    const QString root = QDir::cleanPath(project.RootFolder);
    const QString parent = ParentFolder(Folder);
    // The folder's place below the project root, a whole folder name at a time.
    if (!FolderWithin(parent, root))
        return;
    // With root "/site" and Folder "/site/img/icons", the parent is "/site/img", so s is "/img"
    // and subPath "img". An FTP folder directory of "/www/" becomes "/www", then "/www/img", the
    // remote folder the dialog's files go to.
    QString s = parent.mid(root.size());
    const QString subPath = s.startsWith(u'/') ? s.mid(1) : s;
    QStringList files, baseDirs;
    if (!ShowPublishFilesDialog(&FWindow, files, baseDirs, false, SelectedProject, subPath, {Folder}))
        return;
    QString remote = FtpLocationDir(project.FtpFolder);
    if (remote.endsWith(u'/'))
        remote.chop(1);
    remote += s;
    if (remote.endsWith(u'/'))
        remote.chop(1);
    // The subpath is stored globally before publishing so the finish callback can read it.
    PublishRemoteSubPath = subPath;
    PublishFilesToFtp(files, baseDirs,
                      QStringLiteral("FTP::") + FtpLocationSite(project.FtpFolder) + u'\\' + remote + u'|', this,
                      OnProjectSubfolderPublishFinished, SelectedProject);
}

void TpnFilex::DragInFtp() { FtpPage->DragInFtp(); }

void TpnFilex::DragInFtpTree() { FtpPage->DragInFtpTree(); }

// Focuses the first visible, enabled view in the order tree, list, FTP connections, remote list.
void TpnFilex::FocusFirst()
{
    for (QAbstractItemView *v : std::initializer_list<QAbstractItemView *>{
             ShellTree, FileList, FtpPage->lvConnections, FtpPage->RemoteFileList})
        if (v->isVisible() && v->isEnabled()) {
            v->setFocus();
            return;
        }
}

// ---------------------------------------------------------------------------
// Menus and events

void TpnFilex::ContextMenu(QTreeView *View, const QPoint &Pos)
{
    // The view is remembered so CommandPath reads it, and a right-clicked row becomes current
    // before the menu opens.
    FlagMenuFromTree = View == ShellTree;
    const QModelIndex index = View->indexAt(Pos);
    if (index.isValid())
        View->setCurrentIndex(index);
    const QPoint global = View->viewport()->mapToGlobal(Pos);
    // Empty space shows the view menu; the sort items are shown only for the list.
    if (!index.isValid()) {
        for (QAction *a : actSort)
            a->setVisible(!FlagMenuFromTree);
        (FlagMenuFromTree ? TreeViewMenu : FileViewMenu)->popup(global);
        return;
    }
    const bool selected = View->selectionModel()->hasSelection();
    for (QAction *a : {actRename, actDelete, actCut, actCopy})
        a->setEnabled(selected);
    const bool folder = FileFacts(static_cast<TFilexProxy *>(View->model())->PathOf(index)).IsFolder;
    TProjectFolder project;
    // Publishing and reloading a folder are offered only in project mode, for a folder strictly
    // inside the project root of a project with an FTP folder.
    const bool projectFolder = folder && btnProject->isChecked() && LoadProject(project)
                               && !project.FtpFolder.isEmpty()
                               && FolderWithin(static_cast<TFilexProxy *>(View->model())->PathOf(index),
                                               project.RootFolder)
                               && !SameFolder(static_cast<TFilexProxy *>(View->model())->PathOf(index),
                                              project.RootFolder);
    actInsert->setVisible(!folder);
    actCompare->setVisible(!folder && actCompare->isVisible());
    // Folders get "Publish to FTP...", files "Upload to FTP"; deleting a folder both locally and
    // remotely is never offered.
    actUpload->setText(folder ? QStringLiteral("Publish to FTP...") : QStringLiteral("&Upload to FTP"));
    if (folder) {
        actUpload->setVisible(projectFolder);
        actReload->setVisible(projectFolder);
        actDeleteBoth->setVisible(false);
    }
    // exec blocks until the menu closes, so the lines after it restore the visibility changed
    // above.
    FileMenu->exec(global);
    // The menu's own state comes back for the next one.
    actInsert->setVisible(true);
    ApplyProjectCommands(btnProject->isChecked());
}

bool TpnFilex::eventFilter(QObject *Watched, QEvent *Event)
{
    QTreeView *view = nullptr;
    // Finds the view whose widget or viewport the event belongs to; events for other objects go to
    // the base class.
    for (QTreeView *v : {ShellTree, FileList})
        if (Watched == v || Watched == v->viewport())
            view = v;
    if (!view)
        return QWidget::eventFilter(Watched, Event);
    switch (Event->type()) {
    case QEvent::MouseMove: {
        auto *me = static_cast<QMouseEvent *>(Event);
        // Only a move with the left button down can start a drag.
        if (!(me->buttons() & Qt::LeftButton))
            break;
        // A drag starts when the list has a selection or the tree's
        // selection is a file.
        if (view == ShellTree && !FileFacts(TreeSelectedPath()).IsFile)
            break;
        // The event is consumed only when a drag actually starts.
        if (BeginDragIfItemSelected(view->viewport(), me->buttons(), me->position().toPoint().x(),
                                    me->position().toPoint().y()))
            return true;
        break;
    }
    case QEvent::KeyPress: {
        auto *ke = static_cast<QKeyEvent *>(Event);
        // Keys are handled only on the view itself: F5 refreshes and F2 renames.
        if (Watched != view)
            break;
        if (ke->key() == Qt::Key_F5) {
            RefreshFileExplorer();
            return true;
        }
        if (ke->key() == Qt::Key_F2) {
            RenameSelected();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(Watched, Event);
}

void TpnFilex::showEvent(QShowEvent *Event)
{
    QWidget::showEvent(Event);
    // Project mode activates the project again; if that fails, folder-mode options are applied
    // without changing the mode buttons.
    if (FilexProject) {
        if (!ActivateProject(SelectedProject))
            RefreshOptions();
        else
            ApplyHidden();
    } else {
        RefreshOptions();
    }
    // On the first show in folders mode, the stored folder is browsed to if it still exists,
    // otherwise it is forgotten and an empty list shows the tree root.
    if (!FlagAlreadyShown && !FilexProject) {
        if (!FilexDirectory.isEmpty() && !FileFacts(FilexDirectory).IsFolder)
            FilexDirectory.clear();
        if (!FilexDirectory.isEmpty())
            BrowseTo(FilexDirectory);
        else if (FListFolderPath.isEmpty())
            ShowListFolder(FTreeRoot);
    }
    FlagAlreadyShown = true;
    // Sorts now and leaves a resort pending, which the next load of the listed folder or the next
    // ShowListFolder consumes.
    ApplySort();
    FlagDoResort = true;
}

void TpnFilex::hideEvent(QHideEvent *Event)
{
    // Hiding stores the folder of the current mode: the project's last folder or FilexDirectory.
    if (FilexProject)
        RememberProjectLastFolder();
    else
        RememberLastFolder();
    QWidget::hideEvent(Event);
}

// ---------------------------------------------------------------------------

void InstallFilePanel(TQuarnfold &Window, TDataActions &Actions)
{
    // The window and actions are captured as pointers and must outlive these callbacks.
    TQuarnfold *W = &Window;
    TDataActions *A = &Actions;
    // Creates the panel only while the dock exists and no panel does, replacing and deleting
    // whatever widget the dock held.
    auto make = [W, A] {
        QDockWidget *dock = W->DockByName(QStringLiteral("dockPanelFileExplorer"));
        if (!dock || PanelInstance)
            return;
        auto *panel = new TpnFilex(*W, *A, dock);
        delete dock->widget();
        dock->setWidget(panel);
    };
    if (QDockWidget *dock = Window.DockByName(QStringLiteral("dockPanelFileExplorer"))) {
        // Each time the dock becomes visible, make is tried, so the panel is created on the first
        // show; a visible dock gets it at once.
        QObject::connect(dock, &QDockWidget::visibilityChanged, W, [make](bool Visible) {
            if (Visible)
                make();
        });
        if (dock->isVisible())
            make();
    }
    // Each service forwards to the panel, or gives a default while there is none: the splitter
    // falls back to FilexSplitter, project mode to false.
    PanelServices.RememberLastFolder = [] {
        if (PanelInstance)
            PanelInstance->RememberLastFolder();
    };
    PanelServices.RememberProjectLastFolder = [] {
        if (PanelInstance)
            PanelInstance->RememberProjectLastFolder();
    };
    PanelServices.SplitterPosition = [] { return PanelInstance ? PanelInstance->SplitterPercent() : FilexSplitter; };
    PanelServices.ProjectChecked = [] { return PanelInstance && PanelInstance->btnProject->isChecked(); };
    FilePanelHook = []() -> TFilePanelServices * { return PanelInstance ? &PanelServices : nullptr; };
    RefreshFilePanelHook = [] {
        if (PanelInstance)
            PanelInstance->RefreshFileExplorer();
    };
    RefreshFileExplorerHook = [] {
        if (PanelInstance)
            PanelInstance->RefreshFileExplorer();
    };
    // A project made current shows in the panel.
    ProjectBecameCurrentHook = [previous = ProjectBecameCurrentHook](bool Loaded) {
        if (previous)
            previous(Loaded);
        if (Loaded && PanelInstance && PanelInstance->isVisible())
            PanelInstance->ActivateProject(SelectedProject);
    };
    // The dock shows first when a command needs the panel.
    auto showPanel = [W, A] {
        // Checks the panel's dock action if it is not checked yet, raises the dock, and returns
        // the panel, which is null if none has been created.
        TAction *a = A->FindAction(QStringLiteral("ActFileExplorer"));
        if (a && !a->Checked())
            a->Execute();
        if (QDockWidget *dock = W->DockByName(QStringLiteral("dockPanelFileExplorer")))
            dock->raise();
        return PanelInstance.data();
    };
    Actions.Bind(QStringLiteral("ActActivateFolderOfCurrentFile"), [showPanel](TAction &) {
        if (TpnFilex *p = showPanel())
            p->CmdCurrDirExecute();
    });
    Actions.Bind(QStringLiteral("ActFileExplorerFocus"), [showPanel](TAction &) {
        if (TpnFilex *p = showPanel())
            p->FocusFirst();
    });
    // Items dragged from the tree or the list onto a document.
    PanelDragDropHook = [previous = PanelDragDropHook](const QMimeData *Data, QObject *Source, bool Drop,
                                                       TChildForm *Form) {
        // Returning true claims the drag both while hovering (Drop false) and on the drop; the
        // insert happens only on the drop.
        if (Data && Data->hasFormat(TFilexProxy::MimeType) && PanelInstance
            && (Source == PanelInstance->FileList || Source == PanelInstance->ShellTree)) {
            if (Drop)
                PanelInstance->DragIn(Source == PanelInstance->ShellTree);
            return true;
        }
        // Remote items dragged from the FTP page's list or folder tree.
        if (Data && PanelInstance && Source
            && (Source == PanelInstance->FtpPage->RemoteFileList
                || Source == PanelInstance->FtpPage->RemoteFolderTree)) {
            // Remote items are inserted by the FTP page, from its list or from its folder tree.
            if (Drop) {
                if (Source == PanelInstance->FtpPage->RemoteFileList)
                    PanelInstance->DragInFtp();
                else
                    PanelInstance->DragInFtpTree();
            }
            return true;
        }
        // Anything else is passed on to the previous hook, or refused when there is none.
        return previous ? previous(Data, Source, Drop, Form) : false;
    };
}

void RefreshFilePanelFtpSites()
{
    // Reloads the FTP page's site list, only while a panel exists.
    if (PanelInstance)
        PanelInstance->FtpPage->RefreshFtpSiteList(true);
}
