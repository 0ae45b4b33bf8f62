#pragma once
// The file system as a tree of folders (and, when asked, their files),
// from "/" down. Folders are read through the names' bytes (filenames.h)
// like TFolderListModel's list, so an entry whose name is not UTF-8 is in
// the tree, shown with U+FFFD for each such byte, and FilePath gives its
// real name; Qt's own file system model leaves such entries out.
//
// A folder is read when a view first asks for its rows (fetchMore), on a
// worker, so a slow folder never stops the window; FolderLoaded tells when
// its rows came (First: for the first time). A folder that was read follows the disk: entries that come
// or go are inserted or removed in place, so a view keeps its expanded
// folders and current item. A folder has one reading at a time: changes
// made while it reads bring one more reading after its answer is merged,
// after a short pause (FollowUpMs), so a folder that other programs change
// all the time still follows the disk without a reading per change.
#include "folderlistmodel.h"

#include <QAbstractItemModel>
#include <QFileIconProvider>
#include <QFileSystemWatcher>
#include <QString>

#include <memory>
#include <vector>

class TFolderTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit TFolderTreeModel(QObject *Parent = nullptr);
    ~TFolderTreeModel() override;

    // Files are in the tree only with ShowFiles (folders always are).
    void SetShowFiles(bool Show);
    bool ShowFiles() const { return FShowFiles; }
    // Names starting with "." are in the tree only with ShowHidden.
    void SetShowHidden(bool Show);
    bool ShowHidden() const { return FShowHidden; }
    // Entries can be renamed in place (Qt::EditRole of the name) unless read-only.
    void SetReadOnly(bool ReadOnly) { FReadOnly = ReadOnly; }

    // The index of the absolute name Path; the rows of its folders that were
    // not read yet are made for it at once (the rest of those folders comes
    // when they are read). Invalid when Path does not exist.
    QModelIndex IndexOf(const QString &Path);
    // The entry's full name ("/" for the root; empty for an invalid index).
    QString FilePath(const QModelIndex &Index) const;
    bool IsFolder(const QModelIndex &Index) const;
    // Makes the folder Name inside the folder Parent; its index (at once),
    // or an invalid one when it could not be made.
    QModelIndex MakeFolder(const QModelIndex &Parent, const QString &Name);
    // Reads again every folder read so far.
    void Refresh();
    // Whether a reading of a folder has not come back yet (or one more is
    // due for changes made meanwhile).
    bool Loading() const { return FPending > 0; }
    // The pause before the reading again of a folder that changed while it
    // was read.
    static constexpr int FollowUpMs = TFolderListModel::FollowUpMs;

    QModelIndex index(int Row, int Column, const QModelIndex &Parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &Child) const override;
    int rowCount(const QModelIndex &Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &Parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &Parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex &Parent) const override;
    void fetchMore(const QModelIndex &Parent) override;
    QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &Index) const override;
    bool setData(const QModelIndex &Index, const QVariant &Value, int Role = Qt::EditRole) override;

signals:
    void FolderLoaded(const QString &Folder, bool First);

private:
    struct TNode
    {
        TFolderListModel::TEntry Entry;
        TNode *Parent = nullptr;
        std::vector<std::unique_ptr<TNode>> Children;
        bool Read = false;     // its entries have come at least once
        quint64 Reading = 0;   // the reading on its way (0: none)
        bool Again = false;    // changed since that reading began
        bool FollowUp = false; // a reading is due after the pause
    };
    TNode *NodeOf(const QModelIndex &Index) const;
    QModelIndex IndexOfNode(const TNode *Node) const;
    QString PathOf(const TNode *Node) const;
    TNode *FindNode(const QString &Path) const;
    int RowOf(const TNode *Node) const;
    int RowFor(const TNode *Parent, const TFolderListModel::TEntry &Entry) const;
    TNode *Insert(TNode *Parent, const TFolderListModel::TEntry &Entry);
    void Read(TNode *Node);
    // Reads Node again: at once when no reading of it is on its way, else
    // once that reading's answer is merged.
    void ReadAgainSoon(TNode *Node);
    void ReadUnderNewName(TNode *Node);
    void Answered(const QString &Folder, quint64 Reading, bool Hidden, QList<TFolderListModel::TEntry> Now);
    void Apply(TNode *Node, QList<TFolderListModel::TEntry> Now);
    void ReadAgain(TNode *Node);
    bool Shown(const TFolderListModel::TEntry &Entry) const;

    std::unique_ptr<TNode> FTop; // holds the one row "/"
    bool FShowFiles = false;
    bool FShowHidden = false;
    bool FReadOnly = true;
    quint64 FReadings = 0;
    int FPending = 0;
    QFileSystemWatcher FWatcher;
    QFileIconProvider FIcons;
};
