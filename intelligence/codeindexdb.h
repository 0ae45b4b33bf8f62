#pragma once
// The code index database: the PHP, CSS and JavaScript items found in a
// project's files, kept in "library_data/lib_<project>.sqlite" of the
// settings folder, and the shared, read-only code library database
// "libraries.sqlite". Every procedure opens its own connection and closes it
// before returning, so any thread may call them.
//
// Stored paths go through EncodePortablePath and compare with their case.
// `fileage` is the file's modification time in nanoseconds since the epoch.
// Stored Start values are 1-based editor positions (texts read with CR LF
// breaks); library PHP items come back with Start -1.
//
// The index is a cache: a database that is damaged, foreign or half written
// is deleted and made anew by the writer (the caller then scans everything);
// readers of such a file return nothing.
#include "jsmodel.h"
#include "langutil_cssitems.h"
#include "phpmodel.h"

#include "../foundation/paths.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <vector>

class TSqlDatabase;

inline constexpr int IndexReadRowLimit = 200000;
inline constexpr int IndexBusyTimeoutMs = 5000;

// ---- Files ----
// The part of a project database's file name that stands for the project:
// the name itself when it holds no "%", no control character and no
// character a file name cannot hold; else the name with each of those
// written as "%" and two upper-case hex digits. One name, one file: "a/b"
// gives "a%2Fb", "a_b" stays "a_b", "a%2Fb" gives "a%252Fb".
QString ProjectDatabaseKey(const QString &ProjectName);
// SettingsFolder + "library_data/lib_" + ProjectDatabaseKey(Name) + ".sqlite".
QString GetProjectDatabaseFile(const QString &ProjectName);
// The project database (IsProject), else the shared library database: the
// settings folder's "library_data/libraries.sqlite" when it exists, else the
// program data folder's "libraries/libraries.sqlite".
QString GetIndexDatabaseFile(bool IsProject, const QString &ProjectName);
// The legacy "library_data/phplib_<project>.xml" (no longer read or written).
QString GetProjectLibraryXmlFile(const QString &ProjectName);

// The statements that make an empty project database, in order.
QStringList ProjectDatabaseSchema();

// Opens the project database for writing, checking it first: a file that
// fails "quick_check", is not SQLite, or lacks a table or column of the
// schema is deleted with its "-wal" and "-shm" files and made anew.
// Missing "isref" and "start" columns of an older database are added.
// Rebuilt is set when the database was made anew (the caller scans every
// file). False when the file cannot be opened or made.
bool OpenProjectDatabaseForWrite(const QString &ProjectName, TSqlDatabase &Db, bool *Rebuilt = nullptr);
// Makes the folder and a valid project database (see above); true when the
// database is usable.
bool CreateProjectDatabase(const QString &ProjectName, bool *Rebuilt = nullptr);
// Adds missing columns of older databases; true when the caller should
// rescan the project: a column was added, or fewer than 10000 files are
// indexed. False for a missing or unreadable file.
bool UpgradeProjectDatabase(const QString &ProjectName);
// Empties all four tables.
void ClearProjectDatabase(const QString &ProjectName);

// ---- Readers (each appends; at most 200000 rows per call) ----
// From the project database (FromProject) or, for the code library Name,
// from the shared library database (LibName "[" + Name + "]", Start -1,
// FilePath empty).
void LoadPhpItemsFromDatabase(TPhpItems &Items, bool FromProject, const QString &Name);
// Sorted by name without regard to case.
void LoadCssItemsFromDatabase(TCSSItems &Items, const QString &ProjectName);
// The stored trees, rebuilt.
void LoadJsItemsFromDatabase(TPArrJsItems &Items, const QString &ProjectName);

// ---- Files on disk ----
struct TFileStamp
{
    bool Found = false;   // exists (links followed)
    bool Regular = false; // a regular file
    qint64 Age = 0;       // modification time, nanoseconds since the epoch
    qint64 Size = 0;
};
TFileStamp GetFileStamp(const QString &Path);

