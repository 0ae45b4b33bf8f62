/*
 * Exposes the IDE to a coding agent as tools. Call takes a tool name with JSON arguments and
 * either answers it here (launch context, document reads, diff reviews) or passes it to the
 * TClaudeCodeMcpServer it owns. The file tools handled here pass their paths through ResolvePath,
 * which keeps them inside the session's work folder unless the IDE already has the file open.
 * ReviewAndSave shows proposed contents in a diff dialog and registers the review so that
 * CancelRequest can close it. After acceptance it checks that nothing changed meanwhile, writes
 * the text into an editor and saves it. Failures come back either as EAgentBridgeError exceptions
 * or as error results.
 */
#include "agentbridge.h"

#include "agentreview.h"
#include "childform.h"
#include "constants.h"
#include "doctext.h"
#include "hooks.h"
#include "myunicode.h"
#include "reload.h"
#include "easysource.h"
#include "paths.h"
#include "qf_documents.h"
#include "textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

namespace {

// The canonical form of a path that may not exist yet: the deepest existing
// folder resolved (links followed), the rest appended as written.
QString CanonicalOf(const QString &Path)
{
    QString head = QDir::cleanPath(Path);
    QStringList tail;
    // Strips names from the end until what remains exists. For example, with only /p/link
    // existing, /p/link/new/a.php leaves head /p/link and tail new, a.php.
    while (!head.isEmpty() && !QFileInfo::exists(head)) {
        const QFileInfo fi(head);
        tail.prepend(fi.fileName());
        const QString parent = fi.path();
        // The root is its own parent, so the loop stops there even when nothing along the path
        // exists.
        if (parent == head)
            break;
        head = parent;
    }
    // canonicalFilePath is empty when head still does not exist, so the cleaned head is kept as it
    // is.
    QString canon = QFileInfo(head).canonicalFilePath();
    if (canon.isEmpty())
        canon = head;
    for (const QString &t : std::as_const(tail))
        canon += (canon.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + t;
    return canon;
}

} // namespace

TIDEAgentBridge::TIDEAgentBridge(const QString &WorkDir) : FImpl(std::make_unique<TClaudeCodeMcpServer>())
{
    // Kept absolute and cleaned with no trailing slash, except for the root, so ResolvePath joins
    // relative paths to it with exactly one slash.
    FWorkDir = QDir::cleanPath(QFileInfo(WorkDir).absoluteFilePath());
    while (FWorkDir.size() > 1 && FWorkDir.endsWith(QLatin1Char('/')))
        FWorkDir.chop(1);
    FImpl->FWorkspaceOverride = FWorkDir;
}

TIDEAgentBridge::~TIDEAgentBridge() = default;

ojson TIDEAgentBridge::Tools() const
{
    // Starts from the server's list and rewrites openDiff's description, because Call routes
    // openDiff to ReviewAndSave, which saves the file on acceptance.
    ojson tools = ToolList();
    for (ojson &t : tools)
        if (t["name"] == "openDiff") {
            t.erase("description");
            t["description"] =
                "Review proposed complete file contents in an editable IDE diff dialog. On acceptance the IDE SAVES "
                "the file and returns the actual saved contents. Do not write it again. On rejection no changes are "
                "applied. old_file_path and new_file_path must name the same file (also for new files). Use "
                "readDocument first to include any unsaved editor changes.";
        }
    // Call answers both of these tools itself rather than the server.
    tools.push_back(ojson{{"name", "getLaunchContext"},
                          {"description", "Get this session's initial IDE state, full selected text, project notes, "
                                          "user preferences and original user request."},
                          {"inputSchema", {{"type", "object"}, {"properties", ojson::object()}}}});
    tools.push_back(ojson{{"name", "readDocument"},
                          {"description", "Read the full live editor buffer including unsaved changes, or read a "
                                          "project text file from disk. Use before proposing an edit."},
                          {"inputSchema",
                           {{"type", "object"},
                            {"properties", {{"filePath", {{"type", "string"}}}}},
                            {"required", {"filePath"}}}}});
    return tools;
}

QString TIDEAgentBridge::ResolvePath(const QString &Path) const
{
    QString p = Path.trimmed();
    // Empty paths, remote paths and names starting with '*' are refused, since these tools need a
    // named local file.
    if (p.isEmpty())
        throw EAgentBridgeError(QStringLiteral("A file path is required."));
    if (IsRemotePath(p) || p.startsWith(QLatin1Char('*')))
        throw EAgentBridgeError(QStringLiteral("This tool requires a named local file."));
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Relative paths are taken from the session's work folder; backslashes were turned into
    // slashes first, so both forms join alike.
    if (!QDir::isAbsolutePath(p))
        p = FWorkDir + QLatin1Char('/') + p;
    p = NormalizeLocalPath(p);
    // Comparing canonical forms means a link inside the project that points outside counts as
    // outside, and a file not yet made is judged by its deepest existing folder.
    const QString root = CanonicalOf(FWorkDir);
    const QString canon = CanonicalOf(p);
    // The prefix gets a trailing slash so that /home/u/proj2/x is not inside /home/u/proj; a root
    // of "/" is used as it is.
    const bool inside = canon == root || canon.startsWith(root == u"/" ? root : root + QLatin1Char('/'));
    // A file outside the project is still allowed when the IDE has it open.
    if (!inside && !FindDocumentByFileName(p))
        throw EAgentBridgeError(QStringLiteral("File is outside this session's project. Open it in the IDE first."));
    // Returns the normalized path, not the canonical one.
    return p;
}

ojson TIDEAgentBridge::Call(const QString &RequestId, const QString &ToolName, const ojson *Args,
                            const QString &LaunchContext)
{
    // Missing or non-object arguments become an empty object, so later lookups just find no keys.
    const ojson args = Args && Args->is_object() ? *Args : ojson::object();
    if (ToolName == u"getLaunchContext")
        return TextResult({LaunchContext});
    if (ToolName == u"readDocument")
        return ReadDocument(args);
    if (ToolName == u"openDiff")
        return ReviewAndSave(RequestId, args);
    // Only these three tools get their filePath resolved, and in a copy; ResolvePath throws
    // instead of returning an error result.
    ojson copy = args;
    if (ToolName == u"openFile" || ToolName == u"saveDocument" || ToolName == u"checkDocumentDirty")
        copy["filePath"] = Utf8(ResolvePath(JsonString(args, "filePath")));
    if (ToolName == u"openFile")
        return FImpl->ToolOpenFile(copy);
    if (ToolName == u"getCurrentSelection" || ToolName == u"getLatestSelection")
        return FImpl->ToolGetSelection();
    if (ToolName == u"getOpenEditors")
        return FImpl->ToolGetOpenEditors();
    if (ToolName == u"getWorkspaceFolders")
        return FImpl->ToolGetWorkspaceFolders();
    if (ToolName == u"getDiagnostics")
        return FImpl->ToolGetDiagnostics(copy);
    if (ToolName == u"checkDocumentDirty")
        return FImpl->ToolCheckDocumentDirty(copy);
    if (ToolName == u"saveDocument")
        return FImpl->ToolSaveDocument(copy);
    if (ToolName == u"close_tab")
        return FImpl->ToolCloseTab(copy);
    if (ToolName == u"closeAllDiffTabs")
        return FImpl->ToolCloseAllDiffTabs();
    if (ToolName == u"search_php_symbols") {
        // Symbols come from the IDE's active project, so the search is refused when that is not
        // this session's folder.
        if (CanonicalOf(GetAgentWorkspaceFolder()) != CanonicalOf(FWorkDir))
            return ErrorResult(QStringLiteral(
                "The active IDE project changed. Switch back to this session's project to search its symbols."));
        const QString symbol = JsonString(copy, "symbol");
        if (symbol.isEmpty())
            return ErrorResult(QStringLiteral("symbol is required"));
        return TextResult({PhpSymbolsText(symbol)});
    }
    if (ToolName == u"ide_info")
        return TextResult({IdeInfoText(JsonString(copy, "keywords"))});
    return ErrorResult(QStringLiteral("Unknown tool: ") + ToolName);
}

ojson TIDEAgentBridge::ReadDocument(const ojson &Args)
{
    const QString path = ResolvePath(JsonString(Args, "filePath"));
    QString text;
    bool dirty = false;
    // An open editor takes precedence over the disk, so unsaved changes are read and dirty tells
    // whether there are any.
    if (TChildForm *w = FindDocumentByFileName(path); w && w->EditSource()) {
        text = DocumentText(w->EditSource()->Strings());
        dirty = w->EditSource()->Modified();
    } else {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            throw EAgentBridgeError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, f.errorString()));
        // The size is checked on the open handle before decoding; the handle is closed again
        // because DecodeFileText reads by path.
        if (f.size() > MaxBridgeReadSize)
            throw EAgentBridgeError(QStringLiteral("File is too large for the editor tool (8 MB limit)."));
        f.close();
        const TEncoding *encoding = nullptr;
        bool detected = false;
        try {
            text = DecodeFileText(path, encoding, detected);
        } catch (const std::exception &e) {
            throw EAgentBridgeError(QString::fromUtf8(e.what()));
        }
    }
    // Built in UTF-8 throughout: the text may be large.
    const std::string inner = ojson{{"filePath", Utf8(path)}, {"text", Utf8(text)}, {"dirty", dirty}}.dump(
        -1, ' ', false, ojson::error_handler_t::replace);
    // The dumped object, in which invalid UTF-8 was replaced rather than raising an exception,
    // goes back as a single text item.
    return ojson{{"content", ojson::array({ojson{{"type", "text"}, {"text", inner}}})}};
}

