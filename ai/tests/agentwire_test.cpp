// The agent servers' wire: WebSocket frames and keys, the HTTP head, the
// lock files an agent finds the server by, and the log that never shows a
// token.
#include "agentlog.h"
#include "agentwire.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <future>

namespace {

// An open failure stops only this helper and marks the test failed; the file is created or
// truncated, and closed when f leaves scope, so its bytes are on disk before the folder is read.
void WriteBytes(const QString &Path, const QByteArray &Bytes)
{
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Bytes);
}

} // namespace

TEST(AgentWire, AcceptKeyIsTheRfcComputation)
{
    // Checked against a fixed key and answer pair, so the test does not repeat the computation it
    // checks.
    EXPECT_EQ(WebSocketAccept("dGhlIHNhbXBsZSBub25jZQ=="), QByteArray("s3pPLMBiTxaQ9kYGzzhZRbK+xOo="));
}

TEST(AgentWire, FrameHeaderGrowsWithThePayload)
{
    struct TCase
    {
        int Size;
        int Header;
        QByteArray Start;
    };
    // Each row sits on a length-encoding boundary: up to 125 the length fits in the second byte,
    // 126 switches to 0x7E and a two-byte length, 65535 is the largest that fits there, and 65536
    // needs 0x7F and an eight-byte length. The leading 0x81 is a final text frame, opcode 1.
    const TCase cases[] = {
        {0, 2, QByteArray("\x81\x00", 2)},
        {125, 2, QByteArray("\x81\x7D", 2)},
        {126, 4, QByteArray("\x81\x7E\x00\x7E", 4)},
        {65535, 4, QByteArray("\x81\x7E\xFF\xFF", 4)},
        {65536, 10, QByteArray("\x81\x7F\x00\x00\x00\x00\x00\x01\x00\x00", 10)},
    };
    for (const TCase &c : cases) {
        const QByteArray f = WebSocketFrame(1, QByteArray(c.Size, 'x'));
        EXPECT_EQ(f.size(), c.Size + c.Header) << c.Size;
        EXPECT_EQ(f.left(c.Header), c.Start) << c.Size;
    }
    // A close frame carries its status as two big-endian bytes: 1002 is 0x03EA, after 0x88 (final,
    // close) and a payload length of 2.
    EXPECT_EQ(WebSocketClose(1002), QByteArray("\x88\x02\x03\xEA", 4));
}

TEST(AgentWire, HttpHeadNamesAreLowerCaseAndLaterOnesWin)
{
    // The head has no blank line at its end, its last header lacks a CRLF, and one line has no
    // colon; that line is dropped, which leaves three headers: host, x-ide-auth and
    // content-length.
    const THttpRequest r = ParseHttpHead("POST /mcp HTTP/1.1\r\nHost: x\r\nX-IDE-Auth:  first \r\nno colon line\r\n"
                                         "x-ide-auth: second\r\nContent-Length: 12");
    EXPECT_EQ(r.Method, QByteArray("POST"));
    EXPECT_EQ(r.Path, QByteArray("/mcp"));
    // Both spellings of the auth header fold to one lower-case key, and the later value replaces
    // the earlier one.
    EXPECT_EQ(r.Headers.value("x-ide-auth"), QByteArray("second"));
    EXPECT_EQ(r.ContentLength, 12);
    EXPECT_EQ(r.Headers.size(), 3);
}

TEST(AgentWire, ConfigFolderComesFromTheEnvironmentWithoutTrailingSlash)
{
    // qgetenv gives a null array when the variable is unset, which is how the restore below tells
    // unset from empty.
    const QByteArray old = qgetenv("CLAUDE_CONFIG_DIR");
    qputenv("CLAUDE_CONFIG_DIR", "/tmp/agent-config//");
    EXPECT_EQ(GetAgentConfigDir(), QStringLiteral("/tmp/agent-config"));
    // An empty value counts as no value, and the folder falls back to the fixed one under the home
    // folder.
    qputenv("CLAUDE_CONFIG_DIR", "");
    EXPECT_EQ(GetAgentConfigDir(), QDir::homePath() + QStringLiteral("/.claude"));
    if (old.isNull())
        qunsetenv("CLAUDE_CONFIG_DIR");
    else
        qputenv("CLAUDE_CONFIG_DIR", old);
}

