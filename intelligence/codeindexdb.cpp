/*
 * Keeps one SQLite index database per project, holding PHP, CSS and JS items plus a files table,
 * and reads the shared library index. Project files are named by GetProjectDatabaseFile.
 * OpenProjectDatabaseForWrite checks such a file and creates it or makes it anew, and a run-wide
 * cache of files found sound, keyed by path and file identity and guarded by a mutex, spares later
 * opens that check. CompareIndexedFiles compares the stored files rows with stat results to find
 * row ids to drop and paths to parse. CommitIndexJob then deletes and stores everything in one
 * transaction; item rows refer to files.id, so the file rows are written before the items.
 */
#include "codeindexdb.h"
#include "filenames.h"

#include "sqlitedb.h"

#include "../foundation/appfolders.h"
#include "../foundation/constants.h"
#include "../foundation/paths.h"
#include "../foundation/programfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <thread>
#include <vector>

// Optional sink for this code's log lines; while it is empty, IndexLog drops them.
std::function<void(const QString &Line)> CodeIndexLogHook;

static void IndexLog(const QString &Line)
{
    if (CodeIndexLogHook)
        CodeIndexLogHook(Line);
}

// When SettingsFolder is empty, the result is the relative path "library_data/".
static QString LibraryDataFolder()
{
    QString Folder = SettingsFolder;
    if (!Folder.isEmpty() && !Folder.endsWith(QLatin1Char('/')))
        Folder += QLatin1Char('/');
    return Folder + QStringLiteral("library_data/");
}

// Maps a project name to a file-name part. Names without an escaped character come back unchanged;
// otherwise each such character becomes "%" and two upper-case hex digits. For example "a:b%"
// gives "a%3Ab%25". Escaping "%" itself keeps the mapping one-to-one: a literal "%3A" in a name
// becomes "%253A", not ":".
QString ProjectDatabaseKey(const QString &ProjectName)
{
    // Characters a file name cannot hold, control characters and "%".
    const auto Escaped = [](QChar C) {
        return C == QLatin1Char('%') || C < QLatin1Char(' ') || QStringLiteral("/\\:*?\"<>|").contains(C);
    };
    if (std::none_of(ProjectName.cbegin(), ProjectName.cend(), Escaped))
        return ProjectName;
    QString Key;
    for (const QChar C : ProjectName)
        Key += Escaped(C) ? QStringLiteral("%%1").arg(C.unicode(), 2, 16, QLatin1Char('0')).toUpper() : QString(C);
    return Key;
}

QString GetProjectDatabaseFile(const QString &ProjectName)
{
    // For example project "a:b" gives <settings>/library_data/lib_a%3Ab.sqlite.
    return LibraryDataFolder() + QStringLiteral("lib_") + ProjectDatabaseKey(ProjectName) + QStringLiteral(".sqlite");
}

// For libraries, a copy in library_data wins over the one in the program data folder. The latter
// path is returned even when no file is there; OpenForRead checks for the file.
QString GetIndexDatabaseFile(bool IsProject, const QString &ProjectName)
{
    if (IsProject)
        return GetProjectDatabaseFile(ProjectName);
    const QString Own = LibraryDataFolder() + QStringLiteral("libraries.sqlite");
    if (QFileInfo(Own).isFile())
        return Own;
    return ProgramDataFolder() + QStringLiteral("/libraries/libraries.sqlite");
}

QString GetProjectLibraryXmlFile(const QString &ProjectName)
{
    // Unlike the database file, this name goes through SanitizeFileName rather than
    // ProjectDatabaseKey.
    return LibraryDataFolder() + QStringLiteral("phplib_") + SanitizeFileName(ProjectName) + QStringLiteral(".xml");
}

QStringList ProjectDatabaseSchema()
{
    // The CREATE TABLE statements lack IF NOT EXISTS, so the full list runs only on a database
    // found Empty. The index statements carry it, so AddLateColumns can run them again on every
    // valid open. Every filepath column holds a files.id.
    return {
        QStringLiteral("CREATE TABLE phpitems (id INTEGER PRIMARY KEY, itemtype INTEGER, name TEXT, description TEXT, "
                       "inheritance TEXT, scope INTEGER, static INTEGER, start INTEGER, contents TEXT, classname TEXT, "
                       "classextends TEXT, filepath INTEGER, returns TEXT, libname TEXT)"),
        QStringLiteral("CREATE TABLE cssitems (id INTEGER PRIMARY KEY, itemtype INTEGER, name, contextelement, "
                       "filepath INTEGER, start INTEGER)"),
        QStringLiteral("CREATE TABLE jsitems (id INTEGER PRIMARY KEY, itemtype INTEGER, name, text, objclass, start "
                       "INTEGER, codelevel INTEGER, filepath INTEGER, level INTEGER, isref INTEGER)"),
        QStringLiteral("CREATE TABLE files (id INTEGER PRIMARY KEY, filename TEXT, fileage NUMERIC, filesize NUMERIC)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS `FILES_ID_IDX` ON `files` ( `id` ASC)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS `CSSITEMS_NAME_IDX` ON `cssitems` (\t`name` COLLATE NOCASE ASC)"),
        // The items of one file are deleted when it is indexed again.
        QStringLiteral("CREATE INDEX IF NOT EXISTS `PHPITEMS_FILEPATH_IDX` ON `phpitems` (`filepath`)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS `JSITEMS_FILEPATH_IDX` ON `jsitems` (`filepath`)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS `CSSITEMS_FILEPATH_IDX` ON `cssitems` (`filepath`)"),
    };
}

