// The coding agents' MCP servers in the real program: a client built on the
// MCP SDK finds the WebSocket server through its lock file, and talks to
// the HTTP server and to a Codex session's server by URL, while the program
// holds fixture documents; curl and raw WebSocket frames check the wire.
#include "programharness.h"

#include "agentbridge.h"
#include "agenthttpmcp.h"
#include "agentlaunch.h"
#include "agentlog.h"
#include "agentmcp.h"
#include "childform.h"
#include "codexmcp.h"
#include "constants.h"
#include "easyedit.h"
#include "easyeditwidget.h"
#include "easysource.h"
#include "mainform.h"
#include "qf_documents.h"
#include "terminalpanel.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QTemporaryFile>

#include <unistd.h>

namespace {

QString AgentTestsDir() { return QFileInfo(QStringLiteral(AI_STANDIN)).absolutePath(); }

QString ResultText(const QJsonValue &Result, int Index = 0)
{
    return Result.toObject()[QStringLiteral("content")].toArray()[Index].toObject()[QStringLiteral("text")].toString();
}

QJsonValue ResultJson(const QJsonValue &Result)
{
    const QJsonDocument d = QJsonDocument::fromJson(ResultText(Result).toUtf8());
    return d.isArray() ? QJsonValue(d.array()) : QJsonValue(d.object());
}

QStringList Names(const QJsonValue &Tools)
{
    QStringList n;
    for (const QJsonValue &v : Tools.toArray())
        n << v.toString();
    return n;
}

// Runs Program with Args while the program works; its standard output.
QByteArray RunWhileWorking(TProgramHarness &H, const QString &Program, const QStringList &Args, int TimeoutMs = 60000)
{
    QProcess p;
    p.start(Program, Args);
    EXPECT_TRUE(p.waitForStarted(10000)) << Program.toStdString();
    H.WaitFor([&] { return p.state() == QProcess::NotRunning; }, TimeoutMs);
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(2000);
    }
    return p.readAllStandardOutput();
}

// The HTTP status curl gets for a request (000 when none came).
QString CurlStatus(TProgramHarness &H, const QStringList &Args)
{
    // -o /dev/null drops the body and -w prints only the status code, so the output is exactly
    // three digits. The empty "Expect:" header stops curl from sending Expect: 100-continue before
    // large bodies such as the 16 MiB one below. Args come after these options, and curl uses the
    // last of a repeated option, so a later --max-time in Args overrides the 10 seconds here.
    QStringList a{QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-w"),
                  QStringLiteral("%{http_code}"), QStringLiteral("--max-time"), QStringLiteral("10"),
                  QStringLiteral("-H"), QStringLiteral("Expect:")};
    return QString::fromUtf8(RunWhileWorking(H, QStringLiteral("curl"), a + Args));
}

// curl's body for a request.
QString CurlBody(TProgramHarness &H, const QStringList &Args)
{
    // Without -o the body goes to standard output, which is what is returned.
    return QString::fromUtf8(
        RunWhileWorking(H, QStringLiteral("curl"), QStringList{QStringLiteral("-s"), QStringLiteral("--max-time"),
                                                               QStringLiteral("10")} + Args));
}

