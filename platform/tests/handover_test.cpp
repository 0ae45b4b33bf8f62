// The hand-over frame, the receiving socket and the instance locks.
#include "handover.h"
#include "instancelock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QtEndian>

#include <atomic>
#include <thread>
#include <unistd.h>

namespace {

// Sends a request's frame as a second start does.
wire::SendResult SendHandOver(const QString &Path, const THandOverRequest &R, int TimeoutMs = 10000)
{
    return wire::SendFrame(QFile::encodeName(Path).toStdString(), EncodeHandOver(R).toStdString(), TimeoutMs);
}

THandOverRequest Request(QStringList Params, QString Token = QString(), qint32 Number = 7)
{
    THandOverRequest r;
    r.Number = Number;
    r.Params = std::move(Params);
    r.ActivationToken = std::move(Token);
    return r;
}

TEST(HandOverFrame, RoundTrips)
{
    const THandOverRequest cases[] = {
        Request({}),
        Request({QStringLiteral("a.html")}, QStringLiteral("token-1"), -2147483000),
        Request({QStringLiteral("-ftplog"), QStringLiteral("my file.css"), QStringLiteral("Ä€😀.js"), QString()}),
    };
    for (const THandOverRequest &r : cases) {
        const QByteArray frame = EncodeHandOver(r);
        // Starts as true so the test proves that a complete frame clears it.
        bool partial = true;
        const auto back = DecodeHandOver(frame, &partial);
        ASSERT_TRUE(back.has_value());
        EXPECT_FALSE(partial);
        EXPECT_EQ(back->Number, r.Number);
        EXPECT_EQ(back->Params, r.Params);
        EXPECT_EQ(back->ActivationToken, r.ActivationToken);
        // Every proper beginning is partial, not refused.
        for (int n = 0; n < frame.size(); ++n) {
            bool p = false;
            // Each strict prefix yields no request but sets the partial flag, which is what tells
            // a receiver to keep reading rather than refuse the connection.
            EXPECT_FALSE(DecodeHandOver(frame.left(n), &p).has_value());
            EXPECT_TRUE(p) << "prefix of " << n << " bytes";
        }
    }
    // The layout: magic, n, byte size, UTF-16LE text with one NUL per
    // parameter, token size, token.
    const QByteArray f = EncodeHandOver(Request({QStringLiteral("ab")}, QStringLiteral("t"), 258));
    // Traced: the number 258 is 0x0102, written little-endian as 02010000; "ab" plus its NUL is
    // three UTF-16 units, so the text size is 6 bytes; the token "t" is one unit, so its size
    // field is 2, which shows that both sizes count bytes, not characters.
    EXPECT_EQ(f.toHex(), QByteArray("5146484f" "02010000" "06000000" "610062000000" "02000000" "7400"));
}

TEST(HandOverFrame, MalformedFramesAreRefused)
{
    const QByteArray good = EncodeHandOver(Request({QStringLiteral("x")}));
    // Offset 8 is the text-size field, after the 4-byte magic and the 4-byte number.
    auto withSize = [&](quint32 Size) {
        QByteArray f = good;
        qToLittleEndian<quint32>(Size, f.data() + 8);
        return f;
    };
    QByteArray noNul = EncodeHandOver(Request({}));
    // Declares 2 text bytes holding 'x' as one UTF-16 unit with no closing NUL, followed by an
    // empty token.
    noNul = QByteArray("QFHO") + QByteArray(4, 0) + QByteArray("\x02\0\0\0", 4) + QByteArray("x\0", 2)
        + QByteArray(4, 0);
    // Unlike a prefix, every one of these must be refused outright with partial false, so a
    // receiver can drop the connection at once.
    const std::pair<const char *, QByteArray> cases[] = {
        {"garbage", QByteArray("GET / HTTP/1.0\r\n\r\n")},
        {"wrong magic", QByteArray("QFHX") + good.mid(4)},
        {"odd size", withSize(3)},
        {"declared over 1 MiB", withSize(2 * 1024 * 1024)},
        {"bytes after the frame", good + "z"},
        {"text without its NUL", noNul},
        {"over 1 MiB in all", QByteArray("QFHO") + QByteArray(MaxHandOverFrameSize, 'a')},
    };
    for (const auto &[name, frame] : cases) {
        bool partial = true;
        EXPECT_FALSE(DecodeHandOver(frame, &partial).has_value()) << name;
        EXPECT_FALSE(partial) << name;
    }
}

// A server on this thread; clients talk to it from another thread or through
// raw sockets driven by this thread's event loop.
class HandOverServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("TQuarnfold"));
        QString error;
        ASSERT_TRUE(m_server.Listen(m_path, &error)) << error.toStdString();
        QObject::connect(&m_server, &THandOverServer::Received,
                         [this](const THandOverRequest &r) { m_received << r.Params.join(u'|'); });
        QObject::connect(&m_server, &THandOverServer::Refused, [this](const QString &r) { m_refused << r; });
    }

    // Pumps this thread's event loop, where the server lives, until Done holds or Ms runs out, and
    // returns Done's final value.
    template <typename Pred> bool Spin(Pred Done, int Ms = 5000)
    {
        QDeadlineTimer deadline(Ms);
        while (!Done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return Done();
    }

    // Sends raw bytes, optionally closes at once; the answer byte, or -1.
    int Raw(const QByteArray &Bytes, bool CloseAfter)
    {
        QLocalSocket s;
        s.connectToServer(m_path);
        // -2 tells a failed connect apart from the -1 of "no answer".
        if (!s.waitForConnected(1000))
            return -2;
        s.write(Bytes);
        s.flush();
        if (CloseAfter) {
            s.disconnectFromServer();
            return -1;
        }
        int answer = -1;
        Spin([&] {
            if (s.bytesAvailable() > 0) {
                char c;
                s.read(&c, 1);
                answer = c;
            }
            // Stops once a byte has arrived or the server has closed the connection.
            return answer >= 0 || s.state() == QLocalSocket::UnconnectedState;
        });
        return answer;
    }

    // SendHandOver blocks until it gets an answer, while the server only answers when this thread
    // runs events, so the send runs on its own thread while this thread spins.
    wire::SendResult SendFromThread(const THandOverRequest &R, int TimeoutMs = 5000, QString Path = QString())
    {
        if (Path.isEmpty())
            Path = m_path;
        std::atomic<bool> done{false};
        wire::SendResult result = wire::SendResult::Failed;
        std::thread t([&] {
            result = SendHandOver(Path, R, TimeoutMs);
            done = true;
        });
        // Waits 5 s beyond the sender's own time-out, so the sender gives up first and its result
        // is what gets reported.
        Spin([&] { return done.load(); }, TimeoutMs + 5000);
        // Joined before returning, because the thread's lambda refers to this frame's locals.
        t.join();
        return result;
    }

    QTemporaryDir m_dir;
    QString m_path;
    THandOverServer m_server;
    QStringList m_received;
    QStringList m_refused;
};

