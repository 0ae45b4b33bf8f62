#pragma once
// The coding-agent launchers' logic apart from windows: whether the agent
// features are offered, where the agent programs are found, the texts of
// the agents' argument vectors (agents start from an argv, never through a
// shell, so backticks and "$(...)" in a prompt stay text), the launch files
// written before each Claude Code start, and the model-list entries of the
// agents. The gate of the features is AgentFeaturesEnabled
// (agentfeatures.h).
//
// Programs are looked for in this order:
//   Claude Code: ~/.local/bin/claude, then the PATH;
//   Codex: $CODEX_INSTALL_DIR/codex, then ~/.local/bin/codex, then the PATH.
#include "agentreview.h"
#include "terminalcore.h"

#include <QFileDevice>
#include <QString>
#include <QStringList>

// ---- addresses (section "Agents" of "product.dat") ----------------------
QString ClaudeCodeInstallerUrl(); // "ClaudeCodeInstaller"
QString ClaudeCodeProductUrl();   // "ClaudeCodeProductPage"
QString CodexInstallerUrl();      // "CodexInstaller"
// An installer run: sh -c 'curl -fsSL "$1" | sh' sh URL (the address is an
// argument, never part of the script).
QStringList InstallerArguments(const QString &Url);

// ---- programs --------------------------------------------------------------
// Name looked up along the PATH variable of this process: the first
// executable file; empty when PATH is empty or nothing is found.
QString SearchPathFor(const QString &Name);
// The first that exists (see above); empty when none.
QString FindAgentCliExecutable();
QString FindCodexExecutable();
// The program of this build that the hook scripts run: "vellumo-agent-hook"
// beside the running program, else along the PATH; empty when none.
QString AgentHookProgram();

// ---- texts -----------------------------------------------------------------
// The prompt an agent gets for a request: the trimmed prompt, else the
// text of the action (3 check, 4 explain, 5 simplify, 6 comments), else "".
QString DefaultAgentPrompt(const QString &Prompt, int Action);
// Trimmed; every double quote becomes a single quote; then, keeping line
// breaks, every line break becomes LF, else every CR LF, CR and LF in turn
// becomes " \n " (blank, backslash, n, blank).
QString QuotePromptArg(const QString &Prompt, bool KeepLineBreaks);
// A TOML basic string: quotes, the escapes \b \t \n \f \r \" \\, other
// characters below 32 and 127 as \u and four lower-case hex digits.
QString TomlQuote(const QString &S);
// The argv shown as one line: each argument quoted for sh when needed.
QString DisplayCommandLine(const QString &Program, const QStringList &Arguments);

// The system prompt appended to Claude Code's own; with a context file its
// sentence follows.
QString AgentSystemPrompt(const QString &ContextFile);
// The permission mode of a write permission: 0 "plan", 2 "acceptEdits",
// else "manual".
QString AgentPermissionMode(int WritePermission);
// Claude Code's arguments: --append-system-prompt, --mcp-config (when
// McpConfig is not empty), --settings (when Settings is not empty),
// --permission-mode, then the prompt (when not empty, quoted by
// QuotePromptArg with KeepLineBreaks).
QStringList AgentCliArguments(const QString &SystemPrompt, const QString &McpConfig, const QString &Settings,
                              int WritePermission, const QString &Prompt, bool KeepLineBreaks);

// Codex: the instructions, the configuration override for the server URL,
// and the arguments (--no-alt-screen -C WorkDir -c Override, --image for
// each attached image that exists, the instructions).
QString CodexInstructions();
QString CodexConfigOverride(const QString &ServerUrl);
QStringList CodexArguments(const QString &WorkDir, const QString &ServerUrl, const QStringList &Files);
// The session prompt: Prompt, then the attached files' list.
QString CodexSessionPrompt(const QString &Prompt, const QStringList &Files);
// The environment variable Codex sends as the "x-ide-auth" header.
inline constexpr char16_t CodexTokenVariable[] = u"HARROWMERE_CODEX_IDE_TOKEN";

// ---- the model list -------------------------------------------------------
// Model is added once to the CR LF separated List (after a CR LF) or every
// "\r\n" + Model is removed. True when List changed.
bool AddModelEntry(QString &List, const QString &Model);
bool RemoveModelEntry(QString &List, const QString &Model);

// ---- launch files --------------------------------------------------------
// The files in the user settings folder.
QString LaunchContextFile();  // "claudecode_context.md"
QString PreHookScriptFile();  // "claudecode_hook.sh"
QString PostHookScriptFile(); // "claudecode_posthook.sh"
QString AgentSettingsFile();  // "claudecode_settings.json"
QString AgentMcpConfigFile(); // "claudecode_mcp.json"
// EditNoteFile(), "claudecode_editnote.txt": agentreview.h (shared with the diff review).

// The hook scripts (LF lines for sh): each runs HookProgram ("pre", or
// "post" with the note's path), both paths quoted for sh.
QString PreHookScriptText(const QString &AppTitle, const QString &HookProgram);
QString PostHookScriptText(const QString &AppTitle, const QString &HookProgram, const QString &NoteFile);
// The hook command of a script: its path quoted for sh.
QString HookCommand(const QString &Script);
// The agent settings (compact JSON): hooks, theme, permissions.
QString AgentSettingsJson(const QString &PreHookScript, const QString &PostHookScript, bool Dark,
                          const QString &ContextFile, const QString &ServerName);
// The MCP configuration (compact JSON) of the HTTP server at Port.
QString AgentMcpConfigJson(const QString &ServerName, int Port, const QString &Token);
// The MCP server's name: the product name in lower case without blanks,
// then "-ide".
QString AgentMcpServerName(const QString &ProductName);

// Writes Text as UTF-8 without byte-order mark, replacing the file, with
// Permissions (when given) from its first byte; failures go to the agent log.
bool WriteAgentFile(const QString &Path, const QString &Text, QFileDevice::Permissions Permissions = {});
// Deletes an edit note left behind, writes both hook scripts (mode 0700)
// and the settings file; gives the settings file's path, or "" when a file
// could not be written or the hook program is missing.
QString WriteAgentHookScripts(const QString &AppTitle, bool Dark);
// The configuration of the HTTP server at Port with Token: mode 0600 from
// its first byte; the log shows the token as "***". "" when Port is 0 or
// the file could not be written.
QString WriteAgentMcpConfigFile(int Port, const QString &Token);

// ---- a console window ----------------------------------------------------
// The argv of x-terminal-emulator for a profile: -T Title -e Program
// Arguments...
QStringList ConsoleWindowArguments(const TTerminalProfile &Profile);
// Starts the profile's program in a terminal window of its own
// (x-terminal-emulator, found along the PATH), not waited for. Its
// environment is this program's with the profile's variables set (an empty
// value removes one): they reach the child only. False with Error set when
// it could not start.
bool LaunchInConsoleWindow(const TTerminalProfile &Profile, QString &Error);
