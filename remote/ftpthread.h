#pragma once
// TFtpThread: the one object through which the program talks to a remote
// site (FTP, explicit and implicit FTPS, SFTP). The owner, on the main
// thread, posts commands into a single pending-command slot (only the last
// posted survives); the worker thread runs them and reports through events
// that run on the main thread while the worker waits (progress and finished
// items are queued in order without waiting). While idle the worker
// keeps the connection alive. Abort works at once from the main thread: it
// signals an eventfd every socket wait watches.
//
// Life: create with new, assign the event fields, Start(). To stop: clear
// OnTerminate if not wanted, Detach(), Terminate(), forget the pointer; the
// worker frees itself (deleteLater on the owner's thread) when its loop has
// ended. The main thread never joins a worker.
#include "ftptypes.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class TAbortSignal;
class TRemoteSession;
struct ERemoteError;
struct TTlsPeer;

enum TFtpCommand {
    fcNone,
    fcConnect,
    fcDisconnect,
    fcList,
    fcChangeDir,
    fcMakeDir,
    fcPutFilesAndDirs,
    fcGetFilesAndDirs,
    fcGetFilesAndDirsFromFolder,
    fcRemoveDir,
    fcRemoveDirs,
    fcRename,
    fcRenameCustomDir,
    fcDeleteFile,
    fcDeleteFiles,
    fcDeleteFilesAndDirs,
    fcMoveFilesAndDirs,
    fcGetFile,
    fcGetFiles,
    fcPutFile,
    fcPutFiles,
    fcGetAndPutFile,
    fcChmod,
    fcChmods,
    fcKeepAlive
};

class TFtpThread;
using TNotifyEvent = std::function<void(TFtpThread *Sender)>;
using TFtpErrorEvent = std::function<void(TFtpThread *Sender, TFtpError ErrorType, const QString &ErrorMsg)>;
// Counters are 64-bit.
using TFtpProgressEvent = std::function<void(TFtpThread *Sender, qint64 WorkTotal, qint64 WorkDone, qint64 ItemsTotal,
                                             qint64 ItemsDone, const QString &ItemName, TFtpInfoType InfoType)>;
using TFtpOverwriteEvent = std::function<void(TFtpThread *Sender, const QString &FileName, TFtpOverwriteAction &OverwriteAction,
                                              bool &ForAll, const QString &LocalDate, const QString &RemoteDate)>;
using TFtpFileAlteredEvent = std::function<void(TFtpThread *Sender, const QString &FileName)>;
// An FTPS certificate that is not trusted: Sha256 is its fingerprint,
// Problem says why; Accept true goes on and keeps the fingerprint in the
// worker's Connection().CertSha256 (the owner stores it with the site).
using TFtpCertificateEvent = std::function<void(TFtpThread *Sender, const QString &Host, const QString &Sha256,
                                                const QString &Problem, bool &Accept)>;
// An SFTP host key that ~/.ssh/known_hosts does not hold: Accept true stores
// it there. A key that differs from the stored one is refused without a
// question (the error names both fingerprints).
using TFtpHostKeyEvent = std::function<void(TFtpThread *Sender, const QString &Host, const QString &Sha256, bool &Accept)>;

class TFtpThread : public QObject
{
    Q_OBJECT
public:
    TFtpThread();
    ~TFtpThread() override;

    // Public state, read by the owner in its event handlers (the worker waits).
    TRemoteFileList FFileList;
    TRemoteFileList FCollectedFiles;
    QStringList FCollectedPaths;
    QStringList FCollectedRelativeDirs;
    QString FCurrentDir;
    bool FAutoList = false;

