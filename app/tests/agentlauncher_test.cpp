// Claude Code and Codex from the AI menu of the running program. Stand-in
// agent programs ("claude", "codex": small sh scripts first on the PATH)
// record their arguments, environment and folder; a stand-in "curl" serves
// the installers. The account gate follows logins against the stand-in
// account service.
#include "../../ai/tests/standinserver.h"
#include "agentcli.h"
#include "agentfeatures.h"
#include "agenthttpmcp.h"
#include "agentmcp.h"
#include "codexmcp.h"
#include "agentlauncher.h"
#include "childform.h"
#include "constants.h"
#include "mainform.h"
#include "programharness.h"
#include "qf_account.h"
#include "terminalpanel.h"
#include "uitexts.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QMainWindow>
#include <QMessageBox>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// A folder of stand-in programs put first on the PATH for one test, and the
// records they leave.
class TAgentStandIns
{
public:
    TAgentStandIns() : FOldPath(qgetenv("PATH"))
    {
        QDir().mkpath(Bin());
        QDir().mkpath(Records());
        qputenv("PATH", (Bin() + QStringLiteral(":/usr/bin:/bin")).toUtf8());
    }
    ~TAgentStandIns() { qputenv("PATH", FOldPath); }
    QString Bin() const { return FDir.path() + QStringLiteral("/bin"); }
    QString Records() const { return FDir.path() + QStringLiteral("/records"); }

