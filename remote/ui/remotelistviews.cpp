/*
 * Two Qt models and a helper that joins them to views: TRemoteFileListModel holds one folder's
 * items in sorted order, TRemoteFolderTreeModel grows a folder tree from the paths and listings it
 * is given, and TFileListViewHelper sets up the views, turns header clicks into sorting and reads
 * selections into SelectedDirs and SelectedFiles. CompareRemoteItems defines the one order: ".."
 * first, folders before files, then the sort key. Add's binary insertion and Sort use it directly,
 * and SortItems reproduces it with precomputed keys. Tree nodes keep their name, path and explored
 * flag in item roles.
 */
#include "remotelistviews.h"

#include "remotelocation.h"
#include "remotepaths.h"
#include "services.h"

#include <QApplication>
#include <QFileInfo>
#include <QStyle>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLocale>
#include <QMimeData>
#include <QMimeDatabase>

#include <vector>
#include <QPainter>
#include <QTreeView>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

// One entry per list column: caption, the sort base its header click selects, and the default
// width before DPI scaling.
struct TColumn
{
    const char *Caption;
    TFileSortBase SortBase;
    int Width;
};

// The position in this table is the column number used by data(), headerData() and ColumnSortBase.
const TColumn Columns[TRemoteFileListModel::ColumnCount] = {
    {QT_TRANSLATE_NOOP("TFileListViewHelper", "Name"), fsbName, 170},
    {QT_TRANSLATE_NOOP("TFileListViewHelper", "Size"), fsbSize, 70},
    {QT_TRANSLATE_NOOP("TFileListViewHelper", "Type"), fsbType, 120},
    {QT_TRANSLATE_NOOP("TFileListViewHelper", "Modified"), fsbModified, 120},
    {QT_TRANSLATE_NOOP("TFileListViewHelper", "Attributes"), fsbAttribs, 80},
    {QT_TRANSLATE_NOOP("TFileListViewHelper", "Owner"), fsbOwner, 80},
    {QT_TRANSLATE_NOOP("TFileListViewHelper", "Group"), fsbGroup, 80},
};
// Columns hidden and restored by SetCompactDetails; they match the Type and Group entries of
// Columns.
const int TypeColumn = 2, GroupColumn = 6;

// ASCII letters lower-cased, then compared by character code.
QString AsciiLower(const QString &S)
{
    QString r = S;
    for (QChar &c : r)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return r;
}

int Sign(qint64 V) { return V < 0 ? -1 : (V > 0 ? 1 : 0); }

// Folds any compare result to -1, 0 or 1.
int CompareText(const QString &A, const QString &B) { return Sign(QString::compare(A, B, Qt::CaseSensitive)); }

// Directories and links both count as folders for ordering, icons and selection lists.
bool IsFolder(const TRemoteFileItem &I) { return I.ItemType != ritFile; }

// Theme icons; the style's own when no icon theme is found.
QIcon ThemeIcon(const QStringList &Names, QStyle::StandardPixmap Fallback)
{
    // The first name the theme has wins; empty names are skipped because a mime type may lack an
    // icon name.
    for (const QString &n : Names)
        if (!n.isEmpty() && QIcon::hasThemeIcon(n))
            return QIcon::fromTheme(n);
    return QApplication::style()->standardIcon(Fallback);
}

QIcon FolderIcon() { return ThemeIcon({QStringLiteral("folder"), QStringLiteral("inode-directory")}, QStyle::SP_DirIcon); }

