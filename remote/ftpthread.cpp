/*
 * Runs remote file commands over FTP or SFTP on a detached worker thread that the owner drives by
 * posting commands. Each public command method stores its arguments in m_pending under m_lock and
 * wakes Loop, which copies them into m_args and runs the matching Do* method through Dispatch.
 * Results reach the owner as events on the worker object's own thread: Raise blocks until the
 * handler returns, so handlers can send answers back, while RaiseLater queues progress and item
 * events. Batches set m_veryBusy, which silences per-item events, caches folder listings and makes
 * a failed transfer stop the rest. A global registry lets AbortAllFtpThreads stop every live
 * worker at shut-down.
 */
#include "ftpthread.h"

#include "constants.h"
#include "ftplog.h"
#include "ftpsession.h"
#include "netsocket.h"
#include "remotepaths.h"
#include "sftpsession.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QMetaObject>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <set>

#include <csignal>
#include <pthread.h>
#include <unistd.h>

namespace {

// Guards g_workers, the workers whose Loop has not finished its clean-up: Start adds to it, the
// end of Loop removes from it, and AbortAllFtpThreads and RunningFtpThreadCount read it.
std::mutex g_workersLock;
std::set<TFtpThread *> g_workers;

// The extensions sent in ASCII mode until SetAsciiExts replaces them; the constructor copies this
// into m_asciiExts.
const char *const kDefaultAsciiExts = "ASP,CFM,CGI,CSS,HTM,HTML,INC,INI,JS,JSP,PHP,PL,TXT,VBS,WML,XML,XSL,XSLT";

// An invalid date, as when no remote entry was found, gives empty text rather than a formatted
// invalid value.
QString DateText(const QDateTime &D)
{
    if (!D.isValid())
        return QString();
    return QLocale::system().toString(D, QLocale::ShortFormat);
}

// A steady clock, so changes to the wall clock do not disturb the progress throttle or the idle
// time that leads to keep-alives.
qint64 NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Used to compare folders, so that "/www" and "/www/" count as equal.
QString WithSlash(const QString &S)
{
    return S.endsWith(u'/') ? S : S + u'/';
}

// Strips every trailing slash but keeps one character, so "/a//" becomes "/a" and "/" stays "/".
QString NoTrailingSlash(const QString &S)
{
    QString r = S;
    while (r.size() > 1 && r.endsWith(u'/'))
        r.chop(1);
    return r;
}

// The text after the last '/': "/pub/x.txt" gives "x.txt", a name without a slash comes back
// whole, and "/pub/" gives an empty name, which is why callers strip trailing slashes first.
QString RemoteBaseName(const QString &Path)
{
    const qsizetype p = Path.lastIndexOf(u'/');
    return p >= 0 ? Path.mid(p + 1) : Path;
}

} // namespace

// The abort signal exists from construction, so Abort can be called before Start; Loop hands the
// same signal to both sessions.
TFtpThread::TFtpThread()
    : m_abort(std::make_unique<TAbortSignal>()), m_asciiExts(QString::fromLatin1(kDefaultAsciiExts))
{
}

// A std::thread destroyed while still joinable would end the program; detaching here avoids that.
TFtpThread::~TFtpThread()
{
    if (m_thread.joinable())
        m_thread.detach();
}

// Registered before the thread starts, so AbortAllFtpThreads and RunningFtpThreadCount see the
// worker even before Loop runs.
void TFtpThread::Start()
{
    {
        std::lock_guard<std::mutex> g(g_workersLock);
        g_workers.insert(this);
    }
    // The thread is detached and never joined; its end shows only through removal from g_workers,
    // m_finished and OnTerminate.
    m_thread = std::thread([this] { Loop(); });
    m_thread.detach();
}

// After this no new event reaches the owner: Raise, RaiseLater and Notify return at once, and
// calls already queued test m_doEvents again when they run.
void TFtpThread::Detach()
{
    m_doEvents = false;
}

// Loop tests m_terminated only between commands, so a running transfer continues; Abort is what
// interrupts one.
void TFtpThread::Terminate()
{
    m_terminated = true;
    m_wake.notify_all();
}

// ---------------------------------------------------------------- properties

bool TFtpThread::Connected() const
{
    // An atomic flag read without m_lock; Loop sets it after each command, and error paths clear
    // it when they find the connection lost.
    return m_connected.load();
}

QString TFtpThread::CurrentDirectory() const
{
    // Each accessor copies under m_lock because the worker writes these fields while the owner
    // reads them.
    std::lock_guard<std::mutex> g(m_lock);
    return FCurrentDir;
}

QString TFtpThread::Url() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return RemoteUrl(m_connection, FCurrentDir);
}

TFtpConnectionData TFtpThread::Connection() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_connection;
}

// Takes effect on the next connect: DoConnect copies m_connection, and Post reads its server type
// when fcConnect is posted.
void TFtpThread::SetConnection(const TFtpConnectionData &Value)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_connection = Value;
}

TFtpConnectionSettings TFtpThread::ConnectionSettings() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_settings;
}

void TFtpThread::SetConnectionSettings(const TFtpConnectionSettings &Value)
{
    std::lock_guard<std::mutex> g(m_lock);
    // Its ListFilter is read again for every listing, so a change applies to the next one.
    m_settings = Value;
}

QString TFtpThread::AsciiExts() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_asciiExts;
}

void TFtpThread::SetAsciiExts(const QString &Value)
{
    std::lock_guard<std::mutex> g(m_lock);
    // An empty list makes transfers use TransferMode instead of choosing by extension.
    m_asciiExts = Value;
}

TFtpTransferMode TFtpThread::TransferMode() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_transferMode;
}

void TFtpThread::SetTransferMode(TFtpTransferMode Value)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_transferMode = Value;
}

QString TFtpThread::InitialDirectory() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_initialDir;
}

void TFtpThread::SetInitialDirectory(const QString &Value)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_initialDir = Value;
}

TFtpCommand TFtpThread::PendingCommand() const
{
    std::lock_guard<std::mutex> g(m_lock);
    // The command posted and not yet taken by Loop; fcNone once Loop took it or Abort cleared it.
    return m_command;
}

// ------------------------------------------------------------------ commands

void TFtpThread::Post(TFtpCommand Command, const std::function<void(TArgs &)> &Store, bool Busy)
{
    {
        std::lock_guard<std::mutex> g(m_lock);
        // Busy commands are dropped, not queued, while a batch runs; the caller gets no sign of
        // it.
        if (Busy && m_veryBusy)
            return;
        // Arguments go to m_pending rather than m_args, so a command running on the worker keeps
        // its own arguments while the next one is posted.
        if (Store)
            Store(m_pending);
        // One slot only: a second Post before Loop wakes replaces the first command, keeping
        // whatever arguments the second Store did not overwrite.
        m_command = Command;
        // The session that Session() picks follows the connection data as soon as a connect is
        // posted; DoConnect sets it again from its snapshot.
        if (Command == fcConnect)
            m_serverType = m_connection.ServerType;
    }
    // Wakes Loop before its 70 ms wait ends.
    m_wake.notify_all();
}

void TFtpThread::Connect() { Post(fcConnect, nullptr); }
void TFtpThread::Disconnect() { Post(fcDisconnect, nullptr); }
void TFtpThread::List() { Post(fcList, nullptr); }

void TFtpThread::ChangeDir(const QString &DirName)
{
    // Capturing by reference works because Post calls Store before it returns.
    Post(fcChangeDir, [&](TArgs &a) { a.ChangeDir = DirName; });
}

void TFtpThread::MakeDir(const QString &DirName)
{
    Post(fcMakeDir, [&](TArgs &a) { a.MakeDir = DirName; });
}

void TFtpThread::PutFilesAndDirs(const QStringList &LocalNames, const QStringList &RemoteNames, bool SafeMode)
{
    Post(fcPutFilesAndDirs, [&](TArgs &a) {
        a.FilesLocal = LocalNames;
        a.FilesRemote = RemoteNames;
        // m_safeMode lives outside TArgs, so it stays in force for later uploads until the next
        // PutFile or PutFilesAndDirs sets it.
        m_safeMode = SafeMode;
    }, true);
}

