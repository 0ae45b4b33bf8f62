#pragma once
// One protocol's side of the remote-site worker: what the worker's commands
// need of an FTP/FTPS or an SFTP connection. Paths given are absolute; every
// failure is thrown as ERemoteError. Used on the worker thread only, except
// IsConnected.
#include "ftptypes.h"
#include "netsocket.h"

#include <QFile>
#include <QString>

#include <functional>
#include <optional>

struct TRemoteSessionEvents
{
    // Bytes moved so far by the running transfer.
    std::function<void(qint64 Done)> Work;
    // An FTPS certificate that is not trusted: true goes on.
    std::function<bool(const TTlsPeer &Peer)> UntrustedCertificate;
    // An SFTP host key not in known_hosts (Changed false), or a key that
    // differs from the one stored there (Changed true, refused whatever the
    // answer): true trusts a new key and stores it.
    std::function<bool(const QString &Sha256, bool Changed, const QString &KnownSha256)> HostKey;
    // A line for the connection log.
    std::function<void(const QString &Line)> Log;
};

class TRemoteSession
{
public:
    virtual ~TRemoteSession() = default;
    TRemoteSessionEvents Events;

    virtual void Connect(const TFtpConnectionData &Connection, const TFtpConnectionSettings &Settings) = 0;
    virtual bool IsConnected() const = 0;
    virtual void Disconnect() = 0;
    // Closes at once, without a word to the server.
    virtual void Drop() = 0;
    // The folder the login starts in.
    virtual QString HomeDir() = 0;
    // Checks that Dir is a folder and returns its absolute form.
    virtual QString ResolveDir(const QString &Dir) = 0;
    virtual TRemoteFileList List(const QString &Dir, const QString &Filter) = 0;
    virtual void MakeDir(const QString &Path) = 0;
    virtual void RemoveDir(const QString &Path) = 0;
    virtual void DeleteFile(const QString &Path) = 0;
    // Replaces To when it exists where the server allows it.
    virtual void Rename(const QString &From, const QString &To) = 0;
    // Mode as three decimal digits, e.g. 644.
    virtual void Chmod(const QString &Path, int Mode) = 0;
    // Gives From the Mode (when above 0; a refused mode is let be) and then
    // renames it to To, replacing To where the server allows it; a refused
    // rename throws. A protocol that can sends the commands together, and
    // with TransferFollows readies the next transfer in the same go.
    virtual void ChmodAndRename(const QString &From, int Mode, const QString &To, bool TransferFollows = false)
    {
        Q_UNUSED(TransferFollows);
        if (Mode > 0) {
            try {
                Chmod(From, Mode);
            } catch (const ERemoteError &e) {
                if (e.ConnectionLost || e.Aborted)
                    throw;
            }
        }
        Rename(From, To);
    }
    // -1 when not known.
    virtual qint64 Size(const QString &Path) = 0;
    // Whether Size tells a missing file (-1) for sure; when not, a listing
    // of the folder decides.
    virtual bool SizeTellsExistence() const { return true; }
    virtual void SetAscii(bool Ascii) = 0;
    // From Offset of the remote file to the end of Out (Out is positioned).
    virtual void Download(const QString &Path, QFile &Out, qint64 Offset) = 0;
    // From Offset of In to the remote file at Offset (Offset 0: replace).
    virtual void Upload(QFile &In, const QString &Path, qint64 Offset) = 0;
    virtual void KeepAlive() = 0;
};