// The folder icon with a small mark in its lower right corner: a folder
// that has not been listed yet.
QIcon UnexploredIcon(const QIcon &Folder)
{
    QIcon r;
    // One pixmap per size; the mark is a circle half the icon's size in the lower right corner.
    // For 16: d is 8 and the circle fills (8, 8, 7, 7).
    for (int size : {16, 22, 32}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        Folder.paint(&p, QRect(0, 0, size, size));
        const int d = size / 2;
        const QRectF dot(size - d, size - d, d - 1, d - 1);
        p.setPen(QPen(Qt::white, 1));
        p.setBrush(QColor(0x30, 0x70, 0xd0));
        p.drawEllipse(dot);
        // The question mark's pen grows with size but never below 1: 32 gives 2, 16 gives 1.
        p.setPen(QPen(Qt::white, std::max(1, size / 12)));
        p.drawText(dot, Qt::AlignCenter, QStringLiteral("?"));
        p.end();
        r.addPixmap(pm);
    }
    return r;
}

} // namespace

int CompareRemoteItems(const TRemoteFileItem &A, const TRemoteFileItem &B, TFileSortBase SortBase, bool Ascending)
{
    // ".." is placed first before Ascending is applied, so it stays on top in both directions.
    if (A.Name == u"..")
        return B.Name == u".." ? 0 : -1;
    if (B.Name == u"..")
        return 1;
    const bool folderA = IsFolder(A), folderB = IsFolder(B);
    // Folders lead files in both directions, for the same reason.
    if (folderA != folderB)
        return folderA ? -1 : 1;
    // Folders sorted by type are ordered by name and returned before the direction is applied, so
    // their order never flips.
    if (SortBase == fsbType && folderA)
        return CompareText(AsciiLower(A.Name), AsciiLower(B.Name));
    int r = 0;
    switch (SortBase) {
    case fsbName: r = CompareText(AsciiLower(A.Name), AsciiLower(B.Name)); break;
    case fsbType: r = CompareText(RemoteFileExt(A.Name), RemoteFileExt(B.Name)); break;
    case fsbSize: r = Sign(A.Size - B.Size); break;
    case fsbModified: {
        // Dates are compared in whole days: the millisecond gap divided by 86400000 and truncated
        // toward zero. A 30-hour gap gives 1, a 20-hour gap gives 0, so items less than a day
        // apart tie.
        const qint64 ms = B.ModifiedDate.msecsTo(A.ModifiedDate);
        r = Sign(qint64(std::trunc(double(ms) / 86400000.0)));
        break;
    }
    case fsbAttribs: r = CompareText(AsciiLower(A.ItemAttrib), AsciiLower(B.ItemAttrib)); break;
    case fsbOwner: r = CompareText(AsciiLower(A.OwnerName), AsciiLower(B.OwnerName)); break;
    case fsbGroup: r = CompareText(AsciiLower(A.GroupName), AsciiLower(B.GroupName)); break;
    }
    // Descending order reverses only the key comparison.
    return Ascending ? r : -r;
}

bool IsSelectableRemoteEntry(const QString &Name)
{
    // Rejects ".", "..", names with '/' and names IsSafeRemoteName refuses; the list flags, the
    // selection lists and the tree's children all use this test.
    return IsSafeRemoteName(Name) && Name != u"." && Name != u".." && !Name.contains(u'/');
}

QString RemoteItemTypeName(const TRemoteFileItem &Item)
{
    if (Item.ItemType == ritDirectory)
        return QObject::tr("Directory");
    if (Item.ItemType == ritLink)
        return QObject::tr("Link");
    // The type is found from the name's extension only, since the file's content is remote.
    static QMimeDatabase db;
    const QMimeType t = db.mimeTypeForFile(Item.Name, QMimeDatabase::MatchExtension);
    return t.comment();
}

QIcon RemoteItemIcon(const TRemoteFileItem &Item)
{
    if (IsFolder(Item))
        return FolderIcon();
    static QMimeDatabase db;
    const QMimeType t = db.mimeTypeForFile(Item.Name, QMimeDatabase::MatchExtension);
    return ThemeIcon({t.iconName(), t.genericIconName(), QStringLiteral("text-x-generic")}, QStyle::SP_FileIcon);
}

