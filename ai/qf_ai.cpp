/*
 * Runs AI requests on worker threads, either against the built-in queue service or through
 * RunProviderRequest for another provider. A built-in "ai-prompt" answer carrying a queue_id is
 * followed by polling "queue-status" with growing waits until the round completes, fails, is
 * cancelled or runs out of tries. Partial thoughts and responses travel to the main thread as they
 * arrive. AIRequestLock guards the shared CurrentAIRequest, AICallbackPending and each thread's
 * done flag, so CancelCurrentAIRequest can reach the running prompt safely. Every result is
 * delivered through a callback queued to the main thread.
 */
#include "qf_ai.h"

#include <atomic>

#include "aibackend.h"
#include "constants.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <chrono>
#include <cmath>

Q_LOGGING_CATEGORY(lcAI, "vellumo.ai", QtWarningMsg)

TAISchedule AISchedule;
std::function<void(const QString &Trace)> AITraceHook;
std::recursive_mutex AIRequestLock;
qf_ai::THttpGetThread *CurrentAIRequest = nullptr;
bool AICallbackPending = false;
std::atomic_bool AIRoundCancelledByUser{false};
std::atomic_bool AIProgramClosing{false};
std::function<void(const QString &Text)> AIPartialResponseHook;
std::function<void(const QString &Text)> AIPartialThoughtHook;

// Each trace goes to the "vellumo.ai" logging category at debug level and also to AITraceHook when
// one is set.
void AITrace(const QString &Text)
{
    qCDebug(lcAI).noquote() << Text;
    if (AITraceHook)
        AITraceHook(Text);
}

// The wait grows with the number of polls already answered: polls 0–9 wait 1000 ms, 10–19 wait
// 2000, 20–39 wait 3000, 40–99 wait 5000 and later ones 10000. For example, poll 25 waits 3000 ms.
int TAISchedule::PollWaitMs(int Polls)
{
    if (Polls < 10)
        return 1000;
    if (Polls < 20)
        return 2000;
    if (Polls < 40)
        return 3000;
    if (Polls < 100)
        return 5000;
    return 10000;
}

int TAISchedule::Scaled(int Ms) const
{
    // Scale stretches or shrinks every wait, rounded to the nearest millisecond: with Scale 0.5,
    // 3000 ms becomes 1500.
    return int(std::lround(Ms * Scale));
}

void TCancelEvent::Set()
{
    {
        std::lock_guard<std::mutex> lock(FLock);
        FSet = true;
    }
    FCondition.notify_all();
}

bool TCancelEvent::IsSet()
{
    std::lock_guard<std::mutex> lock(FLock);
    return FSet;
}

bool TCancelEvent::Wait(int Ms)
{
    std::unique_lock<std::mutex> lock(FLock);
    // A negative time is treated as 0. Returns true as soon as the event is set, even before the
    // call, and false on timeout; nothing here resets the event.
    return FCondition.wait_for(lock, std::chrono::milliseconds(std::max(0, Ms)), [this] { return FSet; });
}

TAIServiceConfig TAIServiceConfig::FromSettings()
{
    TAIServiceConfig c;
    c.Protocol = AIServiceProtocol.trimmed().toLower();
    // An empty protocol setting means the built-in service.
    if (c.Protocol.isEmpty())
        c.Protocol = QStringLiteral("builtin");
    c.BaseUrl = AIServiceUrl.trimmed();
    // Trailing slashes are dropped so that BaseUrl + "/" + method has a single slash.
    while (c.BaseUrl.endsWith(u'/'))
        c.BaseUrl.chop(1);
    c.Key = AIServiceKey;
    c.Models = AIServiceModels;
    c.Engine = AIEngine;
    c.CreditsLeft = AICreditsLeft;
    return c;
}

QEvent::Type TAIThreadDoneEvent::EventType()
{
    // The type is registered once, on first use, and reused for every done event.
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType(QEvent::User + 1));
    return type;
}

