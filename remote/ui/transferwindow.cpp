/*
 * Runs one FTP job in a small always-on-top window that owns a TFtpThread worker: a document
 * upload or download, a publish or reload of a file set, a delete-if-exists, or a
 * download-and-upload. StartFtpTransfer builds the connection from the stored site, a remembered
 * or prompted password, or a quick-connect dialog, then shows the window and asks for the turn.
 * The global FtpTransferRunning flag lets only one window connect at a time, while the others poll
 * every 500 ms. The worker's callbacks then drive Connected, which checks the remote folder and
 * issues the command, along with Progress, Error and per-item results; each ending sets
 * MyModalResult (1 success, 2 otherwise) and calls Release. When the worker terminates,
 * WorkerEnded runs the job's finish callback and closes the window, which hands back the turn and
 * deletes itself.
 */
#include "transferwindow.h"

#include "ftpdialogs.h"
#include "ftpsettings.h"
#include "myunicode.h"
#include "passwordprompt.h"
#include "remotelocation.h"
#include "startup.h"
#include "textfile.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <climits>

// Set while some window holds the turn; only the window whose FHoldsTurn is set clears it.
bool FtpTransferRunning = false;

namespace {

// Live window count, raised in the constructor and lowered in the destructor.
int WindowCount = 0;

// A folder without its trailing "/" (the root stays "/").
QString WithoutTrailingSlash(QString Dir)
{
    // For example "/www//" becomes "/www", while "/" is kept as it is.
    while (Dir.size() > 1 && Dir.endsWith(u'/'))
        Dir.chop(1);
    return Dir;
}

// Shown after the handler returned, so that the worker never waits on a box.
void ShowLater(QMessageBox::Icon Icon, const QString &Caption, const QString &Text)
{
    // The zero-delay single shot lets the calling handler return first; the QPointer makes the
    // delete a no-op if the box was destroyed during exec().
    QTimer::singleShot(0, qApp, [Icon, Caption, Text] {
        QPointer<QMessageBox> box = new QMessageBox(Icon, Caption, Text, QMessageBox::Ok, RemoteDialogOwner());
        box->exec();
        delete box.data();
    });
}

// Positions beyond what a progress bar holds are scaled down together.
void SetBar(QProgressBar *Bar, qint64 Max, qint64 Pos)
{
    // A negative Max becomes 0, and Pos is clamped into 0..Max.
    if (Max < 0)
        Max = 0;
    Pos = std::clamp<qint64>(Pos, 0, Max);
    // For example Max 5,000,000,000 and Pos 2,500,000,000 become 500,000 of 1,000,000, which keeps
    // the same fraction within int range.
    if (Max > INT_MAX) {
        Pos = qint64(double(Pos) / double(Max) * 1000000.0);
        Max = 1000000;
    }
    Bar->setMaximum(int(Max));
    Bar->setValue(int(Pos));
}

} // namespace

// Returns null instead of a transfer window, so a dialog is not parented to a window that deletes
// itself on close and would take its Qt children with it.
QWidget *RemoteDialogOwner()
{
    QWidget *w = QApplication::activeWindow();
    return qobject_cast<TfrmTransfer *>(w) ? nullptr : w;
}

int TransferWindowCount()
{
    return WindowCount;
}