struct TIndexedFileEntry
{
    QString Path;
    qint64 Age = 0; // 0 and 0 when the file was not found
    qint64 Size = 0;
};

// Compares the indexed files with a listing: Changed receives the ids of
// rows whose file is gone, out of the listing or changed in time or size;
// ToParse receives the listed files that are new or changed, in list order.
// Stops early (returning false) when Abort becomes set or the database
// cannot be read; a missing database lists every file to parse.
bool CompareIndexedFiles(const QString &ProjectName, const QStringList &Files, QList<qint64> &Changed,
                         QStringList &ToParse, const std::atomic_bool *Abort = nullptr);

// The same in two steps, so that the first can run while the folders are
// listed: ReadIndexedFiles reads the file rows as stored; false when Abort
// becomes set or the database cannot be read (a missing database has no
// rows). CompareIndexedFileRows then sorts the rows against a listing (each
// path once) with what the disk said of each file: a row is kept when its
// file is listed and exists with the stored time and size, the first such
// row of a file only.
struct TIndexedFileRows
{
    struct TRow
    {
        qint64 Id = 0;
        qint64 Age = 0; // as stored
        qint64 Size = 0;
        qsizetype At = 0, Length = 0; // the path in Names
    };
    std::vector<TRow> Rows;
    // The paths (portable ones already decoded) as UTF-8, one after another:
    // a project's thousands of rows make a few blocks, not a string each.
    QByteArray Names;
    QString Path(const TRow &Row) const { return QString::fromUtf8(Names.constData() + Row.At, Row.Length); }
};
bool ReadIndexedFiles(const QString &ProjectName, TIndexedFileRows &Rows, const std::atomic_bool *Abort = nullptr);
// The same through an open connection, in a read transaction of its own.
bool ReadIndexedFiles(TSqlDatabase &Db, TIndexedFileRows &Rows, const std::atomic_bool *Abort = nullptr);
void CompareIndexedFileRows(const TIndexedFileRows &Rows, const std::vector<TListedFile> &Files,
                            QList<qint64> &Changed, QStringList &ToParse);

// The work of one scan job, written in one transaction: the rows of
// DeleteIds and of every file named in DeletePaths go with their items, then
// the file rows and the items are added. Items of files without a row get
// file id 0.
struct TIndexJobData
{
    QList<qint64> DeleteIds;
    QStringList DeletePaths;
    QList<TIndexedFileEntry> Files;
    TPhpItems PhpItems;
    TPArrJsItems JsItems;
    TCSSItems CssItems;
};
// True when committed; on any failure (a lock held past the busy timeout, a
// full disk, a damaged file) everything is rolled back and Error says why.
bool CommitIndexJob(const QString &ProjectName, const TIndexJobData &Job, QString *Error = nullptr);
// The same through Db, a connection OpenProjectDatabaseForWrite opened for
// the project (a scan reads its rows through it first); Db is closed
// afterwards.
bool CommitIndexJob(TSqlDatabase &Db, const QString &ProjectName, const TIndexJobData &Job, QString *Error = nullptr);

// The separate steps of a job on an open connection inside a transaction;
// they throw TSqlError.
void DeleteIndexedFiles(TSqlDatabase &Db, const QList<qint64> &Ids);
void DeleteListedFiles(TSqlDatabase &Db, const QStringList &Paths);
void StoreFileList(TSqlDatabase &Db, const QList<TIndexedFileEntry> &Files);
void StorePhpItems(TSqlDatabase &Db, const TPhpItems &Items);
void StoreCssItems(TSqlDatabase &Db, const TCSSItems &Items);
void StoreJsItems(TSqlDatabase &Db, const TPArrJsItems &Items);
void ClearIndexTables(TSqlDatabase &Db);

// Receives a line for the code-index log (reads that reached the row limit,
// failed writes). Default: nothing.
extern std::function<void(const QString &Line)> CodeIndexLogHook;
