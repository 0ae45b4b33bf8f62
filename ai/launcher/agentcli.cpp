/*
 * Builds everything needed to start the coding-agent command-line programs: where their
 * executables and the hook helper are found, the argument vectors and prompt texts passed to them,
 * and the settings, hook-script and MCP files written into the settings folder before a launch.
 * The text builders are pure functions. WriteAgentHookScripts and WriteAgentMcpConfigFile compose
 * them and send every write through WriteAgentFile, which replaces a file in one step and logs
 * failures. The settings JSON names the hook-script paths and the launch context path, so the
 * scripts are written before it. LaunchInConsoleWindow runs a prepared profile, detached, in a
 * terminal window with its own environment overrides.
 */
#include "agentcli.h"

#include "agentlog.h"
#include "constants.h"
#include "datafile.h"
#include "programfolder.h"
#include "startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSaveFile>
#include <QStandardPaths>

#include <nlohmann/json.hpp>

namespace {

using TOrderedJson = nlohmann::ordered_json;

// Reads Key from the "Agents" section of product.dat in the program data folder. A missing file,
// or any std::exception thrown while reading it, falls back to Default, so callers always get a
// value.
QString ProductValue(const QString &Key, const QString &Default)
{
    const QString path = ProgramDataFolder() + QStringLiteral("/product.dat");
    if (!QFileInfo(path).isFile())
        return Default;
    try {
        const TMemDataFile file(path);
        return file.ReadString(QStringLiteral("Agents"), Key, Default);
    } catch (const std::exception &) {
        return Default;
    }
}

QString Home() { return QDir::homePath(); }

// Directories fail isFile, so a folder named like the program on the PATH is skipped even when its
// execute bit is set.
bool IsExecutableFile(const QString &Path)
{
    const QFileInfo fi(Path);
    return fi.isFile() && fi.isExecutable();
}

std::string Utf8(const QString &S) { return S.toStdString(); }

// dump() without an indent gives compact one-line JSON, and ordered_json keeps keys in insertion
// order.
QString FromJson(const TOrderedJson &J) { return QString::fromStdString(J.dump()); }

// Wraps S in single quotes for sh. Each embedded quote becomes close-quote, escaped quote, reopen,
// so it's becomes 'it'\''s'. Inside single quotes sh expands nothing, so $ and backticks stay
// literal.
QString SingleQuoted(const QString &S)
{
    QString out = S;
    out.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + out + u'\'';
}

} // namespace

// ---- addresses -----------------------------------------------------------------

QString ClaudeCodeInstallerUrl()
{
    return ProductValue(QStringLiteral("ClaudeCodeInstaller"), QStringLiteral("https://claude.ai/install.sh"));
}

QString ClaudeCodeProductUrl()
{
    return ProductValue(QStringLiteral("ClaudeCodeProductPage"), QStringLiteral("https://www.anthropic.com/claude-code"));
}

// The default is empty, so without an entry in product.dat there is no installer address.
QString CodexInstallerUrl() { return ProductValue(QStringLiteral("CodexInstaller"), QString()); }

QStringList InstallerArguments(const QString &Url)
{
    // The script text is fixed. sh takes "sh" as $0 and Url as $1, and "$1" is double-quoted, so
    // an address with blanks or shell characters reaches curl as one word and is never parsed as
    // script. With -f, curl fails on an HTTP error instead of piping an error page into sh.
    return {QStringLiteral("-c"), QStringLiteral("curl -fsSL \"$1\" | sh"), QStringLiteral("sh"), Url};
}

// ---- files ------

bool WriteAgentFile(const QString &Path, const QString &Text, QFileDevice::Permissions Permissions)
{
    // QSaveFile writes to a temporary file and replaces Path only on commit, so a failed write
    // leaves the old file intact.
    QSaveFile f(Path);
    if (!f.open(QIODevice::WriteOnly)) {
        AgentLog(QStringLiteral("write FAILED: ") + Path + QStringLiteral(": ") + f.errorString());
        return false;
    }
    // The mode is set on the still-empty temporary file, so content such as a token never exists
    // with looser rights. An empty Permissions value, the default, leaves the mode untouched.
    if (Permissions && !f.setPermissions(Permissions)) {
        AgentLog(QStringLiteral("write FAILED: ") + Path + QStringLiteral(": cannot set its mode"));
        // Discards the temporary file so that Path is not changed.
        f.cancelWriting();
        return false;
    }
    f.write(Text.toUtf8());
    // Path is replaced here; a commit failure is logged with the error string, like an open
    // failure.
    if (!f.commit()) {
        AgentLog(QStringLiteral("write FAILED: ") + Path + QStringLiteral(": ") + f.errorString());
        return false;
    }
    return true;
}

