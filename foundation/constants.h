#pragma once
// Built-in defaults of every setting, program constants, the application's
// state variables and the types of the file-type table.
//
// Each setting is a process-wide variable whose initial value is its default;
// the settings loader overwrites a variable only when the store holds a value
// for it. Variables are named after their stored value names (a name that two
// keys share carries the key as prefix, e.g. HtmlAutoComplete).
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

class TEasyEditorParser;

// ---------------------------------------------------------------------------
// Types

// The engine of the internal preview; stored as its ordinal.
enum TPreviewBrowser : std::uint8_t { pbIE = 0, pbWebkit = 1, pbEdge = 2 };

struct TDocTypeDef
{
    QString Name;
    QString Data;
};

struct TParserData
{
    QString ParserName;
    QString CustomParser;
    TEasyEditorParser *Parser = nullptr; // the shared syntax parser, not owned here
};

struct TSupportedFileType
{
    QString Name;
    QString Extensions;
    int DocType = 0;
    int ParserDataIndex = 0;
    bool SeparateAssoc = false;
};

// The colours the editors use for one scheme. Values are 0x00BBGGRR, a system
// colour 0xFF0000nn, or clNoColor.
struct TEditorColors
{
    std::uint32_t FocusedColor;
    std::uint32_t BookmarkedColor;
    std::uint32_t ErrorLineColor;
    std::uint32_t BracketMatchColor;
    std::uint32_t BlockMatchColor;
    std::uint32_t BlockMatchErrorColor;
    std::uint32_t SelectedMatchColor;
    std::uint32_t MarginColor;
    std::uint32_t GutterColor;
    std::uint32_t LineNumberColor;
    std::uint32_t FmtMarkColor;
    std::uint32_t IndentLineColor;
};

// A remembered window placement; Valid means it was loaded and may be saved.
struct TWindowPlacementRec
{
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool Maximized = false;
    bool Valid = false;
};

// ---------------------------------------------------------------------------
// Program constants

inline constexpr std::uint32_t clNoColor = 0x1FFFFFFF;          // the stored no-colour value
inline constexpr std::uint32_t clBtnShadowSys = 0xFF000010;     // system colour of button shadows

// Encoding codes of text files.
inline constexpr int EncodingAnsi = 0;
inline constexpr int EncodingUtf8Bom = 1;
inline constexpr int EncodingUtf8 = 2;
inline constexpr int EncodingUtf16LE = 3;

// Line-break codes of documents.
inline constexpr int LineBreakCRLF = 0;
inline constexpr int LineBreakLF = 1;
inline constexpr int LineBreakCR = 2;

// Document type codes.
inline constexpr int dtHTML = 1;
inline constexpr int dtXML = 2;
inline constexpr int dtCSS = 3;
inline constexpr int dtJavaScript = 4;
inline constexpr int dtText = 7;
inline constexpr int dtPHP = 9;
inline constexpr int dtSASS = 19;
inline constexpr int dtLESS = 20;
inline constexpr int dtSVG = 22;
inline constexpr int dtMarkdown = 23;

extern const QString DefaultLanguageName;     // "English"
extern const QString LanguageFileName;        // "lang/Languages.sib", relative to the program folder
extern const QString DefaultFolderMapping;    // local web root "=" its address on this machine
extern const QStringList HtmlSpecNames;       // the HTML specifications offered for tag lists and doctypes
extern const QString MarkupPanelSpecName;     // "WML 1.1", offered by the markup panel
extern const QString CssCompatFileName;       // "compat.ini"
extern const QString OnlineHelpBase;          // help buttons append a page path
extern const QString DefaultAssociations;     // "css,scss,less,js,php,xml,md"

inline constexpr int DocTypeDefCount = 11;
extern TDocTypeDef DocTypeDefs[DocTypeDefCount];

// ---------------------------------------------------------------------------
// Application state (set at start-up)

extern bool IsPortable;
extern bool ImportRun;
extern QString LayoutsFolder;
extern QString SettingsFolder;
extern QString PluginsFolder;
extern QString PluginsToInstallFolder;
extern QString TemplatesFolder;
extern QString PhpDebuggerFolder;
extern QString LogsFolder;
extern QString TempFolder;               // the user's temporary folder, with a trailing "/"
extern int StoredBuildNumber;            // build of the last run of this major version; 0 on the first run
extern QString InterfaceLanguage;        // General "InterfaceLanguage"
extern QList<TSupportedFileType> SupportedFileTypes;
extern QList<TParserData> ParserList;

