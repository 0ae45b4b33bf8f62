#pragma once
// The agent WebSocket MCP server and the IDE tool set it answers with.
// A coding agent finds the server through the lock file "ide/<port>.lock"
// in its configuration folder, presents the per-run token in its upgrade
// request and talks JSON-RPC 2.0 in WebSocket text frames. Frames are read
// on the connection's own thread; every complete text message is handled
// on the main thread. Instances that never listen serve as the tool engine
// of an agent tool bridge (agentbridge.h).
//
// Lines and characters of the tool results are 0-based, as the agents
// expect; positions of OffsetToPoint are 1-based.
#include "agentdiffreview.h"
#include "agentreload.h"
#include "agentwire.h"

#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <memory>
#include <mutex>
#include <vector>

using ojson = nlohmann::ordered_json;

class TCustomEasyEditSource;

// One accepted WebSocket connection.
class TWsConn
{
public:
    explicit TWsConn(std::shared_ptr<TAgentSocket> Socket) : FSocket(std::move(Socket)) {}
    bool Alive() const { return FSocket->Alive(); }
    bool Handshaked() const { return FHandshaked.load(); }
    void SendText(const QString &Text);
    void SendRaw(const QByteArray &Bytes) { FSocket->SendRaw(Bytes); }
    TAgentSocket &Socket() { return *FSocket; }

    std::atomic<bool> FHandshaked{false};
    QByteArray FFragments;
    quint8 FFragmentOpcode = 0;
    // The ids this connection's agent cancelled (main thread only): at most
    // 50, the oldest pushed out first.
    QStringList FCancelledIds;

private:
    std::shared_ptr<TAgentSocket> FSocket;
};
using TWsConnPtr = std::shared_ptr<TWsConn>;

class TClaudeCodeMcpServer : public QObject
{
public:
    explicit TClaudeCodeMcpServer(QObject *Parent = nullptr);
    ~TClaudeCodeMcpServer() override;

    // Listens on 127.0.0.1 and writes the lock file; false without a port.
    bool Start();
    void Stop();
    void RefreshLockFile();
    int ClientCount();
    void SelectionPing();
    int Port() const { return FPort; }
    QString AuthToken() const { return FAuthToken; }
    QString LockFilePath() const { return FLockFilePath; }

    // Replies (main thread). IdJson is the request's id as JSON text.
    void SendResult(const TWsConnPtr &Conn, const QString &IdJson, const ojson &Result);
    void SendError(const TWsConnPtr &Conn, const QString &IdJson, const QString &Message, int Code);
    void SendNotification(const QString &Method, const ojson &Params);

    void HandleMessage(const TWsConnPtr &Conn, const QString &Text);
    void CallTool(const TWsConnPtr &Conn, const QString &IdJson, const ojson *Arguments, const QString &Name);

    // The tools (main thread); a null Args behaves as an empty object.
    ojson ToolOpenFile(const ojson &Args);
    ojson ToolGetSelection();
    ojson ToolGetOpenEditors();
    ojson ToolGetWorkspaceFolders();
    ojson ToolGetDiagnostics(const ojson &Args);
    ojson ToolCheckDocumentDirty(const ojson &Args);
    ojson ToolSaveDocument(const ojson &Args);
    // The review tools: openDiff shows the change in the AI Code Preview and
    // answers null (no reply) when the request was cancelled or its
    // connection closed meanwhile; close_tab and closeAllDiffTabs close
    // open reviews (see agentdiffreview.h).
    ojson ToolOpenDiff(const TWsConnPtr &Conn, const QString &IdJson, const ojson &Args);
    ojson ToolCloseTab(const ojson &Args);
    ojson ToolCloseAllDiffTabs();
    // The reviews open for requests of this server (also the bridge's).
    TAgentDiffReviews FActiveDiffs;

    QString FWorkspaceOverride;
    bool FAgentReloadEnabled = false;
    QString FLastSelectionJson;
    QTimer FSelTimer;
    QTimer FReloadTimer;
    // The 500 ms tick of the agent document auto-reload: acts while an
    // agent is connected or FAgentReloadEnabled is set.
    void ReloadTimerTick();
    TAgentAutoReload FAutoReload;

private:
    void Serve(const std::shared_ptr<TAgentSocket> &Socket);
    bool Handshake(TWsConn &Conn);
    bool ReadFrame(const TWsConnPtr &Conn);
    void QueueMessage(const TWsConnPtr &Conn, const QString &Text);
    void SelTimerTick();

    TAgentSocketServer *FServer = nullptr;
    int FPort = 0;
    QString FAuthToken;
    std::mutex FConnsLock;
    std::vector<TWsConnPtr> FConns;
    QString FLockFilePath;
};

// ---- Shared helpers of the agent tool sets ----
ojson TextResult(const QStringList &Texts);
ojson ErrorResult(const QString &Text);
// The selection object; Available false (and an empty object) without an
// active editor and document.
ojson SelectionJson(bool &Available);
QString PathToFileUri(const QString &Path);
QString FileUriToPath(const QString &Uri);
// Trimmed; relative paths are put below the agent workspace folder.
QString ResolveToolPath(const QString &Path);
QString LanguageIdForFile(const QString &FileName);
// The same for a document type (an open document's DocType: the type of
// its file name when it was opened, or the one the user chose).
QString LanguageIdForDocType(int DocType);
// The 13 tools in their order.
ojson ToolList();
// The descriptor of one tool of ToolList by name (null when none).
ojson ToolDescriptor(const QString &Name);
// Text (1-based position P) to an editor point (column with tabs expanded).
QPoint OffsetToPoint(const TCustomEasyEditSource &Source, const QString &Text, int P);
// UTF-8 without byte-order mark, replacing the file; false (logged) on failure.
bool WriteUtf8File(const QString &Path, const QString &Text);
// JSON helpers: QString members of an object; compact dump.
QString JsonString(const ojson &Args, const char *Name);
bool JsonBool(const ojson &Args, const char *Name, bool Default);
QString JsonText(const ojson &Value);
std::string Utf8(const QString &Text);
QString FromUtf8(const std::string &Text);
// The texts of the two information tools.
QString IdeInfoText(const QString &Keywords);
QString PhpSymbolsText(const QString &Symbol);

// ---- The program's agent servers ----
// The root of the selected project, else the active local document's
// folder, else $HOME; no trailing "/".
QString GetAgentWorkspaceFolder();
void EnsureAgentServers();
bool AgentServerRunning();
int AgentServerPort();
void StopAgentServers();
TClaudeCodeMcpServer *AgentServer();
class TClaudeCodeHttpMcp;
TClaudeCodeHttpMcp *AgentHttpServer();
