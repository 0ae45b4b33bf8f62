// The AI service transport against the stand-in service: the first POST, the
// poll schedule and its limits, partial texts, cancellation, hostile answers.
#include "constants.h"
#include "qf_ai.h"
#include "standinserver.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <mutex>

namespace {

// Wraps Json as one scripted answer carrying the HTTP code Status. This is the shape the rows
// below hand to TStandIn for a method.
QJsonObject Reply(int Status, const QJsonObject &Json)
{
    return QJsonObject{{QStringLiteral("status"), Status}, {QStringLiteral("json"), Json}};
}
// A 200 poll answer whose "status" is S. Other keys in More are kept, but a "status" key in More
// is overwritten, because the insert comes last.
QJsonObject Status(const QString &S, const QJsonObject &More = QJsonObject())
{
    QJsonObject o = More;
    o.insert(QStringLiteral("status"), S);
    return Reply(200, o);
}
// The first answer that sends ai-prompt into polling. Its queue id "q-42" is what every
// /queue-status and /queue-cancel body is later expected to carry.
QJsonObject Queued()
{
    return Reply(200, QJsonObject{{QStringLiteral("queue_id"), QStringLiteral("q-42")}});
}

// Everything one finished request left behind: the final result, each partial text in the order
// its callback fired, and the recorded waits as (kind, ms) pairs such as ("poll", 1000).
struct TRun
{
    THttpRequestResult Result;
    QStringList Thoughts, Responses;
    QList<std::pair<QString, int>> Waits;
};

} // namespace

class Transport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Real waits shrink a thousandfold so that 190 polls end quickly. The expected lists still
        // hold 1000, 2000 and so on, so the Recorder gets the unscaled milliseconds.
        AISchedule.Scale = 0.001;
        // The Recorder can be called from the request's thread, so FWaits is only touched under
        // FLock.
        AISchedule.Recorder = [this](const QString &Kind, int Ms) {
            std::lock_guard<std::mutex> lock(FLock);
            FWaits << std::pair{Kind, Ms};
        };
        // Starts at 0 so that PollEndings can wait for the 77 reported by the service's cancel.
        AICreditsLeft = 0;
    }
    void TearDown() override
    {
        // Later tests again get real waits and no recorder that points into this fixture.
        AISchedule.Scale = 1.0;
        AISchedule.Recorder = nullptr;
    }
    static TAIServiceConfig Builtin(const QString &Url)
    {
        TAIServiceConfig c;
        c.Protocol = QStringLiteral("builtin");
        c.BaseUrl = Url;
        return c;
    }
    // Runs one request to its end, the main thread serving its calls.
    TRun Run(const TAIServiceConfig &C, const QString &Method, const QString &Json = QStringLiteral("{}"),
             const std::function<void(qf_ai::THttpGetThread &)> &While = nullptr)
    {
        TRun run;
        {
            std::lock_guard<std::mutex> lock(FLock);
            // Cleared before the thread starts, so the waits returned belong to this request
            // alone.
            FWaits.clear();
        }
        qf_ai::THttpGetThread t(Method, Json, nullptr, nullptr, false, C);
        // The callbacks append to run by reference; Run returns run only after the thread has
        // finished.
        t.SetPartialThoughtCallback([&](const QString &, const QString &Text) { run.Thoughts << Text; });
        t.SetPartialResponseCallback([&](const QString &, const QString &Text) { run.Responses << Text; });
        t.start();
        // While runs on the main thread after start, so a test can act on the running request.
        if (While)
            While(t);
        // The main thread's events are pumped rather than blocked on, because the thread's calls
        // are served there. Without the pumping the request could not finish; the limit is 60 s.
        EXPECT_TRUE(PumpUntil([&] { return t.isFinished(); }, 60000));
        run.Result = t.TmpResultRequest;
        std::lock_guard<std::mutex> lock(FLock);
        run.Waits = FWaits;
        return run;
    }
    // Guards FWaits, which the Recorder writes and Run reads.
    std::mutex FLock;
    QList<std::pair<QString, int>> FWaits;
};

namespace {

// The milliseconds of one kind of wait, such as "poll" or "error", in the order recorded.
QList<int> WaitsOf(const TRun &R, const QString &Kind)
{
    QList<int> out;
    for (const auto &[k, ms] : R.Waits)
        if (k == Kind)
            out << ms;
    return out;
}

} // namespace