    // An agent that records its argv (NUL-separated), environment and folder,
    // says so, and stays running.
    void AddAgent(const QString &Name)
    {
        Write(Name, QStringLiteral("#!/bin/sh\nr='%1/%2-'$$\nenv > \"$r.env\"\npwd > \"$r.pwd\"\n"
                                   "printf '%s\\0' \"$@\" > \"$r.tmp\" && mv \"$r.tmp\" \"$r.argv\"\n"
                                   "echo %2 standing in\nexec sleep 600\n")
                        .arg(Records(), Name));
    }
    // A curl that records its arguments and prints an installer script,
    // which leaves the file "installed-" + the address's last part.
    void AddCurl()
    {
        Write(QStringLiteral("curl"),
              QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '%1/curl.args'\n"
                             "eval last=\\${$#}\necho \"echo installed > '%1/installed-${last##*/}'\"\n")
                  .arg(Records()));
    }
    // The argv of every run of Name, oldest first (by the time its record
    // was written: process numbers wrap around on a busy machine).
    QList<QStringList> Runs(const QString &Name) const
    {
        QList<QPair<qint64, QStringList>> runs;
        const QDir dir(Records());
        for (const QFileInfo &fi : dir.entryInfoList({Name + QStringLiteral("-*.argv")}, QDir::Files)) {
            QFile f(fi.filePath());
            if (!f.open(QIODevice::ReadOnly))
                continue;
            QStringList args = QString::fromUtf8(f.readAll()).split(QChar(0));
            if (!args.isEmpty() && args.last().isEmpty())
                args.removeLast();
            runs.append({fi.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch(), args});
        }
        std::sort(runs.begin(), runs.end(), [](const auto &A, const auto &B) { return A.first < B.first; });
        QList<QStringList> out;
        for (const auto &r : runs)
            out << r.second;
        return out;
    }
    QString Read(const QString &Name) const
    {
        QFile f(Records() + u'/' + Name);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QStringList Files(const QString &Mask) const { return QDir(Records()).entryList({Mask}, QDir::Files); }

private:
    void Write(const QString &Name, const QString &Text)
    {
        QFile f(Bin() + u'/' + Name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Text.toUtf8());
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    QTemporaryDir FDir;
    QByteArray FOldPath;
};

// Logged in as an account the agent features are allowed for.
void AllowAgents()
{
    AccountToken = QStringLiteral("tok-agents");
    AccountUsername = AgentAccountNames().value(0);
    UpdateAgentCliAvailability();
}

int FileMode(const QString &Path)
{
    struct stat st;
    return ::stat(QFile::encodeName(Path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

} // namespace

// AI ▸ Open Claude Code: the agent runs in a panel tabbed with AI Chat, from
// an argv with the permission mode and the settings file; a second use
// brings the same panel forward; with a prompt while it is busy "claude2"
// starts; the Check action hands its default prompt over; shell text in a
// prompt arrives as typed.
TEST(AgentLauncherE2E, OpenClaudeCodeRunsTheAgentBesideAIChat)
{
    TAgentStandIns s;
    s.AddAgent(QStringLiteral("claude"));
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    EXPECT_FALSE(h.Action(QStringLiteral("ActAIClaudeCode"))->isVisible());
    AllowAgents();
    EXPECT_TRUE(h.Action(QStringLiteral("ActAIClaudeCode"))->isVisible());
    EXPECT_TRUE(h.Action(QStringLiteral("ActAICodex"))->isVisible());
    AIToolsWritePermission = 1;
    // The AI Chat panel is open: the agent's panel becomes a tab beside it.
    QDockWidget *chat = h.Window().DockByName(QStringLiteral("dockPanelAIChat"));
    ASSERT_NE(chat, nullptr);
    chat->show();

    ASSERT_TRUE(h.Run(QStringLiteral("ActAIClaudeCode")));
    ASSERT_TRUE(h.WaitFor([&] { return s.Runs(QStringLiteral("claude")).size() == 1; }, 20000));
    TpnTerminal *panel = FindTerminalByProfileId(QStringLiteral("claude"));
    ASSERT_NE(panel, nullptr);
    auto *dock = qobject_cast<QDockWidget *>(panel->parentWidget());
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->windowTitle(), QStringLiteral("Claude Code"));
    EXPECT_EQ(h.Window().dockWidgetArea(dock), h.Window().dockWidgetArea(chat));
    EXPECT_TRUE(h.Window().tabifiedDockWidgets(chat).contains(dock));
    const QStringList first = s.Runs(QStringLiteral("claude")).first();
    EXPECT_EQ(first, (QStringList{QStringLiteral("--append-system-prompt"), AgentSystemPrompt(LaunchContextFile()),
                                  QStringLiteral("--mcp-config"), AgentMcpConfigFile(),
                                  QStringLiteral("--settings"), AgentSettingsFile(),
                                  QStringLiteral("--permission-mode"), QStringLiteral("manual")}));
    EXPECT_EQ(FileMode(PreHookScriptFile()), 0700);
    EXPECT_EQ(FileMode(PostHookScriptFile()), 0700);
    EXPECT_EQ(FileMode(AgentMcpConfigFile()), 0600);
    ASSERT_NE(AgentHttpServer(), nullptr);
    QFile mcp(AgentMcpConfigFile());
    ASSERT_TRUE(mcp.open(QIODevice::ReadOnly));
    EXPECT_EQ(mcp.readAll(), AgentMcpConfigJson(QStringLiteral("vellumo-ide"), AgentHttpServer()->Port(),
                                                AgentHttpServer()->Token())
                                 .toUtf8());
    EXPECT_TRUE(QFile::exists(AgentSettingsFile()));
    EXPECT_TRUE(QFile::exists(LaunchContextFile()));
    // The agent server's port reaches the agent, and only the agent.
    ASSERT_TRUE(AgentServerRunning());
    const QString env = s.Read(s.Files(QStringLiteral("claude-*.env")).value(0));
    EXPECT_TRUE(env.contains(QStringLiteral("\nCLAUDE_CODE_SSE_PORT=%1\n").arg(AgentServerPort())));
    EXPECT_TRUE(env.contains(QStringLiteral("\nENABLE_IDE_INTEGRATION=true\n")));
    EXPECT_FALSE(qEnvironmentVariableIsSet("CLAUDE_CODE_SSE_PORT"));
    EXPECT_FALSE(qEnvironmentVariableIsSet("ENABLE_IDE_INTEGRATION"));
    EXPECT_EQ(s.Read(s.Files(QStringLiteral("claude-*.pwd")).value(0)).trimmed(), QDir(h.Home()).canonicalPath());

    // Again without a prompt: the running agent's panel, nothing started.
    ASSERT_TRUE(h.Run(QStringLiteral("ActAIClaudeCode")));
    h.Wait(1500);
    EXPECT_EQ(s.Runs(QStringLiteral("claude")).size(), 1);
    EXPECT_EQ(FindTerminalByProfileId(QStringLiteral("claude2")), nullptr);

    // Check with Claude Code chosen: the selection's default prompt, in
    // "claude2" (the first agent is busy), from the document's folder.
    const QString file = h.WriteFile(QStringLiteral("site/page.js"), "let a = 1;\nlet b = a +;\n");
    ASSERT_NE(h.Open(file), nullptr);
    h.Keys(QKeySequence::SelectAll);
    AIEngine = QStringLiteral("Claude Code");
    ASSERT_TRUE(h.Run(QStringLiteral("ActAICheck")));
    ASSERT_TRUE(h.WaitFor([&] { return s.Runs(QStringLiteral("claude")).size() == 2; }, 20000));
    EXPECT_NE(FindTerminalByProfileId(QStringLiteral("claude2")), nullptr);
    EXPECT_EQ(s.Runs(QStringLiteral("claude")).at(1).last(),
              QStringLiteral("Check the code I have selected in the IDE for errors and problems."));

    // A typed prompt: double quotes become single ones, the rest as typed;
    // the permission mode stays before it.
    AIToolsWritePermission = 2;
    const QString typed = QStringLiteral("Fix \"this\": `id` and $(rm -rf ~)\r\nthen C:\\temp\\");
    LaunchAgentCli(typed);
    ASSERT_TRUE(h.WaitFor([&] { return s.Runs(QStringLiteral("claude")).size() == 3; }, 20000));
    const QStringList third = s.Runs(QStringLiteral("claude")).at(2);
    EXPECT_EQ(third.mid(third.size() - 3),
              (QStringList{QStringLiteral("--permission-mode"), QStringLiteral("acceptEdits"),
                           QStringLiteral("Fix 'this': `id` and $(rm -rf ~)\nthen C:\\temp\\")}));
    EXPECT_EQ(s.Read(s.Files(QStringLiteral("claude-*.pwd")).value(0)).isEmpty(), false);
    AIToolsWritePermission = 0;
    LaunchAgentCli(QStringLiteral("plan it"));
    ASSERT_TRUE(h.WaitFor([&] { return s.Runs(QStringLiteral("claude")).size() == 4; }, 20000));
    EXPECT_EQ(s.Runs(QStringLiteral("claude")).at(3).mid(7),
              (QStringList{QStringLiteral("plan"), QStringLiteral("plan it")}));
    h.Grab().save(QStringLiteral(SCREENSHOT_DIR "/agent-claude-panel.png"));
}

// With all twenty Claude Code panels busy a further launch restarts none of
// them: it says so and leaves every agent running.
TEST(AgentLauncherE2E, TwentyBusyAgentsAreNeverRestarted)
{
    TAgentStandIns s;
    s.AddAgent(QStringLiteral("claude"));
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    AllowAgents();
    for (int i = 1; i <= 20; ++i) {
        LaunchAgentCli(QStringLiteral("task %1").arg(i));
        ASSERT_TRUE(h.WaitFor([&] { return s.Runs(QStringLiteral("claude")).size() == i; }, 30000)) << i;
    }
    TpnTerminal *last = FindTerminalByProfileId(QStringLiteral("claude20"));
    ASSERT_NE(last, nullptr);
    ASSERT_TRUE(last->Session());
    const qint64 pid = last->Session()->Pid();
    h.AnswerPrompts(QMessageBox::Ok);
    LaunchAgentCli(QStringLiteral("one more"));
    ASSERT_TRUE(h.WaitFor([&] { return h.Prompts() == 1; }, 10000));
    EXPECT_EQ(h.PromptTexts().value(0), QStringLiteral("All 20 Claude Code terminals are running. Exit a session first."));
    h.Wait(500);
    EXPECT_EQ(s.Runs(QStringLiteral("claude")).size(), 20);
    ASSERT_TRUE(last->Session());
    EXPECT_EQ(last->Session()->Pid(), pid);
    EXPECT_TRUE(last->SessionBusy());
}

// A missing agent program brings the install offer; Yes runs the installer
// (its address an argument of sh, fetched by curl) in a terminal panel.
TEST(AgentLauncherE2E, MissingAgentsOfferTheirInstallers)
{
    TAgentStandIns s;
    s.AddCurl();
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    AllowAgents();
    h.AnswerPrompts(QMessageBox::Yes);
    ASSERT_TRUE(h.Run(QStringLiteral("ActAIClaudeCode")));
    ASSERT_TRUE(h.WaitFor([&] { return !s.Files(QStringLiteral("installed-install.sh")).isEmpty(); }, 20000));
    EXPECT_EQ(h.PromptTexts().value(0),
              QStringLiteral("Claude Code CLI was not found on this computer.\r\n\r\nInstall it now? The official "
                             "installer will run in the terminal panel; afterwards log in with your own Anthropic "
                             "account and use the menu again."));
    TpnTerminal *install = FindTerminalByProfileId(QStringLiteral("claude-install"));
    ASSERT_NE(install, nullptr);
    EXPECT_EQ(install->Profile().Title, QStringLiteral("Install Claude Code"));
    EXPECT_EQ(s.Read(QStringLiteral("curl.args")), QStringLiteral("-fsSL\n") + ClaudeCodeInstallerUrl() + u'\n');

    ASSERT_TRUE(h.Run(QStringLiteral("ActAICodex")));
    ASSERT_TRUE(h.WaitFor([&] { return s.Files(QStringLiteral("installed-*")).size() == 2; }, 20000));
    EXPECT_EQ(h.PromptTexts().value(1),
              QStringLiteral("OpenAI Codex CLI was not found. Install it now?\r\n\r\nThe official OpenAI installer "
                             "will run in a terminal. When it finishes, open Codex again and sign in with your own "
                             "ChatGPT account or API key."));
    ASSERT_NE(FindTerminalByProfileId(QStringLiteral("codex-install")), nullptr);
    EXPECT_TRUE(s.Read(QStringLiteral("curl.args")).endsWith(CodexInstallerUrl() + u'\n'));
    // No: nothing more starts.
    h.AnswerPrompts(QMessageBox::No);
    ASSERT_TRUE(h.Run(QStringLiteral("ActAIClaudeCode")));
    ASSERT_TRUE(h.WaitFor([&] { return h.Prompts() == 3; }, 10000));
    h.Wait(500);
    EXPECT_EQ(s.Read(QStringLiteral("curl.args")).count(QStringLiteral("-fsSL")), 2);
}

// AI ▸ Codex: the agent gets its own server, whose address is in the
// configuration override and whose token is in its environment only; a
// second use without a prompt shows the same panel; a prompt starts
// "codex2", whose launch context carries the prompt and the attached files;
// the page's Restart renews the server; signing out revokes them all.
TEST(AgentLauncherE2E, CodexRunsWithItsOwnServer)
{
    TAgentStandIns s;
    s.AddAgent(QStringLiteral("codex"));
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    AllowAgents();
    ASSERT_TRUE(h.Run(QStringLiteral("ActAICodex")));
    ASSERT_TRUE(h.WaitFor([&] { return s.Runs(QStringLiteral("codex")).size() == 1; }, 20000));
    ASSERT_NE(FindTerminalByProfileId(QStringLiteral("codex1")), nullptr);
    ASSERT_EQ(CodexServers().size(), 1);
    TCodexMcp *server = CodexServers().first();
    EXPECT_EQ(server->PanelId(), QStringLiteral("codex1"));
    const QString home = QDir(h.Home()).absolutePath();
    EXPECT_EQ(s.Runs(QStringLiteral("codex")).first(),
              CodexArguments(home, QStringLiteral("http://127.0.0.1:%1/mcp").arg(server->Port()), {}));
    const QString env = s.Read(s.Files(QStringLiteral("codex-*.env")).value(0));
    EXPECT_EQ(server->Token().size(), 36);
    EXPECT_TRUE(env.contains(QStringLiteral("\nHARROWMERE_CODEX_IDE_TOKEN=") + server->Token() + u'\n'));
    EXPECT_FALSE(qEnvironmentVariableIsSet("HARROWMERE_CODEX_IDE_TOKEN"));

    ASSERT_TRUE(h.Run(QStringLiteral("ActAICodex")));
    h.Wait(1500);
    EXPECT_EQ(s.Runs(QStringLiteral("codex")).size(), 1);
    EXPECT_EQ(FindTerminalByProfileId(QStringLiteral("codex2")), nullptr);

    const QString notes = h.WriteFile(QStringLiteral("notes.txt"), "n");
    StartCodex(QStringLiteral("Tidy the page"), {notes});
    ASSERT_TRUE(h.WaitFor([&] { return s.Runs(QStringLiteral("codex")).size() == 2; }, 20000));
    ASSERT_NE(FindTerminalByProfileId(QStringLiteral("codex2")), nullptr);
    TCodexMcp *second = nullptr;
    for (TCodexMcp *c : CodexServers())
        if (c->PanelId() == u"codex2")
            second = c;
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->LaunchContext().contains(QStringLiteral("Tidy the page\r\n\r\nFiles attached by the user:\r\n") + notes));
    // The text file is listed only; no --image argument.
    EXPECT_FALSE(s.Runs(QStringLiteral("codex")).at(1).contains(QStringLiteral("--image")));

    // "Restart" in the first panel's page: Codex again, with a new server
    // in place of the old one.
    const QString oldToken = server->Token();
    TpnTerminal *first = FindTerminalByProfileId(QStringLiteral("codex1"));
    first->HandlePageMessage(QStringLiteral("{\"command\":\"Restart\"}"));
    ASSERT_TRUE(h.WaitFor([&] { return s.Runs(QStringLiteral("codex")).size() == 3; }, 20000));
    ASSERT_TRUE(HasLiveCodexServer(QStringLiteral("codex1")));
    TCodexMcp *renewed = nullptr;
    for (TCodexMcp *c : CodexServers())
        if (c->PanelId() == u"codex1" && !c->Revoked())
            renewed = c;
    ASSERT_NE(renewed, nullptr);
    EXPECT_NE(renewed->Token(), oldToken);
    EXPECT_EQ(s.Runs(QStringLiteral("codex")).at(2),
              CodexArguments(home, QStringLiteral("http://127.0.0.1:%1/mcp").arg(renewed->Port()), {}));

    // Signed out: the agents go, and every Codex server is revoked.
    AccountToken.clear();
    UpdateAgentCliAvailability();
    EXPECT_FALSE(HasLiveCodexServer(QStringLiteral("codex1")));
    EXPECT_FALSE(HasLiveCodexServer(QStringLiteral("codex2")));
    EXPECT_FALSE(h.Action(QStringLiteral("ActAICodex"))->isVisible());
}

// The launch context written for Claude Code: a 601-character selection is
// cut to 600, the user's 20,000-character preferences to 15,000.
TEST(AgentLauncherE2E, ClaudeLaunchContextCutsLongTexts)
{
    TAgentStandIns s;
    s.AddAgent(QStringLiteral("claude"));
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    AllowAgents();
    AIUserContext = QString(20000, u'p');
    const QByteArray line(601, 'x');
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("long.txt"), line + "\n")), nullptr);
    h.SetCaret(0, 0);
    h.Key(Qt::Key_End, Qt::ShiftModifier);
    LaunchAgentCli(QString());
    ASSERT_TRUE(h.WaitFor([&] { return s.Runs(QStringLiteral("claude")).size() == 1; }, 20000));
    QFile f(LaunchContextFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString context = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(context.startsWith(QStringLiteral("# IDE launch context\r\n")));
    EXPECT_TRUE(context.contains(QStringLiteral("```\r\n") + QString(600, u'x') +
                                 QStringLiteral("\r\n[...selection truncated]\r\n```")))
        << context.left(2000).toStdString();
    EXPECT_TRUE(context.contains(QString(15000, u'p') + QStringLiteral("\r\n[...truncated by the IDE]")));
    EXPECT_FALSE(context.contains(QString(15001, u'p')));
}

