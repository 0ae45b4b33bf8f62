#pragma once
// What the documents ask of the rest of the program: the one prompt service,
// the main window's status bar, command states, title and timers, the recent
// lists, and the services of the subsystems built later (code intelligence,
// web tools, panels, remote sites, the AI assistant, plug-ins).
//
// Each service is a hook (a std::function) that its owner installs at
// start-up; a hook left empty gives the plain default written beside it, so
// the documents work on their own and tests install fakes. The caller always
// goes through the wrapper function, never through the hook directly.
#include <QString>

class QPainter;
class QRect;
#include <QStringList>

#include <cstdint>
#include <functional>

class QObject;
class TEncoding;

// ---------------------------------------------------------------------------
// Prompt service (message boxes)

// Buttons a prompt offers (a set) and the one the user chose.
enum TDocPromptButton : uint8_t {
    dpbOk = 1,
    dpbYes = 2,
    dpbNo = 4,
    dpbCancel = 8,
    dpbNoToAll = 16,
};

enum class TDocPromptKind : uint8_t { Information, Warning, Error, Question };

// Shows Text (caption: the application title, owner: the main window) with
// the Buttons (an or-ed set of TDocPromptButton) and returns the chosen one.
// A box closed without a choice answers Cancel when offered, else No, else
// Ok. Default (no hook): no box; the answer is the safe one: Cancel when
// offered, else No, else Ok.
extern std::function<TDocPromptButton(TDocPromptKind Kind, const QString &Text, int Buttons)> DocumentPromptHook;
TDocPromptButton DocumentPrompt(TDocPromptKind Kind, const QString &Text, int Buttons);
// An error box with OK only.
void DocumentErrorMessage(const QString &Text);

// The application title shown as the caption of every prompt. Default
// "Vellumo".
extern std::function<QString()> ApplicationTitleHook;
QString DocApplicationTitle();

// ---------------------------------------------------------------------------
// Status bar of the main window
// The documents reach the main window's status-bar helpers through these
// wrappers (named apart from the helpers themselves, which the main window
// defines and installs here).

// Kinds of status text: 0 ordinary, 1 highlighted.
// Default: the texts are kept in LastStatusText / LastStatusKind (tests read
// them); nothing is shown.
extern std::function<void(const QString &Text, int Kind)> SetStatusTextHook;
void DocSetStatusText(const QString &Text, int Kind = 0);
extern QString LastStatusText;
extern int LastStatusKind;
// The status text shown now. Default: LastStatusText.
extern std::function<QString()> GetStatusTextHook;
QString DocGetStatusText();
// The modified mark (" *" style indicator) of the active document. Default:
// nothing.
extern std::function<void(bool Modified)> ShowStatusModifiedHook;
void DocShowStatusModified(bool Modified);
// The text length (characters) of the active document. Default: nothing.
extern std::function<void(qint64 Length)> ShowStatusSizeHook;
void DocShowStatusSize(qint64 Length);
// The encoding of the active document. Default: nothing.
extern std::function<void(const TEncoding *Encoding)> ShowStatusEncodingHook;
void DocShowStatusEncoding(const TEncoding *Encoding);
// Caret position (0-based line and column; the status bar shows them
// 1-based). Default: nothing.
extern std::function<void(int Line, int Column)> ShowStatusPositionHook;
void DocShowStatusPosition(int Line, int Column);

// ---------------------------------------------------------------------------
// Main window