TEST_F(HandOverServerTest, BadFramesAreRefusedAndTheServerRunsOn)
{
    // An answer of 1 is the refusal, given before the connection is closed.
    EXPECT_EQ(Raw("garbage that is no frame", false), 1);
    ASSERT_TRUE(Spin([&] { return m_refused.size() == 1; }));

    QByteArray oversized = EncodeHandOver(Request({QStringLiteral("x")}));
    qToLittleEndian<quint32>(4 * 1024 * 1024, oversized.data() + 8);
    // Only 12 bytes are sent (magic, number and a declared size of 4 MiB), so the frame is refused
    // on its header alone, without waiting for text that never comes.
    EXPECT_EQ(Raw(oversized.left(12), false), 1);
    ASSERT_TRUE(Spin([&] { return m_refused.size() == 2; }));

    const QByteArray good = EncodeHandOver(Request({QStringLiteral("cut.html")}));
    // The refusal comes when the connection closes on an incomplete frame, not from any answer
    // byte.
    Raw(good.left(good.size() - 3), true); // truncated, then closed
    ASSERT_TRUE(Spin([&] { return m_refused.size() == 3; }));
    EXPECT_TRUE(m_received.isEmpty());

    // A frame that never completes is dropped after the frame time-out.
    m_server.FrameTimeoutMs = 200;
    {
        QLocalSocket s;
        s.connectToServer(m_path);
        ASSERT_TRUE(s.waitForConnected(1000));
        // Ten bytes stop inside the header, so the decoder can only report partial and the
        // time-out has to end it.
        s.write(good.left(10));
        s.flush();
        ASSERT_TRUE(Spin([&] { return m_refused.size() == 4; }));
    }

    // A good frame after four refusals is still received, so refusals leave the listener running.
    EXPECT_EQ(SendFromThread(Request({QStringLiteral("a.html"), QStringLiteral("b c.css")})),
              wire::SendResult::Accepted);
    ASSERT_TRUE(Spin([&] { return m_received.size() == 1; }));
    EXPECT_EQ(m_received.first(), QStringLiteral("a.html|b c.css"));
    EXPECT_TRUE(m_server.IsListening());
}