// Endings of a queued prompt, one row each.
TEST_F(Transport, PollEndings)
{
    struct Row
    {
        const char *Name;
        QJsonArray Polls;
        // The expected result code: -1 for a cancel on the service, 0 for a polling error, in
        // which case Content must begin with "Polling Error: ".
        int Code;
        QString Content; // empty: not checked
        // How many /queue-status requests the server must have seen.
        int StatusRequests;
    };
    const QJsonObject completed{{QStringLiteral("response"), QStringLiteral("<p>Hi</p>")}};
    const QJsonObject err500 = Reply(500, QJsonObject{{QStringLiteral("error"), QStringLiteral("boom")}});
    // Polls lists the poll answers in order. A one-item list answers every poll, which the
    // five-request rows rely on: for example, five 500s in a row end the request after exactly
    // five polls.
    const Row rows[] = {
        {"completed at once", {Status(QStringLiteral("completed"), completed)}, 200, QString(), 1},
        {"failed is final too", {Status(QStringLiteral("running")), Status(QStringLiteral("failed"))}, 200, QString(), 2},
        {"cancelled on the service", {Status(QStringLiteral("cancelled"), QJsonObject{{QStringLiteral("remaining_credits"), 77}})}, -1, QString(), 1},
        {"five failures in a row", {err500}, 0, QStringLiteral("Polling Error: HTTP error 500"), 5},
        // Answers without "status" end after five, not never.
        {"status-less polls", {Reply(200, QJsonObject{{QStringLiteral("response"), QStringLiteral("x")}})}, 0,
         QStringLiteral("Polling Error: The poll answer has no status"), 5},
        {"array as poll answer", {QJsonObject{{QStringLiteral("raw"), QStringLiteral("[1,2]")}}}, 0,
         QStringLiteral("Polling Error: The poll answer is not a JSON object"), 5},
        {"dropped connections", {QJsonObject{{QStringLiteral("drop"), true}}}, 0, QString(), 5},
        {"JSON nested 100000 deep", {QJsonObject{{QStringLiteral("nested"), 100000}}}, 0, QString(), 5},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.Name);
        // A fresh server per row, so RequestsTo counts only this row's requests.
        TStandIn s(QJsonObject{{QStringLiteral("ai-prompt"), Queued()}, {QStringLiteral("queue-status"), row.Polls}});
        ASSERT_TRUE(s.Ok());
        const TRun r = Run(Builtin(s.Url()), QStringLiteral("ai-prompt"));
        EXPECT_EQ(r.Result.Code, row.Code) << r.Result.Content.toStdString();
        if (!row.Content.isEmpty()) {
            EXPECT_EQ(r.Result.Content, row.Content);
        }
        if (row.Code == 0) {
            EXPECT_TRUE(r.Result.Content.startsWith(QStringLiteral("Polling Error: "))) << r.Result.Content.toStdString();
        }
        EXPECT_EQ(s.RequestsTo(QStringLiteral("/queue-status")).size(), row.StatusRequests);
        // Each poll must send exactly the queue id from the first answer as its body.
        for (const QJsonObject &q : s.RequestsTo(QStringLiteral("/queue-status")))
            EXPECT_EQ(q.value(QStringLiteral("body")).toString(), QStringLiteral("{\"queue_id\":\"q-42\"}"));
    }
    // The service's cancel hands over the credits it reported.
    PumpUntil([] { return AICreditsLeft == 77; }, 2000);
    // The handover happens outside the request, hence the pump above. The pump's result is
    // ignored; this check reports a timeout.
    EXPECT_EQ(AICreditsLeft, 77);
}