// Pushes the enabled state of every command after a document change (the
// action module's EnableActions). Default: nothing.
extern std::function<void()> EnableActionsHook;
void EnableActions();
// Pushes the command states of the situation without a document (the
// action module's DisableActions). Default: nothing.
extern std::function<void()> DisableActionsHook;
void DisableActions();
// Refreshes the main window's title from the active document. Default:
// nothing.
extern std::function<void()> UpdateAppTitleHook;
void UpdateAppTitle();
// Starts the main window's 200 ms one-shot timer TmpTimer, whose end runs
// the outside-change check of the active document. Default: nothing (tests
// call the check themselves).
extern std::function<void()> StartTmpTimerHook;
void StartTmpTimer();
// The code features the action module refreshes (InvokeCodeFeatures; the
// main window maps these bits onto its own feature set); an
// or-ed set.
enum TDocCodeFeature : uint32_t {
    cfInspector = 1u << 0,
    cfExplorer = 1u << 1,
    cfMarkup = 1u << 2,
    cfObjects = 1u << 3,
    cfCssToolbar = 1u << 4,
    cfCssPreview = 1u << 5,
};
// Default: nothing.
extern std::function<void(uint32_t Features)> InvokeCodeFeaturesHook;
void InvokeCodeFeatures(uint32_t Features);
// The file panel is refreshed after Save As when it is shown. Default:
// nothing.
extern std::function<void()> RefreshFilePanelHook;
void RefreshFilePanel();
// Refreshes the previews on screen after FileName was saved or edited (the
// action module's RefreshVisiblePreviews): the active document's preview
// when it shows, any other shown preview of FileName, and the separate
// preview window when FileName is empty or the file it shows. An empty
// FileName (Refresh Internal Preview) asks for the active document.
// Default: nothing.
extern std::function<void(const QString &FileName)> RefreshVisiblePreviewsHook;
void RefreshVisiblePreviews(const QString &FileName);
// The separate preview window refreshes when it is shown and FileName is
// empty or the file it shows; DocumentPreviewRefreshed tells whether the
// document's own preview has just rewritten the preview file. Default:
// nothing (no such window).
extern std::function<void(const QString &FileName, bool DocumentPreviewRefreshed)> RefreshPreviewWindowHook;

// ---------------------------------------------------------------------------
// Recent lists

// The main window's Reopen list (file names, at most 12) and Open From list
// (folders, at most 9 after an open, 5 after Save As). Default: two lists of
// this module (DefaultReopenList, DefaultOpenFromList).
inline constexpr int ReopenListMax = 12;
inline constexpr int OpenFromListMaxOpen = 9;
inline constexpr int OpenFromListMaxSaveAs = 5;
extern std::function<QStringList *()> ReopenListHook;
extern std::function<QStringList *()> OpenFromListHook;
extern QStringList DefaultReopenList;
extern QStringList DefaultOpenFromList;
QStringList &ReopenList();
QStringList &OpenFromList();
// Promote FileName to the top of the Reopen list (at most 12) and its
// folder to the top of the Open From list (at most FolderMax). While an open
// batch is running (BeginOpenFilesBatch) the names are collected instead and
// merged once by EndOpenFilesBatch. Paths compare case-sensitively.
void AddToRecentLists(const QString &FileName, int FolderMax);
// Starts an open batch unless one is running.
void BeginOpenFilesBatch();
// Ends the batch: merges the collected names into the Reopen list (12) and
// folders into the Open From list (9) in collection order, so that the last
// opened file ends on top; nothing is merged when a batch list is empty.
// Nothing happens without a batch.
void EndOpenFilesBatch();
bool OpenFilesBatchActive();
// The desktop's recently-used documents list. Default: nothing.
extern std::function<void(const QString &FileName)> AddToRecentDocumentsHook;
void AddToRecentDocuments(const QString &FileName);
// The data module's list of recently closed tabs (names compared
// case-sensitively here). Defaults: nothing.
extern std::function<void(const QString &FileName)> RemoveFromClosedTabsListHook;
extern std::function<void(const QString &FileName)> AddToClosedTabsListHook;
void RemoveFromClosedTabsList(const QString &FileName);
void AddToClosedTabsList(const QString &FileName);

// ---------------------------------------------------------------------------
// Crash recovery (recovery copies)

// The recovery copy of a document (its file name and caption); empty when
// none is kept. Default: empty, so nothing is deleted.
extern std::function<QString(const QString &FName, const QString &Caption)> GetRecoveryFileNameHook;
QString GetRecoveryFileName(const QString &FName, const QString &Caption);

// ---------------------------------------------------------------------------
// Code intelligence

// Queues a saved file for re-indexing in the current project. Default:
// nothing.
extern std::function<void(const QString &FileName)> QueueSavedFileScanHook;
void QueueSavedFileScan(const QString &FileName);

