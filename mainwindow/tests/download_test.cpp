/*
 * Tests the download helpers against a local loopback server: address normalising, the result
 * record of a blocking text download, charset decoding, time-outs, and the download thread that
 * reports through a handler on the main thread. The fixture starts the server and puts two files
 * in it before each test. Other paths such as /redirect, /silent and /status/500 are asked of the
 * server without being put, so it answers them itself. StopAll leaves the handlers blocked, as one
 * test checks, so each thread test first calls UnblockHandlers and does not depend on the order
 * the tests run in.
 */
#include "download.h"
#include "loopserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>

#include <gtest/gtest.h>

namespace {

class Download : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // ASSERT in SetUp ends the test here, so no case runs against a server that is not there.
        ASSERT_TRUE(Server.Ok()) << "python3 loopback server did not start";
        // Files are put without a leading slash but requested as "/x.css".
        Server.Put(QStringLiteral("x.css"), "body { color: red; }\n");
        // windows-1252 bytes named by the page's meta charset.
        Server.Put(QStringLiteral("w.htm"),
                   "<html><head><meta charset=\"windows-1252\"></head><body>caf\xe9 \x80</body></html>");
    }
    TLoopServer Server;
};

TEST(DownloadUrl, SchemeIsAddedOnlyWhenMissing)
{
    const struct { const char *In, *Out; } cases[] = {
        {"example.org/x.css", "http://example.org/x.css"},
        {"http://example.org/", "http://example.org/"},
        {"HTTPS://Example.org/", "HTTPS://Example.org/"},
        {"ftp://example.org/", "http://ftp://example.org/"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NormalizeDownloadUrl(QString::fromUtf8(c.In)), QString::fromUtf8(c.Out)) << c.In;
}

TEST_F(Download, OutcomesOfRequests)
{
    // Nothing listens on this port, so the last case fails before any HTTP reply: code 0 and an
    // error text.
    const int closed = ClosedLoopbackPort();
    const struct {
        QString Url;
        bool Ok;
        long Code;
        const char *Text;     // expected text on success
        // Rows with this set check that StatusText() gives Error; the others check that it gives
        // the number, for example "404".
        bool ErrorText;       // a network error's text instead of a code
    } cases[] = {
        {Server.Url(QStringLiteral("/x.css")), true, 200, "body { color: red; }\n", false},
        {Server.Address(QStringLiteral("/x.css")), true, 200, "body { color: red; }\n", false},
        {Server.Url(QStringLiteral("/redirect")), true, 200, "body { color: red; }\n", false},
        {Server.Url(QStringLiteral("/missing.css")), false, 404, "", false},
        {Server.Url(QStringLiteral("/status/500")), false, 500, "", false},
        {Server.Url(QStringLiteral("/tofile")), false, 302, "", true},
        {Server.Url(QStringLiteral("/loop")), false, 302, "", true},
        {QStringLiteral("http://127.0.0.1:%1/x.css").arg(closed), false, 0, "", true},
    };
    for (const auto &c : cases) {
        TDownloadResult r;
        const QString text = DownloadUrlText(c.Url, 5000, nullptr, &r);
        EXPECT_EQ(r.Ok, c.Ok) << qPrintable(c.Url);
        EXPECT_EQ(text, QString::fromUtf8(c.Text)) << qPrintable(c.Url);
        if (c.ErrorText) {
            EXPECT_FALSE(r.Error.isEmpty()) << qPrintable(c.Url);
            EXPECT_EQ(r.StatusText(), r.Error);
        } else {
            EXPECT_EQ(r.HttpCode, c.Code) << qPrintable(c.Url);
            EXPECT_EQ(r.StatusText(), QString::number(c.Code)) << qPrintable(c.Url);
        }
    }
    // The server records each request as its path followed by a client string; this checks that
    // the download sent "InetURL:/1.0".
    EXPECT_TRUE(Server.Requests().contains(QStringLiteral("/x.css InetURL:/1.0")));
}

TEST_F(Download, MetaCharsetDecidesTheEncoding)
{
    const QString text = DownloadUrlText(Server.Url(QStringLiteral("/w.htm")), 5000);
    // Bytes 0xE9 and 0x80 read as windows-1252 give é and €; only that decoding gives this text.
    EXPECT_TRUE(text.contains(QStringLiteral("caf\u00e9 \u20ac"))) << qPrintable(text);
}

TEST_F(Download, SilentServerTimesOutWithoutByte)
{
    TDownloadResult r;
    const QString text = DownloadUrlText(Server.Url(QStringLiteral("/silent")), 500, nullptr, &r);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Error, QStringLiteral("Timeout was reached"));
}

