#include "handover.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QTimer>
#include <QVariant>
#include <QtEndian>

#include <ctime>

#include <unistd.h>

namespace {

const char Magic[4] = {'Q', 'F', 'H', 'O'};
constexpr qint64 HeaderSize = 12;
const char BufferProperty[] = "vellumoHandOverBuffer";

void AppendUtf16(QByteArray &Out, const QString &Text)
{
    for (const QChar c : Text) {
        const char16_t u = c.unicode();
        Out.append(char(u & 0xFF));
        Out.append(char(u >> 8));
    }
}

QString ReadUtf16(const char *Data, qint64 Bytes)
{
    QString s(Bytes / 2, Qt::Uninitialized);
    for (qint64 i = 0; i < Bytes / 2; ++i)
        s[i] = QChar(char16_t(quint8(Data[2 * i]) | (quint8(Data[2 * i + 1]) << 8)));
    return s;
}

} // namespace

qint32 HandOverNumber()
{
    timespec ts {};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    const quint32 ms = quint32(quint64(ts.tv_sec) * 1000u + quint64(ts.tv_nsec) / 1000000u);
    const quint32 ticks = ms & 0x7FFFFFFFu;
    return qint32(ticks + (quint32(::getpid()) & 0xFFFFu));
}

QString StartActivationToken()
{
    QString t = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    if (t.isEmpty())
        t = qEnvironmentVariable("DESKTOP_STARTUP_ID");
    return t;
}

QByteArray EncodeHandOver(const THandOverRequest &Request)
{
    QString text;
    for (const QString &p : Request.Params) {
        text += p;
        text += QChar(0);
    }
    QByteArray out(Magic, 4);
    char num[4];
    qToLittleEndian<qint32>(Request.Number, num);
    out.append(num, 4);
    qToLittleEndian<quint32>(quint32(text.size() * 2), num);
    out.append(num, 4);
    AppendUtf16(out, text);
    qToLittleEndian<quint32>(quint32(Request.ActivationToken.size() * 2), num);
    out.append(num, 4);
    AppendUtf16(out, Request.ActivationToken);
    return out;
}

std::optional<THandOverRequest> DecodeHandOver(const QByteArray &Frame, bool *Partial)
{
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
    if (size % 2 != 0 || HeaderSize + qint64(size) + 4 > MaxHandOverFrameSize)
        return std::nullopt;
    if (n < HeaderSize + qint64(size) + 4)
        return partial();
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
    r.Params = text.split(QChar(0));
    r.Params.removeLast();
    r.ActivationToken = ReadUtf16(d + tokenAt + 4, tokenSize);
    return r;
}

THandOverResult SendHandOver(const QString &Path, const THandOverRequest &Request, int TimeoutMs, QString *Error)
{
    auto fail = [&](const QString &Msg) {
        if (Error)
            *Error = Msg;
        return THandOverResult::Failed;
    };
    QLocalSocket socket;
    socket.connectToServer(Path);
    if (!socket.waitForConnected(1000))
        return THandOverResult::NoInstance;
    QDeadlineTimer deadline(TimeoutMs);
    const QByteArray frame = EncodeHandOver(Request);
    if (socket.write(frame) != frame.size())
        return fail(QStringLiteral("Cannot send the files to the running instance: %1").arg(socket.errorString()));
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime()))))
            return deadline.hasExpired() && socket.state() == QLocalSocket::ConnectedState
                ? THandOverResult::TimedOut
                : fail(QStringLiteral("The running instance closed the connection: %1").arg(socket.errorString()));
    }
    while (socket.bytesAvailable() < 1) {
        if (deadline.hasExpired())
            return THandOverResult::TimedOut;
        if (!socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
            if (socket.state() != QLocalSocket::ConnectedState && socket.bytesAvailable() < 1)
                return fail(QStringLiteral("The running instance closed the connection without an answer"));
            if (deadline.hasExpired())
                return THandOverResult::TimedOut;
        }
    }
    char answer = 1;
    socket.read(&answer, 1);
    if (answer != 0)
        return fail(QStringLiteral("The running instance refused the files"));
    return THandOverResult::Accepted;
}

THandOverServer::THandOverServer(QObject *Parent) : QObject(Parent)
{
    FServer.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&FServer, &QLocalServer::newConnection, this, &THandOverServer::OnNewConnection);
}

THandOverServer::~THandOverServer() { Close(); }

bool THandOverServer::Listen(const QString &Path, QString *Error)
{
    Close();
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
        socket->setParent(this);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            // A frame that stopped short: refused, nothing is queued.
            if (!socket->property(BufferProperty).toByteArray().isEmpty() && !socket->property("done").toBool())
                emit Refused(QStringLiteral("the frame was cut short"));
            socket->setProperty("done", true);
            socket->deleteLater();
        });
        auto *timer = new QTimer(socket);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, socket] {
            if (!socket->property("done").toBool())
                Refuse(socket, QStringLiteral("the frame did not arrive in time"));
        });
        timer->start(FrameTimeoutMs);
        if (socket->bytesAvailable() > 0)
            OnReadyRead(socket);
    }
}

void THandOverServer::OnReadyRead(QLocalSocket *Socket)
{
    if (Socket->property("done").toBool()) {
        Socket->readAll();
        return;
    }
    QByteArray buffer = Socket->property(BufferProperty).toByteArray();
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
    if (Socket->state() == QLocalSocket::ConnectedState) {
        const char refused = 1;
        Socket->write(&refused, 1);
        Socket->flush();
    }
    Socket->disconnectFromServer();
    emit Refused(Reason);
}
