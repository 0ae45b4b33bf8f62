/*
 * Global std::function hooks through which the interface layer plugs into document code: prompts,
 * status bar, window actions, recent lists, remote files, previews, signals and typing aids. Each
 * wrapper calls its hook when one is set and otherwise falls back: doing nothing, returning false
 * or an empty string, a fixed answer, a locally stored value, or an error message. Recent-list
 * updates can be collected in a batch between BeginOpenFilesBatch and EndOpenFilesBatch and merged
 * at the end. ResetDocumentHooks clears every hook and the stored state.
 */
#include "hooks.h"
#include "docloader.h"
#include "docsave.h"
#include "fileage.h"
#include "paths.h"
#include "savemarkers.h"
#include "storedlists.h"

#include <QFileInfo>

#include <memory>

// ---------------------------------------------------------------------------
// Prompts

std::function<TDocPromptButton(TDocPromptKind, const QString &, int)> DocumentPromptHook;
std::function<QString()> ApplicationTitleHook;

// Without a hook no question is shown: Cancel is answered when offered, else No, else Ok.
TDocPromptButton DocumentPrompt(TDocPromptKind Kind, const QString &Text, int Buttons)
{
    if (DocumentPromptHook)
        return DocumentPromptHook(Kind, Text, Buttons);
    if (Buttons & dpbCancel)
        return dpbCancel;
    if (Buttons & dpbNo)
        return dpbNo;
    return dpbOk;
}

void DocumentErrorMessage(const QString &Text)
{
    DocumentPrompt(TDocPromptKind::Error, Text, dpbOk);
}

QString DocApplicationTitle()
{
    // Without a hook a fixed title is returned.
    return ApplicationTitleHook ? ApplicationTitleHook() : QStringLiteral("Vellumo");
}

// ---------------------------------------------------------------------------
// Status bar and main window

std::function<void(const QString &, int)> SetStatusTextHook;
QString LastStatusText;
int LastStatusKind = 0;
std::function<QString()> GetStatusTextHook;
std::function<void(bool)> ShowStatusModifiedHook;
std::function<void(qint64)> ShowStatusSizeHook;
std::function<void(const TEncoding *)> ShowStatusEncodingHook;
std::function<void(int, int)> ShowStatusPositionHook;
std::function<void()> EnableActionsHook;
std::function<void()> DisableActionsHook;
std::function<void()> UpdateAppTitleHook;
std::function<void()> StartTmpTimerHook;
std::function<void(uint32_t)> InvokeCodeFeaturesHook;
std::function<void()> RefreshFilePanelHook;
std::function<void(const QString &)> RefreshVisiblePreviewsHook;
std::function<void(const QString &FileName, bool DocumentPreviewRefreshed)> RefreshPreviewWindowHook;

void DocSetStatusText(const QString &Text, int Kind)
{
    // The text and kind are always stored, with or without a hook, so DocGetStatusText can answer
    // without a get hook.
    LastStatusText = Text;
    LastStatusKind = Kind;
    if (SetStatusTextHook)
        SetStatusTextHook(Text, Kind);
}

QString DocGetStatusText()
{
    return GetStatusTextHook ? GetStatusTextHook() : LastStatusText;
}

void DocShowStatusModified(bool Modified)
{
    if (ShowStatusModifiedHook)
        ShowStatusModifiedHook(Modified);
}

void DocShowStatusSize(qint64 Length)
{
    if (ShowStatusSizeHook)
        ShowStatusSizeHook(Length);
}

void DocShowStatusEncoding(const TEncoding *Encoding)
{
    if (ShowStatusEncodingHook)
        ShowStatusEncodingHook(Encoding);
}

void DocShowStatusPosition(int Line, int Column)
{
    if (ShowStatusPositionHook)
        ShowStatusPositionHook(Line, Column);
}

void EnableActions()
{
    if (EnableActionsHook)
        EnableActionsHook();
}

void DisableActions()
{
    if (DisableActionsHook)
        DisableActionsHook();
}

void UpdateAppTitle()
{
    if (UpdateAppTitleHook)
        UpdateAppTitleHook();
}

void StartTmpTimer()
{
    if (StartTmpTimerHook)
        StartTmpTimerHook();
}

void InvokeCodeFeatures(uint32_t Features)
{
    if (InvokeCodeFeaturesHook)
        InvokeCodeFeaturesHook(Features);
}

void RefreshFilePanel()
{
    if (RefreshFilePanelHook)
        RefreshFilePanelHook();
}

void RefreshVisiblePreviews(const QString &FileName)
{
    if (RefreshVisiblePreviewsHook)
        RefreshVisiblePreviewsHook(FileName);
}

