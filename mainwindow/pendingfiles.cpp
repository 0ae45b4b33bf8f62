/*
 * Opens the files named on the command line, dropped on the window or handed over by another
 * instance, through two global hooks. Names ending in ".flist" go to the list hook and all others
 * to the file hook; when the needed hook is unset, the name is reported on stderr. TPendingFiles
 * queues entries and opens one per 50 ms tick, skipping any tick that arrives while an open is
 * still running.
 */
#include "pendingfiles.h"
#include "filenames.h"

#include "handover.h"

#include <QFileInfo>

#include <cstdio>

std::function<void(const QString &)> OpenFileHook;
std::function<void(const QString &, bool)> OpenFileListHook;

namespace {

// Blanks and control characters off both ends.
QString TrimName(const QString &s)
{
    qsizetype b = 0, e = s.size();
    // Every character up to U+0020 counts as a blank.
    while (b < e && s[b].unicode() <= 0x20)
        ++b;
    while (e > b && s[e - 1].unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

void Unopened(const QString &FileName)
{
    std::fprintf(stderr, "vellumo: no document layer to open %s\n", qPrintable(FileName));
}

} // namespace

QStringList FileParams(const QStringList &Params)
{
    QStringList files;
    for (const QString &p : Params) {
        // Any parameter starting with '-' is taken as an option. For example ["-x", " a.txt "]
        // gives ["a.txt"].
        if (p.startsWith(u'-'))
            continue;
        const QString name = TrimName(p);
        if (!name.isEmpty())
            files << name;
    }
    return files;
}

bool OpenDroppedFiles(const QStringList &Names)
{
    bool opened = false;
    for (const QString &name : Names) {
        // Dropped names must be existing files, whereas queued entries are passed to the hooks
        // without this check.
        if (name.isEmpty() || !FileFacts(name).IsFile)
            continue;
        try {
            // The extension test ignores case, so "LIST.FLIST" also goes to the list hook.
            if (name.toLower().endsWith(QLatin1String(".flist"))) {
                if (!OpenFileListHook) {
                    Unopened(name);
                    continue;
                }
                OpenFileListHook(name, false);
            } else {
                if (!OpenFileHook) {
                    Unopened(name);
                    continue;
                }
                OpenFileHook(name);
            }
            // The result is true once at least one hook call has returned without throwing.
            opened = true;
        } catch (const std::exception &ex) {
            std::fprintf(stderr, "vellumo: cannot open %s: %s\n", qPrintable(name), ex.what());
        }
    }
    return opened;
}

TPendingFiles::TPendingFiles(QObject *Parent) : QObject(Parent)
{
    PendingFilesTimer.setInterval(50);
    connect(&PendingFilesTimer, &QTimer::timeout, this, &TPendingFiles::PendingFilesTimerEvent);
}

void TPendingFiles::Add(const QStringList &Entries)
{
    for (const QString &e : Entries)
        if (!e.isEmpty())
            PendingFilesToOpen << e;
    if (!PendingFilesToOpen.isEmpty() && !PendingFilesTimer.isActive()) {
        // The timer ticks start only after a first 50 ms wait, hence the extra zero-delay call.
        PendingFilesTimer.start();
        // An idle queue opens its first entry at the next turn of the event
        // loop; the ticks take the rest, one entry each.
        QTimer::singleShot(0, this, &TPendingFiles::PendingFilesTimerEvent);
    }
}

void TPendingFiles::HandOverReceived(const THandOverRequest &Request)
{
    Add(FileParams(Request.Params));
    if (Activate)
        Activate(Request.ActivationToken);
}

void TPendingFiles::PendingFilesTimerEvent()
{
    // A tick that arrives while a hook is still running, for example from an event loop the hook
    // runs, returns at once, and its entry stays queued.
    if (FlagOpeningFile)
        return;
    if (PendingFilesToOpen.isEmpty()) {
        PendingFilesTimer.stop();
        return;
    }
    const QString entry = PendingFilesToOpen.takeFirst();
    FlagOpeningFile = true;
    // The guard clears the flag on every exit, including an exception the catch below does not
    // take.
    struct Clear
    {
        bool &Flag;
        ~Clear() { Flag = false; }
    } clear{FlagOpeningFile};
    try {
        if (entry.toLower().endsWith(QLatin1String(".flist"))) {
            if (OpenFileListHook)
                OpenFileListHook(entry, false);
            else
                Unopened(entry);
        } else if (OpenFileHook) {
            OpenFileHook(entry);
        } else {
            Unopened(entry);
        }
    } catch (const std::exception &ex) {
        std::fprintf(stderr, "vellumo: cannot open %s: %s\n", qPrintable(entry), ex.what());
    }
    // This runs after every entry, including one whose opening failed.
    if (RestoreAndRepaint)
        RestoreAndRepaint();
}