TEST_F(HandOverServerTest, SenderOutcomes)
{
    // Called on this thread because nothing listens at that path, so no event loop is needed.
    EXPECT_EQ(SendHandOver(m_dir.filePath(QStringLiteral("nobody")), Request({})), wire::SendResult::NoInstance);
    // A listener that never answers: the sender times out.
    QLocalServer silent;
    const QString silentPath = m_dir.filePath(QStringLiteral("silent"));
    // The listener accepts connections but never reads or answers, so the 300 ms sender time-out
    // decides the result.
    ASSERT_TRUE(silent.listen(silentPath));
    EXPECT_EQ(SendFromThread(Request({QStringLiteral("a")}), 300, silentPath), wire::SendResult::TimedOut);
    // A listener that closes without answering: failed, with a message.
    QObject::connect(&silent, &QLocalServer::newConnection, [&] {
        while (QLocalSocket *s = silent.nextPendingConnection())
            s->abort();
    });
    EXPECT_EQ(SendFromThread(Request({QStringLiteral("a")}), 3000, silentPath), wire::SendResult::Failed);
}

TEST(InstanceLock, OneHolderAtATime)
{
    QTemporaryDir tmp;
    const QString dir = tmp.filePath(QStringLiteral("vellumo"));
    // Both locks live in the same process, so the lock works even between two holders in one
    // process.
    TInstanceLock a, b;
    // Checks without acquiring, and is static, so a caller needs no lock object.
    EXPECT_FALSE(TInstanceLock::IsHeldByAnyone(dir, QStringLiteral("Quarnfold")));
    ASSERT_EQ(a.TryAcquire(dir, QStringLiteral("Quarnfold")), TInstanceLock::Acquired);
    EXPECT_TRUE(TInstanceLock::IsHeldByAnyone(dir, QStringLiteral("Quarnfold")));
    EXPECT_EQ(b.TryAcquire(dir, QStringLiteral("Quarnfold")), TInstanceLock::HeldElsewhere);
    EXPECT_FALSE(b.IsHeld());
    a.Release();
    EXPECT_FALSE(TInstanceLock::IsHeldByAnyone(dir, QStringLiteral("Quarnfold")));
    // The released lock becomes free at once for another holder.
    EXPECT_EQ(b.TryAcquire(dir, QStringLiteral("Quarnfold")), TInstanceLock::Acquired);
}

TEST(InstanceLock, RefusesLinksAndForeignFolders)
{
    QTemporaryDir tmp;
    const QString dir = tmp.filePath(QStringLiteral("vellumo"));
    ASSERT_TRUE(QDir().mkpath(dir));
    // A lock file that is a link.
    ASSERT_TRUE(QFile::link(tmp.filePath(QStringLiteral("elsewhere")), dir + QStringLiteral("/Quarnfold")));
    TInstanceLock lock;
    QString error;
    EXPECT_EQ(lock.TryAcquire(dir, QStringLiteral("Quarnfold"), &error), TInstanceLock::Failed);
    EXPECT_FALSE(error.isEmpty());
    // Acquiring did not follow the link and create its target.
    EXPECT_FALSE(QFile::exists(tmp.filePath(QStringLiteral("elsewhere"))));
    // A folder that is a link.
    const QString linked = tmp.filePath(QStringLiteral("linked"));
    ASSERT_TRUE(QFile::link(dir, linked));
    EXPECT_EQ(lock.TryAcquire(linked, QStringLiteral("Ready")), TInstanceLock::Failed);
    // A folder of another user (only root can make one).
    if (::getuid() == 0) {
        const QString foreign = tmp.filePath(QStringLiteral("foreign"));
        ASSERT_TRUE(QDir().mkpath(foreign));
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
        EXPECT_EQ(lock.TryAcquire(foreign, QStringLiteral("Quarnfold")), TInstanceLock::Failed);
        // A folder owned by someone else never counts as holding the lock.
        EXPECT_FALSE(TInstanceLock::IsHeldByAnyone(foreign, QStringLiteral("Quarnfold")));
    }
}

} // namespace