// 190 polls: the waits grow 1, 2, 3, 5, 10 s and the request ends with 408.
TEST_F(Transport, PollScheduleAndLimit)
{
    // A single "running" answer never ends the request, so only the poll limit can end it.
    TStandIn s(QJsonObject{{QStringLiteral("ai-prompt"), Queued()}, {QStringLiteral("queue-status"), Status(QStringLiteral("running"))}});
    ASSERT_TRUE(s.Ok());
    const TRun r = Run(Builtin(s.Url()), QStringLiteral("ai-prompt"));
    EXPECT_EQ(r.Result.Code, 408);
    EXPECT_EQ(r.Result.Content, QStringLiteral("{\"error\": \"Queue polling timeout exceeded\"}"));
    QList<int> expected;
    // Polls 0–9 wait 1000, 10–19 wait 2000, 20–39 wait 3000, 40–99 wait 5000 and 100–189 wait
    // 10000. That makes 10 + 10 + 20 + 60 + 90 = 190, so poll 45, for example, waits 5000.
    for (int i = 0; i < 190; ++i)
        expected << (i < 10 ? 1000 : i < 20 ? 2000 : i < 40 ? 3000 : i < 100 ? 5000 : 10000);
    EXPECT_EQ(WaitsOf(r, QStringLiteral("poll")), expected);
    EXPECT_EQ(s.RequestsTo(QStringLiteral("/queue-status")).size(), 190);
}

// Four failures wait 5, 10, 15, 20 s extra; a poll that was read resets the
// count, and failed polls do not count as polls.
TEST_F(Transport, FailuresBackOffAndResetAfterASuccess)
{
    const QJsonObject fail = Reply(503, QJsonObject());
    // Four failures, one read "running", then four failures again, then completion. The extra wait
    // should rise by 5000 per failure in a row and start over after the read poll.
    QJsonArray polls{fail, fail, fail, fail, Status(QStringLiteral("running")), fail, fail, fail, fail,
                     Status(QStringLiteral("completed"), QJsonObject{{QStringLiteral("response"), QStringLiteral("ok")}})};
    TStandIn s(QJsonObject{{QStringLiteral("ai-prompt"), Queued()}, {QStringLiteral("queue-status"), polls}});
    ASSERT_TRUE(s.Ok());
    const TRun r = Run(Builtin(s.Url()), QStringLiteral("ai-prompt"));
    EXPECT_EQ(r.Result.Code, 200);
    EXPECT_EQ(WaitsOf(r, QStringLiteral("error")), (QList<int>{5000, 10000, 15000, 20000, 5000, 10000, 15000, 20000}));
    // Only the two read polls were counted: the waits stay at 1 s.
    EXPECT_EQ(WaitsOf(r, QStringLiteral("poll")), QList<int>(10, 1000));
}

