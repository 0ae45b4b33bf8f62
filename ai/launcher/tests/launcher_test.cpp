// The agent launchers' logic: prompt quoting, TOML strings, the agents'
// argument vectors, the program search orders, the account gate, the model-list
// entries, the launch files (golden, with their modes), the hook program run
// through the written scripts, and the terminal window fallback.
#include "agenthook.h"
#include "agentcli.h"
#include "agentfeatures.h"
#include "agentlog.h"
#include "constants.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <sys/stat.h>

namespace {

// Sets an environment variable for one test and puts the old value back.
class TEnvVar
{
public:
    // FHad is filled in the initializer list, before the variable is overwritten, so the
    // destructor can tell "was unset" from "was set to empty".
    TEnvVar(const char *Name, const QString &Value) : FName(Name), FHad(qEnvironmentVariableIsSet(Name))
    {
        // The old value is read before qputenv replaces it.
        FOld = qgetenv(Name);
        qputenv(Name, Value.toUtf8());
    }
    // Instances on the stack are destroyed in reverse order, so nested overrides of one variable
    // unwind back to the value from before the first one.
    ~TEnvVar()
    {
        if (FHad)
            qputenv(FName, FOld);
        else
            qunsetenv(FName);
    }

private:
    // Points at the caller's string, which must outlive the object; every use passes a string
    // literal.
    const char *FName;
    bool FHad;
    QByteArray FOld;
};

// A file that cannot be opened reads as an empty array, so a missing file and an empty one look
// the same to callers.
QByteArray ReadAll(const QString &Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Parent folders are created first. ASSERT_TRUE in a void helper ends only this helper on failure;
// the calling test goes on and fails later on the missing content.
void WriteBytes(const QString &Path, const QByteArray &Bytes, bool Executable = false)
{
    QDir().mkpath(QFileInfo(Path).absolutePath());
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Bytes);
    f.close();
    // Only the owner's execute bit is added; the other bits stay as the file was created.
    if (Executable)
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
}

// The permission bits of a file (-1 when it is missing).
int FileMode(const QString &Path)
{
    struct stat st;
    // Masks off the file type and keeps the permission, setuid, setgid and sticky bits: a regular
    // file with st_mode 0100700 gives 0700.
    return ::stat(QFile::encodeName(Path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Compares Text with the golden file Name; on a mismatch writes Name.new
// beside it (scripts/regen-agent-golden promotes them).
void ExpectGolden(const QString &Name, const QString &Text)
{
    // GOLDEN_DIR is a string literal from the build, pasted in front of the "/" by literal
    // concatenation.
    const QString path = QStringLiteral(GOLDEN_DIR "/") + Name;
    const QByteArray want = ReadAll(path);
    // A missing golden file reads as empty and so also mismatches, which writes a first candidate
    // Name.new.
    if (want != Text.toUtf8()) {
        QFile f(path + QStringLiteral(".new"));
        if (f.open(QIODevice::WriteOnly))
            f.write(Text.toUtf8());
    }
    // Compared as QString so a failure prints both texts readably, tagged with the golden file's
    // name.
    EXPECT_EQ(QString::fromUtf8(want), Text) << Name.toStdString();
}

// A folder standing in for the user's settings folder, with a blank and a
// quote in its name (both must survive the hook scripts' quoting).
class TLaunchFiles : public ::testing::Test
{
protected:
    // The global SettingsFolder is saved, then pointed into the temporary folder. Every path the
    // launch code derives from it lands there and disappears with FDir.
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FOldSettings = SettingsFolder;
        // The trailing slash matters: the code appends file names straight onto SettingsFolder.
        SettingsFolder = FDir.path() + QStringLiteral("/it's settings/");
        QDir().mkpath(SettingsFolder);
        // The log goes into the test folder, so the test can read what was logged.
        InitAgentLog(SettingsFolder + QStringLiteral("claudecode.log"));
        FOldPath = qgetenv("PATH");
        // HOOK_PROGRAM_DIR is put ahead of the old PATH for the test's duration.
        qputenv("PATH", QByteArray(HOOK_PROGRAM_DIR) + ':' + FOldPath);
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the log is closed before its folder setting is put
        // back.
        DoneAgentLog();
        SettingsFolder = FOldSettings;
        qputenv("PATH", FOldPath);
    }
    // Runs a written hook script with Input on stdin; its standard output.
    QByteArray RunScript(const QString &Script, const QByteArray &Input)
    {
        // The script is started with no arguments. Its stdin is written and then closed, so a
        // script reading to end of input does not block.
        QProcess p;
        p.start(Script, {});
        EXPECT_TRUE(p.waitForStarted(5000)) << Script.toStdString();
        p.write(Input);
        p.closeWriteChannel();
        // Limits of 5 s to start and 10 s to finish keep a hanging script from stalling the suite.
        // A non-zero exit code is reported but still returns the output.
        EXPECT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitCode(), 0);
        return p.readAllStandardOutput();
    }

    QTemporaryDir FDir;
    QString FOldSettings;
    QByteArray FOldPath;
};

} // namespace

// Shows QuotePromptArg's behaviour: outer blanks are trimmed and double quotes become single
// quotes. Backslashes and shell syntax are left as they are. With Keep, CR LF, CR and LF each
// become one LF; without it, each becomes a literal " \n ". A blank prompt gives an empty string.
TEST(AgentLaunch, QuotePromptArg)
{
    const struct
    {
        const char *Name;
        QString Prompt;
        bool Keep;
        QString Want;
    } rows[] = {
        {"double quotes become single", QStringLiteral(" say \"hi\" "), true, QStringLiteral("say 'hi'")},
        {"a trailing backslash stays one", QStringLiteral("C:\\dir\\"), true, QStringLiteral("C:\\dir\\")},
        {"shell text stays text", QStringLiteral("run $(rm -rf ~) and `id`"), true,
         QStringLiteral("run $(rm -rf ~) and `id`")},
        {"kept line breaks become LF", QStringLiteral("a\r\nb\rc\nd"), true, QStringLiteral("a\nb\nc\nd")},
        {"flattened line breaks", QStringLiteral("a\r\nb\rc\nd"), false, QStringLiteral("a \\n b \\n c \\n d")},
        {"CR LF is one break", QStringLiteral("a\r\n\r\nb"), false, QStringLiteral("a \\n  \\n b")},
        {"empty", QStringLiteral("   "), true, QString()},
    };
    for (const auto &r : rows)
        EXPECT_EQ(QuotePromptArg(r.Prompt, r.Keep), r.Want) << r.Name;
}

TEST(AgentLaunch, TomlQuote)
{
    const std::pair<QString, QString> rows[] = {
        {QString(), QStringLiteral("\"\"")},
        {QStringLiteral("http://127.0.0.1:4000/mcp"), QStringLiteral("\"http://127.0.0.1:4000/mcp\"")},
        {QStringLiteral("a\"b\\c"), QStringLiteral("\"a\\\"b\\\\c\"")},
        {QStringLiteral("\b\t\n\f\r"), QStringLiteral("\"\\b\\t\\n\\f\\r\"")},
        {QString(QChar(1)) + QChar(0x1f) + QChar(0x7f), QStringLiteral("\"\\u0001\\u001f\\u007f\"")},
        {QStringLiteral("caf\u00e9 \u2603"), QStringLiteral("\"caf\u00e9 \u2603\"")},
    };
    for (const auto &[in, want] : rows)
        EXPECT_EQ(TomlQuote(in), want) << in.toStdString();
}

// DefaultAgentPrompt returns a typed prompt, trimmed, whatever the action. Only a blank prompt
// falls back to the fixed text for actions 3 to 6; other action numbers such as 0 or 100 give an
// empty string.
TEST(AgentLaunch, DefaultAgentPrompt)
{
    const struct
    {
        QString Prompt;
        int Action;
        QString Want;
    } rows[] = {
        {QStringLiteral("  mine  "), 3, QStringLiteral("mine")},
        {QString(), 3, QStringLiteral("Check the code I have selected in the IDE for errors and problems.")},
        {QStringLiteral(" "), 4, QStringLiteral("Explain the code I have selected in the IDE.")},
        {QString(), 5, QStringLiteral("Simplify the code I have selected in the IDE.")},
        {QString(), 6, QStringLiteral("Add explanatory comments to the code I have selected in the IDE.")},
        {QString(), 0, QString()},
        {QString(), 100, QString()},
    };
    for (const auto &r : rows)
        EXPECT_EQ(DefaultAgentPrompt(r.Prompt, r.Action), r.Want) << r.Action;
}

// The permission mode comes before the prompt; missing files drop their
// options; the prompt is one argument, as typed (double quotes excepted).
TEST(AgentLaunch, ClaudeArguments)
{
    // The system prompt without a context file is used both as the argument and as the expected
    // value, so only its position is checked here.
    const QString sys = AgentSystemPrompt(QString());
    const struct
    {
        int Permission;
        QString Mcp, Settings, Prompt;
        // Permission 0 maps to plan, 1 to manual and 2 to acceptEdits; 7, outside these, also
        // gives manual. An empty Mcp or Settings drops its option pair, and an empty prompt adds
        // no final argument.
        QStringList Want;
    } rows[] = {
        {0, QString(), QString(), QString(),
         {QStringLiteral("--append-system-prompt"), sys, QStringLiteral("--permission-mode"), QStringLiteral("plan")}},
        {1, QStringLiteral("/s/mcp.json"), QString(), QString(),
         {QStringLiteral("--append-system-prompt"), sys, QStringLiteral("--mcp-config"), QStringLiteral("/s/mcp.json"),
          QStringLiteral("--permission-mode"), QStringLiteral("manual")}},
        {2, QStringLiteral("/s/mcp.json"), QStringLiteral("/s/set.json"), QStringLiteral("fix \"it\"\nnow\\"),
         {QStringLiteral("--append-system-prompt"), sys, QStringLiteral("--mcp-config"), QStringLiteral("/s/mcp.json"),
          QStringLiteral("--settings"), QStringLiteral("/s/set.json"), QStringLiteral("--permission-mode"),
          QStringLiteral("acceptEdits"), QStringLiteral("fix 'it'\nnow\\")}},
        {7, QString(), QString(), QStringLiteral("x"),
         {QStringLiteral("--append-system-prompt"), sys, QStringLiteral("--permission-mode"), QStringLiteral("manual"),
          QStringLiteral("x")}},
    };
    for (const auto &r : rows)
        EXPECT_EQ(AgentCliArguments(sys, r.Mcp, r.Settings, r.Permission, r.Prompt, true), r.Want) << r.Permission;
    // The system prompt names the context file when there is one.
    EXPECT_TRUE(AgentSystemPrompt(QStringLiteral("/s/ctx.md"))
                    .endsWith(QStringLiteral(" At the start of the session read the IDE launch context file "
                                             "'/s/ctx.md' - it lists the files open in the IDE, the current selection, "
                                             "project notes and user preferences. Honor it like project memory.")));
    EXPECT_TRUE(sys.endsWith(QStringLiteral("would-you-like-me-to style question.")));
}

TEST(AgentLaunch, CodexArguments)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("shot.PNG"));
    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    WriteBytes(png, "x");
    WriteBytes(text, "x");
    const QString missing = dir.filePath(QStringLiteral("gone.webp"));
    const QString work = QStringLiteral("/home/u/my project/");
    // Of the three files only the existing image goes to --image. The extension check ignores
    // letter case (shot.PNG); the text file and the missing .webp are dropped. The instructions
    // come last.
    const QStringList args = CodexArguments(work, QStringLiteral("http://127.0.0.1:4100/mcp"), {png, text, missing});
    const QStringList want = {
        QStringLiteral("--no-alt-screen"), QStringLiteral("-C"), work, QStringLiteral("-c"),
        QStringLiteral("mcp_servers.harrowmere_ide={url=\"http://127.0.0.1:4100/mcp\",env_http_headers={\"x-ide-auth\"="
                       "\"HARROWMERE_CODEX_IDE_TOKEN\"},startup_timeout_sec=30,tool_timeout_sec=3600,required=true}"),
        QStringLiteral("--image"), png, CodexInstructions()};
    EXPECT_EQ(args, want);
    // Files are listed after a blank line, one per CR LF line. With no files the prompt is
    // returned as given.
    EXPECT_EQ(CodexSessionPrompt(QStringLiteral("go"), {png, text}),
              QStringLiteral("go\r\n\r\nFiles attached by the user:\r\n") + png + QStringLiteral("\r\n") + text);
    EXPECT_EQ(CodexSessionPrompt(QStringLiteral("go"), {}), QStringLiteral("go"));
}

