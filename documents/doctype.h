#pragma once
// Document type set-up and the editor refresh: which parser and token lists a
// document type gets, and the decisions the document window takes from the
// settings. Everything here is pure (settings and the file-type table in,
// decisions out) except ApplyDocTypeParser, which works on a text source.
#include "easysource.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class TEasyEditorParser;

// ---------------------------------------------------------------------------
// Type and parser

// The document type of a file name: HTML (1) when the name contains
// "Content.IE5" (any case: a browser cache file); otherwise the last
// matching kind of the file-type table; 0 when none.
int DocTypeForFileName(const QString &FileName);

struct TDocTypeParserSetup
{
    // The shared parser of the data module (may be null while the data
    // module does not exist) and its file-type name ("HTML", "Text" ...).
    TEasyEditorParser *Parser = nullptr;
    QString ParserName;
    QStringList SpellTokens;      // always set
    bool SetStringTokens = false; // false: the string tokens stay as they are
    QStringList StringTokens;
    // HTML, JavaScript, PHP and SVG build the document's special words right
    // after attaching the parser; the others after the change notification.
    bool SpecialWordsFirst = false;
};
// The table of parsers and token lists per type (HTML 1, XML 2, CSS 3,
// JavaScript 4, PHP 9, SASS 19, LESS 20, SVG 22, Markdown 23, any other:
// the plain-text parser with the spell token "tnone").
TDocTypeParserSetup ParserSetupForDocType(int DocType);

// How the preview tabs change when a document's type changed.
enum class TPreviewTabsChange : uint8_t {
    ShowAll,        // types 1, 3, 9, 10, 13, 14, 22, 23: all four tabs
    HideSplitTabs,  // XML: "H-Split Preview" and "V-Split Preview" hidden
    Keep,           // other types: as they are
};
TPreviewTabsChange PreviewTabsForDocType(int DocType);

// Whether InitDocType re-attaches the parser: when the type changed, or on
// request for a text shorter than 1,048,576 characters.
bool DocTypeNeedsParserReset(bool ResetParser, bool TypeChanged, qint64 TextLength);

// Step 4 of InitDocType on a source, inside one source update: the parser
// is detached; with the setting HighlightSyntax the type's parser gets its
// rules when it has none (InitParserScript), is attached and the token lists
// are set; without it no parser is attached and the spell tokens are
// cleared. Returns the attached parser (null when none). SpecialWords, when
// set, builds the document's special words (the window's CreateSpecialWords)
// at the point the type asks for.
TEasyEditorParser *ApplyDocTypeParser(TCustomEasyEditSource &Source, int DocType,
                                      const std::function<void()> &SpecialWords = {});

// ---------------------------------------------------------------------------
// Editor refresh

// The source options the settings drive (AutoIndent, SmartTabs,
// TabsToSpaces, CursorTraverse, ClickableURL, LeaveTrailSpaces,
// SpellAutoCheck); the other bits of Current are kept. A Markdown document
// (DocType) always keeps trailing blanks.
TEasySourceOptions SourceOptionsFromSettings(TEasySourceOptions Current, int DocType = 0);

// The editor options the settings drive, as plain switches for the view.
struct TEditorRefreshOptions
{
    bool PaintFormattingMarks = false;   // HiddenCharacters
    bool HighlightBrackets = false;      // HighlightBrackets, dynamic highlighting on
    bool HighlightSpecialWords = false;  // HighlightTokens, dynamic highlighting on
    bool CodeCollapseSpecialWords = false; // CodeCollapse2
    bool DrawIndentLines = false;        // IndentLinesVisible
    bool LegacyWordNavigate = false;     // the plug-ins' switch
    bool Minimap = false;                // MiniMap
    bool BlockSelectionOnly = false;     // the block-selection command is on
    bool PaintMargin = false;            // ShowMargin
    bool PaintGutter = false;            // ShowGutter
    bool LineNumbers = false;            // LineNumbers
    int MarginPosition = 0;              // Margin
    bool HighlightCurrentLine = false;   // HighlightFocused, dynamic highlighting on
    int BlockIndent = 0;                 // BlockIndent
    QString TabStops;                    // TabSize as text
    bool WordWrap = false;               // WordWrap and not HugeDisableWordWrap
    int AutoCompletePause = 0;           // AutoCompleteDelay, ms
    int RefreshTimerInterval = 0;        // PreviewTimer * 1000 ms
    bool HiddenLines = false;            // CodeCollapse or CodeCollapse2
    bool SelectionFolding = false;       // CodeCollapse
};
// The block-select command's switch: while on, every document editor
// selects blocks only. Starts off in every run and is never stored.
extern bool BlockSelectionSwitch;
// Every document editor's legacy word navigation; the plug-ins' switch, off
// in every run and never stored.
extern bool LegacyWordNavigationSwitch;

// LegacyWordNavigation and BlockSelection are the run-wide switches of the
// plug-ins and of the block-selection command.
TEditorRefreshOptions EditorOptionsFromSettings(bool TemporarilyDisableDynamicHighlighting,
                                                bool HugeDisableDynamicHighlighting, bool HugeDisableWordWrap,
                                                bool LegacyWordNavigation, bool BlockSelection);

// ---------------------------------------------------------------------------
// Source-changed deferral (the window's PauseTimer and its Tag)

class TEditUpdateDeferral
{
public:
    // After an edit of a text of TextLength characters: true when the status
    // and tab captions are to be refreshed now; false when the 500 ms pause
    // timer is to be (re)started instead. A text longer than 20,480
    // characters switches to deferral for the following edits.
    bool EditNeedsImmediateUpdate(qint64 TextLength);
    // The pause timer ran out: the caller refreshes; deferral ends when the
    // text is 20,480 characters or shorter.
    void PauseElapsed(qint64 TextLength);
    bool Deferring() const { return FTag == 1; }

private:
    int FTag = 0;
};
inline constexpr int EditUpdatePauseMs = 500;

// After an auto-completion insertion, whether the caret stays where the
// insertion left it (true) or moves one column left (false). ACType, the
// action after completion being a hint, an empty hint cache and the item
// type decide.
bool CaretStaysAfterAutoComplete(int ACType, bool ActionIsHint, bool HintCacheEmpty, const QString &ACItemType);