// Each test starts a fresh program holding the same fixture: a dirty notes.txt, app.js with one
// syntax finding, a remote document that is not a local file, and index.php in front.
class AgentMcp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A new harness per test, so servers, windows and lock files never carry over between
        // tests.
        H = std::make_unique<TProgramHarness>();
        ASSERT_TRUE(H->Started());
        // Signed in with an agent account: the agent features are on.
        AccountToken = QStringLiteral("session-token");
        AccountUsername = QStringLiteral("Agents@Harrowmere.example ");
        // Points the config folder at the harness home; the lock file is then looked for under
        // ConfigDir()/ide, as the first test does.
        qputenv("CLAUDE_CONFIG_DIR", ConfigDir().toUtf8());
        Site = H->Home() + QStringLiteral("/site");
        Notes = H->WriteFile(QStringLiteral("site/notes.txt"), "first line\n");
        // The space in the folder name makes the file's URI carry %20, which getDiagnostics must
        // match exactly.
        Script = H->WriteFile(QStringLiteral("site/dir with space/app.js"), "let a = 1;\nlet b = ;\n");
        Php = H->WriteFile(QStringLiteral("site/index.php"),
                           "<?php\n\nfunction greet($name) {\n    return \"Hi $name\";\n}\n\nclass Door {}\n");
        // notes.txt is edited without saving, so it is dirty; saveDocument later must write
        // "edited first line\n" to disk.
        ASSERT_NE(H->Open(Notes), nullptr);
        H->SetCaret(0, 0);
        H->Type(QStringLiteral("edited "));
        TChildForm *js = H->Open(Script);
        ASSERT_NE(js, nullptr);
        // The background check's finding: line 2 (0-based 1).
        js->EditSource()->SetInvalidSyntaxLine(1);
        // A remote document window: the open-editors list must leave it out and the bridge must
        // refuse it as unnamed.
        ASSERT_NE(CreateDocumentWindow(QStringLiteral("FTP::example|/www/remote.html"), QStringLiteral("remote.html"),
                                       QStringLiteral("<p>"), false, false, nullptr),
                  nullptr);
        // Opened last, so index.php is the active document that caret and selection tests act on.
        ASSERT_NE(H->Open(Php), nullptr);
    }
    void TearDown() override
    {
        // The account globals are cleared so the signed-in state set in SetUp does not reach other
        // test suites.
        AccountToken.clear();
        AccountUsername.clear();
    }
    QString ConfigDir() const { return H->Home() + QStringLiteral("/.claude"); }

    // Runs the SDK client with Args and the calls; the program works while
    // it runs. OnReady runs when the client says READY (then it goes on).
    QJsonObject RunClient(QStringList Args, const QJsonArray &Calls, const std::function<void()> &OnReady = {})
    {
        QTemporaryFile calls;
        calls.setAutoRemove(true);
        EXPECT_TRUE(calls.open());
        calls.write(QJsonDocument(Calls).toJson());
        calls.flush();
        Args.prepend(AgentTestsDir() + QStringLiteral("/mcp_client.mjs"));
        Args.append(calls.fileName());
        QProcess p;
        // SeparateChannels keeps standard error out of the buffer, so the last line stays the JSON
        // answer; standard error is only shown when the exit code is not 0.
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.start(QStringLiteral("node"), Args);
        EXPECT_TRUE(p.waitForStarted(10000));
        QByteArray out;
        H->WaitFor(
            [&] {
                // Output builds up across polls, so a READY split over two reads is still found
                // once its newline arrives.
                out += p.readAllStandardOutput();
                if (const qsizetype at = out.indexOf("READY\n"); at >= 0) {
                    // The marker's six bytes ("READY\n") are cut out so each READY is handled once
                    // and does not end up in the parsed answer.
                    out.remove(at, 6);
                    if (OnReady)
                        OnReady();
                    // The client waits for this line before it goes on with the next call.
                    p.write("go\n");
                }
                return p.state() == QProcess::NotRunning;
            },
            60000);
        out += p.readAllStandardOutput();
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        // trimmed() drops the final newline, so the last split part is the last printed line
        // rather than an empty string.
        return QJsonDocument::fromJson(out.trimmed().split('\n').last()).object();
    }

    std::unique_ptr<TProgramHarness> H;
    QString Site, Notes, Script, Php;
};