// Claude Code: ~/.local/bin first, then the PATH. Codex: CODEX_INSTALL_DIR
// (a folder without the program is passed over), ~/.local/bin, the PATH.
TEST(AgentLaunch, ProgramSearchOrder)
{
    // HOME, PATH and CODEX_INSTALL_DIR all point into the temporary folder, so programs installed
    // on the machine cannot be found. The install folder does not exist yet.
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString bin = dir.filePath(QStringLiteral("bin"));
    const QString install = dir.filePath(QStringLiteral("codex-install"));
    QDir().mkpath(home);
    TEnvVar h("HOME", home);
    TEnvVar p("PATH", QStringLiteral("/nonexistent:") + bin);
    TEnvVar c("CODEX_INSTALL_DIR", install);
    // Nothing is installed yet: the "/nonexistent" entry and the not-yet-created folders give
    // empty results.
    EXPECT_EQ(FindAgentCliExecutable(), QString());
    EXPECT_EQ(FindCodexExecutable(), QString());
    // A file that is not executable is no program.
    WriteBytes(bin + QStringLiteral("/claude"), "#!/bin/sh\n");
    // The file exists on the PATH but has no execute bit, so it is not a match.
    EXPECT_EQ(SearchPathFor(QStringLiteral("claude")), QString());
    WriteBytes(bin + QStringLiteral("/claude"), "#!/bin/sh\n", true);
    WriteBytes(bin + QStringLiteral("/codex"), "#!/bin/sh\n", true);
    EXPECT_EQ(FindAgentCliExecutable(), bin + QStringLiteral("/claude"));
    EXPECT_EQ(FindCodexExecutable(), bin + QStringLiteral("/codex"));
    WriteBytes(home + QStringLiteral("/.local/bin/claude"), "#!/bin/sh\n", true);
    WriteBytes(home + QStringLiteral("/.local/bin/codex"), "#!/bin/sh\n", true);
    // Once ~/.local/bin holds the programs, they win over the PATH copies that remain.
    EXPECT_EQ(FindAgentCliExecutable(), home + QStringLiteral("/.local/bin/claude"));
    EXPECT_EQ(FindCodexExecutable(), home + QStringLiteral("/.local/bin/codex"));
    WriteBytes(install + QStringLiteral("/codex"), "#!/bin/sh\n", true);
    // A CODEX_INSTALL_DIR folder holding codex comes before ~/.local/bin; before this write, the
    // empty folder was passed over.
    EXPECT_EQ(FindCodexExecutable(), install + QStringLiteral("/codex"));
    // Declared last, so it is destroyed first and puts back the PATH set by p, which is then
    // restored in turn.
    TEnvVar empty("PATH", QString());
    // With an empty PATH not even sh is found.
    EXPECT_EQ(SearchPathFor(QStringLiteral("sh")), QString());
}