// ---- Checking and making the project database ----

static QSet<QString> TableColumns(TSqlDatabase &Db, const QString &Table)
{
    QSet<QString> Names;
    TSqlStatement Q(Db.Handle(), QStringLiteral("PRAGMA table_info(") + Table + QStringLiteral(")"));
    while (Q.Step())
        Names.insert(Q.ColumnText(1).toLower());
    return Names;
}

// A table name and the lower-case columns it must have.
struct TRequiredTable
{
    const char *Name;
    QStringList Columns;
};

// The columns every project database has; "isref" and "start" came later
// and are added when missing.
static const QList<TRequiredTable> &RequiredTables()
{
    // cssitems lacks "start" and jsitems lacks "isref", so an older database without them still
    // counts as Valid and is upgraded by AddLateColumns.
    static const QList<TRequiredTable> Tables = {
        {"phpitems",
         {"id", "itemtype", "name", "description", "inheritance", "scope", "static", "start", "contents",
          "classname", "classextends", "filepath", "returns", "libname"}},
        {"cssitems", {"id", "itemtype", "name", "contextelement", "filepath"}},
        {"jsitems", {"id", "itemtype", "name", "text", "objclass", "start", "codelevel", "filepath", "level"}},
        {"files", {"id", "filename", "fileage", "filesize"}},
    };
    return Tables;
}

// Empty: no schema objects at all. Broken: quick_check fails, a required column is missing, or an
// SQL error occurs.
enum class TDbState { Empty, Valid, Broken };