// Typing aids of the document window, installed by code intelligence.
// Document is the document window (a TChildForm). Each answers true when it
// did its work (the key is then swallowed); the defaults answer false ("not
// done") and the key goes on to the editor.
// ">" closed a start tag outside strings, script and style: insert the end
// tag.
extern std::function<bool(QObject *Document)> AutoInsertClosingTagHook;
// "{" in CSS: "}" on a line of its own.
extern std::function<bool(QObject *Document)> AutoInsertClosingBraceHook;
// PairCode 94 double quote, 95 single quote, 96 round, 97 square, 98 curly:
// types the pair with the caret between (refused with a selection or inside
// strings and comments) and stores the code in the window's ACType0.
extern std::function<bool(QObject *Document, int PairCode)> AutoInsertClosingPairHook;
// After "</": completes the end tag's name.
extern std::function<bool(QObject *Document)> CompleteClosingTagNameHook;
// Enter between an opening and an end tag, or between "{" and "}": splits
// the pair over three lines.
extern std::function<bool(QObject *Document)> SplitTagPairOnEnterHook;
extern std::function<bool(QObject *Document)> SplitBracesOnEnterHook;
// The parameter hint: whether it is shown, refresh it for the caret, hide it.
// Defaults: not shown, nothing.
extern std::function<bool(QObject *Document)> ParameterHintVisibleHook;
extern std::function<void(QObject *Document)> RefreshActiveParameterHintHook;
extern std::function<void(QObject *Document)> HideParameterHintHook;
// Asks for completion as if Trigger had been typed ("(" the parameter hint,
// " " the list, "\n" after Enter); Now skips the typing pause. Default:
// nothing.
extern std::function<void(QObject *Document, QChar Trigger, bool Now)> RequestCompletionHook;
bool AutoInsertClosingTag(QObject *Document);
bool AutoInsertClosingBrace(QObject *Document);
bool AutoInsertClosingPair(QObject *Document, int PairCode);
bool CompleteClosingTagName(QObject *Document);
bool SplitTagPairOnEnter(QObject *Document);
bool SplitBracesOnEnter(QObject *Document);
bool ParameterHintVisible(QObject *Document);
void RefreshActiveParameterHint(QObject *Document);
void HideParameterHint(QObject *Document);
void RequestCompletion(QObject *Document, QChar Trigger, bool Now);

// The background check's error mark of a document is cleared (Escape).
// Default: nothing.
extern std::function<void(QObject *Document)> ClearInvalidSyntaxLineHook;
void ClearInvalidSyntaxLine(QObject *Document);

// ---------------------------------------------------------------------------
// Web tools and preview

// The document window's preview file after a save (Saved true) or when the
// name changed (OldName the name before). Document is the window. Default:
// nothing.
extern std::function<void(QObject *Document, bool Saved, const QString &OldName)> UpdatePreviewFileHook;
void UpdatePreviewFile(QObject *Document, bool Saved, const QString &OldName);

// ---------------------------------------------------------------------------
// Search, navigation and panels

// The objects panel reloads its markup definitions for a document type (-1:
// the active document's) when it is shown. Default: nothing.
extern std::function<void(int DocTypeIndex)> ReloadMarkupDataHook;
void ReloadMarkupData(int DocTypeIndex);

// ---------------------------------------------------------------------------
// Remote sites

// Starts the download of a remote file; later, on the main thread, Callback
// receives the location, the text, its encoding and Silent. Default (no
// hook): there is no remote support yet; the loader's message "File %s could
// not be opened." is shown and Callback is never called.
using TFtpOpenCallback = std::function<void(const QString &Location, const QString &Text, const TEncoding *Encoding,
                                            bool Silent)>;
extern std::function<void(const QString &Location, TFtpOpenCallback Callback, bool Silent)> OpenTextFromFtpHook;
void OpenTextFromFtp(const QString &Location, TFtpOpenCallback Callback, bool Silent);
// Starts the upload of a document's text. Returns true when the upload
// started (the callback then reports its end with the remote name). Default
// (no hook): the save failure message is shown and the result is false.
using TFtpSaveCallback = std::function<void(const QString &RemoteName)>;
extern std::function<bool(const QString &RemoteName, const QString &Text, const TEncoding *Encoding,
                          TFtpSaveCallback Done)>
    SaveTextToFtpHook;