// ---- programs ------------------------------------------------------------------

QString SearchPathFor(const QString &Name)
{
    const QString path = qEnvironmentVariable("PATH");
    if (path.isEmpty() || Name.isEmpty())
        return QString();
    // Entries are split on ':' and empty entries are skipped. A relative entry is resolved against
    // the current directory, so PATH "/usr/bin::bin" checks /usr/bin/Name and then <cwd>/bin/Name.
    // The first executable hit wins, so PATH order decides.
    for (const QString &dir : path.split(u':', Qt::SkipEmptyParts)) {
        const QString candidate = QDir(dir).absoluteFilePath(Name);
        if (IsExecutableFile(candidate))
            return candidate;
    }
    return QString();
}

QString FindAgentCliExecutable()
{
    // The per-user install location is checked before the PATH, so a copy there wins over any
    // other one on the PATH.
    const QString local = Home() + QStringLiteral("/.local/bin/claude");
    if (IsExecutableFile(local))
        return local;
    return SearchPathFor(QStringLiteral("claude"));
}

QString FindCodexExecutable()
{
    // An install directory set in the environment is tried first. If it has no executable codex,
    // the search falls through to the other places instead of failing.
    const QString dir = qEnvironmentVariable("CODEX_INSTALL_DIR");
    if (!dir.isEmpty()) {
        const QString p = QDir(dir).absoluteFilePath(QStringLiteral("codex"));
        if (IsExecutableFile(p))
            return p;
    }
    const QString local = Home() + QStringLiteral("/.local/bin/codex");
    if (IsExecutableFile(local))
        return local;
    return SearchPathFor(QStringLiteral("codex"));
}

QString AgentHookProgram()
{
    const QString name = QStringLiteral("vellumo-agent-hook");
    // applicationDirPath needs an existing application object; without one only the PATH is
    // searched.
    if (QCoreApplication::instance()) {
        const QString beside = QCoreApplication::applicationDirPath() + u'/' + name;
        if (IsExecutableFile(beside))
            return beside;
    }
    return SearchPathFor(name);
}

// ---- texts -----------------------------------------------------------------------

QString DefaultAgentPrompt(const QString &Prompt, int Action)
{
    // Trimming first means a prompt of only blanks counts as empty and gets the action's text.
    const QString p = Prompt.trimmed();
    if (!p.isEmpty())
        return p;
    // Only actions 3 to 6 have built-in texts. Any other action with an empty prompt gives an
    // empty string, which AgentCliArguments then leaves out.
    switch (Action) {
    case 3: return QStringLiteral("Check the code I have selected in the IDE for errors and problems.");
    case 4: return QStringLiteral("Explain the code I have selected in the IDE.");
    case 5: return QStringLiteral("Simplify the code I have selected in the IDE.");
    case 6: return QStringLiteral("Add explanatory comments to the code I have selected in the IDE.");
    default: return QString();
    }
}

QString QuotePromptArg(const QString &Prompt, bool KeepLineBreaks)
{
    QString s = Prompt.trimmed();
    // Example: say "hi" becomes say 'hi'.
    s.replace(u'"', u'\'');
    if (KeepLineBreaks) {
        // CR LF is replaced before a lone CR, so each break becomes exactly one LF: "a\r\nb\rc"
        // gives "a\nb\nc".
        s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        s.replace(u'\r', u'\n');
    } else {
        // Without KeepLineBreaks the argument becomes one line. CR LF is replaced first so it
        // gives one separator, not two: "a\r\nb" becomes "a \n b", with a literal backslash and n.
        const QString sep = QStringLiteral(" \\n ");
        s.replace(QStringLiteral("\r\n"), sep);
        s.replace(QStringLiteral("\r"), sep);
        s.replace(QStringLiteral("\n"), sep);
    }
    return s;
}