static TDbState CheckProjectDatabase(TSqlDatabase &Db)
{
    try {
        {
            // quick_check answers a single row "ok" when it finds no problem; anything else, or no
            // row, counts as damage.
            TSqlStatement Check(Db.Handle(), QStringLiteral("PRAGMA quick_check"));
            if (!Check.Step() || Check.ColumnText(0) != QLatin1String("ok"))
                return TDbState::Broken;
        }
        int Tables = 0;
        {
            // sqlite_master lists tables and indexes alike; zero rows means a fresh or zero-length
            // file.
            TSqlStatement Count(Db.Handle(), QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
            if (Count.Step())
                Tables = int(Count.ColumnInt(0));
        }
        if (Tables == 0)
            return TDbState::Empty;
        for (const TRequiredTable &Table : RequiredTables()) {
            // A required table that is missing yields an empty column set, so its first column
            // already makes the database Broken.
            const QSet<QString> Have = TableColumns(Db, QString::fromLatin1(Table.Name));
            for (const QString &Column : Table.Columns)
                if (!Have.contains(Column))
                    return TDbState::Broken;
        }
        return TDbState::Valid;
    } catch (const TSqlError &) {
        return TDbState::Broken;
    }
}

// Databases found sound in this run, by path, with the file's identity at
// that time: each scan job opens the database again, and the full check
// reads the whole file, so it runs once per file (again when the file was
// replaced or a write failed).
namespace {
// The file's device, inode, size, modification and status change times,
// and the size and modification time of its write-ahead log (which a
// connection leaves when it closes): a database written (or given other
// permissions) by anyone but this run's own jobs looks changed and is
// checked again.
using TFileIdentity = std::array<qint64, 7>;
// Guards CheckedFiles, which scan jobs on several threads may use at once.
std::mutex CheckedLock;
QHash<QString, TFileIdentity> CheckedFiles;

// The slots are: 0 device, 1 inode, 2 size, 3 mtime in ns, 4 ctime in ns, 5 WAL size, 6 WAL mtime.
// Slots 5 and 6 stay -1 when no WAL exists. For example an mtime of 2 s and 5 ns gives 2000000005.
// A failed stat gives all zeros.
TFileIdentity FileIdentity(const QString &FileName)
{
    struct stat St;
    if (::stat(FileNameBytes(FileName).constData(), &St) != 0)
        return {};
    TFileIdentity Id{qint64(St.st_dev), qint64(St.st_ino), qint64(St.st_size),
                     qint64(St.st_mtim.tv_sec) * 1000000000 + St.st_mtim.tv_nsec,
                     qint64(St.st_ctim.tv_sec) * 1000000000 + St.st_ctim.tv_nsec, -1, -1};
    // A WAL that appears, grows or vanishes changes the identity even when the main file is
    // untouched.
    if (::stat(FileNameBytes(FileName + QStringLiteral("-wal")).constData(), &St) == 0) {
        Id[5] = qint64(St.st_size);
        Id[6] = qint64(St.st_mtim.tv_sec) * 1000000000 + St.st_mtim.tv_nsec;
    }
    return Id;
}

bool IsCheckedDatabase(const QString &FileName)
{
    const TFileIdentity Id = FileIdentity(FileName);
    std::lock_guard<std::mutex> G(CheckedLock);
    const auto It = CheckedFiles.constFind(FileName);
    // Inode 0 marks a failed stat, so a missing file never matches, even against a remembered
    // all-zero identity.
    return It != CheckedFiles.constEnd() && Id[1] != 0 && *It == Id;
}

void RememberCheckedDatabase(const QString &FileName)
{
    // Taken while the caller's connection is still open; the caller refreshes it after closing.
    const auto Id = FileIdentity(FileName);
    std::lock_guard<std::mutex> G(CheckedLock);
    CheckedFiles.insert(FileName, Id);
}

// Our own write ended: a database known sound stays known with its new identity.
void RefreshCheckedDatabase(const QString &FileName)
{
    const TFileIdentity Id = FileIdentity(FileName);
    std::lock_guard<std::mutex> G(CheckedLock);
    // Only entries already present are updated: a database that was forgotten stays unknown and is
    // checked in full at its next open.
    const auto It = CheckedFiles.find(FileName);
    if (It != CheckedFiles.end())
        *It = Id;
}

void ForgetCheckedDatabase(const QString &FileName)
{
    std::lock_guard<std::mutex> G(CheckedLock);
    CheckedFiles.remove(FileName);
}
} // namespace

static void RemoveDatabaseFiles(const QString &FileName)
{
    // The cache entry is dropped first, and the WAL, shared-memory and journal files go too, so a
    // new database at this path cannot meet a leftover log of the old one.
    ForgetCheckedDatabase(FileName);
    QFile::remove(FileName);
    QFile::remove(FileName + QStringLiteral("-wal"));
    QFile::remove(FileName + QStringLiteral("-shm"));
    QFile::remove(FileName + QStringLiteral("-journal"));
}

static void MakeSchema(TSqlDatabase &Db)
{
    // The commit comes only after every statement has succeeded; an error leaves the transaction
    // to the caller's Close.
    Db.Begin(true);
    for (const QString &Statement : ProjectDatabaseSchema())
        Db.Exec(Statement);
    Db.Commit();
}

// Runs on every open that finds the database Valid. Missing indexes are created and late columns
// are added.
static void AddLateColumns(TSqlDatabase &Db)
{
    for (const QString &Statement : ProjectDatabaseSchema())
        if (Statement.startsWith(QLatin1String("CREATE INDEX IF NOT EXISTS")))
            Db.Exec(Statement);
    // Old jsitems rows get isref 0 from the column default; no reparse is forced.
    if (!TableColumns(Db, QStringLiteral("jsitems")).contains(QStringLiteral("isref")))
        Db.Exec(QStringLiteral("ALTER TABLE jsitems ADD COLUMN isref INTEGER DEFAULT 0;"));
    if (!TableColumns(Db, QStringLiteral("cssitems")).contains(QStringLiteral("start"))) {
        // Zeroing every files.filesize in the same transaction makes CompareIndexedFileRows see a
        // size mismatch for each file. Every file is then reparsed, which fills the new start
        // column.
        Db.Begin(true);
        Db.Exec(QStringLiteral("ALTER TABLE cssitems ADD COLUMN start INTEGER DEFAULT 0;"));
        Db.Exec(QStringLiteral("UPDATE files SET filesize = 0;"));
        Db.Commit();
    }
}

// Returns true with Db open for writing, or false with Db closed. *Rebuilt becomes true when an
// existing file was made anew.
bool OpenProjectDatabaseForWrite(const QString &ProjectName, TSqlDatabase &Db, bool *Rebuilt)
{
    if (Rebuilt)
        *Rebuilt = false;
    const QString FileName = GetProjectDatabaseFile(ProjectName);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(QFileInfo(FileName).absolutePath()))
        return false;
    const QFileInfo Info(FileName);
    if (Info.exists() && !Info.isFile())
        return false; // a folder or a device of that name: never delete it
    const bool Existed = Info.exists();
    // Fast path: the identity is unchanged since this run last found the file sound, so the full
    // check is skipped.
    if (Existed && IsCheckedDatabase(FileName)) {
        try {
            Db.Open(FileName, TSqlDatabase::omReadWrite, IndexBusyTimeoutMs);
            return true;
        } catch (const TSqlError &) {
            Db.Close();
            // An open failure on a known file falls through to the full check loop.
            ForgetCheckedDatabase(FileName); // checked again below
        }
    }
    // At most two tries. After the first removes a broken file, the second opens a new, empty one,
    // finds it Empty and makes the schema. A second Broken result removes the file again and gives
    // false.
    for (int Attempt = 0; Attempt < 2; ++Attempt) {
        TDbState State = TDbState::Broken;
        try {
            Db.Open(FileName, TSqlDatabase::omReadWrite, IndexBusyTimeoutMs);
            State = CheckProjectDatabase(Db);
        } catch (const TSqlError &Error) {
            // Extended result codes keep the primary code in the low byte. For example 517 (0x205)
            // masks to 5, so it is treated as busy.
            if ((Error.Code & 0xff) == 5 /* SQLITE_BUSY */ || (Error.Code & 0xff) == 6 /* SQLITE_LOCKED */) {
                Db.Close();
                return false; // busy: not broken, try again at the next scan
            }
            State = TDbState::Broken;
        }
        try {
            if (State == TDbState::Valid) {
                AddLateColumns(Db);
                RememberCheckedDatabase(FileName);
                return true;
            }
            // An existing but empty file, such as a zero-length one, counts as rebuilt; a file
            // first created on attempt 0 does not.
            if (State == TDbState::Empty) {
                MakeSchema(Db);
                RememberCheckedDatabase(FileName);
                if (Rebuilt)
                    *Rebuilt = Existed || Attempt > 0;
                return true;
            }
        } catch (const TSqlError &Error) {
            IndexLog(QStringLiteral("Index database %1: %2").arg(FileName, QString::fromUtf8(Error.what())));
            Db.Close();
            return false;
        }
        // A Broken result: the connection is closed before its files are removed.
        Db.Close();
        IndexLog(QStringLiteral("Index database %1 is damaged; it is made anew").arg(FileName));
        RemoveDatabaseFiles(FileName);
        if (Rebuilt)
            *Rebuilt = true;
    }
    // Reached only after two Broken results.
    Db.Close();
    return false;
}