// ---------------------------------------------------------------------------
// Settings: General

extern bool HideSplashScreen;            // false
extern TWindowPlacementRec AIAddFilePlacement;
extern TWindowPlacementRec AIPreviewPlacement;
extern bool ShowWelcome;                 // true
extern QString OpenDlgDir;               // empty
extern int FilexSplitter;                // 35
extern QString FilexDirectory;           // empty
extern int FilexView;                    // 0
extern int FilexFileSort;                // 0
extern QString FilexTreeRoot;            // empty
extern QString FilexFilter;              // "*"
extern bool FilexProject;                // false
extern bool ShellMenu;                   // false
extern bool ViewDetails;                 // false
extern bool FTPViewDetails;              // false
extern bool ShowHiddenFiles;             // true
extern int ftpMainPanelLeftRatioPercent; // 50
extern int ftpMainLocalView;             // 1
extern int ftpMainRemoteView;            // 1
extern int ftpMainLocalSort;             // 0
extern int ftpMainRemoteSort;            // 0
extern int ftpMainLocalFirstColWidth;    // 0

// Settings: Settings (Booleans, default true)
extern bool HighlightBrackets, HighlightTokens, HighlightSelectedWord, MiniMap, IndentLinesVisible, AutoIndent,
    TabIndent, TabsToSpaces, ShowGutter, ShowMargin, LineNumbers, HighlightSyntax, HighlightFocused,
    HighlightBookmarked, WrapLongLines, PrintHighlighted, NoSavePrev, NotifyFind, CloseFindInFiles, FindAdvanced,
    AutoReplace, SilentSyntaxChckJavaScript, RememberBookmarks, RememberCursorPos, RememberPreviewFile, SmartButton,
    AutoComplete, ExplorerSwitch, CurlyBracketAutoComplete, CurlyBracketAutoIndent, SquareBracketAutoComplete,
    optRoundBracketAutoComplete, SingleQuoteAutoComplete, DoubleQuoteAutoComplete, ReindentOnPaste, ShowTabClose,
    FindDocked, InlineColorPreview;
// Settings: Settings (Booleans, default false); BlackWhite is stored as "Black&White"
extern bool ClickableURL, WordWrap, CodeCollapse, CodeCollapse2, HiddenCharacters, CursorTraverse, SmartTabs,
    SmartHome, LeaveTrailSpaces, LockToolbars, BlackWhite, PrintLineNumbers, CloseFind, FindEntireScope, FindWrap,
    TidyErrorsOnly, InspectorSort, ExplorerSort, FindCurrentProjectPreselected;
// Settings: Settings (integers)
extern int PreviewTimer;                 // 3
extern int BlockIndent;                  // 4
extern int TabSize;                      // 4
extern int Margin;                       // 90
extern int LMargin;                      // 2
extern int UIStyle2;                     // 0
extern int StartOpen;                    // 0
extern int OpenDocIndex;                 // 0
extern int ExitSave;                     // 0
extern int AutoCompleteDelay;            // 1000
// Settings: Settings (strings)
extern QString DefTemplate;              // empty
extern QString TempDir;                  // empty: the system temporary folder
extern QString DocType;                  // "HTM"
extern QString SelectedProject;          // empty
extern QString ActionStat;               // empty

// Colors (light scheme), ColorsDark (dark scheme) and the set in use.
extern TEditorColors Colors;
extern TEditorColors ColorsDark;
extern TEditorColors CurrentColors;      // starts as Colors; a scheme switch copies Colors or ColorsDark here
extern const TEditorColors DefaultColors;
extern const TEditorColors DefaultColorsDark;

// HTML
extern bool HtmlAutoComplete;            // "AutoComplete", true
extern bool HtmlAutoIndent;              // "AutoIndent", true
extern bool UpperCaseTags;               // false
extern bool UpperCaseTagNames;           // false
extern bool UseStrong;                   // false
extern bool UseEm;                       // false
extern bool UseDoctype;                  // true
extern QString HTMLSpec;                 // "HTML 5"
extern bool JSExGetVars;                 // false
extern bool JSExCategorize;              // false

