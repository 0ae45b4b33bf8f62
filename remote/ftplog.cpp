/*
 * Names, opens and writes the connection log. A server name becomes a file base of letters,
 * digits, "-", "." and "_"; the file is opened for appending with owner-only permissions, and each
 * line goes out time-stamped in a single write.
 */
#include "ftplog.h"

#include <QDateTime>
#include <QLocale>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool FtpLogEnabled = false;

QString FtpLogBaseName(const QString &Server)
{
    QString s = Server;
    for (QChar &c : s) {
        const char16_t u = c.unicode();
        const bool ok = u == u'-' || u == u'.' || u == u'_' || (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z')
                        || (u >= u'A' && u <= u'Z');
        if (!ok)
            c = u'_';
    }
    return QStringLiteral("ftp.") + s;
}

int OpenPrivateLog(const QString &Path)
{
    // Mode 0600 given to open applies only when the file is created, and the umask can narrow it;
    // fchmod also narrows a log that already existed.
    const int fd = ::open(Path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::fchmod(fd, 0600);
    return fd;
}

void WriteLogLine(int Fd, const QString &Text)
{
    if (Fd < 0)
        return;
    const QByteArray line = (u'[' + QLocale::system().toString(QTime::currentTime(), QLocale::LongFormat) + QStringLiteral("] ")
                             + Text + u'\n').toUtf8();
    [[maybe_unused]] ssize_t n = ::write(Fd, line.constData(), size_t(line.size()));
}