bool CreateProjectDatabase(const QString &ProjectName, bool *Rebuilt)
{
    // Checked in this run and not changed since: ready as it is.
    if (IsCheckedDatabase(GetProjectDatabaseFile(ProjectName))) {
        if (Rebuilt)
            *Rebuilt = false;
        return true;
    }
    TSqlDatabase Db;
    if (!OpenProjectDatabaseForWrite(ProjectName, Db, Rebuilt))
        return false;
    // The database is only made ready here; no connection is kept.
    Db.Close();
    // closing may have written the file (a checkpoint): remember it as it is now
    RefreshCheckedDatabase(GetProjectDatabaseFile(ProjectName));
    return true;
}

// Opens an existing file and adds missing late columns without a transaction. The result is true
// when a column was added, or when none was needed and the files table has fewer than 10000 rows.
// It is false for a missing file or an SQL error before any of these.
bool UpgradeProjectDatabase(const QString &ProjectName)
{
    const QString FileName = GetProjectDatabaseFile(ProjectName);
    if (!QFileInfo(FileName).isFile())
        return false;
    bool Result = false;
    TSqlDatabase Db;
    try {
        Db.Open(FileName, TSqlDatabase::omReadWrite, IndexBusyTimeoutMs);
        bool Added = false;
        if (!TableColumns(Db, QStringLiteral("jsitems")).contains(QStringLiteral("isref"))) {
            Db.Exec(QStringLiteral("ALTER TABLE jsitems ADD COLUMN isref INTEGER DEFAULT 0;"));
            Added = Result = true;
        }
        if (!TableColumns(Db, QStringLiteral("cssitems")).contains(QStringLiteral("start"))) {
            Db.Exec(QStringLiteral("ALTER TABLE cssitems ADD COLUMN start INTEGER DEFAULT 0;"));
            Result = true;
            // As in AddLateColumns, zero sizes force every file to be parsed again.
            Db.Exec(QStringLiteral("UPDATE files SET filesize = 0;"));
            Added = true;
        }
        if (!Added) {
            TSqlStatement Count(Db.Handle(), QStringLiteral("SELECT COUNT(*) AS c FROM files;"));
            if (Count.Step() && Count.ColumnInt(0) < 10000)
                Result = true;
        }
    } catch (const TSqlError &) {
    }
    return Result;
}

void ClearIndexTables(TSqlDatabase &Db)
{
    // Each DELETE has its own try, so a missing table does not stop the others from being cleared.
    for (const char *Sql : {"DELETE FROM phpitems", "DELETE FROM jsitems", "DELETE FROM cssitems", "DELETE FROM files"}) {
        try {
            Db.Exec(QString::fromLatin1(Sql));
        } catch (const TSqlError &) {
        }
    }
}

void ClearProjectDatabase(const QString &ProjectName)
{
    const QString FileName = GetProjectDatabaseFile(ProjectName);
    if (!QFileInfo(FileName).isFile())
        return;
    TSqlDatabase Db;
    try {
        Db.Open(FileName, TSqlDatabase::omReadWrite, IndexBusyTimeoutMs);
        // All four tables are emptied in one transaction; any error is swallowed and the file is
        // left as it was.
        Db.Begin(true);
        ClearIndexTables(Db);
        Db.Commit();
    } catch (const TSqlError &) {
    }
}

// ---- Readers ----

static bool OpenForRead(TSqlDatabase &Db, bool IsProject, const QString &Name)
{
    // Project databases open read-only. Library databases, which this file never writes, open with
    // omReadImmutable.
    const QString FileName = GetIndexDatabaseFile(IsProject, Name);
    if (!QFileInfo(FileName).isFile())
        return false;
    try {
        Db.Open(FileName, IsProject ? TSqlDatabase::omReadOnly : TSqlDatabase::omReadImmutable, IndexBusyTimeoutMs);
        return true;
    } catch (const TSqlError &) {
        return false;
    }
}

static void NoteLimit(int Rows, const char *Table)
{
    // Reaching the limit is only logged; the rows read so far are still used.
    if (Rows >= IndexReadRowLimit)
        IndexLog(QStringLiteral("Read of %1 stopped at %2 rows").arg(QLatin1String(Table)).arg(IndexReadRowLimit));
}

static QString StoredPath(const QString &FileName)
{
    // A NULL filename from the LEFT JOIN reads as empty and stays empty instead of going through
    // DecodePortablePath.
    return FileName.isEmpty() ? QString() : DecodePortablePath(FileName);
}