TEST(AgentLaunch, FeaturesNeedATokenAndAnAllowedAccount)
{
    // Exactly two account names pass the gate; they are used by index only.
    const QStringList names = AgentAccountNames();
    ASSERT_EQ(names.size(), 2);
    // AccountToken and AccountUsername are globals, saved here and restored after the loop.
    const QString oldToken = AccountToken, oldUser = AccountUsername;
    const struct
    {
        QString Token, User;
        bool Want;
    } rows[] = {
        {QString(), names.at(0), false},
        {QStringLiteral("t"), names.at(0), true},
        {QStringLiteral("t"), QStringLiteral("  ") + names.at(1).toUpper() + QStringLiteral(" "), true},
        {QStringLiteral("t"), QStringLiteral("someone@example.com"), false},
        {QStringLiteral("t"), QString(), false},
    };
    for (const auto &r : rows) {
        AccountToken = r.Token;
        AccountUsername = r.User;
        // Each row sets both globals before AgentFeaturesEnabled reads them; no token, an empty
        // user or an unlisted user all turn the features off.
        EXPECT_EQ(AgentFeaturesEnabled(), r.Want) << r.User.toStdString();
    }
    AccountToken = oldToken;
    AccountUsername = oldUser;
}

TEST(AgentLaunch, ModelListEntries)
{
    // Entries are CR LF separated lines. Adding appends a line, and adding an entry that is
    // already present returns false and changes nothing.
    QString list = QStringLiteral("OpenAI GPT Luna\r\nClaude Haiku");
    EXPECT_TRUE(AddModelEntry(list, QStringLiteral("Claude Code")));
    EXPECT_FALSE(AddModelEntry(list, QStringLiteral("Claude Code")));
    EXPECT_TRUE(AddModelEntry(list, QStringLiteral("OpenAI Codex")));
    EXPECT_EQ(list, QStringLiteral("OpenAI GPT Luna\r\nClaude Haiku\r\nClaude Code\r\nOpenAI Codex"));
    // Only whole lines go.
    QString other = QStringLiteral("A\r\nClaude Codex\r\nClaude Code");
    // "Claude Codex" contains the removed text but is not that whole line, so it stays. The
    // trailing entry goes together with its preceding CR LF.
    EXPECT_TRUE(RemoveModelEntry(other, QStringLiteral("Claude Code")));
    EXPECT_EQ(other, QStringLiteral("A\r\nClaude Codex"));
    EXPECT_TRUE(RemoveModelEntry(list, QStringLiteral("Claude Code")));
    // Removing an absent entry returns false.
    EXPECT_FALSE(RemoveModelEntry(list, QStringLiteral("Claude Code")));
    EXPECT_EQ(list, QStringLiteral("OpenAI GPT Luna\r\nClaude Haiku\r\nOpenAI Codex"));
}

