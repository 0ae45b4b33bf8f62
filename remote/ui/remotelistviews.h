#pragma once
// The views of a remote folder: a details list of its listing (name, size,
// type, modified, attributes, owner, group) with its sort, and a folder tree
// that keeps the folders seen so far, marking those not listed yet. The FTP
// windows create one TFileListViewHelper over their list view and tree and
// feed it from the worker's listing; the remote file commands read the
// selections it collects.
//
// ".." is shown first but can never be selected, and entries whose name is
// not one entry of the listed folder ("." or a name holding "/") are never
// selectable either: a Select All followed by Delete never reaches outside
// the folder.
#include "ftptypes.h"

#include <QAbstractItemView>
#include <QAbstractTableModel>
#include <QIcon>
#include <QObject>
#include <QStandardItemModel>
#include <QStringList>

#include <functional>

class QTreeView;

enum TFileSortBase { fsbName, fsbType, fsbSize, fsbModified, fsbAttribs, fsbOwner, fsbGroup };

// The list's sort: ".." first, folders and links before files, then by the
// key (descending reverses only that step); with fsbType two folders compare
// by name ascending whatever the direction. < 0, 0 or > 0.
int CompareRemoteItems(const TRemoteFileItem &A, const TRemoteFileItem &B, TFileSortBase SortBase, bool Ascending);
// Whether the name is one entry of the listed folder, so that a command may
// act on it: not empty, not "." or "..", no "/", no line break or NUL.
bool IsSelectableRemoteEntry(const QString &Name);
// "Directory", "Link", or the type name of the file's extension.
QString RemoteItemTypeName(const TRemoteFileItem &Item);
// The folder icon for folders and links, the icon of the file's type else.
QIcon RemoteItemIcon(const TRemoteFileItem &Item);
// Modified date as the locale's short date and long time (no time zone).
QString FormatRemoteFileDate(const QDateTime &Time);

// The listing as a table: one row per shown entry, in sort order.
class TRemoteFileListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum { ItemRole = Qt::UserRole + 1 };
    static constexpr int ColumnCount = 7;
    // The sort key of each column, in column order.
    static TFileSortBase ColumnSortBase(int Column);

    explicit TRemoteFileListModel(QObject *Parent = nullptr);
    int rowCount(const QModelIndex &Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &Index) const override;

    bool DirectoriesOnly = false;
    // Adds one entry at its sorted place; "." (and, with DirectoriesOnly,
    // anything but a folder) is not shown. False when not shown.
    bool Add(const TRemoteFileItem &Item);
    // Replaces the rows by the listing's shown entries.
    void SetItems(const TRemoteFileList &List);
    void Clear();
    void Sort(TFileSortBase SortBase, bool Ascending);
    const TRemoteFileItem &Item(int Row) const { return m_items.at(Row); }
    const TRemoteFileList &Items() const { return m_items; }
    // What a drag of rows carries, when set (the owner's own data); else
    // the model's default.
    std::function<QMimeData *(const QModelIndexList &Indexes)> DragData;
    QMimeData *mimeData(const QModelIndexList &Indexes) const override;

private:
    bool Shown(const TRemoteFileItem &Item) const;
    void SortItems();
    TRemoteFileList m_items;
    TFileSortBase m_sortBase = fsbName;
    bool m_ascending = true;
};

// The folder tree: the top node "/" (empty name) and the folders below it.
class TRemoteFolderTreeModel : public QStandardItemModel
{
    Q_OBJECT
public:
    enum { NameRole = Qt::UserRole + 1, PathRole, ExploredRole };
    explicit TRemoteFolderTreeModel(QObject *Parent = nullptr);
    // Folders added from now on can be renamed in place (the top node never).
    bool EditableFolders = false;
    QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;
    // Brings the tree in step with a listing of CurrentDir and returns the
    // node of CurrentDir (invalid for "." or an empty walk).
    QModelIndex Populate(const TRemoteFileList &List, const QString &CurrentDir);
    // The child of Parent named exactly Name, added (not explored) when
    // missing; null for "." and "..".
    QStandardItem *FindOrAdd(QStandardItem *Parent, const QString &Name, const QString &Path);
    QStandardItem *FindChild(QStandardItem *Parent, const QString &Name) const;

private:
    QIcon m_folder, m_unexplored;
};

class TFileListViewHelper : public QObject
{
    Q_OBJECT
public:
    // FolderTreeView may be null. The helper sets the views' models.
    TFileListViewHelper(QTreeView *FileListView, QTreeView *FolderTreeView = nullptr, QObject *Parent = nullptr);

    QStringList SelectedFiles;
    QStringList SelectedDirs;
    QStringList FilesDropped;
    bool DirectoriesOnly = false;
    QString SafeParentDir = QStringLiteral("/");

    QTreeView *ListView() const { return FListView; }
    QTreeView *TreeView() const { return FTree; }
    TRemoteFileListModel *ListModel() const { return m_list; }
    TRemoteFolderTreeModel *TreeModel() const { return m_tree; }

    TFileSortBase SortBase() const { return FSortBase; }
    bool SortAscending() const { return FSortAscending; }
    // The same key reverses the direction; another key becomes the key with
    // the direction kept. The list is sorted again.
    void SetSortBase(TFileSortBase Value);
    // On: "Type" and "Group" get width 0; off: a zero-width "Type" gets 70,
    // a zero-width "Group" 80.
    void SetCompactDetails(bool Value);

    void PopulateList(const TRemoteFileList &FileList);
    void PopulateTree(const TRemoteFileList &FileList, const QString &CurrentDir);
    void AddFileItem(const TRemoteFileItem &FileItem);
    // The selected rows' names: files to SelectedFiles, folders and links to
    // SelectedDirs (never "..", ".", or a name holding "/").
    void RefreshSelectedLists();
    // The folders selected in the tree, by path (NeedAbsPath) or by name,
    // and SafeParentDir the path of their parent ("/" at the top). The top
    // node itself is never taken.
    void RefreshSelectedTreeDir(bool NeedAbsPath);
    // FilesDropped := the local files of a drop.
    void ProcessDrop(const QMimeData *Data);
    void ClearItems();
    void ClearTree();
    // The entry of the current row when it is selected, else of the first
    // selected row; null when nothing is selected.
    const TRemoteFileItem *SelectedItem() const;

private:
    QTreeView *FListView;
    QTreeView *FTree;
    TRemoteFileListModel *m_list;
    TRemoteFolderTreeModel *m_tree = nullptr;
    TFileSortBase FSortBase = fsbName;
    bool FSortAscending = true;
};

// Selects, makes current and scrolls to the row of Model (shown in View)
// whose name is Name, letter case ignored; gives View the focus when
// TakeFocus. False when no row has that name.
bool SelectRemoteItemByName(QAbstractItemView *View, const TRemoteFileListModel *Model, const QString &Name,
                            bool TakeFocus);