TEST_F(AgentMcp, WebSocketClientFindsTheServerByItsLockFileAndUsesTheToolSet)
{
    // Starts the servers if they are not running; the lock file is named after the WebSocket port.
    EnsureAgentServers();
    ASSERT_TRUE(AgentServerRunning());
    const QString lock = ConfigDir() + QStringLiteral("/ide/") + QString::number(AgentServerPort()) + ".lock";
    ASSERT_TRUE(QFileInfo(lock).isFile());
    // 0x0077 covers Qt's group and other permission bits; none may be set.
    EXPECT_EQ(QFileInfo(lock).permissions() & 0x0077, 0) << "the lock file is the user's only";

    const QString uri = QStringLiteral("file://") + Site + QStringLiteral("/dir%20with%20space/app.js");
    const QJsonArray calls{
        QJsonObject{{"tool", "openFile"},
                    {"args", QJsonObject{{"filePath", "index.php"}, {"startText", "function greet"}, {"endText", "}"}}}},
        QJsonObject{{"tool", "getCurrentSelection"}},
        QJsonObject{{"tool", "getOpenEditors"}},
        QJsonObject{{"tool", "getDiagnostics"}, {"args", QJsonObject{{"uri", uri}}}},
        QJsonObject{{"tool", "saveDocument"}, {"args", QJsonObject{{"filePath", "notes.txt"}}}},
        QJsonObject{{"tool", "noSuchTool"}},
    };
    // The "ws" mode also gets this process's id.
    const QJsonObject r =
        RunClient({QStringLiteral("ws"), QString::number(::getpid())}, calls);
    // The names are compared as a list, so order matters as well as the thirteen members.
    EXPECT_EQ(Names(r["tools"]),
              QStringList({"openDiff", "openFile", "getCurrentSelection", "getLatestSelection", "getOpenEditors",
                           "getWorkspaceFolders", "getDiagnostics", "checkDocumentDirty", "saveDocument", "close_tab",
                           "closeAllDiffTabs", "search_php_symbols", "ide_info"}));
    // What the user sees: the agent's file in front, the range selected.
    H->Grab().save(QStringLiteral(SCREENSHOT_DIR "/agent-openfile.png"));
    const QJsonArray res = r["results"].toArray();
    ASSERT_EQ(res.size(), 6);
    // The relative path is resolved against the site folder, so the message carries the absolute
    // path.
    EXPECT_EQ(ResultText(res[0]), QStringLiteral("Opened file: ") + Php);

    const QJsonObject sel = ResultJson(res[1]).toObject();
    EXPECT_EQ(sel["text"].toString().remove(QLatin1Char('\r')), QStringLiteral("function greet($name) {\n    return \"Hi $name\";\n}"));
    EXPECT_EQ(sel["filePath"].toString(), Php);
    EXPECT_EQ(sel["selection"].toObject()["start"].toObject()["line"].toInt(), 2);
    EXPECT_EQ(sel["selection"].toObject()["end"].toObject()["line"].toInt(), 4);
    EXPECT_EQ(sel["selection"].toObject()["end"].toObject()["character"].toInt(), 1);
    EXPECT_TRUE(sel["success"].toBool());

    const QJsonArray tabs = ResultJson(res[2]).toObject()["tabs"].toArray();
    QStringList uris;
    for (const QJsonValue &t : tabs)
        uris << t["uri"].toString();
    // The untitled document of the start is listed by its stored name.
    EXPECT_EQ(uris.size(), 4) << uris.join(' ').toStdString();
    EXPECT_FALSE(uris.join(' ').contains(QStringLiteral("remote"))) << "remote documents are not listed";
    EXPECT_TRUE(uris.contains(uri));

    const QJsonArray diags = ResultJson(res[3]).toArray();
    ASSERT_EQ(diags.size(), 1);
    EXPECT_EQ(diags[0]["uri"].toString(), uri);
    EXPECT_EQ(diags[0]["diagnostics"][0]["range"]["start"]["line"].toInt(), 1);

    EXPECT_EQ(ResultText(res[4]), QStringLiteral("Saved: ") + Notes);
    QFile notes(Notes);
    ASSERT_TRUE(notes.open(QIODevice::ReadOnly));
    EXPECT_EQ(notes.readAll(), QByteArray("edited first line\n"));

    // The unknown tool still takes a place in the six results, flagged isError.
    EXPECT_TRUE(res[5]["isError"].toBool());
    EXPECT_EQ(ResultText(res[5]), QStringLiteral("Unknown tool: noSuchTool"));
}

TEST_F(AgentMcp, HttpServerOffersTheTwoInformationTools)
{
    EnsureAgentServers();
    // The HTTP server is created alongside the WebSocket one by EnsureAgentServers.
    ASSERT_NE(AgentHttpServer(), nullptr);
    const QString url = QStringLiteral("http://127.0.0.1:%1/mcp").arg(AgentHttpServer()->Port());
    const QJsonArray calls{QJsonObject{{"tool", "ide_info"}, {"args", QJsonObject{{"keywords", "save"}}}},
                           QJsonObject{{"tool", "search_php_symbols"}, {"args", QJsonObject{{"symbol", "greet"}}}},
                           QJsonObject{{"tool", "openFile"}, {"args", QJsonObject{{"filePath", "index.php"}}}}};
    // The token is sent in lower case; this server accepts it, unlike the session server checked
    // further down.
    const QJsonObject r = RunClient({QStringLiteral("http"), url, AgentHttpServer()->Token().toLower()}, calls);
    EXPECT_EQ(Names(r["tools"]), QStringList({"search_php_symbols", "ide_info"}));
    EXPECT_TRUE(r["server"]["name"].toString().endsWith(QStringLiteral(" extras")));
    const QJsonArray res = r["results"].toArray();
    ASSERT_EQ(res.size(), 3);
    // The information text uses \r\n line endings, so the header check includes them.
    EXPECT_TRUE(ResultText(res[0]).startsWith(QStringLiteral("# IDE name\r\n"))) << ResultText(res[0]).toStdString();
    EXPECT_TRUE(ResultText(res[0]).contains(QStringLiteral("<main_menu>")));
    EXPECT_TRUE(ResultText(res[1]).contains(QStringLiteral("  3 | function greet($name) {")))
        << ResultText(res[1]).toStdString();
    // openFile belongs to the WebSocket tool set only, so this server calls it unknown.
    EXPECT_TRUE(res[2]["isError"].toBool());
    EXPECT_EQ(ResultText(res[2]), QStringLiteral("Unknown tool: openFile"));
}

