/*
 * Runs the user review behind the openDiff tool and keeps a list of the reviews in flight, so that
 * close, cancel and disconnect requests can end the right modal dialog. ToolOpenDiff resolves the
 * paths and reads the base text. It then registers a TActiveDiff and blocks in
 * ShowAIChangePreview. FormHookOf lets the dialog store itself in that entry, so ToolCloseTab,
 * ToolCloseAllDiffTabs, CancelRequest and CancelDiffsOf can end it with mrPreviewNo. A scope guard
 * reads the entry's Cancelled flag and removes the entry before any answer is built.
 * RevealFirstChange then scrolls an open editor to the first line that differs.
 */
#include "agentdiffreview.h"

#include "agentlog.h"
#include "agentmcp.h"
#include "agentreview.h"
#include "childform.h"
#include "doctext.h"
#include "easyeditwidget.h"
#include "easysource.h"
#include "paths.h"
#include "qf_documents.h"
#include "textfile.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

bool WriteEditNote(const QString &Note)
{
    // WriteUtf8File logs its own failure, so a failed write answers false without the edit-note
    // log line.
    if (!WriteUtf8File(EditNoteFile(), Note))
        return false;
    AgentLog(QStringLiteral("edit note: ") + Note);
    return true;
}

QString TAgentDiffReviews::Resolve(const QString &Path) const
{
    // A resolver set by the owner (the MCP server sets one that resolves against the agent
    // workspace) replaces the fallback below. The fallback resolves against the process's current
    // directory and turns blank input into an empty string.
    if (ResolveToolPath)
        return ResolveToolPath(Path);
    const QString p = Path.trimmed();
    return p.isEmpty() ? QString() : NormalizeLocalPath(QDir::cleanPath(QDir::current().absoluteFilePath(p)));
}

TActiveDiff *TAgentDiffReviews::Add(const QString &TabName, const QString &RequestKey, TWsConn *Conn)
{
    // Entries are held by unique_ptr, so the returned pointer stays valid while later reviews are
    // pushed on top of this one during the nested modal loop.
    auto entry = std::make_unique<TActiveDiff>();
    entry->TabName = TabName;
    entry->RequestKey = RequestKey;
    entry->Conn = Conn;
    FActiveDiffs.push_back(std::move(entry));
    return FActiveDiffs.back().get();
}

void TAgentDiffReviews::Remove(TActiveDiff *Entry)
{
    // Matches by identity, not by position, because nested reviews can finish in any order. A
    // pointer that is not in the list leaves it unchanged.
    std::erase_if(FActiveDiffs, [Entry](const std::unique_ptr<TActiveDiff> &E) { return E.get() == Entry; });
}

TAIPreviewFormHook TAgentDiffReviews::FormHookOf(TActiveDiff *Entry)
{
    // The lambda captures the raw entry. ToolOpenDiff removes the entry only after
    // ShowAIChangePreview returns, so the entry outlives the dialog.
    return [Entry](TfmAIPreview *Form) { Entry->Form = Form; };
}

std::optional<TAIJson> TAgentDiffReviews::ToolOpenDiff(TWsConn *Conn, const QString &IdJson,
                                                       const TAIJson &Arguments)
{
    auto arg = [&](const char *Name) {
        return Arguments.is_object() && Arguments.contains(Name) ? AIJsonString(Arguments[Name]) : QString();
    };
    // 1.
    const QString oldPath = Resolve(arg("old_file_path"));
    // An empty new path falls back to the old path, so an edit of an existing file may name it
    // only once. With both paths empty the call fails.
    QString newPath = Resolve(arg("new_file_path"));
    if (newPath.isEmpty())
        newPath = oldPath;
    if (newPath.isEmpty())
        return ErrorResult(QStringLiteral("openDiff: no file path provided"));
    const QString proposed = arg("new_file_contents");
    const QString tabName = arg("tab_name");
    // 2.
    QString base;
    bool isNew = false;
    // Base text comes first from an open document's buffer, which may hold unsaved edits.
    // Otherwise it comes from the file on disk, decoded with its detected encoding. If neither
    // exists, the change counts as a new file with an empty base.
    if (TChildForm *open = oldPath.isEmpty() ? nullptr : FindDocumentByFileName(oldPath))
        base = DocumentText(open->EditSource()->Strings());
    else if (!oldPath.isEmpty() && QFileInfo(oldPath).isFile()) {
        const TEncoding *encoding = nullptr;
        bool detected = false;
        base = DecodeFileText(oldPath, encoding, detected);
    } else
        isNew = true;
    // 3. to 5.
    TActiveDiff *entry = Add(tabName, IdJson, Conn);
    QString message, final;
    int answer = AIPreviewDenied;
    bool cancelled = false;
    {
        // The guard runs even if the dialog throws, so the entry never outlives this call.
        // Cancelled is copied before Remove frees the entry.
        auto remove = qScopeGuard([&] {
            cancelled = entry->Cancelled;
            Remove(entry);
        });
        answer = ShowAIChangePreview(QFileInfo(newPath).fileName(), base, proposed, true, FormHookOf(entry), message,
                                     final, isNew);
    }
    const QString quotedTab = QLatin1Char('"') + tabName + QLatin1Char('"');
    // 6.
    if (cancelled) {
        AgentLog(QStringLiteral("openDiff ") + quotedTab + QStringLiteral(" cancelled, no response sent"));
        return std::nullopt;
    }
    // 7.
    final = MatchLineBreaks(proposed, final);
    const bool unchanged = SameLinesIgnoringTrailingBlanks(proposed, final);
    if (unchanged)
        final = proposed;
    // 8.
    if (answer != AIPreviewAccepted) {
        AgentLog(QStringLiteral("openDiff ") + quotedTab + QStringLiteral(": DIFF_REJECTED"));
        return TextResult({QStringLiteral("DIFF_REJECTED"), tabName});
    }
    // 9.
    if (unchanged)
        AgentLog(QStringLiteral("openDiff ") + quotedTab + QStringLiteral(": FILE_SAVED (harness writes)"));
    else {
        // The note is written only when the user changed the proposal. A failed write does not
        // stop the FILE_SAVED answer.
        WriteEditNote(UserEditNote(newPath));
        AgentLog(QStringLiteral("openDiff ") + quotedTab + QStringLiteral(": FILE_SAVED (user-modified, harness writes)"));
    }
    // 10.
    if (!isNew)
        RevealFirstChange(newPath, base, final);
    // 11.
    return TextResult({QStringLiteral("FILE_SAVED"), final});
}

