/*
 * Carries the remote-session calls over one TFtpClient, and most of them are forwarded directly.
 * The session remembers the server's current folder in m_serverDir. HomeDir and ResolveDir set it
 * from PWD, and List sets it to the folder it changes into, skipping CWD when asked for the same
 * one. Connect and Disconnect clear it so a later listing does not rely on a folder from an
 * earlier connection.
 */
#include "ftpsession.h"

#include "remotepaths.h"

#include <QRandomGenerator>

TFtpSession::TFtpSession(TAbortSignal *Abort) : m_client(Abort) {}

void TFtpSession::Connect(const TFtpConnectionData &Connection, const TFtpConnectionSettings &Settings)
{
    // The handlers are set before Connect so that the connection's own log lines and its
    // certificate question reach them.
    m_client.OnWork = Events.Work;
    m_client.OnUntrustedCertificate = Events.UntrustedCertificate;
    m_client.OnLog = Events.Log;
    m_client.Connect(Connection, Settings);
    m_serverDir.clear();
}

void TFtpSession::Disconnect()
{
    m_client.Disconnect();
    m_serverDir.clear();
}

QString TFtpSession::HomeDir()
{
    m_serverDir = m_client.Pwd();
    return m_serverDir;
}

QString TFtpSession::ResolveDir(const QString &Dir)
{
    m_client.Cwd(Dir);
    m_serverDir = m_client.Pwd();
    return m_serverDir;
}

TRemoteFileList TFtpSession::List(const QString &Dir, const QString &Filter)
{
    if (Dir != m_serverDir) {
        m_client.Cwd(Dir);
        m_serverDir = Dir;
    }
    return m_client.List(Filter);
}

bool TFtpSession::SizeTellsExistence() const
{
    for (const QString &f : m_client.Features())
        if (f.section(u' ', 0, 0).compare(QStringLiteral("SIZE"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void TFtpSession::Chmod(const QString &Path, int Mode)
{
    // Mode is printed as at least three zero-padded decimal digits: 644 gives "CHMOD 644 /x" and 7
    // gives "CHMOD 007 /x".
    m_client.Site(QStringLiteral("CHMOD %1 %2").arg(Mode, 3, 10, QLatin1Char('0')).arg(Path));
}

void TFtpSession::ChmodAndRename(const QString &From, int Mode, const QString &To, bool TransferFollows)
{
    QStringList lines;
    if (Mode > 0)
        lines << QStringLiteral("SITE CHMOD %1 %2").arg(Mode, 3, 10, QLatin1Char('0')).arg(From);
    lines << QStringLiteral("RNFR ") + From << QStringLiteral("RNTO ") + To;
    const QList<TFtpReply> r = m_client.Pipeline(lines, TransferFollows);
    // A refused mode is let be; a refused RNFR makes the server refuse the
    // RNTO sent with it, and the RNFR's reply tells why.
    const TFtpReply &from = r[r.size() - 2], &to = r.last();
    if (from.Code != 350)
        throw FtpReplyError(from);
    if (to.Code >= 400)
        throw FtpReplyError(to);
}

void TFtpSession::SetAscii(bool Ascii)
{
    // The client is only switched when its mode differs from the one asked for.
    if (Ascii != m_client.Ascii())
        m_client.SetAscii(Ascii);
}

void TFtpSession::Download(const QString &Path, QFile &Out, qint64 Offset)
{
    m_client.Retrieve(Path, Out, Offset);
}

void TFtpSession::Upload(QFile &In, const QString &Path, qint64 Offset)
{
    m_client.Store(In, Path, Offset);
}

void TFtpSession::KeepAlive()
{
    if (!m_client.IsConnected())
        return;
    m_client.Noop();
    // Sends NOOP, then a name listing with or without "-a", chosen at random.
    m_client.Nlst(QRandomGenerator::global()->bounded(2) ? QStringLiteral("-a") : QString());
}
