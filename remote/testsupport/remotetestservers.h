#pragma once
// Real servers on 127.0.0.1 for the remote tests: proftpd (FTP, explicit
// and implicit FTPS, with a throwaway CA) and OpenSSH's sshd, each started
// by the test in a temporary folder and stopped with it. A server whose
// package is missing makes Available() false with the reason; one that is
// installed but does not start is a failure with the server's output.
#include "ftpsettings.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <functional>

// A free TCP port on 127.0.0.1.
int FreeLocalPort();
// Runs a program, returns its exit code; Output gets stdout and stderr.
int RunTool(const QString &Program, const QStringList &Args, QString *Output = nullptr, int TimeoutMs = 60000);
// Processes events until Condition holds or TimeoutMs passes.
bool WaitUntil(const std::function<bool()> &Condition, int TimeoutMs);
// Size bytes of a pseudo-random pattern (xorshift), one per Seed.
QByteArray PatternBytes(qint64 Size, int Seed);
// A file's bytes, or "<missing>".
QByteArray FileBytes(const QString &Path);
// A file's permission bits, or -1.
int FileModeOf(const QString &Path);

class TTestCa
{
public:
    // A CA and a certificate for "localhost" and 127.0.0.1 it signed, made
    // with the openssl tool in Dir. Self: a self-signed one instead.
    bool Make(const QString &Dir, QString *Error);
    QString CaFile, CertFile, KeyFile, SelfCertFile, SelfKeyFile;
};

class TProftpd
{
public:
    TProftpd();
    ~TProftpd();
    bool Available(QString *Why) const;
    // Starts the server with the user "tester" / "secret" whose home is
    // Root(); SelfSigned uses the self-signed certificate.
    bool Start(QString *Error, bool SelfSigned = false);
    void Stop();
    QString Root() const { return m_dir.path() + QStringLiteral("/root"); }
    QString CaFile() const { return m_ca.CaFile; }
    int Port() const { return m_port; }
    int ImplicitPort() const { return m_implicitPort; }
    // The commands the server received (its extended log).
    QString CommandLog() const;
    // Makes a file in the server's folder as the server's user would own it.
    void PutServerFile(const QString &Relative, const QByteArray &Data, int Mode = 0644);
    void ChownServer(const QString &Path);
    // A stored site named Name for the user "tester" / "secret" on this
    // server, passive, of the given kind (explicit FTPS on Port(), else FTP).
    TFtpSite Site(const QString &Name, TFtpServerType Type) const;
    // More lines for the main server's configuration (before Start), for
    // example "TransferRate STOR 200" to keep an upload in flight.
    QString ExtraConfig;

private:
    QTemporaryDir m_dir;
    TTestCa m_ca;
    QProcess m_proc;
    int m_port = 0, m_implicitPort = 0;
};

class TSshd
{
public:
    TSshd();
    ~TSshd();
    bool Available(QString *Why) const;
    bool Start(QString *Error);
    void Stop();
    int Port() const { return m_port; }
    QString User() const { return m_user; }
    QString Password() const { return QStringLiteral("Secret-47"); }
    QString Home() const;
    QString HostKeyFile() const { return m_dir.path() + QStringLiteral("/hostkey"); }
    // Replaces the host key (the next start shows another key).
    bool NewHostKey();
    QString Dir() const { return m_dir.path(); }
    // More lines for sshd_config (before Start).
    QString ExtraConfig;
    QString Output() { m_output += QString::fromLocal8Bit(m_proc.readAll()); return m_output; }

private:
    QTemporaryDir m_dir;
    QProcess m_proc;
    int m_port = 0;
    QString m_user;
    QString m_output;
};