namespace {

bool IsOnMainThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Queues F to the main thread; the caller does not wait.
void QueueToMain(std::function<void()> F)
{
    if (auto *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(F), Qt::QueuedConnection);
}

QString WriteJson(const QJsonObject &Object)
{
    return QString::fromUtf8(QJsonDocument(Object).toJson(QJsonDocument::Compact));
}

// One POST of the built-in protocol.
TAIHttpResult PostBuiltin(const QString &Url, const QString &Json, int ConnectMs, int ReadMs, TAIHttpAbort *Abort)
{
    TAIHttpRequest q;
    q.Url = Url;
    q.Body = Json.toUtf8();
    q.ConnectTimeoutMs = ConnectMs;
    q.ReadTimeoutMs = ReadMs;
    q.Tls12Only = true;
    q.Abort = Abort;
    AITrace(QStringLiteral("POST ") + Url);
    return AIHttpPost(q);
}

// The error text of a failed post, or empty when it answered with 2xx.
QString PostError(const TAIHttpResult &R)
{
    if (!R.Error.isEmpty())
        return R.Error;
    if (R.Status < 200 || R.Status >= 300)
        return HttpStatusText(R.Status);
    return QString();
}

} // namespace

namespace qf_ai {

quint64 THttpGetThread::NextSerial()
{
    static std::atomic<quint64> next{0};
    return ++next;
}

THttpGetThread::THttpGetThread(const QString &ApiMethod, const QString &Json, PHttpRequestResult AResultRequest,
                               TAIServerRequestCallback Callback, bool AFreeOnTerminate, const TAIServiceConfig &Config)
    : FJson(Json), FCallback(std::move(Callback)), FApiMethod(ApiMethod), FConfig(Config)
{
    if (AFreeOnTerminate)
        connect(this, &QThread::finished, this, &QObject::deleteLater);
    FResultRequest = AResultRequest ? AResultRequest : &TmpResultRequest;
    *FResultRequest = THttpRequestResult{-1, QString()};
    FUrl = FConfig.BaseUrl + QStringLiteral("/") + ApiMethod;
    // Credit queries are not tracked, so they never replace CurrentAIRequest and
    // CancelCurrentAIRequest cannot reach them. Of the tracked threads, only the most recently
    // constructed one is current.
    FTracked = ApiMethod != u"remaining-credits";
    if (FTracked) {
        std::lock_guard<std::recursive_mutex> lock(AIRequestLock);
        CurrentAIRequest = this;
    }
}

THttpGetThread::~THttpGetThread()
{
    // Clears the pointer only while this thread is still current, so a newer request is left in
    // place.
    std::lock_guard<std::recursive_mutex> lock(AIRequestLock);
    if (CurrentAIRequest == this)
        CurrentAIRequest = nullptr;
}

void THttpGetThread::CancelRequest()
{
    std::lock_guard<std::recursive_mutex> lock(AIRequestLock);
    // Once the thread is marked done, a cancel does nothing. Otherwise the flag is set, the event
    // wakes a sleeping poll and the current HTTP call is aborted.
    if (FDone)
        return;
    FCancelled = true;
    FCancelEvent.Set();
    FHttp.Abort();
}

bool THttpGetThread::Done()
{
    std::lock_guard<std::recursive_mutex> lock(AIRequestLock);
    return FDone;
}

void THttpGetThread::CallPartial(const TAIServerPartialResultCallback &Callback, const QString &Text)
{
    // Nothing is delivered while the program is closing. On the main thread, or without an
    // application, the callback runs directly with the queue id.
    if (!Callback || AIProgramClosing)
        return;
    const QString id = FQueueId;
    if (IsOnMainThread() || !QCoreApplication::instance()) {
        Callback(id, Text);
        return;
    }
    // The worker waits for the main thread to take the text.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&Callback, id, Text] {
            if (!AIProgramClosing)
                Callback(id, Text);
        },
        Qt::BlockingQueuedConnection);
}