QString TomlQuote(const QString &S)
{
    QString out = QStringLiteral("\"");
    // Each UTF-16 code unit is handled on its own; surrogate halves are above 127 and are copied
    // unchanged.
    for (const QChar ch : S) {
        const char16_t c = ch.unicode();
        switch (c) {
        case u'\b': out += QStringLiteral("\\b"); break;
        case u'\t': out += QStringLiteral("\\t"); break;
        case u'\n': out += QStringLiteral("\\n"); break;
        case u'\f': out += QStringLiteral("\\f"); break;
        case u'\r': out += QStringLiteral("\\r"); break;
        case u'"': out += QStringLiteral("\\\""); break;
        case u'\\': out += QStringLiteral("\\\\"); break;
        default:
            if (c < 32 || c == 127)
                out += QStringLiteral("\\u%1").arg(int(c), 4, 16, QLatin1Char('0'));
            else
                out += ch;
        }
    }
    return out + u'"';
}

QString DisplayCommandLine(const QString &Program, const QStringList &Arguments)
{
    // An empty argument is shown explicitly as '' so it stays visible in the displayed line.
    QStringList parts{QuoteIfNeeded(Program)};
    for (const QString &a : Arguments)
        parts << (a.isEmpty() ? QStringLiteral("''") : QuoteIfNeeded(a));
    return parts.join(u' ');
}

QString AgentSystemPrompt(const QString &ContextFile)
{
    QString s = QStringLiteral(
        "Always prefer your dedicated tools over the shell: Read for reading files, Edit/Write for editing, Glob for "
        "finding/listing files, Grep for searching content. Use shell commands only for what those tools cannot do "
        "(builds, tests, package managers, running programs) - never to read, edit, list or search files (no sed, "
        "awk, grep, find, cat, dir or echo redirection). In general run the plainest command that does the job: no "
        "pipelines, combined one-liners or PowerShell cmdlet constructs where a short simple command exists, even at "
        "some cost in efficiency or output precision. The user reads every command in a narrow terminal - short "
        "readable commands over clever ones. When you end a reply by offering choices, options or a decision, list "
        "each option at the very end, each on its own line, wrapped in markdown inline code, in the exact format "
        "`[\U0001F4AC option text]` (one space after the symbol). The IDE renders these as clickable button-like "
        "quick replies that send the option text back verbatim as the next user message - so make each option text "
        "self-explanatory on its own (e.g. `[\U0001F4AC Yes, apply the fix]` or `[\U0001F4AC Skip this file]`, not "
        "just a bare number or word that only makes sense next to your question). Keep each under 6 words, offer at "
        "most 6, and include them whenever you ask a would-you-like-me-to style question.");
    if (!ContextFile.isEmpty())
        s += QStringLiteral(" At the start of the session read the IDE launch context file '") + ContextFile +
             QStringLiteral("' - it lists the files open in the IDE, the current selection, ") +
             QStringLiteral("project notes and user preferences. Honor it like project memory.");
    return s;
}

QString AgentPermissionMode(int WritePermission)
{
    // Value 1, like any value other than 0 and 2, gives "manual".
    switch (WritePermission) {
    case 0: return QStringLiteral("plan");
    case 2: return QStringLiteral("acceptEdits");
    default: return QStringLiteral("manual");
    }
}

QStringList AgentCliArguments(const QString &SystemPrompt, const QString &McpConfig, const QString &Settings,
                              int WritePermission, const QString &Prompt, bool KeepLineBreaks)
{
    // All options come first; the prompt, when present, is the only positional argument and comes
    // last.
    QStringList args{QStringLiteral("--append-system-prompt"), SystemPrompt};
    if (!McpConfig.isEmpty())
        args << QStringLiteral("--mcp-config") << McpConfig;
    if (!Settings.isEmpty())
        args << QStringLiteral("--settings") << Settings;
    args << QStringLiteral("--permission-mode") << AgentPermissionMode(WritePermission);
    // An empty prompt adds nothing, so the agent starts without an initial request.
    if (!Prompt.isEmpty())
        args << QuotePromptArg(Prompt, KeepLineBreaks);
    return args;
}