TEST_F(AgentMcp, CodexServerServesTheBridgeOfItsWorkFolder)
{
    QString url, token;
    // url and token are output parameters filled by StartCodexServer; the last argument becomes
    // the user request in the launch context.
    ASSERT_TRUE(StartCodexServer(QStringLiteral("codex"), Site, QStringLiteral("Fix the greeting"), url, token));
    const QJsonArray calls{QJsonObject{{"tool", "getLaunchContext"}},
                           QJsonObject{{"tool", "readDocument"}, {"args", QJsonObject{{"filePath", "index.php"}}}},
                           QJsonObject{{"tool", "getWorkspaceFolders"}},
                           QJsonObject{{"tool", "readDocument"}, {"args", QJsonObject{{"filePath", "../x"}}}}};
    const QJsonObject r = RunClient({QStringLiteral("http"), url, token}, calls);
    const QStringList tools = Names(r["tools"]);
    // Fifteen tools, of which the last two are the session ones; the first thirteen are not
    // checked here.
    ASSERT_EQ(tools.size(), 15);
    EXPECT_EQ(tools.mid(13), QStringList({"getLaunchContext", "readDocument"}));
    EXPECT_EQ(r["server"]["name"].toString(), QStringLiteral("Harrowmere IDE"));
    const QJsonArray res = r["results"].toArray();
    ASSERT_EQ(res.size(), 4);
    EXPECT_TRUE(ResultText(res[0]).startsWith(QStringLiteral("# IDE launch context\r\n")));
    EXPECT_TRUE(ResultText(res[0]).endsWith(QStringLiteral("## User request\r\nFix the greeting")));
    const QJsonObject doc = ResultJson(res[1]).toObject();
    EXPECT_EQ(doc["filePath"].toString(), Php);
    EXPECT_TRUE(doc["text"].toString().contains(QStringLiteral("function greet")));
    EXPECT_FALSE(doc["dirty"].toBool());
    EXPECT_EQ(ResultJson(res[2]).toObject()["folders"][0]["path"].toString(), Site);
    // A path leaving the work folder comes back as an error result whose text is the bridge's
    // message behind "IDE tool failed: ".
    EXPECT_TRUE(res[3]["isError"].toBool());
    EXPECT_EQ(ResultText(res[3]),
              QStringLiteral("IDE tool failed: File is outside this session's project. Open it in the IDE first."));
}

TEST_F(AgentMcp, SelectionBurstSendsOneUpdateAndAnUnchangedOneNone)
{
    EnsureAgentServers();
    // Each "wait" pauses the client for that many milliseconds; each "ready" prints READY and
    // blocks until OnReady has run. The waits give the program time to send any update before the
    // client moves on.
    const QJsonArray calls{QJsonObject{{"wait", 600}}, QJsonObject{{"ready", true}}, QJsonObject{{"wait", 700}},
                           QJsonObject{{"ready", true}}, QJsonObject{{"wait", 700}}};
    int round = 0;
    // OnReady runs once per "ready" call, so round counts 1 and then 2.
    const QJsonObject r = RunClient({QStringLiteral("ws"), QString::number(::getpid())}, calls, [&] {
        ++round;
        if (round == 1) {
            // Ten caret moves within 200 ms.
            H->SetCaret(0, 2);
            for (int i = 0; i < 10; ++i)
                H->Key(Qt::Key_Right);
        } else {
            // The same place again: away and back.
            H->Key(Qt::Key_Left);
            H->Key(Qt::Key_Right);
        }
    });
    QJsonArray changes;
    for (const QJsonValue &n : r["notifications"].toArray())
        if (n["method"].toString() == u"selection_changed")
            changes.append(n);
    // The first is the current selection that follows the client's
    // initialisation; the burst adds one.
    ASSERT_EQ(changes.size(), 2) << QJsonDocument(changes).toJson().toStdString();
    const QJsonObject start =
        changes[1].toObject()["params"].toObject()["selection"].toObject()["start"].toObject();
    EXPECT_EQ(start["line"].toInt(), 2);
    EXPECT_EQ(start["character"].toInt(), 10);
}

