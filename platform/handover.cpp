/*
 * Encodes and decodes hand-over frames and serves them on a local socket. DecodeHandOver parses a
 * 4-byte magic, a little-endian number, a byte count followed by NUL-terminated UTF-16LE
 * parameters, and a counted UTF-16LE activation token. THandOverServer keeps each socket's bytes
 * in a dynamic property until DecodeHandOver yields a request or rejects the frame. It then
 * replies with one byte, 0 for accepted or 1 for refused, and emits Received or Refused. A
 * per-socket "done" property stops later reads, the timer and the disconnect handler from acting
 * on a connection that was already answered.
 */
#include "handover.h"

#include "handoverwire.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocalSocket>
#include <QTimer>
#include <QVariant>
#include <QtEndian>

namespace {

const char Magic[4] = {'Q', 'F', 'H', 'O'};
constexpr qint64 HeaderSize = 12;
const char BufferProperty[] = "vellumoHandOverBuffer";

// Code units are read low byte first, so the bytes 41 00 give U+0041. An odd trailing byte is
// ignored.
QString ReadUtf16(const char *Data, qint64 Bytes)
{
    QString s(Bytes / 2, Qt::Uninitialized);
    for (qint64 i = 0; i < Bytes / 2; ++i)
        s[i] = QChar(char16_t(quint8(Data[2 * i]) | (quint8(Data[2 * i + 1]) << 8)));
    return s;
}

} // namespace

qint32 HandOverNumber() { return wire::HandOverNumber(); }

QString StartActivationToken() { return QString::fromStdString(wire::ActivationToken()); }

QByteArray EncodeHandOver(const THandOverRequest &Request)
{
    std::vector<std::u16string> params;
    params.reserve(std::size_t(Request.Params.size()));
    for (const QString &p : Request.Params)
        params.push_back(p.toStdU16String());
    const std::string frame = wire::EncodeFrame(Request.Number, params, Request.ActivationToken.toStdU16String());
    return QByteArray(frame.data(), qsizetype(frame.size()));
}

std::optional<THandOverRequest> DecodeHandOver(const QByteArray &Frame, bool *Partial)
{
    // Partial is set only when the bytes so far could still grow into a valid frame, which tells
    // the server to wait rather than refuse.
    if (Partial)
        *Partial = false;
    const qint64 n = Frame.size();
    auto partial = [&]() -> std::optional<THandOverRequest> {
        if (Partial)
            *Partial = true;
        return std::nullopt;
    };
    if (n > MaxHandOverFrameSize)
        return std::nullopt;
    // A prefix of the magic may still become a frame, but any other short input never will.
    if (n < 4)
        return QByteArray(Magic, int(n)) == Frame ? partial() : std::nullopt;
    if (Frame.left(4) != QByteArray(Magic, 4))
        return std::nullopt;
    if (n < HeaderSize)
        return partial();
    const char *d = Frame.constData();
    THandOverRequest r;
    r.Number = qFromLittleEndian<qint32>(d + 4);
    const quint32 size = qFromLittleEndian<quint32>(d + 8);
    // The announced sizes are checked against the limit before waiting for the data, so an
    // oversized frame is refused from its header alone. Odd sizes cannot hold whole UTF-16 units.
    if (size % 2 != 0 || HeaderSize + qint64(size) + 4 > MaxHandOverFrameSize)
        return std::nullopt;
    if (n < HeaderSize + qint64(size) + 4)
        return partial();
    // With size 8, the token count sits at offset 20 and the frame must be exactly 24 + tokenSize
    // bytes long.
    const qint64 tokenAt = HeaderSize + size;
    const quint32 tokenSize = qFromLittleEndian<quint32>(d + tokenAt);
    if (tokenSize % 2 != 0 || tokenAt + 4 + qint64(tokenSize) > MaxHandOverFrameSize)
        return std::nullopt;
    if (n < tokenAt + 4 + qint64(tokenSize))
        return partial();
    if (n > tokenAt + 4 + qint64(tokenSize))
        return std::nullopt; // bytes after the frame
    const QString text = ReadUtf16(d + HeaderSize, size);
    if (!text.isEmpty() && !text.endsWith(QChar(0)))
        return std::nullopt; // every parameter ends with its NUL
    // Splitting "a\0b\0" gives "a", "b" and a final empty piece left by the last NUL, which
    // removeLast drops. An empty text splits into one empty piece, so no parameters remain.
    r.Params = text.split(QChar(0));
    r.Params.removeLast();
    r.ActivationToken = ReadUtf16(d + tokenAt + 4, tokenSize);
    return r;
}

