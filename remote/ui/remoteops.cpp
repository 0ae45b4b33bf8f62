/*
 * Builds each transfer job by creating a TfrmTransfer, filling in its command, identifier, files
 * and starting folder, setting its caption and completion callback, and handing it to
 * StartFtpTransfer. The four project jobs first pass through CheckProjectLocation, which shows its
 * message and returns false before any window exists. Reload, delete and project download first
 * narrow both the local base and the remote folder with ApplyTransferSubPath.
 * OpenFtpDownloadedFiles works on the result of downloads: it turns temporary copies into
 * documents or offers them to documents already open.
 */
#include "remoteops.h"

#include "childform.h"
#include "docloader.h"
#include "ftpsettings.h"
#include "hooks.h"
#include "paths.h"
#include "qf_documents.h"
#include "remotelocation.h"
#include "reload.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

namespace {

// The caption is the prefix followed by " - File Transfer"; for example a prefix "index.html"
// gives "index.html - File Transfer".
void SetCaption(TfrmTransfer *W, const QString &Prefix)
{
    W->setWindowTitle(Prefix + QStringLiteral(" - ") + QObject::tr("File Transfer"));
}

} // namespace

bool CheckProjectLocation(const QString &Location)
{
    // An empty location fails without any lookup; otherwise the site named by the location must be
    // found among the stored sites (an index of 0 or more).
    if (!Location.isEmpty() && FindFtpSite(FtpLocationSite(Location), FtpSettings) >= 0)
        return true;
    // Shown for both failures, an empty location and an unknown site; the caller then creates no
    // window.
    QMessageBox::information(RemoteDialogOwner(), QObject::tr("Publish to FTP"),
                             QObject::tr("The project FTP directory has not been specified or does not exist. "
                                         "Please specify a valid FTP directory."));
    return false;
}

void UploadTextToFtp(const QString &Location, const QString &Text, const TEncoding *Encoding,
                   TFtpSaveTextFinishedEvent Done)
{
    // Created without a parent; the window is handed to StartFtpTransfer, and nothing in this
    // function deletes it.
    auto *w = new TfrmTransfer;
    w->SetText(Text, Encoding);
    w->Command = cmdUpload;
    w->TransferID = Location;
    // The location is split into its file, acted on by bare name, and its folder, where the worker
    // starts.
    w->FtpFile = FtpLocationFile(Location);
    w->MyFtp->SetInitialDirectory(FtpLocationDir(Location));
    SetCaption(w, w->FtpFile);
    // From here the callback belongs to the window, which calls it when the server has the file.
    w->OnSaveTextFinished = std::move(Done);
    StartFtpTransfer(w, Location, true);
}

void DownloadTextFromFtp(const QString &Location, TFtpOpenTextFinishedEvent Done, bool Silent)
{
    auto *w = new TfrmTransfer;
    w->Command = cmdDownload;
    w->TransferID = Location;
    w->FtpFile = FtpLocationFile(Location);
    // Silent is stored on the window; per the header it comes back to Done with the text.
    w->Silent = Silent;
    w->MyFtp->SetInitialDirectory(FtpLocationDir(Location));
    SetCaption(w, w->FtpFile);
    w->OnOpenTextFinished = std::move(Done);
    StartFtpTransfer(w, Location, true);
}

bool PublishFilesToFtp(const QStringList &Files, const QStringList &BaseDirs, const QString &Location, void *Data,
                       TFtpPublishFinishedEvent Done, const QString &TransferID)
{
    // Checked before the window is created, so a refused job leaves no window behind.
    if (!CheckProjectLocation(Location))
        return false;
    auto *w = new TfrmTransfer;
    w->Command = cmdPublish;
    // Publish and reload use the caller's TransferID, not the location, as identifier and caption.
    w->TransferID = TransferID;
    w->Files = Files;
    // Publish takes one base folder per file list entry, unlike reload, which has a single
    // LocalBaseDir.
    w->LocalBaseDirList = BaseDirs;
    w->MyFtp->SetInitialDirectory(FtpLocationDir(Location));
    SetCaption(w, TransferID);
    w->OnPublishFinished = std::move(Done);
    w->PublishFinishedData = Data;
    StartFtpTransfer(w, Location, false);
    return true;
}

bool ReloadFilesFromFtp(const QStringList &Files, const QString &LocalBaseDir, const QString &Location, void *Data,
                        TFtpPublishFinishedEvent Done, const QString &TransferID, const QString &SubPath)
{
    if (!CheckProjectLocation(Location))
        return false;
    auto *w = new TfrmTransfer;
    w->Command = cmdReload;
    w->TransferID = TransferID;
    w->Files = Files;
    QString base = LocalBaseDir, dir = FtpLocationDir(Location);
    // ApplyTransferSubPath may change both base and dir through its references; the changed
    // values, not the inputs, go to the window.
    ApplyTransferSubPath(SubPath, base, dir);
    w->LocalBaseDir = base;
    w->MyFtp->SetInitialDirectory(dir);
    SetCaption(w, TransferID);
    w->OnPublishFinished = std::move(Done);
    w->PublishFinishedData = Data;
    StartFtpTransfer(w, Location, false);
    return true;
}