    TNotifyEvent FOnConnected, FOnConnectedOnce, FOnDisconnected, FOnBusy, FOnReady, FOnNeedRefresh, FOnList,
        FOnFileReceived, FOnFileNotReceived, FOnFileSent, FOnFileDeleted;
    TFtpErrorEvent FOnError;
    TFtpProgressEvent FOnProgress;
    TFtpOverwriteEvent FOnOverwrite;
    TFtpFileAlteredEvent FOnFileAltered;
    TFtpCertificateEvent FOnCertificate;
    TFtpHostKeyEvent FOnHostKey;
    // One file of a command is complete: an upload once the server confirmed
    // it (and, in safe mode, the rename is done), a download once its last
    // byte is written. Name is the one the progress reports (the batch's
    // remote name), Upload tells which.
    std::function<void(TFtpThread *Sender, const QString &Name, bool Upload)> FOnItemDone;
    // The termination notification: queued to the owner's thread when the
    // loop has ended; not switched off by Detach.
    TNotifyEvent OnTerminate;

    void Start();
    void Detach();
    void Terminate();
    // Whether the loop has ended (the object is then about to be freed).
    bool Finished() const { return m_finished.load(); }

    // Properties (main thread).
    bool Connected() const;
    QString CurrentDirectory() const;
    QString Url() const;
    TFtpConnectionData Connection() const;
    void SetConnection(const TFtpConnectionData &Value);
    TFtpConnectionSettings ConnectionSettings() const;
    void SetConnectionSettings(const TFtpConnectionSettings &Value);
    QString AsciiExts() const;
    void SetAsciiExts(const QString &Value);
    TFtpTransferMode TransferMode() const;
    void SetTransferMode(TFtpTransferMode Value);
    QString InitialDirectory() const;
    void SetInitialDirectory(const QString &Value);

    // Commands. Local and remote lists are index-aligned pairs.
    void Connect();
    void Disconnect();
    void List();
    void ChangeDir(const QString &DirName);
    void MakeDir(const QString &DirName);
    void PutFilesAndDirs(const QStringList &LocalNames, const QStringList &RemoteNames, bool SafeMode);
    void GetFilesAndDirs(const QStringList &LocalNames, const QStringList &RemoteNames);
    void GetFilesAndDirsFromFolder(const QStringList &LocalNames, const QStringList &RemoteNames, const QString &Dir);
    void RemoveDir(const QString &DirName);
    void RemoveDirs(const QStringList &DirNames);
    void Rename(const QString &SourceName, const QString &DestName);
    void RenameCustomDir(const QString &ParentDir, const QString &SourceName, const QString &DestName);
    void DeleteFile(const QString &FileName);
    void DeleteFiles(const QStringList &FileNames);
    void DeleteFilesAndDirs(const QStringList &FileNames, const QStringList &DirNames);
    void MoveFilesAndDirs(const QStringList &FileNames, const QStringList &DirNames, const QString &TargetDir,
                          const QString &ParentDir);
    void GetFile(const QString &LocalName, const QString &RemoteName);
    void GetFiles(const QStringList &LocalNames, const QStringList &RemoteNames);
    void PutFile(const QString &LocalName, const QString &RemoteName, bool SafeMode);
    void PutFiles(const QStringList &LocalNames, const QStringList &RemoteNames);
    void GetAndPutFile(const QString &LocalName, const QString &RemoteNameSource, const QString &RemoteFileTarget);
    void Chmod(const QString &RemoteName, int ChmodValue, bool ChmodRecursively);
    void Chmods(const QStringList &RemoteNames, int ChmodValue, bool ChmodRecursively);
    // Drops a command not yet taken and stops the running one at once; the
    // connection is closed afterwards.
    void Abort();

    // The command in the slot (for tests and owners that show state).
    TFtpCommand PendingCommand() const;

private:
    struct TArgs
    {
        QString ChangeDir, MakeDir, RemoveDir, RenameParentDir, RenameSource, RenameDest, MoveDest, MoveParentDir,
            Delete, GetFileLocal, GetFileRemote, PutFileLocal, PutFileRemote, ChmodFile, DownloadDir;
        int ChmodValue = 0;
        bool ChmodRecursively = false;
        QStringList FilesRemote, FilesLocal;
    };