bool SaveTextToFtp(const QString &RemoteName, const QString &Text, const TEncoding *Encoding,
                   TFtpSaveCallback Done);

// ---------------------------------------------------------------------------
// AI assistant

// Tells the coding-agent server that the selection changed. Default: nothing.
extern std::function<void()> NotifyAgentSelectionChangedHook;
void NotifyAgentSelectionChanged();
// Tells the AI chat panel that the active editor's selection changed.
// Default: nothing.
extern std::function<void()> AIChatSelectionChangedHook;

// ---------------------------------------------------------------------------
// Plug-ins

// Raises a document signal ("document_open", "document_close",
// "document_focus", "document_blur", "document_before_save",
// "document_after_save", "modified", "cursor_move", "click",
// "double_click") to the connected scripts; Document is the window.
// Default: nothing.
extern std::function<void(const QString &Name, QObject *Document)> RaiseDocumentSignalHook;
void RaiseDocumentSignal(const QString &Name, QObject *Document);

// The key signals of plug-ins ("keydown" with the key and modifiers,
// "keypress" with the character; Key 0 when consumed); a plug-in may
// replace them. Default: nothing.
extern std::function<void(const QString &Name, QObject *Document, int &Key, int &Modifiers)> RaiseKeySignalHook;
void RaiseKeySignal(const QString &Name, QObject *Document, int &Key, int &Modifiers);

// The "gutter_image" signal of plug-ins: the editor paints the slot Rect of
// a line's own gutter image (Line and Char as the editor's custom drawing
// gives them); Canvas may be painted on during the call only. Default:
// nothing.
extern std::function<void(int Line, int Char, const QRect &Rect, QPainter &Canvas)> RaiseGutterImageSignalHook;

// The completion signals of plug-ins (Document is the window; defaults:
// nothing). "auto_complete" after the list was filled: a plug-in may fill
// Strings and allow the list. "auto_complete_insert" before a chosen item
// goes in: it may rewrite the item and the range, and Handled says it
// inserted it itself. "show_hint" for a hint: it may change Text and allow
// the hint.
extern std::function<void(QObject *Document, int CodeType, int Kind, QStringList &Strings, bool &UseImages,
                          bool &AllowPopup, QChar Key)>
    RaiseAutoCompleteSignalHook;
extern std::function<void(QObject *Document, int &Kind, const QString &ListItemAtCursor, QString &Text,
                          bool &Handled, int &LineOffset, int &WordLength, int &WordStart)>
    RaiseAutoCompleteInsertSignalHook;
extern std::function<void(QObject *Document, int CodeType, QString &Text, QChar Key, bool &AllowPopup)>
    RaiseShowHintSignalHook;

// The open dialog behind the completion list's "Choose Image..." (Image)
// and "Choose URL..." entries: the chosen file's full path, false when
// cancelled. Default: cancelled (the word at the caret stays).
extern std::function<bool(bool Image, QString &Path)> ChooseCompletionFileHook;

// ---------------------------------------------------------------------------
// Editor state shared by all document windows

// The main window's CSS toolbar sets this when its font boxes apply a value
// to the document: the next key release in an editor then does nothing but
// clear it.
extern bool FlagLockEditorKeyUp;

// Whether the document editors paint the line-end mark among the hidden
// characters; false at start and not stored (plug-ins may switch it).
extern bool ShowNewlinesAsHiddenCharacters;

// The next number of the navigate-back marks: marks of all documents share
// one sequence. Default: a counter of the run whose first answer is 1.
extern std::function<uint32_t()> NavBackItemCounterHook;
uint32_t NavBackItemCounter();

// ---------------------------------------------------------------------------

// Puts every hook back to its default (also FileAgeQueryHook) and empties
// the default lists, the open batch, the remembered answers of the include
// question and the status text (tests).
void ResetDocumentHooks();
