#pragma once
// Agent document auto-reload: while a coding agent is attached, every open
// document whose file changed on disk and that has no unsaved changes is
// reloaded at once, without asking, so the user sees the agent's work.
//
// The work runs on the agent server's 500 ms timer. A file-system watcher
// on the workspace folder and on every open document's file and folder
// (the kernel's notification is not recursive) makes the reaction quick;
// every fourth tick (2 s) a scan runs anyway and catches what no watch
// reported. A document is reloaded only when its lines differ from the
// file's: a save of the same content only records the file's new age.
// Main thread only.
#include <QFileSystemWatcher>
#include <QObject>
#include <QSet>
#include <QString>

class TAgentAutoReload : public QObject
{
public:
    explicit TAgentAutoReload(QObject *Parent = nullptr);

    // One tick: Attached is whether an agent is connected or the reload is
    // enabled for a bridge; Root the folder to watch.
    void ReloadTimerTick(bool Attached, const QString &Root);
    // The scan over every document window (also called by a tick).
    void ScanDocuments();

    QString WatchedRoot() const { return FWatchedRoot; }
    int ReloadTick() const { return FReloadTick; }
    // Documents reloaded since the start (for the log and tests).
    int Reloads() const { return FReloads; }

private:
    void Watch(const QString &Root);

    QFileSystemWatcher FWatcher;
    QString FWatchedRoot;
    QSet<QString> FWatched;
    bool FChanged = false;
    int FReloadTick = 0;
    bool FInReload = false;
    int FReloads = 0;
};
