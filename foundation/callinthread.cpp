/*
 * Runs a procedure on a detached worker thread and lets the caller wait for it with a time-out.
 * Both sides reach the result through a TCallState held by shared pointer. The worker catches
 * whatever the procedure raises, then records the outcome under the state's mutex and wakes the
 * waiter. The waiter waits on the condition variable with a predicate, so a signal sent before it
 * begins waiting is not lost.
 */
#include "callinthread.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

// All four result fields are read and written only while lock is held; done is the predicate that
// CallInThreadAndWait waits on.
struct TCallState {
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    bool failed = false;
    QString error;
};

TCallProcedureThread::TCallProcedureThread(TPassProc APassProc, std::shared_ptr<TCallState> AState)
    : PassProc(std::move(APassProc)), State(std::move(AState))
{
}

void TCallProcedureThread::Start(std::unique_ptr<TCallProcedureThread> Thread)
{
    // The lambda owns the thread object, so the object lives until the detached thread finishes
    // Execute and the lambda is destroyed.
    std::thread([self = std::move(Thread)] { self->Execute(); }).detach();
}

void TCallProcedureThread::Execute()
{
    bool failed = false;
    QString error;
    try {
        if (PassProc)
            PassProc();
    } catch (const std::exception &e) {
        failed = true;
        error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        failed = true;
        error = QStringLiteral("Unknown error in a worker procedure");
    }
    // The outcome is gathered in locals first, so the procedure itself runs without holding the
    // lock.
    std::lock_guard<std::mutex> guard(State->lock);
    State->done = true;
    State->failed = failed;
    State->error = error;
    State->finished.notify_all();
}

int CallInThreadAndWait(TPassProc Proc, int Milliseconds, QString *Error)
{
    auto state = std::make_shared<TCallState>();
    TCallProcedureThread::Start(std::make_unique<TCallProcedureThread>(std::move(Proc), state));
    std::unique_lock<std::mutex> guard(state->lock);
    // A negative limit becomes 0, so the call then only checks whether the procedure has already
    // finished.
    const bool done = state->finished.wait_for(guard, std::chrono::milliseconds(qMax(0, Milliseconds)),
                                               [&] { return state->done; });
    if (!done)
        return CallInThreadTimeout;
    if (state->failed) {
        if (Error)
            *Error = state->error;
        return CallInThreadFailed;
    }
    return CallInThreadDone;
}