void TFtpThread::GetFilesAndDirs(const QStringList &LocalNames, const QStringList &RemoteNames)
{
    Post(fcGetFilesAndDirs, [&](TArgs &a) {
        a.FilesLocal = LocalNames;
        a.FilesRemote = RemoteNames;
    }, true);
}

void TFtpThread::GetFilesAndDirsFromFolder(const QStringList &LocalNames, const QStringList &RemoteNames, const QString &Dir)
{
    Post(fcGetFilesAndDirsFromFolder, [&](TArgs &a) {
        a.FilesLocal = LocalNames;
        a.FilesRemote = RemoteNames;
        // The folder to enter before downloading; DoGetFilesAndDirsFromFolder returns to the
        // previous folder afterwards.
        a.DownloadDir = Dir;
    }, true);
}

void TFtpThread::RemoveDir(const QString &DirName)
{
    Post(fcRemoveDir, [&](TArgs &a) { a.RemoveDir = DirName; });
}

void TFtpThread::RemoveDirs(const QStringList &DirNames)
{
    // Remote folder names travel in FilesLocal; DoRemoveDirs reads them from there.
    Post(fcRemoveDirs, [&](TArgs &a) { a.FilesLocal = DirNames; }, true);
}

void TFtpThread::Rename(const QString &SourceName, const QString &DestName)
{
    Post(fcRename, [&](TArgs &a) {
        a.RenameSource = SourceName;
        a.RenameDest = DestName;
    });
}

void TFtpThread::RenameCustomDir(const QString &ParentDir, const QString &SourceName, const QString &DestName)
{
    Post(fcRenameCustomDir, [&](TArgs &a) {
        a.RenameParentDir = ParentDir;
        a.RenameSource = SourceName;
        a.RenameDest = DestName;
    });
}

void TFtpThread::DeleteFile(const QString &FileName)
{
    Post(fcDeleteFile, [&](TArgs &a) { a.Delete = FileName; });
}

void TFtpThread::DeleteFiles(const QStringList &FileNames)
{
    Post(fcDeleteFiles, [&](TArgs &a) { a.FilesRemote = FileNames; }, true);
}

void TFtpThread::DeleteFilesAndDirs(const QStringList &FileNames, const QStringList &DirNames)
{
    Post(fcDeleteFilesAndDirs, [&](TArgs &a) {
        a.FilesRemote = FileNames;
        // Folders travel in FilesLocal; Dispatch deletes the files first, then removes the
        // folders.
        a.FilesLocal = DirNames;
    }, true);
}

void TFtpThread::MoveFilesAndDirs(const QStringList &FileNames, const QStringList &DirNames, const QString &TargetDir,
                                  const QString &ParentDir)
{
    Post(fcMoveFilesAndDirs, [&](TArgs &a) {
        a.FilesRemote = FileNames;
        a.FilesLocal = DirNames;
        // The moved names keep their base names under TargetDir; ParentDir is the folder the names
        // are relative to.
        a.MoveDest = TargetDir;
        a.MoveParentDir = ParentDir;
    }, true);
}

void TFtpThread::GetFile(const QString &LocalName, const QString &RemoteName)
{
    Post(fcGetFile, [&](TArgs &a) {
        a.GetFileLocal = LocalName;
        a.GetFileRemote = RemoteName;
    }, true);
}

void TFtpThread::GetFiles(const QStringList &LocalNames, const QStringList &RemoteNames)
{
    Post(fcGetFiles, [&](TArgs &a) {
        a.FilesLocal = LocalNames;
        a.FilesRemote = RemoteNames;
    }, true);
}

void TFtpThread::PutFile(const QString &LocalName, const QString &RemoteName, bool SafeMode)
{
    Post(fcPutFile, [&](TArgs &a) {
        a.PutFileLocal = LocalName;
        a.PutFileRemote = RemoteName;
        m_safeMode = SafeMode;
    }, true);
}

void TFtpThread::PutFiles(const QStringList &LocalNames, const QStringList &RemoteNames)
{
    Post(fcPutFiles, [&](TArgs &a) {
        a.FilesLocal = LocalNames;
        a.FilesRemote = RemoteNames;
    }, true);
}

void TFtpThread::GetAndPutFile(const QString &LocalName, const QString &RemoteNameSource, const QString &RemoteFileTarget)
{
    Post(fcGetAndPutFile, [&](TArgs &a) {
        a.GetFileRemote = RemoteNameSource;
        a.GetFileLocal = LocalName;
        // One local file serves both halves: it is downloaded from the source and then uploaded to
        // the target.
        a.PutFileLocal = LocalName;
        a.PutFileRemote = RemoteFileTarget;
    }, true);
}

void TFtpThread::Chmod(const QString &RemoteName, int ChmodValue, bool ChmodRecursively)
{
    Post(fcChmod, [&](TArgs &a) {
        a.ChmodFile = RemoteName;
        // DoChmod rejects a value that ModeToPermissionBits does not accept before sending
        // anything.
        a.ChmodValue = ChmodValue;
        a.ChmodRecursively = ChmodRecursively;
    }, true);
}

void TFtpThread::Chmods(const QStringList &RemoteNames, int ChmodValue, bool ChmodRecursively)
{
    Post(fcChmods, [&](TArgs &a) {
        a.FilesRemote = RemoteNames;
        a.ChmodValue = ChmodValue;
        a.ChmodRecursively = ChmodRecursively;
    }, true);
}

void TFtpThread::Abort()
{
    {
        std::lock_guard<std::mutex> g(m_lock);
        // Clears a command not yet taken, so it does not run after the abort.
        m_command = fcNone;
    }
    // Makes errors read "Operation aborted." and tells Loop to drop the connection afterwards,
    // since an interrupted command leaves it in an unknown state.
    m_userAbort = true;
    // The sessions hold this same signal, so a transfer in progress sees it; Loop clears both
    // flags before the next command.
    m_abort->Set();
}

// -------------------------------------------------------------------- events

void TFtpThread::ItemDone(const QString &Remote, bool Upload)
{
    if (!FOnItemDone)
        return;
    // Within a batch the name reported is the batch's item name, which for downloads is the local
    // name, rather than Remote.
    const QString name = m_veryBusy && !m_itemName.isEmpty() ? m_itemName : Remote;
    // Queued, so the transfer does not wait for the owner's handler.
    RaiseLater([this, name, Upload] {
        if (FOnItemDone)
            FOnItemDone(this, name, Upload);
    });
}

void TFtpThread::RaiseLater(std::function<void()> Call)
{
    if (!m_doEvents)
        return;
    // On the owner's thread the call runs at once, in order with the code that raised it.
    if (QThread::currentThread() == thread()) {
        Call();
        return;
    }
    // Queued behind the events raised before it and ahead of those after it.
    QMetaObject::invokeMethod(this, [this, Call = std::move(Call)] {
        // Tested again because Detach may come between queuing and running.
        if (m_doEvents)
            Call();
    }, Qt::QueuedConnection);
}

void TFtpThread::Raise(const std::function<void()> &Call)
{
    // Blocking: the worker waits until the owner's handler returns, which lets handlers answer
    // through references, such as overwrite, certificate and host-key decisions.
    if (!m_doEvents)
        return;
    // On the object's own thread a blocking queued call would deadlock, so it is called directly.
    if (QThread::currentThread() == thread()) {
        Call();
        return;
    }
    // Capturing Call by reference holds up because the worker stays blocked until the call is
    // done; if Detach comes first, the call is skipped and any answer keeps its default.
    QMetaObject::invokeMethod(this, [this, &Call] {
        if (m_doEvents)
            Call();
    }, Qt::BlockingQueuedConnection);
}

void TFtpThread::Notify(const TNotifyEvent &Event)
{
    // Every Notify is blocking, so the worker waits for each event handler before going on.
    if (!m_doEvents || !Event)
        return;
    Raise([this, &Event] {
        if (Event)
            Event(this);
    });
}

