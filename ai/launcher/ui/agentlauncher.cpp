/*
 * Connects the IDE to two terminal-based coding agents, chosen through the AI model list. The
 * account gate (AgentFeaturesEnabled) decides whether their menu actions and model-list entries
 * exist. LaunchAgentCli finds the program, writes the context, MCP and hook files and builds one
 * terminal profile; StartCodex picks a panel id and hands over to LaunchCodex, which starts a
 * per-panel editor server first and revokes it if the launch then fails. Either agent runs in a
 * terminal panel when TerminalAvailable is true, otherwise in a terminal window of its own.
 * InstallAgentLauncherServices registers these entry points in the IDE's service and hook tables.
 */
#include "agentlauncher.h"

#include "agentcli.h"
#include "agentfeatures.h"
#include "agenthttpmcp.h"
#include "agentlaunch.h"
#include "agentmcp.h"
#include "agentlog.h"
#include "childform.h"
#include "childformmanager.h"
#include "cmd_ai.h"
#include "codexmcp.h"
#include "constants.h"
#include "dataactions.h"
#include "interfacestyles.h"
#include "paths.h"
#include "projects.h"
#include "qf_account.h"
#include "qf_ai_request.h"
#include "startup.h"
#include "terminalpanel.h"
#include "uitexts.h"
#include "uiservices.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>
#include <QUuid>

#include <stdexcept>