TEST_F(AgentMcp, WebSocketWireAnswersRawFramesAsTheProtocolSays)
{
    EnsureAgentServers();
    ASSERT_TRUE(AgentServerRunning());
    const QString port = QString::number(AgentServerPort());
    // The raw-wire checks need the token itself, as the SDK client gets it from the lock file.
    const QString token = AgentServer()->AuthToken();
    const QString ws = QStringLiteral("http://127.0.0.1:") + port + QStringLiteral("/");
    const QStringList upgrade{QStringLiteral("-H"), QStringLiteral("Connection: Upgrade"), QStringLiteral("-H"),
                              QStringLiteral("Upgrade: websocket"), QStringLiteral("-H"),
                              QStringLiteral("Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ=="), QStringLiteral("-H"),
                              QStringLiteral("Sec-WebSocket-Version: 13")};
    // A lower-case token is accepted on this header too.
    const QStringList auth{QStringLiteral("-H"), QStringLiteral("x-claude-code-ide-authorization: ") + token.toLower()};
    // curl ends the upgraded connection at its time limit; the status stays.
    EXPECT_EQ(CurlStatus(*H, upgrade + auth + QStringList{QStringLiteral("--max-time"), QStringLiteral("2"), ws}),
              QStringLiteral("101"));
    EXPECT_EQ(CurlStatus(*H, upgrade + QStringList{ws}), QStringLiteral("401"));
    EXPECT_EQ(CurlStatus(*H, auth + QStringList{QStringLiteral("-d"), QStringLiteral("{}"), ws}), QStringLiteral("400"));

    // The script prints one JSON object whose keys each sum up a probe over raw frames.
    const QByteArray out = RunWhileWorking(*H, QStringLiteral("/usr/bin/python3"),
                                           {AgentTestsDir() + QStringLiteral("/mcp_wire.py"), port, token});
    const QJsonObject r = QJsonDocument::fromJson(out).object();
    ASSERT_FALSE(r.isEmpty()) << out.toStdString();
    EXPECT_EQ(r["handshake"].toString(), QStringLiteral("HTTP/1.1 101 Switching Protocols"));
    EXPECT_EQ(r["protocol"].toArray(), QJsonArray({"Sec-WebSocket-Protocol: mcp"}));
    EXPECT_EQ(r["fragments"].toObject()["id"].toInt(), 1);
    EXPECT_EQ(r["after_binary"].toInt(), 3) << "the binary message is dropped";
    // Opcode 10 is a pong; it must echo the ping's payload "ab".
    EXPECT_EQ(r["pong"].toArray(), QJsonArray({10, "ab"}));
    // Maps payload length to the header size the server used: up to 125 bytes the length fits in a
    // 2-byte header, 126 needs a 16-bit extended length (4 bytes), and 65536 needs the 64-bit form
    // (10 bytes), as the WebSocket framing rules say for unmasked frames.
    EXPECT_EQ(r["headers"].toObject(), QJsonObject({{"125", 2}, {"126", 4}, {"65536", 10}}));
    // A ping longer than 125 bytes is invalid for a control frame; the server answers with a close
    // frame (opcode 8) carrying code 1002, protocol error.
    EXPECT_EQ(r["long_ping"].toArray(), QJsonArray({8, 1002, true}));
    EXPECT_TRUE(r["over_limit"].toBool());
    EXPECT_TRUE(r["top_bit"].toBool());
    EXPECT_EQ(r["cancelled_next"].toInt(), 4) << "the cancelled call is not answered";
    EXPECT_EQ(r["other_answered"].toArray(), QJsonArray({3, true})) << "the other agent's id 3 is answered";
    EXPECT_EQ(r["close"].toArray(), QJsonArray({8, 0}));

    // Only 127.0.0.1 listens.
    const QString ss = QString::fromUtf8(RunWhileWorking(*H, QStringLiteral("ss"), {QStringLiteral("-ltn")}));
    for (const QString &line : ss.split(QLatin1Char('\n')))
        if (line.contains(QLatin1Char(':') + port + QLatin1Char(' ')))
            EXPECT_TRUE(line.contains(QStringLiteral("127.0.0.1:") + port)) << line.toStdString();

    // The log shows no token.
    QString logText;
    if (QFile f(AgentLogFile()); f.open(QIODevice::ReadOnly))
        logText = QString::fromUtf8(f.readAll());
    ASSERT_TRUE(logText.contains(QStringLiteral("lock file written"))) << AgentLogFile().toStdString();
    // Checked without regard to case, since the servers take the tokens in either case.
    EXPECT_FALSE(logText.contains(token, Qt::CaseInsensitive));
    EXPECT_FALSE(logText.contains(AgentHttpServer()->Token(), Qt::CaseInsensitive));
    // The log file is kept to the user's permission bits, like the lock file.
    EXPECT_EQ(QFileInfo(AgentLogFile()).permissions() & 0x0077, 0);
}

