/*
 * Gives each test an isolated program environment and puts the program's process-wide settings
 * back between tests. A global test environment copies the settings variables once, before any
 * test runs, and keeps a closure that writes those copies back. AppEnvTest::SetUp saves the XDG,
 * data-folder and PATH variables, points them into subfolders of the test's temporary root, and
 * resets the settings-mode flags and caches before restoring the start snapshot. TearDown puts the
 * saved variables back and repeats the same resets, so the next test starts from the same state
 * whatever this one changed.
 */
#include "appenvfixture.h"

#include "filetypes.h"

#include <QVariant>

namespace {

// Every variable SetUp overrides; TearDown restores exactly these names, so adding a qputenv in
// SetUp without listing its name here would leak into later tests.
const char *const EnvNames[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "VELLUMO_DATA_DIR", "PATH"};

// Copies of every process-wide value the settings code writes, taken before
// the first test runs.
struct StartState
{
    // Empty until SnapshotEnvironment::SetUp fills it; calling it before then throws
    // std::bad_function_call.
    std::function<void()> Restore;
};

// A function-local static is built on first use, so the snapshot holder exists whenever the
// registration or any test reaches it, whatever order the static objects were created in.
StartState &Start()
{
    static StartState s;
    return s;
}

// The snapshot is taken once all static objects exist.
class SnapshotEnvironment : public ::testing::Environment
{
public:
    // Runs once, when the test run starts and before the first test's SetUp, so the copies hold
    // the values the statics had at program start.
    void SetUp() override
    {
        // Copy the whole set of variables by value into a closure.
        auto general = std::make_tuple(HideSplashScreen, ShowWelcome, OpenDlgDir, FilexSplitter, FilexDirectory,
                                       FilexView, FilexFileSort, FilexTreeRoot, FilexFilter, FilexProject, ShellMenu,
                                       ViewDetails, FTPViewDetails, ShowHiddenFiles, ftpMainPanelLeftRatioPercent,
                                       ftpMainLocalView, ftpMainRemoteView, ftpMainLocalSort, ftpMainRemoteSort,
                                       ftpMainLocalFirstColWidth, InterfaceLanguage);
        auto settingsB1 = std::make_tuple(
            HighlightBrackets, HighlightTokens, HighlightSelectedWord, MiniMap, IndentLinesVisible, AutoIndent,
            TabIndent, TabsToSpaces, ShowGutter, ShowMargin, LineNumbers, HighlightSyntax, HighlightFocused,
            HighlightBookmarked, WrapLongLines, PrintHighlighted, NoSavePrev, NotifyFind, CloseFindInFiles,
            FindAdvanced, AutoReplace, SilentSyntaxChckJavaScript, RememberBookmarks, RememberCursorPos,
            RememberPreviewFile, SmartButton, AutoComplete, ExplorerSwitch, CurlyBracketAutoComplete,
            CurlyBracketAutoIndent, SquareBracketAutoComplete, optRoundBracketAutoComplete, SingleQuoteAutoComplete,
            DoubleQuoteAutoComplete, ReindentOnPaste, ShowTabClose, FindDocked, InlineColorPreview);
        auto settingsB2 = std::make_tuple(ClickableURL, WordWrap, CodeCollapse, CodeCollapse2, HiddenCharacters,
                                          CursorTraverse, SmartTabs, SmartHome, LeaveTrailSpaces, LockToolbars,
                                          BlackWhite, PrintLineNumbers, CloseFind, FindEntireScope, FindWrap,
                                          TidyErrorsOnly, InspectorSort, ExplorerSort, FindCurrentProjectPreselected);
        auto settingsIS = std::make_tuple(PreviewTimer, BlockIndent, TabSize, Margin, LMargin, UIStyle2, StartOpen,
                                          OpenDocIndex, ExitSave, AutoCompleteDelay, DefTemplate, TempDir, DocType,
                                          SelectedProject, ActionStat);
        auto langs = std::make_tuple(HtmlAutoComplete, HtmlAutoIndent, UpperCaseTags, UpperCaseTagNames, UseStrong,
                                     UseEm, UseDoctype, HTMLSpec, JSExGetVars, JSExCategorize, CSSSpec, RuleFormat,
                                     CompleteBraces, CSSSelSeparate, CSSSelCategorize, CSSExGetVarReferences,
                                     AutoToolbar, InsertEmptyLine, PHPTag);
        auto tools = std::make_tuple(IExplorePath, FireFoxPath, OperaPath, ChromePath, EdgePath, DefPreview, DiffPath,
                                     DefaultBrowser, PreviewBrowser, PreviewWinSize, NoDebugger, UseMappings,
                                     PreviewToolbar, PreviewRulers, PreviewSynch, PreviewWinRulers, PreviewTabs,
                                     HidePanels, SpellAutoCheck, WatchClipboard, RefreshPreviewOnSave, MacroLastUsed);
        auto ai = std::make_tuple(AIEngine, AICreditsLeft, AIShowPreview, AIPreviewPreferDiff, AIUserContext,
                                  AIRememberAddFileSelection, AIEnableTools, AIToolsReadPermission,
                                  AIToolsWritePermission, AIToolsSearchPermission, AIToolsBrowsePermission,
                                  AICurrentConversationFile, AccountUsername, AccountPassword, AccountToken,
                                  AutoLoginIfLoggedOut);
        auto rest = std::make_tuple(EditorFontName, EditorFontSize, OnChanged, TextFormat, DefaultEncoding, AnsiUtf8,
                                    Backups, CrashRecovery, BackupDir, Associations, Colors, ColorsDark,
                                    CurrentColors, PreviewIEOffered, TempFolder);
        // Capturing by value keeps the start values inside the closure; later writes to the
        // globals by tests cannot change what gets restored.
        Start().Restore = [=] {
            // Each std::tie must list the variables in the same order as the matching make_tuple;
            // a mismatch would silently write one setting's start value into another of the same
            // type.
            std::tie(HideSplashScreen, ShowWelcome, OpenDlgDir, FilexSplitter, FilexDirectory, FilexView,
                     FilexFileSort, FilexTreeRoot, FilexFilter, FilexProject, ShellMenu, ViewDetails, FTPViewDetails,
                     ShowHiddenFiles, ftpMainPanelLeftRatioPercent, ftpMainLocalView, ftpMainRemoteView,
                     ftpMainLocalSort, ftpMainRemoteSort, ftpMainLocalFirstColWidth, InterfaceLanguage) = general;
            std::tie(HighlightBrackets, HighlightTokens, HighlightSelectedWord, MiniMap, IndentLinesVisible,
                     AutoIndent, TabIndent, TabsToSpaces, ShowGutter, ShowMargin, LineNumbers, HighlightSyntax,
                     HighlightFocused, HighlightBookmarked, WrapLongLines, PrintHighlighted, NoSavePrev, NotifyFind,
                     CloseFindInFiles, FindAdvanced, AutoReplace, SilentSyntaxChckJavaScript, RememberBookmarks,
                     RememberCursorPos, RememberPreviewFile, SmartButton, AutoComplete, ExplorerSwitch,
                     CurlyBracketAutoComplete, CurlyBracketAutoIndent, SquareBracketAutoComplete,
                     optRoundBracketAutoComplete, SingleQuoteAutoComplete, DoubleQuoteAutoComplete, ReindentOnPaste,
                     ShowTabClose, FindDocked, InlineColorPreview) = settingsB1;
            std::tie(ClickableURL, WordWrap, CodeCollapse, CodeCollapse2, HiddenCharacters, CursorTraverse, SmartTabs,
                     SmartHome, LeaveTrailSpaces, LockToolbars, BlackWhite, PrintLineNumbers, CloseFind,
                     FindEntireScope, FindWrap, TidyErrorsOnly, InspectorSort, ExplorerSort,
                     FindCurrentProjectPreselected) = settingsB2;
            std::tie(PreviewTimer, BlockIndent, TabSize, Margin, LMargin, UIStyle2, StartOpen, OpenDocIndex, ExitSave,
                     AutoCompleteDelay, DefTemplate, TempDir, DocType, SelectedProject, ActionStat) = settingsIS;
            std::tie(HtmlAutoComplete, HtmlAutoIndent, UpperCaseTags, UpperCaseTagNames, UseStrong, UseEm,
                     UseDoctype, HTMLSpec, JSExGetVars, JSExCategorize, CSSSpec, RuleFormat, CompleteBraces,
                     CSSSelSeparate, CSSSelCategorize, CSSExGetVarReferences, AutoToolbar, InsertEmptyLine,
                     PHPTag) = langs;
            std::tie(IExplorePath, FireFoxPath, OperaPath, ChromePath, EdgePath, DefPreview, DiffPath,
                     DefaultBrowser, PreviewBrowser, PreviewWinSize, NoDebugger, UseMappings, PreviewToolbar,
                     PreviewRulers, PreviewSynch, PreviewWinRulers, PreviewTabs, HidePanels, SpellAutoCheck,
                     WatchClipboard, RefreshPreviewOnSave, MacroLastUsed) = tools;
            std::tie(AIEngine, AICreditsLeft, AIShowPreview, AIPreviewPreferDiff, AIUserContext,
                     AIRememberAddFileSelection, AIEnableTools, AIToolsReadPermission, AIToolsWritePermission,
                     AIToolsSearchPermission, AIToolsBrowsePermission, AICurrentConversationFile, AccountUsername,
                     AccountPassword, AccountToken, AutoLoginIfLoggedOut) = ai;
            std::tie(EditorFontName, EditorFontSize, OnChanged, TextFormat, DefaultEncoding, AnsiUtf8, Backups,
                     CrashRecovery, BackupDir, Associations, Colors, ColorsDark, CurrentColors, PreviewIEOffered,
                     TempFolder) = rest;
            // These objects are not in the snapshot: they go back to their default-constructed
            // value, or to empty, rather than to their start value.
            AIAddFilePlacement = TWindowPlacementRec();
            AIPreviewPlacement = TWindowPlacementRec();
            MainWindowPlacement = TMainWindowPlacement();
            StoredBuildNumber = 0;
            SupportedFileTypes.clear();
            ParserList.clear();
            DataMain = TDataMainServices();
            KnownHtmlSpecs.clear();
            KnownCssSpecs.clear();
            OpenDialogFilterList.clear();
            SaveDialogFilterList.clear();
            FolderMappings.clear();
        };
    }
};
// The registration runs during static initialisation; the test framework takes ownership of the
// new environment and deletes it, and the pointer is kept only so that the call is made.
const auto *const snapshotEnv = ::testing::AddGlobalTestEnvironment(new SnapshotEnvironment);

} // namespace

