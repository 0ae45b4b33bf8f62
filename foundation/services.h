#pragma once
// What the foundation asks of the subsystems built on top of it: the active
// document, the screen, the colour scheme, the parser set-up of the shared
// data module, the command-usage text, the main window's placement and the
// file panel's folder memory.
//
// Each service is a hook (a std::function) that its owner installs at
// start-up; a hook left empty gives the plain default written beside it, so
// the foundation works on its own and tests install fakes.
#include <QList>
#include <QPair>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

#include "customparser.h" // TJsxTagChecker

class TEasyEditorParser;

// ---------------------------------------------------------------------------
// Documents

// The full path (or "FTP::" location) of the active document; empty when no
// document window is active. Default: empty.
extern std::function<QString()> ActiveDocumentFileNameHook;
QString GetActiveDocumentFileName();

// ---------------------------------------------------------------------------
// Screen

// The screen's pixels per inch divided by 96. Default 1.0: Qt already scales
// sizes given in device-independent pixels.
extern std::function<double()> ScreenDpiScaleHook;
double ScreenDpiScale();
// Value × ScreenDpiScale(), rounded to the nearest integer.
int ScaleToScreenDpi(int Value);

// Size of the primary screen and of the whole desktop, in pixels. The GUI
// library installs the real ones (QScreen) with the application object;
// defaults without it: 1920 × 1080 for both (the core has no screen).
extern std::function<QSize()> ScreenSizeHook;
extern std::function<QSize()> DesktopSizeHook;
QSize ScreenSize();
QSize DesktopSize();

// ---------------------------------------------------------------------------
// Colour scheme and fonts

// Whether the dark interface theme is on. Default: false.
extern std::function<bool()> DarkThemeActiveHook;
bool DarkThemeActive();

// Copies the editor colours of the active scheme (ColorsDark when the dark
// theme is on, else Colors) into CurrentColors, then calls the hook so the
// user interface can repaint. Default hook: nothing more.
extern std::function<void()> GeneralColorsChangedHook;
void SetGeneralColorsDarkOrLight();

// Whether a font family is installed. The GUI library installs the real
// check (the font database) with the application object; default without
// it: every name is taken as installed (the core cannot ask).
extern std::function<bool(const QString &Family)> FontInstalledHook;
bool IsFontInstalled(const QString &Family);
// The family used when a stored editor font is not installed. Default
// "Monospace", the system's fixed-pitch family.
extern std::function<QString()> FallbackFontNameHook;
QString FallbackFontName();

// ---------------------------------------------------------------------------
// The shared data module's parsers

// The ten shared syntax parsers and the dialog texts the settings touch. The
// parsers are created and owned by the data module; until it exists they are
// null and the settings code passes them over.
struct TDataMainServices
{
    TEasyEditorParser *HTMLParser = nullptr;
    TEasyEditorParser *CSSParser = nullptr;
    TEasyEditorParser *SassParser = nullptr;
    TEasyEditorParser *LessParser = nullptr;
    TEasyEditorParser *JSParser = nullptr;
    TEasyEditorParser *PHPParser = nullptr;
    TEasyEditorParser *XMLParser = nullptr;
    TEasyEditorParser *TxtParser = nullptr;
    TEasyEditorParser *SVGParser = nullptr;
    TEasyEditorParser *MarkdownParser = nullptr;

    // Filter texts of the file dialogs, "description|masks|" repeated (the
    // open dialog's text also serves the open dialog of the completion
    // lists), and the file types of the save dialog as pairs of a display
    // name and its masks.
    QString OpenDialogFilter;
    QString SaveDialogFilter;
    QList<QPair<QString, QString>> SaveDialogFileTypes;
};
extern TDataMainServices DataMain;

// The lists the main window's environment load fills before the settings
// are loaded: the known HTML and CSS specification names (lines of
// "mldefs/html.dat" and "cssdefs/css.dat" in the data folder) and the file
// dialogs' filter lists ("description=masks" lines).
extern QStringList KnownHtmlSpecs;
extern QStringList KnownCssSpecs;
extern QStringList OpenDialogFilterList;
extern QStringList SaveDialogFilterList;
// Fills KnownHtmlSpecs and KnownCssSpecs from the data folder; a missing file
// gives an empty list.
void LoadKnownSpecLists();