// A parentless top-level window: it is shown without taking focus and deletes itself once closed.
TfrmTransfer::TfrmTransfer() : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowMinimizeButtonHint
                                                    | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    ++WindowCount;
    setObjectName(QStringLiteral("frmTransfer"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(tr("File Transfer"));
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    auto *outer = new QVBoxLayout(this);
    lbStatus = new QLabel(tr("Connecting..."));
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    lbStatus->setMinimumWidth(360);
    outer->addWidget(lbStatus);
    ProgressBar = new QProgressBar;
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 0); // marquee until connected
    ProgressBar->setTextVisible(false);
    outer->addWidget(ProgressBar);
    lbOverall = new QLabel(tr("Total Progress:"));
    outer->addWidget(lbOverall);
    ProgressBar2 = new QProgressBar;
    ProgressBar2->setObjectName(QStringLiteral("ProgressBar2"));
    ProgressBar2->setRange(0, 100);
    ProgressBar2->setValue(0);
    ProgressBar2->setTextVisible(false);
    outer->addWidget(ProgressBar2);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    btnClose = new QPushButton(tr("Cancel"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    bottom->addWidget(btnClose);
    outer->addLayout(bottom);
    // Cancel goes through CancelTransfer rather than close(), so the window stays until the worker
    // ends.
    connect(btnClose, &QPushButton::clicked, this, [this] { CancelTransfer(); });

    // The timer is not started here; CheckForMyTurn starts it only while another window holds the
    // turn.
    QueueTimer.setInterval(500);
    connect(&QueueTimer, &QTimer::timeout, this, [this] { CheckForMyTurn(); });

    // Each window gets its own temporary file, so concurrent windows do not share one.
    TempFtpFileName = NewFtpTempFileName();
    MyFtp = new TFtpThread;
    // OnTerminate captures this guarded pointer, so a worker ending after the window is gone calls
    // nothing; the other handlers capture the raw this.
    QPointer<TfrmTransfer> self(this);
    MyFtp->FOnConnected = [this](TFtpThread *T) { Connected(T); };
    MyFtp->FOnError = [this](TFtpThread *T, TFtpError, const QString &Msg) { Error(T, Msg); };
    MyFtp->FOnProgress = [this](TFtpThread *, qint64 WT, qint64 WD, qint64 IT, qint64 ID, const QString &Name,
                                TFtpInfoType Info) { Progress(WT, WD, IT, ID, Name, Info); };
    // Release terminates the worker, and its OnTerminate then reaches WorkerEnded, which reports
    // the result.
    MyFtp->FOnFileSent = [this](TFtpThread *T) {
        T->Disconnect();
        MyModalResult = 1;
        Release();
    };
    MyFtp->FOnFileReceived = [this](TFtpThread *T) {
        T->Disconnect();
        MyModalResult = 1;
        // Only a plain download reads the temporary file back; a read that throws turns the result
        // into 2, so no text callback runs.
        if (Command == cmdDownload) {
            const TEncoding *enc = nullptr;
            try {
                FText = ReadTextFile(TempFtpFileName, enc, true);
                FEncoding = enc;
            } catch (...) {
                MyModalResult = 2;
            }
        }
        Release();
    };
    MyFtp->FOnFileNotReceived = [this](TFtpThread *T) {
        T->Disconnect();
        MyModalResult = 2;
        Release();
        // Release runs before the callback, so the worker is already dropped when
        // OnFileNotDownloaded sees the ID.
        if (OnFileNotDownloaded)
            OnFileNotDownloaded(TransferID);
    };
    MyFtp->FOnFileDeleted = [this](TFtpThread *T) {
        // A deletion reported during any other command is ignored and the job carries on.
        if (Command != cmdDeleteIfExists)
            return;
        T->Disconnect();
        MyModalResult = 1;
        Release();
    };
    MyFtp->FOnOverwrite = [this](TFtpThread *, const QString &FileName, TFtpOverwriteAction &Action, bool &ForAll,
                                 const QString &LocalDate, const QString &RemoteDate) {
        // Uploads overwrite without asking; every other command asks through ConfirmFtpOverwrite.
        if (Command == cmdUpload) {
            Action = foaOverwrite;
            ForAll = true;
            return;
        }
        ConfirmFtpOverwrite(this, FileName, Action, ForAll, LocalDate, RemoteDate);
    };
    // A file counts as transferred only once the worker says it is complete
    // (an upload confirmed by the server), never by its progress alone.
    MyFtp->FOnItemDone = [this](TFtpThread *, const QString &Name, bool Upload) {
        // Only publish and reload windows collect results, because ShowForJob sets FHasResults
        // only for them.
        if (FHasResults)
            AddTransferResult(ResultsList, Name, Upload, QDateTime::currentDateTime());
    };
    MyFtp->OnTerminate = [self](TFtpThread *) {
        if (self)
            self->WorkerEnded();
    };
    MyFtp->Start();
}

TfrmTransfer::~TfrmTransfer()
{
    --WindowCount;
    if (MyFtp) {
        // OnTerminate is cleared first so the ending worker cannot call WorkerEnded on this
        // half-destroyed window.
        MyFtp->OnTerminate = nullptr;
        MyFtp->Detach();
        MyFtp->Terminate();
        MyFtp = nullptr;
    }
    // Hands back the turn if this window still held it when it was deleted.
    ReleaseTurn();
}

void TfrmTransfer::SetText(const QString &Text, const TEncoding *Encoding)
{
    FText = Text;
    FEncoding = Encoding;
}

void TfrmTransfer::ReleaseTurn()
{
    // Only the holder clears the global flag, so a window that never had the turn cannot free
    // another window's.
    if (FHoldsTurn) {
        FtpTransferRunning = false;
        FHoldsTurn = false;
    }
}

void TfrmTransfer::Release()
{
    // A null MyFtp afterwards marks the job as ended for CheckForMyTurn and CancelTransfer.
    if (MyFtp) {
        MyFtp->Terminate();
        MyFtp = nullptr;
    }
}

void TfrmTransfer::CheckForMyTurn()
{
    // The worker is already gone (for example cancelled while waiting), so polling stops.
    if (!MyFtp) {
        QueueTimer.stop();
        return;
    }
    if (FtpTransferRunning) {
        lbStatus->setText(tr("Waiting for other transfers to complete..."));
        QueueTimer.start();
        return;
    }
    // The turn is claimed before connecting; both steps run on the GUI thread, so two windows
    // cannot claim it together.
    FtpTransferRunning = true;
    FHoldsTurn = true;
    QueueTimer.stop();
    MyFtp->Connect();
    lbStatus->setText(tr("Connecting to ") + MyFtp->Connection().Server);
}

void TfrmTransfer::Connected(TFtpThread *Sender)
{
    // FConnected is set first, so any error after this point is no longer taken as a missing
    // initial folder.
    FConnected = true;
    lbStatus->setText(tr("Connected"));
    if (Command == cmdNone) {
        MyModalResult = 2;
        Release();
        return;
    }
    const QString initial = Sender->InitialDirectory();
    // Differs only for an absolute initial folder that the server did not enter; the trailing
    // slash is ignored, so "/www/" and "/www" count as the same.
    const bool differs = initial.startsWith(u'/')
                         && WithoutTrailingSlash(Sender->CurrentDirectory()) != WithoutTrailingSlash(initial);
    if (FFolderMissing || differs) {
        Sender->Disconnect();
        ShowLater(QMessageBox::Information, tr("Publish to FTP"),
                  tr("FTP directory %s does not exist. Please create it and try again.").replace(QLatin1String("%s"), initial));
        MyModalResult = 2;
        Release();
        return;
    }
    // Documents keep their transfer mode (binary: the bytes of their
    // encoding); other jobs go by the ASCII extensions.
    if (!Sender->AsciiExts().isEmpty())
        Sender->SetTransferMode(fmodeAscii);
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    switch (Command) {
    case cmdUpload:
        // The upload sends a temporary file written in FEncoding; if that write fails, the job
        // ends with an error box and nothing is sent.
        if (!WriteTextFile(FText, TempFtpFileName, FEncoding)) {
            Sender->Disconnect();
            lbStatus->setText(tr("FTP Error: ") + tr("the text could not be written to %1").arg(TempFtpFileName));
            ShowLater(QMessageBox::Critical, ApplicationTitle(),
                      tr("Could not complete the transfer. \r\n\r\n") + lbStatus->text());
            MyModalResult = 2;
            Release();
            return;
        }
        Sender->PutFile(TempFtpFileName, FtpFile, FtpSettings.SafeOverwrite);
        break;
    case cmdDownload:
        // A stale temporary file is removed so the later read sees only this download.
        QFile::remove(TempFtpFileName);
        Sender->GetFile(TempFtpFileName, FtpFile);
        break;
    case cmdPublish: {
        Sender->SetAsciiExts(FtpSettings.AsciiExts);
        QStringList locals, remotes;
        for (qsizetype i = 0; i < Files.size(); ++i) {
            // Per-file base folders are used only when their list matches Files in length;
            // otherwise every file uses LocalBaseDir.
            QString base = LocalBaseDirList.size() == Files.size() ? LocalBaseDirList[i] : LocalBaseDir;
            if (!base.endsWith(u'/'))
                base += u'/';
            locals << base + Files[i];
            // Remote paths use forward slashes, for example "css\\site.css" becomes
            // "css/site.css".
            remotes << QString(Files[i]).replace(u'\\', u'/');
        }
        Sender->PutFilesAndDirs(locals, remotes, FtpSettings.SafeOverwrite);
        break;
    }
    case cmdReload: {
        Sender->SetAsciiExts(FtpSettings.AsciiExts);
        QStringList locals, remotes;
        // A reload always uses the single LocalBaseDir.
        QString base = LocalBaseDir;
        if (!base.endsWith(u'/'))
            base += u'/';
        for (const QString &f : std::as_const(Files)) {
            locals << base + f;
            remotes << QString(f).replace(u'\\', u'/');
        }
        Sender->GetFilesAndDirs(locals, remotes);
        break;
    }
    case cmdDeleteIfExists:
        Sender->DeleteFile(FtpFile);
        break;
    case cmdDownloadAndUpload:
        Sender->GetAndPutFile(TempFtpFileName, FtpFile, RemoteFilePath);
        break;
    case cmdNone:
        break;
    }
}

void TfrmTransfer::Progress(qint64 WorkTotal, qint64 WorkDone, qint64 ItemsTotal, qint64 ItemsDone,
                            const QString &ItemName, TFtpInfoType InfoType)
{
    if (WorkTotal < 0)
        WorkTotal = 0;
    SetBar(ProgressBar, WorkTotal, WorkDone);
    // The overall bar gives 0..20 to making folders and 20..100 to files; for example, 3 of 4
    // files done gives 20 + 60 = 80.
    if (InfoType == fitFileUpload || InfoType == fitFileDownload) {
        lbStatus->setText(ItemName);
        if (ItemsDone > 0 && ItemsTotal > 0)
            ProgressBar2->setValue(20 + int(std::lround(double(ItemsDone) / double(ItemsTotal) * 80.0)));
    } else if (InfoType == fitMakingDirs) {
        lbStatus->setText(tr("Preparing directory structure..."));
        if (WorkDone > 0 && WorkTotal > 0)
            ProgressBar2->setValue(int(std::lround(double(WorkDone) / double(WorkTotal) * 20.0)));
    }
}

void TfrmTransfer::Error(TFtpThread *Sender, const QString &Message)
{
    // An error that arrives before the connected event while the worker is already connected means
    // the initial folder could not be entered; Connected shows the message.
    if (!FConnected && Sender->Connected()) {
        // Connected, but the initial folder could not be entered: the
        // connected event that follows reports it.
        FFolderMissing = true;
        return;
    }
    // Deleting a file the server lacks counts as success.
    if (Command == cmdDeleteIfExists && Message.contains(QLatin1String("No such file"))) {
        Sender->Disconnect();
        MyModalResult = 1;
        Release();
        return;
    }
    // The bar is filled red and the window hidden; the error box is skipped when the user aborted.
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(ProgressBar->maximum());
    QPalette p = ProgressBar->palette();
    p.setColor(QPalette::Highlight, QColor(200, 0, 0));
    ProgressBar->setPalette(p);
    lbStatus->setText(tr("FTP Error: ") + Message);
    Sender->Disconnect();
    hide();
    if (!Aborted)
        ShowLater(QMessageBox::Critical, ApplicationTitle(),
                  tr("Could not complete the transfer. \r\n\r\n") + tr("FTP Error: ") + Message);
    MyModalResult = 2;
    Sender->Detach();
    Release();
}

void TfrmTransfer::WorkerEnded()
{
    // Lets the close() below pass closeEvent.
    CanCloseNow = true;
    switch (Command) {
    case cmdPublish:
    case cmdReload:
        // Publish and reload always report, even after a failure, with only the items that reached
        // FOnItemDone; the other jobs report only on success.
        if (OnPublishFinished)
            OnPublishFinished(TransferID, ResultsList, PublishFinishedData);
        break;
    case cmdUpload:
        if (MyModalResult == 1 && OnSaveTextFinished)
            OnSaveTextFinished(TransferID);
        break;
    case cmdDownload:
        if (MyModalResult == 1 && OnOpenTextFinished)
            OnOpenTextFinished(TransferID, FText, Silent, FEncoding);
        break;
    case cmdDeleteIfExists:
        // The path passed on is LocalBaseDir followed by FtpFile.
        if (MyModalResult == 1 && OnDeleteFinished)
            OnDeleteFinished(TransferID, LocalBaseDir + FtpFile);
        break;
    default:
        break;
    }
    close();
}

void TfrmTransfer::CancelTransfer()
{
    // Once aborted, further cancels are ignored.
    if (Aborted)
        return;
    // Abort is sent only to a worker that holds the turn, not to one still waiting in the queue.
    if (!QueueTimer.isActive() && MyFtp) {
        Aborted = true;
        btnClose->setEnabled(false);
        MyFtp->Abort();
    }
    QueueTimer.stop();
    MyModalResult = 2;
    if (MyFtp) {
        MyFtp->Detach();
        Release();
    }
}

void TfrmTransfer::closeEvent(QCloseEvent *Event)
{
    // Closing before the worker ends becomes a cancel; WorkerEnded closes the window later.
    if (!CanCloseNow) {
        Event->ignore();
        CancelTransfer();
        return;
    }
    ReleaseTurn();
    Event->accept();
}

void TfrmTransfer::ShowForJob()
{
    // FHasResults decides both whether the overall bar shows and whether finished items are
    // recorded.
    FHasResults = Command == cmdPublish || Command == cmdReload;
    lbOverall->setVisible(FHasResults);
    ProgressBar2->setVisible(FHasResults);
    adjustSize();
    if (QScreen *s = QGuiApplication::primaryScreen()) {
        const QRect r = s->geometry();
        // Uses frameSize when it includes the decorations, otherwise sizeHint, and places the
        // window 60 pixels in from the bottom-right corner of the primary screen.
        const QSize size = frameSize().isValid() && frameSize().width() > width() ? frameSize() : sizeHint();
        move(r.right() + 1 - size.width() - 60, r.bottom() + 1 - size.height() - 60);
    }
    // Silent jobs start minimized.
    if (Silent)
        showMinimized();
    else
        show();
}

void StartFtpTransfer(TfrmTransfer *Window, const QString &Location, bool DocumentText)
{
    // An empty Host means the site is not stored, so the quick-connect dialog asks instead.
    const QString site = FtpLocationSite(Location);
    TFtpData d;
    GetFtpData(site, d);
    TFtpThread *w = Window->MyFtp;
    if (!d.Host.isEmpty()) {
        TFtpConnectionData c;
        c.Server = d.Host;
        c.Port = d.Port;
        c.Username = d.Username;
        // The password comes from the stored value, then the remembered one, then a prompt; no
        // prompt appears when a key file is set.
        if (!d.Password.isEmpty())
            c.Password = d.Password;
        else if (!d.RememberedPassword.isEmpty())
            c.Password = d.RememberedPassword;
        else if (d.KeyFile.isEmpty()) {
            QString typed;
            // A cancelled prompt deletes the window before it ever takes the turn; OnTerminate is
            // cleared first, so no finish callback runs.
            if (!ShowPasswordPrompt(RemoteDialogOwner(), typed)) {
                Window->Aborted = true;
                Window->MyFtp = nullptr;
                w->OnTerminate = nullptr;
                w->Detach();
                w->Terminate();
                delete Window;
                return;
            }
            c.Password = typed;
            // The typed password goes to MakePasswordSaveEvent for the first connection, so later
            // jobs in the same run do not prompt again.
            w->FOnConnectedOnce = MakePasswordSaveEvent(site, typed);
        }
        c.ServerType = d.ServerType;
        c.Passive = d.Passive;
        c.KeyFile = d.KeyFile;
        c.KeyPassPhrase = ResolveKeyPassphrase(d.KeyFile, d.KeyPassPhrase);
        c.CertSha256 = d.CertSha256;
        w->SetConnection(c);
        Window->SiteName = site;
        // Document text goes in binary mode with no ASCII extensions, so Connected does not switch
        // to ASCII and the encoded bytes arrive unchanged.
        if (DocumentText) {
            w->SetAsciiExts(QString());
            w->SetTransferMode(fmodeBinary);
        } else {
            w->SetAsciiExts(FtpSettings.AsciiExts);
        }
        ApplyFtpConnectionSettings(w);
    } else {
        QString dir = w->InitialDirectory();
        TFtpConnectionData c;
        // If quick connect is cancelled the connection stays unset, but the window is still shown
        // and queued.
        if (ShowQuickConnect(RemoteDialogOwner(), dir, c)) {
            w->SetInitialDirectory(dir);
            w->SetConnection(c);
            ApplyFtpConnectionSettings(w);
        }
        if (DocumentText) {
            w->SetAsciiExts(QString());
            w->SetTransferMode(fmodeBinary);
        }
    }
    InstallTrustQuestions(w, Window, Window->SiteName);
    Window->ShowForJob();
    // Takes the turn at once if it is free; otherwise polling starts and the status shows the
    // waiting text.
    Window->CheckForMyTurn();
}