QString CodexInstructions()
{
    return QStringLiteral("You are running inside ") + ApplicationTitle() + QStringLiteral(". ") +
           QStringLiteral("First call the harrowmere_ide getLaunchContext tool and carry out the ") +
           QStringLiteral("user request it contains. It includes the project, initial selection ") +
           QStringLiteral("and user preferences. If no task is supplied, briefly say you are ready. ") +
           QStringLiteral("Use getCurrentSelection for subsequent references to selected code, ") +
           QStringLiteral("readDocument to read live editor buffers, and getDiagnostics for IDE errors. ") +
           QStringLiteral("Use openDiff for proposed file changes: it shows an editable approval ") +
           QStringLiteral("dialog and SAVES the accepted content itself. Do not write it again. ") +
           QStringLiteral("Respect rejections and user modifications. Never overwrite unsaved ") +
           QStringLiteral("editor changes with a disk-only version. Use absolute paths in IDE tools. ") +
           QStringLiteral("Native Codex commands retain their own permissions and approvals.");
}

QString CodexConfigOverride(const QString &ServerUrl)
{
    // A TOML inline table for -c. The URL goes through TomlQuote, and the header value is only the
    // environment variable's name, so the token itself never appears in the argument list.
    return QStringLiteral("mcp_servers.harrowmere_ide={url=") + TomlQuote(ServerUrl) +
           QStringLiteral(",env_http_headers={\"x-ide-auth\"=\"") + QString::fromUtf16(CodexTokenVariable) +
           QStringLiteral("\"}") + QStringLiteral(",startup_timeout_sec=30,tool_timeout_sec=3600,required=true}");
}

QStringList CodexArguments(const QString &WorkDir, const QString &ServerUrl, const QStringList &Files)
{
    QStringList args{QStringLiteral("--no-alt-screen"), QStringLiteral("-C"), WorkDir, QStringLiteral("-c"),
                     CodexConfigOverride(ServerUrl)};
    // The suffix is compared in lower case, so a.PNG is attached. Missing files and other suffixes
    // get no --image, though CodexSessionPrompt still lists every file.
    static const QStringList images = {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                       QStringLiteral("webp")};
    for (const QString &f : Files) {
        const QFileInfo fi(f);
        if (fi.isFile() && images.contains(fi.suffix().toLower()))
            args << QStringLiteral("--image") << f;
    }
    // The instructions are the last, positional argument, after all options.
    args << CodexInstructions();
    return args;
}

QString CodexSessionPrompt(const QString &Prompt, const QStringList &Files)
{
    // Example: Prompt "Fix it" with the one file /tmp/a.png gives "Fix it", a blank line, the
    // heading, then /tmp/a.png, each break a CR LF. Files are listed as given, whether or not they
    // exist.
    QString s = Prompt;
    if (!Files.isEmpty()) {
        s += QStringLiteral("\r\n\r\nFiles attached by the user:");
        for (const QString &f : Files)
            s += QStringLiteral("\r\n") + f;
    }
    return s;
}

// ---- the model list --------------------------------------------------------------

bool AddModelEntry(QString &List, const QString &Model)
{
    // The duplicate check compares whole lines. Example: List "A\r\nB" with Model "C" becomes
    // "A\r\nB\r\nC"; with Model "B" it stays unchanged and false is returned. An empty List with
    // Model "C" gives "\r\nC".
    const QStringList lines = List.split(QStringLiteral("\r\n"));
    if (lines.contains(Model))
        return false;
    List += QStringLiteral("\r\n") + Model;
    return true;
}

bool RemoveModelEntry(QString &List, const QString &Model)
{
    const QString entry = QStringLiteral("\r\n") + Model;
    // Only whole lines: "\r\nClaude Code" in "\r\nClaude Codex" stays.
    bool changed = false;
    qsizetype at = 0;
    // at is not advanced after a removal, so a copy that shifts into the same offset is found
    // again. "A\r\nX\r\nB\r\nX" with Model X becomes "A\r\nB". A match on the first line has no
    // leading CR LF, so it stays.
    while ((at = List.indexOf(entry, at)) >= 0) {
        const qsizetype end = at + entry.size();
        // A match counts only when the string ends after it or the next line's CR follows.
        if (end == List.size() || List.at(end) == u'\r') {
            List.remove(at, entry.size());
            changed = true;
        } else {
            at = end;
        }
    }
    return changed;
}

