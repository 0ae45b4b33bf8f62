/*
 * Implements the WebSocket MCP server the coding agent connects to, the JSON and path helpers
 * shared with the HTTP server and the bridge, and the program's single server instances. Each
 * connection runs on its own thread. Serve registers it, Handshake checks the upgrade request and
 * the auth token, and ReadFrame assembles text messages. QueueMessage posts each message to the
 * main thread, where HandleMessage dispatches the JSON-RPC methods and CallTool runs the tools
 * against the editor. A lock file in the agent config folder publishes the port and token, and two
 * timers push selection changes and drive auto-reload. EnsureAgentServers creates both servers and
 * StopAgentServers deletes them.
 */
#include "agentmcp.h"

#include "agenthttpmcp.h"
#include "agentlog.h"
#include "childform.h"
#include "childformmanager.h"
#include "cmd_ai.h"
#include "constants.h"
#include "docsyntaxcheck.h"
#include "easyedit.h"
#include "easyeditwidget.h"
#include "doctext.h"
#include "easysource.h"
#include "filetypes.h"
#include "paths.h"
#include "projects.h"
#include "qf_documents.h"
#include "qf_editor.h"
#include "startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// Queued message handlers run only while this still points at their server. StopAgentServers
// clears it before deleting the server.
TClaudeCodeMcpServer *GlobalServer = nullptr;
TClaudeCodeHttpMcp *GlobalHttp = nullptr;

} // namespace

// ---- JSON helpers ----

std::string Utf8(const QString &Text)
{
    // The explicit byte count keeps the whole UTF-8 encoding, embedded NULs included.
    const QByteArray b = Text.toUtf8();
    return std::string(b.constData(), size_t(b.size()));
}

QString FromUtf8(const std::string &Text) { return QString::fromUtf8(Text.data(), qsizetype(Text.size())); }

// Compact output (indent -1), and invalid UTF-8 in strings is replaced instead of throwing during
// dump.
QString JsonText(const ojson &Value) { return FromUtf8(Value.dump(-1, ' ', false, ojson::error_handler_t::replace)); }

// Any present, non-null value becomes text: strings as they are, booleans as true or false, and
// numbers, arrays and objects as their JSON text. An absent or null field, or a non-object Args,
// gives an empty string. For example {"line":3} gives "3".
QString JsonString(const ojson &Args, const char *Name)
{
    if (!Args.is_object())
        return QString();
    const auto it = Args.find(Name);
    if (it == Args.end() || it->is_null())
        return QString();
    if (it->is_string())
        return FromUtf8(it->get<std::string>());
    if (it->is_number())
        return JsonText(*it);
    if (it->is_boolean())
        return it->get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    return JsonText(*it);
}

bool JsonBool(const ojson &Args, const char *Name, bool Default)
{
    if (!Args.is_object())
        return Default;
    const auto it = Args.find(Name);
    // Only a real JSON boolean counts; the string "true" falls back to Default.
    return it != Args.end() && it->is_boolean() ? it->get<bool>() : Default;
}

// Builds the MCP tool result shape: one text content item per string, in the given order.
ojson TextResult(const QStringList &Texts)
{
    ojson content = ojson::array();
    for (const QString &t : Texts)
        content.push_back(ojson{{"type", "text"}, {"text", Utf8(t)}});
    return ojson{{"content", content}};
}

ojson ErrorResult(const QString &Text)
{
    ojson r = TextResult({Text});
    r["isError"] = true;
    return r;
}

// ---- Paths ----

QString PathToFileUri(const QString &Path)
{
    QString p = Path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!p.startsWith(QLatin1Char('/')))
        p.prepend(QLatin1Char('/'));
    return QStringLiteral("file://") + QString::fromLatin1(QUrl::toPercentEncoding(p, "/:@-._~!$&'()*+,;="));
}

QString FileUriToPath(const QString &Uri)
{
    QString s = Uri;
    // The scheme test ignores case. A string without the scheme is decoded as a plain path.
    if (s.startsWith(QStringLiteral("file://"), Qt::CaseInsensitive))
        s = s.mid(7);
    s = QUrl::fromPercentEncoding(s.toUtf8());
    // "file:///C:/x" style URIs keep no leading "/" before a drive.
    if (s.size() > 2 && s[0] == QLatin1Char('/') && s[2] == QLatin1Char(':'))
        s = s.mid(1);
    return s;
}

// Relative paths resolve against the agent workspace folder, not the current directory. Blank
// input stays empty so callers can report the missing path.
QString ResolveToolPath(const QString &Path)
{
    QString p = Path.trimmed();
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!p.isEmpty() && !QDir::isAbsolutePath(p))
        p = GetAgentWorkspaceFolder() + QLatin1Char('/') + p;
    return p.isEmpty() ? p : NormalizeLocalPath(p);
}

QString LanguageIdForFile(const QString &FileName) { return LanguageIdForDocType(GetDocTypeForFile(FileName)); }

QString LanguageIdForDocType(int DocType)
{
    // Maps the IDE's numeric document types to language ids; any type not listed gives plaintext.
    switch (DocType) {
    case 1: case 8: return QStringLiteral("html");
    case 2: case 22: return QStringLiteral("xml");
    case 3: return QStringLiteral("css");
    case 4: return QStringLiteral("javascript");
    case 6: return QStringLiteral("perl");
    case 9: case 16: case 21: return QStringLiteral("php");
    case 10: case 14: return QStringLiteral("asp");
    case 11: return QStringLiteral("sql");
    case 12: case 13: return QStringLiteral("ruby");
    case 17: return QStringLiteral("python");
    case 19: return QStringLiteral("scss");
    case 20: return QStringLiteral("less");
    case 23: return QStringLiteral("markdown");
    default: return QStringLiteral("plaintext");
    }
}

