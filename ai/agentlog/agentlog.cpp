#include "agentlog.h"

#include "constants.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>
#include <mutex>

namespace {

struct TLogState
{
    std::mutex Lock;
    QString File;
};

// Made by InitAgentLog, dropped by DoneAgentLog; read under GuardLock so a
// writer never sees it half made.
std::mutex GuardLock;
std::shared_ptr<TLogState> State;

} // namespace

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
        s = State;
    }
    if (!s)
        return;
    const QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")) +
                         QStringLiteral("  ") + Message + QStringLiteral("\r\n");
    std::lock_guard<std::mutex> l(s->Lock);
    const QString file = s->File.isEmpty() ? AgentLogFile() : s->File;
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    if (f.open(QIODevice::WriteOnly | QIODevice::Append))
        f.write(line.toUtf8());
}

QString TruncateForLog(const QString &Text)
{
    if (Text.size() <= 4000)
        return Text;
    return Text.left(4000) + QStringLiteral("...[") + QString::number(Text.size()) + QStringLiteral(" chars total]");
}
