/*
 * Derives where each document's crash-recovery copy goes, encodes its text, and writes every copy
 * to a temporary file that is flushed and then renamed over the old copy. TRecoveryWriter keeps a
 * queue of jobs under FMutex, and one worker thread in Run takes them one at a time. Each write
 * happens under FWriteMutex, so Cancel and CancelAll can wait for a write already in progress.
 * Cancellation works by sequence number: FCancelledBefore records, for each path, the first job
 * number that may still be written. TRecoveryPieces is a condition-variable handoff for copies
 * whose bytes arrive in slices, and every Done callback is posted back to the writer object's
 * thread.
 */
#include "recovery.h"
#include "filenames.h"

#include "appfolders.h"
#include "myunicode.h"
#include "paths.h"
#include "privatedir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString RecoveryFolder()
{
    // A trailing "/" is added when missing, so callers can append a name directly.
    QString f = GetRecoveryFolder();
    if (!f.endsWith(u'/'))
        f += u'/';
    return f;
}

// Turns "/" and NUL into "_" so the part stays a single path step, e.g. "a/b" gives "a_b"; the
// callers reject "." and "..".
static QString SafePart(QString s)
{
    s.replace(u'/', u'_');
    s.replace(QChar(0), u'_');
    return s;
}

// Example: Folder "/r" with "/home/x/notes.txt" gives "/r/" + BackupSubfolderForFile(name) +
// "notes.txt"; the untitled name "*1" with Caption "New 1" gives "/r/@New 1", with no backup
// sub-folder.
QString RecoveryCopyName(const QString &Folder, const QString &FileName, const QString &Caption)
{
    QString base = Folder;
    if (!base.isEmpty() && !base.endsWith(u'/'))
        base += u'/';
    if (FileName.startsWith(u'*')) {
        const QString cap = SafePart(Caption);
        if (cap.isEmpty())
            return QString();
        return base + u'@' + cap;
    }
    QString part;
    // The remote path is whatever follows the first "|"; a name with no "|" yields an empty part
    // and therefore no copy.
    if (IsRemotePath(FileName)) {
        const qsizetype bar = FileName.indexOf(u'|');
        const QString remote = bar < 0 ? QString() : FileName.mid(bar + 1);
        part = remote.mid(remote.lastIndexOf(u'/') + 1);
    } else {
        part = FileName.mid(FileName.lastIndexOf(u'/') + 1);
    }
    part = SafePart(part);
    if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
        return QString();
    return base + BackupSubfolderForFile(FileName) + part;
}

// A failed GetBytes may leave partial output in out, so out is cleared before the UTF-8 retry;
// either way the preamble goes in front.
QByteArray EncodeRecoveryText(const QString &Text, const TEncoding *Encoding)
{
    QByteArray out;
    if (Encoding && Encoding->GetBytes(Text, out))
        return Encoding->GetPreamble() + out;
    out.clear();
    MyUtf8Encoding->GetBytes(Text, out);
    return MyUtf8Encoding->GetPreamble() + out;
}

// Always returns false, so a caller can write "return SetError(...)".
static bool SetError(QString *Error, const QString &Text)
{
    if (Error)
        *Error = Text;
    return false;
}

// Example: root "/r/" and Path "/r/a/b/copy" split into "a", "b", "copy"; the folders "/r/a" and
// "/r/a/b" are made private, and the last step, the file itself, is skipped. An empty step, "." or
// ".." is refused so no folder lands outside root.
bool MakeRecoveryFolders(const QString &Root, const QString &Path, QString *Error)
{
    QString root = Root;
    if (!root.endsWith(u'/'))
        root += u'/';
    if (!Path.startsWith(root) || Path.size() <= root.size())
        return SetError(Error, QStringLiteral("not below the recovery folder"));
    if (!EnsurePrivateFolder(root.chopped(1), Error))
        return false;
    // Private folders from the root down to the copy's folder.
    const QStringList steps = Path.mid(root.size()).split(u'/');
    QString folder = root.chopped(1);
    for (qsizetype i = 0; i + 1 < steps.size(); ++i) {
        if (steps[i].isEmpty() || steps[i] == QLatin1String(".") || steps[i] == QLatin1String(".."))
            return SetError(Error, QStringLiteral("bad folder step"));
        folder += u'/' + steps[i];
        if (!EnsurePrivateFolder(folder, Error))
            return false;
    }
    return true;
}