// ---- launch files ----------------------------------------------------------------

QString LaunchContextFile() { return SettingsFolder + QStringLiteral("claudecode_context.md"); }
QString PreHookScriptFile() { return SettingsFolder + QStringLiteral("claudecode_hook.sh"); }
QString PostHookScriptFile() { return SettingsFolder + QStringLiteral("claudecode_posthook.sh"); }
QString AgentSettingsFile() { return SettingsFolder + QStringLiteral("claudecode_settings.json"); }
QString AgentMcpConfigFile() { return SettingsFolder + QStringLiteral("claudecode_mcp.json"); }

QString PreHookScriptText(const QString &AppTitle, const QString &HookProgram)
{
    // LF line ends only. exec replaces sh with the helper, so the helper's output and exit code
    // are the hook's. SingleQuoted keeps a path with blanks as one word.
    return QStringLiteral("#!/bin/sh\n# Claude Code PreToolUse hook, generated by ") + AppTitle +
           QStringLiteral(".\n# Denies in-place shell file editing so edits go through the IDE-aware tools.\n") +
           QStringLiteral("exec ") + SingleQuoted(HookProgram) + QStringLiteral(" pre\n");
}

QString PostHookScriptText(const QString &AppTitle, const QString &HookProgram, const QString &NoteFile)
{
    // The note file's path is a second argument, single-quoted for the same reason.
    return QStringLiteral("#!/bin/sh\n# Claude Code PostToolUse hook, generated by ") + AppTitle +
           QStringLiteral(".\n# Feeds IDE diff-dialog outcomes back to the model as additionalContext.\n") +
           QStringLiteral("exec ") + SingleQuoted(HookProgram) + QStringLiteral(" post ") + SingleQuoted(NoteFile) +
           u'\n';
}

// The command is the quoted script path alone, so the settings file runs the script, which in turn
// runs the helper.
QString HookCommand(const QString &Script) { return SingleQuoted(Script); }

QString AgentSettingsJson(const QString &PreHookScript, const QString &PostHookScript, bool Dark,
                          const QString &ContextFile, const QString &ServerName)
{
    // Builds one matcher entry holding a single command hook that runs the quoted script.
    auto hookList = [](const char *Matcher, const QString &Script) {
        TOrderedJson hook = TOrderedJson::object();
        hook["type"] = "command";
        hook["command"] = Utf8(HookCommand(Script));
        TOrderedJson entry = TOrderedJson::object();
        entry["matcher"] = Matcher;
        entry["hooks"] = TOrderedJson::array({hook});
        return TOrderedJson::array({entry});
    };
    TOrderedJson root = TOrderedJson::object();
    root["hooks"]["PreToolUse"] = hookList("Bash", PreHookScript);
    // The post hook matches only the file-editing tools, and the pre hook only the shell tool.
    root["hooks"]["PostToolUse"] = hookList("Edit|Write|MultiEdit", PostHookScript);
    root["theme"] = Dark ? "dark" : "light";
    // On this system the context path starts with "/": once more with a
    // leading "/" (the "//" absolute form), once as it stands.
    const QString c = QString(ContextFile).replace(u'\\', u'/');
    root["permissions"]["allow"] = TOrderedJson::array(
        {Utf8(QStringLiteral("Read(/") + c + u')'), Utf8(QStringLiteral("Read(") + c + u')'),
         Utf8(QStringLiteral("mcp__") + ServerName)});
    return FromJson(root);
}

QString AgentMcpConfigJson(const QString &ServerName, int Port, const QString &Token)
{
    TOrderedJson server = TOrderedJson::object();
    server["type"] = "http";
    // Loopback address only: Port 8123 gives a URL ending in :8123/mcp. Token travels in the
    // x-ide-auth header.
    server["url"] = Utf8(QStringLiteral("http://127.0.0.1:%1/mcp").arg(Port));
    server["headers"]["x-ide-auth"] = Utf8(Token);
    TOrderedJson root = TOrderedJson::object();
    root["mcpServers"][Utf8(ServerName)] = server;
    return FromJson(root);
}