bool WriteUtf8File(const QString &Path, const QString &Text)
{
    QString error;
    QFile f(Path);
    // Success needs the open, a non-negative write and the flush. Any failure is logged with Qt's
    // error string and answers false.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(Text.toUtf8()) >= 0 && f.flush()) {
        return true;
    }
    AgentLog(QStringLiteral("write failed: ") + Path + QStringLiteral(": ") + f.errorString());
    return false;
}

QString GetAgentWorkspaceFolder()
{
    QString folder;
    // The folder is the selected project's root if there is one. Otherwise it is the folder of the
    // active local document; names starting with * and remote paths are skipped. Failing both, or
    // if the candidate is not an existing directory, the home folder is used.
    if (!SelectedProject.isEmpty()) {
        TProjectFolder p;
        if (LoadProjectFolder(SelectedProject, p))
            folder = p.RootFolder;
    }
    if (folder.isEmpty())
        if (TChildForm *w = DocumentManager().ActiveChild();
            w && !w->FName.isEmpty() && !w->FName.startsWith(QLatin1Char('*')) && !IsRemotePath(w->FName))
            folder = QFileInfo(w->FName).absolutePath();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    // Trailing slashes are trimmed, but a lone root "/" is kept.
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

// ---- Tool table ----

namespace {

ojson Prop(const char *Type, const char *Description = nullptr)
{
    ojson p{{"type", Type}};
    if (Description)
        p["description"] = Description;
    return p;
}

// Every tool gets an object inputSchema; Required lists the property names the agent must send.
ojson Tool(const char *Name, const char *Description, ojson Properties, std::vector<std::string> Required)
{
    return ojson{{"name", Name},
                 {"description", Description},
                 {"inputSchema",
                  {{"type", "object"}, {"properties", std::move(Properties)}, {"required", std::move(Required)}}}};
}

} // namespace

// This order is the order tools/list reports. ToolDescriptor and the HTTP server look tools up in
// this same list.
ojson ToolList()
{
    ojson t = ojson::array();
    ojson none = ojson::object();
    t.push_back(Tool("openDiff",
                     "Open a diff view comparing a file with proposed new contents. Blocks until the user accepts or "
                     "rejects the change.",
                     {{"old_file_path", Prop("string")},
                      {"new_file_path", Prop("string")},
                      {"new_file_contents", Prop("string")},
                      {"tab_name", Prop("string")}},
                     {"old_file_path", "new_file_path", "new_file_contents", "tab_name"}));
    t.push_back(Tool("openFile", "Open a file in the IDE editor and optionally select a range of text.",
                     {{"filePath", Prop("string")},
                      {"preview", Prop("boolean")},
                      {"startText", Prop("string")},
                      {"endText", Prop("string")},
                      {"selectToEndOfLine", Prop("boolean")},
                      {"makeFrontmost", Prop("boolean")}},
                     {"filePath"}));
    t.push_back(Tool("getCurrentSelection", "Get the current text selection in the active editor.", none, {}));
    t.push_back(Tool("getLatestSelection", "Get the most recent text selection in the editor.", none, {}));
    t.push_back(Tool("getOpenEditors", "Get the list of files currently open in the IDE.", none, {}));
    t.push_back(Tool("getWorkspaceFolders", "Get the current workspace/project folders.", none, {}));
    t.push_back(Tool("getDiagnostics",
                     "Get syntax-check diagnostics from the IDE's background checker for open files "
                     "(PHP/JavaScript/Ruby, depending on product). Pass uri to check one file, omit it for all open "
                     "files. An empty result means no errors are currently flagged.",
                     {{"uri", Prop("string")}}, {}));
    t.push_back(Tool("checkDocumentDirty", "Check if a document open in the IDE has unsaved changes.",
                     {{"filePath", Prop("string")}}, {"filePath"}));
    t.push_back(Tool("saveDocument", "Save a document open in the IDE.", {{"filePath", Prop("string")}}, {"filePath"}));
    t.push_back(Tool("close_tab", "Close a tab/dialog by name (used to dismiss diff views).",
                     {{"tab_name", Prop("string")}}, {"tab_name"}));
    t.push_back(Tool("closeAllDiffTabs", "Close all open diff views.", none, {}));
    t.push_back(Tool("search_php_symbols",
                     "Search PHP symbol declarations (classes, methods, functions, constants) known to the IDE's code "
                     "intelligence across the whole project. Much faster than grepping when looking for where a PHP "
                     "symbol is declared.",
                     {{"symbol", Prop("string", "Symbol name or partial name to search for")}}, {"symbol"}));
    t.push_back(Tool("ide_info",
                     "Get information about this IDE: menu structure, preferences, keyboard shortcuts and features. "
                     "Useful when the user asks how to do something in the IDE. Optional keywords filter the "
                     "information.",
                     {{"keywords", Prop("string", "Space separated keywords to filter by")}}, {}));
    return t;
}

// A linear search over a freshly built list; an unknown name gives JSON null.
ojson ToolDescriptor(const QString &Name)
{
    for (const ojson &t : ToolList())
        if (FromUtf8(t["name"].get<std::string>()) == Name)
            return t;
    return nullptr;
}

// ---- Editor helpers ----

QPoint OffsetToPoint(const TCustomEasyEditSource &Source, const QString &Text, int P)
{
    int line = 0;
    int lineStart = 0; // 0-based index of the line's first character
    const int end = qMin(P - 1, int(Text.size()));
    for (int i = 0; i < end; ++i) {
        const QChar c = Text[i];
        if (c == QLatin1Char('\r')) {
            if (i + 1 < end && Text[i + 1] == QLatin1Char('\n'))
                ++i;
            ++line;
            lineStart = i + 1;
        } else if (c == QLatin1Char('\n')) {
            ++line;
            lineStart = i + 1;
        }
    }
    const int column = (P - 1) - lineStart;
    // The character column passes through the source's GetRelativeChar to give the point's x.
    return QPoint(Source.GetRelativeChar(line, column), line);
}

ojson SelectionJson(bool &Available)
{
    Available = false;
    TChildForm *child = DocumentManager().ActiveChild();
    TEasyEdit *e = GetActiveEditor();
    if (!child || !e)
        return ojson::object();
    Available = true;
    const QRect r = e->SelRect();
    // A selection whose corners coincide counts as none, and then both ends report the caret.
    const bool has = e->SelType() != TEasySelType::slNone && r.topLeft() != r.bottomRight();
    const QPoint s = has ? r.topLeft() : e->CurrentPosition();
    const QPoint en = has ? r.bottomRight() : e->CurrentPosition();
    return ojson{{"text", Utf8(has ? e->SelText() : QString())},
                 {"filePath", Utf8(child->FName)},
                 {"fileUrl", Utf8(PathToFileUri(child->FName))},
                 {"selection",
                  {{"start", {{"line", s.y()}, {"character", s.x()}}},
                   {"end", {{"line", en.y()}, {"character", en.x()}}},
                   {"isEmpty", !has}}}};
}

// ---- TWsConn ----

void TWsConn::SendText(const QString &Text)
{
    // Text for a dead connection is dropped without logging.
    if (!Alive())
        return;
    SendRaw(WebSocketFrame(1, Text.toUtf8()));
    AgentLog(QStringLiteral(">> ") + TruncateForLog(Text));
}

// ---- TClaudeCodeMcpServer ----

TClaudeCodeMcpServer::TClaudeCodeMcpServer(QObject *Parent) : QObject(Parent), FAuthToken(NewAgentToken())
{
    // Each ping restarts the timer and each tick stops it, so it acts as a 250 ms debounce, not a
    // steady poll.
    FSelTimer.setInterval(250);
    FSelTimer.setSingleShot(false);
    connect(&FSelTimer, &QTimer::timeout, this, [this] { SelTimerTick(); });
    // The reload timer runs for the server's whole life; ReloadTimerTick returns early when
    // nothing needs it.
    FReloadTimer.setInterval(500);
    connect(&FReloadTimer, &QTimer::timeout, this, [this] { ReloadTimerTick(); });
    FReloadTimer.start();
    // openDiff paths resolve against the agent workspace, the same as the other tools' paths.
    FActiveDiffs.ResolveToolPath = [](const QString &Path) { return ResolveToolPath(Path); };
}

TClaudeCodeMcpServer::~TClaudeCodeMcpServer()
{
    Stop();
    delete FServer;
    FServer = nullptr;
}

bool TClaudeCodeMcpServer::Start()
{
    // A started server answers true again without binding a second port.
    if (FPort)
        return true;
    if (!FServer)
        FServer = new TAgentSocketServer(MaxAgentConnections,
                                         [this](const std::shared_ptr<TAgentSocket> &S) { Serve(S); });
    const int port = FServer->ListenRandom([](int Port, const QString &Why) {
        AgentLog(QStringLiteral("bind failed on port ") + QString::number(Port) + QStringLiteral(": ") + Why);
    });
    if (!port) {
        AgentLog(QStringLiteral("=== server FAILED to start (no free port found) ==="));
        return false;
    }
    FPort = port;
    AgentLog(QStringLiteral("=== server started on 127.0.0.1:") + QString::number(port) + QStringLiteral(" ==="));
    // The lock file is written only once a port is known, because the port is its name.
    RefreshLockFile();
    return true;
}

void TClaudeCodeMcpServer::Stop()
{
    if (!FPort)
        return;
    AgentLog(QStringLiteral("=== server stopping ==="));
    {
        // Each connection's socket is shut down while FConnsLock is held, so its reading loop in
        // Serve ends.
        std::lock_guard<std::mutex> g(FConnsLock);
        for (const TWsConnPtr &c : FConns)
            c->Socket().Shutdown();
    }
    FServer->Stop();
    // The lock file goes away with the port. Resetting FPort lets a later Start listen again.
    if (!FLockFilePath.isEmpty() && QFileInfo(FLockFilePath).isFile())
        QFile::remove(FLockFilePath);
    FPort = 0;
}

void TClaudeCodeMcpServer::RefreshLockFile()
{
    if (!FPort)
        return;
    // Stale lock files are removed before this port's file is written. The file carries the pid,
    // workspace folder, IDE name, transport and auth token.
    const QString folder = GetAgentConfigDir() + QStringLiteral("/ide/");
    MakePrivateFolder(folder);
    RemoveStaleLockFiles(folder);
    FLockFilePath = folder + QString::number(FPort) + QStringLiteral(".lock");
    const ojson lock{{"pid", qint64(::getpid())},
                     {"workspaceFolders", {Utf8(GetAgentWorkspaceFolder())}},
                     {"ideName", Utf8(ApplicationTitle())},
                     {"transport", "ws"},
                     {"runningInWindows", false},
                     {"authToken", Utf8(FAuthToken)}};
    const QString json = JsonText(lock);
    QString error;
    if (WritePrivateFile(FLockFilePath, json.toUtf8(), &error))
        AgentLog(QStringLiteral("lock file written: ") + FLockFilePath + QStringLiteral(" -> ") + json);
    else
        AgentLog(QStringLiteral("lock file write FAILED: ") + error);
}

int TClaudeCodeMcpServer::ClientCount()
{
    std::lock_guard<std::mutex> g(FConnsLock);
    int n = 0;
    // Counts only connections that are alive and have finished the handshake.
    for (const TWsConnPtr &c : FConns)
        n += c->Alive() && c->Handshaked();
    return n;
}

void TClaudeCodeMcpServer::SelectionPing()
{
    // With no clients the ping is ignored. Otherwise the stop and start push the tick 250 ms
    // later, merging a burst of caret moves into one notification.
    if (ClientCount() == 0)
        return;
    FSelTimer.stop();
    FSelTimer.start();
}

void TClaudeCodeMcpServer::SelTimerTick()
{
    FSelTimer.stop();
    if (ClientCount() == 0)
        return;
    bool available = false;
    const ojson sel = SelectionJson(available);
    if (!available)
        return;
    const QString text = JsonText(sel);
    // An unchanged selection is not resent. The cache is cleared when a client signals it is
    // ready, so the next tick always sends.
    if (text == FLastSelectionJson)
        return;
    FLastSelectionJson = text;
    SendNotification(QStringLiteral("selection_changed"), sel);
}

// Connection thread: the handshake, then one frame after another.
void TClaudeCodeMcpServer::Serve(const std::shared_ptr<TAgentSocket> &Socket)
{
    // The connection is registered before the handshake, so Stop can shut it down even during the
    // handshake.
    auto conn = std::make_shared<TWsConn>(Socket);
    {
        std::lock_guard<std::mutex> g(FConnsLock);
        FConns.push_back(conn);
    }
    AgentLog(QStringLiteral("client connected"));
    if (Handshake(*conn)) {
        conn->FHandshaked = true;
        while (conn->Alive() && ReadFrame(conn)) {
        }
    }
    conn->Socket().MarkDead();
    AgentLog(QStringLiteral("client disconnected"));
    // Its open reviews close unanswered, on the main thread.
    QMetaObject::invokeMethod(
        this, [this, conn] { FActiveDiffs.CancelDiffsOf(conn.get()); }, Qt::QueuedConnection);
}

bool TClaudeCodeMcpServer::Handshake(TWsConn &Conn)
{
    QByteArray head;
    // An oversized head is refused with 400. A failed read clears head, so the checks below reject
    // it as not a WebSocket upgrade.
    const TAgentSocket::TRead r = Conn.Socket().ReadHead(head, 10000, MaxHttpHead);
    if (r == TAgentSocket::rdTooLarge) {
        AgentLog(QStringLiteral("handshake rejected: header block too large"));
        Conn.Socket().SendRaw("HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n");
        return false;
    }
    if (r != TAgentSocket::rdOk)
        head.clear();
    const THttpRequest req = ParseHttpHead(head);
    AgentLog(QStringLiteral("handshake: ") + QString::fromUtf8(req.RequestLine));
    // Logs each header line after the request line, which is logged above.
    const QList<QByteArray> lines = head.split('\n');
    for (int i = 1; i < lines.size(); ++i)
        AgentLog(QStringLiteral("handshake header: ") + QString::fromUtf8(lines[i].trimmed()));
    const QByteArray key = req.Headers.value("sec-websocket-key");
    const QByteArray auth = req.Headers.value("x-claude-code-ide-authorization");
    QByteArray protocol = req.Headers.value("sec-websocket-protocol").trimmed();
    // Only the first subprotocol offered is echoed back.
    if (const qsizetype comma = protocol.indexOf(','); comma >= 0)
        protocol = protocol.left(comma).trimmed();
    if (!req.RequestLine.startsWith("GET ") || !req.Headers.value("upgrade").toLower().contains("websocket") ||
        key.isEmpty()) {
        Conn.Socket().SendRaw("HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n");
        AgentLog(QStringLiteral("handshake rejected: not a websocket upgrade"));
        return false;
    }
    // The token comparison ignores letter case.
    if (QString::fromUtf8(auth).compare(FAuthToken, Qt::CaseInsensitive) != 0) {
        Conn.Socket().SendRaw("HTTP/1.1 401 Unauthorized\r\nConnection: close\r\n\r\n");
        AgentLog(QStringLiteral("handshake rejected: bad auth token"));
        return false;
    }
    // WebSocketAccept derives the Sec-WebSocket-Accept value from the client's key, as the 101
    // answer requires.
    QByteArray answer = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                        "Sec-WebSocket-Accept: " +
                        WebSocketAccept(key) + "\r\n";
    if (!protocol.isEmpty())
        answer += "Sec-WebSocket-Protocol: " + protocol + "\r\n";
    answer += "\r\n";
    if (!Conn.Socket().SendRaw(answer))
        return false;
    // Sends on this socket time out after 10 seconds from here on.
    timeval tv{10, 0};
    setsockopt(Conn.Socket().Fd(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    AgentLog(protocol.isEmpty() ? QStringLiteral("handshake OK (no subprotocol requested)")
                                : QStringLiteral("handshake OK (subprotocol: ") + QString::fromUtf8(protocol) +
                                      QStringLiteral(")"));
    return true;
}

// One frame; false when the connection ends.
bool TClaudeCodeMcpServer::ReadFrame(const TWsConnPtr &Conn)
{
    TAgentSocket &s = Conn->Socket();
    unsigned char h[2];
    // The two header bytes hold FIN, the opcode in the low four bits, the mask bit and a 7-bit
    // length.
    if (s.ReadExact(reinterpret_cast<char *>(h), 2, -1) != TAgentSocket::rdOk)
        return false;
    const bool fin = h[0] & 0x80;
    const quint8 opcode = h[0] & 0x0F;
    const bool masked = h[1] & 0x80;
    qint64 len = h[1] & 0x7F;
    // Lengths 126 and 127 announce a 16-bit or 64-bit big-endian length; for example, the bytes 01
    // 00 give 256.
    if (len == 126) {
        unsigned char b[2];
        if (s.ReadExact(reinterpret_cast<char *>(b), 2, -1) != TAgentSocket::rdOk)
            return false;
        len = (qint64(b[0]) << 8) | b[1];
    } else if (len == 127) {
        unsigned char b[8];
        if (s.ReadExact(reinterpret_cast<char *>(b), 8, -1) != TAgentSocket::rdOk)
            return false;
        quint64 u = 0;
        for (unsigned char c : b)
            u = (u << 8) | c;
        // A 64-bit length with the top bit set becomes negative here and is rejected below.
        len = qint64(u);
    }
    unsigned char mask[4] = {0, 0, 0, 0};
    if (masked && s.ReadExact(reinterpret_cast<char *>(mask), 4, -1) != TAgentSocket::rdOk)
        return false;
    // The size check comes before the payload buffer is allocated.
    if (len < 0 || len > MaxWebSocketFrame) {
        AgentLog(QStringLiteral("frame too large (") + QString::number(len) + QStringLiteral("), disconnecting"));
        s.Shutdown();
        return false;
    }
    // Control frames carry at most 125 bytes and are never fragmented.
    if (opcode >= 8 && (len > 125 || !fin)) {
        AgentLog(QStringLiteral("bad control frame (opcode ") + QString::number(opcode) + QStringLiteral("), closing"));
        s.SendRaw(WebSocketClose(1002));
        s.Shutdown();
        return false;
    }
    QByteArray payload(qsizetype(len), Qt::Uninitialized);
    if (len && s.ReadExact(payload.data(), len, -1) != TAgentSocket::rdOk)
        return false;
    // Client frames are unmasked by XOR with the 4-byte key, cycling by position.
    if (masked)
        for (qint64 i = 0; i < len; ++i)
            payload[i] = char(payload[i] ^ mask[i % 4]);
    switch (opcode) {
    case 0:
    case 1:
    case 2:
        // A text (1) or binary (2) frame starts a new message; a continuation (0) appends to the
        // current one.
        if (opcode != 0) {
            Conn->FFragmentOpcode = opcode;
            Conn->FFragments.clear();
        }
        // The limit applies to the whole reassembled message. Going over it closes the connection
        // with code 1009.
        if (Conn->FFragments.size() + len > MaxWebSocketFrame) {
            AgentLog(QStringLiteral("message too large, disconnecting"));
            s.SendRaw(WebSocketClose(1009));
            s.Shutdown();
            return false;
        }
        Conn->FFragments.append(payload);
        if (fin) {
            // Only text messages are dispatched; binary messages are logged and dropped.
            if (Conn->FFragmentOpcode == 1)
                QueueMessage(Conn, QString::fromUtf8(Conn->FFragments));
            else
                AgentLog(QStringLiteral("ignoring binary message (") + QString::number(Conn->FFragments.size()) +
                         QStringLiteral(" bytes)"));
            Conn->FFragments.clear();
            Conn->FFragmentOpcode = 0;
        }
        return true;
    case 8:
        AgentLog(QStringLiteral("close frame received"));
        // Answers with an empty close frame before shutting the socket down.
        s.SendRaw(QByteArray("\x88\x00", 2));
        s.Shutdown();
        return false;
    case 9:
        // A ping is answered with a pong that carries the same payload.
        s.SendRaw(WebSocketFrame(10, payload));
        return true;
    case 10:
        return true;
    // Unknown opcodes are logged and skipped without closing the connection.
    default:
        AgentLog(QStringLiteral("unknown opcode ") + QString::number(opcode));
        return true;
    }
}

void TClaudeCodeMcpServer::QueueMessage(const TWsConnPtr &Conn, const QString &Text)
{
    AgentLog(QStringLiteral("<< ") + TruncateForLog(Text));
    // The message crosses to the main thread. The GlobalServer test drops it once this server is
    // no longer the program's server.
    QMetaObject::invokeMethod(
        this,
        [this, Conn, Text] {
            if (GlobalServer == this)
                HandleMessage(Conn, Text);
        },
        Qt::QueuedConnection);
}

void TClaudeCodeMcpServer::SendResult(const TWsConnPtr &Conn, const QString &IdJson, const ojson &Result)
{
    // IdJson is the id in serialised JSON form. If it does not parse (for example, empty), the
    // answer carries a null id.
    ojson id = ojson::parse(Utf8(IdJson), nullptr, false);
    if (id.is_discarded())
        id = nullptr;
    // The envelope around the result's own text: no copy of the result.
    Conn->SendText(QStringLiteral("{\"jsonrpc\":\"2.0\",\"id\":") + JsonText(id) + QStringLiteral(",\"result\":") +
                   JsonText(Result) + QLatin1Char('}'));
}

void TClaudeCodeMcpServer::SendError(const TWsConnPtr &Conn, const QString &IdJson, const QString &Message, int Code)
{
    ojson id = ojson::parse(Utf8(IdJson), nullptr, false);
    if (id.is_discarded())
        id = nullptr;
    Conn->SendText(
        JsonText(ojson{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", Code}, {"message", Utf8(Message)}}}}));
}

void TClaudeCodeMcpServer::SendNotification(const QString &Method, const ojson &Params)
{
    const QString text = JsonText(ojson{{"jsonrpc", "2.0"}, {"method", Utf8(Method)}, {"params", Params}});
    std::vector<TWsConnPtr> live;
    {
        // Live connections are copied under the lock and sent to after it is released, so a slow
        // send does not hold FConnsLock.
        std::lock_guard<std::mutex> g(FConnsLock);
        for (const TWsConnPtr &c : FConns)
            if (c->Alive() && c->Handshaked())
                live.push_back(c);
    }
    for (const TWsConnPtr &c : live)
        c->SendText(text);
}

void TClaudeCodeMcpServer::HandleMessage(const TWsConnPtr &Conn, const QString &Text)
{
    // Messages queued before their connection died are dropped.
    if (!Conn->Alive())
        return;
    const ojson msg = ojson::parse(Utf8(Text), nullptr, false);
    if (msg.is_discarded() || !msg.is_object()) {
        AgentLog(QStringLiteral("parse error on incoming message"));
        return;
    }
    const QString method = JsonString(msg, "method");
    const bool hasId = msg.contains("id");
    const QString idJson = hasId ? JsonText(msg["id"]) : QString();
    const ojson params = msg.contains("params") && msg["params"].is_object() ? msg["params"] : ojson::object();
    // A message without a method is ignored, including a response sent by the client.
    if (method.isEmpty())
        return;
    if (method == u"initialize") {
        QString version = JsonString(params, "protocolVersion");
        if (!params.contains("protocolVersion"))
            version = QStringLiteral("2025-06-18");
        SendResult(Conn, idJson,
                   ojson{{"protocolVersion", Utf8(version)},
                         {"capabilities", {{"tools", {{"listChanged", true}}}}},
                         {"serverInfo", {{"name", Utf8(ApplicationTitle())}, {"version", "1.0"}}}});
    } else if (method == u"notifications/initialized" || method == u"ide_connected") {
        // Clearing the cached selection makes the next tick send the current selection to every
        // live client.
        FLastSelectionJson.clear();
        FSelTimer.stop();
        FSelTimer.start();
    } else if (method == u"notifications/cancelled") {
        // Cancelled ids are stored in serialised JSON form, so they compare with idJson in
        // tools/call. Only the last 50 are kept.
        const QString r = params.contains("requestId") ? JsonText(params["requestId"]) : QString();
        AgentLog(QStringLiteral("request cancelled: ") + r);
        if (!r.isEmpty()) {
            Conn->FCancelledIds.append(r);
            while (Conn->FCancelledIds.size() > 50)
                Conn->FCancelledIds.removeFirst();
            // A review open for it closes and is never answered.
            FActiveDiffs.CancelRequest(Conn.get(), r);
        }
    } else if (method == u"ping") {
        SendResult(Conn, idJson, ojson::object());
    } else if (method == u"tools/list") {
        SendResult(Conn, idJson, ojson{{"tools", ToolList()}});
    } else if (method == u"tools/call") {
        const QString name = JsonString(params, "name");
        const bool hasArgs = params.contains("arguments") && params["arguments"].is_object();
        // A call whose id was cancelled before it was handled is dropped unanswered.
        if (hasId && Conn->FCancelledIds.contains(idJson, Qt::CaseInsensitive)) {
            AgentLog(QStringLiteral("skipping already-cancelled call ") + idJson);
            return;
        }
        CallTool(Conn, idJson, hasArgs ? &params["arguments"] : nullptr, name);
    } else {
        AgentLog(QStringLiteral("unknown method: ") + method);
        if (hasId)
            SendError(Conn, idJson, QStringLiteral("Method not found: ") + method, -32601);
    }
}

void TClaudeCodeMcpServer::CallTool(const TWsConnPtr &Conn, const QString &IdJson, const ojson *Arguments,
                                    const QString &Name)
{
    // Missing arguments become an empty object, so each tool can read its fields the same way.
    const ojson args = Arguments ? *Arguments : ojson::object();
    ojson result;
    try {
        if (Name == u"openDiff")
            result = ToolOpenDiff(Conn, IdJson, args);
        else if (Name == u"openFile")
            result = ToolOpenFile(args);
        else if (Name == u"getCurrentSelection" || Name == u"getLatestSelection")
            result = ToolGetSelection();
        else if (Name == u"getOpenEditors")
            result = ToolGetOpenEditors();
        else if (Name == u"getWorkspaceFolders")
            result = ToolGetWorkspaceFolders();
        else if (Name == u"getDiagnostics")
            result = ToolGetDiagnostics(args);
        else if (Name == u"checkDocumentDirty")
            result = ToolCheckDocumentDirty(args);
        else if (Name == u"saveDocument")
            result = ToolSaveDocument(args);
        else if (Name == u"close_tab")
            result = ToolCloseTab(args);
        else if (Name == u"closeAllDiffTabs")
            result = ToolCloseAllDiffTabs();
        else if (Name == u"search_php_symbols") {
            const QString symbol = JsonString(args, "symbol");
            result = symbol.isEmpty() ? ErrorResult(QStringLiteral("symbol parameter is required"))
                                      : TextResult({PhpSymbolsText(symbol)});
        } else if (Name == u"ide_info")
            result = TextResult({IdeInfoText(JsonString(args, "keywords"))});
        else
            result = ErrorResult(QStringLiteral("Unknown tool: ") + Name);
    } catch (const std::exception &e) {
        AgentLog(QStringLiteral("tool ") + Name + QStringLiteral(" EXCEPTION: ") +
                 QString::fromLatin1(typeid(e).name()) + QStringLiteral(": ") + QString::fromUtf8(e.what()));
        // Any exception from a tool becomes an isError result, so the agent still gets an answer.
        result = ErrorResult(QStringLiteral("Tool failed: ") + QString::fromUtf8(e.what()));
    }
    // A null result comes only from a cancelled openDiff, whose request stays unanswered.
    if (result.is_null())
        return;
    SendResult(Conn, IdJson, result);
}

// ---- The tools ----

ojson TClaudeCodeMcpServer::ToolOpenFile(const ojson &Args)
{
    const QString path = ResolveToolPath(JsonString(Args, "filePath"));
    // Relative paths resolve against the workspace; a missing file is reported with the resolved
    // path.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return ErrorResult(QStringLiteral("File not found: ") + path);
    // The file is opened only if it is not already open, then looked up again to get its window.
    if (!FindDocumentByFileName(path))
        OpenFile(path);
    TChildForm *w = FindDocumentByFileName(path);
    if (!w)
        return ErrorResult(QStringLiteral("Could not open file in editor: ") + path);
    // makeFrontmost defaults to true.
    if (JsonBool(Args, "makeFrontmost", true))
        w->Show();
    const QString startText = JsonString(Args, "startText");
    const QString endText = JsonString(Args, "endText");
    if (!startText.isEmpty() && w->Editor && w->EditSource()) {
        const QString text = DocumentText(w->EditSource()->Strings());
        // The first occurrence of startText starts the selection. endText, searched from the start
        // of startText, extends it to its own end. For "abcXdef" with startText "c" and endText
        // "e": s=3, e0=5, e=7, which selects "cXde". If endText is not found, only startText is
        // selected.
        const qsizetype s0 = text.indexOf(startText);
        if (s0 >= 0) {
            const int s = int(s0) + 1;
            int e = s + int(startText.size());
            if (!endText.isEmpty()) {
                const qsizetype e0 = text.indexOf(endText, s - 1);
                if (e0 >= 0)
                    e = int(e0) + 1 + int(endText.size());
            }
            const QPoint ps = OffsetToPoint(*w->EditSource(), text, s);
            const QPoint pe = OffsetToPoint(*w->EditSource(), text, e);
            TEasyEdit &ed = w->Editor->Editor();
            ed.SetCurrentPosition(ps);
            ed.SetSelection(QRect(ps, pe), TEasySelType::slStream);
            ed.SetSelPoints(ps, pe);
            // When the selection starts on the top visible line, five lines of scrolling up show
            // some context above it.
            if (ed.CurrentPosition().y() == ed.FirstVisibleLine())
                for (int i = 0; i < 5; ++i)
                    ed.ScrollVert(scLineUp);
        }
    }
    return TextResult({QStringLiteral("Opened file: ") + path});
}

ojson TClaudeCodeMcpServer::ToolGetSelection()
{
    bool available = false;
    ojson sel = SelectionJson(available);
    // With no active editor, the result is a successful tool answer carrying success:false, not an
    // error.
    if (!available)
        return TextResult({JsonText(ojson{{"success", false}, {"message", "No active editor"}})});
    sel["success"] = true;
    return TextResult({JsonText(sel)});
}

ojson TClaudeCodeMcpServer::ToolGetOpenEditors()
{
    ojson tabs = ojson::array();
    TChildForm *active = DocumentManager().ActiveChild();
    for (TChildForm *w : DocumentManager().Children()) {
        // Unnamed and remote documents are left out of the list.
        if (w->FName.isEmpty() || IsRemotePath(w->FName))
            continue;
        tabs.push_back(ojson{{"uri", Utf8(PathToFileUri(w->FName))},
                             {"isActive", w == active},
                             {"label", Utf8(QFileInfo(w->FName).fileName())},
                             {"languageId", Utf8(LanguageIdForDocType(w->DocType))},
                             {"isDirty", w->EditSource() && w->EditSource()->Modified()}});
    }
    return TextResult({JsonText(ojson{{"tabs", tabs}})});
}

ojson TClaudeCodeMcpServer::ToolGetWorkspaceFolders()
{
    // A workspace override, when set, is used instead of the computed folder.
    const QString folder = FWorkspaceOverride.isEmpty() ? GetAgentWorkspaceFolder() : FWorkspaceOverride;
    const ojson r{{"success", true},
                  {"folders",
                   {{{"name", Utf8(QFileInfo(folder).fileName())},
                     {"uri", Utf8(PathToFileUri(folder))},
                     {"path", Utf8(folder)}}}},
                  {"rootPath", Utf8(folder)}};
    return TextResult({JsonText(r)});
}

ojson TClaudeCodeMcpServer::ToolGetDiagnostics(const ojson &Args)
{
    const QString uri = JsonString(Args, "uri");
    // Only local open documents are checked; with a uri, only the document whose name equals the
    // decoded path. Each flagged document reports one error on its invalid line, spanning
    // characters 0 to 1000. The message is the checker's last hint, or a generic text when it has
    // none.
    const QString path = uri.isEmpty() ? QString() : FileUriToPath(uri);
    ojson list = ojson::array();
    for (TChildForm *w : DocumentManager().Children()) {
        if (w->FName.isEmpty() || IsRemotePath(w->FName) || !w->EditSource())
            continue;
        if (!uri.isEmpty() && w->FName != path)
            continue;
        const int line = w->EditSource()->InvalidSyntaxLine();
        if (line < 0)
            continue;
        QString hint;
        if (TDocSyntaxCheck *c = TDocSyntaxCheck::Of(w))
            hint = c->LastHint;
        if (hint.isEmpty())
            hint = QStringLiteral("Syntax error");
        list.push_back(ojson{{"uri", Utf8(PathToFileUri(w->FName))},
                             {"diagnostics",
                              {{{"range",
                                 {{"start", {{"line", line}, {"character", 0}}},
                                  {"end", {{"line", line}, {"character", 1000}}}}},
                                {"severity", 1},
                                {"message", Utf8(hint)},
                                {"source", "ide"}}}}});
    }
    return TextResult({JsonText(list)});
}

ojson TClaudeCodeMcpServer::ToolCheckDocumentDirty(const ojson &Args)
{
    const QString path = ResolveToolPath(JsonString(Args, "filePath"));
    TChildForm *w = FindDocumentByFileName(path);
    if (!w)
        return TextResult({JsonText(ojson{{"success", false}, {"message", Utf8(QStringLiteral("Document not open: ") + path)}})});
    return TextResult({JsonText(ojson{{"success", true},
                                      {"filePath", Utf8(path)},
                                      {"isDirty", w->EditSource() && w->EditSource()->Modified()}})});
}

ojson TClaudeCodeMcpServer::ToolSaveDocument(const ojson &Args)
{
    const QString path = ResolveToolPath(JsonString(Args, "filePath"));
    TChildForm *w = FindDocumentByFileName(path);
    if (!w)
        return ErrorResult(QStringLiteral("Document not open: ") + path);
    // Saves under the window's own file name.
    if (w->SaveFile(w->FName, 0, false))
        return TextResult({QStringLiteral("Saved: ") + path});
    return ErrorResult(QStringLiteral("Save failed for: ") + path);
}

ojson TClaudeCodeMcpServer::ToolOpenDiff(const TWsConnPtr &Conn, const QString &IdJson, const ojson &Args)
{
    // A cancelled review turns into JSON null, which CallTool takes as "send no answer".
    return FActiveDiffs.ToolOpenDiff(Conn.get(), IdJson, Args).value_or(ojson());
}

void TClaudeCodeMcpServer::ReloadTimerTick()
{
    // Reload runs while it is enabled or while any agent client is connected.
    if (!FAgentReloadEnabled && ClientCount() == 0)
        return;
    FAutoReload.ReloadTimerTick(true, FWorkspaceOverride.isEmpty() ? GetAgentWorkspaceFolder() : FWorkspaceOverride);
}

ojson TClaudeCodeMcpServer::ToolCloseTab(const ojson &Args) { return FActiveDiffs.ToolCloseTab(Args); }

ojson TClaudeCodeMcpServer::ToolCloseAllDiffTabs() { return FActiveDiffs.ToolCloseAllDiffTabs(); }

// ---- The program's servers ----

TClaudeCodeMcpServer *AgentServer() { return GlobalServer; }
TClaudeCodeHttpMcp *AgentHttpServer() { return GlobalHttp; }

void EnsureAgentServers()
{
    // A running server only rewrites its lock file, which picks up a changed workspace folder.
    if (GlobalServer) {
        GlobalServer->RefreshLockFile();
    } else {
        auto *s = new TClaudeCodeMcpServer;
        GlobalServer = s;
        // After a failed start nothing is kept, so a later call tries again.
        if (!s->Start()) {
            GlobalServer = nullptr;
            delete s;
        }
    }
    if (!GlobalHttp) {
        auto *h = new TClaudeCodeHttpMcp;
        // The HTTP server is published only after it has started.
        if (h->Start())
            GlobalHttp = h;
        else
            delete h;
    }
}

bool AgentServerRunning() { return GlobalServer && GlobalServer->Port() != 0; }
int AgentServerPort() { return GlobalServer ? GlobalServer->Port() : 0; }

void StopAgentServers()
{
    // Terminals are shut down before the servers are deleted.
    if (AIServices().ShutdownAllTerminals)
        AIServices().ShutdownAllTerminals();
    if (TClaudeCodeMcpServer *s = GlobalServer) {
        // The global is cleared before delete, so queued message handlers of the server being
        // deleted no longer match it.
        GlobalServer = nullptr;
        delete s;
    }
    if (TClaudeCodeHttpMcp *h = GlobalHttp) {
        GlobalHttp = nullptr;
        delete h;
    }
}