// Hands Bytes over as one single piece (the flag given ends the stream on the second call) and
// never aborts.
bool WriteRecoveryFile(const QString &Root, const QString &Path, const QByteArray &Bytes, QString *Error)
{
    bool given = false;
    return WriteRecoveryFileFrom(
        Root, Path,
        [&](QByteArray &Piece) {
            if (given)
                return false;
            Piece = Bytes;
            given = true;
            return true;
        },
        [] { return false; }, Error);
}

bool WriteRecoveryFileFrom(const QString &Root, const QString &Path, const std::function<bool(QByteArray &)> &Next,
                           const std::function<bool()> &Aborted, QString *Error)
{
    if (!MakeRecoveryFolders(Root, Path, Error))
        return false;
    // The temporary file sits beside Path, so the later rename stays in one folder; mkstemp
    // replaces the X's in tmpl in place, so tmpl then holds the real temporary name for rename and
    // unlink.
    QByteArray tmpl = FileNameBytes(Path) + ".XXXXXX";
    const int fd = mkstemp(tmpl.data()); // mode 0600
    if (fd < 0)
        return SetError(Error, QString::fromLocal8Bit(strerror(errno)));
    fchmod(fd, S_IRUSR | S_IWUSR);
    bool ok = true;
    QByteArray piece;
    while (ok && Next(piece)) {
        const char *p = piece.constData();
        qsizetype left = piece.size();
        // write may store fewer bytes than asked, so the loop advances by n; a write interrupted
        // by a signal (EINTR) is retried.
        while (left > 0) {
            const ssize_t n = ::write(fd, p, size_t(left));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                ok = false;
                break;
            }
            p += n;
            left -= n;
        }
        piece.clear();
    }
    QString reason = ok ? QString() : QString::fromLocal8Bit(strerror(errno));
    // Aborted is asked only after Next has ended and every piece was written; a drop discards the
    // temporary file with the reason "dropped".
    if (ok && Aborted()) {
        ok = false;
        reason = QStringLiteral("dropped");
    }
    // The data reaches the disk before the rename, so the renamed copy is never empty or partly
    // written after a crash.
    if (ok && fsync(fd) != 0) {
        ok = false;
        reason = QString::fromLocal8Bit(strerror(errno));
    }
    ::close(fd);
    if (ok && ::rename(tmpl.constData(), FileNameBytes(Path).constData()) != 0) {
        ok = false;
        reason = QString::fromLocal8Bit(strerror(errno));
    }
    // Any failure removes the temporary file; the rename has not happened, so the previous copy at
    // Path is untouched.
    if (!ok) {
        ::unlink(tmpl.constData());
        return SetError(Error, reason);
    }
    return true;
}

bool DeleteRecoveryFolder(const QString &Root)
{
    QDir d(Root);
    // A missing folder counts as success.
    if (!d.exists())
        return true;
    // Links inside are removed, never followed.
    return d.removeRecursively();
}

// Skip takes precedence over dirtiness; e.g. a source with no pending copy, Dirty true and
// Modified false gives SaveMemory.
TRecoveryStep RecoveryStepFor(bool HasSource, bool Modified, bool Dirty, bool CopyPending)
{
    if (!HasSource || CopyPending)
        return TRecoveryStep::Skip;
    if (!Dirty)
        return TRecoveryStep::Nothing;
    return Modified ? TRecoveryStep::WriteCopy : TRecoveryStep::SaveMemory;
}

TRecoveryListStep RecoveryListStepFor(int OpenDocuments, bool TabsChanged)
{
    // With no open documents, the lists are deleted whatever TabsChanged says.
    if (OpenDocuments <= 0)
        return TRecoveryListStep::DeleteLists;
    return TabsChanged ? TRecoveryListStep::WriteTabs : TRecoveryListStep::Nothing;
}

// ---------------------------------------------------------------------------

TRecoveryWriter::TRecoveryWriter()
{
    // The default write passes no Error, so only success or failure reaches Done.
    WriteHook = [](const QString &Root, const QString &Path, const QByteArray &Bytes) {
        return WriteRecoveryFile(Root, Path, Bytes);
    };
    FThread = std::thread([this] { Run(); });
}

