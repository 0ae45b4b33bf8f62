#pragma once
// The window of one open document view: the editor on the document's text
// source, the (still empty) preview part below it, the tab set that switches
// between them, and the per-document state the rest of the program reads:
// file name, recorded file identity, encoding, document type and the
// modified, dirty and huge-file flags.
//
// Several windows may show one text source (split views). They keep file
// name, file identity and tab caption equal; closing one of them never asks;
// the source belongs to the shared owner while shared and to the last
// window otherwise; only the active view keeps dynamic highlighting.
//
// The status bar gets the caret as 0-based line and column and shows them
// 1-based.
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include "codecontext.h"
#include "commandstates.h"
#include "docwindow.h"
#include "doctype.h"
#include "fileage.h"
#include "indentation.h"

#include <functional>
#include <memory>

class QKeyEvent;
class QSplitter;
class QTabBar;
class TCustomEasyEditSource;
class TDocumentPanel;
class TEasyEditWidget;
class TEncoding;
class TChildFormDocument;

class TChildForm : public QWidget
{
    Q_OBJECT
public:
    // Registers the window with the document manager; the window is hidden
    // until it is docked and shown. Source: a text source for the window to
    // own (a loaded document), or null for a new empty one. HugeNoWrap and
    // HugeNoHighlight are the long-line limits the loader found: word wrap
    // is decided before the view attaches to the source.
    explicit TChildForm(std::unique_ptr<TCustomEasyEditSource> Source = nullptr, bool HugeNoWrap = false,
                        bool HugeNoHighlight = false);
    // A split view of Other: the same text source, file name, caption,
    // encoding and file identity. The source then belongs to the shared owner.
    explicit TChildForm(TChildForm *Other);
    ~TChildForm() override; // FormDestroy

    // --- controls
    QWidget *ChildPanel = nullptr;
    QSplitter *RzSplitter = nullptr;     // editor above, preview part below (hidden at first)
    TEasyEditWidget *Editor = nullptr;
    QWidget *PreviewPart = nullptr;      // filled by the preview host
    QTabBar *TabSet = nullptr;           // the interface strings strTab1 to strTab4 (editor, preview, two splits)
    TCustomEasyEditSource *EditSource() const;

    // --- timers of the window
    QTimer RefreshTimer;          // preview refresh; PreviewTimer × 1000 ms
    QTimer PauseTimer;            // deferred caption and status of large texts (UpdateDeferral)
    QTimer GiveMyCaretBackTimer;  // 10 ms: focus return
    QTimer IERefreshFinishedTimer; // 100 ms: preview refresh end
    QTimer DevToolsTimer;         // 1 ms: developer tools after ShowDevTools
    QTimer HandleChangedTimer;    // 1 ms: re-creates a lost preview browser

    // --- public state
    bool FlagNotYetActuallyVisible = true;
    bool FlagIsDirty = false;
    bool FlagModifiedAfterTransfer = false;
    int DocType = 0;
    TFileAge FAge;                // empty: no outside-change check
    QString FName;                // full path; "*.ext" for an untitled document
    QString PName;                // preview file name
    QString pNameSync;
    bool NeedActivate = false;
    bool TemplatesLoaded = false;
    bool FlagClosed = false;
    bool FlagTabClosing = false;
    const TEncoding *TextEncoding = nullptr;
    bool FlagRefreshCollapseNeeded = false;
    bool FoldsAwaitParse = false; // the code folds are rebuilt when the parse reaches the end
    TCodeContext CodeDataCache;   // the code context at the caret
    TDocumentIndent FIndent;      // the indentation the text uses
    bool ShouldCloseAfterFtpSave = false;
    bool HugeDisableDynamicHighlighting = false;
    bool HugeDisableWordWrap = false;