TEST(AgentLaunch, InstallerRunsTheAddressAsAnArgument)
{
    // The URL is never part of the script text: sh receives it as $1, with "sh" as $0. Characters
    // such as &, ? and ' in it are therefore not parsed by the shell.
    EXPECT_EQ(InstallerArguments(QStringLiteral("https://x.example/i.sh?a=1&b='2'")),
              (QStringList{QStringLiteral("-c"), QStringLiteral("curl -fsSL \"$1\" | sh"), QStringLiteral("sh"),
                           QStringLiteral("https://x.example/i.sh?a=1&b='2'")}));
    EXPECT_TRUE(ClaudeCodeInstallerUrl().startsWith(QStringLiteral("https://")));
    EXPECT_TRUE(ClaudeCodeProductUrl().endsWith(QStringLiteral("/claude-code")));
    EXPECT_TRUE(CodexInstallerUrl().startsWith(QStringLiteral("https://")));
    // DisplayCommandLine single-quotes the argument holding blanks and quotes and leaves the plain
    // URL bare.
    EXPECT_EQ(DisplayCommandLine(QStringLiteral("sh"), InstallerArguments(QStringLiteral("https://x.example/i.sh"))),
              QStringLiteral("sh -c 'curl -fsSL \"$1\" | sh' sh https://x.example/i.sh"));
}

