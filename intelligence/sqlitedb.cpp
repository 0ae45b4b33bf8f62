/*
 * Wraps the SQLite C calls in two classes that turn every failing call into a TSqlError carrying
 * the SQLite result code. TSqlDatabase owns one connection from Open to Close. TSqlStatement
 * prepares SQL on the raw handle that Handle() lends and finalizes it in its destructor;
 * sqlite3_close_v2 lets a closed connection linger until such statements are gone. Open also sets
 * the busy timeout and extended result codes, and switches read-write connections to WAL. Close
 * rolls back an open transaction and, for a writable connection, folds a log past 256 KB into the
 * database.
 */
#include "sqlitedb.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <sqlite3.h>

TSqlError::TSqlError(const QString &Message, int Code) : std::runtime_error(Message.toStdString()), Code(Code) {}

// The connection's own last message is more specific, so it is used whenever a handle exists;
// without one only the generic text for Code is left.
static TSqlError ErrorOf(sqlite3 *Db, int Code, const QString &What)
{
    const QString Msg = Db ? QString::fromUtf8(sqlite3_errmsg(Db)) : QString::fromUtf8(sqlite3_errstr(Code));
    return TSqlError(What + QStringLiteral(": ") + Msg, Code);
}

// FStmt starts as nullptr from its member initializer, so the failure paths below finalize either
// a real statement or nothing.
TSqlStatement::TSqlStatement(sqlite3 *Db, const QString &Sql) : FDb(Db)
{
    if (!Db)
        throw TSqlError(QStringLiteral("database not open"), SQLITE_MISUSE);
    const QByteArray Utf8 = Sql.toUtf8();
    const int Rc = sqlite3_prepare_v2(Db, Utf8.constData(), int(Utf8.size()), &FStmt, nullptr);
    if (Rc != SQLITE_OK) {
        // Finalizing nullptr is a no-op in SQLite, so this is sound whether or not prepare left a
        // statement behind.
        sqlite3_finalize(FStmt);
        FStmt = nullptr;
        throw ErrorOf(Db, Rc, QStringLiteral("prepare"));
    }
    // SQL that holds only blanks or comments prepares with SQLITE_OK but no statement; rejecting
    // it here means every other member can assume FStmt is set.
    if (!FStmt)
        throw TSqlError(QStringLiteral("empty statement"), SQLITE_MISUSE);
}

TSqlStatement::~TSqlStatement() { sqlite3_finalize(FStmt); }

int TSqlStatement::ParamIndex(const char *Name) const
{
    // Callers pass names without the colon, so Bind("f", ...) finds ":f" in the SQL; SQLite
    // answers 0 for a name it does not know.
    const QByteArray Full = QByteArray(":") + Name;
    const int Index = sqlite3_bind_parameter_index(FStmt, Full.constData());
    if (Index == 0)
        throw TSqlError(QStringLiteral("unknown parameter ") + QString::fromLatin1(Full), SQLITE_RANGE);
    return Index;
}

void TSqlStatement::Bind(const char *Name, qint64 Value)
{
    const int Rc = sqlite3_bind_int64(FStmt, ParamIndex(Name), Value);
    if (Rc != SQLITE_OK)
        throw ErrorOf(FDb, Rc, QStringLiteral("bind"));
}

void TSqlStatement::Bind(const char *Name, const QString &Value)
{
    const QByteArray Utf8 = Value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because Utf8 is destroyed when
    // this method returns.
    const int Rc = sqlite3_bind_text(FStmt, ParamIndex(Name), Utf8.constData(), int(Utf8.size()), SQLITE_TRANSIENT);
    if (Rc != SQLITE_OK)
        throw ErrorOf(FDb, Rc, QStringLiteral("bind"));
}

bool TSqlStatement::Step()
{
    const int Rc = sqlite3_step(FStmt);
    if (Rc == SQLITE_ROW)
        return true;
    if (Rc == SQLITE_DONE)
        return false;
    // The statement is reset before the throw, so a caller that catches the error can run it again
    // from the start.
    sqlite3_reset(FStmt);
    throw ErrorOf(FDb, Rc, QStringLiteral("step"));
}

void TSqlStatement::Exec()
{
    // Rows that a statement returns are stepped over and dropped; only the end or an error stops
    // the loop.
    while (Step()) {
    }
    Reset();
}

void TSqlStatement::Reset() { sqlite3_reset(FStmt); }

int TSqlStatement::ColumnCount() const { return sqlite3_column_count(FStmt); }

QString TSqlStatement::ColumnName(int Index) const { return QString::fromUtf8(sqlite3_column_name(FStmt, Index)); }

bool TSqlStatement::IsNull(int Index) const { return sqlite3_column_type(FStmt, Index) == SQLITE_NULL; }

qint64 TSqlStatement::ColumnInt(int Index) const { return sqlite3_column_int64(FStmt, Index); }

QString TSqlStatement::ColumnText(int Index) const
{
    // The text pointer is fetched before the byte count, the order SQLite needs so that the count
    // matches the converted text.
    const auto *Data = reinterpret_cast<const char *>(sqlite3_column_text(FStmt, Index));
    const int Bytes = sqlite3_column_bytes(FStmt, Index);
    // NULL and an empty string both come back as an empty QString.
    if (!Data || Bytes <= 0)
        return QString();
    return QString::fromUtf8(Data, Bytes);
}

