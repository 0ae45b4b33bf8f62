#pragma once
// A small wrapper over the SQLite 3 C API: one connection per object, used
// by one thread at a time (it may pass to another between uses); statements
// with named parameters (":name"), explicit transactions. Every failure
// throws TSqlError; the destructors never throw (an open transaction is
// rolled back on close).
#include <QByteArrayView>
#include <QString>

#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

class TSqlError : public std::runtime_error
{
public:
    explicit TSqlError(const QString &Message, int Code = 0);
    int Code; // the SQLite result code
};

class TSqlStatement
{
public:
    TSqlStatement(sqlite3 *Db, const QString &Sql);
    ~TSqlStatement();
    TSqlStatement(const TSqlStatement &) = delete;
    TSqlStatement &operator=(const TSqlStatement &) = delete;

    // Binds the named parameter (Name without the ":"); an unknown name throws.
    void Bind(const char *Name, qint64 Value);
    void Bind(const char *Name, const QString &Value);
    // Runs the statement to its next row: true with a row, false when done.
    bool Step();
    // Runs a statement that returns no rows, then resets it for reuse.
    void Exec();
    // Back to the start; the bound values stay.
    void Reset();

    int ColumnCount() const;
    QString ColumnName(int Index) const;
    bool IsNull(int Index) const;
    qint64 ColumnInt(int Index) const;
    // NULL gives an empty text; text and blob columns are decoded as UTF-8.
    QString ColumnText(int Index) const;
    // The column's UTF-8 bytes, valid until the next Step or Reset.
    QByteArrayView ColumnBytes(int Index) const;

private:
    int ParamIndex(const char *Name) const;
    sqlite3 *FDb;
    sqlite3_stmt *FStmt = nullptr;
};

class TSqlDatabase
{
public:
    enum TOpenMode {
        omReadWrite,     // created when missing; WAL, synchronous=NORMAL; closing
                         // leaves a short log for the next connection and
                         // moves a long one (past 256 KB) into the database
        omReadOnly,      // an existing file, read only
        omReadImmutable, // read only and immutable (a file on read-only media)
    };
    TSqlDatabase() = default;
    ~TSqlDatabase();
    TSqlDatabase(const TSqlDatabase &) = delete;
    TSqlDatabase &operator=(const TSqlDatabase &) = delete;

    // Opens FileName with a busy timeout of BusyTimeoutMs; throws on failure.
    void Open(const QString &FileName, TOpenMode Mode, int BusyTimeoutMs = 5000);
    void Close();
    bool IsOpen() const { return FDb != nullptr; }

    void Exec(const QString &Sql); // one or more statements without rows
    void Begin(bool Immediate = false);
    void Commit();
    void Rollback(); // never throws
    bool InTransaction() const;
    sqlite3 *Handle() const { return FDb; }

private:
    sqlite3 *FDb = nullptr;
    bool FWritable = false;
};