// The settings, configuration and scripts for fixed paths, as golden files.
TEST(AgentLaunch, LaunchFileTexts)
{
    // Fixed paths and a fixed token make every text deterministic, so they can be compared byte
    // for byte with the golden files.
    const QString dir = QStringLiteral("/home/u/.local/share/Harrowmere/Vellumo/settings/");
    ExpectGolden(QStringLiteral("settings-dark.json"),
                 AgentSettingsJson(dir + QStringLiteral("claudecode_hook.sh"), dir + QStringLiteral("claudecode_posthook.sh"),
                                   true, dir + QStringLiteral("claudecode_context.md"), AgentMcpServerName(QStringLiteral("Vellumo"))));
    ExpectGolden(QStringLiteral("settings-light.json"),
                 AgentSettingsJson(dir + QStringLiteral("claudecode_hook.sh"), dir + QStringLiteral("claudecode_posthook.sh"),
                                   false, dir + QStringLiteral("claudecode_context.md"), QStringLiteral("vellumo-ide")));
    ExpectGolden(QStringLiteral("mcp.json"),
                 AgentMcpConfigJson(QStringLiteral("vellumo-ide"), 41234, QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E")));
    ExpectGolden(QStringLiteral("hook.sh"), PreHookScriptText(QStringLiteral("Vellumo 2025"), QStringLiteral("/opt/v/vellumo-agent-hook")));
    // The hook program path holds a single quote, so the golden post-hook script pins down how
    // such a path is quoted.
    ExpectGolden(QStringLiteral("posthook.sh"),
                 PostHookScriptText(QStringLiteral("Vellumo 2025"), QStringLiteral("/opt/v's/vellumo-agent-hook"),
                                    dir + QStringLiteral("claudecode_editnote.txt")));
    // The server name is the title lower-cased with blanks removed plus "-ide".
    EXPECT_EQ(AgentMcpServerName(QStringLiteral("Vellumo Pro X")), QStringLiteral("vellumoprox-ide"));
}

// Written files: the scripts 0700, the MCP configuration 0600 with its token
// kept out of the log; a note left behind is gone; the scripts run the hook
// program from a folder whose name needs quoting.
TEST_F(TLaunchFiles, WrittenFilesRunAndKeepTheirSecrets)
{
    // A stale note is planted first; writing the hook scripts must delete it.
    WriteBytes(EditNoteFile(), "stale note");
    // false selects the light theme, checked below through the settings text.
    const QString settings = WriteAgentHookScripts(QStringLiteral("Vellumo 2025"), false);
    ASSERT_EQ(settings, AgentSettingsFile());
    EXPECT_FALSE(QFileInfo::exists(EditNoteFile()));
    for (const QString &script : {PreHookScriptFile(), PostHookScriptFile()})
        EXPECT_EQ(FileMode(script), 0700) << script.toStdString();
    EXPECT_TRUE(ReadAll(settings).contains("\"theme\":\"light\""));
    // The agent runs the settings' hook command through the shell: it names
    // the script, quoted, and the script answers.
    const QJsonObject hooks = QJsonDocument::fromJson(ReadAll(settings)).object().value(QStringLiteral("hooks")).toObject();
    // The command is taken from hooks.PreToolUse[0].hooks[0].command and must equal HookCommand
    // for the script's path.
    const QString preCommand = hooks.value(QStringLiteral("PreToolUse"))[0][QStringLiteral("hooks")][0]
                                   [QStringLiteral("command")].toString();
    EXPECT_EQ(preCommand, HookCommand(PreHookScriptFile()));
    QProcess shell;
    // Running the command through sh -c checks that the quoting survives the blank and the quote
    // in the settings folder's name.
    shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), preCommand});
    ASSERT_TRUE(shell.waitForStarted(5000));
    // perl with separate -p and -i is one of the in-place edits the pre-hook denies.
    shell.write(R"({"tool_name":"Bash","tool_input":{"command":"perl -p -i -e 's/a/b/' x"}})");
    shell.closeWriteChannel();
    ASSERT_TRUE(shell.waitForFinished(10000));
    EXPECT_TRUE(shell.readAllStandardOutput().contains("\"permissionDecision\":\"deny\""));

    // The pre-hook denies sed -i and lets sed -n pass.
    const QByteArray deny =
        RunScript(PreHookScriptFile(), R"({"tool_name":"Bash","tool_input":{"command":"sed -i 's/a/b/' x.txt"}})");
    EXPECT_TRUE(deny.contains("\"permissionDecision\":\"deny\"")) << deny.constData();
    // An allowed command gives no output at all, not an allow answer.
    EXPECT_EQ(RunScript(PreHookScriptFile(), R"({"tool_name":"Bash","tool_input":{"command":"sed -n 1,5p x.txt"}})"),
              QByteArray());
    // The post-hook prints the note once and deletes it.
    WriteBytes(EditNoteFile(), "The user changed line 3.\n");
    // The note's trailing newline reaches additionalContext escaped as \n. The answer itself ends
    // with a newline.
    EXPECT_EQ(RunScript(PostHookScriptFile(), "{}"),
              QByteArray(R"({"hookSpecificOutput":{"hookEventName":"PostToolUse","additionalContext":"The user changed line 3.\n"}})"
                         "\n"));
    EXPECT_FALSE(QFileInfo::exists(EditNoteFile()));
    // The first run deleted the note, so a second run prints nothing.
    EXPECT_EQ(RunScript(PostHookScriptFile(), "{}"), QByteArray());

    // Port 0 writes no configuration and returns an empty path.
    EXPECT_EQ(WriteAgentMcpConfigFile(0, QStringLiteral("T")), QString());
    const QString token = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");
    // The token is the same fixed value the golden mcp.json uses.
    const QString mcp = WriteAgentMcpConfigFile(41234, token);
    ASSERT_EQ(mcp, AgentMcpConfigFile());
    EXPECT_EQ(FileMode(mcp), 0600);
    EXPECT_TRUE(ReadAll(mcp).contains(token.toUtf8()));
    // The log must record both writes, with the auth header shown as *** and the raw token absent.
    const QByteArray log = ReadAll(SettingsFolder + QStringLiteral("claudecode.log"));
    EXPECT_TRUE(log.contains("mcp-config written: ")) << log.constData();
    EXPECT_TRUE(log.contains("\"x-ide-auth\":\"***\""));
    EXPECT_FALSE(log.contains(token.toUtf8()));
    EXPECT_TRUE(log.contains("settings file written: "));
}

