/*
 * Defines the program-wide constants and the preference variables together with their built-in
 * defaults. Each variable keeps the value given here until the settings load replaces it. The
 * groups follow the sub-keys of the settings store. The folder paths start empty and are assigned
 * at start-up.
 */
#include "constants.h"

// Matches the initial value of InterfaceLanguage below.
const QString DefaultLanguageName = QStringLiteral("English");
const QString LanguageFileName = QStringLiteral("lang/Languages.sib");
// One "folder=URL" pair: the local folder before "=" and the URL it maps to after it.
const QString DefaultFolderMapping = QStringLiteral("/var/www/html/=http://localhost/");
// HTMLSpec's default, "HTML 5", is the first entry of this list.
const QStringList HtmlSpecNames = {QStringLiteral("HTML 5"), QStringLiteral("HTML 4.01"),
                                   QStringLiteral("XHTML 1.0"), QStringLiteral("XHTML 1.1")};
const QString MarkupPanelSpecName = QStringLiteral("WML 1.1");
const QString CssCompatFileName = QStringLiteral("compat.ini");
const QString OnlineHelpBase = QStringLiteral("https://vellumo.org/help/");
// Comma-separated extensions without dots. Associations starts as this text, which already holds
// "md", so AddMarkdownAssociation has nothing to add to the default.
const QString DefaultAssociations = QStringLiteral("css,scss,less,js,php,xml,md");

// An array with static storage of DocTypeDefCount entries; its contents are not filled here.
TDocTypeDef DocTypeDefs[DocTypeDefCount];

// Both flags stay false until start-up sets them; SaveSettings chooses its store from IsPortable.
bool IsPortable = false;
bool ImportRun = false;
QString LayoutsFolder;
QString SettingsFolder;
QString PluginsFolder;
QString PluginsToInstallFolder;
QString TemplatesFolder;
QString PhpDebuggerFolder;
QString LogsFolder;
QString TempFolder;
// Stays 0 until a load reads the stored build, which decides which upgrade steps run.
int StoredBuildNumber = 0;
QString InterfaceLanguage = QStringLiteral("English");
QList<TSupportedFileType> SupportedFileTypes;
QList<TParserData> ParserList;

// General
bool HideSplashScreen = false;
// Default-constructed placements, used until stored ones are read.
TWindowPlacementRec AIAddFilePlacement;
TWindowPlacementRec AIPreviewPlacement;
bool ShowWelcome = true;
QString OpenDlgDir;
int FilexSplitter = 35;
QString FilexDirectory;
int FilexView = 0;
int FilexFileSort = 0;
QString FilexTreeRoot;
// "*" lists every file name.
QString FilexFilter = QStringLiteral("*");
bool FilexProject = false;
bool ShellMenu = false;
bool ViewDetails = false;
bool FTPViewDetails = false;
bool ShowHiddenFiles = true;
// The left panel's share of the main FTP panel, starting at half.
int ftpMainPanelLeftRatioPercent = 50;
int ftpMainLocalView = 1;
int ftpMainRemoteView = 1;
int ftpMainLocalSort = 0;
int ftpMainRemoteSort = 0;
int ftpMainLocalFirstColWidth = 0;

// Settings
bool HighlightBrackets = true, HighlightTokens = true, HighlightSelectedWord = true, MiniMap = true,
     IndentLinesVisible = true, AutoIndent = true, TabIndent = true, TabsToSpaces = true, ShowGutter = true,
     ShowMargin = true, LineNumbers = true, HighlightSyntax = true, HighlightFocused = true,
     HighlightBookmarked = true, WrapLongLines = true, PrintHighlighted = true, NoSavePrev = true, NotifyFind = true,
     CloseFindInFiles = true, FindAdvanced = true, AutoReplace = true, SilentSyntaxChckJavaScript = true,
     RememberBookmarks = true, RememberCursorPos = true, RememberPreviewFile = true, SmartButton = true,
     AutoComplete = true, ExplorerSwitch = true, CurlyBracketAutoComplete = true, CurlyBracketAutoIndent = true,
     SquareBracketAutoComplete = true, optRoundBracketAutoComplete = true, SingleQuoteAutoComplete = true,
     DoubleQuoteAutoComplete = true, ReindentOnPaste = true, ShowTabClose = true, FindDocked = true,
     InlineColorPreview = true;
bool ClickableURL = false, WordWrap = false, CodeCollapse = false, CodeCollapse2 = false, HiddenCharacters = false,
     CursorTraverse = false, SmartTabs = false, SmartHome = false, LeaveTrailSpaces = false, LockToolbars = false,
     BlackWhite = false, PrintLineNumbers = false, CloseFind = false, FindEntireScope = false, FindWrap = false,
     TidyErrorsOnly = false, InspectorSort = false, ExplorerSort = false, FindCurrentProjectPreselected = false;