TEST_F(AgentMcp, HttpServersAnswerStatusesForTheirChecks)
{
    EnsureAgentServers();
    ASSERT_NE(AgentHttpServer(), nullptr);
    QString codexUrl, codexToken;
    // A second, session server with an empty user request, so both HTTP servers can be checked
    // side by side.
    ASSERT_TRUE(StartCodexServer(QStringLiteral("codex-external-1"), Site, QString(), codexUrl, codexToken));
    const QString agentUrl = QStringLiteral("http://127.0.0.1:%1/mcp").arg(AgentHttpServer()->Port());
    const QString agentToken = AgentHttpServer()->Token();
    const QString json = QStringLiteral("Content-Type: application/json");
    // A null Token sends no auth header at all; QString() is null, so the first cases test a
    // missing header rather than an empty one.
    const auto post = [&](const QString &Token, const QString &Body) {
        QStringList a{QStringLiteral("-H"), json, QStringLiteral("--data-binary"), Body};
        if (!Token.isNull())
            a << QStringLiteral("-H") << QStringLiteral("x-ide-auth: ") + Token;
        return a;
    };
    const QString ping = QStringLiteral("{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}");
    const QString note = QStringLiteral("{\"jsonrpc\":\"2.0\",\"method\":\"notifications/initialized\"}");
    // A bad body is answered 200 with this JSON-RPC parse error, whose id is null because none
    // could be read.
    const QString parseError =
        QStringLiteral("{\"jsonrpc\":\"2.0\",\"id\":null,\"error\":{\"code\":-32700,\"message\":\"Parse error\"}}");
    // Same port and token, different path, to tell path checks from token checks.
    const QString codexOther = QString(codexUrl).replace(QStringLiteral("/mcp"), QStringLiteral("/other"));

    struct TCase
    {
        const char *What;
        QStringList Args;
        const char *Status;
    };
    // On the session server a wrong token on a wrong path still gets 401, not 404, so the token is
    // checked before the path. Unlike the other server, the session server refuses a lower-case
    // token and any Origin header. A notification has no id and gets 202 with no answer.
    const QList<TCase> cases{
        {"agent: no token", post(QString(), ping) << agentUrl, "401"},
        {"agent: wrong token", post(QStringLiteral("nope"), ping) << agentUrl, "401"},
        {"agent: GET", QStringList{QStringLiteral("-H"), QStringLiteral("x-ide-auth: ") + agentToken, agentUrl}, "405"},
        {"agent: notification", post(agentToken, note) << agentUrl, "202"},
        {"agent: bad JSON", post(agentToken, QStringLiteral("{oops")) << agentUrl, "200"},
        {"agent: ping", post(agentToken.toLower(), ping) << agentUrl, "200"},
        {"codex: no token", post(QString(), ping) << codexUrl, "401"},
        {"codex: wrong token", post(QStringLiteral("nope"), ping) << codexUrl, "401"},
        {"codex: wrong token, wrong path", post(QStringLiteral("nope"), ping) << codexOther, "401"},
        {"codex: token in other case", post(codexToken.toLower(), ping) << codexUrl, "401"},
        {"codex: Origin", post(codexToken, ping) << QStringLiteral("-H") << QStringLiteral("Origin: http://x.example") << codexUrl, "401"},
        {"codex: GET", QStringList{QStringLiteral("-H"), QStringLiteral("x-ide-auth: ") + codexToken, codexUrl}, "405"},
        {"codex: other path", post(codexToken, ping) << codexOther, "404"},
        {"codex: empty body", post(codexToken, QString()) << codexUrl, "413"},
        {"codex: notification", post(codexToken, note) << codexUrl, "202"},
        {"codex: bad JSON", post(codexToken, QStringLiteral("{oops")) << codexUrl, "200"},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(CurlStatus(*H, c.Args), QString::fromLatin1(c.Status)) << c.What;
    EXPECT_EQ(CurlBody(*H, post(agentToken, QStringLiteral("{oops")) << agentUrl), parseError);
    EXPECT_EQ(CurlBody(*H, post(codexToken, QStringLiteral("{oops")) << codexUrl), parseError);

    // A body of 16 MiB + 1 byte.
    const QString big = H->Path(QStringLiteral("big.json"));
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(16777217, ' '));
    }
    EXPECT_EQ(CurlStatus(*H, QStringList{QStringLiteral("-H"), QStringLiteral("x-ide-auth: ") + codexToken,
                                         QStringLiteral("--data-binary"), QStringLiteral("@") + big, codexUrl}),
              QStringLiteral("413"));

    // Revoked: 503 for a request on a connection made before (the listener
    // itself closes at the next tick once the server is idle).
    QTcpSocket early;
    early.connectToHost(QHostAddress::LocalHost, quint16(QUrl(codexUrl).port()));
    ASSERT_TRUE(H->WaitFor([&] { return early.state() == QAbstractSocket::ConnectedState; }, 5000));
    early.write("POST /mcp HTTP/1.1\r\n");
    early.flush();
    H->Wait(300);
    // From here the main thread waits without serving its timers: the
    // connection's own thread answers.
    RevokeCodexServer(QStringLiteral("codex-external-1"));
    // Content-Length is the ping's UTF-8 size, so the server reads exactly one JSON body.
    early.write("Host: 127.0.0.1\r\nx-ide-auth: " + codexToken.toUtf8() + "\r\nContent-Length: " +
                QByteArray::number(ping.toUtf8().size()) + "\r\n\r\n" + ping.toUtf8());
    early.flush();
    QByteArray answer;
    // Reads until the end of the response headers, or until 5 seconds pass with no data.
    while (!answer.contains("\r\n\r\n") && early.waitForReadyRead(5000))
        answer += early.readAll();
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 503 ")) << answer.toStdString();
    EXPECT_FALSE(HasLiveCodexServer(QStringLiteral("codex-external-1")));
    // Once idle, the revoked server stops listening and goes.
    EXPECT_TRUE(H->WaitFor([] { return CodexServers().isEmpty(); }, 3000));
    // 000 means curl got no answer at all: nothing listens on that port any more.
    EXPECT_EQ(CurlStatus(*H, post(codexToken, ping) << codexUrl), QStringLiteral("000"));

    // Shutting down: 503.
    AgentHttpServer()->BeginShutdown();
    EXPECT_EQ(CurlStatus(*H, post(agentToken, ping) << agentUrl), QStringLiteral("503"));
}

