#pragma once
// The AI service transport: every request is one JSON document POSTed to one
// method of the service ("ai-prompt", "ai-meta-analysis", "remaining-credits")
// on a worker thread of its own. A queued prompt is polled ("queue-status")
// until it is final, partial thought and answer texts going to the main
// thread as they arrive; the final result reaches the main thread through a
// queued callback, or wakes a waiting window (RunBlockingRequest, ai/ui).
//
// With AIServiceProtocol "openai" or "anthropic" the same thread talks to a
// model provider instead (aibackend.h) and answers in the service's shape.
#include "aihttp.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

using TAIServerRequestCallback = std::function<void(const THttpRequestResult &Result)>;
using TAIServerPartialResultCallback = std::function<void(const QString &QueueId, const QString &Text)>;

// The waits of the transport, from one table the tests scale.
struct TAISchedule
{
    // Multiplies every wait (tests: 0.001).
    double Scale = 1.0;
    // When set, gets every wait before it starts: "poll" or "error" and its
    // length in ms before scaling.
    std::function<void(const QString &Kind, int NominalMs)> Recorder;
    // The wait before the next poll when Polls polls are done: 1000 ms while
    // fewer than 10, 2000 while fewer than 20, 3000 while fewer than 40,
    // 5000 while fewer than 100, then 10000.
    static int PollWaitMs(int Polls);
    // The extra wait after Errors failed polls in a row: Errors x 5000 ms.
    static int ErrorWaitMs(int Errors) { return Errors * 5000; }
    int Scaled(int Ms) const;
};
extern TAISchedule AISchedule;

// A manual-reset event: once set, every wait returns at once.
class TCancelEvent
{
public:
    void Set();
    bool IsSet();
    // True when the event was set before Ms ran out.
    bool Wait(int Ms);

private:
    std::mutex FLock;
    std::condition_variable FCondition;
    bool FSet = false;
};

// What a request thread reads of the settings, taken on the main thread when
// the thread is created.
struct TAIServiceConfig
{
    QString Protocol;  // "builtin", "openai", "anthropic"
    QString BaseUrl;
    QString Key;
    QString Models;    // "name=id" lines
    QString Engine;    // the selected model name
    int CreditsLeft = 0; // AICreditsLeft, which a provider's answer keeps
    static TAIServiceConfig FromSettings();
};

// The posts the transport makes, in order, with their bodies (tests read
// them; never holds a key).
extern std::function<void(const QString &Trace)> AITraceHook;
void AITrace(const QString &Text);

// The maximum number of polls and the number of failed polls in a row that
// end a request.
constexpr int AIMaxPolls = 190;
constexpr int AIMaxPollErrors = 5;

namespace qf_ai {

class THttpGetThread : public QThread
{
    Q_OBJECT

public:
    // A thread not yet started. AResultRequest null: the thread's own record.
    // Self-freeing threads delete themselves (on the main thread) once done.
    THttpGetThread(const QString &ApiMethod, const QString &Json, PHttpRequestResult AResultRequest,
                   TAIServerRequestCallback Callback, bool AFreeOnTerminate,
                   const TAIServiceConfig &Config = TAIServiceConfig::FromSettings());
    ~THttpGetThread() override;

    void CancelRequest();
    bool Done();
    void SetPollingEnabled(bool Enabled) { FEnablePolling = Enabled; }
    void SetPartialResponseCallback(TAIServerPartialResultCallback Callback) { FPartialResponseCallback = std::move(Callback); }
    void SetPartialThoughtCallback(TAIServerPartialResultCallback Callback) { FPartialThoughtCallback = std::move(Callback); }
    // The window told when the work is done (a TAIThreadDoneEvent is posted).
    void SetWaiter(QObject *Waiter) { FWaiterHandle = Waiter; }
    // Unique for the process: a later request's thread may be made at the
    // address of an earlier one, so a waiter tells them apart by this.
    quint64 Serial() const { return FSerial; }

    const THttpRequestResult &Result() const { return *FResultRequest; }
    THttpRequestResult TmpResultRequest;
    QString Url() const { return FUrl; }
    bool Tracked() const { return FTracked; }

protected:
    void run() override;

private:
    void RunBuiltin(THttpRequestResult &R);
    void Poll(THttpRequestResult &R);
    void CallPartial(const TAIServerPartialResultCallback &Callback, const QString &Text);

    QString FUrl;
    QString FJson;
    QString FResult;
    TAIHttpAbort FHttp;
    std::atomic_bool FCancelled{false};
    PHttpRequestResult FResultRequest = nullptr;
    TAIServerRequestCallback FCallback;
    QString FApiMethod;
    bool FEnablePolling = true;
    QString FLastPartialResponse;
    QString FLastThought;
    TAIServerPartialResultCallback FPartialResponseCallback;
    TAIServerPartialResultCallback FPartialThoughtCallback;
    QString FQueueId;
    TCancelEvent FCancelEvent;
    bool FTracked = false;
    bool FDone = false;
    QObject *FWaiterHandle = nullptr;
    const quint64 FSerial = NextSerial();
    static quint64 NextSerial();
    TAIServiceConfig FConfig;
};

} // namespace qf_ai

// The event a finished thread posts to its waiter (the "WM_USER+1" message).
class TAIThreadDoneEvent : public QEvent
{
public:
    static QEvent::Type EventType();
    TAIThreadDoneEvent(QObject *Thread, quint64 Serial) : QEvent(EventType()), Thread(Thread), Serial(Serial) {}
    QObject *Thread;
    quint64 Serial; // the thread's Serial()
};

// Process-wide state, guarded by AIRequestLock.
extern std::recursive_mutex AIRequestLock;
extern qf_ai::THttpGetThread *CurrentAIRequest;
extern bool AICallbackPending;
extern std::atomic_bool AIRoundCancelledByUser;
// Set as the program ends: partial callbacks are skipped from then on.
extern std::atomic_bool AIProgramClosing;

// Where partial texts of the asynchronous prompt go (the chat panel).
extern std::function<void(const QString &Text)> AIPartialResponseHook;
extern std::function<void(const QString &Text)> AIPartialThoughtHook;

void AIServerRequestAsync(const QString &Json, TAIServerRequestCallback Callback);
void AIServerMetaRequestAsync(const QString &Json, TAIServerRequestCallback Callback);
void CancelCurrentAIRequest();
// Tells the service to drop a queued prompt (on a short-lived thread).
void SendQueueCancel(const QString &QueueId, const QString &BaseUrl);
// Nothing without an account token; else a "remaining-credits" request.
void RequestRemainingCredits(TAIServerRequestCallback Callback);