// The hook program's decisions: in-place edits with sed, awk, gawk and perl
// (any letter case) are denied; reading commands, other tools and input
// that is not JSON pass silently.
TEST(AgentHook, PreToolUseDecisions)
{
    // Each pair is a command and whether it must be denied; the cases cover option order, upper
    // case, a .exe suffix, --in-place=, gawk and reading-only commands.
    const std::pair<const char *, bool> commands[] = {
        {"sed -i 's/a/b/' f", true},
        {"sed -E -i.bak 's/a/b/' f", true},
        {"sed -E -i 's/a/b/' f", true},
        {"SED -I s/a/b/ f", true},
        {"sed.exe -i s/a/b/ f", true},
        {"sed --in-place=.bak 's/a/b/' f", true},
        {"sed -n 1,5p f", false},
        {"sed 's/a/b/' f > g", false},
        {"awk -i inplace '{print}' f", true},
        {"gawk -i inplace '{print}' f", true},
        {"awk '{print}' f", false},
        {"perl -pi -e 's/a/b/' f", false},
        {"perl -p -i -e 's/a/b/' f", true},
        {"perl -i.bak -pe 's/a/b/' f", false},
        {"perl -e 'print 1'", false},
        {"grep -i sed f", false},
    };
    for (const auto &[command, denied] : commands) {
        EXPECT_EQ(IsInPlaceEditCommand(command), denied) << command;
        const std::string input =
            std::string(R"({"tool_name":"Bash","tool_input":{"command":)") + "\"" + command + "\"}}";
        // The quotes inside the commands above are single quotes: valid JSON.
        EXPECT_EQ(!PreToolUseAnswer(input).empty(), denied) << command;
    }
    // Only the Bash tool is examined: the same sed -i under Edit passes. So do a Bash call without
    // a command, text that is not JSON and empty input.
    EXPECT_EQ(PreToolUseAnswer(R"({"tool_name":"Edit","tool_input":{"command":"sed -i x f"}})"), "");
    EXPECT_EQ(PreToolUseAnswer(R"({"tool_name":"Bash","tool_input":{}})"), "");
    EXPECT_EQ(PreToolUseAnswer("not json"), "");
    EXPECT_EQ(PreToolUseAnswer(""), "");
    EXPECT_EQ(PreToolUseAnswer(R"({"tool_name":"Bash","tool_input":{"command":"sed -i x f"}})"),
              R"({"hookSpecificOutput":{"hookEventName":"PreToolUse","permissionDecision":"deny","permissionDecisionReason":"In-place shell file editing (sed -i / awk inplace / perl -i) is disabled in this IDE session because it bypasses the IDE. Use the dedicated Edit or Write tools instead."}})");
}

