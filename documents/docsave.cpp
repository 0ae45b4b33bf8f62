#include "docsave.h"
#include "filenames.h"
#include "appfolders.h"
#include "docloader.h"
#include "constants.h"
#include "datafile.h"
#include "doctext.h"
#include "doctype.h"
#include "easysource.h"
#include "fileage.h"
#include "hooks.h"
#include "myunicode.h"
#include "paths.h"
#include "recovery.h"
#include "savemarkers.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRandomGenerator>
#include <QSet>

#include <cerrno>
#include <map>
#include <memory>
#include <climits>
#include <fcntl.h>
#include <cstring>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class TEncodeStatus : uint8_t { Done, CannotEncode, SinkFailed };
using TSink = std::function<bool(QByteArrayView)>;

// The line store's own writer for the encodings it knows exactly; false
// for the others.
bool StoreEncodingFor(const TEncoding *Encoding, TEasyTextEncoding &Out)
{
    if (Encoding == TEncoding::ANSI()) {
        Out = TEasyTextEncoding::teAnsi;
        return true;
    }
    if (Encoding->CodePage() == 65001) {
        Out = Encoding->GetPreamble().isEmpty() ? TEasyTextEncoding::teUtf8 : TEasyTextEncoding::teUtf8Bom;
        return true;
    }
    return false;
}

// Hands the encoded document text (preamble first) to Sink in pieces.
TEncodeStatus EncodeLines(const TEasyStrings &Lines, const TEncoding *Encoding, const TSink &Sink)
{
    TEasyTextEncoding storeEncoding;
    if (StoreEncodingFor(Encoding, storeEncoding) && !Lines.TrailingLineBreak()) {
        if (!Lines.CanEncode(storeEncoding))
            return TEncodeStatus::CannotEncode;
        return Lines.EncodeTextInPieces(storeEncoding, Sink) ? TEncodeStatus::Done : TEncodeStatus::SinkFailed;
    }
    const QByteArray preamble = Encoding->GetPreamble();
    if (!preamble.isEmpty() && !Sink(preamble))
        return TEncodeStatus::SinkFailed;
    // Whole lines gather into pieces of about a million units: a surrogate
    // pair is never split between two pieces.
    constexpr qsizetype kPiece = qsizetype(1) << 20;
    QString piece;
    QByteArray bytes;
    const auto flush = [&]() {
        if (piece.isEmpty())
            return TEncodeStatus::Done;
        bytes.clear();
        if (!Encoding->GetBytes(piece, bytes))
            return TEncodeStatus::CannotEncode;
        piece.clear();
        return Sink(bytes) ? TEncodeStatus::Done : TEncodeStatus::SinkFailed;
    };
    const int count = Lines.Count();
    for (int i = 0; i < count; ++i) {
        const TEasyStringItem &item = Lines.Item(i);
        piece.append(item.FText.TextData(), item.FText.TextLength());
        if (i + 1 < count || Lines.TrailingLineBreak())
            piece += LineBreakChars(LineBreakAfter(Lines, i));
        if (piece.size() >= kPiece) {
            const TEncodeStatus s = flush();
            if (s != TEncodeStatus::Done)
                return s;
        }
    }
    return flush();
}

TEncodeStatus EncodeText(const QString &Text, const TEncoding *Encoding, const TSink &Sink)
{
    QByteArray bytes = Encoding->GetPreamble();
    QByteArray body;
    if (!Encoding->GetBytes(Text, body))
        return TEncodeStatus::CannotEncode;
    bytes += body;
    return Sink(bytes) ? TEncodeStatus::Done : TEncodeStatus::SinkFailed;
}