void THttpGetThread::run()
{
    THttpRequestResult &r = *FResultRequest;
    // Builtin requests may poll; other protocols produce a single provider request. The only
    // exception is a credit query to another provider, which is answered locally with 501.
    if (FConfig.Protocol == u"builtin") {
        RunBuiltin(r);
    } else if (FApiMethod == u"remaining-credits") {
        // A model provider keeps no credits of ours.
        r = THttpRequestResult{501, QStringLiteral("{\"error\": \"Remaining credits are not available from this AI service\"}")};
    } else {
        QString lastThought;
        QString lastResponse;
        const THttpRequestResult got = RunProviderRequest(
            FConfig, FApiMethod, FJson, FHttp, [&](const QString &Thought, const QString &Response) {
                // Partial results are passed on only when they are non-empty and differ from the
                // last one sent, and not at all after a cancel.
                if (FCancelled)
                    return;
                if (!Thought.isEmpty() && Thought != lastThought) {
                    lastThought = Thought;
                    FLastThought = Thought;
                    CallPartial(FPartialThoughtCallback, FLastThought);
                }
                if (!Response.isEmpty() && Response != lastResponse) {
                    lastResponse = Response;
                    FLastPartialResponse = Response;
                    CallPartial(FPartialResponseCallback, FLastPartialResponse);
                }
            });
        // After a cancel the provider's result is dropped and the record keeps its initial -1.
        if (!FCancelled)
            r = got;
    }

    // Step 6: done, under the lock, before anyone is told.
    {
        // The lock makes clearing CurrentAIRequest, raising AICallbackPending and setting FDone
        // one step, so CancelRequest never sees a half-finished state. The waiter is told only
        // afterwards.
        std::lock_guard<std::recursive_mutex> lock(AIRequestLock);
        if (CurrentAIRequest == this)
            CurrentAIRequest = nullptr;
        if (FCallback)
            AICallbackPending = true;
        FDone = true;
    }
    if (FWaiterHandle)
        QCoreApplication::postEvent(FWaiterHandle, new TAIThreadDoneEvent(this, FSerial));
    // Step 7.
    if (FCancelled) {
        // Whatever arrived, a cancelled request reports -1.
        r = THttpRequestResult{-1, QString()};
        AITrace(QStringLiteral("Cancelled by user, do not give response"));
    }
    // Step 8.
    if (FCallback) {
        // AICallbackPending stays true until the queued callback starts on the main thread.
        const THttpRequestResult copy = r;
        TAIServerRequestCallback callback = FCallback;
        QueueToMain([callback, copy] {
            {
                std::lock_guard<std::recursive_mutex> lock(AIRequestLock);
                AICallbackPending = false;
            }
            callback(copy);
        });
    }
}

void THttpGetThread::RunBuiltin(THttpRequestResult &R)
{
    // Read timeout of 30 s, with FHttp so that a cancel can abort this first post.
    const TAIHttpResult first = PostBuiltin(FUrl, FJson, 0, 30000, &FHttp);
    FResult = QString::fromUtf8(first.Body);
    // A cancel leaves R at -1; run overwrites it with -1 anyway.
    if (FCancelled)
        return;
    if (!first.Error.isEmpty()) {
        R = THttpRequestResult{0, first.Error};
        return;
    }
    // A non-2xx status is passed on with the body, or with the status text when the body is empty.
    if (first.Status < 200 || first.Status >= 300) {
        R = THttpRequestResult{int(first.Status), FResult.isEmpty() ? HttpStatusText(first.Status) : FResult};
        return;
    }
    // Polling applies only to a 200 "ai-prompt" answer with polling enabled. An answer that is not
    // JSON at all falls through and is returned as a plain 200 result. An object without a
    // non-empty string queue_id is returned the same way.
    if (FEnablePolling && FApiMethod == u"ai-prompt" && first.Status == 200) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(first.Body, &error);
        if (error.error == QJsonParseError::NoError && !doc.isObject()) {
            // JSON, but not an object: a failure like any other.
            R = THttpRequestResult{0, QStringLiteral("The answer is not a JSON object")};
            return;
        }
        if (doc.isObject()) {
            const QJsonValue id = doc.object().value(QStringLiteral("queue_id"));
            if (id.isString() && !id.toString().isEmpty()) {
                FQueueId = id.toString();
                Poll(R);
                return;
            }
        }
    }
    R = THttpRequestResult{int(first.Status), FResult};
}