void LoadPhpItemsFromDatabase(TPhpItems &Items, bool FromProject, const QString &Name)
{
    TSqlDatabase Db;
    if (!OpenForRead(Db, FromProject, Name))
        return;
    // Rows are collected first: a failure part-way adds nothing.
    TPhpItems Read;
    try {
        // One read transaction, so every row comes from the same snapshot.
        Db.Begin();
        std::unique_ptr<TSqlStatement> Q;
        // Project rows get their path by joining files. Library rows are filtered by libname and
        // get an empty path and start -1.
        if (FromProject) {
            Q = std::make_unique<TSqlStatement>(
                Db.Handle(),
                QStringLiteral("SELECT itemtype, name, description, inheritance, scope, static, contents, classname, "
                               "classextends, returns, files.filename AS filepath, start FROM phpitems LEFT JOIN "
                               "files ON phpitems.filepath = files.id LIMIT 200000"));
        } else {
            Q = std::make_unique<TSqlStatement>(
                Db.Handle(),
                QStringLiteral("SELECT itemtype, name, description, inheritance, scope, static, contents, classname, "
                               "classextends, returns, '' AS filepath, -1 AS start FROM phpitems WHERE libname = "
                               ":libname LIMIT 200000"));
            Q->Bind("libname", Name);
        }
        // Stored ordinals are cast back to the enumerations without range checks.
        while (Q->Step()) {
            TPhpItem Item;
            Item.ItemType = TPhpItemType(Q->ColumnInt(0));
            Item.Name = Q->ColumnText(1);
            Item.Description = Q->ColumnText(2);
            Item.inheritanceInfo = Q->ColumnText(3);
            Item.ItemScope = TPhpItemScope(Q->ColumnInt(4));
            Item.isStatic = Q->ColumnInt(5) != 0;
            Item.Contents = Q->ColumnText(6);
            Item.ClassName = Q->ColumnText(7);
            Item.ClassExtends = Q->ColumnText(8);
            Item.Returns = Q->ColumnText(9);
            Item.FilePath = StoredPath(Q->ColumnText(10));
            Item.Start = int(Q->ColumnInt(11));
            if (!FromProject)
                Item.LibName = QStringLiteral("[") + Name + QStringLiteral("]");
            Read.append(std::move(Item));
        }
    } catch (const TSqlError &) {
        // Any error discards every row read so far; Items is left untouched.
        return;
    }
    NoteLimit(int(Read.size()), "phpitems");
    Items.append(Read);
}

void LoadCssItemsFromDatabase(TCSSItems &Items, const QString &ProjectName)
{
    TSqlDatabase Db;
    if (!OpenForRead(Db, true, ProjectName))
        return;
    TCSSItems Read;
    try {
        Db.Begin();
        TSqlStatement Q(Db.Handle(),
                        QStringLiteral("SELECT itemtype, name, contextelement, files.filename AS filepath, start FROM "
                                       "cssitems LEFT JOIN files ON cssitems.filepath = files.id ORDER BY name "
                                       "COLLATE NOCASE LIMIT 200000"));
        while (Q.Step()) {
            TCSSItem Item;
            const qint64 Type = Q.ColumnInt(0);
            // Stored itemtype 1 maps to an id, 2 to a variable, and any other value to a class.
            Item.ItemType = Type == 1 ? TCSSItemType::citCSSId
                                      : (Type == 2 ? TCSSItemType::citCssVar : TCSSItemType::citCSSClass);
            Item.Name = Q.ColumnText(1);
            Item.ContextElement = Q.ColumnText(2);
            Item.FilePath = StoredPath(Q.ColumnText(3));
            Item.Start = int(Q.ColumnInt(4));
            Read.append(std::move(Item));
        }
    } catch (const TSqlError &) {
        return;
    }
    NoteLimit(int(Read.size()), "cssitems");
    Items.append(Read);
}

// Rebuilds the item tree from flat rows. ORDER BY jsitems.id gives insertion order, and
// StoreJsLevel writes each parent before its children.
void LoadJsItemsFromDatabase(TPArrJsItems &Items, const QString &ProjectName)
{
    TSqlDatabase Db;
    if (!OpenForRead(Db, true, ProjectName))
        return;
    TPArrJsItems Read;
    int Rows = 0;
    try {
        Db.Begin();
        TSqlStatement Q(Db.Handle(),
                        QStringLiteral("SELECT itemtype, name, text, objclass, start, codelevel, level, isref, "
                                       "files.filename AS filepath FROM jsitems LEFT JOIN files ON jsitems.filepath = "
                                       "files.id ORDER BY jsitems.id LIMIT 200000"));
        // The stack of target arrays: Stack[k] receives the rows of level k + 1.
        std::vector<TPArrJsItems *> Stack{&Read};
        while (Q.Step()) {
            // Rows counts every row, nested ones included, while Read holds only the top level;
            // NoteLimit is given Rows.
            ++Rows;
            // A level below 1 is treated as 1.
            int Level = int(qMax<qint64>(1, Q.ColumnInt(6)));
            // A row deeper than its place allows goes one level below the last
            // item (or to the same level when there is none).
            while (int(Stack.size()) < Level && !Stack.back()->empty())
                Stack.push_back(&Stack.back()->back()->Childs);
            while (int(Stack.size()) > Level)
                Stack.pop_back();
            auto Item = std::make_unique<TJsItem>();
            Item->ItemType = TJsItemType(Q.ColumnInt(0));
            Item->Name = Q.ColumnText(1);
            Item->Text = Q.ColumnText(2);
            Item->ObjClass = Q.ColumnText(3);
            Item->Start = int(Q.ColumnInt(4));
            Item->CodeLevel = int(Q.ColumnInt(5));
            Item->IsRef = Q.ColumnInt(7) == 1;
            Item->FilePath = StoredPath(Q.ColumnText(8));
            Stack.back()->push_back(std::move(Item));
        }
    } catch (const TSqlError &) {
        return;
    }
    NoteLimit(Rows, "jsitems");
    // Top-level items are moved in only after the whole read succeeded.
    for (auto &Item : Read)
        Items.push_back(std::move(Item));
}