void TFtpThread::ReportError(TFtpError Kind, const QString &Message)
{
    // In batches begun with de-duplication (deletes, folder removals, moves) an error equal in
    // kind and text to the last one is not shown again, so fifty refused deletes give one message.
    if (m_skipEqualErrors && Kind == m_lastErrorCode && Message == m_lastErrorMsg)
        return;
    // Stored even outside such batches; BeginBatch with de-duplication clears the text so the
    // batch's first error always shows.
    m_lastErrorCode = Kind;
    m_lastErrorMsg = Message;
    // Logged before the owner sees it, and even when no handler is set.
    if (m_logOpen)
        LogLine(QStringLiteral("ERROR: ") + Message);
    if (!FOnError)
        return;
    // Kind and Message are captured by reference, which holds because Raise blocks until the
    // handler returns.
    Raise([&] {
        if (FOnError)
            FOnError(this, Kind, Message);
    });
}

void TFtpThread::ReportError(const ERemoteError &Error, const QString &Prefix)
{
    // Any abort shows one fixed text; with a prefix it reads, for example, "Failed to delete file.
    // Operation aborted."
    QString msg = m_userAbort || Error.Aborted ? QStringLiteral("Operation aborted.") : Error.Message;
    if (!Prefix.isEmpty())
        msg = Prefix + u' ' + msg;
    ReportError(Error.Kind, msg);
    // A connection that was open and is lost now: the owner learns it.
    if (m_connected && Session() && !Session()->IsConnected()) {
        m_connected = false;
        Notify(FOnDisconnected);
    }
}

void TFtpThread::ProgressNow()
{
    if (!FOnProgress)
        return;
    // The time of this event is what Progress measures its 50 ms gap from.
    m_lastProgressMs = NowMs();
    // A snapshot, so the queued event shows the state at this moment, not when the owner gets to
    // it.
    const qint64 wt = m_workTotal, wd = m_workDone, it = m_itemsTotal, id = m_itemsDone;
    const QString name = m_itemName;
    const TFtpInfoType info = m_infoType;
    // Queued, not blocking, so the transfer never waits for the display.
    RaiseLater([this, wt, wd, it, id, name, info] {
        if (FOnProgress)
            FOnProgress(this, wt, wd, it, id, name, info);
    });
}

void TFtpThread::Progress()
{
    // At most 20 events a second, and always the last one of a transfer.
    const qint64 now = NowMs();
    // A transfer sets m_lastProgressMs to -1, which forces its first event; after that, 4096 bytes
    // done 30 ms after the last event raises nothing, while the same at 50 ms does.
    if (m_workDone >= m_workTotal || m_lastProgressMs < 0 || now - m_lastProgressMs >= 50)
        ProgressNow();
}

// ---------------------------------------------------------------------- loop

bool TFtpThread::Sftp() const
{
    // m_serverType is set when a connect is posted and again in DoConnect; it picks which session
    // Session() returns.
    return m_serverType == fstSFTP;
}

TRemoteSession *TFtpThread::Session()
{
    // Null before Loop makes the sessions and after it frees them.
    return Sftp() ? m_sftp.get() : m_ftp.get();
}

bool TFtpThread::IsSessionOpen() const
{
    // The same choice as Session(), for const use, and false when the session does not exist.
    const TRemoteSession *s = Sftp() ? m_sftp.get() : m_ftp.get();
    return s && s->IsConnected();
}

void TFtpThread::Loop()
{
    // A peer that closes while we write must give an error, not end the
    // program: SIGPIPE is blocked on this thread (TLS writes use write()).
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    // The mask applies to this thread only.
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    // Both sessions are made on the worker thread and share the abort signal, so an Abort from the
    // owner's thread reaches whichever one is working.
    m_ftp = std::make_unique<TFtpSession>(m_abort.get());
    m_sftp = MakeSftpSession(m_abort.get());
    // Both sessions get the same handlers because the server type can change from one connection
    // to the next.
    for (TRemoteSession *s : {m_ftp.get(), m_sftp.get()}) {
        // m_lockProgress is set while FindEntry lists a folder, so a listing's bytes do not show
        // as the transfer's progress.
        s->Events.Work = [this](qint64 Done) {
            m_workDone = Done;
            if (!m_lockProgress)
                Progress();
        };
        // Without a handler, or once events are detached, accept stays false and the certificate
        // is refused.
        s->Events.UntrustedCertificate = [this](const TTlsPeer &Peer) {
            TFtpConnectionData c = Connection();
            bool accept = false;
            if (FOnCertificate && m_doEvents) {
                Raise([&] {
                    if (FOnCertificate)
                        FOnCertificate(this, c.Server, Peer.Sha256, Peer.Problem, accept);
                });
            }
            // The accepted fingerprint goes into m_connection, so Connection() hands it back to
            // the owner after connecting.
            if (accept) {
                std::lock_guard<std::mutex> g(m_lock);
                m_connection.CertSha256 = Peer.Sha256;
            }
            return accept;
        };
        s->Events.HostKey = [this](const QString &Sha256, bool Changed, const QString &) {
            // A host key that changed is refused without asking; only a key not seen before is put
            // to the handler.
            if (Changed)
                return false;
            bool accept = false;
            const QString host = Connection().Server;
            if (FOnHostKey && m_doEvents)
                Raise([&] {
                    if (FOnHostKey)
                        FOnHostKey(this, host, Sha256, accept);
                });
            return accept;
        };
        s->Events.Log = [this](const QString &Line) {
            // Only the SFTP session's lines go to the log; DoConnect opens the log only for SFTP.
            if (m_logOpen && Sftp())
                LogLine(Line);
        };
    }
    // Milliseconds spent waiting with no command since the last command or keep-alive.
    qint64 idle = 0;
    // The first keep-alive comes after 30 s of idleness; later ones use a random interval.
    qint64 interval = 30000;
    while (!m_terminated) {
        TFtpCommand cmd = fcNone;
        {
            std::unique_lock<std::mutex> g(m_lock);
            const qint64 before = NowMs();
            // Waits at most 70 ms, so idle time is counted and m_terminated is checked even when
            // nothing wakes the loop.
            m_wake.wait_for(g, std::chrono::milliseconds(70), [this] { return m_command != fcNone || m_terminated; });
            // Only time spent waiting counts; time inside commands is not idle.
            idle += std::max<qint64>(NowMs() - before, 0);
            if (m_terminated)
                break;
            // Taken and cleared under the lock so each posted command runs once, and its arguments
            // are copied while no Post can change them.
            cmd = m_command;
            m_command = fcNone;
            if (cmd != fcNone)
                m_args = m_pending;
        }
        if (cmd != fcNone) {
            Notify(FOnBusy);
            // Any command restarts the keep-alive wait at 30 s.
            idle = 0;
            interval = 30000;
        } else if (idle > interval) {
            cmd = fcKeepAlive;
            idle = 0;
            // bounded(20) gives 0 to 19, so the next keep-alive comes after 20 to 39 s of
            // idleness, for example 27000 ms for 7.
            interval = 20000 + 1000 * QRandomGenerator::global()->bounded(20);
        }
        if (cmd == fcNone)
            continue;
        // A "for all" answer to the overwrite question lasts for one command only.
        m_forAll = false;
        // Cleared before each command, so an abort of an earlier command cannot stop this one.
        m_userAbort = false;
        m_abort->Clear();
        Dispatch(cmd);
        if (m_userAbort && IsSessionOpen()) {
            // An aborted command leaves the connection in an unknown state.
            DoDisconnect();
            Notify(FOnDisconnected);
        }
        // Taken from the session itself after every command, whatever the command reported.
        m_connected = IsSessionOpen();
        // Keep-alives stay silent; every other command that leaves a connection open raises Ready.
        if (cmd != fcDisconnect && cmd != fcKeepAlive && IsSessionOpen())
            Notify(FOnReady);
        if (cmd == fcDisconnect && !IsSessionOpen())
            Notify(FOnDisconnected);
    }
    // After termination both sessions are dropped and freed on the thread that made them.
    if (m_ftp)
        m_ftp->Drop();
    if (m_sftp)
        m_sftp->Drop();
    CloseLog();
    m_connected = false;
    m_ftp.reset();
    m_sftp.reset();
    {
        // Removed before m_finished is set, so RunningFtpThreadCount reaches zero only after the
        // sessions and log are closed.
        std::lock_guard<std::mutex> g(g_workersLock);
        g_workers.erase(this);
    }
    m_finished = true;
    // OnTerminate and the deletion run on the object's own thread after the loop has ended; the
    // worker must not be used once deleteLater has run.
    QMetaObject::invokeMethod(this, [this] {
        if (OnTerminate)
            OnTerminate(this);
        deleteLater();
    }, Qt::QueuedConnection);
}