TEST(AgentHook, PostToolUseNote)
{
    // The note path does not exist yet, so the first answer is empty.
    QTemporaryDir dir;
    const QString note = dir.filePath(QStringLiteral("note.txt"));
    EXPECT_EQ(PostToolUseAnswer(note.toStdString()), "");
    // A byte-order mark goes; quotes and line breaks are escaped.
    WriteBytes(note, "\xEF\xBB\xBFSaid \"no\"\r\nthen \xC3\xA9");
    EXPECT_EQ(PostToolUseAnswer(note.toStdString()),
              "{\"hookSpecificOutput\":{\"hookEventName\":\"PostToolUse\",\"additionalContext\":\"Said "
              "\\\"no\\\"\\r\\nthen \xC3\xA9\"}}");
    // Reading the note deletes it.
    EXPECT_FALSE(QFileInfo::exists(note));
    // An empty note is deleted and says nothing.
    WriteBytes(note, "");
    EXPECT_EQ(PostToolUseAnswer(note.toStdString()), "");
    EXPECT_FALSE(QFileInfo::exists(note));
}

// Without the terminal page the agent gets a terminal window; its variables
// reach the child only, never this program's environment.
TEST(AgentLaunch, TerminalWindowGetsTheVariablesOnly)
{
    // A fake x-terminal-emulator in a temporary folder records its arguments, environment and
    // working folder into record.argv, .env and .pwd. The record path is put inside single quotes
    // in the script text.
    QTemporaryDir dir;
    const QString record = dir.filePath(QStringLiteral("record"));
    WriteBytes(dir.filePath(QStringLiteral("x-terminal-emulator")),
               QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.argv'\nenv > '%1.env'\npwd > '%1.pwd'\n")
                   .arg(record)
                   .toUtf8(),
               true);
    // The fake terminal's folder comes first on the PATH, with /usr/bin and /bin kept for env, pwd
    // and printf.
    TEnvVar p("PATH", dir.path() + QStringLiteral(":/usr/bin:/bin"));
    // VELLUMO_REMOVED_VAR is set in this process; the profile gives it an empty value, and the
    // child must not see it at all.
    TEnvVar removed("VELLUMO_REMOVED_VAR", QStringLiteral("here"));
    TTerminalProfile prof;
    prof.Title = QStringLiteral("Claude Code");
    prof.Program = QStringLiteral("/opt/agent");
    prof.Arguments = {QStringLiteral("--x"), QStringLiteral("two words $(id)")};
    prof.WorkDir = dir.path();
    prof.EnvNames = {QStringLiteral("CLAUDE_CODE_SSE_PORT"), QStringLiteral("VELLUMO_REMOVED_VAR")};
    // EnvValues pair with EnvNames by position.
    prof.EnvValues = {QStringLiteral("41000"), QString()};
    QString error;
    ASSERT_TRUE(LaunchInConsoleWindow(prof, error)) << error.toStdString();
    // The fake terminal starts in the background. .pwd is written last, so the loop polls for it
    // up to 200 times 20 ms, and a further 50 ms follows.
    for (int i = 0; i < 200 && !QFileInfo::exists(record + QStringLiteral(".pwd")); ++i)
        QThread::msleep(20);
    QThread::msleep(50);
    // Each argument arrives as a separate argv entry after -T title and -e. "two words $(id)"
    // stays one argument, unexpanded.
    EXPECT_EQ(ReadAll(record + QStringLiteral(".argv")),
              QByteArray("-T\nClaude Code\n-e\n/opt/agent\n--x\ntwo words $(id)\n"));
    const QByteArray env = ReadAll(record + QStringLiteral(".env"));
    // The variable may be the first line of env's output or any later one.
    EXPECT_TRUE(env.contains("\nCLAUDE_CODE_SSE_PORT=41000\n") || env.startsWith("CLAUDE_CODE_SSE_PORT=41000\n"));
    EXPECT_FALSE(env.contains("VELLUMO_REMOVED_VAR"));
    // Compared with the canonical path, since pwd prints the resolved folder even when the
    // temporary path runs through a symbolic link.
    EXPECT_EQ(ReadAll(record + QStringLiteral(".pwd")).trimmed(), QDir(dir.path()).canonicalPath().toUtf8());
    // The variables were given to the child only: this process still lacks CLAUDE_CODE_SSE_PORT
    // and keeps VELLUMO_REMOVED_VAR.
    EXPECT_FALSE(qEnvironmentVariableIsSet("CLAUDE_CODE_SSE_PORT"));
    EXPECT_EQ(qEnvironmentVariable("VELLUMO_REMOVED_VAR"), QStringLiteral("here"));
    // No terminal program: an error, nothing started.
    TEnvVar none("PATH", dir.path() + QStringLiteral("/none"));
    EXPECT_FALSE(LaunchInConsoleWindow(prof, error));
    EXPECT_FALSE(error.isEmpty());
}
