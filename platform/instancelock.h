#pragma once
// Named locks of one user's running program: a file in a private folder held
// with flock for as long as the process keeps the object (or until it ends,
// however it ends: the kernel drops the lock with the process).
//
// The program uses two: "Quarnfold", held by the running instance, and
// "Quarnfold_Ready", held from the moment that instance can take a
// hand-over of files from a second start.
#include <QString>

class TInstanceLock
{
public:
    enum TResult {
        Acquired,     // this object holds the lock now
        HeldElsewhere, // another process (or object) holds it
        Failed,       // the folder or the file is refused or cannot be used
    };

    TInstanceLock() = default;
    ~TInstanceLock();
    TInstanceLock(const TInstanceLock &) = delete;
    TInstanceLock &operator=(const TInstanceLock &) = delete;

    // Takes the lock Folder/Name without waiting. The folder must be a
    // private folder of the current user (EnsurePrivateFolder: created when
    // missing; a link, another user's folder or a file is refused) and the
    // lock file must not be a link. Error gets a message for Failed.
    TResult TryAcquire(const QString &Folder, const QString &Name, QString *Error = nullptr);
    bool IsHeld() const { return FFd >= 0; }
    // Gives the lock up (the file stays).
    void Release();

    // Whether some process holds the lock Folder/Name at this moment: false
    // also when the folder or the file cannot be used.
    static bool IsHeldByAnyone(const QString &Folder, const QString &Name);

private:
    int FFd = -1;
};