// ---- Files on disk ----

TFileStamp GetFileStamp(const QString &Path)
{
    // Found stays false when stat fails. Age is the mtime in nanoseconds, the unit of
    // files.fileage, so the two compare directly.
    TFileStamp Stamp;
    struct stat St;
    if (::stat(FileNameBytes(Path).constData(), &St) != 0)
        return Stamp;
    Stamp.Found = true;
    Stamp.Regular = S_ISREG(St.st_mode);
    Stamp.Age = qint64(St.st_mtim.tv_sec) * 1000000000LL + St.st_mtim.tv_nsec;
    Stamp.Size = qint64(St.st_size);
    return Stamp;
}

bool ReadIndexedFiles(const QString &ProjectName, TIndexedFileRows &Rows, const std::atomic_bool *Abort)
{
    Rows.Rows.clear();
    Rows.Names.clear();
    TSqlDatabase Db;
    // With no database, true is returned with empty rows, so every listed file will be parsed.
    if (!OpenForRead(Db, true, ProjectName))
        return true;
    return ReadIndexedFiles(Db, Rows, Abort);
}

// All names go into one UTF-8 buffer, Rows.Names, and each row keeps an offset and a length into
// it. The result is false on an SQL error, on an abort, or when an abort arrives after the last
// row.
bool ReadIndexedFiles(TSqlDatabase &Db, TIndexedFileRows &Rows, const std::atomic_bool *Abort)
{
    Rows.Rows.clear();
    Rows.Names.clear();
    try {
        Db.Begin();
        {
            TSqlStatement Count(Db.Handle(), QStringLiteral("SELECT COUNT(*) FROM files"));
            if (Count.Step()) {
                // The reserve is capped at 4194304 rows with 96 name bytes each, so a corrupt
                // count cannot ask for a huge allocation.
                const qint64 N = std::clamp<qint64>(Count.ColumnInt(0), 0, qint64(1) << 22);
                Rows.Rows.reserve(size_t(N));
                Rows.Names.reserve(qsizetype(N) * 96);
            }
        }
        TSqlStatement Q(Db.Handle(), QStringLiteral("SELECT id, filename, fileage, filesize FROM files"));
        while (Q.Step()) {
            if (Abort && Abort->load(std::memory_order_relaxed)) {
                Db.Rollback();
                return false;
            }
            // Length is filled in once the name has been appended.
            TIndexedFileRows::TRow Row{Q.ColumnInt(0), Q.ColumnInt(2), Q.ColumnInt(3), Rows.Names.size(), 0};
            const QByteArrayView Name = Q.ColumnBytes(1);
            if (Name.startsWith('%')) // perhaps a portable path
                Rows.Names += DecodePortablePath(QString::fromUtf8(Name)).toUtf8();
            else
                Rows.Names += Name;
            // For example a name of 20 bytes appended at offset 100 gives At 100 and Length 20.
            Row.Length = Rows.Names.size() - Row.At;
            Rows.Rows.push_back(Row);
        }
        Db.Commit(); // the read ends here: a writer's checkpoint need not wait for it
    } catch (const TSqlError &) {
        Db.Rollback();
        Rows.Rows.clear();
        Rows.Names.clear();
        return false;
    }
    return !(Abort && Abort->load());
}

void CompareIndexedFileRows(const TIndexedFileRows &Rows, const std::vector<TListedFile> &Files,
                            QList<qint64> &Changed, QStringList &ToParse)
{
    // Each listed file by its exact path, in a table of list places (-1:
    // free) probed in turn from the path's hash: one block, not an entry
    // each, for a project's thousands of files.
    const size_t Count = Files.size();
    // The table size is the smallest power of two, at least 16, that reaches twice the file count.
    // For example 20 files give 64. Kept at most half full, every probe sequence ends at a free
    // slot, and masking with Size - 1 wraps it.
    size_t Size = 16;
    while (Size < 2 * Count)
        Size *= 2;
    std::vector<qint32> Table(Size, -1);
    for (size_t i = 0; i < Count; ++i) {
        size_t At = qHash(Files[i].Path) & (Size - 1);
        while (Table[At] >= 0)
            At = (At + 1) & (Size - 1);
        Table[At] = qint32(i);
    }
    std::vector<bool> Kept(Count, false);
    // Every database row is kept or has its id put in Changed.
    for (const TIndexedFileRows::TRow &Row : Rows.Rows) {
        const QString Path = Rows.Path(Row);
        qint32 Found = -1;
        for (size_t At = qHash(Path) & (Size - 1); Table[At] >= 0; At = (At + 1) & (Size - 1))
            if (Files[size_t(Table[At])].Path == Path) {
                Found = Table[At];
                break;
            }
        bool Keep = false;
        // A second files row with the path of an already kept file goes to Changed, so duplicate
        // rows are removed.
        if (Found >= 0 && !Kept[size_t(Found)]) {
            const TListedFile &File = Files[size_t(Found)];
            // A row is kept only when the file exists with the same nanosecond mtime and size;
            // Regular is not consulted.
            Keep = File.Exists && File.ModifiedNs == Row.Age && File.Size == Row.Size;
        }
        if (Keep)
            Kept[size_t(Found)] = true;
        else
            Changed.append(Row.Id);
    }
    // Each listed file not kept is to be parsed: new and changed files alike, and also listed
    // files that do not exist.
    for (size_t i = 0; i < Count; ++i)
        if (!Kept[i])
            ToParse.append(Files[i].Path);
}

