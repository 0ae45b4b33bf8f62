#pragma once
// A blocking FTP client for the worker thread: plain FTP, explicit FTPS
// (AUTH TLS) and implicit FTPS, passive (EPSV, then PASV, always to the
// control connection's address) or active data connections, the command-level
// proxy logins and SOCKS. Every failure is thrown as ERemoteError; reply
// errors carry the FTP reply code.
#include "ftptypes.h"
#include "netsocket.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

struct TFtpReply
{
    int Code = 0;
    QString Text; // the reply's text without its code; lines joined by "\n"
};

// The error a failed reply stands for (421: the connection is lost).
ERemoteError FtpReplyError(const TFtpReply &R);

class TFtpClient
{
public:
    explicit TFtpClient(TAbortSignal *Abort);
    ~TFtpClient();

    // Asked on the worker thread when the server's certificate is not
    // trusted (and its fingerprint is not Connection.CertSha256); true goes
    // on, false ends the connect before the login is sent.
    std::function<bool(const TTlsPeer &)> OnUntrustedCertificate;
    // Bytes moved so far in the running transfer.
    std::function<void(qint64 Done)> OnWork;
    // Each command sent and reply read (passwords masked), for a log.
    std::function<void(const QString &Line)> OnLog;

    // Connects, starts TLS for the FTPS kinds, logs in (through a
    // command-level proxy when Settings names one), reads FEAT.
    void Connect(const TFtpConnectionData &Connection, const TFtpConnectionSettings &Settings);
    bool IsConnected() const { return m_connected.load(); }
    // QUIT (when the connection still answers) and close.
    void Disconnect();
    // Closes without a word (after a failure or an abort).
    void Drop();

    TFtpReply Command(const QString &Line, bool Throw = true);
    // Sends Lines in one write and reads the final reply of each, in order
    // (replies of 400 and above are returned, not thrown; a lost connection
    // throws). Only for commands that open no data connection. With
    // TransferFollows (passive mode, no proxy) the passive port of the next
    // data transfer is asked in the same write and kept for it.
    QList<TFtpReply> Pipeline(const QStringList &Lines, bool TransferFollows = false);
    QString Pwd();
    void Cwd(const QString &Dir);
    void Mkd(const QString &Dir);
    void Rmd(const QString &Dir);
    void Dele(const QString &Name);
    void Rename(const QString &From, const QString &To);
    // -1 when the server gives no size.
    qint64 Size(const QString &Name);
    void Site(const QString &Text);
    void Noop();
    void SetAscii(bool Ascii);
    bool Ascii() const { return m_ascii; }

    // Lists the current folder: MLSD when the server names MLSD or MLST in
    // its features, LIST Filter otherwise; a reply "Fallback to [C]" turns
    // data protection off and lists again.
    TRemoteFileList List(const QString &Filter);
    QByteArray Nlst(const QString &Argument);
    bool UsesMlsd() const { return m_mlsd; }
    bool FeatureUtf8() const { return m_utf8; }
    QStringList Features() const { return m_features; }
    bool DataProtected() const { return m_protP; }

    // RETR into Out from Offset (REST Offset when > 0).
    void Retrieve(const QString &Name, QFile &Out, qint64 Offset);
    // STOR (or, with Offset > 0, REST Offset + STOR) of In from Offset.
    void Store(QFile &In, const QString &Name, qint64 Offset);

private:
    TFtpReply ReadReply();
    void Send(const QString &Line);
    void ThrowReply(const TFtpReply &R);
    void Login(const TFtpConnectionData &C, const TFtpConnectionSettings &S);
    void UserPass(const QString &User, const QString &Pass);
    void TlsHandshake(TNetSocket &Sock, bool Control);
    std::unique_ptr<TNetSocket> OpenData(const QString &Command, qint64 Rest, TFtpReply &Prelim);
    // One try, on ReadyPort when above 0 (a passive port asked ahead).
    std::unique_ptr<TNetSocket> OpenDataOnce(const QString &Command, qint64 Rest, TFtpReply &Prelim, int ReadyPort);
    // The EPSV (PASV once EPSV failed) command asking a passive port, and the
    // port its reply names: -1 when EPSV is refused (then remembered), a
    // thrown error for 421 or a PASV reply without an address.
    QString PassiveCommand() const;
    int PassivePort(const TFtpReply &R);
    void FinishData(std::unique_ptr<TNetSocket> &Data);
    QByteArray ReadAllData(const QString &Command);

    TAbortSignal *m_abort;
    std::unique_ptr<TNetSocket> m_ctl;
    std::unique_ptr<TTlsContext> m_tls;
    TFtpConnectionData m_conn;
    TSocksProxy m_socks;
    std::atomic<bool> m_connected{false};
    bool m_useTls = false;
    bool m_protP = false;
    bool m_mlsd = false;
    bool m_utf8 = false;
    bool m_epsvFailed = false;
    int m_readyPort = -1; // a passive port asked ahead for the next transfer
    bool m_ascii = false;
    int m_typeSent = -1; // the TYPE the server has: 0 binary, 1 ASCII, -1 not known
    QStringList m_features;
    QString m_tlsHost;
};
