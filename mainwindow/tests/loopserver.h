#pragma once
// A loopback web server (tests/data/loopserver.py) serving a temporary
// folder, for the download tests; stopped when the object goes.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

class TLoopServer
{
public:
    TLoopServer()
    {
        // The script lies in mainwindow/tests/data, beside this header; the
        // widget tests' data folder is mainwindow/ui/tests/data.
        QString script = QStringLiteral(TEST_DATA_DIR "/loopserver.py");
        if (!QFileInfo::exists(script))
            script = QDir::cleanPath(QStringLiteral(TEST_DATA_DIR "/../../../tests/data/loopserver.py"));
        FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FProcess.start(QStringLiteral("python3"), {script, FRoot.path()});
        if (FProcess.waitForStarted(30000) && FProcess.waitForReadyRead(60000))
            FPort = FProcess.readLine().trimmed().toInt();
    }
    ~TLoopServer()
    {
        FProcess.kill();
        FProcess.waitForFinished(5000);
    }
    bool Ok() const { return FPort > 0; }
    int Port() const { return FPort; }
    QString Root() const { return FRoot.path(); }
    // "http://127.0.0.1:<port>" followed by Path ("/x.css").
    QString Url(const QString &Path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(FPort).arg(Path); }
    // Without the scheme.
    QString Address(const QString &Path) const { return QStringLiteral("127.0.0.1:%1%2").arg(FPort).arg(Path); }
    void Put(const QString &Name, const QByteArray &Bytes) const
    {
        const QString path = FRoot.path() + u'/' + Name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(Bytes);
    }
    // The request lines the server saw ("path agent").
    QString Requests() const
    {
        QFile f(FRoot.path() + QStringLiteral("/requests.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private:
    QTemporaryDir FRoot;
    QProcess FProcess;
    int FPort = 0;
};

// A port on the loopback interface where nothing listens (bound, then closed).
inline int ClosedLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}