// Relies on the global environment having run, which holds for anything called from a test's
// SetUp, body or TearDown.
void RestoreStartState()
{
    Start().Restore();
}

void AppEnvTest::SetUp()
{
    // A fatal assertion here returns from SetUp before any variable is changed, so TearDown finds
    // an empty saved list and restores nothing.
    ASSERT_TRUE(m_root.isValid());
    for (const char *name : EnvNames)
        m_savedEnv.emplace_back(name, qgetenv(name));
    const QString root = m_root.path();
    // The folders are made before the variables point at them, so code under test finds existing
    // directories.
    for (const char *sub : {"config", "share", "state", "bin", "prog/data"})
        QDir().mkpath(root + u'/' + QLatin1String(sub));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/share")));
    qputenv("XDG_STATE_HOME", QFile::encodeName(root + QStringLiteral("/state")));
    qputenv("VELLUMO_DATA_DIR", QFile::encodeName(root + QStringLiteral("/prog/data")));
    // Only the test's own programs are found.
    qputenv("PATH", QFile::encodeName(root + QStringLiteral("/bin")));
    // The mode flags and caches are reset before the snapshot is restored, so a value left by an
    // earlier test cannot survive into this one.
    SetRegistryFilePath(QString());
    SettingsFileMode = false;
    SettingsRegistryForced = false;
    SettingsFileFolder.clear();
    IsPortable = false;
    ImportRun = false;
    ResetServiceHooks();
    SetProgramMountRoot(QString());
    ClearInstallationIdentCache();
    RestoreStartState();
}

