#pragma once
// Crash-recovery copies: where the copy of a document goes, how one copy is
// written, the worker that writes them away from the main thread, and what
// one recovery tick does with a document.
//
// The recovery folder is the foundation's GetRecoveryFolder() (a private
// folder, mode 0700, that survives a reboot). Every folder made below it is
// private as well, and every copy is written with mode 0600 through a
// temporary file renamed over the copy, so a crash while writing leaves the
// previous copy whole.
#include <QByteArray>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <mutex>
#include <thread>

class TEncoding;

// The recovery folder, with a trailing "/".
QString RecoveryFolder();

// The path of a document's copy below Folder (ending with "/"): the backup
// sub-folder of FileName (BackupSubfolderForFile) + for an untitled name
// (starting with "*") "@" + Caption, else the file part of the name (for a
// remote name the part after the last "/" of its remote path). With an empty
// Caption and a bare FileName ("tabs.dat", "layout.dat") the file directly in
// Folder. Every "/" of a caption becomes "_", so no caption or name leads
// out of Folder; a name without a usable file part ("", ".", "..") gives an
// empty result (no copy is kept).
QString RecoveryCopyName(const QString &Folder, const QString &FileName, const QString &Caption);

// The bytes of a copy: the encoding's byte-order mark and the text in it.
// When Encoding is null or cannot hold a character of Text, UTF-8 with a
// byte-order mark is used instead, so no text is ever skipped.
QByteArray EncodeRecoveryText(const QString &Text, const TEncoding *Encoding);

// Writes Bytes to Path: the folders from Root (a recovery folder, ending
// with "/") down to Path's folder are made private (0700, ours, no links);
// the file goes to a temporary 0600 file in the same folder, is flushed and
// renamed over Path. False (and Error) when any step fails, for instance
// when Path is a folder; the previous copy then stays as it was.
bool WriteRecoveryFile(const QString &Root, const QString &Path, const QByteArray &Bytes, QString *Error = nullptr);
// The private folders (0700, ours, no links) from Root down to Path's
// folder; false (and Error) when one cannot be made or is not private.
bool MakeRecoveryFolders(const QString &Root, const QString &Path, QString *Error = nullptr);
// The same with the bytes read from Next a piece at a time until it answers
// false; Aborted (read after Next answered false) drops the copy: the
// temporary file goes and the previous copy stays.
bool WriteRecoveryFileFrom(const QString &Root, const QString &Path, const std::function<bool(QByteArray &)> &Next,
                           const std::function<bool()> &Aborted, QString *Error = nullptr);

// The bytes of one copy handed from the thread that gathers them (the main
// thread, a slice of a large document between events) to the writer. At
// most MaxUnread pieces wait unread, so a copy never holds the whole text.
class TRecoveryPieces
{
public:
    static constexpr int MaxUnread = 4;
    // Gatherer: one more piece (Full() answered false).
    void Push(QByteArray Piece);
    bool Full() const;
    // Gatherer: the last piece was pushed.
    void Finish();
    // Either side: the copy is dropped; whoever waits wakes.
    void Abort();
    // The same unless the last piece was pushed already.
    void AbortUnfinished();
    bool Aborted() const;
    // Writer: waits for the next piece; false at the end or on abort.
    bool Next(QByteArray &Piece);

private:
    mutable std::mutex FMutex;
    std::condition_variable FWake;
    std::deque<QByteArray> FPieces;
    bool FFinished = false;
    bool FAborted = false;
};

// Deletes the recovery folder Root with everything in it; false when some
// entry could not be removed.
bool DeleteRecoveryFolder(const QString &Root);

// What one recovery tick does with one document window.
enum class TRecoveryStep : uint8_t {
    Skip,       // no text source, or its copy is still being written: stays dirty
    WriteCopy,  // modified and dirty: a copy of its text is written
    SaveMemory, // dirty but not modified: its memory without folding is saved
    Nothing,    // not dirty
};
TRecoveryStep RecoveryStepFor(bool HasSource, bool Modified, bool Dirty, bool CopyPending);

// What a tick does with "tabs.dat" and "layout.dat".
enum class TRecoveryListStep : uint8_t { Nothing, WriteTabs, DeleteLists };
TRecoveryListStep RecoveryListStepFor(int OpenDocuments, bool TabsChanged);

// The writer of copies: one worker thread writes the queued copies in order.
// Submit and Cancel are called on the main thread; the Done callback runs on
// the main thread (through Context's event loop) after the write, with its
// success. A copy that Cancel named before its write began is not written
// (a save deleted it meanwhile); its Done still runs, with true.
class TRecoveryWriter : public QObject
{
    Q_OBJECT
public:
    TRecoveryWriter();
    ~TRecoveryWriter() override; // waits for the write in progress, drops the rest

    using TDone = std::function<void(bool Ok)>;
    // Text is encoded on the worker (a snapshot: the caller keeps editing).
    void Submit(const QString &Root, const QString &Path, const QString &Text, const TEncoding *Encoding, TDone Done);
    // A file whose bytes are ready (a list of names: see FileListBytes).
    void SubmitBytes(const QString &Root, const QString &Path, QByteArray Bytes, TDone Done);
    // A copy whose bytes arrive through Pieces (encoded by the caller, which
    // keeps pushing them between events). Cancel of Path, CancelAll,
    // WaitIdle and the destructor abort it, so that a main thread waiting
    // on the writer never waits for itself; Done then runs with false.
    void SubmitPieces(const QString &Root, const QString &Path, std::shared_ptr<TRecoveryPieces> Pieces, TDone Done);
    // No copy queued so far for Path is written any more; returns after a
    // write of Path in progress has ended, so the caller may delete the file.
    void Cancel(const QString &Path);
    // Every queued copy is dropped and the write in progress awaited.
    void CancelAll();
    // Waits until the queue is empty (tests, shut-down).
    void WaitIdle();
    int Pending() const;

    // The write itself (tests put a failing or slow one in its place).
    std::function<bool(const QString &Root, const QString &Path, const QByteArray &Bytes)> WriteHook;

private:
    struct TJob
    {
        quint64 Seq = 0;
        QString Root, Path, Text;
        const TEncoding *Encoding = nullptr;
        std::optional<QByteArray> Bytes; // written as they are, instead of Text
        std::shared_ptr<TRecoveryPieces> Pieces;
        TDone Done;
    };
    // Aborts the queued and running piece copies still waiting for pieces
    // (of Path; of every path when Path is empty). FMutex held.
    void AbortPieces(const QString &Path);
    std::shared_ptr<TRecoveryPieces> FRunningPieces;
    QString FRunningPath;
    void Run();
    mutable std::mutex FMutex;
    std::mutex FWriteMutex;
    std::condition_variable FWake, FIdle;
    std::deque<TJob> FQueue;
    std::map<QString, quint64> FCancelledBefore;
    quint64 FNextSeq = 1;
    bool FBusy = false;
    bool FStop = false;
    std::thread FThread;
};