    // The caption: the full path of a titled document, "UntitledN.ext" else.
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &Value);

    // The panel that hosts the window (null when not docked).
    TDocumentPanel *Panel() const;

    // --- life cycle
    void Show();                  // shows the window, then its panel
    void FormShow();
    void FormActivate();
    void FormDeactivate();
    void FormCloseQuery(bool &CanClose);
    void FormClose();
    // Closes the window as a command does: close query, then close. False
    // when it stays open.
    bool CloseWindow();

    // --- status, focus, idle
    void RefreshStatus();
    bool NeedFocusToEditor() const;
    void StartCountingIdle();
    void StopCountingIdle();
    void ResetCodeDataCache();

    // --- code context and command states
    // The code type at the caret (TCodeLanguage) and the word it is in;
    // answered from the cache until the caret or the text changes.
    int GetCodeData(QString &CodeWord, bool AdvancedTagStartSearchRequired = false);
    // The token class at the caret (Before: the character before it, else
    // the one after it).
    QString GetCurrentToken(bool AcceptNone, bool Before);
    // The token class at a column and line.
    QString GetTokenByPos(int X, int Y, bool GetCurrent);
    // The inputs of the command states for this window's document.
    TCommandStateInput CommandStateInput(bool FullCheck);
    // Registers the document's matching words (tags, brackets, PHP blocks);
    // Done is always true.
    void CreateSpecialWords(bool &Done);
    // Pushes the enabled states of the document's commands.
    void ManageActns(bool FullCheck);

    // --- editor events (typing aids, see editorevents.cpp)
    enum TACAction : int { acaReject = 0, acaNoRestriction = 1, acaDisplayAC = 2, acaAddClosing = 3, acaHint = 4 };
    int ACType0 = -1;              // the last automatic pair (94..98), -1 none
    TACAction ActionAfterAC = acaReject;
    bool FlagAfterPopup = false;   // a completion is being inserted
    bool FlagDblClick = false;
    bool FlagSelectionHighlighted = false;
    // True when the key was consumed (the editor does not see it).
    bool EditorKeyDown(QKeyEvent *Event);
    // The typed character; true when consumed.
    bool EditorKeyPress(const QString &Char);
    void EditorKeyUp(QKeyEvent *Event);
    void EditorSelectionChanged();
    void EditorBeforePaste(QStringList &Lines);
    // Files dropped from the desktop: the first one opens. True when handled.
    bool EditorDropFiles(const QStringList &Files);
    void LoadSettings();

    // --- type set-up and refresh
    void InitDocType(bool ResetParser);
    void RefreshEditor(bool InitDType);
    // The indentation the text uses, detected again (on opening, a type
    // change and a refresh): a text indented by blanks gives the editor its
    // width for Tab, the block indent and the indent unit of Enter and
    // paste; otherwise the settings hold.
    void ApplyDocumentIndent();
    const TDocumentIndent &DocumentIndent() const { return FIndent; }
    // One indentation level as inserted: a tab, or the detected (else the
    // set) number of blanks.
    QString IndentUnitText() const;
    int IndentWidth() const;
    bool IndentWithTabs() const;
    // Folds computed from the code need the collapse words of the whole
    // text: the text is parsed to its end (in slices between events when it
    // is long) and the folds are rebuilt once it is. Texts above
    // FoldParseTextLength fold by what was parsed so far.
    void RefreshCodeFoldsOfWholeText();
    static constexpr qint64 FoldParseTextLength = 8 * 1048576;
    void EditorSourceChanged(unsigned State);
    void PauseTimerTimer();

    // --- saving
    // Saves under aFilename (usually FName). True only when the file was
    // written (or an upload started); false after a failed write, a save the
    // outside-change check stopped, or a cancelled Save As.
    bool SaveFile(const QString &aFilename, int aFileage, bool WillCloseAfterSave);
    bool SaveFileAs(bool NoChDir);
    void SetFileAgeAllViews(const TFileAge &Age);

    // --- outside changes
    void OnActivateTimer();

    // The windows open on the same text source, this one excluded, closed
    // ones left out.
    QList<TChildForm *> OtherViews() const;

    // Layout of the preview at a custom size (see LayoutPreviewForCustomSize).
    int FCustomPreviewSizeWidth = 0;
    int FCustomPreviewSizeHeight = 0;

    // The window as the save, reload and outside-change procedures see it.
    IDocumentWindow &Document();

    // The editor's update deferral of large texts (PauseTimer's Tag).
    TEditUpdateDeferral UpdateDeferral;


protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    friend class TChildFormDocument;
    friend class TDocSyntaxCheck;
    friend class TPreviewHost;
    void FormCreate(bool HugeNoWrap, bool HugeNoHighlight);
    void AdoptDocType(int Type);
    // The preview tab set is shown when the setting PreviewTabs is on and
    // the document's type has a preview.
    void SetTabVisibility();
    QString FCaption;
    bool BlockEditorAutoFocus = false;
    qint64 MouseIdleCounter = 0;
    QTimer *IdleTimer = nullptr;
    bool NeedRefresh = false;
    bool NeedRefreshForSync = false;
    QStringList TempFiles;
    bool TemporarilyDisableDynamicHighlighting = false;
    int LastEditedLineForSyntaxCheck = -1;
    bool MustResetInvalidSyntaxLine = false;
    bool PostResetInvalidSyntaxLineInProgress = false;
    TCustomEasyEditSource *FSource = nullptr;
    std::unique_ptr<TChildFormDocument> FDocument;
    bool FActivating = false;
    bool FMouseStartedOnGutter = false;
};

// Services of the parts built later, called by the window's life cycle.
// Defaults: nothing.
// The document memory: caret, bookmarks, folding and preview file of the
// document, read when the window is filled (LoadSettings) and written when
// it closes (with its folding unless SkipFolding).
extern std::function<void(TChildForm *Form)> LoadDocumentMemoryHook;
extern std::function<void(TChildForm *Form, bool SkipFolding)> SaveDocumentMemoryHook;
// Removes the preview's temporary copy of the document (every close query,
// whatever the answer).
extern std::function<void(TChildForm *Form)> RemovePreviewFileHook;

// The owner of text sources shared by several views.
QObject *SharedSourceOwner();