QByteArrayView TSqlStatement::ColumnBytes(int Index) const
{
    // The view points into SQLite's own buffer; nothing is copied.
    const auto *Data = reinterpret_cast<const char *>(sqlite3_column_text(FStmt, Index));
    const int Bytes = sqlite3_column_bytes(FStmt, Index);
    if (!Data || Bytes <= 0)
        return QByteArrayView();
    return QByteArrayView(Data, Bytes);
}

TSqlDatabase::~TSqlDatabase() { Close(); }

void TSqlDatabase::Open(const QString &FileName, TOpenMode Mode, int BusyTimeoutMs)
{
    Close();
    // NOMUTEX drops SQLite's own locking of the connection, which relies on one thread at a time;
    // URI makes the "file:" names below be parsed as addresses.
    int Flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI;
    QByteArray Name;
    if (Mode == omReadImmutable) {
        Flags |= SQLITE_OPEN_READONLY;
        QUrl Url = QUrl::fromLocalFile(FileName);
        // immutable=1 tells SQLite the file never changes, so it neither locks it nor checks it
        // for changes.
        Name = Url.toEncoded() + "?mode=ro&immutable=1";
    } else {
        Flags |= Mode == omReadOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        // A file: address, so that characters such as "?" and "#" in the
        // path are never read as URI syntax.
        Name = QUrl::fromLocalFile(FileName).toEncoded();
    }
    sqlite3 *Db = nullptr;
    // A failed open can still return a handle; the error text is read from it before it is closed.
    const int Rc = sqlite3_open_v2(Name.constData(), &Db, Flags, nullptr);
    if (Rc != SQLITE_OK) {
        TSqlError Error = ErrorOf(Db, Rc, QStringLiteral("open ") + FileName);
        sqlite3_close_v2(Db);
        throw Error;
    }
    FDb = Db;
    sqlite3_busy_timeout(FDb, BusyTimeoutMs);
    // Extended codes give TSqlError::Code the detailed variants, such as a busy code with its
    // reason.
    sqlite3_extended_result_codes(FDb, 1);
    try {
        if (Mode == omReadWrite) {
            Exec(QStringLiteral("PRAGMA journal_mode=WAL"));
            Exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
            // A short log stays when the connection closes: the next one (a
            // scan job each) writes on without making it anew. Close moves a
            // long one into the database.
            sqlite3_db_config(FDb, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            FWritable = true;
        }
    } catch (...) {
        Close();
        throw;
    }
}

void TSqlDatabase::Close()
{
    if (!FDb)
        return;
    // Autocommit off means a transaction is still open; it is rolled back before the checkpoint
    // and the close.
    if (!sqlite3_get_autocommit(FDb))
        sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
    if (FWritable) {
        // Every first connection reads the whole log back, so a long one (a
        // full scan's) is moved into the database and cut to nothing; a
        // busy database keeps it for a later close.
        constexpr qint64 LongLog = 256 * 1024;
        // SQLite gives an empty name for a temporary or in-memory database, which has no log file
        // to check.
        const char *Main = sqlite3_db_filename(FDb, "main");
        // For example, a 300 KB log is larger than 262144 bytes and is checkpointed; a 100 KB one
        // stays for the next connection.
        if (Main && *Main && QFileInfo(QString::fromUtf8(Main) + QStringLiteral("-wal")).size() > LongLog) {
            sqlite3_busy_timeout(FDb, 0); // closing never waits for readers
            // TRUNCATE also cuts the log file to zero bytes; a busy database makes the call fail,
            // and its result is ignored.
            sqlite3_wal_checkpoint_v2(FDb, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        }
    }
    FWritable = false;
    sqlite3_close_v2(FDb);
    FDb = nullptr;
}

void TSqlDatabase::Exec(const QString &Sql)
{
    if (!FDb)
        throw TSqlError(QStringLiteral("database not open"), SQLITE_MISUSE);
    char *Err = nullptr;
    // sqlite3_exec runs each statement in the text in turn; Err is allocated by SQLite and must be
    // released with sqlite3_free.
    const int Rc = sqlite3_exec(FDb, Sql.toUtf8().constData(), nullptr, nullptr, &Err);
    if (Rc != SQLITE_OK) {
        const QString Msg = Err ? QString::fromUtf8(Err) : QString::fromUtf8(sqlite3_errstr(Rc));
        sqlite3_free(Err);
        throw TSqlError(Msg, Rc);
    }
}

// IMMEDIATE takes the write lock at once, so a locked database fails here after the busy timeout
// rather than at the first write.
void TSqlDatabase::Begin(bool Immediate) { Exec(Immediate ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN")); }

void TSqlDatabase::Commit() { Exec(QStringLiteral("COMMIT")); }

void TSqlDatabase::Rollback()
{
    // This does nothing when the connection is closed or has no open transaction, and the ROLLBACK
    // result is not checked.
    if (FDb && !sqlite3_get_autocommit(FDb))
        sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool TSqlDatabase::InTransaction() const { return FDb && !sqlite3_get_autocommit(FDb); }
