#pragma once
// The list of the publish dialog: which local files a project (or chosen
// folders and files) offers for upload, with their modification and upload
// dates, the remembered selection of "publish.ini", and the table model the
// dialog's tree view shows. No widgets here.
//
// Relative names, folders and the keys of the stored selection and of the
// upload state are written with "/". Base folders keep their letter case
// and end with "/".
#include <QAbstractTableModel>
#include <QDateTime>
#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>

struct TMyFileRec
{
    QString FullName;     // the local path
    QString FileName;     // the path relative to BaseDir
    QString Folder;       // the folder part of FileName with its trailing "/"; empty directly in BaseDir
    QString BaseDir;      // the base folder with a trailing "/"
    QDateTime DateModified;
    QDateTime DateUploaded; // invalid: never uploaded
    int ImageIndex = 0;   // index into PublishIcons()
    bool Checked = false;
};

// The date filter of the dialog, in the order of its list.
enum TPublishDateFilter { pdfShowAll, pdfUnpublished, pdfToday, pdfWeek, pdfMonth };

// What the dialog lists.
struct TPublishSource
{
    QString ProjectName;               // empty: not about a project
    QString ProjectFolder;             // the project root; empty when none
    QStringList PublishProjectFoldersAndFiles; // explicit entries
    QString ProjectFilter;             // ";"-separated masks
    QStringList ProjectExcludeFilters;
};

// Files modified after this time are listed: now minus 24 or 168 hours,
// or one calendar month back; invalid (no limit) for the other filters.
QDateTime PublishDateLimit(int Filter, const QDateTime &Now);

// The files to list with their base folders: the project's files (masks,
// date limit, exclude filters), then each explicit entry (a file with its
// own folder as base, a folder recursively with its parent as base), minus
// the preview copies named in PreviewCopies. Cancel ends the listing early.
void ListPublishFiles(const TPublishSource &Source, const QDateTime &Limit, const QStringList &PreviewCopies,
                      QStringList &Files, QStringList &BaseDirs, std::atomic<bool> *Cancel = nullptr);

// The stored-key prefix of a sub-path: the sub-path with a trailing "/";
// empty for an empty sub-path.
QString PublishKeyPrefix(const QString &SubPath);
// The stored key of a file: PublishKeyPrefix(SubPath) + FileName.
QString PublishKey(const QString &SubPath, const QString &FileName);

// A project's upload state: the section's keys (lower case) to their DOS
// file date-time numbers.
QHash<QString, quint32> ReadUploadTimes(const QString &ProjectName);

// True when the entry has never been uploaded or changed since.
bool IsUnpublished(const TMyFileRec &Rec);

// Builds the entries of the listed files that still exist. UploadTimes are
// looked up with PublishKey (empty without a project); with OnlyUnpublished
// only unpublished files are kept; Remembered (keys, compared without
// regard to case; null: do not restore) ticks the entries it holds. Icons
// are looked up only below 1000 files.
QList<TMyFileRec> BuildPublishEntries(const QStringList &Files, const QStringList &BaseDirs, const QString &SubPath,
                                      const QHash<QString, quint32> &UploadTimes, bool OnlyUnpublished,
                                      const QStringList *Remembered, const QDateTime &Now);

// The icons of the list; index 0 is the generic file icon.
const QList<QIcon> &PublishIcons();

// The remembered lines of a project's section of "publish.ini".
QStringList ReadRememberedSelection(const QString &ProjectName);
// Writes the dialog's state: the project's remembered lines (replacing the
// lines of the first entry's top folder under a sub-path, the whole section
// without one), the ticked entries when Remember is set, and "DateFilter"
// and "AutoSelectUnpublished". Nothing of the project without a name.
void SavePublishState(const QString &ProjectName, const QString &SubPath, const QList<TMyFileRec> &Entries,
                      bool Remember, int DateFilter, bool AutoSelect);
// "AutoSelectUnpublished" (default true) and "DateFilter" (default 0;
// anything outside the list reads as 0).
void ReadPublishOptions(bool &AutoSelect, int &DateFilter);

// The dialog's table: "File name", "Directory", "Modified", "Uploaded";
// check boxes in the first column; ticked entries in blue.
class TPublishListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum { ColFileName, ColDirectory, ColModified, ColUploaded, ColCount };
    explicit TPublishListModel(QObject *Parent = nullptr);

    void SetEntries(QList<TMyFileRec> Entries);
    const QList<TMyFileRec> &Entries() const { return FEntries; }
    TMyFileRec &Entry(int Row) { return FEntries[Row]; }
    // Removes one entry.
    void RemoveEntry(int Row);
    void SetChecked(int Row, bool Checked);
    void SetAllChecked(bool Checked);
    // Ticks every unpublished entry; unticks nothing.
    void CheckUnpublished();
    // The colour of ticked entries (blue, light blue with the dark theme).
    static QColor CheckedColor();
    // Sorting by a column: the texts compared in lower case, the dates by
    // their DOS file date-time numbers.
    void sort(int Column, Qt::SortOrder Order = Qt::AscendingOrder) override;
    // A header click: ascending, or descending when the same column was
    // sorted ascending.
    void SortByHeaderClick(int Column);
    int SortColumn() const { return FSortColumn; }
    Qt::SortOrder SortOrder() const { return FSortOrder; }

    int rowCount(const QModelIndex &Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &Index, const QVariant &Value, int Role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &Index) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;

    // The text of a date cell: the locale's short form, "n/a" when empty.
    static QString DateText(const QDateTime &Time);

private:
    QList<TMyFileRec> FEntries;
    int FSortColumn = -1;
    Qt::SortOrder FSortOrder = Qt::AscendingOrder;
};
