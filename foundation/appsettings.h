#pragma once
// The global settings: every preference variable of constants.h read from the
// settings store at start-up and written back at shut-down and when the
// preferences are confirmed, the token colours of the shared parsers, the
// steps that bring settings of older builds up to date, the installed
// browsers and the preview switches of "preview.ini".
//
// Every value sits below ProductKey in a sub-key (General, Settings, Colors,
// ColorsDark, HTML, CSS, PHP, Tools, Font, Files, Files\Types, Parsers,
// Parsers\<language>, ParsersDark\<language>). A value missing from the store
// leaves its variable's built-in default.
#include <QString>
#include <QStringList>

class TEasyEditorParser;
class TRegistryAPI;

// "\Software\Dorwen Harrowmere\Vellumo\7.0\"
extern const QString ProductKey;

// Before the splash window: General "HideSplashScreen" and
// "InterfaceLanguage". Errors are swallowed.
void LoadStartupSettings();

// The main load, once while the main window is created (after InitFileTypes
// and the environment load, which fills KnownHtmlSpecs, KnownCssSpecs and the
// dialog filter lists). Reading stops silently at the first error of the
// store, the remaining settings keep their defaults. Values out of range are
// corrected; the upgrade steps for the stored build run; empty browser paths
// are filled from the installed browsers.
void LoadSettings();

// The main save, through a store created with IsPortable alone (so that an
// export or an import run sends it where it belongs). Errors reach the
// caller.
void SaveSettings();

// Writes Tools "AICurrentConversationFile" at once; errors are swallowed.
void SaveCurrentAIConversationFile();

// Reads the stored colours of Parser's tokens below KeyPath (an absolute key)
// into its styles: for a token T, "T_Color" and "T_FontColor" (integers) and
// "T_fsBold", "T_fsItalic", "T_fsUnderline", "T_fsStrikeOut" (Booleans).
// Map holds "token=source" lines: a token without stored colours of its own
// takes the colours of its source token (both must have styles).
void LoadParserColors(TEasyEditorParser &Parser, const QString &KeyPath, const QStringList &Map);
// Writes Parser's token colours below KeyPath through Reg, when the parser has
// rules (in a settings-export run its rules are loaded first).
void SaveParserColors(TEasyEditorParser &Parser, const QString &KeyPath, TRegistryAPI &Reg);
// The ten shared parsers' colours under ParsersDark (dark theme) or Parsers.
void SaveAllParserColors();

// The browser programs. With Defaults the paths start as the bare program
// names, else empty; each browser found on the PATH then gets its full path.
void FindInstalledBrowsers(QString &IExplore, QString &FireFox, QString &Opera, QString &Edge, QString &Chrome,
                           bool Defaults);
// The embedded-browser feature switches of another system: nothing to do.
void SetBrowserFeatureControls();
// "preview.ini" of the data folder: section "Browsers", "IE" into
// PreviewIEOffered, keeping the current value when missing.
void LoadPreviewIni();

// ---- Upgrade steps (public for the preferences and the tests) ----

// The stored AI engine name brought to the current names; an unknown or empty
// one becomes "OpenAI GPT Luna".
QString MigrateAIEngine(const QString &Engine);
// Copies the HTML string, identifier, symbol and reserved-word colours to the
// JS parser once, when JS has its old identifier colours only.
void CopyHtmlTokenColorsToJs();
// Adds "vue" to the HTML kind and "jsx" to the JavaScript kind when missing.
void AddVueJsxExtensions();
// Adds "md" to Associations when missing.
void AddMarkdownAssociation();
// Adds the Markdown entries to the open and save dialog filter lists
// ("description=masks" lines); tells which list changed.
void AddMarkdownDialogFilters(QStringList &OpenList, QStringList &SaveList, bool &OpenChanged, bool &SaveChanged);
// "description|masks|" for every "description=masks" line.
QString DialogFilterText(const QStringList &List);

// ---- Exceptions while the program ends ----

// Where the shutdown filter files an exception: a fault outside the program's
// own code ("EExternalException" that is no debug break, "External exception
// 80000003") or any other.
enum class TShutdownExceptionKind { External, Other };
// The filter for exceptions raised while the program shuts down. There is no
// crash reporter on this system, so it only logs: the class name, the
// message and the kind go to the warning log; Handled becomes true.
TShutdownExceptionKind ShutdownExceptionFilter(const QString &ClassName, const QString &Message, bool &Handled);
// While registered (from the moment the main window agrees to close), an
// exception that escapes and would end the program is logged through the
// filter first; the program then ends as it would have. Unregistering puts
// the previous handler back. Both are safe to call more than once.
void RegisterShutdownExceptionFilter();
void UnregisterShutdownExceptionFilter();