void TFtpThread::Dispatch(TFtpCommand Command)
{
    switch (Command) {
    case fcNone:
        break;
    case fcConnect:
        DoConnect();
        break;
    case fcDisconnect:
        DoDisconnect();
        break;
    case fcList:
        DoList();
        break;
    case fcChangeDir:
        // A refresh is asked when the change failed or when DoChangeDir did not list the new
        // folder itself.
        if (!DoChangeDir(m_args.ChangeDir, FAutoList) || !FAutoList)
            Notify(FOnNeedRefresh);
        break;
    case fcMakeDir:
        DoMakeDir();
        break;
    case fcPutFilesAndDirs:
        DoPutFilesAndDirs();
        break;
    case fcGetFilesAndDirs:
        DoGetFilesAndDirs();
        break;
    case fcGetFilesAndDirsFromFolder:
        DoGetFilesAndDirsFromFolder();
        break;
    case fcRemoveDir:
        DoRemoveDir(m_args.RemoveDir);
        // Asked even when the removal failed, since part of the tree may already be gone.
        Notify(FOnNeedRefresh);
        break;
    case fcRemoveDirs:
        DoRemoveDirs();
        break;
    case fcRename:
        DoRename();
        break;
    case fcRenameCustomDir:
        DoRenameCustomDir();
        break;
    case fcDeleteFile:
        DoDeleteFile(m_args.Delete);
        break;
    case fcDeleteFiles:
        DoDeleteFiles();
        break;
    case fcDeleteFilesAndDirs:
        DoDeleteFiles();
        // Cleared between the halves, so the folders are still removed after the file loop stopped
        // on the abort signal.
        m_abort->Clear();
        DoRemoveDirs();
        break;
    case fcMoveFilesAndDirs:
        DoMoveFilesAndDirs();
        break;
    case fcGetFile:
        DoGetFile(m_args.GetFileLocal, m_args.GetFileRemote);
        break;
    case fcGetFiles:
        DoGetFiles();
        break;
    case fcPutFile:
        DoPutFile(m_args.PutFileLocal, m_args.PutFileRemote);
        break;
    case fcPutFiles:
        DoPutFiles();
        break;
    case fcGetAndPutFile:
        DoGetFile(m_args.GetFileLocal, m_args.GetFileRemote);
        // The upload is skipped when the download set the abort signal.
        if (!m_abort->IsSet())
            DoPutFile(m_args.PutFileLocal, m_args.PutFileRemote);
        break;
    case fcChmod:
        DoChmod(m_args.ChmodFile);
        break;
    case fcChmods:
        DoChmods();
        break;
    case fcKeepAlive:
        DoKeepAlive();
        break;
    }
}

// ------------------------------------------------------------------- the log

void TFtpThread::LogLine(const QString &Text)
{
    // Callers check m_logOpen first; OpenLog writes its header only after setting it.
    WriteLogLine(m_logFd, Text);
}

void TFtpThread::OpenLog()
{
    // One log per connection, and none unless logging is enabled and a logs folder is set.
    if (!FtpLogEnabled || m_logOpen || LogsFolder.isEmpty())
        return;
    const TFtpConnectionData c = Connection();
    QDir().mkpath(LogsFolder);
    // The file name comes from the server name; a negative descriptor means nothing is logged for
    // this connection.
    m_logFd = OpenPrivateLog(LogsFolder + FtpLogBaseName(c.Server) + QStringLiteral(".log"));
    if (m_logFd < 0)
        return;
    m_logOpen = true;
    LogLine(QString(40, u'='));
    LogLine(QStringLiteral("FTP Log Started: ") + QDateTime::currentDateTime().toString(Qt::ISODate));
    // The port keeps its low 16 bits, so 65558 would show as 22.
    LogLine(QStringLiteral("Server: %1:%2").arg(c.Server).arg(c.Port & 0xFFFF));
    LogLine(QStringLiteral("Username: ") + c.Username);
    LogLine(QStringLiteral("SSH trace enabled (File=%1)").arg(LogsFolder + FtpLogBaseName(c.Server) + QStringLiteral(".dumper.log")));
}

void TFtpThread::CloseLog()
{
    if (!m_logOpen)
        return;
    LogLine(QStringLiteral("FTP Log Ended: ") + QDateTime::currentDateTime().toString(Qt::ISODate));
    LogLine(QString(40, u'='));
    LogLine(QString());
    ::close(m_logFd);
    // Reset with m_logOpen, so a second CloseLog does nothing.
    m_logFd = -1;
    m_logOpen = false;
}

// ------------------------------------------------------------- single items

void TFtpThread::DoConnect()
{
    TFtpConnectionData c;
    TFtpConnectionSettings s;
    QString initial;
    TFtpTransferMode mode;
    {
        // A snapshot under the lock, so the owner may change the settings while the connection is
        // being made.
        std::lock_guard<std::mutex> g(m_lock);
        c = m_connection;
        s = m_settings;
        initial = m_initialDir;
        mode = m_transferMode;
        m_serverType = c.ServerType;
    }
    if (Sftp())
        OpenLog();
    // An open session of either type is closed first, so a worker holds one connection at a time;
    // a failure there is reported and the connect goes on.
    for (TRemoteSession *other : {m_ftp.get(), m_sftp.get()})
        if (other->IsConnected()) {
            Notify(FOnBusy);
            try {
                other->Disconnect();
            } catch (const ERemoteError &e) {
                ReportError(e);
            }
        }
    TRemoteSession *session = Session();
    try {
        session->Connect(c, s);
        session->SetAscii(mode == fmodeAscii);
        // The current folder starts at the server's home folder.
        const QString home = session->HomeDir();
        {
            std::lock_guard<std::mutex> g(m_lock);
            FCurrentDir = home;
        }
        // Set before the initial folder is entered, so ReportError can notice if that step loses
        // the connection and raise Disconnected.
        m_connected = true;
        if (!initial.isEmpty()) {
            try {
                // The initial folder is taken relative to the home folder.
                const QString dir = session->ResolveDir(AbsoluteRemotePath(home, initial));
                std::lock_guard<std::mutex> g(m_lock);
                // The server's absolute form: a relative initial folder
                // would otherwise be taken relative to itself later.
                FCurrentDir = dir;
            } catch (const ERemoteError &e) {
                // A failure to enter the initial folder leaves the connection open at home; only a
                // lost connection falls through to the outer handler.
                ReportError(e, Sftp() ? QStringLiteral("Unable to change directory.") : QString());
                if (!session->IsConnected())
                    throw;
            }
        }
    } catch (const ERemoteError &e) {
        // A failed connect drops the session, closes the log and raises none of the connected
        // events.
        session->Drop();
        m_connected = false;
        ReportError(e);
        CloseLog();
        return;
    }
    // Taken and cleared before raising, so the one-time handler runs for this connection only,
    // even if it posts another connect.
    TNotifyEvent once = FOnConnectedOnce;
    FOnConnectedOnce = nullptr;
    Notify(once);
    Notify(FOnConnected);
    // Either lists the home or initial folder now or asks the owner to refresh.
    if (FAutoList)
        DoList();
    else
        Notify(FOnNeedRefresh);
}

void TFtpThread::DoDisconnect()
{
    if (m_logOpen)
        LogLine(QStringLiteral("Disconnecting"));
    try {
        // When a clean disconnect fails, the session is dropped instead and the error is reported.
        Session()->Disconnect();
    } catch (const ERemoteError &e) {
        Session()->Drop();
        ReportError(e);
    }
    {
        std::lock_guard<std::mutex> g(m_lock);
        // Url and CurrentDirectory return the empty text after a disconnect.
        FCurrentDir.clear();
    }
    m_connected = false;
    CloseLog();
}

void TFtpThread::DoList(bool RaiseList)
{
    // With no open connection nothing is listed and nothing reported.
    if (!IsSessionOpen())
        return;
    try {
        // The listing uses the ListFilter of the current settings, read again each time.
        const TRemoteFileList list = Session()->List(CurrentDirectory(), ConnectionSettings().ListFilter);
        {
            std::lock_guard<std::mutex> g(m_lock);
            FFileList = list;
        }
        // Within a batch the listing is stored but the owner is not told.
        if (RaiseList && !m_veryBusy)
            Notify(FOnList);
    } catch (const ERemoteError &e) {
        // The prefix is added for SFTP only.
        ReportError(e, Sftp() ? QStringLiteral("Failed to retrieve file list.") : QString());
    }
}