bool CompareIndexedFiles(const QString &ProjectName, const QStringList &Files, QList<qint64> &Changed,
                         QStringList &ToParse, const std::atomic_bool *Abort)
{
    TIndexedFileRows Rows;
    if (!ReadIndexedFiles(ProjectName, Rows, Abort))
        return false;
    // Duplicates of the list are compared once, at their first place.
    std::vector<TListedFile> Listed;
    QSet<QString> Seen;
    // QSet removes duplicates; the QList keeps the order of first appearance for ToParse.
    for (const QString &File : Files) {
        if (Seen.contains(File))
            continue;
        Seen.insert(File);
        const TFileStamp Stamp = GetFileStamp(File);
        Listed.push_back({File, Stamp.Found, Stamp.Regular, Stamp.Age, Stamp.Size});
    }
    CompareIndexedFileRows(Rows, Listed, Changed, ToParse);
    return true;
}

// ---- Writers ----

void DeleteIndexedFiles(TSqlDatabase &Db, const QList<qint64> &Ids)
{
    // All four deletes run inside the caller's transaction. The filepath indexes serve the item
    // deletes.
    if (Ids.isEmpty())
        return;
    // Item rows are removed before their files row. Each statement is prepared once and bound
    // again for every id.
    for (const char *Sql : {"DELETE FROM phpitems WHERE filepath = :id", "DELETE FROM jsitems WHERE filepath = :id",
                            "DELETE FROM cssitems WHERE filepath = :id", "DELETE FROM files WHERE id = :id"}) {
        TSqlStatement Q(Db.Handle(), QString::fromLatin1(Sql));
        for (const qint64 Id : Ids) {
            Q.Bind("id", Id);
            Q.Exec();
        }
    }
}

void DeleteListedFiles(TSqlDatabase &Db, const QStringList &Paths)
{
    QList<qint64> Ids;
    {
        // Exact names: a path differing only in case is another file.
        TSqlStatement Q(Db.Handle(), QStringLiteral("SELECT id FROM files WHERE filename = :filename"));
        for (const QString &Path : Paths) {
            Q.Bind("filename", EncodePortablePath(Path));
            while (Q.Step())
                Ids.append(Q.ColumnInt(0));
            // Reset lets the statement be bound and stepped again for the next path.
            Q.Reset();
        }
    }
    DeleteIndexedFiles(Db, Ids);
}

// Must run before the item stores of the same job, because TFileIdLookup finds each item's id by
// this filename.
void StoreFileList(TSqlDatabase &Db, const QList<TIndexedFileEntry> &Files)
{
    TSqlStatement Q(Db.Handle(),
                    QStringLiteral("INSERT INTO files (filename, fileage, filesize) VALUES (:filename, :fileage, :filesize)"));
    for (const TIndexedFileEntry &File : Files) {
        Q.Bind("filename", EncodePortablePath(File.Path));
        Q.Bind("fileage", File.Age);
        Q.Bind("filesize", File.Size);
        Q.Exec();
    }
}

namespace {
// The id of the files row of a path, looked up only when the path changes.
class TFileIdLookup
{
public:
    explicit TFileIdLookup(TSqlDatabase &Db)
        : FQuery(Db.Handle(), QStringLiteral("SELECT id FROM files WHERE filename = :filename"))
    {
    }
    // Consecutive items of one file cost a single query. A path without a files row gives id 0,
    // and its items read back with an empty path. When several rows share a name, the first row
    // stepped is used.
    qint64 IdOf(const QString &Path)
    {
        const QString Stored = EncodePortablePath(Path);
        if (FKnown && Stored == FName)
            return FId;
        FKnown = true;
        FName = Stored;
        FId = 0;
        FQuery.Bind("filename", Stored);
        if (FQuery.Step())
            FId = FQuery.ColumnInt(0);
        FQuery.Reset();
        return FId;
    }

private:
    TSqlStatement FQuery;
    bool FKnown = false;
    QString FName;
    qint64 FId = 0;
};
} // namespace