THandOverServer::THandOverServer(QObject *Parent) : QObject(Parent)
{
    // Only the same user as this process may connect.
    FServer.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&FServer, &QLocalServer::newConnection, this, &THandOverServer::OnNewConnection);
}

THandOverServer::~THandOverServer() { Close(); }

bool THandOverServer::Listen(const QString &Path, QString *Error)
{
    Close();
    // A leftover socket file at Path would make listen fail, so it is removed first.
    QLocalServer::removeServer(Path);
    if (!FServer.listen(Path)) {
        if (Error)
            *Error = FServer.errorString();
        return false;
    }
    return true;
}

void THandOverServer::Close()
{
    if (FServer.isListening()) {
        // The path is read before close so that the socket file can be removed afterwards.
        const QString path = FServer.fullServerName();
        FServer.close();
        QLocalServer::removeServer(path);
    }
}

bool THandOverServer::IsListening() const { return FServer.isListening(); }

QString THandOverServer::Path() const { return FServer.fullServerName(); }

void THandOverServer::OnNewConnection()
{
    while (QLocalSocket *socket = FServer.nextPendingConnection()) {
        // The server owns each socket, and the disconnect handler deletes it sooner.
        socket->setParent(this);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            // A frame that stopped short: refused, nothing is queued.
            if (!socket->property(BufferProperty).toByteArray().isEmpty() && !socket->property("done").toBool())
                emit Refused(QStringLiteral("the frame was cut short"));
            socket->setProperty("done", true);
            socket->deleteLater();
        });
        // The timer is a child of the socket, so it goes away when the socket is deleted.
        auto *timer = new QTimer(socket);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, socket] {
            if (!socket->property("done").toBool())
                Refuse(socket, QStringLiteral("the frame did not arrive in time"));
        });
        timer->start(FrameTimeoutMs);
        // Bytes that are already buffered are handled now instead of waiting for a later
        // readyRead.
        if (socket->bytesAvailable() > 0)
            OnReadyRead(socket);
    }
}

void THandOverServer::OnReadyRead(QLocalSocket *Socket)
{
    // An answered connection's further input is drained and discarded.
    if (Socket->property("done").toBool()) {
        Socket->readAll();
        return;
    }
    QByteArray buffer = Socket->property(BufferProperty).toByteArray();
    // At most one byte past the limit is read, which is enough for DecodeHandOver to see that the
    // frame is too large while keeping the buffer bounded. For example, with 1000 bytes buffered,
    // at most MaxHandOverFrameSize - 999 more are read.
    buffer += Socket->read(MaxHandOverFrameSize + 1 - buffer.size());
    Socket->setProperty(BufferProperty, buffer);
    bool partial = false;
    const std::optional<THandOverRequest> request = DecodeHandOver(buffer, &partial);
    if (!request) {
        if (partial)
            return;
        Refuse(Socket, buffer.size() > MaxHandOverFrameSize ? QStringLiteral("the frame is larger than 1 MiB")
                                                            : QStringLiteral("the frame is malformed"));
        return;
    }
    // Marking the socket done before replying keeps the disconnect and timeout handlers from
    // refusing a request that was accepted.
    Socket->setProperty("done", true);
    const char ok = 0;
    Socket->write(&ok, 1);
    Socket->flush();
    Socket->disconnectFromServer();
    emit Received(*request);
}

void THandOverServer::Refuse(QLocalSocket *Socket, const QString &Reason)
{
    Socket->setProperty("done", true);
    // The reply byte is written only while the peer is connected, but Refused is emitted either
    // way.
    if (Socket->state() == QLocalSocket::ConnectedState) {
        const char refused = 1;
        Socket->write(&refused, 1);
        Socket->flush();
    }
    Socket->disconnectFromServer();
    emit Refused(Reason);
}