// ---------------------------------------------------------------------------
// Recent lists

std::function<QStringList *()> ReopenListHook;
std::function<QStringList *()> OpenFromListHook;
QStringList DefaultReopenList;
QStringList DefaultOpenFromList;
std::function<void(const QString &)> AddToRecentDocumentsHook;
std::function<void(const QString &)> RemoveFromClosedTabsListHook;
std::function<void(const QString &)> AddToClosedTabsListHook;

namespace {

// The open batch: names and folders collected between BeginOpenFilesBatch
// and EndOpenFilesBatch.
struct TOpenBatch
{
    QStringList Files;
    QStringList Folders;
};
// Non-null only between BeginOpenFilesBatch and EndOpenFilesBatch; while set, AddToRecentLists
// queues entries instead of changing the lists.
std::unique_ptr<TOpenBatch> OpenBatch;

QString FolderOfFile(const QString &FileName)
{
    // A remote name keeps everything through its last slash, so "FTP::host/dir/a.htm" gives
    // "FTP::host/dir/"; with no slash the whole name is used. A local name gives its absolute
    // folder without a trailing slash.
    if (IsRemotePath(FileName)) {
        const qsizetype slash = FileName.lastIndexOf(u'/');
        return slash >= 0 ? FileName.left(slash + 1) : FileName;
    }
    return QFileInfo(FileName).absolutePath();
}

// Every batch entry promoted in order onto a copy of List, which then
// replaces it: the last entry ends up on top.
void MergeBatch(QStringList &List, const QStringList &Batch, int Max)
{
    if (Batch.isEmpty())
        return;
    // Entries are added to a copy and the list is assigned once, so the list holder sees a single
    // change.
    QStringList copy = List;
    for (const QString &entry : Batch)
        AddToRecentList(copy, entry, Max);
    List = copy;
}

} // namespace

QStringList &ReopenList()
{
    // The hook's list is used only when the hook exists and returns non-null; otherwise the
    // module's own default list.
    if (ReopenListHook)
        if (QStringList *list = ReopenListHook())
            return *list;
    return DefaultReopenList;
}

QStringList &OpenFromList()
{
    if (OpenFromListHook)
        if (QStringList *list = OpenFromListHook())
            return *list;
    return DefaultOpenFromList;
}

void AddToRecentLists(const QString &FileName, int FolderMax)
{
    const QString folder = FolderOfFile(FileName);
    // During a batch the FolderMax of this call is not kept; EndOpenFilesBatch caps folders with
    // OpenFromListMaxOpen.
    if (OpenBatch) {
        OpenBatch->Files.append(FileName);
        OpenBatch->Folders.append(folder);
        return;
    }
    AddToRecentList(ReopenList(), FileName, ReopenListMax);
    AddToRecentList(OpenFromList(), folder, FolderMax);
}

void BeginOpenFilesBatch()
{
    // A second Begin keeps the existing batch; there is no nesting count, so the first End merges
    // everything.
    if (!OpenBatch)
        OpenBatch = std::make_unique<TOpenBatch>();
}

void EndOpenFilesBatch()
{
    if (!OpenBatch)
        return;
    // The batch is moved out first, so OpenFilesBatchActive is false and AddToRecentLists works
    // directly while the merge runs.
    std::unique_ptr<TOpenBatch> batch = std::move(OpenBatch);
    MergeBatch(ReopenList(), batch->Files, ReopenListMax);
    MergeBatch(OpenFromList(), batch->Folders, OpenFromListMaxOpen);
}

bool OpenFilesBatchActive()
{
    return OpenBatch != nullptr;
}

void AddToRecentDocuments(const QString &FileName)
{
    if (AddToRecentDocumentsHook)
        AddToRecentDocumentsHook(FileName);
}

void RemoveFromClosedTabsList(const QString &FileName)
{
    if (RemoveFromClosedTabsListHook)
        RemoveFromClosedTabsListHook(FileName);
}

void AddToClosedTabsList(const QString &FileName)
{
    if (AddToClosedTabsListHook)
        AddToClosedTabsListHook(FileName);
}

// ---------------------------------------------------------------------------
// Later subsystems

std::function<QString(const QString &, const QString &)> GetRecoveryFileNameHook;
std::function<void(const QString &)> QueueSavedFileScanHook;
std::function<void(QObject *, bool, const QString &)> UpdatePreviewFileHook;
std::function<void(int)> ReloadMarkupDataHook;
std::function<void(const QString &, TFtpOpenCallback, bool)> OpenTextFromFtpHook;
std::function<bool(const QString &, const QString &, const TEncoding *, TFtpSaveCallback)> SaveTextToFtpHook;
std::function<void()> NotifyAgentSelectionChangedHook;
std::function<void()> AIChatSelectionChangedHook;
std::function<void(const QString &, QObject *)> RaiseDocumentSignalHook;