QString FormatRemoteFileDate(const QDateTime &Time)
{
    if (!Time.isValid())
        return QString();
    const QLocale l;
    // The long time format keeps seconds; dropping 't' removes the time zone, and trimming removes
    // the space left behind, for example "HH:mm:ss t" becomes "HH:mm:ss".
    QString timeFormat = l.timeFormat(QLocale::LongFormat);
    timeFormat.remove(u't');
    return l.toString(Time.date(), QLocale::ShortFormat) + u' ' + l.toString(Time.time(), timeFormat.trimmed());
}

// ------------------------------------------------------------------- list

TFileSortBase TRemoteFileListModel::ColumnSortBase(int Column)
{
    // A column out of range is clamped to the first or last one.
    return Columns[std::clamp(Column, 0, ColumnCount - 1)].SortBase;
}

TRemoteFileListModel::TRemoteFileListModel(QObject *Parent) : QAbstractTableModel(Parent) {}

// A flat table: any valid parent has no rows.
int TRemoteFileListModel::rowCount(const QModelIndex &Parent) const { return Parent.isValid() ? 0 : int(m_items.size()); }

int TRemoteFileListModel::columnCount(const QModelIndex &Parent) const { return Parent.isValid() ? 0 : ColumnCount; }

QVariant TRemoteFileListModel::data(const QModelIndex &Index, int Role) const
{
    if (!Index.isValid() || Index.row() >= m_items.size())
        return {};
    const TRemoteFileItem &it = m_items.at(Index.row());
    // ItemRole gives the row number, which callers pass to Item().
    if (Role == ItemRole)
        return Index.row();
    if (Role == Qt::DecorationRole && Index.column() == 0)
        return RemoteItemIcon(it);
    if (Role == Qt::TextAlignmentRole && Index.column() == 1)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    // Tooltips show the same text as the cells.
    if (Role != Qt::DisplayRole && Role != Qt::ToolTipRole)
        return {};
    switch (Index.column()) {
    case 0: return it.Name;
    case 1: return IsFolder(it) ? QString() : FormatRemoteFileSize(it.Size);
    case 2: return RemoteItemTypeName(it);
    case 3: return FormatRemoteFileDate(it.ModifiedDate);
    case 4: return it.ItemAttrib;
    case 5: return it.OwnerName;
    case 6: return it.GroupName;
    }
    return {};
}

QVariant TRemoteFileListModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation != Qt::Horizontal || Section < 0 || Section >= ColumnCount)
        return {};
    if (Role == Qt::DisplayRole)
        return QCoreApplication::translate("TFileListViewHelper", Columns[Section].Caption);
    if (Role == Qt::TextAlignmentRole && Section == 1)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QMimeData *TRemoteFileListModel::mimeData(const QModelIndexList &Indexes) const
{
    // When DragData is set, it builds the data for a drag of these rows.
    return DragData ? DragData(Indexes) : QAbstractTableModel::mimeData(Indexes);
}

Qt::ItemFlags TRemoteFileListModel::flags(const QModelIndex &Index) const
{
    if (!Index.isValid() || Index.row() >= m_items.size())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    // Entries such as ".." stay visible and enabled but cannot be selected or dragged.
    if (IsSelectableRemoteEntry(m_items.at(Index.row()).Name))
        f |= Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    return f;
}

bool TRemoteFileListModel::Shown(const TRemoteFileItem &Item) const
{
    // "." is never shown; with DirectoriesOnly only ritDirectory items remain, so links are left
    // out too.
    if (Item.Name == u".")
        return false;
    return !DirectoriesOnly || Item.ItemType == ritDirectory;
}

bool TRemoteFileListModel::Add(const TRemoteFileItem &Item)
{
    if (!Shown(Item))
        return false;
    // upper_bound needs the list already in the current order and puts the new item after any
    // equal ones, as a stable sort would.
    const auto at = std::upper_bound(m_items.begin(), m_items.end(), Item, [this](const TRemoteFileItem &A, const TRemoteFileItem &B) {
        return CompareRemoteItems(A, B, m_sortBase, m_ascending) < 0;
    });
    const int row = int(at - m_items.begin());
    beginInsertRows(QModelIndex(), row, row);
    m_items.insert(row, Item);
    endInsertRows();
    return true;
}