// A repeated thought is handed out once; the answer text on every poll.
TEST_F(Transport, PartialTexts)
{
    auto poll = [](const char *Thought, const char *Response) {
        return Status(QStringLiteral("running"), QJsonObject{{QStringLiteral("thought"), QString::fromUtf8(Thought)},
                                                            {QStringLiteral("response"), QString::fromUtf8(Response)}});
    };
    // Thoughts "a", "a", "b" should come out as a, b, since the repeat is dropped. Responses "x",
    // "x", "" should come out as x, x, since the empty third response is not handed out. The
    // completed answer carries neither.
    QJsonArray polls{poll("a", "x"), poll("a", "x"), poll("b", ""), Status(QStringLiteral("completed"))};
    TStandIn s(QJsonObject{{QStringLiteral("ai-prompt"), Queued()}, {QStringLiteral("queue-status"), polls}});
    ASSERT_TRUE(s.Ok());
    const TRun r = Run(Builtin(s.Url()), QStringLiteral("ai-prompt"));
    EXPECT_EQ(r.Result.Code, 200);
    EXPECT_EQ(r.Thoughts, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(r.Responses, (QStringList{QStringLiteral("x"), QStringLiteral("x")}));
}

// First answers that are delivered as they are, or fail.
TEST_F(Transport, FirstAnswers)
{
    struct Row
    {
        const char *Name;
        const char *Method;
        QJsonObject Answer;
        int Code;
        QString Content;
    };
    // The exact content expected back when the first answer is delivered without polling.
    const QString queued = QStringLiteral("{\"queue_id\": \"q-42\"}");
    // Each row's Method answers with Answer. Only the first 200 characters of the content are
    // compared, which keeps long bodies out of failure output.
    const Row rows[] = {
        {"meta analysis is never polled", "ai-meta-analysis", Queued(), 200, queued},
        {"credits are never polled", "remaining-credits", Queued(), 200, queued},
        {"not JSON", "ai-prompt", QJsonObject{{QStringLiteral("raw"), QStringLiteral("hello")}}, 200, QStringLiteral("hello")},
        {"empty queue id", "ai-prompt", Reply(200, QJsonObject{{QStringLiteral("queue_id"), QString()}}), 200,
         QStringLiteral("{\"queue_id\": \"\"}")},
        {"an array", "ai-prompt", QJsonObject{{QStringLiteral("raw"), QStringLiteral("[1]")}}, 0,
         QStringLiteral("The answer is not a JSON object")},
        {"HTTP error keeps its body", "ai-prompt", Reply(429, QJsonObject{{QStringLiteral("error"), QStringLiteral("slow")}}), 429,
         QStringLiteral("{\"error\": \"slow\"}")},
        {"redirect is not followed", "ai-prompt", QJsonObject{{QStringLiteral("redirect"), QStringLiteral("http://127.0.0.1:1/x")}}, 302,
         HttpStatusText(302)},
        {"100 MB answer", "ai-meta-analysis", QJsonObject{{QStringLiteral("big"), 100 << 20}}, 0,
         QStringLiteral("The answer is larger than 64 MB")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.Name);
        TStandIn s(QJsonObject{{QString::fromLatin1(row.Method), row.Answer}});
        ASSERT_TRUE(s.Ok());
        const TRun r = Run(Builtin(s.Url()), QString::fromLatin1(row.Method));
        EXPECT_EQ(r.Result.Code, row.Code);
        EXPECT_EQ(r.Result.Content.left(200), row.Content);
        // No row may poll, not even those whose answer holds a queue id.
        EXPECT_TRUE(s.RequestsTo(QStringLiteral("/queue-status")).isEmpty());
    }
}

// Invalid UTF-8 arrives as text with replacement characters, not a crash.
TEST_F(Transport, InvalidUtf8IsReadAsText)
{
    // With "latin1" set, the ÿ goes out as a single Latin-1 byte, which is not valid UTF-8, so the
    // reader yields U+FFFD in its place.
    TStandIn s(QJsonObject{{QStringLiteral("ai-meta-analysis"),
                            QJsonObject{{QStringLiteral("raw"), QStringLiteral("a\u00ffb")}, {QStringLiteral("latin1"), true}}}});
    ASSERT_TRUE(s.Ok());
    const TRun r = Run(Builtin(s.Url()), QStringLiteral("ai-meta-analysis"));
    EXPECT_EQ(r.Result.Code, 200);
    EXPECT_EQ(r.Result.Content, QStringLiteral("a\uFFFDb"));
}

// Plain http goes only to this computer.
TEST_F(Transport, PlainHttpOnlyToLoopback)
{
    const struct
    {
        const char *Url;
        bool Allowed;
    } rows[] = {{"http://127.0.0.1:9/x", true}, {"http://localhost/x", true}, {"http://[::1]:80/x", true},
                {"https://example.com/x", true}, {"http://example.com/x", false}, {"http://10.0.0.1/x", false},
                {"ftp://127.0.0.1/x", false}, {"not a url", false}};
    for (const auto &row : rows)
        EXPECT_EQ(AIAddressAllowed(QString::fromLatin1(row.Url)), row.Allowed) << row.Url;
    // A refused address ends the request with code 0 and a message naming plain http.
    const TRun r = Run(Builtin(QStringLiteral("http://example.com")), QStringLiteral("ai-prompt"));
    EXPECT_EQ(r.Result.Code, 0);
    EXPECT_TRUE(r.Result.Content.contains(QStringLiteral("Plain http"))) << r.Result.Content.toStdString();
}

// A cancel inside a wait ends it at once, tells the service, and the final
// callback still hears -1; a cancel after the end changes nothing.
TEST_F(Transport, CancelInAWait)
{
    // Real waits are kept here so that the cancel lands inside the first 1000 ms poll wait. The
    // 900 ms bound below then shows that the wait was cut short.
    AISchedule.Scale = 1.0; // the first wait lasts a second
    TStandIn s(QJsonObject{{QStringLiteral("ai-prompt"), Queued()}, {QStringLiteral("queue-status"), Status(QStringLiteral("running"))}});
    ASSERT_TRUE(s.Ok());
    // -2 cannot come from the request, so it tells an untouched value apart from the expected -1.
    THttpRequestResult heard{-2, QString()};
    bool called = false;
    auto *t = new qf_ai::THttpGetThread(QStringLiteral("ai-prompt"), QStringLiteral("{}"), nullptr,
                                        [&](const THttpRequestResult &R) {
                                            heard = R;
                                            called = true;
                                        },
                                        false, Builtin(s.Url()));
    {
        // The request becomes CurrentAIRequest as soon as it is constructed, before start.
        std::lock_guard<std::recursive_mutex> lock(AIRequestLock);
        EXPECT_EQ(CurrentAIRequest, t);
    }
    t->start();
    // Wait for the first POST, then cancel while the thread waits.
    ASSERT_TRUE(PumpUntil([&] { return !s.RequestsTo(QStringLiteral("/ai-prompt")).isEmpty(); }, 10000));
    // Gives the thread time to read the queued answer and enter its wait.
    QThread::msleep(100);
    QElapsedTimer clock;
    clock.start();
    CancelCurrentAIRequest();
    ASSERT_TRUE(PumpUntil([&] { return called; }, 10000));
    EXPECT_LT(clock.elapsed(), 900);
    EXPECT_EQ(heard.Code, -1);
    EXPECT_TRUE(heard.Content.isEmpty());
    // The service is told of the cancel with the same queue id, and no status poll happened
    // (checked below) because the cancel came inside the first wait.
    ASSERT_TRUE(PumpUntil([&] { return !s.RequestsTo(QStringLiteral("/queue-cancel")).isEmpty(); }, 10000));
    EXPECT_EQ(s.RequestsTo(QStringLiteral("/queue-cancel")).first().value(QStringLiteral("body")).toString(),
              QStringLiteral("{\"queue_id\":\"q-42\"}"));
    EXPECT_TRUE(s.RequestsTo(QStringLiteral("/queue-status")).isEmpty());
    EXPECT_TRUE(t->Done());
    // Once the request is done, a further cancel must leave the code at -1.
    t->CancelRequest(); // after the end: nothing
    EXPECT_EQ(t->TmpResultRequest.Code, -1);
    // The thread must have exited before it is deleted.
    t->wait();
    delete t;
    std::lock_guard<std::recursive_mutex> lock(AIRequestLock);
    // After the end, no request is current and no callback is pending.
    EXPECT_EQ(CurrentAIRequest, nullptr);
    EXPECT_FALSE(AICallbackPending);
}

// The remaining credits: nothing without a token; never the current request.
TEST_F(Transport, RemainingCredits)
{
    // An unscripted server. Its default credits answer is the {"remaining": 4321} expected below.
    TStandIn s;
    ASSERT_TRUE(s.Ok());
    // These globals are changed for this test and put back at its end.
    const QString savedUrl = AIServiceUrl, savedProtocol = AIServiceProtocol, savedToken = AccountToken;
    AIServiceUrl = s.Url();
    AIServiceProtocol = QStringLiteral("builtin");
    AccountToken.clear();
    bool called = false;
    THttpRequestResult heard;
    RequestRemainingCredits([&](const THttpRequestResult &R) {
        heard = R;
        called = true;
    });
    // A condition that never holds just pumps events for 300 ms, long enough for a wrongly started
    // request to reach the server.
    PumpUntil([] { return false; }, 300);
    EXPECT_FALSE(called);
    EXPECT_TRUE(s.Requests().isEmpty());
    AccountToken = QStringLiteral("tok-me");
    RequestRemainingCredits([&](const THttpRequestResult &R) {
        heard = R;
        called = true;
    });
    {
        // Checked right after the call, while the credits answer is still pending: that request
        // does not become CurrentAIRequest.
        std::lock_guard<std::recursive_mutex> lock(AIRequestLock);
        EXPECT_EQ(CurrentAIRequest, nullptr);
    }
    ASSERT_TRUE(PumpUntil([&] { return called; }));
    EXPECT_EQ(heard.Code, 200);
    EXPECT_EQ(heard.Content, QStringLiteral("{\"remaining\": 4321}"));
    // The token goes out as the request body.
    EXPECT_EQ(s.Requests().first().value(QStringLiteral("body")).toString(), QStringLiteral("{\"token\":\"tok-me\"}"));
    AIServiceUrl = savedUrl;
    AIServiceProtocol = savedProtocol;
    AccountToken = savedToken;
}
