#pragma once
// The review of a coding agent's proposed file change: the agent's openDiff
// shows the change in the AI Code Preview, where the user accepts it as
// proposed, edits it first, or rejects it; the agent learns the outcome
// and, after an acceptance, writes the file itself.
//
// TAgentDiffReviews keeps the reviews open for one agent server, so that
// the agent can close them (close_tab, closeAllDiffTabs), cancel a request,
// or lose its connection, while the modal dialog runs. Reviews nest: while
// a dialog is open, further requests are handled on top of it, so entries
// are found by request key, tab name or connection, never by position.
// Main thread only.
#include "aichangepreview.h"
#include "aiconversation.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// A connection of the agent WebSocket server; reviews only compare it.
class TWsConn;

// One review open for an agent request.
struct TActiveDiff
{
    QString TabName;
    // The request's id in serialised JSON form (the bridge: its own id).
    QString RequestKey;
    // The dialog while it is shown; null before and after.
    TfmAIPreview *Form = nullptr;
    // The agent cancelled the request or its connection closed.
    bool Cancelled = false;
    // The connection the request came on; null for the bridge.
    TWsConn *Conn = nullptr;
};

// Writes the edit note (UTF-8, no byte-order mark), replacing an earlier
// one, and logs "edit note: " + Note; a failed write is logged and answers
// false.
bool WriteEditNote(const QString &Note);

class TAgentDiffReviews
{
public:
    // The full path of a tool's path argument (the server's own resolution
    // against the agent workspace folder); default: the path made absolute
    // and normalised.
    std::function<QString(const QString &Path)> ResolveToolPath;

    // The openDiff tool (arguments "old_file_path", "new_file_path",
    // "new_file_contents", "tab_name"): the user reviews, the agent writes.
    // Nothing when the request must stay unanswered (cancelled, or its
    // connection closed).
    std::optional<TAIJson> ToolOpenDiff(TWsConn *Conn, const QString &IdJson, const TAIJson &Arguments);
    // close_tab (argument "tab_name") and closeAllDiffTabs: the matching
    // shown dialogs end as rejected.
    TAIJson ToolCloseTab(const TAIJson &Arguments);
    TAIJson ToolCloseAllDiffTabs();
    // The request Key of connection Conn (null: the bridge) is cancelled:
    // its review closes and is never answered. Keys of other connections are
    // not touched.
    void CancelRequest(TWsConn *Conn, const QString &Key);
    // Every review of the connection closes unanswered (after a disconnect).
    void CancelDiffsOf(TWsConn *Conn);

    // The bridge's own review keeps its entry here too: Add before showing
    // the dialog, Remove after (which frees it).
    TActiveDiff *Add(const QString &TabName, const QString &RequestKey, TWsConn *Conn);
    void Remove(TActiveDiff *Entry);
    // A form callback for ShowAIChangePreview that stores the dialog in
    // Entry while it is shown.
    static TAIPreviewFormHook FormHookOf(TActiveDiff *Entry);

    int Count() const { return int(FActiveDiffs.size()); }
    const std::vector<std::unique_ptr<TActiveDiff>> &ActiveDiffs() const { return FActiveDiffs; }

private:
    QString Resolve(const QString &Path) const;
    std::vector<std::unique_ptr<TActiveDiff>> FActiveDiffs;
};

// Brings the open document of File forward with the first line where the
// two texts differ in the middle of its view, leaving navigate-back marks
// at the old and the new caret; nothing when File is not open or nothing
// differs.
void RevealFirstChange(const QString &File, const QString &OldText, const QString &NewText);