    void Post(TFtpCommand Command, const std::function<void(TArgs &)> &Store, bool Busy = false);
    void Loop();
    void Dispatch(TFtpCommand Command);
    void Raise(const std::function<void()> &Call);
    // Reports that need no answer: the worker goes on at once; they run on
    // the owner's thread in the order raised, before any later event.
    void RaiseLater(std::function<void()> Call);
    void ItemDone(const QString &Remote, bool Upload);
    void Notify(const TNotifyEvent &Event);
    void ReportError(const ERemoteError &Error, const QString &Prefix = QString());
    void ReportError(TFtpError Kind, const QString &Message);
    void Progress();
    void ProgressNow();
    bool IsSessionOpen() const;
    TRemoteSession *Session();
    bool Sftp() const;

    void DoConnect();
    void DoDisconnect();
    void DoList(bool RaiseList = true);
    bool DoChangeDir(const QString &Dir, bool AlwaysList);
    void DoMakeDir();
    void DoRename();
    void DoRenameCustomDir();
    void DoDeleteFile(const QString &Name);
    void DoRemoveDir(const QString &Name);
    void DoGetFile(const QString &Local, const QString &Remote);
    void DoPutFile(const QString &Local, const QString &Remote);
    void DoChmod(const QString &Name);
    void DoGetFiles();
    void DoPutFiles();
    void DoPutFilesAndDirs();
    void DoGetFilesAndDirs();
    void DoGetFilesAndDirsFromFolder();
    void DoRemoveDirs();
    void DoDeleteFiles();
    void DoMoveFilesAndDirs();
    void DoChmods();
    void DoKeepAlive();
    void WalkRemoteTree(const QString &Dir, const QString &LocalRel, int Mode);
    bool AskOverwrite(const QString &LocalName, const QDateTime &LocalDate, const QDateTime &RemoteDate);
    std::optional<TRemoteFileItem> FindEntry(const QString &RemotePath);
    void SafeUpload(const QString &Local, const QString &Remote, qint64 Size);
    void BeginBatch(bool Dedup);
    void EndBatch();
    void CloseLog();
    void OpenLog();
    void LogLine(const QString &Text);

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::thread m_thread;
    std::unique_ptr<TAbortSignal> m_abort;
    std::unique_ptr<TRemoteSession> m_ftp;
    std::unique_ptr<TRemoteSession> m_sftp;

    TFtpCommand m_command = fcNone;
    TArgs m_pending; // written by the owner's methods
    TArgs m_args;    // the running command's copy
    bool m_safeMode = false;
    TFtpServerType m_serverType = fstFTP;
    TFtpConnectionData m_connection;
    TFtpConnectionSettings m_settings;
    QString m_initialDir;
    QString m_asciiExts;
    TFtpTransferMode m_transferMode = fmodeBinary;
    QString m_alteredName;

    TFtpOverwriteAction m_overwriteAction = foaNone;
    bool m_forAll = false;
    TFtpError m_lastErrorCode = feUnknown;
    QString m_lastErrorMsg;
    qint64 m_workTotal = 0, m_workDone = 0, m_itemsTotal = 0, m_itemsDone = 0;
    QString m_itemName;
    TFtpInfoType m_infoType = fitNone;
    qint64 m_lastProgressMs = -1;
    std::atomic<bool> m_veryBusy{false};
    std::atomic<bool> m_userAbort{false};
    bool m_lockProgress = false;
    std::atomic<bool> m_doEvents{true};
    std::atomic<bool> m_terminated{false};
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_connected{false};
    bool m_skipEqualErrors = false;
    // The listings FindEntry asked during the running batch, by folder.
    QHash<QString, TRemoteFileList> m_batchListings;
    bool m_logOpen = false;
    int m_logFd = -1;
};

// At program end: detaches and aborts every running worker and waits at
// most TimeoutMs for their loops to end.
void AbortAllFtpThreads(int TimeoutMs = 3000);
// Workers whose loop has not ended.
int RunningFtpThreadCount();