// Logging in with an allowed account offers both agents once; logging out
// takes them away and the chosen agent falls back to "OpenAI GPT Luna".
TEST(AgentLauncherE2E, LoginAndLogoutChangeTheModelListOnce)
{
    TStandIn server;
    ASSERT_TRUE(server.Ok());
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    AccountServiceUrl = server.Url();
    h.AnswerPrompts(QMessageBox::Ok);
    const QString user = AgentAccountNames().value(0);
    // As the Preferences' Account page does before its requests.
    AccountUsername = user;
    bool done = false;
    RegisterRequest(user, QStringLiteral("pw"), QStringLiteral("Vellumo"), [&] { done = true; });
    ASSERT_TRUE(h.WaitFor([&] { return done; }, 15000));
    for (int round = 0; round < 2; ++round) {
        done = false;
        LoginRequest(user, QStringLiteral("pw"), true, QStringLiteral("Vellumo"), [&] { done = true; });
        ASSERT_TRUE(h.WaitFor([&] { return done; }, 15000));
        ASSERT_FALSE(AccountToken.isEmpty());
        EXPECT_EQ(txtAIEngineNames.split(QStringLiteral("\r\n")).count(QStringLiteral("Claude Code")), 1) << round;
        EXPECT_EQ(txtAIEngineNames.split(QStringLiteral("\r\n")).count(QStringLiteral("OpenAI Codex")), 1) << round;
        EXPECT_TRUE(h.Action(QStringLiteral("ActAIClaudeCode"))->isVisible());
    }
    AIEngine = QStringLiteral("Claude Code");
    done = false;
    LogoutRequest([&] { done = true; });
    ASSERT_TRUE(h.WaitFor([&] { return done; }, 15000));
    EXPECT_FALSE(txtAIEngineNames.contains(QStringLiteral("Claude Code")));
    EXPECT_FALSE(txtAIEngineNames.contains(QStringLiteral("OpenAI Codex")));
    EXPECT_EQ(AIEngine, QStringLiteral("OpenAI GPT Luna"));
    EXPECT_FALSE(h.Action(QStringLiteral("ActAIClaudeCode"))->isVisible());
    EXPECT_FALSE(h.Action(QStringLiteral("ActAICodex"))->isVisible());
}
