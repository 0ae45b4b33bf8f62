#include "sysprocs.h"

#include "buildinfo.h"
#include "paths.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QObject>
#include <QTemporaryDir>
#include <QThread>

#include <memory>
#include <sys/stat.h>

namespace {

// Collects the messages meant for the user during one test.
class MessageCatcher
{
public:
    MessageCatcher()
    {
        SetSystemMessageHandler([this](const QString &caption, const QString &text) {
            messages << caption + QStringLiteral(": ") + text;
        });
    }
    ~MessageCatcher() { SetSystemMessageHandler(nullptr); }
    QStringList messages;
};

QString Sh(const QString &script)
{
    return QStringLiteral("sh -c '") + script + QLatin1Char('\'');
}

TEST(ConsoleCapture, LineModeEndsEveryLineWithCrLf)
{
    struct Row {
        const char *script;
        const char *output;
    } rows[] = {
        {"printf \"one\\r\\ntwo\\r\\n\"", "one\r\ntwo\r\n"},
        {"printf \"a\\rbc\\r\\nd\"", "a\r\nbc\r\nd"}, // a lone CR keeps the next character
        {"printf \"x\\ny\\n\"", "x\ny\n"},              // LF-only text stays as it is
        {"printf \"\\r\\r\"", "\r\n\r\n"},
        {"printf \"out\\r\\n\"; printf \"err\\r\\n\" >&2", "out\r\nerr\r\n"},
        {"true", ""},
    };
    for (const Row &r : rows) {
        QString output = QStringLiteral("stale");
        EXPECT_EQ(RunConsoleCapture(Sh(QString::fromUtf8(r.script)), output, false, false), ConsoleCaptureDone)
            << r.script;
        EXPECT_EQ(output, QString::fromUtf8(r.output)) << r.script;
    }
}

// The command line is split into words but never given to a shell: quotes
// group, nothing is expanded.
TEST(ConsoleCapture, CommandLineWords)
{
    struct Row {
        const char *line, *output;
    } rows[] = {
        {"printf '%s|' \"a b\" c\\ d 'e\"f' \"g\\\"h\"", "a b|c d|e\"f|g\"h|"},
        {"printf '%s|' $HOME '*' ;ls", "$HOME|*|;ls|"},
        {"printf '%s|' '' x", "|x|"},
    };
    for (const Row &r : rows) {
        QString output;
        EXPECT_EQ(RunConsoleCapture(QString::fromUtf8(r.line), output, false, true), ConsoleCaptureDone) << r.line;
        EXPECT_EQ(output, QString::fromUtf8(r.output)) << r.line;
    }
}

TEST(ConsoleCapture, OutputIsDecodedAsAWhole)
{
    struct Row {
        const char *script;
        bool raw;
        QString output;
    } rows[] = {
        // A character split across two writes (and reads) stays whole.
        {"printf \"caf\\303\"; sleep 0.2; printf \"\\251\\r\\n\"", false, QStringLiteral(u"café\r\n")},
        {"printf \"\\342\\202\"; sleep 0.2; printf \"\\254 \\360\\237\\230\\200\"", true,
         QStringLiteral(u"€ 😀")},
        {"printf \"\\357\\273\\277bom\"", true, QStringLiteral("bom")},
        {"printf \"\\377\\376h\\000i\\000\"", true, QStringLiteral("hi")},
        // Not UTF-8: every byte kept, read as windows-1252.
        {"printf \"\\200 \\351t\\351 \\201\"", true, QStringLiteral(u"€ été \u0081")},
    };
    for (const Row &r : rows) {
        QString output;
        EXPECT_EQ(RunConsoleCapture(Sh(QString::fromUtf8(r.script)), output, false, r.raw), ConsoleCaptureDone);
        EXPECT_EQ(output, r.output) << r.script;
    }
}

TEST(ConsoleCapture, FailuresAndLimits)
{
    MessageCatcher catcher;
    QString output = QStringLiteral("stale");
    EXPECT_EQ(RunConsoleCapture(QStringLiteral("/nonexistent/program --x"), output, true, false),
              ConsoleCaptureNotStarted);
    EXPECT_TRUE(output.isEmpty());
    ASSERT_EQ(catcher.messages.size(), 1);
    EXPECT_TRUE(catcher.messages[0].startsWith(QStringLiteral("Error: ")));
    EXPECT_EQ(RunConsoleCapture(QStringLiteral("   "), output, true, false), ConsoleCaptureNotStarted);

    // Killed at the time limit, keeping what it wrote first.
    QTemporaryDir marker;
    ASSERT_TRUE(marker.isValid());
    catcher.messages.clear();
    EXPECT_EQ(RunConsoleCapture(Sh(QStringLiteral("printf \"early\\r\\n\"; sleep 30")), output, false, false, 300),
              ConsoleCaptureTimedOut);
    EXPECT_EQ(output, QStringLiteral("early\r\n"));
    // What it started ends with it: the grandchild would write "late".
    EXPECT_EQ(RunConsoleCapture(Sh(QStringLiteral("(sleep 0.6; echo late > \"$0\") & sleep 30")) + QLatin1Char(' ')
                                    + marker.filePath(QStringLiteral("late.txt")),
                                output, false, false, 200),
              ConsoleCaptureTimedOut);
    QThread::msleep(900);
    EXPECT_FALSE(QFileInfo::exists(marker.filePath(QStringLiteral("late.txt"))));

    // One line longer than the line buffer: kept whole, warned about once.
    EXPECT_EQ(RunConsoleCapture(Sh(QStringLiteral("head -c 130000 /dev/zero | tr \"\\\\0\" x; printf \"\\r\\n\"")),
                                output, true, false),
              ConsoleCaptureDone);
    EXPECT_EQ(output.size(), 130002);
    EXPECT_EQ(catcher.messages, QStringList{QStringLiteral("Error: ") + ConsoleLineTooLongText});
    catcher.messages.clear();
    EXPECT_EQ(RunConsoleCapture(Sh(QStringLiteral("head -c 130000 /dev/zero | tr \"\\\\0\" x")), output, false, false),
              ConsoleCaptureDone);
    EXPECT_EQ(output.size(), 130000);
    EXPECT_TRUE(catcher.messages.isEmpty());
}

TEST(ConsoleCapture, AsyncReportsOnTheMainThread)
{
    int result = -1;
    QString output;
    QThread *thread = nullptr;
    auto receiver = std::make_unique<QObject>();
    RunConsoleCaptureAsync(Sh(QStringLiteral("printf \"hi\\r\\n\"")), false, false, 5000, receiver.get(),
                           [&](int r, const QString &o) {
                               result = r;
                               output = o;
                               thread = QThread::currentThread();
                           });
    QDeadlineTimer deadline(10000);
    while (result < 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(result, ConsoleCaptureDone);
    EXPECT_EQ(output, QStringLiteral("hi\r\n"));
    EXPECT_EQ(thread, QCoreApplication::instance()->thread());

    // A receiver destroyed before the end is not called.
    bool called = false;
    RunConsoleCaptureAsync(Sh(QStringLiteral("sleep 0.2")), false, false, 5000, receiver.get(),
                           [&](int, const QString &) { called = true; });
    receiver.reset();
    QThread::msleep(600);
    deadline = QDeadlineTimer(300);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(called);
}

TEST(ConsoleCapture, IndexOfByte)
{
    EXPECT_EQ(IndexOfByte('\r', QByteArray("ab\rc\r")), 2);
    EXPECT_EQ(IndexOfByte('\n', QByteArray("abc")), -1);
    EXPECT_EQ(IndexOfByte('a', QByteArray()), -1);
}

TEST(Proxy, ParseProxyFor)
{
    struct Row {
        const char *list, *protocol, *host;
        int port;
    } rows[] = {
        {"http=web:8080;https=secure:8443", "https", "secure", 8443},
        {"http=web:8080;https=secure:8443", "HTTP", "web", 8080},
        {"http=web:8080;https=secure:8443", "ftp", "", 0},
        {"http=web:8080 https=secure:8443", "https", "secure", 8443},
        {"proxy.lan:3128", "ftp", "proxy.lan", 3128},
        {"first:1;second:2;http=h:3", "https", "first", 1},
        {"proxy.lan", "http", "proxy.lan", 80},
        {"[2001:db8::1]", "http", "[2001:db8::1]", 80},
        {"[2001:db8::1]:3128", "http", "[2001:db8::1]", 3128},
        {"https=https://secure.lan:443/some/path", "https", "secure.lan", 443},
        {"host:port", "http", "host", 0},
        {"", "http", "", 0},
        {" ; ;", "http", "", 0},
    };
    for (const Row &r : rows) {
        QString host = QStringLiteral("stale");
        int port = -1;
        ParseProxyFor(QString::fromUtf8(r.list), QString::fromUtf8(r.protocol), host, port);
        EXPECT_EQ(host, QString::fromUtf8(r.host)) << r.list << " / " << r.protocol;
        EXPECT_EQ(port, r.port) << r.list << " / " << r.protocol;
    }
}

TEST(Proxy, ReadFromTheEnvironment)
{
    const char *names[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                           "ftp_proxy",  "FTP_PROXY",  "all_proxy",   "ALL_PROXY"};
    QList<QByteArray> saved;
    for (const char *n : names) {
        saved << qgetenv(n);
        qunsetenv(n);
    }
    EXPECT_EQ(GetInternetProxyList(), QString());
    qputenv("HTTP_PROXY", "http://user:secret@web.lan:8080/");
    qputenv("https_proxy", "secure.lan:8443");
    qputenv("ALL_PROXY", "socks5://any.lan:1080");
    EXPECT_EQ(GetInternetProxyList(),
              QStringLiteral("http=http://web.lan:8080/;https=secure.lan:8443;socks5://any.lan:1080"));
    QString host;
    int port = 0;
    GetSystemProxyFor(QStringLiteral("http"), host, port);
    EXPECT_EQ(host, QStringLiteral("web.lan"));
    EXPECT_EQ(port, 8080);
    GetSystemProxyFor(QStringLiteral("ftp"), host, port);
    EXPECT_EQ(host, QStringLiteral("any.lan"));
    EXPECT_EQ(port, 1080);
    for (int i = 0; i < int(std::size(names)); ++i) {
        if (saved[i].isNull())
            qunsetenv(names[i]);
        else
            qputenv(names[i], saved[i]);
    }
}

TEST(Version, Texts)
{
    struct Row {
        int major, minor, release;
        const char *text;
    } rows[] = {{18, 1, 2, "18.12"}, {18, 1, 0, "18.1"}, {3, 0, 15, "3.015"}};
    for (const Row &r : rows)
        EXPECT_EQ(ShortVersionText(r.major, r.minor, r.release), QString::fromUtf8(r.text));
    int major, minor, release, build;
    GetExeVersion(major, minor, release, build);
    EXPECT_EQ(QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(release), QStringLiteral(VELLUMO_VERSION_STRING));
    EXPECT_EQ(GetExeVersionText(), QStringLiteral(VELLUMO_VERSION_STRING ".%1").arg(build));
    EXPECT_EQ(GetMajorVersionText(), QString::number(VELLUMO_VERSION_MAJOR) + QStringLiteral(".0"));
    EXPECT_EQ(GetExeMajorVersion(), VELLUMO_VERSION_MAJOR);
    // The build sets the build number (the commit count of this tree).
    EXPECT_EQ(build, VELLUMO_VERSION_BUILD);
    EXPECT_EQ(GetExeBuildNumber(), VELLUMO_VERSION_BUILD);
    if (QFileInfo::exists(QStringLiteral(VELLUMO_SOURCE_DATA_DIR "/../.git")))
        EXPECT_GT(GetExeBuildNumber(), 0);
    EXPECT_EQ(GetWindowsVersionClass(), 10);
}

TEST(Folders, TemporaryAndSpecial)
{
    const QString temp = GetTempDirectory();
    ASSERT_TRUE(temp.endsWith(QLatin1Char('/')));
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(temp).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(TempFilePath(QStringLiteral("x.tmp")), temp + QStringLiteral("x.tmp"));
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_PROFILE), QDir::homePath());
    EXPECT_FALSE(GetSpecialFolderPath(CSIDL_APPDATA).isEmpty());
    EXPECT_EQ(GetSpecialFolderPath(12345), QString());
    EXPECT_EQ(GetWindowsFolder(), QString());
}

