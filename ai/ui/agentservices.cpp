/*
 * Connects the agent code to the editor by filling hooks: a selection change pings the agent
 * server when one exists, and the AI services' two stop callbacks forward to the Codex and agent
 * server shutdown functions.
 */
#include "agentservices.h"

#include "agentmcp.h"
#include "cmd_ai.h"
#include "codexmcp.h"
#include "hooks.h"

void InstallAgentServices()
{
    // The document windows' selection changes (NotifyAgentSelectionChanged).
    NotifyAgentSelectionChangedHook = [] {
        // Without a running server the selection change is ignored.
        if (TClaudeCodeMcpServer *s = AgentServer())
            s->SelectionPing();
    };
    AIServices().StopCodexServers = [] { StopCodexServers(); };
    AIServices().StopAgentServers = [] { StopAgentServers(); };
}
