/*
 * Tests loading and saving the global settings. A table of rows ties each plain setting to its
 * store key, name, type, variable, default and alternative value. Generic helpers read and write
 * variables through a row's type, so one loop checks defaults and another checks a save-and-load
 * round trip in registry and portable mode. Other tests write values into the store through the
 * fixture helpers, then check the corrections, migrations, upgrade steps and window placement
 * rules on load, and what SaveSettings writes. The last pair checks the shutdown exception filter
 * and its terminate handler.
 */
#include "appenvfixture.h"

#include "appsettings.h"
#include "filetypes.h"
#include "stringprocs.h"
#include "sysprocs.h"

#include <QVariant>
#include <exception>
#include <stdexcept>

namespace {

// ---------------------------------------------------------------------------
// Every plain setting: its key below the product key, its stored name and
// type, its variable, the default it must have, and a value other than the
// default (used by the round trip).

enum class T { B, I, S, P, C, E }; // Boolean, integer, string, path (portable form), colour, engine

// One plain setting. Var points at the global variable and is read and written through Type, so
// its real type must match: bool for B, int for I, QString for S and P, std::uint32_t for C and
// TPreviewBrowser for E. A valid Alt replaces the value AltOf would make, and a valid Stored is
// what the store must hold once Alt has been saved.
struct Row
{
    const char *Key;
    const char *Name;
    T Type;
    void *Var;
    QVariant Default;
    QVariant Alt = QVariant();
    QVariant Stored = QVariant(); // the stored form of Alt when it differs
};

// Wraps the variable in a QVariant of the same type Default holds, so EXPECT_EQ against Default or
// AltOf compares like with like. Colours come back as uint and the engine as int.
QVariant Get(const Row &r)
{
    switch (r.Type) {
    case T::B:
        return *static_cast<bool *>(r.Var);
    case T::I:
        return *static_cast<int *>(r.Var);
    case T::S:
    case T::P:
        return *static_cast<QString *>(r.Var);
    case T::C:
        return uint(*static_cast<std::uint32_t *>(r.Var));
    case T::E:
        return int(*static_cast<TPreviewBrowser *>(r.Var));
    }
    return {};
}

// Writes through the row's type; an engine value is cast from int, so 2 becomes the
// TPreviewBrowser value numbered 2.
void Set(const Row &r, const QVariant &v)
{
    switch (r.Type) {
    case T::B:
        *static_cast<bool *>(r.Var) = v.toBool();
        break;
    case T::I:
        *static_cast<int *>(r.Var) = v.toInt();
        break;
    case T::S:
    case T::P:
        *static_cast<QString *>(r.Var) = v.toString();
        break;
    case T::C:
        *static_cast<std::uint32_t *>(r.Var) = v.toUInt();
        break;
    case T::E:
        *static_cast<TPreviewBrowser *>(r.Var) = TPreviewBrowser(v.toInt());
        break;
    }
}

// A value that differs from the default, unless the row gives one.
QVariant AltOf(const Row &r)
{
    // A row's own Alt wins wherever a made-up value would be corrected by the load, such as an
    // unknown spec name or engine.
    if (r.Alt.isValid())
        return r.Alt;
    switch (r.Type) {
    case T::B:
        // The other cases derive a value from the default. Booleans flip, and integers add 7, so
        // TabSize 4 gives 11.
        return !r.Default.toBool();
    case T::I:
        return r.Default.toInt() + 7;
    case T::S:
        // Each string is unique through the row's name, and the non-ASCII ä must survive the store
        // unchanged.
        return QStringLiteral("x-") + QLatin1String(r.Name) + QStringLiteral(" ä");
    case T::P:
        // Paths lie below /media/stick, the mount root portable starts set, so in portable mode
        // they are stored as %SELF%:/x-Name.
        return QStringLiteral("/media/stick/x-") + QLatin1String(r.Name);
    case T::C:
        // The XOR only flips bits in the low three bytes, so the result always differs from the
        // default.
        return uint(r.Default.toUInt() ^ 0x00123456u);
    case T::E:
        // 2 differs from every engine default in the table, which is 1.
        return 2;
    }
    return {};
}

// Row makers for the common case. They give only a default, so Alt and Stored stay invalid and
// AltOf and StoredForm derive them.
#define B_(key, name, var, def) Row{key, name, T::B, &var, QVariant(bool(def))}
#define I_(key, name, var, def) Row{key, name, T::I, &var, QVariant(int(def))}
#define S_(key, name, var, def) Row{key, name, T::S, &var, QVariant(QStringLiteral(def))}
#define P_(key, name, var, def) Row{key, name, T::P, &var, QVariant(QStringLiteral(def))}
#define C_(key, name, var, def) Row{key, name, T::C, &var, QVariant(uint(def))}

// Builds the full table on each call. CodeCollapse gets Alt false: if both collapse flags were
// true on load, CodeCollapse2 would be cleared and its round trip would fail. AIUserContext must
// be stored with ||| in place of its newline. The password and service key are expected as
// ReverseXorText of their value. The font and spec rows give names the load keeps.
std::vector<Row> SettingRows()
{
    std::vector<Row> rows = {
        B_("General", "ShowWelcome", ShowWelcome, true),
        P_("General", "OpenDlgDir", OpenDlgDir, ""),
        I_("General", "FilexSplitter", FilexSplitter, 35),
        P_("General", "FilexDirectory", FilexDirectory, ""),
        I_("General", "FilexView", FilexView, 0),
        I_("General", "FilexFileSort", FilexFileSort, 0),
        S_("General", "FilexTreeRoot", FilexTreeRoot, ""),
        S_("General", "FilexFilter", FilexFilter, "*"),
        B_("General", "FilexProject", FilexProject, false),
        B_("General", "ShellMenu", ShellMenu, false),
        B_("General", "ViewDetails", ViewDetails, false),
        B_("General", "FTPViewDetails", FTPViewDetails, false),
        B_("General", "ShowHiddenFiles", ShowHiddenFiles, true),
        I_("General", "ftpMainPanelLeftRatioPercent", ftpMainPanelLeftRatioPercent, 50),
        I_("General", "ftpMainLocalView", ftpMainLocalView, 1),
        I_("General", "ftpMainRemoteView", ftpMainRemoteView, 1),
        I_("General", "ftpMainLocalSort", ftpMainLocalSort, 0),
        I_("General", "ftpMainRemoteSort", ftpMainRemoteSort, 0),
        I_("General", "ftpMainLocalFirstColWidth", ftpMainLocalFirstColWidth, 0),

        B_("Settings", "HighlightBrackets", HighlightBrackets, true),
        B_("Settings", "HighlightTokens", HighlightTokens, true),
        B_("Settings", "HighlightSelectedWord", HighlightSelectedWord, true),
        B_("Settings", "MiniMap", MiniMap, true),
        B_("Settings", "IndentLinesVisible", IndentLinesVisible, true),
        B_("Settings", "AutoIndent", AutoIndent, true),
        B_("Settings", "TabIndent", TabIndent, true),
        B_("Settings", "TabsToSpaces", TabsToSpaces, true),
        B_("Settings", "ShowGutter", ShowGutter, true),
        B_("Settings", "ShowMargin", ShowMargin, true),
        B_("Settings", "LineNumbers", LineNumbers, true),
        B_("Settings", "HighlightSyntax", HighlightSyntax, true),
        B_("Settings", "HighlightFocused", HighlightFocused, true),
        B_("Settings", "HighlightBookmarked", HighlightBookmarked, true),
        B_("Settings", "WrapLongLines", WrapLongLines, true),
        B_("Settings", "PrintHighlighted", PrintHighlighted, true),
        B_("Settings", "NoSavePrev", NoSavePrev, true),
        B_("Settings", "NotifyFind", NotifyFind, true),
        B_("Settings", "CloseFindInFiles", CloseFindInFiles, true),
        B_("Settings", "FindAdvanced", FindAdvanced, true),
        B_("Settings", "AutoReplace", AutoReplace, true),
        B_("Settings", "SilentSyntaxChckJavaScript", SilentSyntaxChckJavaScript, true),
        B_("Settings", "RememberBookmarks", RememberBookmarks, true),
        B_("Settings", "RememberCursorPos", RememberCursorPos, true),
        B_("Settings", "RememberPreviewFile", RememberPreviewFile, true),
        B_("Settings", "SmartButton", SmartButton, true),
        B_("Settings", "AutoComplete", AutoComplete, true),
        B_("Settings", "ExplorerSwitch", ExplorerSwitch, true),
        B_("Settings", "CurlyBracketAutoComplete", CurlyBracketAutoComplete, true),
        B_("Settings", "CurlyBracketAutoIndent", CurlyBracketAutoIndent, true),
        B_("Settings", "SquareBracketAutoComplete", SquareBracketAutoComplete, true),
        B_("Settings", "optRoundBracketAutoComplete", optRoundBracketAutoComplete, true),
        B_("Settings", "SingleQuoteAutoComplete", SingleQuoteAutoComplete, true),
        B_("Settings", "DoubleQuoteAutoComplete", DoubleQuoteAutoComplete, true),
        B_("Settings", "ReindentOnPaste", ReindentOnPaste, true),
        B_("Settings", "ShowTabClose", ShowTabClose, true),
        B_("Settings", "FindDocked", FindDocked, true),
        B_("Settings", "InlineColorPreview", InlineColorPreview, true),
        B_("Settings", "ClickableURL", ClickableURL, false),
        B_("Settings", "WordWrap", WordWrap, false),
        Row{"Settings", "CodeCollapse", T::B, &CodeCollapse, false, false}, // see the corrections test
        B_("Settings", "CodeCollapse2", CodeCollapse2, false),
        B_("Settings", "HiddenCharacters", HiddenCharacters, false),
        B_("Settings", "CursorTraverse", CursorTraverse, false),
        B_("Settings", "SmartTabs", SmartTabs, false),
        B_("Settings", "SmartHome", SmartHome, false),
        B_("Settings", "LeaveTrailSpaces", LeaveTrailSpaces, false),
        B_("Settings", "LockToolbars", LockToolbars, false),
        B_("Settings", "Black&White", BlackWhite, false),
        B_("Settings", "PrintLineNumbers", PrintLineNumbers, false),
        B_("Settings", "CloseFind", CloseFind, false),
        B_("Settings", "FindEntireScope", FindEntireScope, false),
        B_("Settings", "FindWrap", FindWrap, false),
        B_("Settings", "TidyErrorsOnly", TidyErrorsOnly, false),
        B_("Settings", "InspectorSort", InspectorSort, false),
        B_("Settings", "ExplorerSort", ExplorerSort, false),
        B_("Settings", "FindCurrentProjectPreselected", FindCurrentProjectPreselected, false),
        I_("Settings", "PreviewTimer", PreviewTimer, 3),
        I_("Settings", "BlockIndent", BlockIndent, 4),
        I_("Settings", "TabSize", TabSize, 4),
        I_("Settings", "Margin", Margin, 90),
        I_("Settings", "LMargin", LMargin, 2),
        I_("Settings", "UIStyle2", UIStyle2, 0),
        I_("Settings", "StartOpen", StartOpen, 0),
        I_("Settings", "OpenDocIndex", OpenDocIndex, 0),
        I_("Settings", "ExitSave", ExitSave, 0),
        I_("Settings", "AutoCompleteDelay", AutoCompleteDelay, 1000),
        S_("Settings", "DefTemplate", DefTemplate, ""),
        P_("Settings", "TempDir", TempDir, ""),
        S_("Settings", "DocType", DocType, "HTM"),
        S_("Settings", "SelectedProject", SelectedProject, ""),
        S_("Settings", "ActionStat", ActionStat, ""),

        B_("HTML", "AutoComplete", HtmlAutoComplete, true),
        B_("HTML", "AutoIndent", HtmlAutoIndent, true),
        B_("HTML", "UpperCaseTags", UpperCaseTags, false),
        B_("HTML", "UpperCaseTagNames", UpperCaseTagNames, false),
        B_("HTML", "UseStrong", UseStrong, false),
        B_("HTML", "UseEm", UseEm, false),
        B_("HTML", "UseDoctype", UseDoctype, true),
        Row{"HTML", "HTMLSpec", T::S, &HTMLSpec, QStringLiteral("HTML 5"), QStringLiteral("XHTML 1.1")},
        B_("HTML", "JSExGetVars", JSExGetVars, false),
        B_("HTML", "JSExCategorize", JSExCategorize, false),

        Row{"CSS", "CSSSpec", T::S, &CSSSpec, QStringLiteral("CSS Actual"), QStringLiteral("CSS 2.1")},
        Row{"CSS", "RuleFormat", T::I, &RuleFormat, 1, 2},
        B_("CSS", "CompleteBraces", CompleteBraces, true),
        B_("CSS", "CSSSelSeparate", CSSSelSeparate, false),
        B_("CSS", "CSSSelCategorize", CSSSelCategorize, false),
        B_("CSS", "CSSExGetVarReferences", CSSExGetVarReferences, false),
        B_("CSS", "AutoToolbar", AutoToolbar, false),
        B_("CSS", "InsertEmptyLine", InsertEmptyLine, true),

        B_("PHP", "PHPTag", PHPTag, true),

        // Empty browser paths are filled after the load: with the bare
        // program names here, as the test's PATH holds no browser.
        P_("Tools", "IExplore", IExplorePath, "iexplore"),
        P_("Tools", "FireFox", FireFoxPath, "firefox"),
        P_("Tools", "Opera", OperaPath, "opera"),
        P_("Tools", "Chrome", ChromePath, "google-chrome"),
        P_("Tools", "Edge", EdgePath, "microsoft-edge"),
        P_("Tools", "DefPreview", DefPreview, ""),
        P_("Tools", "DiffPath", DiffPath, ""),
        S_("Tools", "W3CHtmlValidatorURL", W3CHtmlValidatorURL, ""),
        S_("Tools", "W3CCssValidatorURL", W3CCssValidatorURL, ""),
        I_("Tools", "Default", DefaultBrowser, 0),
        Row{"Tools", "PreviewBrowser", T::E, &PreviewBrowser, 1, 2},
        I_("Tools", "PreviewWinSize", PreviewWinSize, 0),
        B_("Tools", "NoDebugger", NoDebugger, true),
        B_("Tools", "UseMappings", UseMappings, true),
        B_("Tools", "PreviewToolbar", PreviewToolbar, true),
        B_("Tools", "PreviewRulers", PreviewRulers, true),
        B_("Tools", "PreviewSynch", PreviewSynch, false),
        B_("Tools", "PreviewWinRulers", PreviewWinRulers, true),
        B_("Tools", "PreviewTabs", PreviewTabs, true),
        B_("Tools", "HidePanels", HidePanels, false),
        B_("Tools", "SpellAutoCheck", SpellAutoCheck, false),
        B_("Tools", "WatchClipboard", WatchClipboard, true),
        B_("Tools", "RefreshPreviewOnSave", RefreshPreviewOnSave, true),
        S_("Tools", "MacroLastUsed", MacroLastUsed, ""),
        Row{"Tools", "AIEngine", T::S, &AIEngine, QStringLiteral("OpenAI GPT Luna"), QStringLiteral("Claude Code")},
        I_("Tools", "AICreditsLeft", AICreditsLeft, 0),
        B_("Tools", "AIShowPreview", AIShowPreview, true),
        B_("Tools", "AIPreviewPreferDiff", AIPreviewPreferDiff, false),
        Row{"Tools", "AIUserContext", T::S, &AIUserContext, QString(), QStringLiteral("first line\nsecond line"),
            QStringLiteral("first line|||second line")},
        B_("Tools", "AIRememberAddFileSelection", AIRememberAddFileSelection, false),
        B_("Tools", "AIEnableTools", AIEnableTools, true),
        I_("Tools", "AIToolsReadPermission", AIToolsReadPermission, 1),
        I_("Tools", "AIToolsWritePermission", AIToolsWritePermission, 1),
        I_("Tools", "AIToolsSearchPermission", AIToolsSearchPermission, 1),
        I_("Tools", "AIToolsBrowsePermission", AIToolsBrowsePermission, 1),
        S_("Tools", "AICurrentConversationFile", AICurrentConversationFile, ""),
        S_("Tools", "AccountUsername", AccountUsername, ""),
        Row{"Tools", "AccountPassword", T::S, &AccountPassword, QString(), QStringLiteral("s3cret!"),
            ReverseXorText(QStringLiteral("s3cret!"))},
        S_("Tools", "AccountToken", AccountToken, ""),
        B_("Tools", "AutoLoginIfLoggedOut", AutoLoginIfLoggedOut, false),
        Row{"Tools", "AIServiceProtocol", T::S, &AIServiceProtocol, QStringLiteral("builtin"), QStringLiteral("openai")},
        Row{"Tools", "AIServiceUrl", T::S, &AIServiceUrl, QStringLiteral("https://ai.vellumo.app"),
            QStringLiteral("http://127.0.0.1:8080/v1")},
        Row{"Tools", "AIServiceKey", T::S, &AIServiceKey, QString(), QStringLiteral("sk-test-123"),
            ReverseXorText(QStringLiteral("sk-test-123"))},
        S_("Tools", "AIServiceModels", AIServiceModels, ""),
        Row{"Tools", "AccountServiceUrl", T::S, &AccountServiceUrl, QStringLiteral("https://account.vellumo.app"),
            QStringLiteral("http://127.0.0.1:9000")},

        // The editor font has no default of the store's own; ours is the
        // system's fixed-pitch family.
        Row{"Font", "Name", T::S, &EditorFontName, QStringLiteral("Monospace"), QStringLiteral("DejaVu Sans Mono")},
        I_("Font", "Size", EditorFontSize, 10),

        I_("Files", "OnChanged", OnChanged, 0),
        // New text gets LF line breaks on this system.
        I_("Files", "TextFormat", TextFormat, LineBreakLF),
        Row{"Files", "DefaultEncoding", T::I, &DefaultEncoding, 2, 1},
        // ASCII files open as UTF-8 without BOM on this system.
        B_("Files", "AnsiUtf8", AnsiUtf8, true),
        B_("Files", "Backups", Backups, false),
        B_("Files", "CrashRecovery", CrashRecovery, true),
        S_("Files", "BackupDir", BackupDir, ""),
        Row{"Files\\Types", "Associations", T::S, &Associations, QStringLiteral("css,scss,less,js,php,xml,md"),
            QStringLiteral("css,md,php")},
    };
    // Pairs each colour name with its TEditorColors member. The loop makes one row per name under
    // Colors for the light set and one under ColorsDark for the dark set.
    const std::pair<const char *, std::uint32_t TEditorColors::*> colors[] = {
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
    // The defaults are listed in the same order as the names, and the loop reads 12 entries from
    // each array, so all three must stay that long.
    const std::uint32_t light[] = {0xBFFFFF, 0xFFEEDD, 0xDCDCFF, 0xFFCC99, 0xBFFFBF, 0xDCDCFF,
                                   0x3CC7FF, 0xE6E6E6, 0x1FFFFFFF, 0x808080, 0xFF000010, 0xC0C0C0};
    const std::uint32_t dark[] = {0x2D2D2D, 0xB0B0B0, 0x47476B, 0x505050, 0x334C4C, 0x47476B,
                                  0x383838, 0x505050, 0x202020, 0x505050, 0x505050, 0x404040};
    for (int i = 0; i < 12; ++i) {
        rows.push_back(Row{"Colors", colors[i].first, T::C, &(Colors.*colors[i].second), uint(light[i])});
        rows.push_back(Row{"ColorsDark", colors[i].first, T::C, &(ColorsDark.*colors[i].second), uint(dark[i])});
    }
    return rows;
}

// Key\Name, used in traces and failure messages.
QString RowTrace(const Row &r)
{
    return QLatin1String(r.Key) + u'\\' + QLatin1String(r.Name);
}

// The value as the store must hold it after a save of Alt.
QVariant StoredForm(const Row &r)
{
    // A declared Stored form wins. Paths go through EncodePortablePath, which depends on the
    // current mode and mount root, so this must be called after Start. In portable mode P rows
    // give %SELF%:/x-Name, and in registry mode they stay as they are.
    if (r.Stored.isValid())
        return r.Stored;
    if (r.Type == T::P)
        return EncodePortablePath(AltOf(r).toString());
    return AltOf(r);
}

// Reads a row's stored value with the type the store must have given it (in
// registry mode a wrong type raises).
QVariant ReadStored(TRegistryAPI &Reg, const Row &r)
{
    // Each type has its own reader, so a value saved with the wrong type shows up as a failure or
    // an exception. Colours are read as integers and turned back to uint, so all 32 bits survive.
    const QString name = QLatin1String(r.Name);
    switch (r.Type) {
    case T::B:
        return Reg.ReadBool(name);
    case T::I:
    case T::E:
        return Reg.ReadInteger(name);
    case T::C:
        return uint(Reg.ReadInteger(name));
    case T::S:
    case T::P:
        return Reg.ReadString(name);
    }
    return {};
}

// Adds a start that knows the mode, and helpers that reach the store directly. Each helper opens
// TRegistryAPI with IsPortable || ImportRun, so it uses whichever store LoadSettings and
// SaveSettings use in the current mode.
class AppSettingsTest : public AppEnvTest
{
protected:
    // Portable starts also set the mount root to /media/stick, which the P rows' alternatives use.
    // InitFileTypes then fills the file-type and parser lists the tests index.
    void Start(bool Portable)
    {
        if (Portable) {
            StartPortable();
            SetProgramMountRoot(QStringLiteral("/media/stick"));
        } else {
            StartInstalled();
        }
        InitFileTypes();
    }
    // A value written straight into the store, as an older run left it.
    void Store(const QString &Key, const QString &Name, const QVariant &Value)
    {
        // Opens or creates the key below ProductKey. The QVariant's type picks the writer: bool as
        // boolean, int and uint as integer, anything else as string. That is how tests store a
        // wrong type on purpose, such as a string for TabSize.
        TRegistryAPI reg(IsPortable || ImportRun);
        ASSERT_TRUE(reg.OpenKey(ProductKey + Key, true));
        if (Value.typeId() == QMetaType::Bool)
            reg.WriteBool(Name, Value.toBool());
        else if (Value.typeId() == QMetaType::Int || Value.typeId() == QMetaType::UInt)
            reg.WriteInteger(Name, Value.toInt());
        else
            reg.WriteString(Name, Value.toString());
    }
    // True only when both the key and the value exist.
    bool StoredExists(const QString &Key, const QString &Name)
    {
        TRegistryAPI reg(IsPortable || ImportRun);
        return reg.OpenKey(ProductKey + Key, false) && reg.ValueExists(Name);
    }
    // Gives an invalid QVariant when the key or value is missing, so an invalid expected value
    // checks that nothing was written.
    QVariant StoredInt(const QString &Key, const QString &Name)
    {
        TRegistryAPI reg(IsPortable || ImportRun);
        if (!reg.OpenKey(ProductKey + Key, false) || !reg.ValueExists(Name))
            return {};
        return reg.ReadInteger(Name);
    }
    // Empty when the key is missing.
    QString StoredString(const QString &Key, const QString &Name)
    {
        TRegistryAPI reg(IsPortable || ImportRun);
        return reg.OpenKey(ProductKey + Key, false) ? reg.ReadString(Name) : QString();
    }
};

// The parameter true runs the test in portable mode and false in registry mode.
class AppSettingsModeTest : public AppSettingsTest, public ::testing::WithParamInterface<bool>
{
};

// After a start with nothing stored, each row's variable holds its default. The main window's Top,
// set to 123 beforehand, stays, because without a General key the placement is not read.
TEST_P(AppSettingsModeTest, EmptyStoreLoadsEveryDefault)
{
    Start(GetParam());
    MainWindowPlacement.Top = 123;
    LoadSettings();
    for (const Row &r : SettingRows())
        EXPECT_EQ(Get(r), r.Default) << qPrintable(RowTrace(r));
    EXPECT_EQ(MainWindowPlacement.Top, 123) << "no General key: the designed bounds stay";
    // The placements stay invalid, no build number is known, the temp folder is filled in with a
    // trailing slash, and CurrentColors starts from the light set.
    EXPECT_FALSE(AIAddFilePlacement.Valid);
    EXPECT_EQ(StoredBuildNumber, 0);
    EXPECT_FALSE(TempFolder.isEmpty());
    EXPECT_TRUE(TempFolder.endsWith(u'/'));
    EXPECT_EQ(CurrentColors.FocusedColor, Colors.FocusedColor);
    for (const TParserData &d : ParserList)
        EXPECT_TRUE(d.CustomParser.isEmpty());
    // The first file type keeps its built-in HTML extension list and no parser has a custom file.
    EXPECT_EQ(SupportedFileTypes[0].Extensions,
              QStringLiteral("htm,html,htt,hta,cfm,sgm,sgml,shtm,shtml,stm,stml,pht,phtml,xhtml,vue"));
}

// Sets every row to its alternative, saves, and checks each stored value's key, name and type
// against StoredForm. It then resets the process state and loads, expecting every alternative
// back, along with the file types, parser path and both placements.
TEST_P(AppSettingsModeTest, SaveThenLoadGivesEveryValueBack)
{
    Start(GetParam());
    const std::vector<Row> rows = SettingRows();
    for (const Row &r : rows)
        Set(r, AltOf(r));
    // The hooks return the very values the rows were set to. The stored ActionStat, FilexSplitter
    // and FilexProject then match StoredForm whether the save reads them from the variables or
    // from these hooks.
    UsageStringHook = [] { return QStringLiteral("x-ActionStat ä"); };
    TFilePanelServices panel;
    panel.SplitterPosition = [] { return FilexSplitter; };
    panel.ProjectChecked = [] { return FilexProject; };
    FilePanelHook = [&panel] { return &panel; };
    // File type 2 is saved under Files\Types as SASS, and parser 1 under Parsers as CSS with its
    // path in portable form, as checked after the save.
    SupportedFileTypes[2].Extensions = QStringLiteral("scss,sass");
    ParserList[1].CustomParser = QStringLiteral("/media/stick/rules/css.dat");
    // Fields in order: Top 30, Left 40, Height 700, Width 900, not maximized, with no restored
    // rectangle.
    MainWindowPlacement = {30, 40, 700, 900, false, {}};
    // This placement's order differs from the main window's: Left 11, Top 12, Width 300, Height
    // 400, Maximized, Valid.
    AIAddFilePlacement = {11, 12, 300, 400, true, true};

    SaveSettings();

    // Each value lies under its own key and name, with its own type.
    for (const Row &r : rows) {
        SCOPED_TRACE(qPrintable(RowTrace(r)));
        // Opened with IsPortable alone, because ImportRun is false in these starts.
        TRegistryAPI reg(IsPortable);
        ASSERT_TRUE(reg.OpenKey(ProductKey + QLatin1String(r.Key), false));
        ASSERT_TRUE(reg.ValueExists(QLatin1String(r.Name)));
        EXPECT_EQ(ReadStored(reg, r), StoredForm(r));
    }
    EXPECT_EQ(StoredString(QStringLiteral("Files\\Types"), QStringLiteral("SASS")), QStringLiteral("scss,sass"));
    EXPECT_EQ(StoredString(QStringLiteral("Parsers"), QStringLiteral("CSS")),
              EncodePortablePath(QStringLiteral("/media/stick/rules/css.dat")));

    // The variables go back to their start values, so only the load can bring the alternatives
    // back. The spec lists are set so the alternative spec names count as known.
    RestoreStartState();
    InitFileTypes();
    KnownHtmlSpecs = {QStringLiteral("HTML 5"), QStringLiteral("XHTML 1.1")};
    KnownCssSpecs = {QStringLiteral("CSS Actual"), QStringLiteral("CSS 2.1")};
    LoadSettings();
    for (const Row &r : rows)
        EXPECT_EQ(Get(r), AltOf(r)) << qPrintable(RowTrace(r));
    EXPECT_EQ(SupportedFileTypes[2].Extensions, QStringLiteral("scss,sass"));
    EXPECT_EQ(ParserList[1].CustomParser, QStringLiteral("/media/stick/rules/css.dat"));
    EXPECT_EQ(MainWindowPlacement.Top, 30);
    EXPECT_EQ(MainWindowPlacement.Left, 40);
    EXPECT_EQ(MainWindowPlacement.Height, 700);
    EXPECT_EQ(MainWindowPlacement.Width, 900);
    EXPECT_TRUE(AIAddFilePlacement.Valid);
    EXPECT_EQ(AIAddFilePlacement.Left, 11);
    EXPECT_EQ(AIAddFilePlacement.Top, 12);
    EXPECT_EQ(AIAddFilePlacement.Width, 300);
    EXPECT_EQ(AIAddFilePlacement.Height, 400);
    EXPECT_TRUE(AIAddFilePlacement.Maximized);
    // The preview placement was never made valid, so nothing was saved for it and it stays
    // invalid.
    EXPECT_FALSE(AIPreviewPlacement.Valid);
}

INSTANTIATE_TEST_SUITE_P(Modes, AppSettingsModeTest, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Portable" : "Registry"; });

// The portable store is a file beside the program with registry-style section headers. OpenDlgDir
// below the mount is written as %SELF%:/site, and no registry file is made.
TEST_F(AppSettingsTest, PortableModeWritesTheSettingsFileBesideTheProgram)
{
    Start(true);
    OpenDlgDir = QStringLiteral("/media/stick/site");
    SaveSettings();
    const QByteArray file = ReadFile(ProgramDir() + QStringLiteral("settings/settings.dat"));
    EXPECT_TRUE(file.contains("[HKEY_CURRENT_USER\\Software\\Dorwen Harrowmere\\Vellumo\\7.0\\General]"));
    EXPECT_TRUE(file.contains("OpenDlgDir=%SELF%:/site"));
    EXPECT_FALSE(QFileInfo::exists(RegistryFilePath()));
}

// The screen is fixed at 1200 by 900 and the desktop at 2400 by 900. Missing values give Top and
// Left 20 and a size of five sixths of the screen: 900*5/6 = 750 high and 1200*5/6 = 1000 wide. A
// Top or Left within 5 pixels of the desktop's far edge, or past it, goes back to 20: 894 and 2394
// stay, while 895, 2395 and 5000 do not. A Left of -10 is kept.
TEST_F(AppSettingsTest, MainWindowPositionIsCorrectedAndSizeDefaultsToTheScreen)
{
    ScreenSizeHook = [] { return QSize(1200, 900); };
    DesktopSizeHook = [] { return QSize(2400, 900); };
    struct Case
    {
        QVariant Top, Left, Height, Width, Maximized;
        TMainWindowPlacement Expected;
    };
    const Case cases[] = {
        {{}, {}, {}, {}, {}, {20, 20, 750, 1000, false, {}}},
        {894, 2394, 500, 600, true, {894, 2394, 500, 600, true, {}}},
        {895, 2395, 500, 600, false, {20, 20, 500, 600, false, {}}}, // within 5 pixels of the edge
        {5000, -10, {}, {}, false, {20, -10, 750, 1000, false, {}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Top.toInt());
        Start(false);
        {
            TRegistryAPI reg(false);
            // Deleting General first keeps the previous case's values from carrying over.
            reg.DeleteKey(ProductKey + QStringLiteral("General"));
        }
        // ShowWelcome makes the General key exist even when no placement value is stored, so the
        // load applies its defaults instead of leaving the placement alone.
        Store(QStringLiteral("General"), QStringLiteral("ShowWelcome"), true);
        const char *names[] = {"Top", "Left", "Height", "Width", "Maximized"};
        const QVariant *values[] = {&c.Top, &c.Left, &c.Height, &c.Width, &c.Maximized};
        for (int i = 0; i < 5; ++i)
            if (values[i]->isValid())
                Store(QStringLiteral("General"), QLatin1String(names[i]), *values[i]);
        // Reset so each case shows only what the load sets.
        MainWindowPlacement = TMainWindowPlacement();
        LoadSettings();
        EXPECT_EQ(MainWindowPlacement.Top, c.Expected.Top);
        EXPECT_EQ(MainWindowPlacement.Left, c.Expected.Left);
        EXPECT_EQ(MainWindowPlacement.Height, c.Expected.Height);
        EXPECT_EQ(MainWindowPlacement.Width, c.Expected.Width);
        EXPECT_EQ(MainWindowPlacement.Maximized, c.Expected.Maximized);
    }
}

// Top and Left were saved in every case. Height and Width are saved exactly, but only when Height
// exceeds 400 and Width exceeds 500, so 401 by 501 is saved while 400 by 900 and 900 by 500 are
// not. A maximized window saves its restored rectangle instead: QRect(15, 25, 800, 600) gives Left
// 15, Top 25, Width 800, Height 600.
TEST_F(AppSettingsTest, WindowSizeIsSavedExactlyAndOnlyWhenLargeEnough)
{
    Start(false);
    struct Case
    {
        TMainWindowPlacement Window;
        int Top, Left;
        QVariant Height, Width;
    };
    const Case cases[] = {
        {{30, 40, 401, 501, false, {}}, 30, 40, 401, 501},
        {{30, 40, 400, 900, false, {}}, 30, 40, {}, {}},
        {{30, 40, 900, 500, false, {}}, 30, 40, {}, {}},
        // Maximized: the restored bounds are saved.
        {{0, 0, 1080, 1920, true, QRect(15, 25, 800, 600)}, 25, 15, 600, 800},
        {{0, 0, 1080, 1920, true, QRect(15, 25, 500, 400)}, 25, 15, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Window.Height);
        {
            TRegistryAPI reg(false);
            reg.DeleteKey(ProductKey + QStringLiteral("General"));
        }
        MainWindowPlacement = c.Window;
        SaveSettings();
        EXPECT_EQ(StoredInt(QStringLiteral("General"), QStringLiteral("Top")), c.Top);
        EXPECT_EQ(StoredInt(QStringLiteral("General"), QStringLiteral("Left")), c.Left);
        // An invalid expected value means StoredInt found nothing, so the size was not written.
        EXPECT_EQ(StoredInt(QStringLiteral("General"), QStringLiteral("Height")), c.Height);
        EXPECT_EQ(StoredInt(QStringLiteral("General"), QStringLiteral("Width")), c.Width);
    }

    // Run after run the window keeps its size.
    MainWindowPlacement = {50, 60, 700, 1000, false, {}};
    // Three save-and-load cycles show that the loaded size equals the saved size, with no change
    // from run to run.
    for (int run = 0; run < 3; ++run) {
        SaveSettings();
        MainWindowPlacement = TMainWindowPlacement();
        LoadSettings();
    }
    EXPECT_EQ(MainWindowPlacement.Width, 1000);
    EXPECT_EQ(MainWindowPlacement.Height, 700);

    // The AI windows: only a loaded placement is saved, its size only when
    // above 40 by 50.
    {
        TRegistryAPI reg(false);
        reg.DeleteKey(ProductKey + QStringLiteral("General"));
    }
    // Width 40 is not above 40, so only Top and Left are saved for this placement. The preview
    // placement is not valid, so nothing of it is saved.
    AIAddFilePlacement = {5, 6, 40, 300, false, true};
    AIPreviewPlacement = {5, 6, 200, 300, false, false};
    SaveSettings();
    EXPECT_EQ(StoredInt(QStringLiteral("General"), QStringLiteral("AIAddFileTop")), 6);
    EXPECT_FALSE(StoredExists(QStringLiteral("General"), QStringLiteral("AIAddFileHeight")));
    EXPECT_FALSE(StoredExists(QStringLiteral("General"), QStringLiteral("AIPreviewTop")));
    // With no stored height, the load sets one from the 600 by 600 screen: 600*5/6 = 500.
    ScreenSizeHook = [] { return QSize(600, 600); };
    LoadSettings();
    EXPECT_TRUE(AIAddFilePlacement.Valid);
    EXPECT_EQ(AIAddFilePlacement.Height, 500); // the screen's five sixths
    EXPECT_FALSE(AIPreviewPlacement.Valid);
}

// Each case stores one value under a freshly emptied key, loads, and checks its predicate.
// RuleFormat 5 becomes 2, and an encoding of 3 or -1 becomes EncodingAnsi. A known spec matches in
// any case and keeps the stored spelling, while unknown ones fall back to the default. Engine 7
// becomes pbWebkit. A missing font falls back to Monospace, and a stored size alone keeps it.
// FmtMarkColor also sets IndentLineColor when none is stored.
TEST_F(AppSettingsTest, StoredValuesOutOfRangeAreCorrected)
{
    struct Case
    {
        const char *Key;
        const char *Name;
        QVariant Stored;
        std::function<bool()> Holds;
        const char *What;
    };
    const Case cases[] = {
        {"Settings", "CodeCollapse2", true, [] { return CodeCollapse2; }, "alone it stays"},
        {"Settings", "CodeCollapse", true, [] { return !CodeCollapse2 && CodeCollapse; }, "with CodeCollapse it goes"},
        {"CSS", "RuleFormat", 5, [] { return RuleFormat == 2; }, "RuleFormat above 2"},
        {"Files", "DefaultEncoding", 3, [] { return DefaultEncoding == EncodingAnsi; }, "UTF-16 default"},
        {"Files", "DefaultEncoding", -1, [] { return DefaultEncoding == EncodingAnsi; }, "negative encoding"},
        {"HTML", "HTMLSpec", QStringLiteral("xhtml 1.0"), [] { return HTMLSpec == QLatin1String("xhtml 1.0"); },
         "known spec, any case"},
        {"HTML", "HTMLSpec", QStringLiteral("HTML 3.2"), [] { return HTMLSpec == QLatin1String("HTML 5"); },
         "unknown spec"},
        {"CSS", "CSSSpec", QStringLiteral("CSS 9"), [] { return CSSSpec == QLatin1String("CSS Actual"); },
         "unknown CSS spec"},
        {"Tools", "PreviewBrowser", 7, [] { return PreviewBrowser == pbWebkit; }, "unknown engine"},
        {"Tools", "AIEngine", QStringLiteral("OpenAI GPT-5"), [] { return AIEngine == QLatin1String("OpenAI GPT Terra"); },
         "old engine name"},
        {"Font", "Name", QStringLiteral("Courier New"), [] { return EditorFontName == QLatin1String("Monospace"); },
         "font not installed"},
        {"Font", "Size", 14, [] { return EditorFontName == QLatin1String("Monospace") && EditorFontSize == 14; },
         "no font name stored"},
        {"Colors", "FmtMarkColor", 0x0000AA, [] { return Colors.IndentLineColor == 0x0000AAu; },
         "indent lines take the format marks' colour"},
        {"ColorsDark", "IndentLineColor", 0x0000BB,
         [] { return ColorsDark.IndentLineColor == 0x0000BBu && ColorsDark.FmtMarkColor == 0x505050u; },
         "stored indent line colour"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        // Start, key removal and RestoreStartState run for every case, so no earlier value or
        // correction is seen.
        Start(false);
        {
            TRegistryAPI reg(false);
            reg.DeleteKey(ProductKey + QLatin1String(c.Key));
        }
        RestoreStartState();
        InitFileTypes();
        // XHTML 1.0 is known here, and HTML 3.2 and CSS 9 are not.
        KnownHtmlSpecs = {QStringLiteral("HTML 5"), QStringLiteral("XHTML 1.0")};
        KnownCssSpecs = {QStringLiteral("CSS Actual")};
        // Only Courier New counts as not installed.
        FontInstalledHook = [](const QString &f) { return f != QLatin1String("Courier New"); };
        // The CodeCollapse case also stores CodeCollapse2, so both are on together, and the load
        // must then clear CodeCollapse2.
        if (QLatin1String(c.Name) == QLatin1String("CodeCollapse"))
            Store(QStringLiteral("Settings"), QStringLiteral("CodeCollapse2"), true);
        Store(QLatin1String(c.Key), QLatin1String(c.Name), c.Stored);
        LoadSettings();
        EXPECT_TRUE(c.Holds());
    }

    // Without the HTML specification file every stored name goes back to HTML 5.
    KnownHtmlSpecs.clear();
    Store(QStringLiteral("HTML"), QStringLiteral("HTMLSpec"), QStringLiteral("XHTML 1.0"));
    LoadSettings();
    EXPECT_EQ(HTMLSpec, QStringLiteral("HTML 5"));
}

// Engine names that are no longer offered map to their current form. Empty and unknown names get
// the default, which matches the AIEngine row's default. Names still offered are returned
// unchanged.
TEST_F(AppSettingsTest, AIEngineNamesAreMigrated)
{
    const std::pair<const char *, const char *> cases[] = {
        {"OpenAI GPT-6 Astra", "OpenAI GPT Astra"}, {"OpenAI GPT-5 Sol", "OpenAI GPT Sol"},
        {"OpenAI GPT-5 Terra", "OpenAI GPT Terra"}, {"OpenAI GPT-5 Luna", "OpenAI GPT Luna"},
        {"OpenAI GPT-5", "OpenAI GPT Terra"},       {"Claude Sonnet", "Claude Sonnet thinking"},
        {"", "OpenAI GPT Luna"},                    {"Someone Else 9", "OpenAI GPT Luna"},
        {"Claude Code", "Claude Code"},             {"OpenAI Codex", "OpenAI Codex"},
        {"Claude Haiku", "Claude Haiku"},           {"Google Gemini 3 Pro", "Google Gemini 3 Pro"},
    };
    for (const auto &[from, to] : cases)
        EXPECT_EQ(MigrateAIEngine(QString::fromLatin1(from)), QString::fromLatin1(to)) << from;
}

// The bad values are stored with the wrong type on purpose. The load must not throw, and each
// unreadable value keeps its own default: Top 20, TabSize 4, EditorFontSize 10 and an empty
// BackupDir. Good values beside them still load: ShowWelcome false, Left 33, RuleFormat 2 and
// Backups true.
TEST_F(AppSettingsTest, AValueThatCannotBeReadKeepsItsDefaultAlone)
{
    // Each bad value (a string where a number belongs, a number where a
    // string belongs) keeps its own default; every other value still loads.
    Start(false);
    Store(QStringLiteral("General"), QStringLiteral("ShowWelcome"), false);
    Store(QStringLiteral("General"), QStringLiteral("Top"), QStringLiteral("x"));
    Store(QStringLiteral("General"), QStringLiteral("Left"), 33);
    Store(QStringLiteral("Settings"), QStringLiteral("TabSize"), QStringLiteral("eight"));
    Store(QStringLiteral("CSS"), QStringLiteral("RuleFormat"), 2);
    Store(QStringLiteral("Font"), QStringLiteral("Size"), QStringLiteral("big"));
    Store(QStringLiteral("Files"), QStringLiteral("BackupDir"), 5);
    Store(QStringLiteral("Files"), QStringLiteral("Backups"), true);
    EXPECT_NO_THROW(LoadSettings());
    EXPECT_FALSE(ShowWelcome);
    EXPECT_EQ(GetMainWindowPlacement().Top, 20);
    EXPECT_EQ(GetMainWindowPlacement().Left, 33);
    EXPECT_EQ(TabSize, 4);
    EXPECT_EQ(RuleFormat, 2);
    EXPECT_EQ(EditorFontSize, 10);
    EXPECT_EQ(BackupDir, QString());
    EXPECT_TRUE(Backups);
    // The browser search after the load still runs, so the empty Firefox path gets its bare
    // program name.
    EXPECT_EQ(FireFoxPath, QStringLiteral("firefox")) << "browsers are still looked for";
}

// Stores a build number, then loads. Builds 227 and 268 gain the md association and the Markdown
// dialog filters, and only 227 also gains vue for HTML and jsx for JavaScript. Build 269 gets
// neither. A save then stores the current build, so the second load adds nothing twice.
TEST_F(AppSettingsTest, UpgradeStepsRunForOlderBuildsOnce)
{
    struct Case
    {
        int Build;
        const char *Html, *Js, *Associations;
        bool DialogsChanged;
    };
    const Case cases[] = {
        {227, "htm,html,vue", "js,jsx", "css,js,md", true},
        {268, "htm,html", "js", "css,js,md", true},
        {269, "htm,html", "js", "css,js", false},
    };
    // The value name carries the program's major version, so each major version keeps its own
    // build number.
    const QString version = QStringLiteral("VersionRun") + QString::number(GetExeMajorVersion());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Build);
        Start(false);
        RestoreStartState();
        InitFileTypes();
        Store(QStringLiteral("General"), version, c.Build);
        Store(QStringLiteral("Files\\Types"), QStringLiteral("HTML"), QStringLiteral("htm,html"));
        Store(QStringLiteral("Files\\Types"), QStringLiteral("JavaScript"), QStringLiteral("js"));
        Store(QStringLiteral("Files\\Types"), QStringLiteral("Associations"), QStringLiteral("css,js"));
        OpenDialogFilterList = {QStringLiteral("Web documents=*.htm;*.html;*.css;*.js;*.txt"),
                                QStringLiteral("Text documents=*.txt")};
        SaveDialogFilterList = {QStringLiteral("HTML document=*.html"), QStringLiteral("Text document=*.txt")};
        LoadSettings();
        EXPECT_EQ(StoredBuildNumber, c.Build);
        EXPECT_EQ(SupportedFileTypes[0].Extensions, QLatin1String(c.Html));
        EXPECT_EQ(SupportedFileTypes[4].Extensions, QLatin1String(c.Js));
        EXPECT_EQ(Associations, QLatin1String(c.Associations));
        // A non-empty OpenDialogFilter shows the upgrade rewrote the dialog filters. The save
        // filter joins name and mask pairs with |, ends with |, and has the Markdown entry placed
        // before the text entry.
        EXPECT_EQ(!DataMain.OpenDialogFilter.isEmpty(), c.DialogsChanged);
        if (c.DialogsChanged) {
            EXPECT_EQ(DataMain.SaveDialogFilter,
                      QStringLiteral("HTML document|*.html|Markdown document (*.md)|*.md|Text document|*.txt|"));
            ASSERT_EQ(DataMain.SaveDialogFileTypes.size(), 3);
            EXPECT_EQ(DataMain.SaveDialogFileTypes[1].first, QStringLiteral("Markdown document (*.md)"));
            EXPECT_EQ(DataMain.SaveDialogFileTypes[1].second, QStringLiteral("*.md"));
        }
        // The next start (its build now stored) adds nothing twice.
        SaveSettings();
        RestoreStartState();
        InitFileTypes();
        LoadSettings();
        EXPECT_EQ(SupportedFileTypes[0].Extensions, QLatin1String(c.Html));
        EXPECT_EQ(SupportedFileTypes[4].Extensions, QLatin1String(c.Js));
        EXPECT_EQ(Associations, QLatin1String(c.Associations));
    }
}

// The web entry gets the Markdown masks appended after its existing masks. The Markdown entry goes
// before the Text entry, or at the end when there is none, in both the open and the save list. A
// second call changes nothing and sets both flags back to false, even though they come in as true.
TEST_F(AppSettingsTest, MarkdownDialogFiltersAreAddedWhereTheyBelong)
{
    const QString md = QStringLiteral("Markdown documents (*.md;*.markdown;*.mdown;*.mkd;*.mkdn)=*.md;*.markdown;*.mdown;*.mkd;*.mkdn");
    struct Case
    {
        QStringList Open, Save, OpenAfter, SaveAfter;
    };
    const Case cases[] = {
        {{"All=*.*", "Web=*.htm;*.html;*.css;*.js;*.txt", "Text=*.txt", "Other=*.log"},
         {"HTML=*.html", "Text=*.txt"},
         {"All=*.*", "Web=*.htm;*.html;*.css;*.js;*.txt;*.md;*.markdown;*.mdown;*.mkd;*.mkdn", md, "Text=*.txt",
          "Other=*.log"},
         {"HTML=*.html", "Markdown document (*.md)=*.md", "Text=*.txt"}},
        // No text entry: appended; the web entry without *.txt gets the masks appended.
        {{"Web=*.htm;*.css;*.js"}, {}, {"Web=*.htm;*.css;*.js;*.md;*.markdown;*.mdown;*.mkd;*.mkdn", md},
         {"Markdown document (*.md)=*.md"}},
    };
    for (const Case &c : cases) {
        QStringList open = c.Open, save = c.Save;
        bool openChanged = false, saveChanged = false;
        AddMarkdownDialogFilters(open, save, openChanged, saveChanged);
        EXPECT_EQ(open, c.OpenAfter);
        EXPECT_EQ(save, c.SaveAfter);
        EXPECT_TRUE(openChanged);
        EXPECT_TRUE(saveChanged);
        AddMarkdownDialogFilters(open, save, openChanged, saveChanged);
        EXPECT_EQ(open, c.OpenAfter);
        EXPECT_EQ(save, c.SaveAfter);
        EXPECT_FALSE(openChanged);
        EXPECT_FALSE(saveChanged);
    }
}

// md is appended with a comma unless it already appears anywhere in the list, and an empty list
// becomes md alone.
TEST_F(AppSettingsTest, MarkdownAssociationIsAddedOnce)
{
    const std::pair<const char *, const char *> cases[] = {
        {"", "md"}, {"css", "css,md"}, {"md", "md"}, {"css,md", "css,md"}, {"md,css", "md,css"},
    };
    for (const auto &[before, after] : cases) {
        Associations = QString::fromLatin1(before);
        AddMarkdownAssociation();
        EXPECT_EQ(Associations, QLatin1String(after)) << before;
    }
}

// Two scripts are written into the bin folder on the fixture's PATH, and the search finds them for
// ff and chrome while leaving opera and ie empty. On load, the stored Opera path is kept and the
// empty Firefox path is filled from the search. The Edge path, with nothing found, gets its bare
// program name.
TEST_F(AppSettingsTest, EmptyBrowserPathsAreFilledFromThePath)
{
    Start(false);
    for (const char *name : {"firefox-esr", "chromium"}) {
        const QString path = Root() + QStringLiteral("bin/") + QLatin1String(name);
        WriteFile(path, "#!/bin/sh\n");
        // Only the owner's execute bit is set, and that is enough for the search to take the file.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString ie, ff, opera, edge, chrome;
    FindInstalledBrowsers(ie, ff, opera, edge, chrome, false);
    EXPECT_EQ(ff, Root() + QStringLiteral("bin/firefox-esr"));
    EXPECT_EQ(chrome, Root() + QStringLiteral("bin/chromium"));
    EXPECT_TRUE(opera.isEmpty());
    EXPECT_TRUE(ie.isEmpty());

    Store(QStringLiteral("Tools"), QStringLiteral("Opera"), QStringLiteral("/opt/opera/opera"));
    LoadSettings();
    EXPECT_EQ(OperaPath, QStringLiteral("/opt/opera/opera"));
    EXPECT_EQ(FireFoxPath, Root() + QStringLiteral("bin/firefox-esr"));
    EXPECT_EQ(EdgePath, QStringLiteral("microsoft-edge"));
}

// HideSplashScreen and InterfaceLanguage are read by LoadStartupSettings alone, and a missing key
// leaves them unchanged. The main save writes them back, while SaveCurrentAIConversationFile
// writes just its one value to the Tools key.
TEST_F(AppSettingsTest, StartupValuesAndConversationFileHaveTheirOwnStores)
{
    Start(false);
    LoadStartupSettings(); // no key: nothing changes
    EXPECT_FALSE(HideSplashScreen);
    Store(QStringLiteral("General"), QStringLiteral("HideSplashScreen"), true);
    Store(QStringLiteral("General"), QStringLiteral("InterfaceLanguage"), QStringLiteral("Deutsch"));
    LoadStartupSettings();
    EXPECT_TRUE(HideSplashScreen);
    EXPECT_EQ(InterfaceLanguage, QStringLiteral("Deutsch"));

    // The main save writes them back.
    InterfaceLanguage = QStringLiteral("Français");
    HideSplashScreen = false;
    SaveSettings();
    HideSplashScreen = true;
    InterfaceLanguage.clear();
    LoadStartupSettings();
    EXPECT_FALSE(HideSplashScreen);
    EXPECT_EQ(InterfaceLanguage, QStringLiteral("Français"));

    AICurrentConversationFile = QStringLiteral("chat-7.json.gz");
    SaveCurrentAIConversationFile();
    EXPECT_EQ(StoredString(QStringLiteral("Tools"), QStringLiteral("AICurrentConversationFile")),
              QStringLiteral("chat-7.json.gz"));
}

} // namespace

namespace {
// Set only while the filter test runs; CaptureLog adds each Qt message to it.
QStringList *capturedLog = nullptr;
void CaptureLog(QtMsgType, const QMessageLogContext &, const QString &Text)
{
    if (capturedLog)
        *capturedLog << Text;
}
} // namespace

// The shutdown filter files each exception, always answers handled and only
// logs; registering it puts it in front of the end of the program, and
// unregistering takes it away again.
TEST(ShutdownExceptionFilter, FilesLogsAndRegisters)
{
    // Only the first row is classed as External. The same class with another message, and the
    // other classes, give Other.
    struct Row {
        const char *cls, *msg;
        TShutdownExceptionKind kind;
    } rows[] = {
        {"EExternalException", "External exception C0000005", TShutdownExceptionKind::External},
        {"EExternalException", "external EXCEPTION 80000003 at 0x1", TShutdownExceptionKind::Other},
        {"EAccessViolation", "Access violation", TShutdownExceptionKind::Other},
        {"std::runtime_error", "", TShutdownExceptionKind::Other},
    };
    QStringList log;
    capturedLog = &log;
    // Qt messages go to CaptureLog so the log lines can be counted. The old handler is restored
    // before any ASSERT could leave the test early.
    const QtMessageHandler old = qInstallMessageHandler(CaptureLog);
    for (const Row &r : rows) {
        bool handled = false;
        EXPECT_EQ(ShutdownExceptionFilter(QString::fromLatin1(r.cls), QString::fromLatin1(r.msg), handled), r.kind)
            << r.cls << " " << r.msg;
        EXPECT_TRUE(handled);
    }
    qInstallMessageHandler(old);
    capturedLog = nullptr;
    // Each call logs exactly one line, including the row with an empty message.
    ASSERT_EQ(log.size(), 4);
    EXPECT_TRUE(log[0].contains(QStringLiteral("External exception C0000005")));
    EXPECT_TRUE(log[2].contains(QStringLiteral("EAccessViolation")));

    // After registering twice, one unregister already restores the earlier handler, so the second
    // register does not stack. The second unregister changes nothing.
    const std::terminate_handler before = std::get_terminate();
    RegisterShutdownExceptionFilter();
    RegisterShutdownExceptionFilter();
    EXPECT_NE(std::get_terminate(), before);
    UnregisterShutdownExceptionFilter();
    EXPECT_EQ(std::get_terminate(), before);
    UnregisterShutdownExceptionFilter();
    EXPECT_EQ(std::get_terminate(), before);
}

// An exception that escapes while the filter is registered is logged through
// it before the program ends.
TEST(ShutdownExceptionFilterDeathTest, LogsTheEscapingException)
{
    // The threadsafe style runs the statement in a freshly started child process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            RegisterShutdownExceptionFilter();
            try {
                // Calling terminate inside the catch keeps the exception current, so the handler
                // can name its type and text, which the pattern below matches.
                throw std::runtime_error("late failure");
            } catch (...) {
                std::terminate();  // as an exception escaping at the end does
            }
        },
        "shutting down.*std::runtime_error: late failure");
}
