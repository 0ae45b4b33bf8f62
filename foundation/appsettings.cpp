/*
 * Loads and saves the program's settings through TRegistryAPI, as values in sub-keys below
 * ProductKey. Most plain values are described by static tables of name, kind and variable address,
 * which ReadValues and WriteValues walk generically. Values that need conversion or checking are
 * handled beside the tables: window placements, colours, the AI context and engine, the preview
 * engine, the font and the file types. LoadSettings reads every key that exists, clamps or
 * replaces invalid values, then applies one-off upgrade steps chosen by the stored build number.
 * SaveSettings writes every key back and records a build no lower than LastUpgradeBuild, so those
 * steps do not repeat; the file also saves parser colour schemes and installs a terminate handler
 * that logs exceptions escaping during shutdown.
 */
#include "appsettings.h"

#include "appfolders.h"
#include "constants.h"
#include "datafile.h"
#include "parserstyles.h"
#include "programfolder.h"
#include "services.h"
#include "settingsstore.h"
#include "stringprocs.h"
#include "sysprocs.h"
#include "uitexts.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <typeinfo>

// Every key path is this prefix plus a sub-key name such as "General". It ends with a backslash so
// the sub-key can be appended directly.
const QString ProductKey = QStringLiteral("\\Software\\Dorwen Harrowmere\\Vellumo\\7.0\\");

