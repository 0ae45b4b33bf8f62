#include "instancelock.h"

#include "privatedir.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens (creating) a lock file that is a plain file of ours, never a link.
int OpenLockFile(const QString &Folder, const QString &Name, QString *Error)
{
    if (!EnsurePrivateFolder(Folder, Error))
        return -1;
    const QByteArray path = QFile::encodeName(Folder + u'/' + Name);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (Error)
            *Error = QStringLiteral("Cannot open %1: %2")
                         .arg(QFile::decodeName(path), QString::fromLocal8Bit(std::strerror(errno)));
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
        if (Error)
            *Error = QStringLiteral("%1 is not a lock file of ours").arg(QFile::decodeName(path));
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

TInstanceLock::~TInstanceLock() { Release(); }

TInstanceLock::TResult TInstanceLock::TryAcquire(const QString &Folder, const QString &Name, QString *Error)
{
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
        const int err = errno;
        ::close(fd);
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
    if (FFd < 0)
        return;
    ::flock(FFd, LOCK_UN);
    ::close(FFd);
    FFd = -1;
}

bool TInstanceLock::IsHeldByAnyone(const QString &Folder, const QString &Name)
{
    const int fd = OpenLockFile(Folder, Name, nullptr);
    if (fd < 0)
        return false;
    int rc;
    do
        rc = ::flock(fd, LOCK_SH | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    const bool held = rc != 0 && errno == EWOULDBLOCK;
    ::close(fd); // closing drops a shared lock taken here
    return held;
}