TAIJson TAgentDiffReviews::ToolCloseTab(const TAIJson &Arguments)
{
    const QString tabName =
        Arguments.is_object() && Arguments.contains("tab_name") ? AIJsonString(Arguments["tab_name"]) : QString();
    // Every shown dialog with this tab name ends. Entries whose dialog is not yet shown (Form
    // null) are skipped, and the answer is TAB_CLOSED even when nothing matched.
    for (const auto &e : FActiveDiffs)
        if (e->TabName == tabName && e->Form)
            EndAIChangePreview(e->Form, mrPreviewNo);
    return TextResult({QStringLiteral("TAB_CLOSED")});
}

TAIJson TAgentDiffReviews::ToolCloseAllDiffTabs()
{
    for (const auto &e : FActiveDiffs)
        if (e->Form)
            EndAIChangePreview(e->Form, mrPreviewNo);
    return TextResult({QStringLiteral("CLOSED_ALL_DIFF_TABS")});
}

void TAgentDiffReviews::CancelRequest(TWsConn *Conn, const QString &Key)
{
    // Cancelled is set before the dialog ends, so ToolOpenDiff's guard sees it and sends no
    // response.
    for (const auto &e : FActiveDiffs)
        if (e->Conn == Conn && e->RequestKey == Key) {
            e->Cancelled = true;
            if (e->Form)
                EndAIChangePreview(e->Form, mrPreviewNo);
        }
}

void TAgentDiffReviews::CancelDiffsOf(TWsConn *Conn)
{
    for (const auto &e : FActiveDiffs)
        if (e->Conn == Conn) {
            e->Cancelled = true;
            if (e->Form)
                EndAIChangePreview(e->Form, mrPreviewNo);
        }
}

void RevealFirstChange(const QString &File, const QString &OldText, const QString &NewText)
{
    // 1.
    TChildForm *window = FindDocumentByFileName(File);
    // Nothing happens unless the file is open in a window that has an editor.
    if (!window || !window->Editor)
        return;
    // 2. and 3.
    int line = FirstChangedLine(OldText, NewText);
    if (line < 0)
        return;
    TEasyEdit &e = window->Editor->Editor();
    line = std::min(line, e.LineCount() - 1);
    if (line < 0)
        return;
    // 4.
    window->Show();
    const int first = e.FirstVisibleLine();
    const int rows = std::max(1, e.GetPageSize().y());
    const int last = first + rows - 1;
    // If the line already lies in the visible page, the view is left alone and no navigate-back
    // marks are placed.
    if (line >= first && line <= last)
        return;
    const QPoint old = e.CurrentPosition();
    e.SetCurrentPosition(QPoint(0, line));
    if (rows > 1) {
        const int top = std::max(0, line - rows / 2);
        e.LineScroll(top - e.FirstVisibleLine(), 0);
    }
    const QPoint now = e.CurrentPosition();
    // Two back marks, the old caret then the new one, let navigate-back return to where the user
    // was. No marks are placed if the caret did not move.
    if (now != old) {
        TCustomEasyEditSource *src = e.EditSource();
        src->PlaceNavigateBackMark(old.y(), old.x(), QPoint(-1, -1), true);
        src->PlaceNavigateBackMark(now.y(), now.x(), QPoint(-1, -1), true);
    }
}