namespace {

// ---- Value tables ----

enum class Kind { Bool, Int, Str, Path };

// One plain setting: its value name, how it is stored and its variable.
// Path values are strings kept in portable form.
struct Value
{
    // The value's name in the store, as Latin-1 text.
    const char *Name;
    // Decides the type Var is cast to and whether the text is converted to or from portable form.
    Kind K;
    // Address of the global that receives the value. Its real type must match K, because ReadValue
    // and WriteValue cast it without checking.
    void *Var;
};

QString Name(const Value &V)
{
    return QString::fromLatin1(V.Name);
}

// Runs one read of a stored value. A value that cannot be read (a wrong
// type, text where a number belongs) leaves its variable as it was, so it
// keeps its default alone and the other values still load.
template <typename F> void ReadGuarded(F &&Read)
{
    // Only std::exception is caught; an exception of any other type passes through to the caller.
    try {
        Read();
    } catch (const std::exception &) {
    }
}

// The stored number Name, or Default when it is missing or cannot be read.
int ReadIntegerOr(const TRegistryAPI &Reg, const QString &Name, int Default)
{
    // Default is also returned when the value exists but the read throws, because v is overwritten
    // only on success.
    int v = Default;
    if (Reg.ValueExists(Name))
        ReadGuarded([&] { v = Reg.ReadInteger(Name); });
    return v;
}

void ReadValue(const TRegistryAPI &Reg, const Value &V)
{
    const QString name = Name(V);
    // A missing value returns before any read, so the variable keeps its current value.
    if (!Reg.ValueExists(name))
        return;
    ReadGuarded([&] {
    switch (V.K) {
    case Kind::Bool:
        *static_cast<bool *>(V.Var) = Reg.ReadBool(name);
        break;
    case Kind::Int:
        *static_cast<int *>(V.Var) = Reg.ReadInteger(name);
        break;
    case Kind::Str:
        *static_cast<QString *>(V.Var) = Reg.ReadString(name);
        break;
    case Kind::Path:
        *static_cast<QString *>(V.Var) = DecodePortablePath(Reg.ReadString(name));
        break;
    }
    });
}

void WriteValue(TRegistryAPI &Reg, const Value &V)
{
    const QString name = Name(V);
    // Writes are not guarded: an exception from the store leaves this function and the rest of the
    // table unwritten.
    switch (V.K) {
    case Kind::Bool:
        Reg.WriteBool(name, *static_cast<const bool *>(V.Var));
        break;
    case Kind::Int:
        Reg.WriteInteger(name, *static_cast<const int *>(V.Var));
        break;
    case Kind::Str:
        Reg.WriteString(name, *static_cast<const QString *>(V.Var));
        break;
    case Kind::Path:
        Reg.WriteString(name, EncodePortablePath(*static_cast<const QString *>(V.Var)));
        break;
    }
}

// N is deduced from the array, so a table is passed by reference and walked in full, in its listed
// order.
template <size_t N> void ReadValues(const TRegistryAPI &Reg, const Value (&Values)[N])
{
    for (const Value &v : Values)
        ReadValue(Reg, v);
}

template <size_t N> void WriteValues(TRegistryAPI &Reg, const Value (&Values)[N])
{
    for (const Value &v : Values)
        WriteValue(Reg, v);
}

// Read from and written to the "General" key, but written only when a file panel exists (see
// SaveSettings).
const Value FilePanelValues[] = {
    {"FilexSplitter", Kind::Int, &FilexSplitter},   {"FilexDirectory", Kind::Path, &FilexDirectory},
    {"FilexView", Kind::Int, &FilexView},           {"FilexFileSort", Kind::Int, &FilexFileSort},
    {"FilexTreeRoot", Kind::Str, &FilexTreeRoot},   {"FilexFilter", Kind::Str, &FilexFilter},
    {"FilexProject", Kind::Bool, &FilexProject},    {"ShellMenu", Kind::Bool, &ShellMenu},
    {"ViewDetails", Kind::Bool, &ViewDetails},      {"FTPViewDetails", Kind::Bool, &FTPViewDetails},
    {"ShowHiddenFiles", Kind::Bool, &ShowHiddenFiles},
};

// Also kept in "General"; unlike the file-panel table, it is written on every save.
const Value FtpWindowValues[] = {
    {"ftpMainPanelLeftRatioPercent", Kind::Int, &ftpMainPanelLeftRatioPercent},
    {"ftpMainLocalView", Kind::Int, &ftpMainLocalView},
    {"ftpMainRemoteView", Kind::Int, &ftpMainRemoteView},
    {"ftpMainLocalSort", Kind::Int, &ftpMainLocalSort},
    {"ftpMainRemoteSort", Kind::Int, &ftpMainRemoteSort},
    {"ftpMainLocalFirstColWidth", Kind::Int, &ftpMainLocalFirstColWidth},
};

// Contents of the "Settings" key. ActionStat is refreshed from GetUsageString just before it is
// written.
const Value SettingsValues[] = {
    {"HighlightBrackets", Kind::Bool, &HighlightBrackets},
    {"HighlightTokens", Kind::Bool, &HighlightTokens},
    {"HighlightSelectedWord", Kind::Bool, &HighlightSelectedWord},
    {"MiniMap", Kind::Bool, &MiniMap},
    {"IndentLinesVisible", Kind::Bool, &IndentLinesVisible},
    {"AutoIndent", Kind::Bool, &AutoIndent},
    {"TabIndent", Kind::Bool, &TabIndent},
    {"TabsToSpaces", Kind::Bool, &TabsToSpaces},
    {"ShowGutter", Kind::Bool, &ShowGutter},
    {"ShowMargin", Kind::Bool, &ShowMargin},
    {"LineNumbers", Kind::Bool, &LineNumbers},
    {"HighlightSyntax", Kind::Bool, &HighlightSyntax},
    {"HighlightFocused", Kind::Bool, &HighlightFocused},
    {"HighlightBookmarked", Kind::Bool, &HighlightBookmarked},
    {"WrapLongLines", Kind::Bool, &WrapLongLines},
    {"PrintHighlighted", Kind::Bool, &PrintHighlighted},
    {"NoSavePrev", Kind::Bool, &NoSavePrev},
    {"NotifyFind", Kind::Bool, &NotifyFind},
    {"CloseFindInFiles", Kind::Bool, &CloseFindInFiles},
    {"FindAdvanced", Kind::Bool, &FindAdvanced},
    {"AutoReplace", Kind::Bool, &AutoReplace},
    {"SilentSyntaxChckJavaScript", Kind::Bool, &SilentSyntaxChckJavaScript},
    {"RememberBookmarks", Kind::Bool, &RememberBookmarks},
    {"RememberCursorPos", Kind::Bool, &RememberCursorPos},
    {"RememberPreviewFile", Kind::Bool, &RememberPreviewFile},
    {"SmartButton", Kind::Bool, &SmartButton},
    {"AutoComplete", Kind::Bool, &AutoComplete},
    {"ExplorerSwitch", Kind::Bool, &ExplorerSwitch},
    {"CurlyBracketAutoComplete", Kind::Bool, &CurlyBracketAutoComplete},
    {"CurlyBracketAutoIndent", Kind::Bool, &CurlyBracketAutoIndent},
    {"SquareBracketAutoComplete", Kind::Bool, &SquareBracketAutoComplete},
    {"optRoundBracketAutoComplete", Kind::Bool, &optRoundBracketAutoComplete},
    {"SingleQuoteAutoComplete", Kind::Bool, &SingleQuoteAutoComplete},
    {"DoubleQuoteAutoComplete", Kind::Bool, &DoubleQuoteAutoComplete},
    {"ReindentOnPaste", Kind::Bool, &ReindentOnPaste},
    {"ShowTabClose", Kind::Bool, &ShowTabClose},
    {"FindDocked", Kind::Bool, &FindDocked},
    {"InlineColorPreview", Kind::Bool, &InlineColorPreview},
    {"ClickableURL", Kind::Bool, &ClickableURL},
    {"WordWrap", Kind::Bool, &WordWrap},
    {"CodeCollapse", Kind::Bool, &CodeCollapse},
    {"CodeCollapse2", Kind::Bool, &CodeCollapse2},
    {"HiddenCharacters", Kind::Bool, &HiddenCharacters},
    {"CursorTraverse", Kind::Bool, &CursorTraverse},
    {"SmartTabs", Kind::Bool, &SmartTabs},
    {"SmartHome", Kind::Bool, &SmartHome},
    {"LeaveTrailSpaces", Kind::Bool, &LeaveTrailSpaces},
    {"LockToolbars", Kind::Bool, &LockToolbars},
    {"Black&White", Kind::Bool, &BlackWhite},
    {"PrintLineNumbers", Kind::Bool, &PrintLineNumbers},
    {"CloseFind", Kind::Bool, &CloseFind},
    {"FindEntireScope", Kind::Bool, &FindEntireScope},
    {"FindWrap", Kind::Bool, &FindWrap},
    {"TidyErrorsOnly", Kind::Bool, &TidyErrorsOnly},
    {"InspectorSort", Kind::Bool, &InspectorSort},
    {"ExplorerSort", Kind::Bool, &ExplorerSort},
    {"FindCurrentProjectPreselected", Kind::Bool, &FindCurrentProjectPreselected},
    {"PreviewTimer", Kind::Int, &PreviewTimer},
    {"BlockIndent", Kind::Int, &BlockIndent},
    {"TabSize", Kind::Int, &TabSize},
    {"Margin", Kind::Int, &Margin},
    {"LMargin", Kind::Int, &LMargin},
    {"UIStyle2", Kind::Int, &UIStyle2},
    {"StartOpen", Kind::Int, &StartOpen},
    {"OpenDocIndex", Kind::Int, &OpenDocIndex},
    {"ExitSave", Kind::Int, &ExitSave},
    {"AutoCompleteDelay", Kind::Int, &AutoCompleteDelay},
    {"DefTemplate", Kind::Str, &DefTemplate},
    {"TempDir", Kind::Path, &TempDir},
    {"DocType", Kind::Str, &DocType},
    {"SelectedProject", Kind::Str, &SelectedProject},
    {"ActionStat", Kind::Str, &ActionStat},
};

// The "HTML" key. Names such as "AutoComplete" repeat names in SettingsValues but live under a
// different key, so they do not clash.
const Value HtmlValues[] = {
    {"AutoComplete", Kind::Bool, &HtmlAutoComplete},
    {"AutoIndent", Kind::Bool, &HtmlAutoIndent},
    {"UpperCaseTags", Kind::Bool, &UpperCaseTags},
    {"UpperCaseTagNames", Kind::Bool, &UpperCaseTagNames},
    {"UseStrong", Kind::Bool, &UseStrong},
    {"UseEm", Kind::Bool, &UseEm},
    {"UseDoctype", Kind::Bool, &UseDoctype},
    {"HTMLSpec", Kind::Str, &HTMLSpec},
    {"JSExGetVars", Kind::Bool, &JSExGetVars},
    {"JSExCategorize", Kind::Bool, &JSExCategorize},
};

// The "CSS" key; after loading, CSSSpec is checked against the known specs and RuleFormat is
// capped at 2.
const Value CssValues[] = {
    {"CSSSpec", Kind::Str, &CSSSpec},
    {"RuleFormat", Kind::Int, &RuleFormat},
    {"CompleteBraces", Kind::Bool, &CompleteBraces},
    {"CSSSelSeparate", Kind::Bool, &CSSSelSeparate},
    {"CSSSelCategorize", Kind::Bool, &CSSSelCategorize},
    {"CSSExGetVarReferences", Kind::Bool, &CSSExGetVarReferences},
    {"AutoToolbar", Kind::Bool, &AutoToolbar},
    {"InsertEmptyLine", Kind::Bool, &InsertEmptyLine},
};

const Value PhpValues[] = {
    {"PHPTag", Kind::Bool, &PHPTag},
};

// Browser paths in the "Tools" key, stored in portable form. Any path still empty after loading is
// filled by FindInstalledBrowsers.
const Value BrowserValues[] = {
    {"IExplore", Kind::Path, &IExplorePath}, {"FireFox", Kind::Path, &FireFoxPath},
    {"Opera", Kind::Path, &OperaPath},       {"Chrome", Kind::Path, &ChromePath},
    {"Edge", Kind::Path, &EdgePath},         {"DefPreview", Kind::Path, &DefPreview},
};

// PreviewBrowser is an enumeration and is handled beside this table.
const Value ToolsValues[] = {
    {"Default", Kind::Int, &DefaultBrowser},
    {"PreviewWinSize", Kind::Int, &PreviewWinSize},
    {"NoDebugger", Kind::Bool, &NoDebugger},
    {"UseMappings", Kind::Bool, &UseMappings},
    {"PreviewToolbar", Kind::Bool, &PreviewToolbar},
    {"PreviewRulers", Kind::Bool, &PreviewRulers},
    {"PreviewSynch", Kind::Bool, &PreviewSynch},
    {"PreviewWinRulers", Kind::Bool, &PreviewWinRulers},
    {"PreviewTabs", Kind::Bool, &PreviewTabs},
    {"HidePanels", Kind::Bool, &HidePanels},
    {"SpellAutoCheck", Kind::Bool, &SpellAutoCheck},
    {"WatchClipboard", Kind::Bool, &WatchClipboard},
    {"RefreshPreviewOnSave", Kind::Bool, &RefreshPreviewOnSave},
    {"MacroLastUsed", Kind::Str, &MacroLastUsed},
    {"DiffPath", Kind::Path, &DiffPath},
    {"W3CHtmlValidatorURL", Kind::Str, &W3CHtmlValidatorURL},
    {"HostedLibrariesURL", Kind::Str, &HostedLibrariesURL},
    {"W3CCssValidatorURL", Kind::Str, &W3CCssValidatorURL},
};

// AIEngine, AIUserContext, AccountPassword and AIServiceKey are handled beside this table.
const Value AIValues[] = {
    {"AICreditsLeft", Kind::Int, &AICreditsLeft},
    {"AIShowPreview", Kind::Bool, &AIShowPreview},
    {"AIPreviewPreferDiff", Kind::Bool, &AIPreviewPreferDiff},
    {"AIRememberAddFileSelection", Kind::Bool, &AIRememberAddFileSelection},
    {"AIEnableTools", Kind::Bool, &AIEnableTools},
    {"AIToolsReadPermission", Kind::Int, &AIToolsReadPermission},
    {"AIToolsWritePermission", Kind::Int, &AIToolsWritePermission},
    {"AIToolsSearchPermission", Kind::Int, &AIToolsSearchPermission},
    {"AIToolsBrowsePermission", Kind::Int, &AIToolsBrowsePermission},
    {"AICurrentConversationFile", Kind::Str, &AICurrentConversationFile},
    {"AccountUsername", Kind::Str, &AccountUsername},
    {"AccountToken", Kind::Str, &AccountToken},
    {"AutoLoginIfLoggedOut", Kind::Bool, &AutoLoginIfLoggedOut},
    {"AIServiceProtocol", Kind::Str, &AIServiceProtocol},
    {"AIServiceUrl", Kind::Str, &AIServiceUrl},
    {"AIServiceModels", Kind::Str, &AIServiceModels},
    {"AccountServiceUrl", Kind::Str, &AccountServiceUrl},
};

// BackupDir is kept as written, not in portable form.
const Value FilesValues[] = {
    {"OnChanged", Kind::Int, &OnChanged},       {"TextFormat", Kind::Int, &TextFormat},
    {"DefaultEncoding", Kind::Int, &DefaultEncoding}, {"AnsiUtf8", Kind::Bool, &AnsiUtf8},
    {"Backups", Kind::Bool, &Backups},          {"CrashRecovery", Kind::Bool, &CrashRecovery},
    {"BackupDir", Kind::Str, &BackupDir},
};

// Each colour's value name paired with its member of TEditorColors, so one loop serves both the
// light and the dark colour set.
const std::pair<const char *, std::uint32_t TEditorColors::*> ColorValues[] = {
    {"FocusedColor", &TEditorColors::FocusedColor},
    {"BookmarkedColor", &TEditorColors::BookmarkedColor},
    {"ErrorLineColor", &TEditorColors::ErrorLineColor},
    {"BracketMatchColor", &TEditorColors::BracketMatchColor},
    {"BlockMatchColor", &TEditorColors::BlockMatchColor},
    {"BlockMatchErrorColor", &TEditorColors::BlockMatchErrorColor},
    {"SelectedMatchColor", &TEditorColors::SelectedMatchColor},
    {"MarginColor", &TEditorColors::MarginColor},
    {"GutterColor", &TEditorColors::GutterColor},
    {"LineNumberColor", &TEditorColors::LineNumberColor},
    {"FmtMarkColor", &TEditorColors::FmtMarkColor},
    {"IndentLineColor", &TEditorColors::IndentLineColor},
};

// The suffix at index i is paired with bit i of the font-style set in LoadParserColors and
// SaveParserColors.
const char *const FontStyleSuffixes[] = {"_fsBold", "_fsItalic", "_fsUnderline", "_fsStrikeOut"};

// The ten parsers' colours, in the order they are saved, with their
// language keys.
QList<std::pair<TEasyEditorParser *, QString>> ColorParsers()
{
    // A parser pointer can be null; SaveAllParserColors skips those entries.
    return {
        {DataMain.HTMLParser, QStringLiteral("HTML")}, {DataMain.CSSParser, QStringLiteral("CSS")},
        {DataMain.LessParser, QStringLiteral("LESS")}, {DataMain.SassParser, QStringLiteral("SASS")},
        {DataMain.JSParser, QStringLiteral("JS")},     {DataMain.XMLParser, QStringLiteral("XML")},
        {DataMain.PHPParser, QStringLiteral("PHP")},   {DataMain.TxtParser, QStringLiteral("Text")},
        {DataMain.MarkdownParser, QStringLiteral("Markdown")}, {DataMain.SVGParser, QStringLiteral("SVG")},
    };
}

// The build below which the newest upgrade step applies. Settings written by
// this program have every step applied already, so the build it stores is
// never below this one, however its own builds are numbered; otherwise a
// build numbered lower would run the steps again at every start (and, say,
// bring back an association the user removed).
constexpr int LastUpgradeBuild = 269;

QString VersionRunName()
{
    // The name carries the major version, so each major version keeps its own build record; major
    // version 7 gives "VersionRun7".
    return QStringLiteral("VersionRun") + QString::number(GetExeMajorVersion());
}

// Line breaks of the stored AI context are kept as "|||" so the value stays
// on one line.
const QString ContextBreak = QStringLiteral("|||");

// CRLF is replaced first, so it becomes one "|||" rather than two, and lone LF and CR follow:
// "a\r\nb\nc" becomes "a|||b|||c". Loading turns "|||" back into "\n" only.
QString JoinContextLines(QString Text)
{
    Text.replace(QStringLiteral("\r\n"), ContextBreak);
    Text.replace(u'\n', ContextBreak);
    Text.replace(u'\r', ContextBreak);
    return Text;
}

// Reads a window placement whose values are named Prefix + "Top" ...; the
// size defaults to five sixths of the screen, and a position within 5 pixels
// of the desktop's far edge (or beyond it) moves back to 20.
void ReadPlacement(const TRegistryAPI &Reg, const QString &Prefix, int &Top, int &Left, int &Height, int &Width,
                   bool &Maximized)
{
    // The size defaults use the screen and the off-screen checks use the desktop.
    const QSize screen = ScreenSize();
    const QSize desktop = DesktopSize();
    auto read = [&](const char *name, int def) { return ReadIntegerOr(Reg, Prefix + QLatin1String(name), def); };
    Top = read("Top", 20);
    Left = read("Left", 20);
    // Division comes before multiplication: a height of 1080 gives 1080/6*5 = 900, and a width of
    // 1920 gives 1600.
    Height = read("Height", screen.height() / 6 * 5);
    Width = read("Width", screen.width() / 6 * 5);
    // A top edge at or beyond the desktop height minus 5 would leave the window out of view. With
    // a desktop height of 1080, Top 1075 resets to 20 while 1074 stays.
    if (Top >= desktop.height() - 5)
        Top = 20;
    if (Left >= desktop.width() - 5)
        Left = 20;
    // The incoming Maximized is the default, so a missing value keeps what the caller passed in.
    Maximized = ReadIntegerOr(Reg, Prefix + QStringLiteral("Maximized"), Maximized ? 1 : 0) != 0;
}

void ReadAIPlacement(const TRegistryAPI &Reg, const QString &Prefix, TWindowPlacementRec &P)
{
    // Valid is cleared first, so an absent placement leaves the record invalid, and
    // WriteAIPlacement then skips it.
    P.Valid = false;
    if (!Reg.ValueExists(Prefix + QStringLiteral("Top")))
        return;
    ReadPlacement(Reg, Prefix, P.Top, P.Left, P.Height, P.Width, P.Maximized);
    P.Valid = true;
}

void WriteAIPlacement(TRegistryAPI &Reg, const QString &Prefix, const TWindowPlacementRec &P)
{
    if (!P.Valid)
        return;
    Reg.WriteInteger(Prefix + QStringLiteral("Top"), P.Top);
    Reg.WriteInteger(Prefix + QStringLiteral("Left"), P.Left);
    // The size is written only when the height is over 40 and the width over 50, so a collapsed
    // window leaves the stored size as it was.
    if (P.Height > 40 && P.Width > 50) {
        Reg.WriteInteger(Prefix + QStringLiteral("Height"), P.Height);
        Reg.WriteInteger(Prefix + QStringLiteral("Width"), P.Width);
    }
    Reg.WriteBool(Prefix + QStringLiteral("Maximized"), P.Maximized);
}

void ReadColors(const TRegistryAPI &Reg, TEditorColors &Colors)
{
    for (const auto &[name, member] : ColorValues) {
        const QString n = QString::fromLatin1(name);
        // The current member is the default, so a missing colour keeps its built-in value; the
        // colour round-trips through int.
        Colors.*member = std::uint32_t(ReadIntegerOr(Reg, n, int(Colors.*member)));
    }
    // A store with no IndentLineColor value takes the format-mark colour instead of the built-in
    // indent colour.
    if (!Reg.ValueExists(QStringLiteral("IndentLineColor")))
        Colors.IndentLineColor = Colors.FmtMarkColor;
}

void WriteColors(TRegistryAPI &Reg, const TEditorColors &Colors)
{
    for (const auto &[name, member] : ColorValues)
        Reg.WriteInteger(QString::fromLatin1(name), int(Colors.*member));
}

bool ContainsNoCase(const QStringList &List, const QString &S)
{
    // Case-insensitive membership, used to check stored spec names against the known lists.
    for (const QString &l : List)
        if (l.compare(S, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString EntryName(const QString &Line)
{
    // Text before the first "=", or the whole line when there is none.
    const qsizetype eq = Line.indexOf(u'=');
    return eq < 0 ? Line : Line.left(eq);
}

QString EntryMasks(const QString &Line)
{
    // Text after the first "=", or empty when there is none; "Web=*.htm;*.css" gives
    // "*.htm;*.css".
    const qsizetype eq = Line.indexOf(u'=');
    return eq < 0 ? QString() : Line.mid(eq + 1);
}

// Inserts Line before the first entry whose masks are exactly "*.txt", or
// appends it.
void InsertBeforeText(QStringList &List, const QString &Line)
{
    // The comparison is exact, so an entry that lists *.txt among other masks does not count.
    for (qsizetype i = 0; i < List.size(); ++i)
        if (EntryMasks(List[i]) == QLatin1String("*.txt")) {
            List.insert(i, Line);
            return;
        }
    List.append(Line);
}

bool HasEntry(const QStringList &List, const QString &Name)
{
    for (const QString &l : List)
        if (EntryName(l) == Name)
            return true;
    return false;
}

TSupportedFileType *FileTypeNamed(const QString &Name)
{
    // Returns a pointer into SupportedFileTypes, or null when no type has that name.
    for (TSupportedFileType &t : SupportedFileTypes)
        if (t.Name == Name)
            return &t;
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------

void LoadStartupSettings()
{
    // Reads only HideSplashScreen and InterfaceLanguage, for use before LoadSettings. A missing
    // key or any std::exception leaves both unchanged.
    try {
        TRegistryAPI reg(IsPortable || ImportRun);
        reg.SetRootKey(HKEY_CURRENT_USER);
        // OpenKey with false does not create the key.
        if (!reg.OpenKey(ProductKey + QStringLiteral("General"), false))
            return;
        if (reg.ValueExists(QStringLiteral("HideSplashScreen")))
            HideSplashScreen = reg.ReadBool(QStringLiteral("HideSplashScreen"));
        if (reg.ValueExists(QStringLiteral("InterfaceLanguage")))
            InterfaceLanguage = reg.ReadString(QStringLiteral("InterfaceLanguage"));
    } catch (const std::exception &) {
    }
}

QString MigrateAIEngine(const QString &Engine)
{
    // Each outdated engine name that matches exactly is replaced by its newer form.
    static const std::pair<const char *, const char *> renames[] = {
        {"OpenAI GPT-6 Astra", "OpenAI GPT Astra"}, {"OpenAI GPT-5 Sol", "OpenAI GPT Sol"},
        {"OpenAI GPT-5 Terra", "OpenAI GPT Terra"}, {"OpenAI GPT-5 Luna", "OpenAI GPT Luna"},
        {"OpenAI GPT-5", "OpenAI GPT Terra"},       {"Claude Sonnet", "Claude Sonnet thinking"},
    };
    QString e = Engine;
    for (const auto &[from, to] : renames)
        if (e == QLatin1String(from))
            e = QString::fromLatin1(to);
    // An empty or unknown name falls back to a fixed default; a name is known if it is in
    // txtAIEngineNames or is one of the two names checked here.
    if (e.isEmpty()
        || (!txtAIEngineNames.contains(e) && e != QLatin1String("Claude Code") && e != QLatin1String("OpenAI Codex")))
        e = QStringLiteral("OpenAI GPT Luna");
    return e;
}

void CopyHtmlTokenColorsToJs()
{
    try {
        TRegistryAPI js(IsPortable || ImportRun);
        js.SetRootKey(HKEY_CURRENT_USER);
        // Copies only when the JS key has a JS-specific identifier colour but no shared
        // "tident_Color" yet, which makes this a one-time migration. The HTML key is then opened
        // only as a source.
        if (!js.OpenKey(ProductKey + QStringLiteral("Parsers\\JS"), true)
            || !js.ValueExists(QStringLiteral("tjsident_Color")) || js.ValueExists(QStringLiteral("tident_Color")))
            return;
        TRegistryAPI html(IsPortable || ImportRun);
        html.SetRootKey(HKEY_CURRENT_USER);
        if (!html.OpenKey(ProductKey + QStringLiteral("Parsers\\HTML"), true))
            return;
        // 4 tokens times 6 suffixes gives 24 value names, such as "tident_fsBold". A value already
        // present under JS is never overwritten.
        for (const char *token : {"tstring", "tident", "tsymbol", "tresword"})
            for (const char *suffix : {"Color", "FontColor", "fsBold", "fsItalic", "fsStrikeOut", "fsUnderline"}) {
                const QString name = QString::fromLatin1(token) + u'_' + QString::fromLatin1(suffix);
                if (html.ValueExists(name) && !js.ValueExists(name))
                    js.WriteInteger(name, html.ReadInteger(name));
            }
    } catch (const std::exception &) {
    }
}

void AddVueJsxExtensions()
{
    // Each type is extended only when it exists and its comma list does not already contain the
    // extension; the existing extensions are kept and ",vue" or ",jsx" is appended.
    if (TSupportedFileType *t = FileTypeNamed(QStringLiteral("HTML")); t && !t->Extensions.contains(QLatin1String("vue")))
        t->Extensions += QStringLiteral(",vue");
    if (TSupportedFileType *t = FileTypeNamed(QStringLiteral("JavaScript"));
        t && !t->Extensions.contains(QLatin1String("jsx")))
        t->Extensions += QStringLiteral(",jsx");
}

void AddMarkdownAssociation()
{
    // The three checks find "md" as a later item, as the first item, or as the only item, as in
    // "htm,md", "md,css" or "md".
    if (Associations.contains(QLatin1String(",md")) || Associations.contains(QLatin1String("md,"))
        || Associations == QLatin1String("md"))
        return;
    // A separating comma is added only when the list has entries, so an empty list becomes just
    // "md".
    if (!Associations.isEmpty())
        Associations += u',';
    Associations += QStringLiteral("md");
}

void AddMarkdownDialogFilters(QStringList &OpenList, QStringList &SaveList, bool &OpenChanged, bool &SaveChanged)
{
    OpenChanged = false;
    SaveChanged = false;
    const QString masks = QStringLiteral("*.md;*.markdown;*.mdown;*.mkd;*.mkdn");
    const QString openName = QStringLiteral("Markdown documents (") + masks + u')';
    // First step: a Markdown entry is inserted before the plain-text entry, unless an entry with
    // that exact name exists.
    if (!HasEntry(OpenList, openName)) {
        InsertBeforeText(OpenList, openName + u'=' + masks);
        OpenChanged = true;
    }
    // Second step: the first entry whose masks include *.htm, *.css and *.js but not *.md is
    // treated as the combined web filter. The Markdown masks go right after *.txt or at the end,
    // and only that one entry is changed.
    for (QString &line : OpenList) {
        QString m = EntryMasks(line);
        if (!m.contains(QLatin1String("*.htm")) || !m.contains(QLatin1String("*.css"))
            || !m.contains(QLatin1String("*.js")) || m.contains(QLatin1String("*.md")))
            continue;
        const qsizetype txt = m.indexOf(QLatin1String("*.txt"));
        if (txt >= 0)
            m.replace(txt, 5, QStringLiteral("*.txt;") + masks);
        else
            m += u';' + masks;
        line = EntryName(line) + u'=' + m;
        OpenChanged = true;
        break;
    }
    const QString saveName = QStringLiteral("Markdown document (*.md)");
    // Third step: the save list gets its own single-mask entry, again placed before plain text.
    if (!HasEntry(SaveList, saveName)) {
        InsertBeforeText(SaveList, saveName + QStringLiteral("=*.md"));
        SaveChanged = true;
    }
}

QString DialogFilterText(const QStringList &List)
{
    QString filter;
    // Each entry adds "name|masks|", the paired form used by file-dialog filters; "Text=*.txt"
    // gives "Text|*.txt|", and an empty list gives an empty string.
    for (const QString &line : List)
        filter += EntryName(line) + u'|' + EntryMasks(line) + u'|';
    return filter;
}

void LoadSettings()
{
    // Set before the store is touched, so it is valid even when reading fails.
    TempFolder = GetTempDirectory();
    {
        // One store object reopens each key in turn. OpenKey(…, false) does not create keys, so a
        // missing key skips its block and its globals keep their defaults.
        TRegistryAPI reg(IsPortable || ImportRun);
        reg.SetRootKey(HKEY_CURRENT_USER);
        // An exception outside the guarded reads, such as one from OpenKey, skips every later key;
        // values read before it stay.
        try {
            // General
            if (reg.OpenKey(ProductKey + QStringLiteral("General"), false)) {
                // Starts from the current placement, so fields that ReadPlacement does not touch
                // are kept; NormalBounds is then rebuilt from what was read.
                TMainWindowPlacement p = GetMainWindowPlacement();
                ReadPlacement(reg, QString(), p.Top, p.Left, p.Height, p.Width, p.Maximized);
                p.NormalBounds = QRect(p.Left, p.Top, p.Width, p.Height);
                SetMainWindowPlacement(p);
                ReadAIPlacement(reg, QStringLiteral("AIAddFile"), AIAddFilePlacement);
                ReadAIPlacement(reg, QStringLiteral("AIPreview"), AIPreviewPlacement);
                ShowWelcome = ReadIntegerOr(reg, QStringLiteral("ShowWelcome"), ShowWelcome ? 1 : 0) != 0;
                if (reg.ValueExists(QStringLiteral("OpenDlgDir")))
                    ReadGuarded([&] { OpenDlgDir = DecodePortablePath(reg.ReadString(QStringLiteral("OpenDlgDir"))); });
                // A store that was never saved gives 0, which makes every upgrade step below
                // apply.
                StoredBuildNumber = ReadIntegerOr(reg, VersionRunName(), 0);
                ReadValues(reg, FilePanelValues);
                ReadValues(reg, FtpWindowValues);
            }

            // Opens its own store objects, so the key open in reg is not involved.
            CopyHtmlTokenColorsToJs();

            if (reg.OpenKey(ProductKey + QStringLiteral("Settings"), false)) {
                ReadValues(reg, SettingsValues);
                // CodeCollapse wins: CodeCollapse2 stays on only when CodeCollapse is off.
                CodeCollapse2 = CodeCollapse2 && !CodeCollapse;
            }

            if (reg.OpenKey(ProductKey + QStringLiteral("Colors"), false))
                ReadColors(reg, Colors);
            if (reg.OpenKey(ProductKey + QStringLiteral("ColorsDark"), false))
                ReadColors(reg, ColorsDark);
            // Called even when neither colour key exists, so the active set is always chosen.
            SetGeneralColorsDarkOrLight();

            if (reg.OpenKey(ProductKey + QStringLiteral("HTML"), false)) {
                ReadValues(reg, HtmlValues);
                // An unknown spec name, compared without case, falls back to "HTML 5".
                if (!ContainsNoCase(KnownHtmlSpecs, HTMLSpec))
                    HTMLSpec = QStringLiteral("HTML 5");
            }
            if (reg.OpenKey(ProductKey + QStringLiteral("CSS"), false)) {
                ReadValues(reg, CssValues);
                if (!ContainsNoCase(KnownCssSpecs, CSSSpec))
                    CSSSpec = QStringLiteral("CSS Actual");
                // A stored rule format above 2 is brought down to 2.
                if (RuleFormat > 2)
                    RuleFormat = 2;
            }
            if (reg.OpenKey(ProductKey + QStringLiteral("PHP"), false))
                ReadValues(reg, PhpValues);

            if (reg.OpenKey(ProductKey + QStringLiteral("Tools"), false)) {
                ReadValues(reg, BrowserValues);
                ReadValues(reg, ToolsValues);
                const int engine = ReadIntegerOr(reg, QStringLiteral("PreviewBrowser"), int(PreviewBrowser));
                // Only numbers within pbIE..pbEdge are accepted; any other stored number keeps the
                // current preview engine.
                if (engine >= pbIE && engine <= pbEdge)
                    PreviewBrowser = TPreviewBrowser(engine);
                if (reg.ValueExists(QStringLiteral("AIEngine")))
                    ReadGuarded([&] { AIEngine = reg.ReadString(QStringLiteral("AIEngine")); });
                // Migrated even when nothing was stored, so an empty or outdated default also
                // becomes a known engine.
                AIEngine = MigrateAIEngine(AIEngine);
                ReadValues(reg, AIValues);
                if (reg.ValueExists(QStringLiteral("AIUserContext")))
                    ReadGuarded([&] {
                        // Turns the "|||" markers written by JoinContextLines back into line
                        // feeds.
                        AIUserContext =
                            reg.ReadString(QStringLiteral("AIUserContext")).replace(ContextBreak, QStringLiteral("\n"));
                    });
                if (reg.ValueExists(QStringLiteral("AccountPassword")))
                    ReadGuarded([&] { AccountPassword = ReverseXorText(reg.ReadString(QStringLiteral("AccountPassword"))); });
                if (reg.ValueExists(QStringLiteral("AIServiceKey")))
                    ReadGuarded([&] { AIServiceKey = ReverseXorText(reg.ReadString(QStringLiteral("AIServiceKey"))); });
            }

            if (reg.OpenKey(ProductKey + QStringLiteral("Font"), false)) {
                QString name;
                ReadGuarded([&] { name = reg.ReadString(QStringLiteral("Name")); });
                // A missing or uninstalled font is replaced by FallbackFontName, so EditorFontName
                // is set whenever the key exists; the size keeps its current value when absent.
                if (name.isEmpty() || !IsFontInstalled(name))
                    name = FallbackFontName();
                EditorFontName = name;
                EditorFontSize = ReadIntegerOr(reg, QStringLiteral("Size"), EditorFontSize);
            }

            if (reg.OpenKey(ProductKey + QStringLiteral("Files"), false)) {
                ReadValues(reg, FilesValues);
                // An encoding outside EncodingAnsi..EncodingUtf8 is reset to EncodingAnsi.
                if (DefaultEncoding > EncodingUtf8 || DefaultEncoding < EncodingAnsi)
                    DefaultEncoding = EncodingAnsi;
            }

            if (reg.OpenKey(ProductKey + QStringLiteral("Files\\Types"), false)) {
                if (reg.ValueExists(QStringLiteral("Associations")))
                    ReadGuarded([&] { Associations = reg.ReadString(QStringLiteral("Associations")); });
                // Each supported type looks for a value named after the type; an absent value
                // keeps the built-in extensions.
                for (TSupportedFileType &t : SupportedFileTypes)
                    if (reg.ValueExists(t.Name))
                        ReadGuarded([&] { t.Extensions = reg.ReadString(t.Name); });
            }

            // Upgrade steps run by stored build: below 228 adds vue and jsx, below 269 adds
            // Markdown. A store at build 230 runs only the Markdown step. SaveSettings then
            // records at least 269, so neither step runs again.
            if (StoredBuildNumber < 228)
                AddVueJsxExtensions();
            if (StoredBuildNumber < 269) {
                AddMarkdownAssociation();
                bool openChanged = false, saveChanged = false;
                AddMarkdownDialogFilters(OpenDialogFilterList, SaveDialogFilterList, openChanged, saveChanged);
                // Only a list that changed gets its dialog filter text rebuilt.
                if (openChanged)
                    DataMain.OpenDialogFilter = DialogFilterText(OpenDialogFilterList);
                if (saveChanged) {
                    DataMain.SaveDialogFilter = DialogFilterText(SaveDialogFilterList);
                    // The save types are rebuilt from name|mask pairs. "A|*.a|B|*.b|" splits into
                    // 5 parts, the last one empty, and the loop stops before that unpaired part,
                    // giving two pairs.
                    DataMain.SaveDialogFileTypes.clear();
                    const QStringList parts = DataMain.SaveDialogFilter.split(u'|');
                    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
                        DataMain.SaveDialogFileTypes.append({parts[i], parts[i + 1]});
                }
            }

            // Custom parser paths are stored in portable form and decoded here.
            if (reg.OpenKey(ProductKey + QStringLiteral("Parsers"), false))
                for (TParserData &d : ParserList)
                    if (reg.ValueExists(d.ParserName))
                        ReadGuarded([&] { d.CustomParser = DecodePortablePath(reg.ReadString(d.ParserName)); });
        } catch (const std::exception &) {
            // The rest keeps its defaults; the program starts normally.
        }
    }
    // Runs after the store object is gone; browser paths still empty are then filled.
    SetBrowserFeatureControls();
    if (IExplorePath.isEmpty() || FireFoxPath.isEmpty() || OperaPath.isEmpty() || EdgePath.isEmpty()
        || ChromePath.isEmpty()) {
        QString ie, ff, opera, edge, chrome;
        // With Defaults true, a browser not found on the search path gets its usual program name,
        // so a path filled here is never empty.
        FindInstalledBrowsers(ie, ff, opera, edge, chrome, true);
        if (IExplorePath.isEmpty())
            IExplorePath = ie;
        if (FireFoxPath.isEmpty())
            FireFoxPath = ff;
        if (OperaPath.isEmpty())
            OperaPath = opera;
        if (EdgePath.isEmpty())
            EdgePath = edge;
        if (ChromePath.isEmpty())
            ChromePath = chrome;
    }
}

void SaveSettings()
{
    {
        // Unlike the readers, the store choice here ignores ImportRun.
        TRegistryAPI reg(IsPortable);
        reg.SetRootKey(HKEY_CURRENT_USER);

        // Nothing here catches, so an exception from the store leaves SaveSettings with the later
        // keys unwritten; OpenKey results are not checked.
        reg.OpenKey(ProductKey + QStringLiteral("General"), true);
        const TMainWindowPlacement p = GetMainWindowPlacement();
        // The exact size is written back, so the window keeps its size from
        // run to run.
        const QRect bounds = p.Maximized ? p.NormalBounds : QRect(p.Left, p.Top, p.Width, p.Height);
        reg.WriteInteger(QStringLiteral("Top"), bounds.top());
        reg.WriteInteger(QStringLiteral("Left"), bounds.left());
        // The size is written only when the height is over 400 and the width over 500; a smaller
        // window keeps the last stored size.
        if (bounds.height() > 400 && bounds.width() > 500) {
            reg.WriteInteger(QStringLiteral("Height"), bounds.height());
            reg.WriteInteger(QStringLiteral("Width"), bounds.width());
        }
        reg.WriteString(QStringLiteral("OpenDlgDir"), EncodePortablePath(OpenDlgDir));
        reg.WriteBool(QStringLiteral("Maximized"), p.Maximized);
        reg.WriteBool(QStringLiteral("ShowWelcome"), ShowWelcome);
        reg.WriteBool(QStringLiteral("HideSplashScreen"), HideSplashScreen);
        reg.WriteString(QStringLiteral("InterfaceLanguage"), InterfaceLanguage);
        // Records at least LastUpgradeBuild, so build 250 stores 269 and the upgrade steps in
        // LoadSettings, which test for builds below 269, do not run again.
        reg.WriteInteger(VersionRunName(), std::max(GetExeBuildNumber(), LastUpgradeBuild));
        WriteAIPlacement(reg, QStringLiteral("AIAddFile"), AIAddFilePlacement);
        WriteAIPlacement(reg, QStringLiteral("AIPreview"), AIPreviewPlacement);
        // Without a file panel, FilePanelValues are not written at all. Each panel callback is
        // checked for emptiness before it is called.
        if (TFilePanelServices *panel = FilePanel()) {
            // The folder to remember depends on FilexProject as it stands before ProjectChecked
            // may change it below.
            if (FilexProject) {
                if (panel->RememberProjectLastFolder)
                    panel->RememberProjectLastFolder();
            } else if (panel->RememberLastFolder) {
                panel->RememberLastFolder();
            }
            if (panel->SplitterPosition)
                FilexSplitter = panel->SplitterPosition();
            if (panel->ProjectChecked)
                FilexProject = panel->ProjectChecked();
            WriteValues(reg, FilePanelValues);
        }
        WriteValues(reg, FtpWindowValues);

        reg.OpenKey(ProductKey + QStringLiteral("Settings"), true);
        // Refreshed just before the table is written, so the stored usage string is current.
        ActionStat = GetUsageString();
        WriteValues(reg, SettingsValues);

        reg.OpenKey(ProductKey + QStringLiteral("Colors"), true);
        WriteColors(reg, Colors);
        reg.OpenKey(ProductKey + QStringLiteral("ColorsDark"), true);
        WriteColors(reg, ColorsDark);
        reg.OpenKey(ProductKey + QStringLiteral("HTML"), true);
        WriteValues(reg, HtmlValues);
        reg.OpenKey(ProductKey + QStringLiteral("CSS"), true);
        WriteValues(reg, CssValues);
        reg.OpenKey(ProductKey + QStringLiteral("PHP"), true);
        WriteValues(reg, PhpValues);

        reg.OpenKey(ProductKey + QStringLiteral("Tools"), true);
        WriteValues(reg, BrowserValues);
        WriteValues(reg, ToolsValues);
        reg.WriteInteger(QStringLiteral("PreviewBrowser"), int(PreviewBrowser));
        reg.WriteString(QStringLiteral("AIEngine"), AIEngine);
        WriteValues(reg, AIValues);
        // Line breaks become "|||" so the value stays on one line.
        reg.WriteString(QStringLiteral("AIUserContext"), JoinContextLines(AIUserContext));
        reg.WriteString(QStringLiteral("AccountPassword"), ReverseXorText(AccountPassword));
        reg.WriteString(QStringLiteral("AIServiceKey"), ReverseXorText(AIServiceKey));

        reg.OpenKey(ProductKey + QStringLiteral("Font"), true);
        reg.WriteInteger(QStringLiteral("Size"), EditorFontSize);
        reg.WriteString(QStringLiteral("Name"), EditorFontName);
        reg.OpenKey(ProductKey + QStringLiteral("Files"), true);
        WriteValues(reg, FilesValues);
        reg.OpenKey(ProductKey + QStringLiteral("Files\\Types"), true);
        reg.WriteString(QStringLiteral("Associations"), Associations);
        // Every type is written, including those whose extensions never changed.
        for (const TSupportedFileType &t : SupportedFileTypes)
            reg.WriteString(t.Name, t.Extensions);
    }
    // Parser colours are written through their own store object, after the main store object is
    // gone.
    SaveAllParserColors();
    TRegistryAPI reg(IsPortable);
    reg.SetRootKey(HKEY_CURRENT_USER);
    reg.OpenKey(ProductKey + QStringLiteral("Parsers"), true);
    // Custom parser paths are written in portable form, matching the decode in LoadSettings.
    for (const TParserData &d : ParserList)
        reg.WriteString(d.ParserName, EncodePortablePath(d.CustomParser));
}

void SaveCurrentAIConversationFile()
{
    // Writes only this one value, so the current conversation is recorded without a full save; any
    // std::exception is swallowed.
    try {
        TRegistryAPI reg(IsPortable || ImportRun);
        reg.SetRootKey(HKEY_CURRENT_USER);
        if (reg.OpenKey(ProductKey + QStringLiteral("Tools"), true))
            reg.WriteString(QStringLiteral("AICurrentConversationFile"), AICurrentConversationFile);
    } catch (const std::exception &) {
    }
}

void LoadParserColors(TEasyEditorParser &Parser, const QString &KeyPath, const QStringList &Map)
{
    // Works on a copy of Map, because entries are removed as their tokens are found stored; what
    // remains are tokens whose style is copied from another style.
    QStringList map = Map;
    // Index of the map entry named Token, or -1.
    auto mapIndex = [&map](const QString &Token) {
        for (qsizetype i = 0; i < map.size(); ++i)
            if (EntryName(map[i]) == Token)
                return i;
        return qsizetype(-1);
    };
    TEasyParserStyles &styles = Parser.Styles();
    {
        TRegistryAPI reg(IsPortable || ImportRun);
        reg.SetRootKey(HKEY_CURRENT_USER);
        // Without the key, no stored colour is read, and every map entry is applied below.
        if (reg.OpenKey(KeyPath, false)) {
            // EndUpdate is called on the normal path and also before rethrowing, so the update is
            // always closed.
            styles.BeginUpdate();
            try {
                for (const QString &token : Parser.Tokens()) {
                    const qsizetype m = mapIndex(token);
                    // A token with a stored font colour has its own saved style, so its copy rule
                    // is dropped.
                    if (m >= 0 && reg.ValueExists(token + QStringLiteral("_FontColor")))
                        map.removeAt(m);
                    const int index = styles.IndexOfName(token);
                    if (index < 0)
                        continue;
                    TEasyParserStyle &style = styles.GetItem(index);
                    if (reg.ValueExists(token + QStringLiteral("_Color")))
                        ReadGuarded([&] { style.SetColor(TEasyColor(reg.ReadInteger(token + QStringLiteral("_Color")))); });
                    if (reg.ValueExists(token + QStringLiteral("_FontColor")))
                        ReadGuarded([&] {
                            style.SetFontColor(TEasyColor(reg.ReadInteger(token + QStringLiteral("_FontColor"))));
                        });
                    TEasyFontStyles fs = style.FontStyle();
                    for (int bit = 0; bit < 4; ++bit) {
                        const QString name = token + QLatin1String(FontStyleSuffixes[bit]);
                        // -1 stands for a missing or unreadable bit, which leaves that bit
                        // unchanged; 0 clears it and any other number sets it, so
                        // "tident_fsItalic" = 1 sets bit 1.
                        const int on = ReadIntegerOr(reg, name, -1);
                        if (on < 0)
                            continue;
                        if (on != 0)
                            fs |= TEasyFontStyles(1u << bit);
                        else
                            fs &= TEasyFontStyles(~(1u << bit));
                    }
                    style.SetFontStyle(fs);
                }
            } catch (const std::exception &) {
                styles.EndUpdate();
                throw;
            }
            styles.EndUpdate();
        }
    }
    // Each remaining "target=source" line copies the colour, font colour and font style of the
    // source into the target; a line naming an unknown style is skipped. This runs after the
    // loads, so the source's stored colours are the ones copied.
    for (const QString &line : map) {
        const int target = styles.IndexOfName(EntryName(line));
        const int source = styles.IndexOfName(EntryMasks(line));
        if (target < 0 || source < 0)
            continue;
        TEasyParserStyle &t = styles.GetItem(target);
        const TEasyParserStyle &s = styles.GetItem(source);
        t.SetColor(s.Color());
        t.SetFontColor(s.FontColor());
        t.SetFontStyle(s.FontStyle());
    }
}

void SaveParserColors(TEasyEditorParser &Parser, const QString &KeyPath, TRegistryAPI &Reg)
{
    // In settings-file mode, a parser with fewer than 2 rules is initialised first.
    if (SettingsFileMode && Parser.Rules().size() < 2)
        InitParserScript(Parser);
    // A parser that still has at most one rule, or whose key cannot be opened, is not saved.
    if (Parser.Rules().size() <= 1 || !Reg.OpenKey(KeyPath, true))
        return;
    const TEasyParserStyles &styles = Parser.Styles();
    for (const QString &token : Parser.Tokens()) {
        const int index = styles.IndexOfName(token);
        if (index < 0)
            continue;
        const TEasyParserStyle &style = styles.GetItem(index);
        Reg.WriteInteger(token + QStringLiteral("_Color"), int(style.Color()));
        Reg.WriteInteger(token + QStringLiteral("_FontColor"), int(style.FontColor()));
        for (int bit = 0; bit < 4; ++bit)
            Reg.WriteBool(token + QLatin1String(FontStyleSuffixes[bit]), (style.FontStyle() >> bit) & 1);
    }
}

void SaveAllParserColors()
{
    TRegistryAPI reg(IsPortable);
    reg.SetRootKey(HKEY_CURRENT_USER);
    // The dark theme's colours have a separate parsers key, chosen by the theme active at the time
    // of saving.
    const QString scheme = ProductKey + (DarkThemeActive() ? QStringLiteral("ParsersDark\\") : QStringLiteral("Parsers\\"));
    for (const auto &[parser, language] : ColorParsers())
        if (parser)
            SaveParserColors(*parser, scheme + language, reg);
}

void FindInstalledBrowsers(QString &IExplore, QString &FireFox, QString &Opera, QString &Edge, QString &Chrome,
                           bool Defaults)
{
    // The program names each browser is installed under, the usual one first.
    const std::pair<QString *, QStringList> browsers[] = {
        {&IExplore, {QStringLiteral("iexplore")}},
        {&FireFox, {QStringLiteral("firefox"), QStringLiteral("firefox-esr")}},
        {&Opera, {QStringLiteral("opera")}},
        {&Edge, {QStringLiteral("microsoft-edge"), QStringLiteral("microsoft-edge-stable")}},
        {&Chrome, {QStringLiteral("google-chrome"), QStringLiteral("google-chrome-stable"), QStringLiteral("chromium"),
                   QStringLiteral("chromium-browser")}},
    };
    for (const auto &[path, names] : browsers) {
        *path = Defaults ? names.first() : QString();
        for (const QString &name : names) {
            const QString found = QStandardPaths::findExecutable(name);
            if (!found.isEmpty()) {
                *path = found;
                break;
            }
        }
    }
}

void SetBrowserFeatureControls()
{
}

void LoadPreviewIni()
{
    // Only the IE flag is read; a missing file or key keeps the current value.
    const QString path = ProgramDataFolder() + QStringLiteral("/preview.ini");
    if (!QFileInfo(path).isFile())
        return;
    try {
        const TMemDataFile file(path);
        PreviewIEOffered = file.ReadBool(QStringLiteral("Browsers"), QStringLiteral("IE"), PreviewIEOffered);
    } catch (const std::exception &) {
    }
}

// ---------------------------------------------------------------------------
// Exceptions while the program ends

TShutdownExceptionKind ShutdownExceptionFilter(const QString &ClassName, const QString &Message, bool &Handled)
{
    // Handled is set true in every case. The kind is External only for an EExternalException whose
    // message does not start with the one excluded code.
    Handled = true;
    const bool external = ClassName == QLatin1String("EExternalException")
                          && !Message.startsWith(QLatin1String("External exception 80000003"), Qt::CaseInsensitive);
    const TShutdownExceptionKind kind = external ? TShutdownExceptionKind::External : TShutdownExceptionKind::Other;
    qWarning("Exception while shutting down (%s): %s: %s", external ? "external" : "program", qPrintable(ClassName),
             qPrintable(Message));
    return kind;
}

namespace {

// The handler that was in place before registration; Unregister restores it and ShutdownTerminate
// calls it.
std::terminate_handler previousTerminate = nullptr;
bool shutdownFilterRegistered = false;

// The escaping exception, logged through the filter, then the previous end.
[[noreturn]] void ShutdownTerminate()
{
    QString className = QStringLiteral("unknown"), message;
    // Rethrows the current exception to recover its dynamic type and what(). A non-std exception,
    // or no exception at all, keeps "unknown" and an empty message.
    if (std::exception_ptr e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception &x) {
            int status = 0;
            // __cxa_demangle returns a malloc'd buffer that is freed below; when it fails, the
            // mangled typeid name is used.
            char *name = abi::__cxa_demangle(typeid(x).name(), nullptr, nullptr, &status);
            className = QString::fromLatin1(status == 0 && name ? name : typeid(x).name());
            std::free(name);
            message = QString::fromLocal8Bit(x.what());
        } catch (...) {
        }
    }
    bool handled = false;
    ShutdownExceptionFilter(className, message, handled);
    // The previous handler runs after logging; abort follows in case it returns.
    if (previousTerminate)
        previousTerminate();
    std::abort();
}

} // namespace

void RegisterShutdownExceptionFilter()
{
    // Repeated calls do nothing, so previousTerminate is never overwritten with this file's own
    // handler.
    if (shutdownFilterRegistered)
        return;
    previousTerminate = std::set_terminate(ShutdownTerminate);
    shutdownFilterRegistered = true;
}

void UnregisterShutdownExceptionFilter()
{
    if (!shutdownFilterRegistered)
        return;
    // Puts back the saved handler and clears the flag, so a later call can register again.
    std::set_terminate(previousTerminate);
    previousTerminate = nullptr;
    shutdownFilterRegistered = false;
}