bool DeleteRemoteFileIfExists(const QString &FileName, const QString &LocalBaseDir, const QString &Location,
                              TFtpDeleteFinishedEvent Done, const QString &TransferID, const QString &SubPath)
{
    if (!CheckProjectLocation(Location))
        return false;
    auto *w = new TfrmTransfer;
    w->Command = cmdDeleteIfExists;
    w->TransferID = TransferID;
    w->FtpFile = FileName;
    QString base = LocalBaseDir, dir = FtpLocationDir(Location);
    ApplyTransferSubPath(SubPath, base, dir);
    // A non-empty base gets a trailing "/", so "/home/p" becomes "/home/p/"; an empty base stays
    // empty.
    if (!base.isEmpty() && !base.endsWith(u'/'))
        base += u'/';
    w->LocalBaseDir = base;
    w->MyFtp->SetInitialDirectory(dir);
    // Deletion uses its own caption, "TransferID - Delete File", instead of SetCaption.
    w->setWindowTitle(TransferID + QStringLiteral(" - ") + QObject::tr("Delete File"));
    w->OnDeleteFinished = std::move(Done);
    StartFtpTransfer(w, Location, false);
    return true;
}

bool DownloadProjectFileFromFtp(const QString &FileName, const QString &LocalBaseDir, const QString &Location,
                                TFtpFileNotDownloadedEvent NotDownloaded, TFtpOpenTextFinishedEvent Done, bool Silent,
                                const QString &TransferID, const QString &SubPath)
{
    if (!CheckProjectLocation(Location))
        return false;
    auto *w = new TfrmTransfer;
    w->Command = cmdDownload;
    w->TransferID = TransferID;
    w->FtpFile = FileName;
    QString base = LocalBaseDir, dir = FtpLocationDir(Location);
    ApplyTransferSubPath(SubPath, base, dir);
    w->LocalBaseDir = base;
    w->Silent = Silent;
    w->MyFtp->SetInitialDirectory(dir);
    SetCaption(w, FileName);
    w->OnOpenTextFinished = std::move(Done);
    // Both callbacks are kept: OnFileNotDownloaded for a file that did not arrive,
    // OnOpenTextFinished for the text.
    w->OnFileNotDownloaded = std::move(NotDownloaded);
    // The comparison wants the bytes as they are on the server.
    StartFtpTransfer(w, Location, true);
    return true;
}

int OpenFtpDownloadedFiles(const QStringList &Locations, const QStringList &TempFiles,
                           const std::function<void()> &BeforeCreate, const std::function<void()> &AfterCreate)
{
    int created = 0;
    // Pairs are taken by index up to the shorter list; with 3 locations and 2 temporary files only
    // 2 pairs are looked at.
    for (int i = 0; i < Locations.size() && i < TempFiles.size(); ++i) {
        const QString &location = Locations.at(i);
        const QString &temp = TempFiles.at(i);
        // A pair whose temporary copy is missing is skipped with no message and not counted.
        if (temp.isEmpty() || !QFileInfo::exists(temp))
            continue;
        // The text goes in as it came: a document that keeps its file's
        // bytes saves back the same file.
        QString text;
        const TEncoding *encoding = nullptr;
        // The file is read before it is removed, and it is removed whether the read succeeded or
        // not.
        const bool read = ReadDocumentFile(temp, text, encoding, true);
        QFile::remove(temp);
        if (!read)
            continue;
        // A document already open under this location is never created again; it is offered the
        // downloaded text instead.
        if (TChildForm *open = FindDocumentByFileName(location)) {
            const QString q = QObject::tr("File %s is already open. Do you want to revert to the remote version of "
                                          "the file?")
                                  .replace(QLatin1String("%s"), DisplayPathName(open->FName));
            // Yes replaces the open document's encoding and text in place; No only brings it
            // forward. Neither case counts as created.
            if (DocumentPrompt(TDocPromptKind::Question, q, dpbYes | dpbNo) == dpbYes) {
                open->TextEncoding = encoding;
                ReloadDocumentText(open->Document(), text, false, false, false);
            } else {
                open->Show();
                open->FormShow();
            }
            continue;
        }
        if (BeforeCreate)
            BeforeCreate();
        // Only successful creations are counted and added to the reopen list, while AfterCreate
        // runs after every attempt.
        if (CreateDocumentWindow(location, location, text, false, false, encoding)) {
            ++created;
            AddToRecentLists(location, OpenFromListMaxOpen);
        }
        if (AfterCreate)
            AfterCreate();
    }
    return created;
}