void THttpGetThread::Poll(THttpRequestResult &R)
{
    AITrace(QStringLiteral("Starting queue polling for queue_id: ") + FQueueId);
    int polls = 0;
    int errors = 0;
    QString lastThought;
    const QString statusUrl = FConfig.BaseUrl + QStringLiteral("/queue-status");
    QJsonObject body;
    body.insert(QStringLiteral("queue_id"), FQueueId);
    const QString pollJson = WriteJson(body);
    // Every pass starts with the cancel check. Each "continue" after a cancel therefore ends up
    // here, which sends queue-cancel to the server and reports -1.
    for (;;) {
        if (FCancelled) {
            if (!FQueueId.isEmpty())
                SendQueueCancel(FQueueId, FConfig.BaseUrl);
            R = THttpRequestResult{-1, QString()};
            AITrace(QStringLiteral("Polling cancelled by user"));
            break;
        }
        const int wait = TAISchedule::PollWaitMs(polls);
        if (AISchedule.Recorder)
            AISchedule.Recorder(QStringLiteral("poll"), wait);
        // The wait ends early when CancelRequest sets the event.
        FCancelEvent.Wait(AISchedule.Scaled(wait));
        if (FCancelled)
            continue;
        // A poll uses a client of its own: a cancel does not cut it short.
        const TAIHttpResult poll = PostBuiltin(statusUrl, pollJson, 0, 20000, nullptr);
        if (FCancelled)
            continue;
        // Any transport error, non-2xx status, non-JSON or non-object body, or missing status
        // counts as one failed poll.
        QString error = PostError(poll);
        bool final = false;
        if (error.isEmpty()) {
            QJsonParseError parseError;
            const QJsonDocument doc = QJsonDocument::fromJson(poll.Body, &parseError);
            const QJsonObject answer = doc.object();
            if (!doc.isObject())
                error = parseError.error != QJsonParseError::NoError
                            ? QStringLiteral("The poll answer is not JSON: ") + parseError.errorString()
                            : QStringLiteral("The poll answer is not a JSON object");
            else if (!answer.contains(QStringLiteral("status")))
                error = QStringLiteral("The poll answer has no status");
            else {
                // A poll that was read ends a run of failures.
                errors = 0;
                // A non-string status reads as empty and is treated as still in progress.
                const QString status = answer.value(QStringLiteral("status")).toString();
                const QJsonValue thought = answer.value(QStringLiteral("thought"));
                // Thoughts are sent only when they change, and an empty first thought is never
                // sent. Responses are sent on every poll that carries a non-empty one.
                if (thought.isString() && thought.toString() != lastThought) {
                    lastThought = thought.toString();
                    FLastThought = lastThought;
                    CallPartial(FPartialThoughtCallback, FLastThought);
                }
                const QJsonValue response = answer.value(QStringLiteral("response"));
                if (response.isString() && !response.toString().isEmpty()) {
                    FLastPartialResponse = response.toString();
                    CallPartial(FPartialResponseCallback, FLastPartialResponse);
                }
                if (status == u"completed" || status == u"failed") {
                    // Both "completed" and "failed" end polling. The answer is re-serialised and
                    // passed on with the poll's HTTP status, leaving the caller to read which
                    // status it was.
                    R = THttpRequestResult{int(poll.Status), WriteJson(answer)};
                    AITrace(QStringLiteral("Polling completed with status: %1, code: %2").arg(status).arg(poll.Status));
                    final = true;
                } else if (status == u"cancelled") {
                    const QJsonValue credits = answer.value(QStringLiteral("remaining_credits"));
                    // Credits are taken only when they are a whole number, and are stored on the
                    // main thread. The round itself reports -1, as for a local cancel.
                    if (credits.isDouble() && credits.toDouble() == std::floor(credits.toDouble())) {
                        const int left = credits.toInt();
                        QueueToMain([left] { AICreditsLeft = left; });
                    }
                    R = THttpRequestResult{-1, QString()};
                    AITrace(QStringLiteral("Polling finished: round cancelled server-side"));
                    final = true;
                } else {
                    AITrace(QStringLiteral("Polling in progress, status: %1, poll count: %2").arg(status).arg(polls));
                }
            }
        }
        if (final)
            break;
        if (!error.isEmpty()) {
            ++errors;
            // Errors count only consecutive failures. Below AIMaxPollErrors the loop waits the
            // extra error delay and retries without counting a poll; at the limit it stops with
            // code 0 and the "Polling Error: " text.
            if (errors < AIMaxPollErrors) {
                const int extra = TAISchedule::ErrorWaitMs(errors);
                if (AISchedule.Recorder)
                    AISchedule.Recorder(QStringLiteral("error"), extra);
                FCancelEvent.Wait(AISchedule.Scaled(extra));
                continue;
            }
            R = THttpRequestResult{0, QStringLiteral("Polling Error: ") + error};
            AITrace(QStringLiteral("Polling error: %1 (after %2 attempts)").arg(error).arg(errors));
            break;
        }
        // Only answered, unfinished polls advance the count that sets the wait, so failed polls do
        // not lengthen later waits. Reaching AIMaxPolls reports 408.
        ++polls;
        if (polls >= AIMaxPolls) {
            AITrace(QStringLiteral("Polling exceeded maximum count (%1), giving up").arg(AIMaxPolls));
            R = THttpRequestResult{408, QStringLiteral("{\"error\": \"Queue polling timeout exceeded\"}")};
            break;
        }
    }
    AITrace(QStringLiteral("Queue polling finished for queue_id: %1, total polls: %2").arg(FQueueId).arg(polls));
}

} // namespace qf_ai