QString AgentMcpServerName(const QString &ProductName)
{
    // Example: "Foo Bar" gives "foobar-ide". Only blanks are removed; other characters stay.
    QString s = ProductName.toLower();
    s.remove(u' ');
    return s + QStringLiteral("-ide");
}

QString WriteAgentHookScripts(const QString &AppTitle, bool Dark)
{
    // A note left from an earlier run is deleted first, so the post hook cannot report a stale
    // outcome.
    QFile::remove(EditNoteFile());
    const QString program = AgentHookProgram();
    if (program.isEmpty()) {
        AgentLog(QStringLiteral("hook scripts not written: vellumo-agent-hook not found"));
        return QString();
    }
    // Owner read, write and execute, i.e. mode 0700, so sh can run the scripts and other users
    // cannot.
    const auto exec = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    // Each step returns "" on failure; files already written by earlier steps remain.
    if (!WriteAgentFile(PreHookScriptFile(), PreHookScriptText(AppTitle, program), exec))
        return QString();
    if (!WriteAgentFile(PostHookScriptFile(), PostHookScriptText(AppTitle, program, EditNoteFile()), exec))
        return QString();
    const QString path = AgentSettingsFile();
    // The settings point at the scripts just written and at the launch context file. The server
    // name comes from AgentMcpServerName with the same product name as in WriteAgentMcpConfigFile,
    // so both files name the same server.
    const QString json = AgentSettingsJson(PreHookScriptFile(), PostHookScriptFile(), Dark, LaunchContextFile(),
                                           AgentMcpServerName(QStringLiteral("Vellumo")));
    if (!WriteAgentFile(path, json))
        return QString();
    AgentLog(QStringLiteral("settings file written: ") + path);
    return path;
}

QString WriteAgentMcpConfigFile(int Port, const QString &Token)
{
    // Port 0 means no server: no file is written, and the empty path makes AgentCliArguments omit
    // --mcp-config.
    if (Port == 0)
        return QString();
    const int port = Port;
    const QString &token = Token;
    const QString name = AgentMcpServerName(QStringLiteral("Vellumo"));
    const QString path = AgentMcpConfigFile();
    // Mode 0600 is applied before any byte is written, because the file holds Token.
    if (!WriteAgentFile(path, AgentMcpConfigJson(name, port, token), QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        AgentLog(QStringLiteral("mcp-config write FAILED: ") + path);
        return QString();
    }
    AgentLog(QStringLiteral("mcp-config written: ") + path + QStringLiteral(" -> ") +
             AgentMcpConfigJson(name, port, QStringLiteral("***")));
    return path;
}

// ---- a console window ------------------------------------------------------------

QStringList ConsoleWindowArguments(const TTerminalProfile &Profile)
{
    // Everything after -e is the program's own argv, passed on without a shell.
    return QStringList{QStringLiteral("-T"), Profile.Title, QStringLiteral("-e"), Profile.Program} + Profile.Arguments;
}

bool LaunchInConsoleWindow(const TTerminalProfile &Profile, QString &Error)
{
    // Only the PATH is searched; there is no other terminal to fall back to.
    const QString terminal = SearchPathFor(QStringLiteral("x-terminal-emulator"));
    if (terminal.isEmpty()) {
        Error = QStringLiteral("No terminal window program (x-terminal-emulator) was found.");
        return false;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // EnvNames and EnvValues are parallel lists. A name with no value at its index counts as empty
    // and removes the variable, and empty names are skipped. Only the copy in env changes, not
    // this process's environment.
    for (qsizetype i = 0; i < Profile.EnvNames.size(); ++i) {
        const QString name = Profile.EnvNames.at(i);
        const QString value = i < Profile.EnvValues.size() ? Profile.EnvValues.at(i) : QString();
        if (name.isEmpty())
            continue;
        if (value.isEmpty())
            env.remove(name);
        else
            env.insert(name, value);
    }
    QProcess p;
    p.setProgram(terminal);
    p.setArguments(ConsoleWindowArguments(Profile));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(Profile.WorkDir);
    // Stdin is the null device, so the terminal reads nothing from this process's input.
    p.setStandardInputFile(QProcess::nullDevice());
    // startDetached returns once the terminal has started. The program inside it is not watched,
    // so its later failures are not reported here.
    if (!p.startDetached()) {
        Error = p.errorString();
        return false;
    }
    return true;
}