bool TFtpThread::DoChangeDir(const QString &Dir, bool AlwaysList)
{
    const QString cur = CurrentDirectory();
    QString target = Dir;
    // ".." is worked out locally as the current folder's parent; any other name is joined to the
    // current folder.
    if (target == u"..")
        target = RemoteParentDir(cur);
    try {
        // The server's resolved form becomes the current folder, and only on success; on failure
        // the old folder stays and false is returned.
        const QString resolved = Session()->ResolveDir(AbsoluteRemotePath(cur, target));
        {
            std::lock_guard<std::mutex> g(m_lock);
            FCurrentDir = resolved;
        }
    } catch (const ERemoteError &e) {
        ReportError(e, QStringLiteral("Unable to change directory."));
        return false;
    }
    if (AlwaysList)
        DoList();
    return true;
}

void TFtpThread::DoMakeDir()
{
    try {
        // The name is taken relative to the current folder.
        Session()->MakeDir(AbsoluteRemotePath(CurrentDirectory(), m_args.MakeDir));
    } catch (const ERemoteError &e) {
        ReportError(e, QStringLiteral("Failed to create directory."));
    }
    // A refresh is asked even when the creation failed.
    Notify(FOnNeedRefresh);
}

void TFtpThread::DoRename()
{
    const QString cur = CurrentDirectory();
    try {
        Session()->Rename(AbsoluteRemotePath(cur, m_args.RenameSource), AbsoluteRemotePath(cur, m_args.RenameDest));
        // A success clears the last message, so the same error again later is not taken for a
        // repeat and skipped.
        m_lastErrorMsg.clear();
    } catch (const ERemoteError &e) {
        ReportError(e);
    }
    Notify(FOnNeedRefresh);
}

void TFtpThread::DoRenameCustomDir()
{
    try {
        const QString parent = Session()->ResolveDir(AbsoluteRemotePath(CurrentDirectory(), m_args.RenameParentDir));
        {
            std::lock_guard<std::mutex> g(m_lock);
            // The current folder moves to the resolved parent and stays there after the rename.
            FCurrentDir = parent;
        }
        Session()->Rename(AbsoluteRemotePath(parent, m_args.RenameSource), AbsoluteRemotePath(parent, m_args.RenameDest));
    } catch (const ERemoteError &e) {
        ReportError(e);
    }
    Notify(FOnNeedRefresh);
}

void TFtpThread::DoDeleteFile(const QString &Name)
{
    if (!IsSessionOpen())
        return;
    try {
        Session()->DeleteFile(AbsoluteRemotePath(CurrentDirectory(), Name));
    } catch (const ERemoteError &e) {
        ReportError(e, QStringLiteral("Failed to delete file."));
        return;
    }
    // Within a batch these per-file events are skipped; the batch asks for one refresh at its end.
    if (!m_veryBusy) {
        Notify(FOnFileDeleted);
        Notify(FOnNeedRefresh);
    }
}

