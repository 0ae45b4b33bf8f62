#pragma once
// The IDE tool set for one agent session bound to a work folder, apart from
// any transport: the tool table and the tool calls, with file paths
// confined to the work folder (canonical paths, letter case counting), plus
// getLaunchContext and readDocument. Main thread only.
#include "agentmcp.h"

#include <QString>

#include <memory>
#include <stdexcept>

// A path or platform failure of a bridge tool; the caller reports it.
class EAgentBridgeError : public std::runtime_error
{
public:
    explicit EAgentBridgeError(const QString &Message) : std::runtime_error(Message.toStdString()) {}
};

class TIDEAgentBridge
{
public:
    explicit TIDEAgentBridge(const QString &WorkDir);
    ~TIDEAgentBridge();
    // The 15 tools: the 13 of ToolList (openDiff described as the bridge's
    // review) followed by getLaunchContext and readDocument.
    ojson Tools() const;
    // Raises EAgentBridgeError for bad paths and large files.
    ojson Call(const QString &RequestId, const QString &ToolName, const ojson *Args, const QString &LaunchContext);
    void CancelRequest(const QString &RequestId);
    void SetReloadEnabled(bool Value);
    QString WorkDir() const { return FWorkDir; }

    // The full, normalised path of a path argument; raises the three path
    // messages. Public for the tests of confinement.
    QString ResolvePath(const QString &Path) const;

private:
    ojson ReadDocument(const ojson &Args);
    ojson ReviewAndSave(const QString &RequestId, const ojson &Args);
    std::unique_ptr<TClaudeCodeMcpServer> FImpl;
    QString FWorkDir;
};

// The size above which readDocument refuses a file that is not open.
inline constexpr qint64 MaxBridgeReadSize = 8388608;
