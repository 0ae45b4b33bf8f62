#pragma once
// One running instance per user. A start takes the instance lock
// "Quarnfold" in the private folder and, when it gets it, is the instance.
// Otherwise an instance runs: the start waits (at most 151 × 20 ms) until
// that instance holds "Quarnfold_Ready", then hands its command line over to
// the instance's socket "TQuarnfold" and ends.
//
// Outcomes of a hand-over:
// - accepted: this start ends with exit code 0;
// - nothing listens: this start runs as a further instance;
// - no answer within 10,000 ms (a stopped instance): a further instance;
// - failed after connecting (refused, connection closed): when the instance
//   lock is free now (the instance has just ended) this start becomes the
//   instance and opens its files; else it reports and ends non-zero.
// A folder that is not private (another user's, a link) is refused: the
// start then runs as the only instance, without locks or hand-overs.
#include "handover.h"
#include "handoverwire.h"
#include "instancelock.h"

#include <QString>
#include <QStringList>

#include <optional>

enum class TInstanceRole {
    Instance,        // holds the instance lock; will listen for hand-overs
    FurtherInstance, // an instance runs but did not answer, or none could be reached
    HandedOver,      // the running instance took the command line: end with 0
    Failed,          // the hand-over failed and an instance still runs: report, end non-zero
};

// The decision the launcher `vellumo` took before it started the program,
// if any (see wire::DecisionVariable), taken out of the environment.
std::optional<TInstanceRole> TakeLauncherDecision(QString *Message = nullptr);

class TSingleInstance
{
public:
    // Folder empty: PrivateTempFolder().
    explicit TSingleInstance(const QString &Folder = QString());

    // Waiting for the ready lock: Tries × IntervalMs; the answer time-out.
    int ReadyTries = wire::ReadyTries;
    int ReadyIntervalMs = wire::ReadyIntervalMs;
    int AnswerTimeoutMs = wire::AnswerTimeoutMs;

    QString Folder() const { return FFolder; }
    QString ServerPath() const;

    // Decides what this start is (the launcher's decision when it left one).
    // Params: the command line without the program. Message: what went wrong
    // (Failed, or a refused folder).
    TInstanceRole Start(const QStringList &Params, QString *Message = nullptr);

    bool HoldsInstanceLock() const { return FInstance.IsHeld(); }
    // Listens for hand-overs; only an instance holding the lock does.
    bool Listen(QString *Error = nullptr);
    THandOverServer &Server() { return FServer; }
    // The instance can take hand-overs now: holds "Quarnfold_Ready".
    bool SetReady();
    bool IsReady() const { return FReady.IsHeld(); }
    // Stops listening and gives both locks up (the end of the run).
    void Release();

private:
    QString FFolder;
    TInstanceLock FInstance;
    TInstanceLock FReady;
    THandOverServer FServer;
};

// Lock names.
inline QString InstanceMutexName() { return QString::fromLatin1(wire::InstanceLockName); }
inline QString ReadyMutexName() { return QString::fromLatin1(wire::ReadyLockName); }
