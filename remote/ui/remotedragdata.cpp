/*
 * TRemoteDragData is the mime data of a drag of remote items: it always answers its private type
 * with the token, and it builds the uri-list lazily by calling its fetch callback once into a
 * folder from NewRemoteDragFolder. Its application-wide event filter marks when its own drag
 * events are being handed to one of this program's widgets, so that those requests get no list.
 * DownloadRemoteItemsForDrag runs a worker download and waits in a nested event loop; the worker's
 * owner feeds worker events back through NoteDragDownloadEvent, which finds the waiting download
 * in the DragDownloads map keyed by worker.
 */
#include "remotedragdata.h"

#include "ftpsettings.h"
#include "ftpthread.h"
#include "remotepaths.h"
#include "sysprocs.h"

#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

namespace {

const QString UriListType = QStringLiteral("text/uri-list");

} // namespace

TRemoteDragData::TRemoteDragData(const QString &PrivateType, const QByteArray &Token, TFetch Fetch)
    : FPrivateType(PrivateType), FToken(Token), FFetch(std::move(Fetch))
{
    // Installed on the application, so drag events for every widget pass through eventFilter
    // first. With no application the flag is never set and every uri-list request downloads.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

bool TRemoteDragData::eventFilter(QObject *Watched, QEvent *Event)
{
    switch (Event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        // The widget's handler runs right after this; the mark goes once
        // the event loop turns.
        if (static_cast<QDropEvent *>(Event)->mimeData() == this && !FInProgramTarget) {
            FInProgramTarget = true;
            QMetaObject::invokeMethod(this, [this] { FInProgramTarget = false; }, Qt::QueuedConnection);
        }
        break;
    default: break;
    }
    // The event is only observed, never consumed.
    return QMimeData::eventFilter(Watched, Event);
}

// The private type is listed first, ahead of the uri-list.
QStringList TRemoteDragData::formats() const { return {FPrivateType, UriListType}; }

bool TRemoteDragData::hasFormat(const QString &MimeType) const
{
    return MimeType == FPrivateType || MimeType == UriListType;
}

void TRemoteDragData::Fetch() const
{
    // A target may ask again (or for another type) while the download runs:
    // the outer request finishes it, the inner one gets nothing.
    if (FFetched || FFetching)
        return;
    // Set before the callback runs, so a request that arrives while it runs returns at the check
    // above.
    FFetching = true;
    QStringList paths;
    QString error;
    const QString folder = NewRemoteDragFolder();
    bool ok = false;
    // Failure order: no folder, then no callback; only when both exist is the download tried.
    if (folder.isEmpty())
        error = QStringLiteral("Could not create a temporary folder for the dragged items.");
    else if (!FFetch)
        error = QStringLiteral("The dragged items cannot be downloaded.");
    else
        ok = FFetch(folder, paths, error);
    if (!ok) {
        // A callback that failed without a message still leaves a readable error.
        if (error.isEmpty())
            error = QStringLiteral("The dragged items could not be downloaded.");
        paths.clear();
        // Partial copies are removed together with their folder, and no paths are kept.
        if (!folder.isEmpty())
            QDir(folder).removeRecursively();
    }
    FPaths = paths;
    FError = error;
    // Set on failure as well, so a failed drag is not downloaded again.
    FFetched = true;
    FFetching = false;
}

QVariant TRemoteDragData::retrieveData(const QString &MimeType, QMetaType Type) const
{
    // The token is returned without downloading anything.
    if (MimeType == FPrivateType)
        return FToken;
    // Requests from this program's own widgets, and any other type, get an empty value.
    if (MimeType != UriListType || FInProgramTarget)
        return {};
    Fetch();
    if (FPaths.isEmpty())
        return {};
    if (Type.id() == QMetaType::QByteArray) {
        QByteArray list;
        for (const QString &p : std::as_const(FPaths))
            list += QUrl::fromLocalFile(p).toEncoded() + "\r\n";
        return list;
    }
    QVariantList urls;
    for (const QString &p : std::as_const(FPaths))
        urls << QUrl::fromLocalFile(p);
    return urls;
}

QString NewRemoteDragFolder()
{
    // One run folder per process and one counter across every drag. QTemporaryDir removes its
    // folder when destroyed, which for this static happens when the program ends.
    static std::unique_ptr<QTemporaryDir> runFolder;
    static int counter = 0;
    // A missing or invalid run folder is made again; the counter keeps counting.
    if (!runFolder || !runFolder->isValid()) {
        const QString base = GetTempDirectory();
        if (base.isEmpty())
            return {};
        // QTemporaryDir replaces the XXXXXX with random characters, giving a folder unique to this
        // run.
        runFolder = std::make_unique<QTemporaryDir>(QDir(base).filePath(QStringLiteral("drag-XXXXXX")));
        if (!runFolder->isValid())
            return {};
    }
    // Each drag gets the next number: the second drag of a run gets "<run folder>/2".
    const QString folder = runFolder->filePath(QString::number(++counter));
    if (!QDir().mkpath(folder))
        return {};
    return folder;
}

namespace {

// A download for a drag in progress; the worker's owner reports the
// worker's events to it (see NoteDragDownloadEvent).
struct TDragDownloadState
{
    // SawBusy keeps a ready event that arrives before the download has started from ending the
    // wait; Done lets the caller skip the loop when the download finished before exec.
    bool SawBusy = false, Done = false;
    QString Error;
    QEventLoop Loop;
    // Only the first message is kept, so an earlier error is not replaced by a later reason for
    // finishing.
    void Finish(const QString &Message = QString())
    {
        if (Error.isEmpty())
            Error = Message;
        Done = true;
        Loop.quit();
    }
};

// Workers that download dragged items now (main thread only).
QHash<const TFtpThread *, TDragDownloadState *> &DragDownloads()
{
    // Each value points at a TDragDownloadState on the stack of DownloadRemoteItemsForDrag and is
    // valid only while that call waits.
    static QHash<const TFtpThread *, TDragDownloadState *> map;
    return map;
}

} // namespace

bool NoteDragDownloadEvent(const TFtpThread *Worker, TDragWorkerEvent Event, const QString &Message)
{
    // Events of workers not downloading for a drag return false, so the owner handles them as
    // usual.
    TDragDownloadState *state = DragDownloads().value(Worker);
    if (!state)
        return false;
    switch (Event) {
    case dweBusy: state->SawBusy = true; return false;
    case dweReady:
        if (state->SawBusy)
            state->Finish();
        return false;
    case dweDisconnected: state->Finish(QStringLiteral("The connection was closed.")); return false;
    // An error does not end the wait; the following ready or disconnected event does. True tells
    // the owner to stay silent.
    case dweError:
        if (state->Error.isEmpty())
            state->Error = Message;
        return true;
    }
    return false;
}

bool DownloadRemoteItemsForDrag(TFtpThread *Worker, bool WorkerReady, const QString &RemoteDir,
                                const QStringList &Files, const QStringList &Dirs, const QString &Folder,
                                QStringList &Paths, QString &Error)
{
    if (!Worker || !Worker->Connected()) {
        Error = QStringLiteral("Not connected.");
        return false;
    }
    // A worker takes one drag download at a time, and only when its owner reports it idle and no
    // command is pending.
    if (!WorkerReady || DragDownloads().contains(Worker) || Worker->PendingCommand() != fcNone) {
        Error = QStringLiteral("The connection is busy; drag the items again when it is ready.");
        return false;
    }
    // The names are relative to the folder the drag started in, so a changed folder would download
    // the wrong items.
    if (Worker->FCurrentDir != RemoteDir) {
        Error = QStringLiteral("The remote folder has changed since the drag started.");
        return false;
    }
    // Names are taken whole; one that cannot be a local name is refused.
    const QStringList names = Files + Dirs;
    QStringList local;
    for (const QString &n : names) {
        // Local paths are Folder plus the name: Folder "/x/3" with names "a.txt" and "docs" gives
        // "/x/3/a.txt" and "/x/3/docs".
        if (!IsSafeRemoteName(n) || n.contains(u'/') || n == u"." || n == u"..") {
            Error = QStringLiteral("\"%1\" cannot be copied to a local file.").arg(n);
            return false;
        }
        local << QDir(Folder).filePath(n);
    }

    TDragDownloadState state;
    // If the worker is deleted while waiting, this ends the loop with a closed-connection error.
    const QMetaObject::Connection gone = QObject::connect(
        Worker, &QObject::destroyed, [&state] { state.Finish(QStringLiteral("The connection was closed.")); });
    // Registered before the download starts, so the worker's first events already reach this
    // state.
    DragDownloads().insert(Worker, &state);
    Worker->SetAsciiExts(FtpSettings.AsciiExts);
    // Files alone go through GetFiles; with any folder, all names (files first) go through
    // GetFilesAndDirs, matching local.
    if (Dirs.isEmpty())
        Worker->GetFiles(local, Files);
    else
        Worker->GetFilesAndDirs(local, names);
    // Done may already be set if the worker reported back during the call above.
    if (!state.Done)
        state.Loop.exec();
    // Removed before returning, since state is about to go out of scope.
    DragDownloads().remove(Worker);
    QObject::disconnect(gone);
    // Even with no reported error, each copy is checked: the first Files.size() paths must be
    // files and the rest folders.
    if (state.Error.isEmpty())
        for (int i = 0; i < names.size(); ++i) {
            const QFileInfo made(local.at(i));
            if (i < Files.size() ? !made.isFile() : !made.isDir()) {
                state.Error = QStringLiteral("\"%1\" could not be downloaded.").arg(names.at(i));
                break;
            }
        }
    if (!state.Error.isEmpty()) {
        Error = state.Error;
        return false;
    }
    Paths = local;
    return true;
}