TRecoveryWriter::~TRecoveryWriter()
{
    {
        std::lock_guard<std::mutex> l(FMutex);
        // Pieces are aborted so a worker blocked in Next wakes; queued jobs are cleared without
        // running their Done, and join waits for the write in progress.
        FStop = true;
        AbortPieces(QString());
        FQueue.clear();
    }
    FWake.notify_all();
    FThread.join();
}

void TRecoveryWriter::Submit(const QString &Root, const QString &Path, const QString &Text, const TEncoding *Encoding,
                             TDone Done)
{
    {
        std::lock_guard<std::mutex> l(FMutex);
        TJob j;
        // Seq grows with each submission; Run compares it against FCancelledBefore to decide
        // whether a job still counts.
        j.Seq = FNextSeq++;
        j.Root = Root;
        j.Path = Path;
        j.Text = Text;
        j.Encoding = Encoding;
        j.Done = std::move(Done);
        FQueue.push_back(std::move(j));
    }
    FWake.notify_one();
}

void TRecoveryWriter::SubmitBytes(const QString &Root, const QString &Path, QByteArray Bytes, TDone Done)
{
    {
        std::lock_guard<std::mutex> l(FMutex);
        TJob j;
        j.Seq = FNextSeq++;
        j.Root = Root;
        j.Path = Path;
        j.Bytes = std::move(Bytes);
        j.Done = std::move(Done);
        FQueue.push_back(std::move(j));
    }
    FWake.notify_one();
}

void TRecoveryPieces::Push(QByteArray Piece)
{
    {
        std::lock_guard<std::mutex> l(FMutex);
        // After an abort or finish, pieces are silently dropped.
        if (FAborted || FFinished)
            return;
        FPieces.push_back(std::move(Piece));
    }
    FWake.notify_all();
}

bool TRecoveryPieces::Full() const
{
    std::lock_guard<std::mutex> l(FMutex);
    // Push does not enforce this limit itself; the gatherer must check Full first. With MaxUnread
    // 4, it stops once four pieces wait unread.
    return int(FPieces.size()) >= MaxUnread;
}

void TRecoveryPieces::Finish()
{
    {
        std::lock_guard<std::mutex> l(FMutex);
        FFinished = true;
    }
    FWake.notify_all();
}

void TRecoveryPieces::Abort()
{
    {
        std::lock_guard<std::mutex> l(FMutex);
        FAborted = true;
        FPieces.clear();
    }
    FWake.notify_all();
}

// A finished copy is left alone so the writer can still drain the pieces already queued.
void TRecoveryPieces::AbortUnfinished()
{
    {
        std::lock_guard<std::mutex> l(FMutex);
        if (FFinished)
            return;
        FAborted = true;
        FPieces.clear();
    }
    FWake.notify_all();
}

bool TRecoveryPieces::Aborted() const
{
    std::lock_guard<std::mutex> l(FMutex);
    return FAborted;
}

bool TRecoveryPieces::Next(QByteArray &Piece)
{
    std::unique_lock<std::mutex> l(FMutex);
    FWake.wait(l, [this] { return FAborted || FFinished || !FPieces.empty(); });
    // After Finish, queued pieces are still handed out until none remain; after an abort, false
    // comes at once even if pieces remain.
    if (FAborted || FPieces.empty())
        return false;
    Piece = std::move(FPieces.front());
    FPieces.pop_front();
    l.unlock();
    FWake.notify_all();
    return true;
}

void TRecoveryWriter::SubmitPieces(const QString &Root, const QString &Path, std::shared_ptr<TRecoveryPieces> Pieces,
                                   TDone Done)
{
    {
        std::lock_guard<std::mutex> l(FMutex);
        TJob j;
        j.Seq = FNextSeq++;
        j.Root = Root;
        j.Path = Path;
        j.Pieces = std::move(Pieces);
        j.Done = std::move(Done);
        FQueue.push_back(std::move(j));
    }
    FWake.notify_one();
}

void TRecoveryWriter::AbortPieces(const QString &Path)
{
    // The caller holds FMutex; an empty Path matches every job, whether queued or running.
    for (TJob &j : FQueue)
        if (j.Pieces && (Path.isEmpty() || j.Path == Path))
            j.Pieces->AbortUnfinished();
    if (FRunningPieces && (Path.isEmpty() || FRunningPath == Path))
        FRunningPieces->AbortUnfinished();
}

