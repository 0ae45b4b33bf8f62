#pragma once
// The entries of one folder as a flat list model: name, size, type and
// modification time, folders first. The folder is read through the names'
// bytes (filenames.h), so a file whose name is not UTF-8 is listed, shown
// with U+FFFD for each such byte, and FilePath gives its real name; Qt's own
// file system model leaves such files out.
//
// The model follows the folder: entries that come, go or change are
// inserted, removed or updated in place, so a view keeps its current item.
// The folder has one reading at a time: changes made while it reads bring
// one more reading after its answer is merged, after a short pause
// (FollowUpMs), so a folder that other programs change all the time still
// follows the disk without a reading per change.
#include <QAbstractItemModel>
#include <QDateTime>
#include <QFileIconProvider>
#include <QFileSystemWatcher>
#include <QList>
#include <QString>

#include <atomic>

class TFolderListModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum TColumn { ColName = 0, ColSize = 1, ColType = 2, ColDate = 3, ColumnCount = 4 };

    explicit TFolderListModel(QObject *Parent = nullptr);

    // Lists Folder (cleaned, no trailing "/"): the rows of the former folder
    // go at once, the new ones come when a worker has read the folder, and
    // FolderLoaded tells it. The folder listed already is read again, keeping
    // its rows.
    void SetFolder(const QString &Folder);
    QString Folder() const { return FFolder; }
    // Names starting with "." are listed only with ShowHidden.
    void SetShowHidden(bool Show);
    bool ShowHidden() const { return FShowHidden; }
    // Entries can be renamed in place (Qt::EditRole of the name) unless read-only.
    void SetReadOnly(bool ReadOnly) { FReadOnly = ReadOnly; }
    // Reads the folder again (it is also read when the system reports a
    // change); the rows follow when FolderLoaded comes.
    void Refresh();
    // Whether a reading of the folder has not come back yet.
    bool Loading() const { return FLoading; }
    // The pause before the reading again of a folder that changed while it
    // was read (also the folder tree's).
    static constexpr int FollowUpMs = 150;
    // A pause the worker takes before each reading of a folder, here and in
    // the folder tree (0: none): a test stands for a slow or busy disk with
    // it.
    static std::atomic<int> ReadPauseMs;

    // The entry's full name (the folder's name for an invalid index).
    QString FilePath(const QModelIndex &Index) const;
    bool IsFolder(const QModelIndex &Index) const;
    // The row of the entry Path (an invalid index for the folder itself or
    // a name that is not listed).
    QModelIndex IndexOf(const QString &Path) const;
    // Makes the folder Name in the listed folder; its index (at once), or an
    // invalid one when it could not be made.
    QModelIndex MakeFolder(const QString &Name);

    QModelIndex index(int Row, int Column, const QModelIndex &Parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &Child) const override;
    int rowCount(const QModelIndex &Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &Index) const override;
    bool setData(const QModelIndex &Index, const QVariant &Value, int Role = Qt::EditRole) override;
    void sort(int Column, Qt::SortOrder Order = Qt::AscendingOrder) override;

    struct TEntry
    {
        QString Name; // by the names' rule: stray bytes kept (filenames.h)
        bool Folder = false;
        qint64 Size = 0;
        QDateTime Modified;
    };
    // The entries of Folder by the rule above (hidden ones with ShowHidden),
    // in no particular order.
    static QList<TEntry> ReadFolder(const QString &Folder, bool ShowHidden);
    // Whether A comes before B for the sort column and order: ascending puts
    // folders first, then goes by the column, then by name; descending is
    // the exact reverse.
    static bool EntryBefore(const TEntry &A, const TEntry &B, int Column, Qt::SortOrder Order);

signals:
    void FolderLoaded(const QString &Folder);

private:
    void Reload(bool Reset);
    void Apply(QList<TEntry> Now, bool Reset);
    void InsertEntry(const TEntry &Entry);
    void Resort();
    bool ReadEntry(const QString &Name, TEntry &Entry) const;
    int RowFor(const TEntry &Entry) const; // where Entry goes in the sorted list
    QString TypeText(const TEntry &Entry) const;

    QString FFolder;
    QList<TEntry> FEntries;
    bool FShowHidden = false;
    bool FReadOnly = true;
    int FSortColumn = ColName;
    Qt::SortOrder FSortOrder = Qt::AscendingOrder;
    quint64 FReading = 0; // the newest reading of the folder
    bool FLoading = false;
    bool FReadingOnItsWay = false; // that reading has not come back yet
    bool FAgain = false;           // changed since that reading began
    bool FFollowUp = false;        // a reading is due after the pause
    QFileSystemWatcher FWatcher;
    QFileIconProvider FIcons;
};