void AIServerRequestAsync(const QString &Json, TAIServerRequestCallback Callback)
{
    auto *t = new qf_ai::THttpGetThread(QStringLiteral("ai-prompt"), Json, nullptr, std::move(Callback), true);
    // The queue id is ignored; only the text reaches the global partial hooks.
    t->SetPartialResponseCallback([](const QString &, const QString &Text) {
        if (AIPartialResponseHook)
            AIPartialResponseHook(Text);
    });
    t->SetPartialThoughtCallback([](const QString &, const QString &Text) {
        if (AIPartialThoughtHook)
            AIPartialThoughtHook(Text);
    });
    t->start();
}

void AIServerMetaRequestAsync(const QString &Json, TAIServerRequestCallback Callback)
{
    // Meta-analysis requests get no partial callbacks.
    auto *t = new qf_ai::THttpGetThread(QStringLiteral("ai-meta-analysis"), Json, nullptr, std::move(Callback), true);
    t->start();
}

void CancelCurrentAIRequest()
{
    // The mutex is recursive because CancelRequest takes the same lock again inside this one.
    std::lock_guard<std::recursive_mutex> lock(AIRequestLock);
    if (CurrentAIRequest)
        CurrentAIRequest->CancelRequest();
}

void SendQueueCancel(const QString &QueueId, const QString &BaseUrl)
{
    if (QueueId.isEmpty())
        return;
    // The cancel is fire-and-forget on a self-deleting thread with short timeouts (5 s to connect,
    // 10 s to read); a failure is only traced.
    QThread *t = QThread::create([QueueId, BaseUrl] {
        QJsonObject body;
        body.insert(QStringLiteral("queue_id"), QueueId);
        const TAIHttpResult r = PostBuiltin(BaseUrl + QStringLiteral("/queue-cancel"), WriteJson(body), 5000, 10000, nullptr);
        if (r.Error.isEmpty())
            AITrace(QStringLiteral("queue-cancel sent for queue_id: ") + QueueId);
        else
            AITrace(QStringLiteral("queue-cancel failed (ignored): ") + r.Error);
    });
    if (auto *app = QCoreApplication::instance())
        t->moveToThread(app->thread());
    QObject::connect(t, &QThread::finished, t, &QObject::deleteLater);
    t->start();
}

void RequestRemainingCredits(TAIServerRequestCallback Callback)
{
    // Without a token nothing is sent and the callback never runs.
    if (AccountToken.isEmpty())
        return;
    QJsonObject body;
    body.insert(QStringLiteral("token"), AccountToken);
    auto *t = new qf_ai::THttpGetThread(QStringLiteral("remaining-credits"), WriteJson(body), nullptr, std::move(Callback), true);
    t->start();
}
