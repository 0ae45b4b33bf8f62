/*
 * Decides whether this process is the one instance, hands its command line to a running instance,
 * or runs beside it, using two locks and a hand-over server that share one folder. Start first
 * takes any decision the launcher left in the environment. It then tries the instance lock and
 * sends the encoded request only when another process holds that lock. Listen and SetReady belong
 * to the process holding the lock, and Release closes the server before giving up both locks.
 */
#include "singleinstance.h"
#include "filenames.h"

#include "privatedir.h"

#include <QFile>

// PrivateTempFolder() may itself be empty. Start and SetReady then take no lock at all.
TSingleInstance::TSingleInstance(const QString &Folder) : FFolder(Folder.isEmpty() ? PrivateTempFolder() : Folder) {}

QString TSingleInstance::ServerPath() const { return FFolder + u'/' + HandOverServerName(); }

// The variable is removed once it is read, so a second call finds nothing and decides here
// instead.
std::optional<TInstanceRole> TakeLauncherDecision(QString *Message)
{
    if (!qEnvironmentVariableIsSet(wire::DecisionVariable))
        return std::nullopt;
    const QString decision = qEnvironmentVariable(wire::DecisionVariable);
    qunsetenv(wire::DecisionVariable);
    if (decision == QLatin1String("further"))
        return TInstanceRole::FurtherInstance;
    // "failed:" is 7 characters long, so "failed:no socket" leaves "no socket" in Message.
    if (decision.startsWith(QLatin1String("failed:"))) {
        if (Message)
            *Message = decision.mid(7);
        return TInstanceRole::Failed;
    }
    // Any other value, including an empty one, leaves the decision to Start.
    return std::nullopt;
}

TInstanceRole TSingleInstance::Start(const QStringList &Params, QString *Message)
{
    if (const std::optional<TInstanceRole> decided = TakeLauncherDecision(Message))
        return *decided;
    const QString instanceName = InstanceMutexName();
    QString error;
    if (FFolder.isEmpty()) {
        if (Message)
            *Message = QStringLiteral("No private folder for the instance lock; running on its own");
        return TInstanceRole::FurtherInstance;
    }
    // A lock that cannot even be tried does not stop the start; it runs on its own.
    switch (FInstance.TryAcquire(FFolder, instanceName, &error)) {
    case TInstanceLock::Acquired:
        return TInstanceRole::Instance;
    case TInstanceLock::Failed:
        if (Message)
            *Message = error + QStringLiteral("; running on its own");
        return TInstanceRole::FurtherInstance;
    case TInstanceLock::HeldElsewhere:
        break;
    }
    THandOverRequest request;
    request.Number = HandOverNumber();
    request.Params = Params;
    request.ActivationToken = StartActivationToken();
    std::string sendError;
    const QByteArray frame = EncodeHandOver(request);
    // The helper first waits up to ReadyTries × ReadyIntervalMs for the ready lock, then up to
    // AnswerTimeoutMs for the answer.
    const wire::SendResult sent = wire::HandOverTo(FileNameBytes(FFolder).toStdString(), frame.toStdString(),
                                                   ReadyTries, ReadyIntervalMs, AnswerTimeoutMs, &sendError);
    error = QString::fromStdString(sendError);
    switch (sent) {
    case wire::SendResult::Accepted:
        return TInstanceRole::HandedOver;
    case wire::SendResult::NoInstance:
    case wire::SendResult::TimedOut:
        return TInstanceRole::FurtherInstance;
    case wire::SendResult::Failed:
        break;
    }
    // Never silent: the files either open here or the failure is reported.
    if (FInstance.TryAcquire(FFolder, instanceName) == TInstanceLock::Acquired)
        return TInstanceRole::Instance;
    // The message reported is the send's error, because the second lock attempt is made without an
    // error output.
    if (Message)
        *Message = error;
    return TInstanceRole::Failed;
}

bool TSingleInstance::Listen(QString *Error)
{
    // Without the instance lock, no server is opened on the shared path.
    if (!FInstance.IsHeld()) {
        if (Error)
            *Error = QStringLiteral("Only the instance listens for hand-overs");
        return false;
    }
    return FServer.Listen(ServerPath(), Error);
}

bool TSingleInstance::SetReady()
{
    // With no folder there is nothing to lock, so the process never becomes ready.
    return FFolder.isEmpty() ? false
                             : FReady.TryAcquire(FFolder, ReadyMutexName()) == TInstanceLock::Acquired;
}

void TSingleInstance::Release()
{
    // The server is closed first, so no hand-over is taken while the locks are being given up.
    FServer.Close();
    FReady.Release();
    FInstance.Release();
}