int PreviewTimer = 3;
int BlockIndent = 4;
int TabSize = 4;
int Margin = 90;
int LMargin = 2;
int UIStyle2 = 0;
int StartOpen = 0;
int OpenDocIndex = 0;
int ExitSave = 0;
int AutoCompleteDelay = 1000;
QString DefTemplate;
QString TempDir;
QString DocType = QStringLiteral("HTM");
QString SelectedProject;
QString ActionStat;

// Colors
const TEditorColors DefaultColors = {
    0xBFFFFF, // FocusedColor
    0xFFEEDD, // BookmarkedColor
    0xDCDCFF, // ErrorLineColor
    0xFFCC99, // BracketMatchColor
    0xBFFFBF, // BlockMatchColor
    0xDCDCFF, // BlockMatchErrorColor
    0x3CC7FF, // SelectedMatchColor
    0xE6E6E6, // MarginColor
    clNoColor, // GutterColor
    0x808080, // LineNumberColor
    clBtnShadowSys, // FmtMarkColor
    0xC0C0C0, // IndentLineColor
};
// The same twelve fields, in the same order as DefaultColors, given by position.
const TEditorColors DefaultColorsDark = {
    0x2D2D2D, 0xB0B0B0, 0x47476B, 0x505050, 0x334C4C, 0x47476B,
    0x383838, 0x505050, 0x202020, 0x505050, 0x505050, 0x404040,
};
TEditorColors Colors = DefaultColors;
TEditorColors ColorsDark = DefaultColorsDark;
// The light set is the starting point until the theme in use is known.
TEditorColors CurrentColors = DefaultColors;

// HTML
bool HtmlAutoComplete = true;
bool HtmlAutoIndent = true;
bool UpperCaseTags = false;
bool UpperCaseTagNames = false;
bool UseStrong = false;
bool UseEm = false;
bool UseDoctype = true;
QString HTMLSpec = QStringLiteral("HTML 5");
bool JSExGetVars = false;
bool JSExCategorize = false;

// CSS
QString CSSSpec = QStringLiteral("CSS Actual");
int RuleFormat = 1;
bool CompleteBraces = true;
bool CSSSelSeparate = false;
bool CSSSelCategorize = false;
bool CSSExGetVarReferences = false;
bool AutoToolbar = false;
bool InsertEmptyLine = true;

// PHP
bool PHPTag = true;

// Tools
QString IExplorePath, FireFoxPath, OperaPath, ChromePath, EdgePath;
QString DefPreview;
QString DiffPath;
QString W3CHtmlValidatorURL;
QString HostedLibrariesURL;
QString W3CCssValidatorURL;
int DefaultBrowser = 0;
TPreviewBrowser PreviewBrowser = pbWebkit;
int PreviewWinSize = 0;
bool NoDebugger = true;
bool UseMappings = true;
bool PreviewToolbar = true;
bool PreviewRulers = true;
bool PreviewSynch = false;
bool PreviewWinRulers = true;
bool PreviewTabs = true;
bool HidePanels = false;
bool SpellAutoCheck = false;
bool WatchClipboard = true;
bool RefreshPreviewOnSave = true;
QString MacroLastUsed;
// The same name that MigrateAIEngine returns for an unknown or empty stored engine.
QString AIEngine = QStringLiteral("OpenAI GPT Luna");
int AICreditsLeft = 0;
bool AIShowPreview = true;
bool AIPreviewPreferDiff = false;
QString AIUserContext;
bool AIRememberAddFileSelection = false;
bool AIEnableTools = true;
int AIToolsReadPermission = 1;
int AIToolsWritePermission = 1;
int AIToolsSearchPermission = 1;
int AIToolsBrowsePermission = 1;
QString AICurrentConversationFile;
QString AccountUsername;
QString AccountPassword;
QString AccountToken;
QString AIServiceProtocol = QStringLiteral("builtin");
QString AIServiceUrl = QStringLiteral("https://ai.vellumo.app");
QString AIServiceKey;
QString AIServiceModels;
QString AccountServiceUrl = QStringLiteral("https://account.vellumo.app");
bool AutoLoginIfLoggedOut = false;

// Font
QString EditorFontName = QStringLiteral("Monospace");
int EditorFontSize = 10;

// Files
int OnChanged = 0;
// Line breaks and encoding start from the named constants LF and UTF-8.
int TextFormat = LineBreakLF;
int DefaultEncoding = EncodingUtf8;
bool AnsiUtf8 = true;
bool Backups = false;
bool CrashRecovery = true;
QString BackupDir;

// Files\Types
QString Associations = DefaultAssociations;

// LoadPreviewIni keeps the current value when the key is missing, so without "preview.ini" this
// stays false.
bool PreviewIEOffered = false;
