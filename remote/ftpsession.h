#pragma once
// The FTP and FTPS side of the worker, on TFtpClient.
#include "ftpclient.h"
#include "remotesession.h"

class TFtpSession : public TRemoteSession
{
public:
    explicit TFtpSession(TAbortSignal *Abort);
    void Connect(const TFtpConnectionData &Connection, const TFtpConnectionSettings &Settings) override;
    bool IsConnected() const override { return m_client.IsConnected(); }
    void Disconnect() override;
    void Drop() override { m_client.Drop(); }
    QString HomeDir() override;
    QString ResolveDir(const QString &Dir) override;
    TRemoteFileList List(const QString &Dir, const QString &Filter) override;
    void MakeDir(const QString &Path) override { m_client.Mkd(Path); }
    void RemoveDir(const QString &Path) override { m_client.Rmd(Path); }
    void DeleteFile(const QString &Path) override { m_client.Dele(Path); }
    void Rename(const QString &From, const QString &To) override { m_client.Rename(From, To); }
    void Chmod(const QString &Path, int Mode) override;
    // SITE CHMOD, RNFR and RNTO in one write, their replies read after.
    void ChmodAndRename(const QString &From, int Mode, const QString &To, bool TransferFollows = false) override;
    qint64 Size(const QString &Path) override { return m_client.Size(Path); }
    bool SizeTellsExistence() const override;
    void SetAscii(bool Ascii) override;
    void Download(const QString &Path, QFile &Out, qint64 Offset) override;
    void Upload(QFile &In, const QString &Path, qint64 Offset) override;
    void KeepAlive() override;
    TFtpClient &Client() { return m_client; }

private:
    TFtpClient m_client;
    QString m_serverDir; // the server's current folder as we left it
};
