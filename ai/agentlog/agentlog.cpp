/*
 * Writes timestamped lines with secrets masked to the agent log, from any thread. InitAgentLog
 * publishes a fresh shared TLogState under GuardLock. AgentLog copies that pointer, masks each
 * registered secret under SecretLock, then appends under the state's own lock. Because each writer
 * holds its own shared_ptr, DoneAgentLog can drop the state while a write is still running.
 */
#include "agentlog.h"

#include "constants.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <memory>
#include <mutex>

namespace {

struct TLogState
{
    std::mutex Lock;
    QString File;
    // Kept open between lines; reopened when the file's path changes.
    std::unique_ptr<QFile> Open;
};

// Made by InitAgentLog, dropped by DoneAgentLog; read under GuardLock so a
// writer never sees it half made.
std::mutex GuardLock;
std::shared_ptr<TLogState> State;
// The per-run tokens the log never shows.
std::mutex SecretLock;
QStringList Secrets;

} // namespace

void HideInAgentLog(const QString &Secret)
{
    if (Secret.isEmpty())
        return;
    std::lock_guard<std::mutex> g(SecretLock);
    // A secret that differs from a listed one only in letter case is skipped, since the
    // replacement ignores case anyway.
    if (!Secrets.contains(Secret, Qt::CaseInsensitive))
        Secrets.append(Secret);
}

QString AgentLogFile() { return SettingsFolder + QStringLiteral("claudecode.log"); }

void InitAgentLog(const QString &File)
{
    auto s = std::make_shared<TLogState>();
    s->File = File;
    std::lock_guard<std::mutex> g(GuardLock);
    State = s;
}

void DoneAgentLog()
{
    std::lock_guard<std::mutex> g(GuardLock);
    State.reset();
}

void AgentLog(const QString &Message)
{
    std::shared_ptr<TLogState> s;
    {
        std::lock_guard<std::mutex> g(GuardLock);
        // The copy keeps the state alive until this write ends, even if DoneAgentLog runs
        // meanwhile.
        s = State;
    }
    if (!s)
        return;
    QString message = Message;
    {
        std::lock_guard<std::mutex> g(SecretLock);
        for (const QString &secret : std::as_const(Secrets))
            message.replace(secret, QStringLiteral("***"), Qt::CaseInsensitive);
    }
    const QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")) +
                         QStringLiteral("  ") + message + QStringLiteral("\r\n");
    std::lock_guard<std::mutex> l(s->Lock);
    const QString file = s->File.isEmpty() ? AgentLogFile() : s->File;
    // A log file that was deleted or moved is reopened here, so later lines recreate it instead of
    // going to the lost file.
    if (!s->Open || s->Open->fileName() != file || !QFileInfo::exists(file)) {
        s->Open.reset();
        QDir().mkpath(QFileInfo(file).absolutePath());
        auto f = std::make_unique<QFile>(file);
        // Only a file this call creates gets mode 0600; an existing file keeps its mode.
        const bool fresh = !f->exists();
        if (!f->open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        if (fresh)
            f->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        s->Open = std::move(f);
    }
    s->Open->write(line.toUtf8());
    s->Open->flush();
}

QString TruncateForLog(const QString &Text)
{
    if (Text.size() <= 4000)
        return Text;
    return Text.left(4000) + QStringLiteral("...[") + QString::number(Text.size()) + QStringLiteral(" chars total]");
}