// CSS
extern QString CSSSpec;                  // "CSS Actual"
extern int RuleFormat;                   // 1
extern bool CompleteBraces;              // true
extern bool CSSSelSeparate;              // false
extern bool CSSSelCategorize;            // false
extern bool CSSExGetVarReferences;       // false
extern bool AutoToolbar;                 // false
extern bool InsertEmptyLine;             // true

// PHP
extern bool PHPTag;                      // true

// Tools: browser program paths (stored as "IExplore", "FireFox", "Opera", "Chrome", "Edge")
extern QString IExplorePath, FireFoxPath, OperaPath, ChromePath, EdgePath;
extern QString DefPreview;               // empty
extern QString DiffPath;                 // empty
// The W3C validators' upload addresses ("W3CHtmlValidatorURL", "W3CCssValidatorURL").
// Empty: the public services (https://validator.w3.org/nu/ and
// https://jigsaw.w3.org/css-validator/validator).
extern QString W3CHtmlValidatorURL;      // empty
extern QString W3CCssValidatorURL;       // empty
// The page listing the hosted JavaScript libraries ("HostedLibrariesURL").
// Empty: https://developers.google.com/speed/libraries
extern QString HostedLibrariesURL;       // empty
extern int DefaultBrowser;               // "Default", 0
extern TPreviewBrowser PreviewBrowser;   // pbWebkit
extern int PreviewWinSize;               // 0
extern bool NoDebugger;                  // true
extern bool UseMappings;                 // true
extern bool PreviewToolbar;              // true
extern bool PreviewRulers;               // true
extern bool PreviewSynch;                // false
extern bool PreviewWinRulers;            // true
extern bool PreviewTabs;                 // true
extern bool HidePanels;                  // false
extern bool SpellAutoCheck;              // false
extern bool WatchClipboard;              // true
extern bool RefreshPreviewOnSave;        // true
extern QString MacroLastUsed;            // empty
extern QString AIEngine;                 // "OpenAI GPT Luna"
extern int AICreditsLeft;                // 0
extern bool AIShowPreview;               // true
extern bool AIPreviewPreferDiff;         // false
extern QString AIUserContext;            // empty
extern bool AIRememberAddFileSelection;  // false
extern bool AIEnableTools;               // true
extern int AIToolsReadPermission;        // 1
extern int AIToolsWritePermission;       // 1
extern int AIToolsSearchPermission;      // 1
extern int AIToolsBrowsePermission;      // 1
extern QString AICurrentConversationFile; // empty
extern QString AccountUsername;          // empty
extern QString AccountPassword;          // empty
extern QString AccountToken;             // empty
extern bool AutoLoginIfLoggedOut;        // false
// Where AI requests go: "builtin" (the AI service's own protocol at
// AIServiceUrl), "openai" (a chat-completions endpoint) or "anthropic" (a
// messages endpoint). AIServiceKey is the provider's key (stored scrambled,
// plain in memory); AIServiceModels maps model names to provider model ids,
// one "name=id" line each. AccountServiceUrl is the account service's base.
extern QString AIServiceProtocol;        // "builtin"
extern QString AIServiceUrl;             // "https://ai.vellumo.app"
extern QString AIServiceKey;             // empty
extern QString AIServiceModels;          // empty
extern QString AccountServiceUrl;        // "https://account.vellumo.app"

// Font
extern QString EditorFontName;           // "Monospace"
extern int EditorFontSize;               // 10

// Files
extern int OnChanged;                    // 0: ask
extern int TextFormat;                   // LineBreakLF for new text on this system
extern int DefaultEncoding;              // EncodingUtf8
extern bool AnsiUtf8;                    // true: ASCII files open as UTF-8 without BOM
extern bool Backups;                     // false
extern bool CrashRecovery;               // true
extern QString BackupDir;                // empty

// Files\Types
extern QString Associations;             // DefaultAssociations

// data/preview.ini, "Browsers"/"IE"
extern bool PreviewIEOffered;            // false