namespace {

// These exact texts are the lines added to and removed from txtAIEngineNames and compared with
// AIEngine.
const QString ClaudeCodeModel = QStringLiteral("Claude Code");
const QString CodexModel = QStringLiteral("OpenAI Codex");
// AIEngine falls back to this model when the selected agent's entry is removed.
const QString FallbackModel = QStringLiteral("OpenAI GPT Luna");
// Caps the numbered panel ids of each agent; the "All 20" messages below repeat this count.
constexpr int MaxAgentPanels = 20;

// The first panel of this agent is "claude", then "claude2" up to "claude20". Codex ids are always
// numbered, from "codex1".
QString ClaudePanelId(int N) { return N == 1 ? QStringLiteral("claude") : QStringLiteral("claude%1").arg(N); }
QString CodexPanelId(int N) { return QStringLiteral("codex%1").arg(N); }

// A launch error: its text goes to the user in the caller's message box.
struct TLaunchError : std::runtime_error
{
    // The text is kept as UTF-8 in std::runtime_error, and Text() converts it back.
    explicit TLaunchError(const QString &Text) : std::runtime_error(Text.toStdString()) {}
    QString Text() const { return QString::fromStdString(what()); }
};

bool AskYesNo(QMessageBox::Icon Icon, const QString &Text)
{
    // Modal and parented to the active window; only the Yes button gives true.
    QMessageBox box(Icon, ApplicationTitle(), Text, QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    return box.exec() == QMessageBox::Yes;
}

void ShowError(const QString &Text) { ShowMessagePrompt(QMessageBox::Critical, ApplicationTitle(), Text); }

void SetActionVisible(const QString &Name, bool Visible)
{
    // Does nothing when the action table or the named action is not there.
    if (TDataActions *actions = DataActions())
        if (TAction *a = actions->FindAction(Name))
            a->SetVisible(Visible);
}

// The project's root, else the active local document's folder; empty when
// neither is an existing folder.
QString ProjectOrDocumentFolder()
{
    if (!SelectedProject.isEmpty()) {
        TProjectFolder p;
        // The project root is used only when the project loads, names a root and that root is an
        // existing folder; otherwise the active document is tried.
        if (LoadProjectFolder(SelectedProject, p) && !p.RootFolder.isEmpty() && QFileInfo(p.RootFolder).isDir())
            return p.RootFolder;
    }
    if (TChildForm *child = DocumentManager().ActiveChild()) {
        const QString name = child->FName;
        // Remote and relative document names are skipped; the folder gets a trailing slash.
        if (!name.isEmpty() && !IsRemotePath(name) && QFileInfo(name).isAbsolute()) {
            const QString dir = QFileInfo(name).absolutePath() + u'/';
            if (QFileInfo(dir).isDir())
                return dir;
        }
    }
    return QString();
}

bool SameFolderPath(const QString &A, const QString &B)
{
    // Compares cleaned absolute paths, so "/p/x/" equals "/p/x"; symbolic links are not resolved.
    return QDir::cleanPath(QFileInfo(A).absoluteFilePath()) == QDir::cleanPath(QFileInfo(B).absoluteFilePath());
}

TTerminalProfile InstallProfile(const QString &Id, const QString &Title, const QString &Url)
{
    // The installer runs through sh in the home folder, and Shift+Enter sends no newline into it.
    TTerminalProfile p;
    p.Id = Id;
    p.Title = Title;
    p.WorkDir = QDir::homePath();
    p.Program = QStringLiteral("sh");
    p.Arguments = InstallerArguments(Url);
    p.CommandLine = DisplayCommandLine(p.Program, p.Arguments);
    p.ShiftEnterNewline = false;
    p.ThemeMode = TTerminalThemeMode::ttmFollowIde;
    return p;
}

void LaunchCodex(const QString &Exe, const QString &PanelId, const QString &WorkDir, const QString &Prompt,
                 const QStringList &Files)
{
    // The server is started first, because its URL goes into the arguments and its token into the
    // environment.
    const QString sessionPrompt = CodexSessionPrompt(Prompt, Files);
    QString url, token;
    if (!StartCodexServer(PanelId, WorkDir, sessionPrompt, url, token))
        throw TLaunchError(QStringLiteral("Could not start the Codex editor connection."));
    TTerminalProfile p;
    p.Id = PanelId;
    p.Title = CodexModel;
    p.Program = Exe;
    p.Arguments = CodexArguments(WorkDir, url, Files);
    p.CommandLine = DisplayCommandLine(p.Program, p.Arguments);
    p.WorkDir = WorkDir;
    // The token reaches the child only through the variable named by CodexTokenVariable, so it is
    // not part of the displayed command line.
    p.EnvNames = {QString::fromUtf16(CodexTokenVariable)};
    p.EnvValues = {token};
    p.ShiftEnterNewline = true;
    p.ThemeMode = TTerminalThemeMode::ttmFollowIde;
    // Any exception below, whether a launch error or another kind, revokes this panel's server
    // before propagating, so a failed launch leaves no server behind.
    try {
        // A command line of 32767 characters or more, mostly image paths, is refused.
        if (p.CommandLine.size() >= 32767)
            throw TLaunchError(QStringLiteral("Too many image attachments for one Codex launch. Attach fewer images."));
        AgentLog(QStringLiteral("codex launch: ") + PanelId + QStringLiteral(" in ") + WorkDir);
        if (TerminalAvailable()) {
            ShowTerminalForProfile(p, false);
        } else {
            QString error;
            if (!LaunchInConsoleWindow(p, error))
                throw TLaunchError(error);
        }
    } catch (...) {
        RevokeCodexServer(PanelId);
        throw;
    }
}

} // namespace

// ---- launch files ------------------------------------------------------------

QString WriteLaunchContextFile()
{
    // An empty return means the write failed; AgentSystemPrompt then names no context file.
    const QString text = BuildLaunchContext(QStringLiteral("Claude Code"));
    const QString path = LaunchContextFile();
    if (!WriteUtf8File(path, text))
        return QString();
    AgentLog(QStringLiteral("launch context written: ") + path + QStringLiteral(" (") + QString::number(text.size()) +
             QStringLiteral(" chars)"));
    return path;
}

QString WriteAgentMcpConfig()
{
    TClaudeCodeHttpMcp *http = AgentHttpServer();
    // Empty when no HTTP server exists or it has no port. AgentCliArguments then leaves out
    // --mcp-config.
    if (!http || http->Port() == 0)
        return QString();
    return WriteAgentMcpConfigFile(http->Port(), http->Token());
}

// ---- availability ------------------------------------------------------------

void UpdateCodexAvailability()
{
    // When on, the action shows and the entry is added; a duplicate add changes nothing. When off,
    // the entry goes, a selection of it falls back, and every Codex server is revoked.
    const bool enabled = AgentFeaturesEnabled();
    SetActionVisible(QStringLiteral("ActAICodex"), enabled);
    if (enabled) {
        AddModelEntry(txtAIEngineNames, CodexModel);
        return;
    }
    RemoveModelEntry(txtAIEngineNames, CodexModel);
    if (AIEngine == CodexModel)
        AIEngine = FallbackModel;
    RevokeAllCodexServers();
}

void UpdateAgentCliAvailability()
{
    // The Codex state is updated first, then the same gate governs this agent's action and entry.
    UpdateCodexAvailability();
    const bool enabled = AgentFeaturesEnabled();
    AgentLog(enabled ? QStringLiteral("agent features on") : QStringLiteral("agent features off"));
    SetActionVisible(QStringLiteral("ActAIClaudeCode"), enabled);
    if (enabled) {
        AddModelEntry(txtAIEngineNames, ClaudeCodeModel);
        return;
    }
    RemoveModelEntry(txtAIEngineNames, ClaudeCodeModel);
    if (AIEngine == ClaudeCodeModel)
        AIEngine = FallbackModel;
}

// Both checks also need the gate, so an AIEngine value left from an earlier account does not
// count.
bool IsClaudeCodeSelected() { return AIEngine == ClaudeCodeModel && AgentFeaturesEnabled(); }
bool IsCodexSelected() { return AIEngine == CodexModel && AgentFeaturesEnabled(); }

// ---- Claude Code -------------------------------------------------------------

QString GetAgentWorkDir()
{
    const QString dir = ProjectOrDocumentFolder();
    return dir.isEmpty() ? QDir::homePath() : dir;
}

TpnTerminal *FindRunningAgentTerminal()
{
    // Stops at the first id with no panel, so busy panels after a gap are not found.
    for (int n = 1; n <= MaxAgentPanels; ++n) {
        TpnTerminal *panel = FindTerminalByProfileId(ClaudePanelId(n));
        if (!panel)
            return nullptr;
        if (panel->SessionBusy())
            return panel;
    }
    return nullptr;
}

void StartAgentCli() { LaunchAgentCli(QString()); }

void LaunchAgentCli(const QString &Prompt)
{
    // Steps in order: the gate, the program (or an install offer), the work folder, then the
    // servers and launch files. EnsureAgentServers runs before the MCP configuration is written,
    // and that configuration is written from the server's port.
    if (!AgentFeaturesEnabled())
        return;
    const QString exe = FindAgentCliExecutable();
    if (exe.isEmpty()) {
        OfferAgentCliInstall();
        return;
    }
    const QString workDir = GetAgentWorkDir();
    EnsureAgentServers();
    const QString context = WriteLaunchContextFile();
    const QString mcp = WriteAgentMcpConfig();
    const QString settings = WriteAgentHookScripts(ApplicationTitle(), DarkMode);
    const QString systemPrompt = AgentSystemPrompt(context);
    const bool serverRunning = AgentServerRunning();

    TTerminalProfile p;
    p.Title = ClaudeCodeModel;
    p.Program = exe;
    p.WorkDir = workDir;
    p.ShiftEnterNewline = true;
    p.ThemeMode = TTerminalThemeMode::ttmFollowIde;
    // The IDE integration variables are set only while the agent server runs.
    if (serverRunning) {
        p.EnvNames = {QStringLiteral("ENABLE_IDE_INTEGRATION"), QStringLiteral("CLAUDE_CODE_SSE_PORT")};
        p.EnvValues = {QStringLiteral("true"), QString::number(AgentServerPort())};
    }

    // Without the terminal page the window always gets the id "claude" and the prompt's line
    // breaks flattened (Keep false).
    if (!TerminalAvailable()) {
        // Without the terminal page: a terminal window of its own (line
        // breaks of the prompt flattened, as some terminal programs hand the
        // command to a shell).
        p.Id = QStringLiteral("claude");
        p.Arguments = AgentCliArguments(systemPrompt, mcp, settings, AIToolsWritePermission, Prompt, false);
        p.CommandLine = DisplayCommandLine(p.Program, p.Arguments);
        QString error;
        if (!LaunchInConsoleWindow(p, error)) {
            ShowError(QStringLiteral("Failed to start Claude Code:\r\n") + error);
            return;
        }
        AgentLog(QStringLiteral("claude launched in a terminal window: ") + p.CommandLine);
        return;
    }

    // With no prompt, a busy agent panel is shown again instead of a new session; a prompt always
    // starts a new one.
    if (Prompt.isEmpty())
        if (TpnTerminal *running = FindRunningAgentTerminal()) {
            ShowTerminalForProfile(running->Profile(), true);
            return;
        }
    QString id;
    // Takes the first id whose panel is absent or idle; an idle panel's id is reused for the new
    // session.
    for (int n = 1; n <= MaxAgentPanels && id.isEmpty(); ++n) {
        TpnTerminal *panel = FindTerminalByProfileId(ClaudePanelId(n));
        if (!panel || !panel->SessionBusy())
            id = ClaudePanelId(n);
    }
    if (id.isEmpty()) {
        // Twenty agents are running: none is restarted (its work would be lost).
        ShowMessagePrompt(QMessageBox::Warning, ApplicationTitle(),
                          QStringLiteral("All 20 Claude Code terminals are running. Exit a session first."));
        return;
    }
    p.Id = id;
    // Inside the terminal page the prompt keeps its line breaks.
    p.Arguments = AgentCliArguments(systemPrompt, mcp, settings, AIToolsWritePermission, Prompt, true);
    p.CommandLine = DisplayCommandLine(p.Program, p.Arguments);
    AgentLog(QStringLiteral("claude launch: ") + id + QStringLiteral(" in ") + workDir);
    ShowTerminalForProfile(p, false);
}

void OfferAgentCliInstall()
{
    // With the terminal page the installer runs there after a Yes; without it, a Yes opens the
    // product page in the browser.
    if (TerminalAvailable()) {
        if (!AskYesNo(QMessageBox::Information,
                      QStringLiteral("Claude Code CLI was not found on this computer.\r\n\r\nInstall it now? The "
                                     "official installer will run in the terminal panel; afterwards log in with your "
                                     "own Anthropic account and use the menu again.")))
            return;
        ShowTerminalForProfile(
            InstallProfile(QStringLiteral("claude-install"), QStringLiteral("Install Claude Code"),
                           ClaudeCodeInstallerUrl()),
            false);
        return;
    }
    const QString page = ClaudeCodeProductUrl();
    QString bare = page;
    bare.remove(QRegularExpression(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://")));
    if (AskYesNo(QMessageBox::Information,
                 QStringLiteral("Claude Code CLI was not found on this computer.\r\n\r\nInstall it from ") + bare +
                     QStringLiteral(" and log in with your own Anthropic account, then try again.\r\n\r\nOpen the "
                                    "installation page now?")))
        QDesktopServices::openUrl(QUrl(page));
}

// ---- Codex -------------------------------------------------------------------------

QString GetCodexWorkDir()
{
    const QString dir = ProjectOrDocumentFolder();
    // Absolute, so it compares with the folders of running panels in SameFolderPath.
    return QFileInfo(dir.isEmpty() ? QDir::homePath() : dir).absoluteFilePath();
}

void StartCodexSession() { StartCodex(QString(), {}); }

void StartCodex(const QString &Prompt, const QStringList &Files)
{
    if (!AgentFeaturesEnabled())
        return;
    // Only TLaunchError is caught and shown; other exceptions pass to the caller.
    try {
        const QString exe = FindCodexExecutable();
        if (exe.isEmpty()) {
            OfferCodexInstall();
            return;
        }
        const QString folder = GetCodexWorkDir();
        QString id;
        // All ids are scanned. A busy panel is brought forward only for a plain start (no prompt
        // or files) in the same folder with a live server; the first idle or absent id is
        // remembered.
        for (int i = 1; i <= MaxAgentPanels; ++i) {
            const QString candidate = CodexPanelId(i);
            TpnTerminal *panel = FindTerminalByProfileId(candidate);
            if (panel && panel->SessionBusy()) {
                if (Prompt.isEmpty() && Files.isEmpty() && HasLiveCodexServer(candidate) &&
                    SameFolderPath(panel->Profile().WorkDir, folder)) {
                    ShowTerminalForProfile(panel->Profile(), true);
                    return;
                }
            } else if (id.isEmpty()) {
                id = candidate;
            }
        }
        // Each terminal window gets a unique external id, so each has its own server.
        if (!TerminalAvailable())
            id = QStringLiteral("codex-external-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        if (id.isEmpty())
            throw TLaunchError(QStringLiteral("All 20 Codex terminals are running. Exit a session first."));
        LaunchCodex(exe, id, folder, Prompt, Files);
    } catch (const TLaunchError &e) {
        ShowError(QStringLiteral("Could not open OpenAI Codex:\r\n") + e.Text());
    }
}

void OfferCodexInstall()
{
    if (!AskYesNo(QMessageBox::Question,
                  QStringLiteral("OpenAI Codex CLI was not found. Install it now?\r\n\r\nThe official OpenAI "
                                 "installer will run in a terminal. When it finishes, open Codex again and sign in "
                                 "with your own ChatGPT account or API key.")))
        return;
    // The installer profile goes to the terminal page when there is one, else to a terminal
    // window.
    TTerminalProfile p = InstallProfile(QStringLiteral("codex-install"), QStringLiteral("Install OpenAI Codex"),
                                        CodexInstallerUrl());
    if (TerminalAvailable()) {
        ShowTerminalForProfile(p, false);
        return;
    }
    QString error;
    if (!LaunchInConsoleWindow(p, error))
        ShowError(QStringLiteral("Could not open OpenAI Codex:\r\n") + error);
}

bool RestartCodexForProfile(const QString &Id, const QString &WorkDir)
{
    // False for ids that are not restartable Codex sessions: other programs, the installer and
    // external windows.
    if (!Id.startsWith(QStringLiteral("codex")) || Id == u"codex-install" ||
        Id.startsWith(QStringLiteral("codex-external-")))
        return false;
    // Restarts with no prompt or files in the given folder.
    try {
        const QString exe = FindCodexExecutable();
        if (exe.isEmpty())
            OfferCodexInstall();
        else
            LaunchCodex(exe, Id, WorkDir, QString(), {});
    } catch (const TLaunchError &e) {
        ShowError(QStringLiteral("Could not restart OpenAI Codex:\r\n") + e.Text());
    }
    // True once the id was handled, even when the restart failed and its error was shown.
    return true;
}

// ---- wiring --------------------------------------------------------------------------

void InstallAgentLauncherServices()
{
    // Registers the selection checks and plain-start entry points in the AI service table.
    TAIServices &ai = AIServices();
    ai.IsClaudeCodeSelected = IsClaudeCodeSelected;
    ai.IsCodexSelected = IsCodexSelected;
    ai.StartAgentCli = StartAgentCli;
    ai.StartCodexSession = StartCodexSession;
    // AI requests (code actions, prompts, chat) while an agent is the chosen
    // model become the agent's initial prompt.
    AIEditorHooks.AgentHandOff = [](const QString &Prompt, int Action, const QStringList &Files) {
        if (IsCodexSelected()) {
            StartCodex(DefaultAgentPrompt(Prompt, Action), Files);
            return true;
        }
        if (IsClaudeCodeSelected()) {
            LaunchAgentCli(DefaultAgentPrompt(Prompt, Action));
            return true;
        }
        return false;
    };
    // Lets the terminal code restart a Codex panel by its profile id.
    TerminalHooks().RestartCodexForProfile = RestartCodexForProfile;
    // One update function serves both the general availability hook and the first-show hook.
    UpdateAgentCliAvailabilityHook = UpdateAgentCliAvailability;
    FirstShowHooks.UpdateAgentCliAvailability = UpdateAgentCliAvailability;
}
