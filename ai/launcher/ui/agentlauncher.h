#pragma once
// The coding-agent launchers in the program: Claude Code and OpenAI Codex
// start from the AI menu (and from AI requests while an agent is the chosen
// model) in a docked terminal panel, or in a terminal window of their own
// when the terminal page is missing. A missing program brings the install
// offer. Agent panels: "claude", "claude2" ... "claude20" and "codex1" ...
// "codex20"; at most twenty of each run at once.
#include <QString>
#include <QStringList>

class TpnTerminal;

// The launch files that need the agent servers: the launch context
// ("claudecode_context.md", for "Claude Code") and the MCP configuration of
// the agent HTTP server ("" without it). Each gives its path or "".
QString WriteLaunchContextFile();
QString WriteAgentMcpConfig();

// The model list and the visibility of ActAIClaudeCode and ActAICodex follow
// AgentFeaturesEnabled; the agent entries are added once or removed (the
// chosen model then falls back to "OpenAI GPT Luna"). Codex's update runs
// first.
void UpdateAgentCliAvailability();
void UpdateCodexAvailability();

bool IsClaudeCodeSelected();
bool IsCodexSelected();

// The project's root folder, else the active local document's folder, else
// the home folder.
QString GetAgentWorkDir();
QString GetCodexWorkDir();

// The first busy panel among "claude" ... "claude20", stopping at the first
// id without a panel; null when none.
TpnTerminal *FindRunningAgentTerminal();

// ActAIClaudeCode: LaunchAgentCli without a prompt.
void StartAgentCli();
// Starts Claude Code with Prompt (may be empty); nothing without the agent
// features. Without a prompt a running agent's panel is brought forward.
void LaunchAgentCli(const QString &Prompt);
void OfferAgentCliInstall();

// ActAICodex: StartCodex without prompt and files.
void StartCodexSession();
void StartCodex(const QString &Prompt, const QStringList &Files);
void OfferCodexInstall();
// The terminal page's "Restart": true when Id was a Codex session (it is
// launched again here).
bool RestartCodexForProfile(const QString &Id, const QString &WorkDir);

// Installs the launchers into the program: the AI menu's agent services,
// the agent hand-off of AI requests, the page's Restart, the account's and
// the first show's availability update.
void InstallAgentLauncherServices();