// Walks a remote tree depth first: mode 0 collects files and folders for download, mode 1 deletes
// the contents and then each folder, mode 2 sets m_args.ChmodValue on everything. Any session
// error ends the whole walk.
void TFtpThread::WalkRemoteTree(const QString &Dir, const QString &LocalRel, int Mode)
{
    // Checked at each folder, so an abort stops the walk between folders.
    if (m_abort->IsSet())
        ThrowRemote(feUnknown, QStringLiteral("Operation aborted."));
    // Every folder reached, the starting one included, gets its relative path recorded; mode 0
    // uses these to make the local folders.
    FCollectedRelativeDirs << LocalRel;
    const TRemoteFileList entries = Session()->List(Dir, ConnectionSettings().ListFilter);
    for (const TRemoteFileItem &it : entries) {
        if (it.Name == u"." || it.Name == u"..")
            continue;
        // One unsafe name stops the whole walk; CR and LF are shown escaped so the message stays
        // on one line.
        if (!IsSafeLocalComponent(it.Name))
            ThrowRemote(feProtocolError, QStringLiteral("The server listed an unsafe name in %1: \"%2\".")
                                             .arg(Dir, QString(it.Name).replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n"))));
        // Trailing slashes are stripped first, so "/a/" and "b" give "/a/b".
        const QString path = NoTrailingSlash(Dir) + u'/' + it.Name;
        // Links are never entered: a link to "." or to a folder outside the
        // tree would make the walk endless or act outside the tree.
        if (it.ItemType == ritLink) {
            // In mode 1 the link itself is deleted, never its target; other modes leave links
            // alone.
            if (Mode == 1)
                Session()->DeleteFile(path);
            continue;
        }
        // Each file and folder gets the mode as it is met; a folder gets it again at the end of
        // its own walk.
        if (Mode == 2)
            Session()->Chmod(path, m_args.ChmodValue);
        if (it.ItemType == ritDirectory) {
            // The child's relative path is "name" at the top and "rel/name" below, such as
            // "site/img" under "site".
            WalkRemoteTree(path, LocalRel.isEmpty() ? it.Name : LocalRel + u'/' + it.Name, Mode);
        } else if (Mode == 0) {
            TRemoteFileItem f = it;
            // RelativeName carries the full remote path, which becomes the download source.
            f.RelativeName = path;
            FCollectedFiles << f;
            // The folder path the file sits in, relative to the walk's top, where the local copy
            // goes.
            FCollectedPaths << LocalRel;
        } else if (Mode == 1) {
            Session()->DeleteFile(path);
        }
    }
    // A folder is removed only after all of its contents were deleted.
    if (Mode == 1)
        Session()->RemoveDir(Dir);
    else if (Mode == 2)
        Session()->Chmod(Dir, m_args.ChmodValue);
}

void TFtpThread::DoRemoveDir(const QString &Name)
{
    if (!IsSessionOpen())
        return;
    const QString cur = CurrentDirectory();
    try {
        // Deleting walks the tree in mode 1 from the folder's full path.
        WalkRemoteTree(NoTrailingSlash(AbsoluteRemotePath(cur, Name)), QString(), 1);
    } catch (const ERemoteError &e) {
        ReportError(e, QStringLiteral("Failed to delete directory."));
    }
    std::lock_guard<std::mutex> g(m_lock);
    // The current folder is set back to what it was before the removal.
    FCurrentDir = cur;
}

void TFtpThread::DoChmod(const QString &Name)
{
    const QString cur = CurrentDirectory();
    try {
        // A value that ModeToPermissionBits rejects fails before any request is sent.
        if (ModeToPermissionBits(m_args.ChmodValue) < 0)
            ThrowRemote(feUnknown, QStringLiteral("%1 is not a permission mode.").arg(m_args.ChmodValue));
        // Trailing slashes are stripped from both the name and the joined path, so "site/" is
        // handled as "site".
        if (m_args.ChmodRecursively)
            WalkRemoteTree(NoTrailingSlash(AbsoluteRemotePath(cur, NoTrailingSlash(Name))), QString(), 2);
        else
            Session()->Chmod(NoTrailingSlash(AbsoluteRemotePath(cur, Name)), m_args.ChmodValue);
    } catch (const ERemoteError &e) {
        ReportError(e, QStringLiteral("Failed to set attributes."));
    }
    {
        std::lock_guard<std::mutex> g(m_lock);
        // The current folder is set back to what it was before the change.
        FCurrentDir = cur;
    }
    if (!m_veryBusy) {
        Notify(FOnNeedRefresh);
        // The owner gets the name as it was passed in, not the joined path.
        if (FOnFileAltered)
            Raise([&] {
                if (FOnFileAltered)
                    FOnFileAltered(this, Name);
            });
    }
}

std::optional<TRemoteFileItem> TFtpThread::FindEntry(const QString &RemotePath)
{
    const QString parent = RemoteParentDir(RemotePath);
    const QString base = RemoteBaseName(RemotePath);
    // Within a batch each folder is listed once: a thousand files put into
    // ten folders ask ten listings, not one per file.
    const auto cached = m_veryBusy ? m_batchListings.constFind(parent) : m_batchListings.constEnd();
    TRemoteFileList list;
    if (cached != m_batchListings.constEnd()) {
        list = *cached;
    } else {
        // Saved and restored on both paths, so a FindEntry inside another one keeps the outer
        // setting.
        const bool lock = m_lockProgress;
        m_lockProgress = true;
        try {
            list = Session()->List(parent, QString());
        } catch (const ERemoteError &e) {
            m_lockProgress = lock;
            // A lost connection or an abort goes up to the caller; any other listing error just
            // means the entry was not found.
            if (e.ConnectionLost || e.Aborted)
                throw;
            return std::nullopt;
        }
        m_lockProgress = lock;
        // Within a batch the listing is kept under the parent's exact text.
        if (m_veryBusy)
            m_batchListings.insert(parent, list);
    }
    // The first entry whose name matches exactly, with case, is returned as a copy.
    for (const TRemoteFileItem &it : list)
        if (it.Name == base)
            return it;
    return std::nullopt;
}

// Always returns true: the answer is in m_overwriteAction, which callers test.
bool TFtpThread::AskOverwrite(const QString &LocalName, const QDateTime &LocalDate, const QDateTime &RemoteDate)
{
    Q_UNUSED(LocalName);
    // Once "for all" was chosen, the earlier answer stands for the rest of the command.
    if (m_forAll)
        return true;
    // Without a handler, or once events are detached, the answer stays foaNone, which callers
    // treat as skip.
    m_overwriteAction = foaNone;
    if (!FOnOverwrite || !m_doEvents)
        return true;
    const QString local = DateText(LocalDate), remote = DateText(RemoteDate);
    const QString name = m_veryBusy ? m_itemName : QString();
    TFtpOverwriteAction action = m_overwriteAction;
    bool forAll = m_forAll;
    // Blocking, so the handler's answer and "for all" choice are read back right after.
    Raise([&] {
        if (FOnOverwrite)
            FOnOverwrite(this, name, action, forAll, local, remote);
    });
    m_overwriteAction = action;
    m_forAll = forAll;
    return true;
}

void TFtpThread::DoGetFile(const QString &Local, const QString &Remote)
{
    if (!IsSessionOpen())
        return;
    const QString exts = AsciiExts();
    const QString remotePath = AbsoluteRemotePath(CurrentDirectory(), Remote);
    // With an extension list the mode follows the file's extension; with an empty list the global
    // transfer mode decides.
    const bool ascii = exts.isEmpty() ? TransferMode() == fmodeAscii : IsAsciiExtension(exts, RemoteFileExt(Remote));
    try {
        // Sizes are asked in binary mode (servers refuse SIZE in ASCII mode).
        Session()->SetAscii(false);
        m_workDone = 0;
        m_infoType = fitFileDownload;
        // -1 forces the first progress event of this file.
        m_lastProgressMs = -1;
        // A negative size means the server gave no size.
        qint64 size = Session()->Size(remotePath);
        std::optional<TRemoteFileItem> entry;
        // A listing is fetched only when the size is unknown or a local file exists, whose
        // question needs the remote date.
        if (size < 0 || QFileInfo::exists(Local)) {
            entry = FindEntry(remotePath);
            // A folder's listed size is never taken, so a folder keeps a negative size and is not
            // downloaded.
            if (size < 0 && entry && entry->ItemType != ritDirectory)
                size = entry->Size;
        }
        m_workTotal = size;
        if (!m_forAll)
            m_overwriteAction = foaNone;
        const bool exists = QFileInfo::exists(Local);
        // The question is asked only when a local file exists and a remote size is known.
        if (exists && size >= 0)
            AskOverwrite(Local, QFileInfo(Local).lastModified(), entry ? entry->ModifiedDate : QDateTime());
        // An existing file is only written on an answer: no answer skips it.
        if (size < 0 || (exists && (m_overwriteAction == foaCancel || m_overwriteAction == foaNone))) {
            // A negative size here means the file was not found, so it is reported as not
            // received.
            Notify(FOnFileNotReceived);
            return;
        }
        QDir().mkpath(QFileInfo(Local).absolutePath());
        // The transfer mode is switched only after the size was asked in binary.
        Session()->SetAscii(ascii);
        QFile out(Local);
        qint64 offset = 0;
        if (exists && m_overwriteAction == foaResume) {
            if (!out.open(QIODevice::ReadWrite))
                ThrowRemote(feUnknown, QStringLiteral("Cannot write %1: %2").arg(Local, out.errorString()));
            offset = out.size();
            // A local file larger than the remote one starts over: local 12000 bytes against
            // remote 10000 truncates it and downloads from offset 0.
            if (offset > size)
                offset = 0, out.resize(0);
            out.seek(offset);
            // Equal sizes leave nothing to fetch; outside a batch the file counts as received.
            if (offset == size) {
                out.close();
                if (!m_veryBusy)
                    Notify(FOnFileReceived);
                return;
            }
        } else if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            ThrowRemote(feUnknown, QStringLiteral("Cannot write %1: %2").arg(Local, out.errorString()));
        }
        // Progress starts at the resume offset.
        m_workDone = offset;
        Session()->Download(remotePath, out, offset);
        out.close();
        m_workDone = m_workTotal;
        ProgressNow();
        ItemDone(Remote, false);
    } catch (const ERemoteError &e) {
        ReportError(e, QStringLiteral("Failed to download file."));
        // Within a batch one failed file sets the abort signal, which stops the batch loop.
        if (m_veryBusy)
            m_abort->Set();
        return;
    }
    if (!m_veryBusy)
        Notify(FOnFileReceived);
}

void TFtpThread::SafeUpload(const QString &Local, const QString &Remote, qint64 Size)
{
    Q_UNUSED(Size);
    TRemoteSession *s = Session();
    const std::optional<TRemoteFileItem> old = FindEntry(Remote);
    int mode = 0;
    // The old mode is kept only when its attribute text has at least 10 characters and starts with
    // '-', 'd' or 'l', such as "-rw-r--r--"; otherwise mode stays 0.
    if (old && old->ItemAttrib.size() >= 10 && QStringLiteral("-dl").contains(old->ItemAttrib[0]))
        mode = PermissionTextToMode(old->ItemAttrib);
    // The new content goes to a temporary name first, "index.html.tmp" for "index.html", so the
    // old file stays whole until the upload has finished.
    const QString tmp = Remote + QStringLiteral(".tmp");
    {
        QFile in(Local);
        if (!in.open(QIODevice::ReadOnly))
            ThrowRemote(feUnknown, QStringLiteral("Cannot read %1: %2").arg(Local, in.errorString()));
        try {
            s->Upload(in, tmp, 0);
        } catch (const ERemoteError &) {
            // A failed upload removes the partial temporary file while the connection is up and no
            // abort is set, then the error goes on.
            if (s->IsConnected() && !m_abort->IsSet()) {
                try {
                    s->DeleteFile(tmp);
                } catch (const ERemoteError &) {
                }
            }
            throw;
        }
    }
    // The old file's mode is kept (without a known mode none is sent), and
    // the new file replaces the old one in one step where the server can;
    // otherwise the old one moves aside and comes back if the rename fails.
    try {
        // Within a batch the next file's transfer is readied with them.
        s->ChmodAndRename(tmp, mode, Remote, m_veryBusy && m_itemsDone + 1 < m_itemsTotal);
        return;
    } catch (const ERemoteError &e) {
        // A lost connection, an abort, or no old file means no fallback; otherwise the old file is
        // moved aside.
        if (e.ConnectionLost || e.Aborted || !old)
            throw;
    }
    // The moved-aside name, "index.html.old~" for "index.html".
    const QString aside = Remote + QStringLiteral(".old~");
    s->Rename(Remote, aside);
    try {
        s->Rename(tmp, Remote);
    } catch (const ERemoteError &) {
        // The old file comes back; the new one is not left behind.
        try {
            s->Rename(aside, Remote);
            s->DeleteFile(tmp);
        } catch (const ERemoteError &) {
        }
        throw;
    }
    try {
        // A failure to delete the moved-aside copy is ignored, since the new file is already in
        // place.
        s->DeleteFile(aside);
    } catch (const ERemoteError &) {
    }
}

void TFtpThread::DoPutFile(const QString &Local, const QString &Remote)
{
    if (!IsSessionOpen())
        return;
    const QString exts = AsciiExts();
    const QString remotePath = AbsoluteRemotePath(CurrentDirectory(), Remote);
    const bool ascii = exts.isEmpty() ? TransferMode() == fmodeAscii : IsAsciiExtension(exts, RemoteFileExt(Remote));
    try {
        // The local name must be a regular file; a folder or missing file fails with this message.
        if (!QFileInfo(Local).isFile())
            ThrowRemote(feUnknown, QStringLiteral("Cannot read %1: no such file.").arg(Local));
        m_workDone = 0;
        m_infoType = fitFileUpload;
        m_lastProgressMs = -1;
        // Progress measures against the local size.
        m_workTotal = LocalFileSize(Local);
        if (!m_forAll)
            m_overwriteAction = foaNone;
        qint64 remoteSize = -1;
        bool exists = false;
        std::optional<TRemoteFileItem> entry;
        if (m_veryBusy) {
            // A batch knows its folders from one listing each.
            entry = FindEntry(remotePath);
            exists = entry.has_value();
            remoteSize = exists ? entry->Size : -1;
        } else {
            // Sizes are asked in binary mode (servers refuse SIZE in ASCII mode).
            Session()->SetAscii(false);
            remoteSize = Session()->Size(remotePath);
            exists = remoteSize >= 0;
            // A failed SIZE proves absence only where the session says so; otherwise the folder
            // listing decides.
            if (!exists && !Session()->SizeTellsExistence()) {
                entry = FindEntry(remotePath);
                exists = entry.has_value();
            }
        }
        if (exists && !m_forAll) {
            if (!entry)
                entry = FindEntry(remotePath);
            AskOverwrite(Local, QFileInfo(Local).lastModified(), entry ? entry->ModifiedDate : QDateTime());
        }
        // An existing file is only replaced on an answer: no answer skips it.
        if (exists && (m_overwriteAction == foaCancel || m_overwriteAction == foaNone))
            return;
        Session()->SetAscii(ascii);
        if (exists && m_overwriteAction == foaResume) {
            // The rest of the file after what the server has.
            qint64 offset = qMax<qint64>(remoteSize, 0);
            if (offset < m_workTotal) {
                QFile in(Local);
                if (!in.open(QIODevice::ReadOnly))
                    ThrowRemote(feUnknown, QStringLiteral("Cannot read %1: %2").arg(Local, in.errorString()));
                m_workDone = offset;
                Session()->Upload(in, remotePath, offset);
            }
        } else if (m_safeMode && exists) {
            SafeUpload(Local, remotePath, m_workTotal);
        } else {
            QFile in(Local);
            if (!in.open(QIODevice::ReadOnly))
                ThrowRemote(feUnknown, QStringLiteral("Cannot read %1: %2").arg(Local, in.errorString()));
            Session()->Upload(in, remotePath, 0);
        }
        m_workDone = m_workTotal;
        ProgressNow();
        ItemDone(Remote, true);
    } catch (const ERemoteError &e) {
        ReportError(e, QStringLiteral("Failed to upload file."));
        // Within a batch one failed file sets the abort signal, which stops the batch loop.
        if (m_veryBusy)
            m_abort->Set();
        return;
    }
    if (!m_veryBusy) {
        Notify(FOnFileSent);
        Notify(FOnNeedRefresh);
        if (FOnFileAltered)
            Raise([&] {
                if (FOnFileAltered)
                    FOnFileAltered(this, Remote);
            });
    }
}

// -------------------------------------------------------------- multi-items

void TFtpThread::BeginBatch(bool Dedup)
{
    {
        std::lock_guard<std::mutex> g(m_lock);
        // Set under the lock because Post reads it on the owner's thread to drop busy commands.
        m_veryBusy = true;
    }
    m_skipEqualErrors = Dedup;
    if (Dedup)
        m_lastErrorMsg.clear();
    // Cleared at both start and end, so a batch never uses another batch's listings.
    m_batchListings.clear();
}

void TFtpThread::EndBatch()
{
    // Clears the abort signal so the events raised after the batch and any following step are not
    // stopped by it.
    m_abort->Clear();
    m_itemsDone = m_itemsTotal = 0;
    m_itemName.clear();
    m_veryBusy = false;
    m_skipEqualErrors = false;
    m_batchListings.clear();
}

void TFtpThread::DoGetFiles()
{
    const QStringList local = m_args.FilesLocal, remote = m_args.FilesRemote;
    // Lists of unequal length do nothing and raise nothing.
    if (local.size() != remote.size())
        return;
    if (!IsSessionOpen())
        return;
    BeginBatch(false);
    m_itemsTotal = local.size();
    for (int i = 0; i < local.size(); ++i) {
        // The count shown is the items finished before this one.
        m_itemsDone = i;
        // Downloads are named by their local path.
        m_itemName = local[i];
        DoGetFile(local[i], remote[i]);
        // Stops on a user abort or on the first failed file, which sets the signal.
        if (m_abort->IsSet())
            break;
    }
    EndBatch();
    // One event for the whole batch, even when it stopped early.
    Notify(FOnFileReceived);
}

void TFtpThread::DoPutFiles()
{
    const QStringList local = m_args.FilesLocal, remote = m_args.FilesRemote;
    if (local.size() != remote.size())
        return;
    if (!IsSessionOpen())
        return;
    BeginBatch(false);
    m_itemsTotal = local.size();
    for (int i = 0; i < local.size(); ++i) {
        m_itemsDone = i;
        // Uploads are named by their remote path.
        m_itemName = remote[i];
        DoPutFile(local[i], remote[i]);
        if (m_abort->IsSet())
            break;
    }
    EndBatch();
    Notify(FOnFileSent);
    Notify(FOnNeedRefresh);
}

// Makes every folder that the remote names need, then uploads the files with DoPutFiles using the
// same arguments.
void TFtpThread::DoPutFilesAndDirs()
{
    if (!IsSessionOpen())
        return;
    const QStringList remote = m_args.FilesRemote;
    QStringList parts;
    for (const QString &r : remote) {
        // Either separator counts: "img\a.png" gives the folder part "img\".
        const qsizetype p = std::max(r.lastIndexOf(u'/'), r.lastIndexOf(u'\\'));
        parts << (p >= 0 ? r.left(p + 1) : QString());
    }
    // Sorted, de-duplicated and without the empty part of names in the current folder: "a/x",
    // "a/y" and "b" leave only "a/".
    parts.sort();
    parts.removeDuplicates();
    parts.removeAll(QString());
    const QString cur = CurrentDirectory();
    BeginBatch(false);
    try {
        int done = 0;
        for (const QString &part : std::as_const(parts)) {
            if (!IsSessionOpen())
                break;
            // An absolute part starts from the root; a relative one from the current folder.
            QString path = part.startsWith(u'/') ? QString() : cur;
            const QStringList segs = QString(part).replace(u'\\', u'/').split(u'/');
            for (const QString &seg : segs) {
                if (seg.isEmpty())
                    continue; // the root of an absolute name, or the end
                path = AbsoluteRemotePath(path, seg);
                try {
                    // Each level is tested and made when missing: "a/b/" tests the current
                    // folder's "a", then "a/b"; a lost connection or an abort is not taken for a
                    // missing folder.
                    Session()->ResolveDir(path);
                } catch (const ERemoteError &e) {
                    if (e.ConnectionLost || e.Aborted)
                        throw;
                    Session()->MakeDir(path);
                }
            }
            ++done;
            // Progress here counts folders made, not bytes.
            m_workTotal = parts.size();
            m_workDone = done;
            m_itemName = part;
            m_infoType = fitMakingDirs;
            ProgressNow();
            if (m_abort->IsSet())
                break;
        }
        // The current folder is resolved once more after the folders are made; an error there
        // fails the whole command.
        Session()->ResolveDir(cur);
    } catch (const ERemoteError &e) {
        ReportError(e, QStringLiteral("Failed to upload files."));
        EndBatch();
        return;
    }
    const bool aborted = m_abort->IsSet();
    EndBatch();
    // An abort during folder making stops before any file is sent.
    if (aborted || m_userAbort)
        return;
    DoPutFiles();
    m_abort->Clear();
}

void TFtpThread::DoGetFilesAndDirs()
{
    if (!IsSessionOpen())
        return;
    BeginBatch(false);
    QStringList local = m_args.FilesLocal, remote = m_args.FilesRemote;
    QStringList getLocal, getRemote;
    const QString cur = CurrentDirectory();
    try {
        // The current folder is listed once and also becomes the file list.
        const TRemoteFileList list = Session()->List(cur, ConnectionSettings().ListFilter);
        {
            std::lock_guard<std::mutex> g(m_lock);
            FFileList = list;
        }
        for (const TRemoteFileItem &it : list) {
            qsizetype i = -1;
            // Listed names are matched to the requested ones without regard to case; the first
            // match is taken.
            for (qsizetype k = 0; k < remote.size(); ++k)
                if (remote[k].compare(it.Name, Qt::CaseInsensitive) == 0) {
                    i = k;
                    break;
                }
            if (i < 0)
                continue;
            if (it.ItemType == ritDirectory) {
                if (!IsSafeLocalComponent(it.Name))
                    ThrowRemote(feProtocolError, QStringLiteral("The server listed an unsafe name: \"%1\".").arg(it.Name));
                // Cleared for each folder, so one folder's collected items do not carry into the
                // next.
                FCollectedFiles.clear();
                FCollectedPaths.clear();
                FCollectedRelativeDirs.clear();
                WalkRemoteTree(AbsoluteRemotePath(cur, it.Name), it.Name, 0);
                // Collected items land beside the local target: local "/home/u/dl/site" for folder
                // "site" holding "img/a.png" makes "site" and "site/img" under "/home/u/dl/" and
                // saves the file as "/home/u/dl/site/img/a.png".
                const QString base = QFileInfo(local[i]).absolutePath() + u'/';
                for (const QString &rel : std::as_const(FCollectedRelativeDirs))
                    QDir().mkpath(base + rel);
                for (int k = 0; k < FCollectedFiles.size(); ++k) {
                    getRemote << FCollectedFiles[k].RelativeName;
                    getLocal << base + FCollectedPaths[k] + u'/' + FCollectedFiles[k].Name;
                }
            } else {
                getRemote << remote[i];
                getLocal << local[i];
            }
            // The match is removed so each requested name is used once.
            remote.removeAt(i);
            local.removeAt(i);
        }
    } catch (const ERemoteError &e) {
        ReportError(e, QStringLiteral("Failed to download files."));
        EndBatch();
        return;
    }
    // This batch ends before DoGetFiles starts its own.
    EndBatch();
    // The expanded lists replace the arguments that DoGetFiles reads.
    m_args.FilesLocal = getLocal;
    m_args.FilesRemote = getRemote;
    DoGetFiles();
}

void TFtpThread::DoGetFilesAndDirsFromFolder()
{
    const QString cur = CurrentDirectory();
    // Set so the listing made by DoChangeDir is stored but not raised to the owner.
    m_veryBusy = true;
    if (DoChangeDir(m_args.DownloadDir, true))
        DoGetFilesAndDirs();
    // Cleared again for the path where the change failed; otherwise the inner batch already
    // cleared it.
    m_veryBusy = false;
    try {
        // Returning to the former folder on the server is tried only with a connection, and its
        // errors are ignored.
        if (IsSessionOpen())
            Session()->ResolveDir(cur);
    } catch (const ERemoteError &) {
    }
    std::lock_guard<std::mutex> g(m_lock);
    // The former folder is restored locally in every case.
    FCurrentDir = cur;
}

void TFtpThread::DoRemoveDirs()
{
    if (!IsSessionOpen())
        return;
    const QStringList names = m_args.FilesLocal;
    // De-duplicated, so the same error on many folders is shown once.
    BeginBatch(true);
    m_itemsTotal = names.size();
    for (int i = 0; i < names.size(); ++i) {
        m_itemsDone = i;
        m_itemName = names[i];
        DoRemoveDir(names[i]);
        if (m_abort->IsSet())
            break;
    }
    EndBatch();
    Notify(FOnNeedRefresh);
}

void TFtpThread::DoDeleteFiles()
{
    if (!IsSessionOpen())
        return;
    const QStringList names = m_args.FilesRemote;
    // De-duplicated, so the same error on many files is shown once.
    BeginBatch(true);
    m_itemsTotal = names.size();
    for (int i = 0; i < names.size(); ++i) {
        m_itemsDone = i;
        m_itemName = names[i];
        DoDeleteFile(names[i]);
        if (m_abort->IsSet())
            break;
    }
    EndBatch();
    Notify(FOnNeedRefresh);
}

void TFtpThread::DoMoveFilesAndDirs()
{
    if (!IsSessionOpen())
        return;
    const QStringList files = m_args.FilesRemote, dirs = m_args.FilesLocal;
    // With a slash, so the target compares equal whether or not the caller gave one.
    const QString target = WithSlash(m_args.MoveDest);
    // When the names belong to another folder, that folder becomes current first, without listing;
    // if it cannot be entered nothing is moved.
    if (WithSlash(m_args.MoveParentDir) != WithSlash(CurrentDirectory()))
        if (!DoChangeDir(m_args.MoveParentDir, false))
            return;
    const QString start = CurrentDirectory();
    BeginBatch(true);
    int moved = 0;
    // A target equal to the folder itself moves nothing.
    if (target != WithSlash(start)) {
        for (const QStringList *names : {&files, &dirs}) {
            for (const QString &n : *names) {
                m_itemName = n;
                try {
                    // Each name moves under the target with its base name, so "old/" moves to
                    // target + "old".
                    Session()->Rename(AbsoluteRemotePath(start, n), AbsoluteRemotePath(start, target + RemoteBaseName(NoTrailingSlash(n))));
                    // Only moved folders are counted.
                    if (names == &dirs)
                        ++moved;
                } catch (const ERemoteError &e) {
                    ReportError(e);
                    // A lost connection ends the list being worked on.
                    if (e.ConnectionLost)
                        break;
                }
                if (m_abort->IsSet())
                    break;
            }
        }
    }
    EndBatch();
    if (moved > 0 && IsSessionOpen()) {
        // After folders moved, the target is listed quietly and the start folder becomes current
        // again without a listing.
        m_veryBusy = true;
        if (DoChangeDir(target, true))
            DoChangeDir(start, false);
        m_veryBusy = false;
    }
    Notify(FOnNeedRefresh);
}

void TFtpThread::DoChmods()
{
    if (!IsSessionOpen())
        return;
    const QStringList names = m_args.FilesRemote;
    // Not de-duplicated: every failed change is reported.
    BeginBatch(false);
    m_itemsTotal = names.size();
    for (int i = 0; i < names.size(); ++i) {
        m_itemsDone = i;
        m_itemName = names[i];
        DoChmod(names[i]);
        if (m_abort->IsSet())
            break;
    }
    EndBatch();
    Notify(FOnNeedRefresh);
}

void TFtpThread::DoKeepAlive()
{
    if (!IsSessionOpen())
        return;
    try {
        Session()->KeepAlive();
    } catch (const ERemoteError &e) {
        // A lost connection raises Disconnected; every other keep-alive error is ignored.
        if (e.ConnectionLost && !IsSessionOpen()) {
            m_connected = false;
            Notify(FOnDisconnected);
        }
    }
}

// ---------------------------------------------------------------- shut-down

void AbortAllFtpThreads(int TimeoutMs)
{
    {
        // Under the lock each worker stops raising events, aborts its command and is told to end,
        // in that order.
        std::lock_guard<std::mutex> g(g_workersLock);
        for (TFtpThread *t : g_workers) {
            t->Detach();
            t->Abort();
            t->Terminate();
        }
    }
    // Polls every 10 ms up to TimeoutMs, so 2000 ms gives about 200 checks; workers still running
    // after that are left running detached.
    QElapsedTimer timer;
    timer.start();
    while (RunningFtpThreadCount() > 0 && timer.elapsed() < TimeoutMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

int RunningFtpThreadCount()
{
    // Counts workers registered by Start whose Loop has not yet finished its clean-up.
    std::lock_guard<std::mutex> g(g_workersLock);
    return int(g_workers.size());
}