void AppEnvTest::TearDown()
{
    // The registry path is cleared both before and after the variables are restored, as well as at
    // the start of every SetUp.
    SetRegistryFilePath(QString());
    for (const auto &[name, value] : m_savedEnv) {
        // A null saved value means the variable was unset at SetUp, so it is removed rather than
        // set to an empty string.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    SetRegistryFilePath(QString());
    SettingsFileMode = false;
    SettingsRegistryForced = false;
    SettingsFileFolder.clear();
    IsPortable = false;
    ImportRun = false;
    ResetServiceHooks();
    SetProgramMountRoot(QString());
    ClearInstallationIdentCache();
    // Each reset from SetUp is repeated here, so state this test changed is undone before the next
    // test starts.
    RestoreStartState();
}

// Missing parent folders are created first. On an open failure the assertion marks the test failed
// but returns only from this helper, so the caller keeps running; the result of write is not
// checked.
void AppEnvTest::WriteFile(const QString &Path, const QByteArray &Bytes)
{
    QDir().mkpath(QFileInfo(Path).absolutePath());
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(Path);
    f.write(Bytes);
}

// A missing or unreadable file and an empty file both give an empty array.
QByteArray AppEnvTest::ReadFile(const QString &Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ProgramDir() is joined to "settings/settings.dat" without a separator, so it must end with "/".
// The empty file exists before InitAppFoldersAndStore runs; StartInstalled makes the same call
// without creating it.
void AppEnvTest::StartPortable()
{
    WriteFile(ProgramDir() + QStringLiteral("settings/settings.dat"), QByteArray());
    InitAppFoldersAndStore();
}

void AppEnvTest::StartInstalled()
{
    InitAppFoldersAndStore();
}