QString GetRecoveryFileName(const QString &FName, const QString &Caption)
{
    // Without a hook an empty name is returned.
    return GetRecoveryFileNameHook ? GetRecoveryFileNameHook(FName, Caption) : QString();
}

void QueueSavedFileScan(const QString &FileName)
{
    if (QueueSavedFileScanHook)
        QueueSavedFileScanHook(FileName);
}

void UpdatePreviewFile(QObject *Document, bool Saved, const QString &OldName)
{
    if (UpdatePreviewFileHook)
        UpdatePreviewFileHook(Document, Saved, OldName);
}

void ReloadMarkupData(int DocTypeIndex)
{
    if (ReloadMarkupDataHook)
        ReloadMarkupDataHook(DocTypeIndex);
}

void OpenTextFromFtp(const QString &Location, TFtpOpenCallback Callback, bool Silent)
{
    // Without a hook an error message is shown and the callback is never called.
    if (OpenTextFromFtpHook) {
        OpenTextFromFtpHook(Location, std::move(Callback), Silent);
        return;
    }
    DocumentErrorMessage(CannotOpenFileMessage(Location));
}

bool SaveTextToFtp(const QString &RemoteName, const QString &Text, const TEncoding *Encoding,
                   TFtpSaveCallback Done)
{
    // Without a hook an error message is shown, Done is not called and false is returned.
    if (SaveTextToFtpHook)
        return SaveTextToFtpHook(RemoteName, Text, Encoding, std::move(Done));
    DocumentErrorMessage(CannotSaveFileMessage());
    return false;
}

void NotifyAgentSelectionChanged()
{
    // Both hooks are called, each only when set.
    if (NotifyAgentSelectionChangedHook)
        NotifyAgentSelectionChangedHook();
    if (AIChatSelectionChangedHook)
        AIChatSelectionChangedHook();
}

void RaiseDocumentSignal(const QString &Name, QObject *Document)
{
    if (RaiseDocumentSignalHook)
        RaiseDocumentSignalHook(Name, Document);
}

std::function<void(QObject *, int, int, QStringList &, bool &, bool &, QChar)> RaiseAutoCompleteSignalHook;
std::function<void(QObject *, int &, const QString &, QString &, bool &, int &, int &, int &)>
    RaiseAutoCompleteInsertSignalHook;
std::function<void(QObject *, int, QString &, QChar, bool &)> RaiseShowHintSignalHook;
std::function<bool(bool, QString &)> ChooseCompletionFileHook;

bool FlagLockEditorKeyUp = false;
bool ShowNewlinesAsHiddenCharacters = false;
std::function<uint32_t()> NavBackItemCounterHook;

uint32_t NavBackItemCounter()
{
    if (NavBackItemCounterHook)
        return NavBackItemCounterHook();
    // The fallback counter is a static local: it starts at 1, grows on every call, and is not
    // reset by ResetDocumentHooks.
    static uint32_t counter = 0;
    return ++counter;
}

// Clears every hook, the stored status text and kind, the default recent lists and any open batch
// (its queued entries are dropped, not merged), plus the include answers and the file-age hook; a
// newly added hook must be cleared here too.
void ResetDocumentHooks()
{
    FlagLockEditorKeyUp = false;
    ShowNewlinesAsHiddenCharacters = false;
    RaiseAutoCompleteSignalHook = nullptr;
    RaiseAutoCompleteInsertSignalHook = nullptr;
    RaiseShowHintSignalHook = nullptr;
    ChooseCompletionFileHook = nullptr;
    NavBackItemCounterHook = nullptr;
    AutoInsertClosingTagHook = nullptr;
    AutoInsertClosingBraceHook = nullptr;
    AutoInsertClosingPairHook = nullptr;
    CompleteClosingTagNameHook = nullptr;
    SplitTagPairOnEnterHook = nullptr;
    SplitBracesOnEnterHook = nullptr;
    ParameterHintVisibleHook = nullptr;
    RefreshActiveParameterHintHook = nullptr;
    HideParameterHintHook = nullptr;
    RequestCompletionHook = nullptr;
    ClearInvalidSyntaxLineHook = nullptr;
    RaiseKeySignalHook = nullptr;
    RaiseGutterImageSignalHook = nullptr;
    DocumentPromptHook = nullptr;
    ApplicationTitleHook = nullptr;
    SetStatusTextHook = nullptr;
    GetStatusTextHook = nullptr;
    LastStatusText.clear();
    LastStatusKind = 0;
    ShowStatusModifiedHook = nullptr;
    ShowStatusSizeHook = nullptr;
    ShowStatusEncodingHook = nullptr;
    ShowStatusPositionHook = nullptr;
    EnableActionsHook = nullptr;
    DisableActionsHook = nullptr;
    UpdateAppTitleHook = nullptr;
    StartTmpTimerHook = nullptr;
    InvokeCodeFeaturesHook = nullptr;
    RefreshFilePanelHook = nullptr;
    RefreshVisiblePreviewsHook = nullptr;
    RefreshPreviewWindowHook = nullptr;
    ReopenListHook = nullptr;
    OpenFromListHook = nullptr;
    DefaultReopenList.clear();
    DefaultOpenFromList.clear();
    OpenBatch.reset();
    AddToRecentDocumentsHook = nullptr;
    RemoveFromClosedTabsListHook = nullptr;
    AddToClosedTabsListHook = nullptr;
    GetRecoveryFileNameHook = nullptr;
    QueueSavedFileScanHook = nullptr;
    UpdatePreviewFileHook = nullptr;
    ReloadMarkupDataHook = nullptr;
    OpenTextFromFtpHook = nullptr;
    SaveTextToFtpHook = nullptr;
    NotifyAgentSelectionChangedHook = nullptr;
    AIChatSelectionChangedHook = nullptr;
    RaiseDocumentSignalHook = nullptr;
    ResetIncludeAnswers();
    FileAgeQueryHook = nullptr;
}

