#pragma once
// Hand-over of a second start's command line to the running instance, over a
// local socket in the program's private folder.
//
// Frame, all numbers little-endian:
//   "QFHO"              4 bytes
//   n                   int32: (milliseconds since boot AND 7FFFFFFF hex) +
//                       (process id AND FFFF hex), in 32 bits; names the
//                       hand-over in traces
//   size                uint32: byte size of the text that follows (even)
//   text                UTF-16LE: every parameter followed by one NUL
//                       character (no parameters: empty)
//   token size          uint32: byte size of the token that follows (even)
//   token               UTF-16LE: the activation token of the start
//                       (XDG_ACTIVATION_TOKEN, else DESKTOP_STARTUP_ID), may
//                       be empty
// The receiver answers one byte: 0 accepted, 1 refused. A frame that is not
// of this form, is cut short, or is larger than 1 MiB in all is refused and
// the connection closed.
#include "handoverwire.h"

#include <QByteArray>
#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class QLocalSocket;

// Largest frame a receiver accepts, in bytes.
inline constexpr qint64 MaxHandOverFrameSize = 1024 * 1024;
// Default name of the socket below the private folder.
inline QString HandOverServerName() { return QString::fromLatin1(wire::ServerName); }

struct THandOverRequest
{
    qint32 Number = 0;
    QStringList Params;
    QString ActivationToken;
};

// The frame for a request.
QByteArray EncodeHandOver(const THandOverRequest &Request);
// Decodes a whole frame; nullopt when it is malformed or too large. Partial
// is set when the bytes are a correct beginning of a frame that is not
// complete yet.
std::optional<THandOverRequest> DecodeHandOver(const QByteArray &Frame, bool *Partial = nullptr);

// n for this process at this moment.
qint32 HandOverNumber();
// The activation token this process was started with: XDG_ACTIVATION_TOKEN,
// else DESKTOP_STARTUP_ID; empty without either.
QString StartActivationToken();

// The receiving side: listens at a path and serves every connection on the
// thread that owns it (the main thread: also while a modal dialog runs its
// own event loop), raising Received for each accepted frame.
class THandOverServer : public QObject
{
    Q_OBJECT

public:
    explicit THandOverServer(QObject *Parent = nullptr);
    ~THandOverServer() override;

    // Listens at Path (a stale socket file there is removed first: call it
    // only while holding the instance lock). False with a message in Error
    // when it cannot.
    bool Listen(const QString &Path, QString *Error = nullptr);
    void Close();
    bool IsListening() const;
    QString Path() const;

    // How long a connection may take to send its frame, in milliseconds.
    int FrameTimeoutMs = 10000;

signals:
    void Received(const THandOverRequest &Request);
    // A connection sent a frame that was refused (Reason says why).
    void Refused(const QString &Reason);

private:
    void OnNewConnection();
    void OnReadyRead(QLocalSocket *Socket);
    void Refuse(QLocalSocket *Socket, const QString &Reason);

    QLocalServer FServer;
};
