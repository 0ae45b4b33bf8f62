#include "privatedir.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

bool EnsurePrivateFolder(const QString &Path, QString *Error)
{
    auto fail = [&](const QString &msg) {
        if (Error)
            *Error = msg;
        return false;
    };
    if (Path.isEmpty())
        return fail(QStringLiteral("No folder name given"));
    const QByteArray native = QFile::encodeName(Path);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0) {
        if (errno != ENOENT)
            return fail(QStringLiteral("Cannot examine %1: %2").arg(Path, QString::fromLocal8Bit(std::strerror(errno))));
        QFileInfo fi(Path);
        if (!QDir().mkpath(fi.absolutePath()))
            return fail(QStringLiteral("Cannot create %1").arg(fi.absolutePath()));
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return fail(QStringLiteral("Cannot create %1: %2").arg(Path, QString::fromLocal8Bit(std::strerror(errno))));
        if (::lstat(native.constData(), &st) != 0)
            return fail(QStringLiteral("Cannot examine %1").arg(Path));
    }
    if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode))
        return fail(QStringLiteral("%1 is not a folder of its own").arg(Path));
    if (st.st_uid != ::getuid())
        return fail(QStringLiteral("%1 belongs to another user").arg(Path));
    if ((st.st_mode & 0077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return fail(QStringLiteral("Cannot make %1 private").arg(Path));
    return true;
}

QString PrivateTempFolder()
{
    static const QString folder = [] {
        QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        QString path;
        if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
            path = runtime + QStringLiteral("/vellumo");
        else
            path = QStringLiteral("/tmp/vellumo-%1").arg(::getuid());
        return EnsurePrivateFolder(path) ? path : QString();
    }();
    return folder;
}
