// The census table: one row per hook of the program.
#include "census.h"
#include "freezewatchdog.h"
#include "pluginscript.h"
#include "pluginsignals.h"

#include "appfolders.h"
#include "childform.h"
#include "childformmanager.h"
#include "cmd_codetools.h"
#include "cmd_ai.h"
#include "cmd_css.h"
#include "cmd_editing_ui.h"
#include "cmd_markup.h"
#include "cmd_navigation_ui.h"
#include "cmd_preview.h"
#include "projectremote.h"
#include "filepanelftp.h"
#include "projects.h"
#include "cmd_print.h"
#include "codeindexdb.h"
#include "colorpicker.h"
#include "easyutils.h"
#include "interfacestyles.h"
#include "preferences.h"
#include "regexprocs.h"
#include "codeindexitems.h"
#include "codetoolhooks.h"
#include "commandstates.h"
#include "completionengine.h"
#include "dataactions.h"
#include "datamain.h"
#include "docrecovery.h"
#include "docsyntaxcheck.h"
#include "doctyping.h"
#include "childform.h"
#include "documentarea.h"
#include "documentdialogs.h"
#include "docwords.h"
#include "easykeys.h"
#include "editorevents.h"
#include "editprocs.h"
#include "editprocs_css.h"
#include "fileage.h"
#include "fileassoc.h"
#include "hooks.h"
#include "jstypes.h"
#include "keyboardshortcuts.h"
#include "langutil_pagestyles.h"
#include "macrosedit.h"
#include "newdocs.h"
#include "newdocuments.h"
#include "notificationcenter.h"
#include "paramhints.h"
#include "pendingfiles.h"
#include "plannedcommands.h"
#include "previewhost.h"
#include "previewmarker.h"
#include "previewpages.h"
#include "ftpsettings.h"
#include "remotesettingshooks.h"
#include "qf_account.h"
#include "qf_ai.h"
#include "aichangepreview.h"
#include "frmaiprogress.h"
#include "startup.h"
#include "qf_editor.h"
#include "services.h"
#include "settingstransfer.h"
#include "shortcutsdialog.h"
#include "spelling.h"
#include "terminalpanel.h"
#include "welcomewizard.h"
#include "cmd_authoring.h"
#include "colorpickerdialog.h"
#include "zoom.h"
#include "aisystemprompt.h"
#include "cmd_ai.h"
#include "qf_ai_history.h"
#include "qf_ai_request.h"
#include "aitoolround.h"
#include "aitools.h"