TEST_F(Download, LargeBodyIsNotCutByTheTimeout)
{
    // The time-out bounds each wait, not the transfer.
    QByteArray big(8 * 1024 * 1024, 'a');
    Server.Put(QStringLiteral("big.txt"), big);
    TDownloadResult r;
    // An 8 MiB body under a 2 s time-out. The text has one character per byte, because every byte
    // is 'a'.
    const QString text = DownloadUrlText(Server.Url(QStringLiteral("/big.txt")), 2000, nullptr, &r);
    EXPECT_TRUE(r.Ok);
    EXPECT_EQ(text.size(), big.size());
}

// Runs the main thread's events until Done or 10 s have passed.
template <typename F> bool WaitFor(F Done)
{
    QElapsedTimer t;
    t.start();
    // Each round handles events for up to 20 ms, then sleeps 5 ms, so handler calls that the
    // worker threads post get run on this thread.
    while (!Done() && t.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    // Done is checked again, so a condition met in the last round still counts.
    return Done();
}

TEST_F(Download, ThreadHandsItsResultToTheMainThread)
{
    TDownloadThr::UnblockHandlers();
    struct { QString Path; bool Ok; QString Output; QString Status; } cases[] = {
        {QStringLiteral("/x.css"), true, QStringLiteral("body { color: red; }\n"), QStringLiteral("200")},
        {QStringLiteral("/missing.css"), false, QString(), QStringLiteral("404")},
    };
    for (const auto &c : cases) {
        // ok starts as the opposite of the expected value, so a handler that never runs or never
        // sets it fails the check.
        bool called = false, onMain = false, ok = !c.Ok;
        QString output, status;
        auto *t = new TDownloadThr(5000);
        t->FURL = Server.Url(c.Path);
        t->OnFinished = [&](TDownloadThr &Sender) {
            called = true;
            onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
            ok = Sender.Succeeded();
            output = Sender.FOutput;
            status = Sender.Status;
        };
        t->start();
        ASSERT_TRUE(WaitFor([&] { return called; })) << qPrintable(c.Path);
        EXPECT_TRUE(onMain);
        EXPECT_EQ(ok, c.Ok);
        EXPECT_EQ(output, c.Output);
        EXPECT_EQ(status, c.Status);
        // The thread frees itself.
        EXPECT_TRUE(WaitFor([] {
            // processEvents does not deliver DeferredDelete events here, so they are sent by hand
            // before RunningCount is checked.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return TDownloadThr::RunningCount() == 0;
        }));
    }
}

TEST_F(Download, CancelledDownloadRunsNoHandler)
{
    TDownloadThr::UnblockHandlers();
    bool called = false;
    auto *t = new TDownloadThr(20000);
    t->FURL = Server.Url(QStringLiteral("/silent"));
    t->OnFinished = [&](TDownloadThr &) { called = true; };
    QPointer<TDownloadThr> guard(t);
    t->start();
    // Gives the thread time to start its request to the silent server before Cancel.
    QThread::msleep(200);
    QElapsedTimer clock;
    clock.start();
    t->Cancel();
    ASSERT_TRUE(WaitFor([&] { return TDownloadThr::RunningCount() == 0; }));
    // Well before the 20 s time-out.
    EXPECT_LT(clock.elapsed(), 5000);
    // Runs any handler call that was posted; none may reach OnFinished.
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

TEST_F(Download, StopAllEndsRunningDownloadsWithoutHandlers)
{
    TDownloadThr::UnblockHandlers();
    int calls = 0;
    for (int i = 0; i < 2; ++i) {
        auto *t = new TDownloadThr(20000);
        t->FURL = Server.Url(QStringLiteral("/silent"));
        t->OnFinished = [&](TDownloadThr &) { ++calls; };
        t->start();
    }
    QThread::msleep(200);
    // StopAll returns with RunningCount already at zero, with no wait loop needed, and leaves the
    // handlers blocked.
    TDownloadThr::StopAll();
    EXPECT_EQ(TDownloadThr::RunningCount(), 0);
    EXPECT_TRUE(TDownloadThr::HandlersBlocked());
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);
    // Clears the block so the later tests' handlers run.
    TDownloadThr::UnblockHandlers();
}

TEST_F(Download, StopAllFromWithinAHandlerDoesNotWaitForItself)
{
    // The window may go while a handler shows a modal dialog: the stop must
    // not wait for the thread whose handler is below it on the stack.
    TDownloadThr::UnblockHandlers();
    bool returned = false, called = false;
    auto *t = new TDownloadThr(5000);
    t->FURL = Server.Url(QStringLiteral("/x.css"));
    t->OnFinished = [&](TDownloadThr &) {
        called = true;
        // StopAll runs on the main thread inside this thread's own handler; returned becoming true
        // shows that it came back.
        TDownloadThr::StopAll();
        returned = true;
    };
    t->start();
    ASSERT_TRUE(WaitFor([&] { return returned; }));
    EXPECT_TRUE(called);
    EXPECT_TRUE(WaitFor([] { return TDownloadThr::RunningCount() == 0; }));
    TDownloadThr::UnblockHandlers();
}

} // namespace