TEST_F(AgentMcp, ClosingTheWindowDeletesTheLockFileAndFreesThePorts)
{
    EnsureAgentServers();
    QString url, token;
    ASSERT_TRUE(StartCodexServer(QStringLiteral("codex-external-2"), Site, QString(), url, token));
    // The ports are read before closing, since the servers are gone afterwards.
    const int port = AgentServerPort();
    const int httpPort = AgentHttpServer()->Port();
    const QString lock = AgentServer()->LockFilePath();
    ASSERT_TRUE(QFileInfo(lock).isFile());
    // The edited notes are not saved.
    H->AnswerPrompts(QMessageBox::No);
    ASSERT_TRUE(H->Close());
    EXPECT_FALSE(QFileInfo::exists(lock));
    EXPECT_FALSE(AgentServerRunning());
    EXPECT_TRUE(CodexServers().isEmpty());
    // Listening on a port only succeeds once the program has freed it, so each probe shows one
    // server closed.
    for (int p : {port, httpPort, QUrl(url).port()}) {
        QTcpServer probe;
        EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, quint16(p))) << p;
    }
}

TEST_F(AgentMcp, BridgeConfinesPathsToItsWorkFolder)
{
    // A file outside the site folder, reached through a symbolic link inside it.
    H->WriteFile(QStringLiteral("outside/secret.txt"), "secret\n");
    ASSERT_TRUE(QFile::link(H->Home() + QStringLiteral("/outside"), Site + QStringLiteral("/link")));
    // 9 MiB, over the bridge's 8 MB limit for files not open in the editor.
    H->WriteFile(QStringLiteral("site/big.txt"), QByteArray(9 * 1024 * 1024, 'b'));
    TIDEAgentBridge bridge(Site);
    const QString outside = QStringLiteral("File is outside this session's project. Open it in the IDE first.");
    const QString unnamed = QStringLiteral("This tool requires a named local file.");
    QString caseVariant = Php;
    // The same file under a folder name differing only in case is treated as outside.
    caseVariant.replace(QStringLiteral("/site/"), QStringLiteral("/Site/"));
    struct TCase
    {
        QString Path;
        QString Error; // empty: read
    };
    // Each path is read through readDocument; an empty Error means the read must succeed and
    // return index.php's text. The last case goes through "dir with space" and back, ending at
    // index.php inside the folder.
    const QList<TCase> cases{
        {QStringLiteral("../x"), outside},
        {QStringLiteral("link/secret.txt"), outside},
        {caseVariant, outside},
        {QStringLiteral("*Untitled1.html"), unnamed},
        {QStringLiteral("FTP::example|/www/remote.html"), unnamed},
        {QStringLiteral("  "), QStringLiteral("A file path is required.")},
        {QStringLiteral("big.txt"), QStringLiteral("File is too large for the editor tool (8 MB limit).")},
        {QStringLiteral("index.php"), QString()},
        {QStringLiteral("./dir with space/../index.php"), QString()},
    };
    for (const TCase &c : cases) {
        // Failures come out as exceptions whose what() is the message, not as error results.
        const ojson args{{"filePath", Utf8(c.Path)}};
        QString error;
        ojson result;
        try {
            result = bridge.Call(QStringLiteral("1"), QStringLiteral("readDocument"), &args, QString());
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        EXPECT_EQ(error, c.Error) << c.Path.toStdString();
        if (c.Error.isEmpty())
            EXPECT_TRUE(JsonText(result).contains(QStringLiteral("function greet"))) << c.Path.toStdString();
    }
    // Open in the editor, a file outside the folder may be read, and so may
    // a large one: the live text, marked dirty once edited.
    ASSERT_NE(H->Open(H->Home() + QStringLiteral("/outside/secret.txt")), nullptr);
    H->SetCaret(0, 0);
    H->Type(QStringLiteral("new "));
    const ojson secret{{"filePath", Utf8(H->Home() + QStringLiteral("/outside/secret.txt"))}};
    // The Call result is turned into text and reparsed as a tool result so ResultJson can read its
    // content text.
    const QJsonObject doc =
        ResultJson(QJsonDocument::fromJson(JsonText(bridge.Call("2", "readDocument", &secret, QString())).toUtf8())
                       .object())
            .toObject();
    EXPECT_EQ(doc["text"].toString(), QStringLiteral("new secret\n"));
    EXPECT_TRUE(doc["dirty"].toBool());
    ASSERT_NE(H->Open(Site + QStringLiteral("/big.txt")), nullptr);
    const ojson big{{"filePath", "big.txt"}};
    // Once big.txt is open in the editor, the 8 MB limit no longer refuses it.
    EXPECT_NO_THROW(bridge.Call(QStringLiteral("3"), QStringLiteral("readDocument"), &big, QString()));
    // The review answers that it cannot be had here, after the path checks.
    const ojson rename{{"old_file_path", "index.php"}, {"new_file_path", "other.php"}, {"new_file_contents", ""}};
    // openDiff with two different paths gives an error result rather than an exception.
    EXPECT_EQ(JsonText(bridge.Call(QStringLiteral("4"), QStringLiteral("openDiff"), &rename, QString())),
              JsonText(ErrorResult(QStringLiteral("Renaming through openDiff is not supported; use the same path."))));
}

TEST_F(AgentMcp, LaunchContextCutsALongSelectionOnlyForClaudeCode)
{
    // Select 601 characters of a longer line.
    const QString longFile = H->WriteFile(QStringLiteral("site/long.txt"), QByteArray(700, 'x') + "\n");
    ASSERT_NE(H->Open(longFile), nullptr);
    H->Editor()->Editor().SetSel(0, 601);
    // Both contexts are built from the same editor state; only the agent label differs.
    const QString claude = BuildLaunchContext(QStringLiteral("Claude Code"));
    const QString codex = BuildLaunchContext(QStringLiteral("OpenAI Codex"));
    const QString selection = QString(601, QLatin1Char('x'));
    EXPECT_TRUE(claude.startsWith(QStringLiteral("# IDE launch context\r\nGenerated by ")));
    EXPECT_TRUE(claude.contains(QStringLiteral("- No IDE project open; working folder: ") + Site + QStringLiteral("\r\n")));
    EXPECT_TRUE(claude.contains(QStringLiteral("## Active file\r\n- ") + longFile + QStringLiteral("\r\n- User selection: lines 1-1\r\n```\r\n")));
    // Under the first label the selection is cut to its first 600 characters and marked; under the
    // second it is kept whole.
    EXPECT_TRUE(claude.contains(selection.left(600) + QStringLiteral("\r\n[...selection truncated]\r\n```")));
    EXPECT_TRUE(codex.contains(QStringLiteral("```\r\n") + selection + QStringLiteral("\r\n```")));
    EXPECT_TRUE(claude.contains(QStringLiteral("## Files open in the IDE\r\n")));
    // A 20000-character note is cut to its first 15000 characters and marked.
    EXPECT_EQ(TruncateContextNote(QString(20000, QLatin1Char('c'))),
              QString(15000, QLatin1Char('c')) + QStringLiteral("\r\n[...truncated by the IDE]"));
}

TEST_F(AgentMcp, CodexSessionEndingInItsTerminalRevokesItsServer)
{
    QString url, token;
    ASSERT_TRUE(StartCodexServer(QStringLiteral("codex-e2e"), Site, QString(), url, token));
    // A second start for the same panel revokes the first server.
    QString url2, token2;
    // The same panel id again: the first server is revoked and a new token issued, and only one
    // server is left once the old one has gone.
    ASSERT_TRUE(StartCodexServer(QStringLiteral("codex-e2e"), Site, QString(), url2, token2));
    EXPECT_NE(token, token2);
    EXPECT_TRUE(H->WaitFor([] { return CodexServers().size() == 1; }, 3000));
    // The profile's Id matches the server's, so this terminal's session is the one whose end
    // revokes the server.
    TTerminalProfile p;
    p.Id = QStringLiteral("codex-e2e");
    p.Title = QStringLiteral("Codex");
    p.Program = QStringLiteral("sh");
    // A session that ends by itself after two seconds.
    p.Arguments = {QStringLiteral("-c"), QStringLiteral("sleep 2")};
    p.CommandLine = QStringLiteral("sh -c 'sleep 2'");
    p.WorkDir = Site;
    TpnTerminal *panel = ShowTerminalForProfile(p, false);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(H->WaitFor([&] { return panel->SessionRunning(); }, 30000));
    EXPECT_TRUE(HasLiveCodexServer(QStringLiteral("codex-e2e")));
    // The session ends: revoked at the next tick, then stopped and freed.
    EXPECT_TRUE(H->WaitFor([] { return !HasLiveCodexServer(QStringLiteral("codex-e2e")); }, 30000));
    EXPECT_TRUE(H->WaitFor([] { return CodexServers().isEmpty(); }, 3000));
    // 000: the second server no longer listens, so curl gets no answer.
    EXPECT_EQ(CurlStatus(*H, {QStringLiteral("-H"), QStringLiteral("x-ide-auth: ") + token2, QStringLiteral("-d"),
                              QStringLiteral("{}"), url2}),
              QStringLiteral("000"));
}

} // namespace