void TRemoteFileListModel::SetItems(const TRemoteFileList &List)
{
    // Filtering and sorting happen inside the reset, so views only see the sorted result.
    beginResetModel();
    m_items.clear();
    for (const TRemoteFileItem &it : List)
        if (Shown(it))
            m_items.append(it);
    SortItems();
    endResetModel();
}

void TRemoteFileListModel::SortItems()
{
    // The order of CompareRemoteItems, with each item's text key made once
    // rather than at every comparison (a folder of ten thousand entries).
    const bool textKey = m_sortBase == fsbName || m_sortBase == fsbType || m_sortBase == fsbAttribs
                         || m_sortBase == fsbOwner || m_sortBase == fsbGroup;
    // Size and modified date have no text key and use CompareRemoteItems directly.
    if (!textKey) {
        std::stable_sort(m_items.begin(), m_items.end(), [this](const TRemoteFileItem &A, const TRemoteFileItem &B) {
            return CompareRemoteItems(A, B, m_sortBase, m_ascending) < 0;
        });
        return;
    }
    struct TKeyed
    {
        qsizetype Index;
        bool Parent, Folder;
        QString Key;
    };
    std::vector<TKeyed> keyed;
    keyed.reserve(size_t(m_items.size()));
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const TRemoteFileItem &it = m_items.at(i);
        const bool folder = IsFolder(it);
        QString key;
        switch (m_sortBase) {
        // Folders sorted by type get their lowered name; files get their extension as returned, as
        // CompareRemoteItems does.
        case fsbType: key = folder ? AsciiLower(it.Name) : RemoteFileExt(it.Name); break;
        case fsbAttribs: key = AsciiLower(it.ItemAttrib); break;
        case fsbOwner: key = AsciiLower(it.OwnerName); break;
        case fsbGroup: key = AsciiLower(it.GroupName); break;
        default: key = AsciiLower(it.Name); break;
        }
        // The key holds the item's position in m_items, so the sorted copy is built from the
        // original items.
        keyed.push_back({i, it.Name == u"..", folder, std::move(key)});
    }
    const TFileSortBase base = m_sortBase;
    const bool ascending = m_ascending;
    std::stable_sort(keyed.begin(), keyed.end(), [base, ascending](const TKeyed &A, const TKeyed &B) {
        // ".." comes before everything else, and two ".." entries tie.
        if (A.Parent || B.Parent)
            return A.Parent && !B.Parent;
        if (A.Folder != B.Folder)
            return A.Folder;
        // Both items are folders or both are files here, so A.Folder speaks for both.
        const int r = CompareText(A.Key, B.Key);
        // Folders sorted by type keep their names' order in both directions.
        return (base == fsbType && A.Folder) || ascending ? r < 0 : r > 0;
    });
    TRemoteFileList sorted;
    sorted.reserve(m_items.size());
    for (const TKeyed &k : keyed)
        sorted.append(m_items.at(k.Index));
    m_items = std::move(sorted);
}

void TRemoteFileListModel::Clear()
{
    beginResetModel();
    m_items.clear();
    endResetModel();
}

