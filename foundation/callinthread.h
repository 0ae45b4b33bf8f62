#pragma once
// Runs one procedure on a worker thread and waits for it with a time-out.
#include "delayqueue.h"

#include <memory>

// Results of CallInThreadAndWait.
constexpr int CallInThreadDone = 0;      // the procedure returned in time
constexpr int CallInThreadTimeout = 258; // it was still running at the limit
constexpr int CallInThreadFailed = -1;   // it raised an error (given in Error)

struct TCallState;

// A worker thread that runs PassProc once, signals the shared state when the
// procedure has returned (or raised) and frees itself. The state is shared
// with the waiter, so it stays valid for whichever of the two ends last.
class TCallProcedureThread
{
public:
    TCallProcedureThread(TPassProc APassProc, std::shared_ptr<TCallState> AState);
    // Starts the thread; from then on it owns and frees itself.
    static void Start(std::unique_ptr<TCallProcedureThread> Thread);

private:
    void Execute();

    TPassProc PassProc;
    std::shared_ptr<TCallState> State;
};

// Runs Proc on a new worker thread and waits at most Milliseconds for it.
// Returns CallInThreadDone, CallInThreadTimeout (the procedure goes on
// running and ends on its own), or CallInThreadFailed when Proc raised an
// error before the limit (its message in *Error when given). Proc must own
// what it uses (capture by value or through shared pointers): after a
// time-out it outlives this call.
int CallInThreadAndWait(TPassProc Proc, int Milliseconds, QString *Error = nullptr);
