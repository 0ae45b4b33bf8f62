#pragma once
// The MCP server of one Codex session: JSON-RPC 2.0 over HTTP POST /mcp on
// 127.0.0.1 with a per-session token, serving an agent tool bridge bound to
// the session's work folder. Connection threads queue tool calls as jobs
// and wait; the main thread runs them one at a time (close_tab and
// closeAllDiffTabs may run while another tool waits in a dialog).
#include "agentbridge.h"
#include "agentwire.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>

struct TRpcJob
{
    QString Id;        // the request id as JSON text
    QString ToolName;
    QString Arguments; // "{}" when absent or not an object
    QByteArray Reply;  // JSON text (UTF-8) of the response's "result"
    bool Done = false;
    bool Started = false;
    bool Cancelled = false;
    QElapsedTimer Queued;
};

class TCodexMcp : public QObject
{
public:
    TCodexMcp(const QString &PanelId, const QString &WorkDir, const QString &Prompt, QObject *Parent = nullptr);
    ~TCodexMcp() override;
    bool Start();
    void Revoke();
    bool CanDispose();
    bool Busy();
    bool Revoked();
    int Port() const { return FPort; }
    QString Token() const { return FToken; }
    QString PanelId() const { return FPanelId; }
    QString LaunchContext() const { return FContext; }
    // One HTTP request's JSON-RPC message (connection thread): the reply,
    // or empty for a notification.
    QByteArray HandleRpc(const QByteArray &Body, const std::shared_ptr<TAgentSocket> &Socket);
    void TimerTick();

private:
    void Serve(const std::shared_ptr<TAgentSocket> &Socket);
    QByteArray SubmitJob(const QString &Id, const QString &Tool, const QString &Arguments,
                      const std::shared_ptr<TAgentSocket> &Socket);
    bool BusyLocked() const;

    TAgentSocketServer *FServer = nullptr;
    QTimer FTimer;
    std::mutex FLock;
    std::condition_variable FJobDone;
    std::list<std::shared_ptr<TRpcJob>> FJobs;
    std::unique_ptr<TIDEAgentBridge> FBridge;
    std::shared_ptr<TRpcJob> FActive;
    bool FStopping = false;
    bool FRevoked = false;
    bool FBusy = false;
    int FPort = 0;
    QString FToken;
    QString FPanelId;
    QString FTools;
    QString FContext;
    bool FSeenAlive = false;
    bool FExternal = false;
    QElapsedTimer FStart;
};

inline constexpr qint64 MaxCodexBody = 16777216;
inline constexpr int MaxCodexJobs = 16;

bool StartCodexServer(const QString &PanelId, const QString &WorkDir, const QString &Prompt, QString &Url,
                      QString &Token);
bool HasLiveCodexServer(const QString &PanelId);
void RevokeCodexServer(const QString &PanelId);
void RevokeAllCodexServers();
void DropDisposableCodexServers();
void StopCodexServers();
// The servers in the list (tests and the session watch).
QList<TCodexMcp *> CodexServers();