void TRemoteFileListModel::Sort(TFileSortBase SortBase, bool Ascending)
{
    m_sortBase = SortBase;
    m_ascending = Ascending;
    // Announced before the persistent indexes are read, as the layout-change protocol needs.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QList<int> order(m_items.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    // Row numbers are sorted rather than items, so each old row's new position is known
    // afterwards.
    std::stable_sort(order.begin(), order.end(), [this](int A, int B) {
        return CompareRemoteItems(m_items.at(A), m_items.at(B), m_sortBase, m_ascending) < 0;
    });
    TRemoteFileList sorted;
    QList<int> newRow(order.size());
    for (int i = 0; i < order.size(); ++i) {
        sorted.append(m_items.at(order[i]));
        // newRow maps old row to new row: order [2, 0, 1] gives newRow[2] = 0, newRow[0] = 1,
        // newRow[1] = 2.
        newRow[order[i]] = i;
    }
    m_items = sorted;
    QModelIndexList after;
    for (const QModelIndex &i : before)
        after.append(index(newRow.value(i.row(), i.row()), i.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// ------------------------------------------------------------------- tree

TRemoteFolderTreeModel::TRemoteFolderTreeModel(QObject *Parent) : QStandardItemModel(Parent)
{
    // Both icons are built once per model; the unexplored one is painted over the folder icon.
    m_folder = FolderIcon();
    m_unexplored = UnexploredIcon(m_folder);
}

QVariant TRemoteFolderTreeModel::data(const QModelIndex &Index, int Role) const
{
    if (Role == Qt::DisplayRole || Role == Qt::EditRole) {
        const QString name = QStandardItemModel::data(Index, NameRole).toString();
        // The top node has an empty name and is shown as "/".
        return name.isEmpty() ? QStringLiteral("/") : name;
    }
    if (Role == Qt::DecorationRole)
        return QStandardItemModel::data(Index, ExploredRole).toBool() ? m_folder : m_unexplored;
    return QStandardItemModel::data(Index, Role);
}

QStandardItem *TRemoteFolderTreeModel::FindChild(QStandardItem *Parent, const QString &Name) const
{
    // Linear search by exact, case-sensitive name; the first match wins.
    for (int i = 0; i < Parent->rowCount(); ++i)
        if (Parent->child(i)->data(NameRole).toString() == Name)
            return Parent->child(i);
    return nullptr;
}

QStandardItem *TRemoteFolderTreeModel::FindOrAdd(QStandardItem *Parent, const QString &Name, const QString &Path)
{
    // "." and ".." never become nodes; callers get a null pointer.
    if (Name == u"." || Name == u"..")
        return nullptr;
    if (QStandardItem *c = FindChild(Parent, Name))
        return c;
    auto *c = new QStandardItem;
    // The top node "/" is never renamed.
    c->setEditable(EditableFolders && !Name.isEmpty());
    // Names are stored cut to 250 characters.
    c->setData(Name.left(250), NameRole);
    c->setData(Path, PathRole);
    c->setData(false, ExploredRole);
    Parent->appendRow(c);
    return c;
}

QModelIndex TRemoteFolderTreeModel::Populate(const TRemoteFileList &List, const QString &CurrentDir)
{
    if (CurrentDir == u".")
        return {};
    QString dir = CurrentDir;
    // Example: "/pub/docs/" becomes "/pub/docs" and splits into "", "pub", "docs"; the empty part
    // makes the top node with path "/", then "/pub/" and "/pub/docs/". A relative "pub" starts at
    // a node "pub" with path "pub/".
    if (dir.endsWith(u'/'))
        dir.chop(1);
    QStandardItem *node = invisibleRootItem();
    QString path;
    for (const QString &part : dir.split(u'/')) {
        if (part == u"." || part == u"..")
            continue;
        path += part + u'/';
        node = FindOrAdd(node, part, path);
    }
    // A path that added nothing, such as one made only of "." parts, gives an invalid index.
    if (node == invisibleRootItem())
        return {};
    node->setData(true, ExploredRole);
    // Children are removed from the end so the remaining rows keep their positions. A child stays
    // if any listed item, of any type, has its name.
    for (int i = node->rowCount() - 1; i >= 0; --i) {
        const QString name = node->child(i)->data(NameRole).toString();
        const bool listed = std::any_of(List.begin(), List.end(), [&](const TRemoteFileItem &It) { return It.Name == name; });
        if (!listed)
            node->removeRow(i);
    }
    // Listed folders missing from the tree are added unexplored; existing children are found and
    // kept.
    for (const TRemoteFileItem &it : List)
        if (IsFolder(it) && IsSelectableRemoteEntry(it.Name))
            FindOrAdd(node, it.Name, path + it.Name + u'/');
    return node->index();
}

// ----------------------------------------------------------------- helper

TFileListViewHelper::TFileListViewHelper(QTreeView *FileListView, QTreeView *FolderTreeView, QObject *Parent)
    : QObject(Parent), FListView(FileListView), FTree(FolderTreeView), m_list(new TRemoteFileListModel(this))
{
    // The tree view is set up to act as a flat, multi-select list of whole rows.
    FListView->setRootIsDecorated(false);
    FListView->setItemsExpandable(false);
    FListView->setUniformRowHeights(true);
    FListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    FListView->setModel(m_list);
    QHeaderView *h = FListView->header();
    h->setSectionsClickable(true);
    h->setStretchLastSection(false);
    h->setMinimumSectionSize(0);
    // Default widths from Columns, scaled to the screen's DPI.
    for (int c = 0; c < TRemoteFileListModel::ColumnCount; ++c)
        FListView->setColumnWidth(c, ScaleToScreenDpi(Columns[c].Width));
    connect(h, &QHeaderView::sectionClicked, this, [this](int Column) {
        SetSortBase(TRemoteFileListModel::ColumnSortBase(Column));
    });
    // Applies the helper's starting sort to the empty model, so later SetItems and Add use it.
    m_list->Sort(FSortBase, FSortAscending);
    if (FTree) {
        m_tree = new TRemoteFolderTreeModel(this);
        FTree->setModel(m_tree);
        FTree->setHeaderHidden(true);
        FTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // The view never starts editing itself, even where items are marked editable.
        FTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
}

void TFileListViewHelper::SetSortBase(TFileSortBase Value)
{
    // Clicking the sorted column flips the direction; another column keeps the current direction.
    if (Value == FSortBase)
        FSortAscending = !FSortAscending;
    else
        FSortBase = Value;
    m_list->Sort(FSortBase, FSortAscending);
}

void TFileListViewHelper::SetCompactDetails(bool Value)
{
    // Width 0 hides Type and Group; columns are given widths back only while still at 0, so other
    // widths are kept. The restored widths (70 and 80) are not the table's defaults.
    if (Value) {
        FListView->setColumnWidth(TypeColumn, 0);
        FListView->setColumnWidth(GroupColumn, 0);
        return;
    }
    if (FListView->columnWidth(TypeColumn) == 0)
        FListView->setColumnWidth(TypeColumn, ScaleToScreenDpi(70));
    if (FListView->columnWidth(GroupColumn) == 0)
        FListView->setColumnWidth(GroupColumn, ScaleToScreenDpi(80));
}

void TFileListViewHelper::PopulateList(const TRemoteFileList &FileList)
{
    // The first selected row is remembered so the view scrolls near it after reloading; row 0
    // needs no scroll. With row 50 selected and 20 rows loaded, row 19 is shown.
    const QModelIndexList sel = FListView->selectionModel() ? FListView->selectionModel()->selectedRows() : QModelIndexList();
    const int selected = sel.isEmpty() ? -1 : sel.first().row();
    m_list->DirectoriesOnly = DirectoriesOnly;
    m_list->SetItems(FileList);
    if (selected > 0 && m_list->rowCount() > 0)
        FListView->scrollTo(m_list->index(std::min(selected, m_list->rowCount() - 1), 0));
}

void TFileListViewHelper::AddFileItem(const TRemoteFileItem &FileItem)
{
    // The filter flag is copied on every call because the model reads it in Shown.
    m_list->DirectoriesOnly = DirectoriesOnly;
    m_list->Add(FileItem);
}

void TFileListViewHelper::PopulateTree(const TRemoteFileList &FileList, const QString &CurrentDir)
{
    if (!FTree || CurrentDir == u".")
        return;
    const QModelIndex current = m_tree->Populate(FileList, CurrentDir);
    if (!current.isValid())
        return;
    // Each ancestor is expanded so the current folder is visible.
    for (QModelIndex i = current; i.isValid(); i = i.parent())
        FTree->expand(i);
    FTree->scrollTo(current);
    FTree->selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
    FTree->expand(current);
}

void TFileListViewHelper::RefreshSelectedLists()
{
    SelectedDirs.clear();
    SelectedFiles.clear();
    if (!FListView->selectionModel())
        return;
    QModelIndexList rows = FListView->selectionModel()->selectedRows();
    // Selected rows come back in selection order; sorting puts the names in list order.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &A, const QModelIndex &B) { return A.row() < B.row(); });
    for (const QModelIndex &i : rows) {
        const TRemoteFileItem &it = m_list->Item(i.row());
        if (!IsSelectableRemoteEntry(it.Name))
            continue;
        (IsFolder(it) ? SelectedDirs : SelectedFiles).append(it.Name);
    }
}

void TFileListViewHelper::RefreshSelectedTreeDir(bool NeedAbsPath)
{
    // SafeParentDir stays "/" unless a folder is selected; otherwise it is the parent path of the
    // last selected node.
    SafeParentDir = QStringLiteral("/");
    SelectedDirs.clear();
    SelectedFiles.clear();
    if (!FTree || !FTree->selectionModel())
        return;
    for (const QModelIndex &i : FTree->selectionModel()->selectedIndexes()) {
        const QString name = i.data(TRemoteFolderTreeModel::NameRole).toString();
        // The top node is the site's root: there is nothing to rename, move
        // or delete it into.
        if (!i.parent().isValid() || !IsSelectableRemoteEntry(name))
            continue;
        // With NeedAbsPath the node's stored path is taken, such as "/pub/docs/", else the bare
        // name.
        SelectedDirs.append(NeedAbsPath ? i.data(TRemoteFolderTreeModel::PathRole).toString() : name);
        SafeParentDir = i.parent().data(TRemoteFolderTreeModel::PathRole).toString();
    }
}

void TFileListViewHelper::ProcessDrop(const QMimeData *Data)
{
    FilesDropped.clear();
    if (!Data)
        return;
    // Only local-file URLs are kept; others are dropped.
    for (const QUrl &u : Data->urls())
        if (u.isLocalFile())
            FilesDropped.append(u.toLocalFile());
}

void TFileListViewHelper::ClearItems() { m_list->Clear(); }

void TFileListViewHelper::ClearTree()
{
    if (m_tree)
        m_tree->clear();
}

const TRemoteFileItem *TFileListViewHelper::SelectedItem() const
{
    QItemSelectionModel *s = FListView->selectionModel();
    if (!s)
        return nullptr;
    const QModelIndex cur = s->currentIndex();
    // The current row wins when it is selected; otherwise the first row in selection order.
    if (cur.isValid() && s->isRowSelected(cur.row(), QModelIndex()))
        return &m_list->Item(cur.row());
    const QModelIndexList rows = s->selectedRows();
    return rows.isEmpty() ? nullptr : &m_list->Item(rows.first().row());
}

bool SelectRemoteItemByName(QAbstractItemView *View, const TRemoteFileListModel *Model, const QString &Name,
                            bool TakeFocus)
{
    // The first row whose name matches without regard to case is selected as a whole row, made
    // current and scrolled to.
    for (int r = 0; r < Model->rowCount(); ++r)
        if (Model->Item(r).Name.compare(Name, Qt::CaseInsensitive) == 0) {
            const QModelIndex i = Model->index(r, 0);
            View->selectionModel()->select(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            View->setCurrentIndex(i);
            View->scrollTo(i);
            if (TakeFocus)
                View->setFocus();
            return true;
        }
    return false;
}
