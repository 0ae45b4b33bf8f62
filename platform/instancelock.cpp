/*
 * Takes and queries flock-based named locks for TInstanceLock. Opening the lock file and the
 * checks on its folder are done by the wire functions, with names turned into file-name bytes by
 * FileNameBytes. While held, the open descriptor stays in FFd; Release and the destructor unlock
 * and close it.
 */
#include "instancelock.h"
#include "filenames.h"

#include "handoverwire.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

int OpenLockFile(const QString &Folder, const QString &Name, QString *Error)
{
    std::string error;
    const int fd = wire::OpenLockFile(FileNameBytes(Folder).toStdString(), FileNameBytes(Name).toStdString(),
                                      &error);
    // Error is set only when opening fails.
    if (fd < 0 && Error)
        *Error = QString::fromStdString(error);
    return fd;
}

} // namespace

TInstanceLock::~TInstanceLock() { Release(); }

TInstanceLock::TResult TInstanceLock::TryAcquire(const QString &Folder, const QString &Name, QString *Error)
{
    // A lock already held by this object counts as taken again; Folder and Name of this call are
    // not looked at.
    if (FFd >= 0)
        return Acquired;
    const int fd = OpenLockFile(Folder, Name, Error);
    if (fd < 0)
        return Failed;
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // errno is saved first because close may change it.
        const int err = errno;
        ::close(fd);
        // Held by someone else: the descriptor was closed, nothing is kept, and Error is left
        // unset.
        if (err == EWOULDBLOCK)
            return HeldElsewhere;
        if (Error)
            *Error = QStringLiteral("Cannot lock %1/%2: %3")
                         .arg(Folder, Name, QString::fromLocal8Bit(std::strerror(err)));
        return Failed;
    }
    FFd = fd;
    return Acquired;
}

void TInstanceLock::Release()
{
    // Calling it again, or on a lock never taken, does nothing.
    if (FFd < 0)
        return;
    ::flock(FFd, LOCK_UN);
    ::close(FFd);
    FFd = -1;
}

bool TInstanceLock::IsHeldByAnyone(const QString &Folder, const QString &Name)
{
    return wire::IsLockHeldByAnyone(FileNameBytes(Folder).toStdString(), FileNameBytes(Name).toStdString());
}
