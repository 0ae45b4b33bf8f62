#pragma once
// The File Transfer window: every transfer of a document, a project or a
// publish runs in one, with a worker of its own. The window shows the
// connection state and the progress, asks before overwriting, hands the
// result to its caller's callback and closes when its worker has ended.
// Only one window transfers at a time: FtpTransferRunning marks that one
// holds the turn; the others show that they wait and look again every
// 500 ms (the first to look after the turn was released takes it).
#include "ftpthread.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class TEncoding;

enum TFtpTransferCommand {
    cmdNone,
    cmdUpload,
    cmdDownload,
    cmdPublish,
    cmdReload,
    cmdDeleteIfExists,
    cmdDownloadAndUpload
};

using TFtpSaveTextFinishedEvent = std::function<void(const QString &FileName)>;
using TFtpPublishFinishedEvent = std::function<void(const QString &TransferID, const QStringList &Results, void *Data)>;
using TFtpDeleteFinishedEvent = std::function<void(const QString &TransferID, const QString &LocalFileName)>;
using TFtpOpenTextFinishedEvent =
    std::function<void(const QString &TransferID, const QString &Text, bool Silent, const TEncoding *Encoding)>;
using TFtpFileNotDownloadedEvent = std::function<void(const QString &TransferID)>;

// Set while a window holds the transfer turn; main thread only.
extern bool FtpTransferRunning;

class TfrmTransfer : public QWidget
{
    Q_OBJECT
public:
    TfrmTransfer();
    ~TfrmTransfer() override;

    // The job, set by the entry points before StartFtpTransfer.
    TFtpTransferCommand Command = cmdNone;
    TFtpDeleteFinishedEvent OnDeleteFinished;
    TFtpPublishFinishedEvent OnPublishFinished;
    TFtpSaveTextFinishedEvent OnSaveTextFinished;
    TFtpOpenTextFinishedEvent OnOpenTextFinished;
    TFtpFileNotDownloadedEvent OnFileNotDownloaded;
    bool Aborted = false;
    void *PublishFinishedData = nullptr;
    QString FtpFile;           // remote file, relative to the initial folder
    QStringList Files;         // relative names of a publish or reload
    QStringList LocalBaseDirList; // one local base folder per entry of Files (publish)
    QString LocalBaseDir;      // with its trailing "/"
    QString TransferID;
    QString RemoteFilePath;    // target of cmdDownloadAndUpload
    TFtpThread *MyFtp = nullptr; // nullptr once released
    bool Silent = false;

    // The text and encoding to upload (cmdUpload).
    void SetText(const QString &Text, const TEncoding *Encoding);
    // The timer's look for the turn (also called once at the start).
    void CheckForMyTurn();
    // The site name the certificate question keeps an accepted certificate with.
    QString SiteName;

    // For the owner and the tests.
    QLabel *lbStatus;
    QProgressBar *ProgressBar;
    QLabel *lbOverall;
    QProgressBar *ProgressBar2;
    QPushButton *btnClose;
    QTimer QueueTimer;
    int MyModalResult = 0; // 1 success, 2 failure, 0 undecided
    bool HoldsTurn() const { return FHoldsTurn; }
    QString TempFileName() const { return TempFtpFileName; }
    // Shows the window in its place (bottom right) as the job needs it.
    void ShowForJob();
    // Cancel, as the button does.
    void CancelTransfer();

protected:
    void closeEvent(QCloseEvent *Event) override;

private:
    void Connected(TFtpThread *Sender);
    void Progress(qint64 WorkTotal, qint64 WorkDone, qint64 ItemsTotal, qint64 ItemsDone, const QString &ItemName,
                  TFtpInfoType InfoType);
    void Error(TFtpThread *Sender, const QString &Message);
    void WorkerEnded();
    void Release();
    void ReleaseTurn();

    QString TempFtpFileName;
    QString FText;
    const TEncoding *FEncoding = nullptr;
    bool CanCloseNow = false;
    QStringList ResultsList;
    bool FHasResults = false;
    bool FHoldsTurn = false;
    bool FConnected = false;
    bool FFolderMissing = false;
};

// Gives the window's worker its connection (the stored site of Location,
// or the quick-connect dialog when the location's site is not stored) and
// shows the window, which then waits for the turn. A cancelled password
// prompt drops the job: the window is freed without having been shown.
// DocumentText: the job moves a document's text, which travels as the bytes
// of its encoding with its own line breaks (binary, whatever its extension);
// otherwise the ASCII extensions of the settings decide per file.
void StartFtpTransfer(TfrmTransfer *Window, const QString &Location, bool DocumentText);

// The window a remote prompt or message goes over: the active window, but
// never a File Transfer window (which may close while the prompt is up).
QWidget *RemoteDialogOwner();

// The number of File Transfer windows that exist (for the main window's
// close and the tests).
int TransferWindowCount();