// The file a save writes: links are followed to the file they name (a
// dangling link to the file it would name). Names are read by their bytes.
QString ResolveLinks(const QString &FileName)
{
    QString target = QFileInfo(FileName).absoluteFilePath();
    for (int hops = 0; hops < 40; ++hops) {
        const QByteArray bytes = FileNameBytes(target);
        struct stat st;
        if (::lstat(bytes.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return target;
        QByteArray link(PATH_MAX + 1, Qt::Uninitialized);
        const ssize_t n = ::readlink(bytes.constData(), link.data(), size_t(link.size()));
        if (n <= 0 || n >= link.size())
            return target;
        link.truncate(qsizetype(n));
        const QString next = FileNameFromBytes(link);
        target = QDir::cleanPath(next.startsWith(u'/') ? next
                                                       : target.left(target.lastIndexOf(u'/') + 1) + next);
    }
    return target;
}

bool WriteAll(int Fd, QByteArrayView Bytes)
{
    qsizetype done = 0;
    while (done < Bytes.size()) {
        const ssize_t w = ::write(Fd, Bytes.data() + done, size_t(Bytes.size() - done));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            if (w == 0)
                errno = EIO;
            return false;
        }
        done += qsizetype(w);
    }
    return true;
}

// A new temporary file beside the file TargetBytes names ("<name>.XXXXXX",
// created exclusively with the default mode); -1 with errno set otherwise.
int CreateFileBeside(const QByteArray &TargetBytes, QByteArray &TempBytes)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        TempBytes = TargetBytes + '.';
        for (int i = 0; i < 6; ++i)
            TempBytes += letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
        const int fd = ::open(TempBytes.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

QString CannotEncodeReason()
{
    return QStringLiteral("The encoding cannot hold a character of the text");
}

QString SystemReason(int Error)
{
    return QString::fromLocal8Bit(std::strerror(Error));
}

bool PWriteAll(int Fd, QByteArrayView Bytes)
{
    qsizetype done = 0;
    while (done < Bytes.size()) {
        const ssize_t w = ::pwrite(Fd, Bytes.data() + done, size_t(Bytes.size() - done), off_t(done));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            if (w == 0)
                errno = EIO;
            return false;
        }
        done += qsizetype(w);
    }
    return true;
}

void SyncFolder(const QString &Folder)
{
    const int dir = ::open(FileNameBytes(Folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

QByteArray Sha256(QByteArrayView Bytes)
{
    return QCryptographicHash::hash(Bytes, QCryptographicHash::Sha256).toHex();
}

// The two files that keep a file's old content while it is written in
// place: "<key>.old" (the old bytes) and "<key>.save" (the file's name as
// the file system's bytes, and the size and hash of the new content). The
// record is written last, so a record always names a whole copy.
struct TKeepFiles
{
    QString Old, Record;
};

TKeepFiles KeepFilesFor(const QByteArray &TargetBytes)
{
    const QString base = InPlaceSaveFolder()
                         + QString::fromLatin1(QCryptographicHash::hash(TargetBytes, QCryptographicHash::Sha1).toHex());
    return {base + QStringLiteral(".old"), base + QStringLiteral(".save")};
}

// The lock of one key of the folder ("<key>.lock"): a save in place holds
// it from before its first piece until its last piece went, so the look at
// a start (of this or another instance) leaves a live save's pieces alone.
// flock belongs to the open file: it goes with the process that held it.
class TKeyLock
{
public:
    TKeyLock() = default;
    TKeyLock(const TKeyLock &) = delete;
    TKeyLock &operator=(const TKeyLock &) = delete;
    ~TKeyLock() { Release(); }

    // Takes the lock of Key (with Wait, waiting up to WaitMs for a holder
    // to let it go: a holder that hangs never freezes the caller); false
    // with errno set (EWOULDBLOCK: a live process holds it).
    static constexpr int WaitMs = 3000;
    bool Take(const QString &Key, bool Wait)
    {
        QDeadlineTimer deadline(Wait ? WaitMs : 0);
        Release();
        FPath = FileNameBytes(InPlaceSaveFolder() + Key + QStringLiteral(".lock"));
        for (;;) {
            int fd = ::open(FPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd < 0 && errno == EACCES)
                fd = ::open(FPath.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            if (fd < 0)
                return false;
            int rc;
            for (;;) {
                rc = ::flock(fd, LOCK_EX | LOCK_NB);
                if (rc == 0 || (errno != EINTR && (errno != EWOULDBLOCK || deadline.hasExpired())))
                    break;
                if (errno == EWOULDBLOCK)
                    ::usleep(10000);
            }
            if (rc != 0) {
                const int e = errno;
                ::close(fd);
                errno = e;
                return false;
            }
            // The holder before may have removed the lock file meanwhile:
            // only the file the name still gives is the lock.
            struct stat held, named;
            if (::fstat(fd, &held) == 0 && ::lstat(FPath.constData(), &named) == 0 && held.st_dev == named.st_dev
                && held.st_ino == named.st_ino) {
                FFd = fd;
                return true;
            }
            ::close(fd);
        }
    }
    // Removes the lock file and lets the lock go.
    void Release()
    {
        if (FFd < 0)
            return;
        ::unlink(FPath.constData());
        ::close(FFd);
        FFd = -1;
    }

private:
    QByteArray FPath;
    int FFd = -1;
};

// The key of a piece of the folder: its name up to the first dot.
QString PieceKey(const QString &Name)
{
    return Name.section(u'.', 0, 0);
}

void DropKeepFiles(const TKeepFiles &Keep)
{
    QFile::remove(Keep.Record);
    QFile::remove(Keep.Old);
    SyncFolder(InPlaceSaveFolder());
}

// Writes Bytes over the file Target without a temporary file beside it:
//  1. the old content goes to a flushed private copy in the user's state
//     folder (InPlaceSaveFolder), named by a record, so a crash during the
//     write leaves it to be offered back at the next start;
//  2. the new size is reserved on the disk before the file is touched, so
//     a full disk fails here with the file unchanged;
//  3. the text is written, the file cut to its length and flushed;
//  4. only then the copy goes.
// A write that fails after the file was touched puts the old content back
// (it fitted before); the copy stays when even that fails. The result is
// empty on success, otherwise the system's reason.
QString WriteInPlace(const QString &Target, const QByteArray &Bytes)
{
    const QByteArray targetBytes = FileNameBytes(Target);
    const int fd = ::open(targetBytes.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return SystemReason(errno);
    const auto fail = [fd](int Error) {
        ::close(fd);
        return SystemReason(Error);
    };
    // 1. The old content, kept.
    QByteArray old;
    {
        struct stat st;
        if (::fstat(fd, &st) != 0)
            return fail(errno);
        try {
            old.resize(qsizetype(st.st_size));
        } catch (const std::bad_alloc &) {
            return fail(ENOMEM);
        }
        qsizetype got = 0;
        while (got < old.size()) {
            const ssize_t n = ::pread(fd, old.data() + got, size_t(old.size() - got), off_t(got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return fail(errno);
            if (n == 0)
                break;
            got += qsizetype(n);
        }
        old.truncate(got);
    }
    const TKeepFiles keep = KeepFilesFor(targetBytes);
    QString error;
    // The state folder and the program's folder in it may not exist yet.
    QDir().mkpath(QFileInfo(InPlaceSaveFolder().chopped(1)).absolutePath());
    if (!MakeRecoveryFolders(InPlaceSaveFolder(), keep.Old, &error)) {
        ::close(fd);
        return error;
    }
    // Held until the copy went (declared after nothing that outlives it:
    // every return below drops the pieces first).
    TKeyLock lock;
    if (!lock.Take(PieceKey(QFileInfo(keep.Old).fileName()), true)) {
        if (errno != EWOULDBLOCK)
            return fail(errno);
        ::close(fd);
        return QStringLiteral("Another save of this file is under way");
    }
    if (!WriteRecoveryFile(InPlaceSaveFolder(), keep.Old, old, &error)) {
        ::close(fd);
        QFile::remove(keep.Old);
        return error;
    }
    const QByteArray record = "file=" + targetBytes.toHex() + "\nsize=" + QByteArray::number(Bytes.size())
                              + "\nsha256=" + Sha256(Bytes) + "\n";
    if (!WriteRecoveryFile(InPlaceSaveFolder(), keep.Record, record, &error)) {
        ::close(fd);
        DropKeepFiles(keep);
        return error;
    }
    SyncFolder(InPlaceSaveFolder());
    // 2. The new size, reserved. A file system that cannot reserve space
    // ahead is written without the reservation.
    if (Bytes.size() > 0) {
        const int rc = ::posix_fallocate(fd, 0, off_t(Bytes.size()));
        if (rc != 0 && rc != EOPNOTSUPP && rc != EINVAL) {
            ::close(fd);
            DropKeepFiles(keep);
            return SystemReason(rc);
        }
    }
    // 3. The text.
    if (!PWriteAll(fd, Bytes) || ::ftruncate(fd, off_t(Bytes.size())) != 0 || ::fsync(fd) != 0) {
        const int e = errno;
        // The old content fitted before: put it back.
        if (PWriteAll(fd, old) && ::ftruncate(fd, off_t(old.size())) == 0 && ::fsync(fd) == 0)
            DropKeepFiles(keep);
        return fail(e);
    }
    ::close(fd);
    // 4. The copy goes.
    DropKeepFiles(keep);
    return QString();
}

// Writes what Encode produces to FileName, safely (see the header).
// Mode, when not negative, is the mode of the written file (instead of the
// old file's mode, or the default for a new file).
TWriteResult SafeWrite(const QString &FileName, const std::function<TEncodeStatus(const TSink &)> &Encode,
                       int Mode = -1)
{
    TWriteResult result;
    const QString target = ResolveLinks(FileName);
    struct stat old;
    const QByteArray targetBytes = FileNameBytes(target);
    const bool exists = ::stat(targetBytes.constData(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        result.Error = S_ISDIR(old.st_mode) ? SystemReason(EISDIR) : QStringLiteral("Not a regular file");
        return result;
    }
    // A read-only file is not replaced: a rename over it would succeed in a
    // writable folder. A file nobody may write counts as read-only also for
    // the superuser.
    if (exists && (old.st_mode & 0222) == 0) {
        result.Error = SystemReason(EACCES);
        return result;
    }
    if (exists && ::access(targetBytes.constData(), W_OK) != 0) {
        result.Error = SystemReason(errno);
        return result;
    }

    // The text goes to a temporary file beside the target, which then
    // replaces the target in one rename.
    QByteArray tempBytes;
    const int fd = CreateFileBeside(targetBytes, tempBytes);
    const int createError = errno;
    if (fd >= 0) {
        const auto drop = [&](int Error) {
            ::close(fd);
            ::unlink(tempBytes.constData());
            return SystemReason(Error);
        };
        if (exists) {
            // The new file takes the old one's permissions and, where the
            // system allows it, its owner.
            ::fchmod(fd, old.st_mode & 07777);
            if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
                // Only the owner's group may be kept, or nothing: not an error.
                (void)::fchown(fd, uid_t(-1), old.st_gid);
            }
        }
        if (Mode >= 0)
            ::fchmod(fd, mode_t(Mode) & 07777);
        const TEncodeStatus s = Encode([fd](QByteArrayView piece) { return WriteAll(fd, piece); });
        if (s != TEncodeStatus::Done) {
            // The reason of the failed write, before the file goes.
            const int e = errno;
            result.Error = drop(e);
            if (s == TEncodeStatus::CannotEncode)
                result.Error = CannotEncodeReason();
            result.Status = s == TEncodeStatus::CannotEncode ? TWriteStatus::CannotEncode : TWriteStatus::Failed;
            return result;
        }
        if (::fsync(fd) != 0) {
            result.Error = drop(errno);
            return result;
        }
        if (::close(fd) != 0 || ::rename(tempBytes.constData(), targetBytes.constData()) != 0) {
            const int e = errno;
            ::unlink(tempBytes.constData());
            result.Error = SystemReason(e);
            return result;
        }
        // The rename itself reaches the disk with its folder.
        SyncFolder(target.left(target.lastIndexOf(u'/') + 1));
        result.Status = TWriteStatus::Written;
        return result;
    }

    // No temporary file next to the target: a writable file in a folder we
    // may not write to is written in place, once the whole text is encoded.
    const QString folder = target.left(target.lastIndexOf(u'/') + 1);
    if (!exists || ::access(FileNameBytes(folder).constData(), W_OK) == 0) {
        result.Error = SystemReason(createError);
        return result;
    }
    QByteArray all;
    const TEncodeStatus s = Encode([&all](QByteArrayView piece) {
        all.append(piece.data(), piece.size());
        return true;
    });
    if (s == TEncodeStatus::CannotEncode) {
        result.Status = TWriteStatus::CannotEncode;
        result.Error = CannotEncodeReason();
        return result;
    }
    result.Error = WriteInPlace(target, all);
    if (result.Error.isEmpty()) {
        if (Mode >= 0)
            ::chmod(FileNameBytes(target).constData(), mode_t(Mode) & 07777);
        result.Status = TWriteStatus::Written;
        result.InPlace = true;
    }
    return result;
}

bool SameFileName(const QString &A, const QString &B)
{
    return A == B; // file names compare case-sensitively here
}

enum class TSaveStep : uint8_t { Saved, Stopped, Declined, Failed };

QString EncodingDisplayName(const TEncoding *Encoding)
{
    if (!Encoding)
        return QStringLiteral("ANSI");
    switch (EncodingToType(Encoding, 255)) {
    case EncodingAnsi:
        return Encoding == TEncoding::ANSI() ? QStringLiteral("ANSI")
                                             : QStringLiteral("code page %1").arg(Encoding->CodePage());
    case EncodingUtf8Bom:
        return QStringLiteral("UTF-8");
    case EncodingUtf8:
        return QStringLiteral("UTF-8 without BOM");
    case EncodingUtf16LE:
        return QStringLiteral("UTF-16");
    default:
        return QStringLiteral("code page %1").arg(Encoding->CodePage());
    }
}

QString OfferUtf8Question(const TEncoding *Encoding)
{
    return QStringLiteral("The text holds characters that the encoding %1 cannot store.\r\n"
                          "Do you want to save the file as UTF-8 instead?")
        .arg(EncodingDisplayName(Encoding));
}

// Runs a marker refresh and puts the view back where it was when the text
// changed.
template <typename F>
void RefreshMarkers(IDocumentWindow &Window, F &&Refresh)
{
    const TDocumentViewState state = Window.ViewState();
    if (Refresh() > 0)
        Window.RestoreViewState(state);
}

QList<IDocumentWindow *> AllViews(IDocumentWindow &Window)
{
    QList<IDocumentWindow *> views = Window.SharingViews();
    if (!views.contains(&Window))
        views.prepend(&Window);
    return views;
}

// Step 5 of the save: the local write and what follows it.
TSaveStep SaveLocal(IDocumentWindow &Window, const QString &FileName)
{
    TCustomEasyEditSource &source = Window.Source();
    RefreshMarkers(Window, [&] {
        return UpdateIncludedFiles(source, QFileInfo(FileName).absolutePath() + u'/', FileName);
    });
    MakeBackupCopy(FileName);
    const TEncoding *encoding = Window.TextEncoding();
    if (!encoding)
        encoding = EncodingFromType(quint8(DefaultEncoding));
    TWriteResult r = WriteDocumentFile(source.Strings(), FileName, encoding);
    // UTF-8 holds every character but a lone surrogate half: offering it
    // for text it already failed on would only fail again.
    if (r.Status == TWriteStatus::CannotEncode && encoding->CodePage() != 65001) {
        if (DocumentPrompt(TDocPromptKind::Question, OfferUtf8Question(encoding), dpbYes | dpbNo) != dpbYes) {
            DocSetStatusText(NotSavedStatusMessage(), 1);
            return TSaveStep::Declined;
        }
        encoding = NoBOMUtf8Encoding;
        r = WriteDocumentFile(source.Strings(), FileName, encoding);
        if (r.Status == TWriteStatus::Written) {
            SetTextEncodingAllViews(Window, encoding);
            DocShowStatusEncoding(encoding);
        }
    }
    if (r.Status != TWriteStatus::Written) {
        DocumentErrorMessage(CannotSaveFileMessage(r.Error));
        return TSaveStep::Failed;
    }
    DocShowStatusModified(false);
    source.SetJustSaved();
    const QList<IDocumentWindow *> views = AllViews(Window);
    for (IDocumentWindow *view : views)
        view->SetFlagIsDirty(false);
    if (CrashRecovery) {
        const QString recovery = GetRecoveryFileName(Window.FileName(), Window.Caption());
        if (!recovery.isEmpty())
            QFile::remove(recovery);
    }
    for (IDocumentWindow *view : views)
        view->UpdateDocumentPanel(1);
    SetFileAgeAllViews(Window, GetFileAge(FileName));
    const QString oldName = Window.FileName();
    for (IDocumentWindow *view : views) {
        if (view->FileName() != FileName) {
            view->SetFileName(FileName);
            view->SetCaption(FileName);
            view->UpdateDocumentPanel(1);
            UpdateAppTitle();
        }
    }
    UpdatePreviewFile(Window.DocumentObject(), true, oldName);
    if (!SelectedProject.isEmpty())
        QueueSavedFileScan(Window.FileName());
    return TSaveStep::Saved;
}

TSaveStep SaveFileSteps(IDocumentWindow &Window, const QString &FileName, bool WillCloseAfterSave)
{
    QObject *document = Window.DocumentObject();
    RaiseDocumentSignal(QStringLiteral("document_before_save"), document);
    const QString fname = Window.FileName();
    if (SameFileName(FileName, fname) && FileChangedOutside(fname, Window.FileAge(), false)) {
        SetFileAgeAllViews(Window, TFileAge());
        bool stop = OnChanged == 1;
        if (OnChanged == 0)
            stop = DocumentPrompt(TDocPromptKind::Question,
                                  QStringLiteral("Another application has updated file\r\n%1\r\n"
                                                 "Do you want to continue with save?")
                                      .arg(fname),
                                  dpbYes | dpbNo)
                   != dpbYes;
        if (stop) {
            DocSetStatusText(SaveStoppedStatusMessage(), 1);
            return TSaveStep::Stopped;
        }
    }
    RefreshMarkers(Window, [&] { return UpdateDateTimeStamps(Window.Source()); });

    TSaveStep step = TSaveStep::Saved;
    if (IsUntitledName(FileName)) {
        step = Window.SaveFileAs(false) ? TSaveStep::Saved : TSaveStep::Declined;
        if (step != TSaveStep::Saved)
            DocSetStatusText(NotSavedStatusMessage(), 1);
    } else if (IsRemotePath(FileName)) {
        const TEncoding *encoding = Window.TextEncoding();
        if (!encoding)
            encoding = EncodingFromType(quint8(DefaultEncoding));
        // The upload's end marks the document saved, if its window is still
        // there.
        // The window's document object may be the form that owns Window
        // rather than Window itself: the guard watches the object, Window is
        // used while it lives.
        QPointer<QObject> guard(document);
        IDocumentWindow *window = &Window;
        const bool started = SaveTextToFtp(fname, DocumentText(Window.Source().Strings()), encoding,
                                           [guard, window](const QString &) {
                                               if (!guard)
                                                   return;
                                               if (IDocumentWindow *w = window) {
                                                   w->Source().SetJustSaved();
                                                   for (IDocumentWindow *view : AllViews(*w)) {
                                                       view->SetFlagIsDirty(false);
                                                       view->UpdateDocumentPanel(1);
                                                   }
                                               }
                                           });
        if (!started)
            return TSaveStep::Failed;
        if (WillCloseAfterSave)
            Window.SetShouldCloseAfterFtpSave(true);
    } else {
        step = SaveLocal(Window, FileName);
        if (step != TSaveStep::Saved)
            return step;
    }
    Window.RestartSyntaxCheckAfterSave();
    if (step == TSaveStep::Saved)
        RaiseDocumentSignal(QStringLiteral("document_after_save"), document);
    return step;
}

} // namespace

TWriteResult WriteDocumentFile(const TEasyStrings &Lines, const QString &FileName, const TEncoding *Encoding)
{
    if (!Encoding) {
        TWriteResult r;
        r.Error = QStringLiteral("no encoding");
        return r;
    }
    return SafeWrite(FileName, [&](const TSink &sink) { return EncodeLines(Lines, Encoding, sink); });
}

TWriteResult WriteDocumentText(const QString &Text, const QString &FileName, const TEncoding *Encoding)
{
    if (!Encoding) {
        TWriteResult r;
        r.Error = QStringLiteral("no encoding");
        return r;
    }
    return SafeWrite(FileName, [&](const TSink &sink) { return EncodeText(Text, Encoding, sink); });
}

QString CannotSaveFileMessage()
{
    return QStringLiteral("The file can not be saved.\r\n\r\nPossible reasons:\r\n"
                          "* File is locked by some other application or background service\r\n"
                          "* File is read-only\r\n"
                          "* The drive is full or write-protected");
}

QString CannotSaveFileMessage(const QString &Reason)
{
    if (Reason.isEmpty())
        return CannotSaveFileMessage();
    return CannotSaveFileMessage() + QStringLiteral("\r\n\r\nThe system reported: %1").arg(Reason);
}

QString InPlaceSaveFolder()
{
    QString f = GetRecoveryFolder();
    while (f.endsWith(u'/'))
        f.chop(1);
    return QFileInfo(f).absolutePath() + QStringLiteral("/SavesInPlace/");
}

QList<TInterruptedSave> InterruptedSaves()
{
    QList<TInterruptedSave> out;
    const QDir folder(InPlaceSaveFolder());
    // Each key's lock is taken before its pieces are looked at: a key whose
    // lock a live process holds (a save of this or another instance under
    // way) is left alone, neither offered nor cleared.
    std::map<QString, std::unique_ptr<TKeyLock>> locks;
    QSet<QString> busy;
    const QStringList entries = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &entry : entries) {
        const QString key = PieceKey(entry);
        if (locks.count(key) || busy.contains(key))
            continue;
        auto lock = std::make_unique<TKeyLock>();
        if (lock->Take(key, false))
            locks.emplace(key, std::move(lock));
        else if (errno == EWOULDBLOCK)
            busy << key;
        else
            locks.emplace(key, nullptr); // no lock can be had in this folder: looked at unlocked
    }
    const auto free = [&](const QString &Name) { return locks.count(PieceKey(Name)) > 0; };
    for (const QString &entry : entries) {
        if (!entry.endsWith(QLatin1String(".save")) || !free(entry))
            continue;
        TInterruptedSave save;
        save.Record = folder.filePath(entry);
        save.OldCopy = save.Record.chopped(5) + QStringLiteral(".old");
        QFile record(save.Record);
        if (!record.open(QIODevice::ReadOnly))
            continue;
        QByteArray name, hash;
        qint64 size = -1;
        for (const QByteArray &line : record.readAll().split('\n')) {
            if (line.startsWith("file="))
                name = QByteArray::fromHex(line.mid(5));
            else if (line.startsWith("size="))
                size = line.mid(5).toLongLong();
            else if (line.startsWith("sha256="))
                hash = line.mid(7);
        }
        if (name.isEmpty() || !QFileInfo::exists(save.OldCopy)) {
            // A record without its copy keeps nothing: it goes.
            record.close();
            QFile::remove(save.Record);
            continue;
        }
        save.FileName = FileNameFromBytes(name);
        QByteArray now;
        if (FileFacts(save.FileName).Size == size && ReadWholeFile(save.FileName, now))
            save.Finished = Sha256(now) == hash;
        out << save;
    }
    // What no record names was left by a kill before the record was
    // written (the file was not touched yet): a copy, or a copy's or a
    // record's temporary. Kept, each would hold a private copy of a file
    // for good; it goes. The locks taken here go as they are let go.
    QSet<QString> named;
    for (const TInterruptedSave &save : std::as_const(out))
        named << QFileInfo(save.Record).fileName() << QFileInfo(save.OldCopy).fileName();
    bool cleared = false;
    for (const QString &entry : entries)
        if (free(entry) && !named.contains(entry) && !entry.endsWith(QLatin1String(".lock")))
            cleared = QFile::remove(folder.filePath(entry)) || cleared;
    cleared = cleared || !locks.empty();
    locks.clear();
    if (cleared)
        SyncFolder(InPlaceSaveFolder());
    return out;
}

void DropInterruptedSave(const TInterruptedSave &Save)
{
    // Not while a save of the same file (another instance's) is under way.
    TKeyLock lock;
    if (!lock.Take(PieceKey(QFileInfo(Save.Record).fileName()), false))
        return;
    QFile::remove(Save.Record);
    QFile::remove(Save.OldCopy);
    lock.Release();
    SyncFolder(InPlaceSaveFolder());
}

QString BackupCopyName(const QString &FileName)
{
    if (!BackupDir.isEmpty() && QFileInfo(BackupDir).isDir())
        return IncludeTrailingSlash(BackupDir) + BackupSubfolderForFile(FileName) + PathFileName(FileName);
    return FileName + QStringLiteral(".bak");
}

// Creates the missing folders of Folder, each private (0700); folders that
// exist keep their mode.
bool ForcePrivateFolders(const QString &Folder)
{
    QStringList missing;
    QString f = QDir::cleanPath(QFileInfo(Folder).absoluteFilePath());
    while (!QFileInfo::exists(f)) {
        missing.prepend(f);
        const QString up = QFileInfo(f).absolutePath();
        if (up == f)
            break;
        f = up;
    }
    for (const QString &m : std::as_const(missing))
        if (::mkdir(FileNameBytes(m).constData(), 0700) != 0 && errno != EEXIST)
            return false;
    return QFileInfo(Folder).isDir();
}

bool MakeBackupCopy(const QString &FileName)
{
    if (!Backups || !IsRegularFilePath(FileName))
        return false;
    struct stat st;
    QByteArray bytes;
    if (!ReadWholeFile(FileName, bytes, &st))
        return false;
    const QString copy = BackupCopyName(FileName);
    // A mirror folder below the backup folder shows the file's path: it is
    // private, and the copy takes the file's own permissions.
    if (!ForcePrivateFolders(QFileInfo(copy).absolutePath()))
        return false;
    const TWriteResult r = SafeWrite(
        copy, [&bytes](const TSink &sink) { return sink(bytes) ? TEncodeStatus::Done : TEncodeStatus::SinkFailed; },
        int(st.st_mode & 07777));
    return r.Status == TWriteStatus::Written;
}

QString NotSavedStatusMessage()
{
    return QStringLiteral("The file was not saved.");
}

QString SaveStoppedStatusMessage()
{
    return QStringLiteral("The file was not saved: another application has updated it.");
}

bool SaveFile(IDocumentWindow &Window, const QString &FileName, bool WillCloseAfterSave)
{
    return SaveFileSteps(Window, FileName, WillCloseAfterSave) == TSaveStep::Saved;
}

TSaveAsOutcome SaveFileUnderChosenName(IDocumentWindow &Window, const QString &ChosenName, int EncodingType,
                                       IDocumentWindow *Other, const std::function<void()> &CloseOther)
{
    const QString chosen = ChosenName.trimmed();
    if (Other == &Window || (Other && &Other->Source() == &Window.Source()))
        Other = nullptr;
    if (Other && Other->Source().Modified()) {
        const QString question = QStringLiteral("File %1 is already open and has unsaved changes. "
                                                "Do you want to replace it?")
                                     .arg(QFileInfo(chosen).fileName());
        if (DocumentPrompt(TDocPromptKind::Information, question, dpbOk | dpbCancel) != dpbOk)
            return TSaveAsOutcome::Cancelled;
    }
    const TEncoding *oldEncoding = Window.TextEncoding();
    SetTextEncodingAllViews(Window, EncodingFromType(quint8(EncodingType)));
    const TSaveStep step = SaveFileSteps(Window, chosen, false);
    if (step != TSaveStep::Saved) {
        // The document keeps its encoding unless the user took UTF-8 for a
        // write that then failed: nothing was written either way.
        SetTextEncodingAllViews(Window, oldEncoding);
        return step == TSaveStep::Failed ? TSaveAsOutcome::Failed : TSaveAsOutcome::NotSaved;
    }
    if (Other) {
        Other->Source().SetModified(false);
        if (CloseOther)
            CloseOther();
    }
    const QList<IDocumentWindow *> views = AllViews(Window);
    for (IDocumentWindow *view : views)
        view->InitDocType(false);
    Window.Source().SetJustSaved();
    for (IDocumentWindow *view : views) {
        view->SetCaption(view->FileName());
        view->UpdateDocumentPanel(1);
    }
    AddToRecentLists(Window.FileName(), OpenFromListMaxSaveAs);
    UpdateAppTitle();
    DocShowStatusEncoding(Window.TextEncoding());
    ReloadMarkupData(-1);
    InvokeCodeFeatures(cfInspector | cfExplorer | cfMarkup | cfObjects | cfCssToolbar);
    RefreshFilePanel();
    return TSaveAsOutcome::Saved;
}

QString SaveAsDialogTitle(const QString &Caption)
{
    return QStringLiteral("Save %1 As").arg(DisplayPathName(Caption));
}

void SetFileAgeAllViews(IDocumentWindow &Window, const TFileAge &Age)
{
    for (IDocumentWindow *view : AllViews(Window))
        view->SetFileAge(Age);
}

void SetTextEncodingAllViews(IDocumentWindow &Window, const TEncoding *Encoding)
{
    for (IDocumentWindow *view : AllViews(Window))
        view->SetTextEncoding(Encoding);
}

bool ChangeDocumentEncoding(IDocumentWindow &Window, const TEncoding *Encoding)
{
    if (!Encoding || Window.TextEncoding() == Encoding)
        return false;
    SetTextEncodingAllViews(Window, Encoding);
    Window.Source().SetModified(true);
    DocShowStatusModified(true);
    for (IDocumentWindow *view : AllViews(Window)) {
        view->SetFlagIsDirty(true);
        view->UpdateDocumentPanel(1);
    }
    DocShowStatusEncoding(Encoding);
    return true;
}