ojson TIDEAgentBridge::ReviewAndSave(const QString &RequestId, const ojson &Args)
{
    // 1. and 2.
    const QString fresh = ResolvePath(JsonString(Args, "new_file_path"));
    // old_file_path is optional, but when given it must resolve to the same path as new_file_path.
    if (!JsonString(Args, "old_file_path").isEmpty() && ResolvePath(JsonString(Args, "old_file_path")) != fresh)
        return ErrorResult(QStringLiteral("Renaming through openDiff is not supported; use the same path."));
    // An empty string is valid contents, so presence and type are checked instead of emptiness.
    if (!Args.contains("new_file_contents") || !Args["new_file_contents"].is_string())
        return ErrorResult(QStringLiteral("new_file_contents is required (an empty string is allowed)."));
    const QString proposed = JsonString(Args, "new_file_contents");
    // 3.
    const bool existed = QFileInfo(fresh).isFile();
    auto readDisk = [&fresh] {
        const TEncoding *encoding = nullptr;
        bool detected = false;
        return DecodeFileText(fresh, encoding, detected);
    };
    QString diskText;
    try {
        if (existed)
            diskText = readDisk();
    } catch (const std::exception &e) {
        throw EAgentBridgeError(QString::fromUtf8(e.what()));
    }
    TChildForm *open = FindDocumentByFileName(fresh);
    // The diff's left side is the editor buffer when the file is open, otherwise the disk text;
    // the file counts as new only when neither exists.
    const QString base = open ? DocumentText(open->EditSource()->Strings()) : diskText;
    const bool isNew = !existed && !open;
    // 4. and 5.
    TActiveDiff *entry = FImpl->FActiveDiffs.Add(JsonString(Args, "tab_name"), RequestId, nullptr);
    QString message, reviewed;
    int answer = AIPreviewDenied;
    bool cancelled = false;
    {
        // The guard runs even if the dialog throws, so the entry is always removed, and Cancelled
        // is read before the removal.
        auto remove = qScopeGuard([&] {
            cancelled = entry->Cancelled;
            FImpl->FActiveDiffs.Remove(entry);
        });
        answer = ShowAIChangePreview(QFileInfo(fresh).fileName(), base, proposed, false,
                                     TAgentDiffReviews::FormHookOf(entry), message, reviewed, isNew);
    }
    // 6. and 7.
    if (cancelled)
        return ErrorResult(QStringLiteral("Diff review was cancelled; no file was saved."));
    // A rejection is a normal text result carrying the user's message, not an error.
    if (answer != AIPreviewAccepted)
        return TextResult({QStringLiteral("DIFF_REJECTED"), message});
    // 8. What changed while the user reviewed.
    open = FindDocumentByFileName(fresh);
    if (open && DocumentText(open->EditSource()->Strings()) != base)
        return ErrorResult(QStringLiteral("Editor changed during review. Read it again and propose a fresh diff."));
    if (QFileInfo(fresh).isFile() != existed)
        return ErrorResult(QStringLiteral("File was created or removed during review. Read it again."));
    if (existed) {
        QString now;
        try {
            now = readDisk();
        } catch (const std::exception &) {
            // An unreadable file counts as changed, because the appended NUL makes the comparison
            // fail.
            now = diskText + QLatin1Char('\0');
        }
        if (now != diskText)
            return ErrorResult(QStringLiteral("File changed on disk during review. Read it again."));
    }
    // 9.
    QString final = MatchLineBreaks(proposed, reviewed);
    if (SameLinesIgnoringTrailingBlanks(proposed, final))
        final = proposed;
    // 10.
    TChildForm *window = open;
    // An existing file that is not open gets opened; a new one gets its folder created and an
    // untitled window typed by its lower-cased extension, such as *.php, in the default encoding.
    if (!window && existed && OpenFile(fresh))
        window = FindDocumentByFileName(fresh);
    if (!window && !existed) {
        QDir().mkpath(QFileInfo(fresh).absolutePath());
        window = CreateDocumentWindow(QStringLiteral("*.") + QFileInfo(fresh).suffix().toLower(), QString(), QString(),
                                      false, false, EncodingFromType(quint8(DefaultEncoding)));
    }
    if (!window || !window->EditSource())
        return ErrorResult(QStringLiteral("Could not open the document to save it."));
    // 11.
    TCustomEasyEditSource &source = *window->EditSource();
    // The block update groups the replacement, and the guard ends it even if replacing throws.
    source.BeginBlockUpdate();
    {
        auto end = qScopeGuard([&] { source.EndBlockUpdate(); });
        ReplaceEditorTextMinimally(source, final);
        // The text is marked modified and dirty before saving; success is then judged by
        // SaveFile's answer, the modified flag being cleared and the file existing.
        source.SetModified(true);
        window->FlagIsDirty = true;
    }
    // 12.
    if (!window->SaveFile(fresh, 0, false) || window->EditSource()->Modified() || !QFileInfo(fresh).isFile())
        return ErrorResult(QStringLiteral("Save failed. The accepted changes remain unsaved in the IDE."));
    // 13.
    RefreshVisiblePreviews(fresh);
    // 14.
    QString saved;
    try {
        // Reads the file back from disk, so the answer shows what was actually written.
        saved = readDisk();
    } catch (const std::exception &e) {
        throw EAgentBridgeError(QString::fromUtf8(e.what()));
    }
    return TextResult({QStringLiteral("FILE_SAVED"), saved,
                       QStringLiteral("The IDE saved this content. Respect any user changes and do not write it again.")});
}

// A review open for the request closes; ReviewAndSave then answers it as
// cancelled.
void TIDEAgentBridge::CancelRequest(const QString &RequestId) { FImpl->FActiveDiffs.CancelRequest(nullptr, RequestId); }

void TIDEAgentBridge::SetReloadEnabled(bool Value) { FImpl->FAgentReloadEnabled = Value; }