TEST(AgentWire, StaleLockFilesGoLiveOnesAndOddFilesStay)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A process that has ended: its pid runs no more.
    QProcess ended;
    ended.start(QStringLiteral("sleep"), {QStringLiteral("0.1")});
    ASSERT_TRUE(ended.waitForStarted(5000));
    const qint64 deadPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished(5000));
    const QString p = dir.path() + QLatin1Char('/');
    WriteBytes(p + "dead.lock", QByteArray("{\"pid\":") + QByteArray::number(deadPid) + "}");
    // Zero, negative, unparsable and dead-pid lock files are removed; only names ending in .lock
    // are looked at, so other.txt stays although its pid is 0.
    WriteBytes(p + "zero.lock", "{\"pid\":0,\"transport\":\"ws\"}");
    WriteBytes(p + "negative.lock", "{\"pid\":-5}");
    WriteBytes(p + "garbage.lock", "not json at all");
    WriteBytes(p + "live.lock", QByteArray("{\"pid\":") + QByteArray::number(qint64(::getpid())) + "}");
    WriteBytes(p + "other.txt", "{\"pid\":0}");
    // Over 70000 bytes, this file stays although its pid is 0: a lock file this large is left
    // alone.
    WriteBytes(p + "big.lock", QByteArray("{\"pid\":0,\"pad\":\"") + QByteArray(70000, 'x') + "\"}");
    ASSERT_EQ(::mkfifo(QFile::encodeName(p + "fifo.lock").constData(), 0600), 0);
    // The link points at zero.lock and survives even after its target is removed, so a link is not
    // treated as a lock file.
    ASSERT_TRUE(QFile::link(p + "zero.lock", p + "link.lock"));

    // A FIFO never blocks the caller.
    auto done = std::async(std::launch::async, [&] { RemoveStaleLockFiles(dir.path()); });
    // Running on another thread lets a blocking open of the FIFO show up as a failed five-second
    // wait.
    ASSERT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready);

    // QDir::System is needed to list the FIFO and the link, which dangles once zero.lock is gone.
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::System, QDir::Name);
    EXPECT_EQ(left, QStringList({"big.lock", "fifo.lock", "link.lock", "live.lock", "other.txt"}));
}

TEST(AgentWire, PrivateFilesAndFoldersAreTheUsersOnly)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/a/ide");
    ASSERT_TRUE(MakePrivateFolder(folder));
    // 0x0077 selects the group and other bits of QFileDevice::Permissions; zero means only the
    // owner has any access.
    EXPECT_EQ(QFileInfo(folder).permissions() & 0x0077, 0);
    // The intermediate folder created on the way is made private as well.
    EXPECT_EQ(QFileInfo(dir.path() + QStringLiteral("/a")).permissions() & 0x0077, 0);
    ASSERT_TRUE(WritePrivateFile(folder + QStringLiteral("/1.lock"), "{}"));
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("/1.lock")).permissions() & 0x0077, 0);
}

TEST(AgentWire, LogShowsTokensAsStarsInAnyLetterCase)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/claudecode.log");
    InitAgentLog(file);
    const QString token = NewAgentToken();
    // The token is 36 characters long and has no lower-case letters.
    EXPECT_EQ(token.size(), 36);
    EXPECT_EQ(token, token.toUpper());
    AgentLog(QStringLiteral("lock file written: {\"authToken\":\"") + token + QStringLiteral("\"}"));
    // The lower-case copy is masked too, so masking ignores letter case.
    AgentLog(QStringLiteral("handshake header: x-claude-code-ide-authorization: ") + token.toLower());
    DoneAgentLog();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_FALSE(text.contains(token, Qt::CaseInsensitive));
    // Two lines, two masks: each token was replaced by one "***".
    EXPECT_EQ(text.count(QStringLiteral("***")), 2);
    // The log file itself is readable only by its owner.
    EXPECT_EQ(QFileInfo(file).permissions() & 0x0077, 0);
}
