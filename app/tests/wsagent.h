#pragma once
// A stand-in coding agent for the end-to-end tests: node runs
// app/tests/data/ws-agent.js, which connects to the program's agent server
// over a real WebSocket with the server's token, sends what the test gives
// it and hands back every message it receives.
#include "agentmcp.h"

#include <QProcess>
#include <QStringList>

#include <optional>

// The stand-in agent on a real WebSocket connection to the program's agent
// server (app/tests/data/ws-agent.js).
class TWsAgent
{
public:
    TWsAgent()
    {
        TClaudeCodeMcpServer *server = AgentServer();
        if (!server)
            return;
        FProcess.setProgram(QStringLiteral("node"));
        FProcess.setArguments({QStringLiteral(TEST_DATA_DIR "/ws-agent.js"), QString::number(server->Port()),
                               server->AuthToken()});
        QObject::connect(&FProcess, &QProcess::readyReadStandardOutput, [this] {
            while (FProcess.canReadLine())
                Lines << QString::fromUtf8(FProcess.readLine()).trimmed();
        });
        FProcess.start();
    }
    // True once the connection is up (handshake done).
    bool Open() const { return Lines.contains(QStringLiteral("OPEN")); }
    ~TWsAgent()
    {
        FProcess.kill();
        FProcess.waitForFinished(3000);
    }
    void Send(const QString &Line) { FProcess.write(Line.toUtf8() + '\n'); }
    void Call(int Id, const char *Tool, const TAIJson &Args)
    {
        const TAIJson m = {{"jsonrpc", "2.0"}, {"id", Id}, {"method", "tools/call"},
                           {"params", {{"name", Tool}, {"arguments", Args}}}};
        Send(QString::fromStdString(m.dump()));
    }
    // The answer to request Id, when it came.
    std::optional<TAIJson> Answer(int Id) const
    {
        for (const QString &l : Lines) {
            const TAIJson m = TAIJson::parse(l.toStdString(), nullptr, false);
            if (m.is_object() && m.contains("id") && m["id"] == Id)
                return m;
        }
        return std::nullopt;
    }
    QStringList Lines;

private:
    QProcess FProcess;
};