void StorePhpItems(TSqlDatabase &Db, const TPhpItems &Items)
{
    TFileIdLookup Files(Db);
    TSqlStatement Q(Db.Handle(),
                    QStringLiteral("INSERT INTO phpitems (itemtype, name, description, inheritance, scope, static, "
                                   "start, contents, classname, classextends, filepath, returns, libname) VALUES "
                                   "(:itemtype, :name, :description, :inheritance, :scope, :static, :start, "
                                   ":contents, :classname, :classextends, :filepath, :returns, :libname)"));
    for (const TPhpItem &Item : Items) {
        Q.Bind("itemtype", qint64(Item.ItemType));
        Q.Bind("name", Item.Name);
        Q.Bind("description", Item.Description);
        Q.Bind("inheritance", Item.inheritanceInfo);
        Q.Bind("scope", qint64(Item.ItemScope));
        Q.Bind("static", qint64(Item.isStatic ? 1 : 0));
        Q.Bind("start", qint64(Item.Start));
        Q.Bind("contents", Item.Contents);
        Q.Bind("classname", Item.ClassName);
        Q.Bind("classextends", Item.ClassExtends);
        Q.Bind("filepath", Files.IdOf(Item.FilePath));
        Q.Bind("returns", Item.Returns);
        Q.Bind("libname", Item.LibName);
        Q.Exec();
    }
}

void StoreCssItems(TSqlDatabase &Db, const TCSSItems &Items)
{
    TFileIdLookup Files(Db);
    TSqlStatement Q(Db.Handle(), QStringLiteral("INSERT INTO cssitems (itemtype, name, contextelement, filepath, start) "
                                                "VALUES (:itemtype, :name, :contextelement, :filepath, :start)"));
    for (const TCSSItem &Item : Items) {
        Q.Bind("itemtype", qint64(Item.ItemType));
        Q.Bind("name", Item.Name);
        // contextelement is stored lower-case.
        Q.Bind("contextelement", Item.ContextElement.toLower());
        Q.Bind("filepath", Files.IdOf(Item.FilePath));
        Q.Bind("start", qint64(Item.Start));
        Q.Exec();
    }
}

// Rows are written depth-first, parent before children, as LoadJsItemsFromDatabase needs. An item
// that is skipped also skips its whole subtree, because the continue comes before the recursion.
static void StoreJsLevel(TSqlStatement &Q, TFileIdLookup &Files, const TPArrJsItems &Items, int Level)
{
    for (const auto &Item : Items) {
        if (!Item || Item->ItemType == TJsItemType::jitLocalVariable || Item->Name == QLatin1String("function"))
            continue;
        // Below the top level only properties and methods are stored.
        if (Level > 1 && Item->ItemType != TJsItemType::jitProperty && Item->ItemType != TJsItemType::jitMethod)
            continue;
        Q.Bind("itemtype", qint64(Item->ItemType));
        Q.Bind("name", Item->Name);
        Q.Bind("text", Item->Text);
        Q.Bind("objclass", Item->ObjClass);
        Q.Bind("start", qint64(Item->Start));
        Q.Bind("codelevel", qint64(Item->CodeLevel));
        Q.Bind("filepath", Files.IdOf(Item->FilePath));
        Q.Bind("level", qint64(Level));
        Q.Bind("isref", qint64(Item->IsRef ? 1 : 0));
        Q.Exec();
        if (!Item->Childs.empty())
            StoreJsLevel(Q, Files, Item->Childs, Level + 1);
    }
}

void StoreJsItems(TSqlDatabase &Db, const TPArrJsItems &Items)
{
    TFileIdLookup Files(Db);
    TSqlStatement Q(Db.Handle(),
                    QStringLiteral("INSERT INTO jsitems (itemtype, name, text, objclass, start, codelevel, filepath, "
                                   "level, isref) VALUES (:itemtype, :name, :text, :objclass, :start, :codelevel, "
                                   ":filepath, :level, :isref)"));
    StoreJsLevel(Q, Files, Items, 1);
}

bool CommitIndexJob(const QString &ProjectName, const TIndexJobData &Job, QString *Error)
{
    TSqlDatabase Db;
    // The default Rebuilt argument is used, so a rebuild is not reported to this caller.
    if (!OpenProjectDatabaseForWrite(ProjectName, Db)) {
        if (Error)
            *Error = QStringLiteral("the index database cannot be opened");
        return false;
    }
    return CommitIndexJob(Db, ProjectName, Job, Error);
}

bool CommitIndexJob(TSqlDatabase &Db, const QString &ProjectName, const TIndexJobData &Job, QString *Error)
{
    try {
        // Old rows by id, then old rows by path, then new file rows, then the items. The file rows
        // come before the items so that their ids can be found.
        Db.Begin(true);
        DeleteIndexedFiles(Db, Job.DeleteIds);
        DeleteListedFiles(Db, Job.DeletePaths);
        StoreFileList(Db, Job.Files);
        StorePhpItems(Db, Job.PhpItems);
        StoreJsItems(Db, Job.JsItems);
        StoreCssItems(Db, Job.CssItems);
        Db.Commit();
        Db.Close();
        // Refreshed after Close, so a checkpoint made on close is part of the remembered identity.
        RefreshCheckedDatabase(GetProjectDatabaseFile(ProjectName));
        return true;
    } catch (const TSqlError &E) {
        Db.Rollback();
        Db.Close();
        // Anything but a busy database is checked in full at the next open.
        if ((E.Code & 0xff) != 5 /* SQLITE_BUSY */ && (E.Code & 0xff) != 6 /* SQLITE_LOCKED */)
            ForgetCheckedDatabase(GetProjectDatabaseFile(ProjectName));
        if (Error)
            *Error = QString::fromUtf8(E.what());
        IndexLog(QStringLiteral("Index job not stored: ") + QString::fromUtf8(E.what()));
        return false;
    }
}
