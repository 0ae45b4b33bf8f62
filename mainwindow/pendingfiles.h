#pragma once
// The queue of files handed to the running instance: every hand-over (and the
// start's own command line) adds its file names, and a 50 ms timer opens one
// entry per tick, so that a second start never waits for a document to load
// and a nested event loop inside an open (a dialog) never starts a second
// open.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

struct THandOverRequest;

// Opening, through the document layer (which installs these). Defaults: an
// entry cannot be opened; it is reported on the error output and dropped.
// OpenFileHook opens a local or remote ("FTP::") file by name.
extern std::function<void(const QString &FileName)> OpenFileHook;
// OpenFileListHook opens every file a ".flist" file lists (RestoreUntitled:
// also its untitled documents).
extern std::function<void(const QString &FileName, bool RestoreUntitled)> OpenFileListHook;

// The files named on a command line: each parameter that does not begin with
// "-" is one name (trimmed of blanks and control characters; empty ones are
// dropped). Switches never become part of a name.
QStringList FileParams(const QStringList &Params);

// Files dropped on the main window open at once, bypassing the queue, in the
// order given: names that are empty, missing or folders are skipped; a
// ".flist" file opens its list (without untitled documents). True when at
// least one file was opened (the main window then comes to the front).
bool OpenDroppedFiles(const QStringList &Names);

class TPendingFiles : public QObject
{
    Q_OBJECT

public:
    explicit TPendingFiles(QObject *Parent = nullptr);

    // Entries waiting to be opened, first in, first out.
    QStringList PendingFilesToOpen;
    // 50 ms, running while entries wait.
    QTimer PendingFilesTimer;
    // An entry taken from the queue is being opened.
    bool FlagOpeningFile = false;

    // After each open: the main window leaves the minimised state and
    // repaints. Default: nothing.
    std::function<void()> RestoreAndRepaint;
    // A hand-over arrived: the main window comes to the front, with the
    // activation token of the start that sent it. Default: nothing.
    std::function<void(const QString &ActivationToken)> Activate;

    // Appends entries (empty ones are skipped) and starts the timer; when the
    // queue was idle, its first entry opens at the next turn of the event
    // loop instead of after the first 50 ms.
    void Add(const QStringList &Entries);
    // A hand-over: its file names are queued, then the window is activated
    // (also when it named no file).
    void HandOverReceived(const THandOverRequest &Request);

    // One tick: opens the first entry unless an open is running; stops the
    // timer when the queue is empty. An entry ending in ".flist" (any case)
    // is a file list, any other a file.
    void PendingFilesTimerEvent();
};