void TRecoveryWriter::Cancel(const QString &Path)
{
    {
        std::lock_guard<std::mutex> l(FMutex);
        // Every job of Path submitted so far has a Seq below FNextSeq and is skipped; e.g. with
        // jobs 3 and 5 queued and FNextSeq 6, both are skipped, while job 6 submitted later is
        // written. Locking FWriteMutex then waits out a running write.
        FCancelledBefore[Path] = FNextSeq;
        AbortPieces(Path);
    }
    // A write of Path in progress ends before the caller deletes the file.
    std::lock_guard<std::mutex> w(FWriteMutex);
}

void TRecoveryWriter::CancelAll()
{
    std::deque<TJob> dropped;
    {
        std::lock_guard<std::mutex> l(FMutex);
        AbortPieces(QString());
        // The dropped jobs are destroyed outside FMutex, and their Done never runs.
        dropped.swap(FQueue);
    }
    std::lock_guard<std::mutex> w(FWriteMutex);
    FIdle.notify_all();
}

void TRecoveryWriter::WaitIdle()
{
    std::unique_lock<std::mutex> l(FMutex);
    // Piece jobs are aborted first, because their gatherer may be this very thread, which would
    // otherwise wait for itself.
    AbortPieces(QString());
    FIdle.wait(l, [this] { return FQueue.empty() && !FBusy; });
}

int TRecoveryWriter::Pending() const
{
    std::lock_guard<std::mutex> l(FMutex);
    // The running job counts as pending too.
    return int(FQueue.size()) + (FBusy ? 1 : 0);
}

void TRecoveryWriter::Run()
{
    for (;;) {
        TJob job;
        {
            std::unique_lock<std::mutex> l(FMutex);
            FWake.wait(l, [this] { return FStop || !FQueue.empty(); });
            if (FStop)
                return;
            job = std::move(FQueue.front());
            FQueue.pop_front();
            FBusy = true;
            // Recorded so AbortPieces can reach the running job as well as the queued ones.
            FRunningPieces = job.Pieces;
            FRunningPath = job.Path;
        }
        bool ok = true;
        {
            // The cancel check happens under FWriteMutex, so any Cancel that has already returned
            // is seen here.
            std::lock_guard<std::mutex> w(FWriteMutex);
            bool cancelled = false;
            {
                std::lock_guard<std::mutex> l(FMutex);
                auto it = FCancelledBefore.find(job.Path);
                cancelled = it != FCancelledBefore.end() && job.Seq < it->second;
            }
            if (job.Pieces) {
                const std::shared_ptr<TRecoveryPieces> pieces = job.Pieces;
                // A cancelled piece job is aborted so the gatherer's later pushes are dropped.
                if (cancelled)
                    pieces->Abort();
                ok = !cancelled && WriteRecoveryFileFrom(
                                       job.Root, job.Path, [&](QByteArray &Piece) { return pieces->Next(Piece); },
                                       [&] { return pieces->Aborted(); });
                // A dropped copy leaves its document dirty (Done(false)),
                // unless a cancel named it (a save deleted it meanwhile).
                std::lock_guard<std::mutex> l(FMutex);
                // A cancel that arrived during the write turns a dropped copy into success, since
                // the copy was deleted on purpose.
                auto it = FCancelledBefore.find(job.Path);
                if (it != FCancelledBefore.end() && job.Seq < it->second)
                    ok = true;
            } else if (!cancelled) {
                // Ready bytes take precedence over Text; Text is encoded here, on the worker.
                ok = WriteHook(job.Root, job.Path,
                               job.Bytes ? *job.Bytes : EncodeRecoveryText(job.Text, job.Encoding));
            }
        }
        if (job.Done) {
            TDone done = std::move(job.Done);
            // Posted as a queued call to the writer object's thread, so Done never runs on the
            // worker.
            QMetaObject::invokeMethod(this, [done, ok] { done(ok); }, Qt::QueuedConnection);
        }
        {
            std::lock_guard<std::mutex> l(FMutex);
            // FBusy is cleared only after Done is posted; FIdle then wakes WaitIdle.
            FBusy = false;
            FRunningPieces.reset();
            FRunningPath.clear();
        }
        FIdle.notify_all();
    }
}