TEST(Browsers, ListedFromDesktopFiles)
{
    const QString data = QStringLiteral(TEST_DATA_DIR "/sysprocs/");
    const QStringList folders = {data + QStringLiteral("apps-user"), data + QStringLiteral("apps-system")};
    QStringList list = {QStringLiteral("Dune Preview=/usr/bin/dune-browser")};
    ListExtraBrowsers(list, folders);
    EXPECT_EQ(list, (QStringList{
                        QStringLiteral("Dune Preview=/usr/bin/dune-browser"),
                        QStringLiteral("Quill Browser Beta=/home/u/quill/quill-beta --new-window"),
                        QStringLiteral("Ferrum=/usr/bin/ferrum"),
                        QStringLiteral("Tern View=/usr/bin/tern-view --url= 100%"),
                    }));
    // Listing again adds nothing; a translated known name is left out too.
    const QStringList before = list;
    ListExtraBrowsers(list, folders);
    EXPECT_EQ(list, before);

    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Esperanto));
    QStringList translated;
    ListExtraBrowsers(translated, folders);
    QLocale::setDefault(saved);
    EXPECT_FALSE(translated.join(QLatin1Char('\n')).contains(QStringLiteral("ferrum")));
    EXPECT_TRUE(std::is_sorted(KnownBrowserNames.begin(), KnownBrowserNames.end()));
}

class DeleteFolderTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        savedHome = qgetenv("HOME");
        home = dir.path() + QStringLiteral("/users/me");
        ASSERT_TRUE(QDir().mkpath(home));
        qputenv("HOME", QFile::encodeName(home));
    }
    void TearDown() override { qputenv("HOME", savedHome); }

    QString makeTree(const QString &rel)
    {
        const QString root = dir.path() + QLatin1Char('/') + rel;
        EXPECT_TRUE(QDir().mkpath(root + QStringLiteral("/a/b")));
        QFile f(root + QStringLiteral("/a/b/file.txt"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return root;
    }

    QTemporaryDir dir;
    QByteArray savedHome;
    QString home;
};

TEST_F(DeleteFolderTreeTest, DeletesOrdinaryTrees)
{
    const QString tree = makeTree(QStringLiteral("work/site"));
    EXPECT_TRUE(DeleteFolderTree(tree + QLatin1Char('/')));
    EXPECT_FALSE(QFileInfo::exists(tree));
    EXPECT_TRUE(QFileInfo::exists(dir.path() + QStringLiteral("/work")));
}

TEST_F(DeleteFolderTreeTest, RefusesDangerousTargets)
{
    const QString tree = makeTree(QStringLiteral("work/kept"));
    QFile file(dir.path() + QStringLiteral("/plain.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString link = dir.path() + QStringLiteral("/link");
    ASSERT_TRUE(QFile::link(tree, link));
    const QString homeLink = dir.path() + QStringLiteral("/homelink");
    ASSERT_TRUE(QFile::link(dir.path() + QStringLiteral("/users"), homeLink));

    const QString rows[] = {
        QString(),
        QStringLiteral("/"),
        dir.path() + QStringLiteral("/missing"),
        file.fileName(),
        link,                                   // a link, not a tree of its own
        home,                                   // the home folder
        home + QStringLiteral("/"),
        dir.path() + QStringLiteral("/users"),  // holds the home folder
        home + QStringLiteral("/../../users"),  // the same through ".."
        dir.path(),
        QCoreApplication::applicationDirPath(), // the program folder
        QFileInfo(QCoreApplication::applicationDirPath()).absolutePath(),
    };
    for (const QString &r : rows)
        EXPECT_FALSE(DeleteFolderTree(r)) << r.toStdString();
    EXPECT_TRUE(QFileInfo::exists(tree + QStringLiteral("/a/b/file.txt")));
    EXPECT_TRUE(QFileInfo::exists(home));
    EXPECT_TRUE(QFileInfo::exists(QCoreApplication::applicationFilePath()));
}

} // namespace