// Adds the user's own reserved words of a language to its rule lines before
// they are set. Default: nothing.
extern std::function<void(const QString &ParserName, QStringList &Rules)> MergeCustomReservedWordsHook;
// Sets up a parser's styles after its rules were set. Default:
// LoadParserColors with the map "tcsscolor=tcssinteger" under the scheme key
// of the active theme and the parser's language key.
extern std::function<void(TEasyEditorParser &Parser, const QString &ParserName)> SetupParserStylesHook;
// The JSX tag checker of the code intelligence, asked at every JSX look-ahead
// of the parsers InitParserScript set up; empty: no JSX tag is found.
extern TJsxTagChecker JsxTagCheckerHook;

// The name under which a shared parser is known (its file-type name: "HTML",
// "JavaScript" ...): from the parser list, else from the data module's
// fields; empty for a parser that is neither.
QString SharedParserName(const TEasyEditorParser *Parser);
// The definition file read for a shared parser of that name, e.g.
// "JavaScript" -> "JSParser.dat" ("SVG" reads "HTMLParser.dat").
QString ParserDefinitionFileName(const QString &ParserName);
// The language key of a parser name for its stored colours: "JS" for
// "JavaScript", the name itself otherwise.
QString ParserColorsLanguageKey(const QString &ParserName);

// When Parser has at most one rule line: reads its definition file (the
// parser list's custom file when one is set and exists, else
// "<data folder>/parsers/<name>.dat", the SVG parser taking the HTML file),
// merges the custom reserved words, sets the rules, sets up the styles and
// installs the JSX look-ahead function. A parser that has rules is left
// alone; a missing or unreadable file leaves the parser without rules.
// A custom file that is missing, cannot be read or holds a rule the parser
// refuses is passed over for the built-in file, and CustomParserFailedHook
// is told (once per file and run). A hook may replace the whole operation.
extern std::function<void(TEasyEditorParser &Parser)> InitParserScriptHook;
void InitParserScript(TEasyEditorParser &Parser);
// Told which custom highlighter script was passed over and why. Default: a
// warning in the log.
extern std::function<void(const QString &FileName, const QString &Problem)> CustomParserFailedHook;
// Whether Rules hold a line the parser refuses; Problem gets the first.
bool ParserRulesHaveErrors(const QStringList &Rules, QString *Problem = nullptr);

// ---------------------------------------------------------------------------
// Command usage

// The command-usage bit set, compressed and Base64-encoded; empty when no
// command has been used. Default: empty.
extern std::function<QString()> UsageStringHook;
QString GetUsageString();

// ---------------------------------------------------------------------------
// Main window placement

struct TMainWindowPlacement
{
    int Top = 0;
    int Left = 0;
    int Height = 0;
    int Width = 0;
    bool Maximized = false;
    QRect NormalBounds; // the restored bounds while maximized
};
// The main window's placement. Default: the MainWindowPlacement variable,
// which the main window reads when it is shown.
extern TMainWindowPlacement MainWindowPlacement;
extern std::function<TMainWindowPlacement()> GetMainWindowPlacementHook;
extern std::function<void(const TMainWindowPlacement &)> SetMainWindowPlacementHook;
TMainWindowPlacement GetMainWindowPlacement();
void SetMainWindowPlacement(const TMainWindowPlacement &Placement);

// ---------------------------------------------------------------------------
// File panel (may not exist)

struct TFilePanelServices
{
    // Outside project mode: stores the panel's current folder in
    // FilexDirectory.
    std::function<void()> RememberLastFolder;
    // In project mode: stores the current folder as the project's last one.
    std::function<void()> RememberProjectLastFolder;
    std::function<int()> SplitterPosition; // percent
    std::function<bool()> ProjectChecked;
};
// Installed while the file panel exists; cleared when it goes.
extern std::function<TFilePanelServices *()> FilePanelHook;
TFilePanelServices *FilePanel();

// ---------------------------------------------------------------------------
// Shell

// Opens a web address in the user's browser. Default: "xdg-open", for http
// and https addresses only.
extern std::function<void(const QString &Url)> OpenUrlHook;
void OpenWebUrl(const QString &Url);

// Puts every hook back to its default (tests).
void ResetServiceHooks();