// ---------------------------------------------------------------------------
// Typing aids

std::function<bool(QObject *Document)> AutoInsertClosingTagHook;
std::function<bool(QObject *Document)> AutoInsertClosingBraceHook;
std::function<bool(QObject *Document, int PairCode)> AutoInsertClosingPairHook;
std::function<bool(QObject *Document)> CompleteClosingTagNameHook;
std::function<bool(QObject *Document)> SplitTagPairOnEnterHook;
std::function<bool(QObject *Document)> SplitBracesOnEnterHook;
std::function<bool(QObject *Document)> ParameterHintVisibleHook;
std::function<void(QObject *Document)> RefreshActiveParameterHintHook;
std::function<void(QObject *Document)> HideParameterHintHook;
std::function<void(QObject *Document, QChar Trigger, bool Now)> RequestCompletionHook;
std::function<void(QObject *Document)> ClearInvalidSyntaxLineHook;
std::function<void(const QString &Name, QObject *Document, int &Key, int &Modifiers)> RaiseKeySignalHook;
std::function<void(int Line, int Char, const QRect &Rect, QPainter &Canvas)> RaiseGutterImageSignalHook;

// Each typing aid answers false when no hook is set, else the hook's answer.
bool AutoInsertClosingTag(QObject *D) { return AutoInsertClosingTagHook && AutoInsertClosingTagHook(D); }
bool AutoInsertClosingBrace(QObject *D) { return AutoInsertClosingBraceHook && AutoInsertClosingBraceHook(D); }
bool AutoInsertClosingPair(QObject *D, int PairCode)
{
    return AutoInsertClosingPairHook && AutoInsertClosingPairHook(D, PairCode);
}
bool CompleteClosingTagName(QObject *D) { return CompleteClosingTagNameHook && CompleteClosingTagNameHook(D); }
bool SplitTagPairOnEnter(QObject *D) { return SplitTagPairOnEnterHook && SplitTagPairOnEnterHook(D); }
bool SplitBracesOnEnter(QObject *D) { return SplitBracesOnEnterHook && SplitBracesOnEnterHook(D); }
bool ParameterHintVisible(QObject *D) { return ParameterHintVisibleHook && ParameterHintVisibleHook(D); }
void RefreshActiveParameterHint(QObject *D)
{
    if (RefreshActiveParameterHintHook)
        RefreshActiveParameterHintHook(D);
}
void HideParameterHint(QObject *D)
{
    if (HideParameterHintHook)
        HideParameterHintHook(D);
}
void RequestCompletion(QObject *D, QChar Trigger, bool Now)
{
    if (RequestCompletionHook)
        RequestCompletionHook(D, Trigger, Now);
}
void ClearInvalidSyntaxLine(QObject *D)
{
    if (ClearInvalidSyntaxLineHook)
        ClearInvalidSyntaxLineHook(D);
}
void RaiseKeySignal(const QString &Name, QObject *D, int &Key, int &Modifiers)
{
    // Key and Modifiers are passed by reference so the hook can change them; without a hook they
    // stay as they were.
    if (RaiseKeySignalHook)
        RaiseKeySignalHook(Name, D, Key, Modifiers);
}