namespace {

// One row of the hook table, built only through the macros below. HookCensus reads Name, Waits,
// Default and IsSet. Waits is checked first, then Default, so those two fields, not Folder, decide
// how an unset hook is reported.
struct THookRow
{
    // The printed name, made by the macros from the hook's own spelling; for example,
    // ACTIONHOOK(LoadMarkupTag, ...) gives "ActionsHooks.LoadMarkupTag".
    const char *Name;
    const char *Folder;  // the folder that installs it (empty for a waiting or default row)
    // Because HookCensus tests Waits before Default, a row carrying both would be reported as a
    // waiting row and its Default text would never print.
    const char *Waits;   // roadmap number of the feature that installs it, when that comes later
    // Printed after "default: " only while the hook is unset; once something is installed the row
    // reads "installed" and this text is not shown.
    const char *Default; // why the default is what the program wants
    // A captureless lambda in each macro converts to this plain function pointer, so the whole
    // table can be a constant array. Each call reads the hook's value at that moment, which is why
    // the census is taken only after the program has started.
    bool (*IsSet)();
};

// #N stringizes the hook's name into Name, and bool(N) is false while the global hook holds
// nothing. Waits and Default stay null, so an unset hook of this kind prints "MISSING".
#define HOOK(N, FOLDER) {#N, FOLDER, nullptr, nullptr, [] { return bool(N); }}
// A hook whose installer belongs to a later feature: Folder is empty and ID is that feature's
// roadmap number, later passed to IsBuiltFeature and FeatureText.
#define WAITS(N, ID) {#N, "", ID, nullptr, [] { return bool(N); }}
// A hook the program may leave unset on purpose; WHY is the sentence printed as "default: WHY"
// while nothing is installed.
#define BYDEFAULT(N, WHY) {#N, "", nullptr, WHY, [] { return bool(N); }}
// Members of the action module's hooks and document host.
#define ACTIONHOOK(M, FOLDER)                                                                                           \
    {"ActionsHooks." #M, FOLDER, nullptr, nullptr, [] { return DataActions() && bool(DataActions()->Hooks.M); }}
// Like ACTIONHOOK, but for a member of the action module's Hooks that waits on feature ID. The &&
// short-circuits, so while DataActions() gives null the row reads as unset instead of reaching
// through a null pointer.
#define ACTIONHOOK_WAITS(M, ID)                                                                                         \
    {"ActionsHooks." #M, "", ID, nullptr, [] { return DataActions() && bool(DataActions()->Hooks.M); }}
// A member of the action module's Hooks whose unset state is wanted, such as ShortCutInUse below.
// With no action module the row also reads as unset and prints its WHY text.
#define ACTIONHOOK_DEFAULT(M, WHY)                                                                                      \
    {"ActionsHooks." #M, "", nullptr, WHY, [] { return DataActions() && bool(DataActions()->Hooks.M); }}
// Members of the action module's document host (DataActions()->Document), printed as
// "ActionsDocument.M"; as with the other action rows, a null module makes the row unset.
#define DOCHOST(M, FOLDER)                                                                                              \
    {"ActionsDocument." #M, FOLDER, nullptr, nullptr, [] { return DataActions() && bool(DataActions()->Document.M); }}
// CodeToolHooks() is called afresh on every test and its member M read through ".", so it gives an
// object or a reference, not a pointer. The names print as "CodeToolHooks.M".
#define CODETOOL(M, FOLDER) {"CodeToolHooks." #M, FOLDER, nullptr, nullptr, [] { return bool(CodeToolHooks().M); }}
// Members of a global structure of hooks, and hooks set through a setter.
#define MEMBER(S, M, FOLDER) {#S "." #M, FOLDER, nullptr, nullptr, [] { return bool(S.M); }}
// #S "." #M are adjacent string literals that join into one name; for example,
// MEMBER_WAITS(KeyboardHooks, X, "9") would print as "KeyboardHooks.X" and, while unset and
// feature 9 is not built, as "waiting: Part 9".
#define MEMBER_WAITS(S, M, ID) {#S "." #M, "", ID, nullptr, [] { return bool(S.M); }}
// As MEMBER, for a member of a global hook structure whose unset state is wanted;
// KeyboardHooks.SavedMacros below is one, printed as "default: the macro collection of the
// settings folder" while empty.
#define MEMBER_DEFAULT(S, M, WHY) {#S "." #M, "", nullptr, WHY, [] { return bool(S.M); }}
// Members of a structure of hooks that a function gives (named without "()").
#define FUNCMEMBER(F, M, FOLDER) {#F "." #M, FOLDER, nullptr, nullptr, [] { return bool(F().M); }}

// The census prints these rows in exactly this order, grouped by the folder that declares each
// hook. The range-for in HookCensus takes its count from the array, so a new hook needs only a row
// here. The hand-written rows (TerminalHooks.RestartCodexForProfile, SearchPromptHook,
// ColorPickerHooks) use their own test, a getter or an "installed" query, in place of a plain
// member test.
const THookRow HookRows[] = {

    // Declared by foundation
    HOOK(CodeIndexLogFileHook, "intelligence"),
    HOOK(ActiveDocumentFileNameHook, "app"),
    HOOK(ScreenDpiScaleHook, "foundation"),
    HOOK(ScreenSizeHook, "foundation"),
    HOOK(DesktopSizeHook, "foundation"),
    HOOK(DarkThemeActiveHook, "mainwindow"),
    BYDEFAULT(GeneralColorsChangedHook, "the editors take the new colours as they repaint"),
    HOOK(FontInstalledHook, "foundation"),
    BYDEFAULT(FallbackFontNameHook, "the system's fixed-pitch family, Monospace"),
    HOOK(MergeCustomReservedWordsHook, "mainwindow"),
    HOOK(SetupParserStylesHook, "mainwindow"),
    BYDEFAULT(InitParserScriptHook, "the built-in reading of the parser's definition file"),
    HOOK(CustomParserFailedHook, "mainwindow"),
    HOOK(UsageStringHook, "mainwindow"),
    HOOK(GetMainWindowPlacementHook, "mainwindow"),
    HOOK(SetMainWindowPlacementHook, "mainwindow"),
    HOOK(FilePanelHook, "remote"),
    HOOK(ShowFtpManagerLikeHook, "remote"),
    BYDEFAULT(OpenUrlHook, "xdg-open for http and https addresses"),
    HOOK(JsxTagCheckerHook, "intelligence"),

    // Declared by editor
    BYDEFAULT(EasyBracketKeyHook, "the unshifted key of the US layout"),

    // Declared by documents
    HOOK(PushCommandStatesHook, "mainwindow"),
    HOOK(HasClosedTabHook, "mainwindow"),
    BYDEFAULT(FileAgeQueryHook, "the file system's own answer"),
    HOOK(DocumentPromptHook, "documents"),
    HOOK(ApplicationTitleHook, "mainwindow"),
    HOOK(SetStatusTextHook, "mainwindow"),
    HOOK(GetStatusTextHook, "mainwindow"),
    HOOK(ShowStatusModifiedHook, "mainwindow"),
    HOOK(ShowStatusSizeHook, "mainwindow"),
    HOOK(ShowStatusEncodingHook, "mainwindow"),
    HOOK(ShowStatusPositionHook, "mainwindow"),
    HOOK(EnableActionsHook, "mainwindow"),
    HOOK(DisableActionsHook, "mainwindow"),
    HOOK(UpdateAppTitleHook, "mainwindow"),
    HOOK(StartTmpTimerHook, "mainwindow"),
    HOOK(InvokeCodeFeaturesHook, "mainwindow"),
    HOOK(RefreshFilePanelHook, "remote"),
    HOOK(RefreshVisiblePreviewsHook, "documents"),
    HOOK(RefreshPreviewWindowHook, "webtools"),
    HOOK(ShowPreviewWindowHook, "webtools"),
    HOOK(ReopenListHook, "mainwindow"),
    HOOK(OpenFromListHook, "mainwindow"),
    BYDEFAULT(AddToRecentDocumentsHook, "the desktop's recently-used list is not written"),
    HOOK(RemoveFromClosedTabsListHook, "mainwindow"),
    HOOK(AddToClosedTabsListHook, "mainwindow"),
    HOOK(GetRecoveryFileNameHook, "documents"),
    HOOK(QueueSavedFileScanHook, "app"),
    HOOK(AutoInsertClosingTagHook, "documents"),
    HOOK(AutoInsertClosingBraceHook, "documents"),
    HOOK(AutoInsertClosingPairHook, "documents"),
    HOOK(CompleteClosingTagNameHook, "documents"),
    HOOK(SplitTagPairOnEnterHook, "documents"),
    HOOK(SplitBracesOnEnterHook, "documents"),
    HOOK(ParameterHintVisibleHook, "intelligence"),
    HOOK(RefreshActiveParameterHintHook, "intelligence"),
    HOOK(HideParameterHintHook, "intelligence"),
    HOOK(RequestCompletionHook, "documents"),
    HOOK(ClearInvalidSyntaxLineHook, "documents"),
    HOOK(UpdatePreviewFileHook, "documents"),
    HOOK(ReloadMarkupDataHook, "navigation"),
    HOOK(StoreAssetsBrowseDirHook, "navigation"),
    HOOK(OpenTextFromFtpHook, "remote"),
    HOOK(SaveTextToFtpHook, "remote"),
    HOOK(NotifyAgentSelectionChangedHook, "ai"),
    HOOK(RaiseDocumentSignalHook, "plugins"),
    HOOK(RaiseKeySignalHook, "plugins"),
    HOOK(RaiseGutterImageSignalHook, "plugins"),
    HOOK(RaiseAutoCompleteSignalHook, "plugins"),
    HOOK(RaiseAutoCompleteInsertSignalHook, "plugins"),
    HOOK(RaiseShowHintSignalHook, "plugins"),
    HOOK(MakeSignalDocumentHook, "plugins"),
    HOOK(AddWindowScriptObjectsHook, "plugins"),
    HOOK(FreezeReportHeadHook, "plugins"),
    HOOK(ChooseCompletionFileHook, "mainwindow"),
    BYDEFAULT(NavBackItemCounterHook, "one counter of the run"),
    HOOK(FontLinkTagHook, "webtools"),
    HOOK(MarkdownToHtmlHook, "webtools"),
    HOOK(MarkdownPageColorsHook, "documents"),
    HOOK(SpellServiceHook, "mainwindow"),
    HOOK(LoadDocumentMemoryHook, "documents"),
    HOOK(SaveDocumentMemoryHook, "documents"),
    HOOK(RemovePreviewFileHook, "documents"),
    HOOK(IsDocumentHostWindowHook, "mainwindow"),
    HOOK(DocumentTabDraggedOutHook, "mainwindow"),
    HOOK(ActiveChildOfFormHook, "mainwindow"),
    HOOK(ClosedWindowHook, "mainwindow"),
    HOOK(ActiveWindowChangedHook, "mainwindow"),
    HOOK(GoToAnythingWindowsOpenHook, "navigation"),
    HOOK(PreviewFileChoiceHook, "documents"),
    HOOK(SetPreviewFileChoiceHook, "documents"),
    HOOK(StartSyntaxCheckHook, "webtools"),
    HOOK(SyntaxCheckRefusalHook, "webtools"),
    HOOK(SaveAsDialogHook, "mainwindow"),
    HOOK(AutoReplaceListHook, "mainwindow"),
    HOOK(ShowEditorPopupMenuHook, "mainwindow"),
    HOOK(PanelDragDropHook, "mainwindow"),
    BYDEFAULT(ShiftKeyDownHook, "the application's keyboard state"),
    HOOK(ShowNewSelectorDialogHook, "webtools"),
    HOOK(MacroShortcutDialogHook, "mainwindow"),
    HOOK(ShortcutHolderHook, "mainwindow"),
    HOOK(RebuildMacroShortcutsHook, "mainwindow"),
    BYDEFAULT(MacroNameInputHook, "an input box"),
    HOOK(FontDialogHook, "webtools"),
    HOOK(CreatePreviewEngineHook, "webtools"),
    BYDEFAULT(OpenPreviewFileDialogHook, "an open dialog for HTML files"),
    HOOK(CreatePreviewHostHook, "documents"),
    HOOK(ExpandSnippetPromptsHook, "navigation"),
    HOOK(TemplateSnippetsHook, "navigation"),
    HOOK(SetBookmarkActionCheckedHook, "mainwindow"),
    HOOK(CompletionImagesHook, "intelligence"),

    // Declared by mainwindow
    HOOK(CssColorValueAtHook, "intelligence"),
    BYDEFAULT(StartAssociationProgramHook, "a detached process"),
    HOOK(KeyFocusStateHook, "mainwindow"),
    HOOK(OpenFileHook, "mainwindow"),
    HOOK(OpenFileListHook, "documents"),
    HOOK(ShowGradientDialogHook, "webtools"),
    HOOK(ShowToolMessagesHook, "navigation"),
    BYDEFAULT(FileListDialogHook, "the system's file dialogs"),
    HOOK(CssCheckHook, "webtools"),
    HOOK(ShowEditValueDialogHook, "webtools"),
    HOOK(ShowSelectFontDialogHook, "webtools"),
    HOOK(ShowTextShadowDialogHook, "webtools"),
    HOOK(CompletionValueDialogsHook, "webtools"),
    HOOK(PickScreenColorHook, "webtools"),
    HOOK(ShowBoxDialogHook, "webtools"),
    HOOK(ShowParagraphDialogHook, "webtools"),
    HOOK(ShowMediaQueryDialogHook, "webtools"),
    BYDEFAULT(NewPageWizardHook, "the documents' own wizard"),
    BYDEFAULT(NewStyleSheetWizardHook, "the documents' own wizard"),
    HOOK(ResolveInProjectHook, "navigation"),
    BYDEFAULT(MarkupClockHook, "the local time"),
    BYDEFAULT(MarkupInputHook, "an input box over the active window"),
    HOOK(RunAppDataExtensionHook, "webtools"),
    HOOK(CallAppDataExtensionHook, "webtools"),
    HOOK(ShowMetaViewportDialogHook, "webtools"),
    BYDEFAULT(MarkupOpenFileHook, "the system's open dialog"),
    HOOK(SelectedProjectRootHook, "navigation"),
    HOOK(CompareWithRemoteHook, "remote"),
    HOOK(ProjectColorsHook, "navigation"),
    HOOK(ShowSpecialCharactersHook, "webtools"),
    HOOK(ReplaceCharEntitiesHook, "webtools"),
    HOOK(ShowJSLibraryDialogHook, "webtools"),
    HOOK(ShowVariablesDialogHook, "webtools"),
    HOOK(ShowFrameworksDialogHook, "webtools"),
    HOOK(ScanProjectColorsHook, "navigation"),
    HOOK(OpenProjectNameHook, "navigation"),
    BYDEFAULT(PrintDialogHook, "the print dialog"),
    BYDEFAULT(NotificationClockHook, "the current time"),
    BYDEFAULT(NotificationTickHook, "a monotonic clock"),
    HOOK(NotificationWebViewHook, "app"),
    BYDEFAULT(ChooseSettingsArchiveHook, "a file dialog for .szip archives"),
    BYDEFAULT(RestartProgramHook, "the program started again, detached"),
    BYDEFAULT(AssignShortcutDialogHook, "the shortcut dialog"),
    BYDEFAULT(ShortcutTakeOverHook, "a Yes/No message box"),
    BYDEFAULT(WizardDpiHook, "the primary screen's logical DPI"),
    HOOK(WelcomeWizardHook, "app"),

    // Declared by intelligence
    HOOK(CodeIndexLogHook, "intelligence"),
    HOOK(CurrentProjectHook, "navigation"),
    HOOK(LibraryPhpItemsHook, "intelligence"),
    BYDEFAULT(CodeLibraryErrorHook, "a warning on the error output and in the code-index log"),
    HOOK(ScreenFontsHook, "intelligence"),
    HOOK(CssFontListHook, "mainwindow"),
    HOOK(GetLibItemsHTMLHook, "intelligence"),
    HOOK(FillJsAttributeCompletionHook, "intelligence"),
    HOOK(DocumentLibraryItemsHook, "intelligence"),
    HOOK(LibraryJsItemsHook, "intelligence"),
    HOOK(GetLibItemsCSSHook, "intelligence"),
    HOOK(JsSignatureAtCaretHook, "intelligence"),
    HOOK(MapPreviewFileHook, "documents"),
    HOOK(NavigatePreviewHook, "documents"),

    // Declared by webtools
    HOOK(StartBrowserEngineHook, "webtools"),

    // The action module's services
    DOCHOST(ActiveDocument, "mainwindow"),
    DOCHOST(DocumentText, "mainwindow"),
    DOCHOST(GetCodeData, "mainwindow"),
    DOCHOST(CodeStatusData, "mainwindow"),
    DOCHOST(ReadTagAtCaret, "mainwindow"),
    DOCHOST(FindEnclosingRuleStart, "mainwindow"),
    DOCHOST(ParseStyleData, "mainwindow"),
    DOCHOST(TakeSourceHasChanged, "mainwindow"),
    DOCHOST(HasClosedTabs, "mainwindow"),
    DOCHOST(SetCssEditLock, "mainwindow"),
    DOCHOST(SetCurrentCssValues, "mainwindow"),
    ACTIONHOOK(LoadMarkupTag, "navigation"),
    ACTIONHOOK(InspectorLoadHtmlTag, "webtools"),
    ACTIONHOOK(InspectorLoadCss, "webtools"),
    ACTIONHOOK(ClearInspector, "webtools"),
    ACTIONHOOK(OutlineCurrentLang, "mainwindow"),
    ACTIONHOOK(OutlineSetCurrentLang, "mainwindow"),
    ACTIONHOOK(OutlineExecute, "mainwindow"),
    ACTIONHOOK(PreviewCssRuleAtCaret, "mainwindow"),
    ACTIONHOOK(ExecAutoComplete, "mainwindow"),
    ACTIONHOOK(CloseFindDialog, "navigation"),
    ACTIONHOOK(RaiseUpdateCodeTypeSignal, "plugins"),
    ACTIONHOOK_DEFAULT(ShortCutInUse, "any action of the module holding the key"),
    ACTIONHOOK(SettingsImportPending, "mainwindow"),
    ACTIONHOOK(RunUserTool, "mainwindow"),

    // The code tools
    CODETOOL(RunPrettierCss, "webtools"),
    CODETOOL(RunPrettierJs, "webtools"),
    CODETOOL(RunCSSComb, "webtools"),
    CODETOOL(RunCSSO, "webtools"),
    CODETOOL(RunJsHint, "webtools"),
    CODETOOL(RunTerser, "webtools"),
    CODETOOL(RunHTMLBeautify, "webtools"),

    // The editor's desktop services
    FUNCMEMBER(EasyUtilsHooks, IsAltDown, "editor"),
    FUNCMEMBER(EasyUtilsHooks, KeyShiftState, "editor"),
    FUNCMEMBER(EasyUtilsHooks, ShellOpen, "editor"),

    // Declared by mainwindow and ai: the terminal panels
    FUNCMEMBER(AIServices, ShutdownAllTerminals, "ai"),
    FUNCMEMBER(AIServices, StopCodexServers, "ai"),
    FUNCMEMBER(AIServices, StopAgentServers, "ai"),
    {"TerminalHooks.RestartCodexForProfile", "ai", nullptr, nullptr,
     [] { return bool(TerminalHooks().RestartCodexForProfile); }},
    // The coding-agent launchers and the agent servers they use
    FUNCMEMBER(AIServices, IsClaudeCodeSelected, "ai"),
    FUNCMEMBER(AIServices, IsCodexSelected, "ai"),
    FUNCMEMBER(AIServices, StartAgentCli, "ai"),
    FUNCMEMBER(AIServices, StartCodexSession, "ai"),
    MEMBER(FirstShowHooks, UpdateAgentCliAvailability, "ai"),
    {"SearchPromptHook", "foundation", nullptr, nullptr, [] { return SearchPromptHookInstalled(); }},
    {"ColorPickerHooks", "webtools", nullptr, nullptr, [] { return ColorPickerHooksInstalled(); }},

    // The interface styles
    MEMBER(DarkModeHooks, MainFormCreating, "mainwindow"),
    MEMBER(DarkModeHooks, RefreshEditors, "mainwindow"),
    MEMBER(DarkModeHooks, ReportStatus, "mainwindow"),

    // The key dispatch of snippets, library items and macros
    MEMBER(KeyboardHooks, JavaScriptStructures, "navigation"),
    MEMBER(KeyboardHooks, PhpStructures, "navigation"),
    MEMBER(KeyboardHooks, LibraryItems, "navigation"),
    MEMBER_DEFAULT(KeyboardHooks, SavedMacros, "the macro collection of the settings folder"),
    MEMBER(KeyboardHooks, DocumentActive, "mainwindow"),
    MEMBER(KeyboardHooks, InsertStructure, "navigation"),
    MEMBER(KeyboardHooks, InsertLibraryItem, "navigation"),
    MEMBER(KeyboardHooks, RunMacro, "mainwindow"),
    MEMBER(KeyboardHooks, ShowInformation, "mainwindow"),

    // The services the preferences reach
    MEMBER(PreferencesHooks, ConfigureSpellChecker, "mainwindow"),
    MEMBER(PreferencesHooks, AIModelListForDisplay, "ai"),
    MEMBER(PreferencesHooks, AIModelRequestName, "ai"),
    MEMBER(PreferencesHooks, AIModelDisplayName, "ai"),
    MEMBER(PreferencesHooks, RequestRemainingCredits, "ai"),
    MEMBER(PreferencesHooks, LoginRequest, "ai"),
    MEMBER(PreferencesHooks, RegisterRequest, "ai"),
    MEMBER(PreferencesHooks, LogoutRequest, "ai"),
    MEMBER(PreferencesHooks, BrowseFtpFolder, "remote"),
    // Remote sites.
    MEMBER(RemoteSettingsHooks, Load, "remote"),
    MEMBER(RemoteSettingsHooks, Save, "remote"),
    MEMBER(RemoteSettingsHooks, TransferRunning, "remote"),
    HOOK(RefreshFileExplorerHook, "remote"),
    HOOK(KeyPassphrasePromptHook, "remote"),
    HOOK(InvalidPassphraseHook, "remote"),
    // The AI service and the account.
    MEMBER(FirstShowHooks, AccountLogin, "ai"),
    // Plug-ins.
    MEMBER(FirstShowHooks, InstallWaitingPlugins, "plugins"),
    MEMBER(FirstShowHooks, RaiseReadySignal, "plugins"),
    MEMBER(PluginWindowHooks, LoadAllPlugins, "plugins"),
    MEMBER(PluginWindowHooks, RaiseExitSignal, "plugins"),
    HOOK(ProjectPluginSignalHook, "plugins"),
    HOOK(AccountMessageHook, "ai"),
    HOOK(AccountChangedHook, "ai"),
    HOOK(UpdateAgentCliAvailabilityHook, "ai"),
    HOOK(AIPartialResponseHook, "ai"),
    HOOK(AIPartialThoughtHook, "ai"),
    HOOK(AIChatSelectionChangedHook, "ai"),
    HOOK(ProcessFileTagsHook, "ai"),
    FUNCMEMBER(AIServices, ShowAIChatPanel, "ai"),
    FUNCMEMBER(AIServices, CloseAIChatPanel, "ai"),
    // The assistant: prompt dialog, history, requests and answers.
    FUNCMEMBER(AIServices, ShowAIPromptForAction, "ai"),
    FUNCMEMBER(AIServices, ShowAIHistory, "ai"),
    FUNCMEMBER(AIServices, ShowAISettings, "ai"),
    HOOK(AIEditorFactsHook, "ai"),
    HOOK(RestoreConversationHistoryHook, "ai"),
    MEMBER(AIChatHooks, Exists, "ai"),
    MEMBER(AIChatHooks, ShowAIChatPanel, "ai"),
    MEMBER(AIChatHooks, Send, "ai"),
    MEMBER(AIChatHooks, HasOpenRound, "ai"),
    MEMBER(AIChatHooks, CancelRoundSilently, "ai"),
    MEMBER(AIChatHooks, ReplyInsteadOfRound, "ai"),
    MEMBER(AIChatHooks, RoundHasRunningSlots, "ai"),
    MEMBER(AIChatHooks, ProcessToolsRequest, "ai"),
    MEMBER(AIToolRoundHooks, Send, "ai"),
    MEMBER(AIToolRoundHooks, AddError, "ai"),
    MEMBER(AIToolRoundHooks, ShowReplyPrompt, "ai"),
    MEMBER(AIToolRoundHooks, AskText, "ai"),
    MEMBER(AIToolRoundHooks, ProjectRoot, "ai"),
    MEMBER(AIToolRoundHooks, ProgramClosing, "ai"),
    MEMBER(AIToolRoundHooks, RunTool, "ai"),
    MEMBER(AIToolRoundHooks, StopSearch, "ai"),
    MEMBER(AIToolRoundHooks, StopAllSearches, "ai"),
    MEMBER(AIToolRoundHooks, FileInProgress, "ai"),
    MEMBER(AIToolRoundHooks, ActiveDocumentFile, "ai"),
    MEMBER(AIEditorHooks, EditorActive, "ai"),
    MEMBER(AIEditorHooks, SelectedCode, "ai"),
    MEMBER(AIEditorHooks, NeedFocusToEditor, "ai"),
    MEMBER(AIEditorHooks, SetEditorFocus, "ai"),
    MEMBER(AIEditorHooks, InputHasFocus, "ai"),
    MEMBER(AIEditorHooks, PromptDialogExists, "ai"),
    MEMBER(AIEditorHooks, ShowPromptDialogAgain, "ai"),
    MEMBER(AIEditorHooks, BlockingPrompt, "ai"),
    MEMBER(AIEditorHooks, BlockingMeta, "ai"),
    MEMBER(AIEditorHooks, AskYesNo, "ai"),
    MEMBER(AIEditorHooks, OpenUrl, "ai"),
    MEMBER(AIEditorHooks, ReplaceSelection, "ai"),
    MEMBER(AIEditorHooks, AgentHandOff, "ai"),
    MEMBER(AIEditorHooks, PreviewCode, "ai"),
    MEMBER(AIChangePreviewHooks, Show, "ai"),
    MEMBER(AIChangePreviewHooks, EndWith, "ai"),
    MEMBER(AIEditorHooks, SearchesRunning, "ai"),
    BYDEFAULT(AIProgressOwnerHook, "the wait window belongs to the active window, the main window when a request starts"),
};

#undef HOOK
#undef WAITS
#undef BYDEFAULT
#undef ACTIONHOOK
#undef ACTIONHOOK_WAITS
#undef ACTIONHOOK_DEFAULT
#undef DOCHOST
#undef CODETOOL
#undef MEMBER
#undef MEMBER_WAITS
#undef MEMBER_DEFAULT

// Builds the "Part N" label of waiting and disabled states. Id is read as Latin-1 bytes, so an Id
// of "12" gives "Part 12", printed after "waiting: " or "disabled: ".
QString FeatureText(const char *Id) { return QStringLiteral("Part ") + QLatin1String(Id); }

} // namespace

// Gives one "hook" line per row of HookRows, in table order. The state comes from the row's
// current IsSet answer combined with its Waits or Default field.
QList<TCensusLine> HookCensus()
{
    // Filled in table order; for an empty table the result would be an empty list.
    QList<TCensusLine> lines;
    for (const THookRow &row : HookRows) {
        // IsSet is read once per row, so the three-way choice below works from a single reading of
        // the hook.
        const bool set = row.IsSet();
        // Stays empty only if no branch below assigns it; each of the three branches does.
        QString state;
        // A waiting row is "installed" when set. When unset, it is "MISSING" if IsBuiltFeature
        // says its feature is in this build, since that feature's installer should then have run.
        // Otherwise it is "waiting: Part N". For example, an unset row with Waits "9" and feature
        // 9 not built prints "waiting: Part 9".
        if (row.Waits)
            state = set                            ? QStringLiteral("installed")
                    : IsBuiltFeature(QLatin1String(row.Waits)) ? QStringLiteral("MISSING")
                                                               : QStringLiteral("waiting: ") + FeatureText(row.Waits);
        else if (row.Default)
            state = set ? QStringLiteral("installed") : QStringLiteral("default: ") + QString::fromUtf8(row.Default);
        else
            state = set ? QStringLiteral("installed") : QStringLiteral("MISSING");
        // Kind is the fixed word "hook". Name is read as Latin-1 because it comes from the
        // stringized identifier, and the state is the one chosen above.
        lines.append({QStringLiteral("hook"), QString::fromLatin1(row.Name), state});
    }
    // Returned by value; CensusText places these lines ahead of the command lines.
    return lines;
}

// Gives one "command" line per catalogued action of Actions, in the order AllActions() gives them.
QList<TCensusLine> CommandCensus(const TDataActions &Actions)
{
    // One entry per catalogued action; runtime actions add nothing.
    QList<TCensusLine> lines;
    for (TAction *a : Actions.AllActions()) {
        // An action with no Spec was made at run time rather than taken from the catalogue, so it
        // has no planned state to report and is left out.
        if (!a->Spec())
            continue; // a runtime action (user tools, macros)
        // Set by exactly one of the two branches below.
        QString state;
        // A command tied to a planned feature is judged by that feature alone, and its OnExecute
        // is not consulted here. It is "MISSING" when IsBuiltFeature says the feature is built,
        // otherwise "disabled: Part N". PlannedId is turned into Latin-1 bytes for FeatureText, so
        // "9" gives "disabled: Part 9". A command with no planned id is "handled" only while it
        // has an OnExecute handler.
        if (!a->PlannedId().isEmpty())
            state = IsBuiltFeature(a->PlannedId())
                        ? QStringLiteral("MISSING")
                        : QStringLiteral("disabled: ") + FeatureText(a->PlannedId().toLatin1().constData());
        else
            state = a->OnExecute() ? QStringLiteral("handled") : QStringLiteral("MISSING");
        // The action's own Name is printed, so two actions of the same name would give two lines
        // with the same name.
        lines.append({QStringLiteral("command"), a->Name(), state});
    }
    // Returned in catalogue order, after the hooks in CensusText.
    return lines;
}

// Joins both censuses as printed text, hooks first and then commands, each through
// TCensusLine::Text. For example, an installed OpenFileHook gives "hook OpenFileHook installed",
// and main prints each such line on its own line of standard output.
QStringList CensusText(const TDataActions &Actions)
{
    // Each entry is already a full line; the caller adds the line ends.
    QStringList text;
    // HookCensus needs no argument; it reads the global hooks and DataActions() directly.
    for (const TCensusLine &l : HookCensus())
        text << l.Text();
    // The same Actions that main passes, dereferenced from DataActions(), so the commands listed
    // are those of the running action module.
    for (const TCensusLine &l : CommandCensus(Actions))
        text << l.Text();
    // Hook lines, then command lines, with nothing between them.
    return text;
}
