#pragma once
// The data of a drag of remote items out of a window. It carries two types:
// the window's private type (its token, so that a drop on the window's own
// local list downloads there) and text/uri-list, the file URLs of local
// copies, which is what file managers and other programs take. The copies
// are made only when a target first asks for the list: Fetch downloads the
// items into a fresh folder under the program's private drag folder and
// returns their local paths. A failed download leaves the list empty and
// keeps the message in Error() (the owner says it once the target has its
// answer); it is tried once per drag. Widgets of this
// program that look at the list while the drag passes over them get an
// empty one: only another program's request downloads (a drop on the
// window's own local list downloads there through the private type).
#include <QMimeData>
#include <QStringList>

#include <functional>

class TRemoteDragData : public QMimeData
{
    Q_OBJECT
public:
    // Fetch fills Paths (the downloaded copies, one per dragged item) and
    // returns true, or fills Error and returns false.
    using TFetch = std::function<bool(const QString &Folder, QStringList &Paths, QString &Error)>;

    TRemoteDragData(const QString &PrivateType, const QByteArray &Token, TFetch Fetch);

    QStringList formats() const override;
    bool hasFormat(const QString &MimeType) const override;

    // Whether the copies were asked for (and the download ran).
    bool Fetched() const { return FFetched; }
    // The local copies, empty before the fetch or after a failed one.
    QStringList LocalPaths() const { return FPaths; }
    QString Error() const { return FError; }

    bool eventFilter(QObject *Watched, QEvent *Event) override;

protected:
    QVariant retrieveData(const QString &MimeType, QMetaType Type) const override;

private:
    void Fetch() const;

    QString FPrivateType;
    QByteArray FToken;
    TFetch FFetch;
    mutable bool FFetched = false, FFetching = false;
    // A drag event carrying this data is being handed to a widget of ours.
    bool FInProgramTarget = false;
    mutable QStringList FPaths;
    mutable QString FError;
};

class TFtpThread;

// Downloads the remote items Files and Dirs (names in the worker's current
// folder RemoteDir; folders with everything in them) into Folder through
// Worker and waits for it. The worker's owner shows its busy state and
// progress as for any download and passes the worker's events to
// NoteDragDownloadEvent; an error comes back in Error instead of the
// owner's message. WorkerReady is the owner's word that the worker has
// nothing to do. Paths: Folder + "/" + name for each item, files first.
bool DownloadRemoteItemsForDrag(TFtpThread *Worker, bool WorkerReady, const QString &RemoteDir,
                                const QStringList &Files, const QStringList &Dirs, const QString &Folder,
                                QStringList &Paths, QString &Error);

enum TDragWorkerEvent { dweBusy, dweReady, dweDisconnected, dweError };
// What a worker's owner calls first in its busy, ready, disconnected and
// error handlers. True for an error of a download for a drag: the drag
// reports it when the drop is over, and the owner shows nothing.
bool NoteDragDownloadEvent(const TFtpThread *Worker, TDragWorkerEvent Event, const QString &Message = QString());

// A new, empty folder for the copies of one drag, inside a folder of this
// run of the program under its private temporary folder (removed when the
// program ends); empty when none can be made.
QString NewRemoteDragFolder();
