/*
 * Maps interface text keys to translated texts and assigns them to the program's text variables.
 * The foundation's interface text table gives each key its variable and built-in English text,
 * indexed once in KeyIndex. TLanguageContainer loads the language file into FFile when
 * SetActiveLanguage is called. Text then looks up a key in the active section, then in the default
 * language's section, then in the table's English. UpdateStrings walks the fixed key list, asks a
 * caller-supplied lookup for each key's text and writes the answer into that key's variable.
 */
#include "interfacestrings.h"

#include "appfolders.h"
#include "constants.h"
#include "datafile.h"
#include "escaping.h"
#include "uitexts.h"

#include <QFileInfo>
#include <QHash>

namespace {

// Gives the order of InterfaceStringKeys and therefore of UpdateStrings. Each entry is matched
// against the table's keys by exact, case-sensitive comparison, and an entry with no table match
// is skipped by UpdateStrings.
const char16_t *const kKeys[] = {
    u"Document", u"Modif", u"strCancel", u"strClose", u"strSaveDocAs", u"strSave", u"captFinish",
    u"strLoading", u"strTagParams", u"strHTMLTags", u"strBtnFinish", u"strBtnNext", u"strBtnBack",
    u"strWebSite", u"StrWebValue", u"StrWebName", u"StrWebTitle", u"StrLbWith", u"StrLbReplace",
    u"StrReplaceRule", u"strRegExInvalid", u"strBtnSingleLine", u"strBtnMultiLine", u"strReplace", u"strFind",
    u"strReplaceInFiles", u"strFindInFiles", u"strSavedSearch", u"strSavedSearchName", u"ReplaceCapt",
    u"FindCapt", u"FNName", u"FNVB", u"FNJS", u"LabelEnvironmentName", u"CaptSaveEnvironment",
    u"strPHPVarTitle", u"strSSIVarTitle", u"strASPVarTitle", u"NameLbl", u"strValueInput",
    u"strShortcutTakenBy2", u"strShortcutTakenBy", u"strShortcutExists", u"strSearchFileChanged",
    u"strTotalMatches", u"strSearchReplaceAll", u"strReplaceComplete", u"strSearchComplete",
    u"strReplaceAllWarning", u"strSearchFinished", u"NoSelText", u"NoToDel", u"NoToolData", u"NoFnName",
    u"HTTPError", u"HTTPOK", u"AuthOK", u"EnterID", u"EnterPass", u"AuthNeeded", u"InvalidHost",
    u"GetFailure", u"strCouldNotConnect", u"strTidyNoDefaultTask", u"strTidyDeleteSettings",
    u"strTidyTaskExists", u"strTidyEnterTaskName", u"strNotPublished", u"strNoProjectFtp",
    u"strNoProjectFiles", u"strNoProjectFile", u"strNoProjectSelected", u"strNoProject",
    u"strProjectFolderInvalid", u"strProjectExists", u"strSelectProjectFolder",
    u"strSelectProjectLibraryFolder", u"SaveOnUpload", u"SaveChangesOnUpload", u"Recvd", u"Bytes_Recvd",
    u"Bytes_Sent", u"Status_UploadFailed", u"Status_UploadSuccess", u"Status_Connected", u"WhantAbortUpload",
    u"FileUploadSuccess", u"FileUploadFailed", u"FTPConnectionFailed", u"FTPCanNotConnect", u"strPublish",
    u"strPublishMustSave", u"strCollapseConflict", u"strBlockSelConflict", u"DLLNotFound", u"DocNotExist",
    u"RunError", u"PreviewError", u"InvalidLine", u"OutOfMem", u"strCseNotLoaded", u"strCseNotFound",
    u"strErrorOnLine", u"strLiveSyntaxCheck", u"strLanguageBrowseExe", u"strSyntaxNoErrorsNoWarnings",
    u"strSyntaxNoErrors", u"strParserNotExecuted", u"strRubyRunFile", u"strRubySyntaxCheck",
    u"strPHPDbgPortInUse", u"strPHPDbgMustSave", u"strPHPDbgPHPOnly", u"strPHPDbgNoFile", u"strPHPOpenExe",
    u"strPHPSyntaxCheck", u"strPHPExeNotFound", u"strPHPSetPathToPHPExe", u"strPHPSpecifyPHPExe",
    u"strPHPDownloadPackageInstaller", u"strDoNotContinue", u"strDownload", u"strBrowse", u"strJSSyntaxCheck",
    u"strCompareNoFile", u"strCompareMustSave", u"strCompareNoTool", u"strCompareRemoteMissing",
    u"strImageCalcSize", u"strNoStyleBlocks", u"strGeckoError", u"strGeckoNotFound", u"strGeneratePreview",
    u"strNeedSave", u"strNeedSavePrev", u"strSaveAndEd", u"strSaveAndPrev", u"PluginExists",
    u"PluginInstallError", u"strWantSave", u"strFileAlreadyOpen", u"strWantReload", u"strWantRevFtp",
    u"strWantRev", u"strSaveChanges", u"strFolderOutOfReach", u"ConfirmFileExists", u"InvalidFileName",
    u"InvalidFile", u"NoAppAsoc", u"PathNotFound", u"FileNotFound", u"SaveError", u"OpenError",
    u"strFolderNotExist", u"strSelectFolder", u"strEnterFileName", u"strCreateFile",
    u"strParserSaveNotPossible", u"strParserSave", u"strSelectPhpDocPath", u"strFileExtensions",
    u"strSelectWWWRoot", u"strSelectBackupDir", u"strSelectTempDir", u"Caption_Tidy", u"Caption_FileExplorer",
    u"Caption_NewDocument", u"Caption_CodeExplorer", u"SpellingCheckComplete", u"ScriptError",
    u"strDeleteSnippet", u"strDeleteLibraryFolder", u"strLibrary", u"strEnterFolderName", u"strNewFolder",
    u"strTab4", u"strTab3", u"strTab2", u"strTab1", u"strNoTemplatesAvailable",
    u"strSMDoubleQuoteAutoComplete", u"strSMSingleQuoteAutoComplete", u"strSMRoundBracketAutoComplete",
    u"strSMSquareBracketAutoComplete", u"strSMCurlyBracketAutoIndent", u"strSMCurlyBracketAutoComplete",
    u"strSMBraceAutoComplete", u"strSMTagAutoComplete", u"strSMTagAutoIndent", u"strSMReindentOnPaste",
    u"strSMUndoReindentOnPaste", u"strOpenFileAtCursor", u"strOpenSourceImage", u"strOpenLinkFile",
    u"strOpenLink", u"strItemOther", u"strItemRuby", u"strItemPHP", u"strItemSpelling", u"strItemSearch",
    u"strItemTools", u"strItemTools_Integration", u"strItemTools_Programs", u"strItemPreview",
    u"strItemPreview_CSSPreview", u"strItemPreview_Mappings", u"strItemPreview_ScriptPreview",
    u"strItemPreview_Browsers", u"strItemPreview_General", u"strItemDocumentTypes",
    u"strItemLanguageOptions_ASPNet", u"strItemLanguageOptions_PHP", u"strItemLanguageOptions_CSS",
    u"strItemLanguageOptions_HTML", u"strItemLanguageOptions", u"strItemFiles", u"strItemFiles_SaveDialog",
    u"strItemFiles_OpenDialog", u"strItemFiles_Associations", u"strItemFiles_Backups",
    u"strItemFiles_General", u"strItemEditor", u"strItemEditor_Special", u"strItemEditor_AutoReplace",
    u"strItemEditor_AutoComplete", u"strItemEditor_Colors", u"strItemEditor_MarginGutter",
    u"strItemEditor_Highlighting", u"strItemEditor_General", u"strItemGeneral", u"fSpecial",
    u"strFtpEnterValidName", u"strDeleteFile", u"strFtpConnSettings", u"strFtpQuickConnect",
    u"strFtpDirectory", u"strFtpOk", u"strFtpOpen", u"strFtpSave", u"strFtpConnect", u"strFtpNoSelection",
    u"strFtpNoDirectory", u"strFtpPublish", u"strFtpUnknownSite", u"strQuick", u"strFtpProjectsFTP",
    u"strUpdateCheckFailed", u"strNoUpdatesAvail", u"strEnterMacroName", u"strMacroName", u"strMacro",
    u"strDeleteMacro", u"strMacroExists", u"strMacroRecording", u"strSettingsExportClose",
    u"strSettingsImportRestart", u"strSettingsError", u"strLoadRecovery", u"SelectedCapt", u"CheckedCapt",
    u"RadioButton", u"CheckBox", u"NoItem", u"NoBase", u"NoLink", u"NoChoiceVal", u"NoImage", u"NoMultiple",
    u"Integ", u"strAncestor", u"strParent", u"strSibling", u"strItemAccount", u"strWebkitError",
    u"strEdgeError", u"strRequestCancelled", u"strServerResponseError", u"strRequestError",
    u"strSwitchToFasterGPT", u"strConversationGettingLong", u"strConversationVeryLong", u"strAddSourceCode",
    u"strAIPromptCheck", u"strAIPromptExplain", u"strAIPromptSimplify", u"strAIPromptAddComments",
    u"strContinueConversation", u"strAbort", u"strWaitingForResponse", u"strInvalidLoginCredentials",
    u"strInvalidCredentials", u"strYourEmailNotVerified", u"strConnectionError",
    u"strRegistrationAlmostComplete", u"strPleaseEnterEmailAndPassword", u"strToUseAIYouNeedAccount",
    u"strAccountNotLoggedIn", u"strAccountLoggedIn", u"strAccountLoggingIn", u"strAccountLoggingOut",
    u"strAccountCreatingAccount", u"strSavedPrompt", u"strSavedPromptName", u"strAIEnterPrompt",
    u"strAIModelDescriptions", u"strAIOpenFileExpected", u"strFiles", u"strFile", u"strCreateNewFile",
    u"strUpdateFile", u"strCopy", u"strInsert", u"strDiff", u"strOpen", u"strSummarizeContinue",
    u"strCurrentSelection", u"strReplaceWithThis", u"strCurrentFileContent", u"strNewFileContent",
    u"strDenyRequest", u"strEnterReasonForDenying", u"strRequestErrorCheckJSON",
    u"strSendingFileContentToImproveContext", u"strPreparingToReceiveFileContent",
    u"strPreparingToReceiveFileChanges", u"strGetIDEInfo", u"strSearchPHPSymbol",
    u"strAIWantsToSearchPHPSymbolsInvalidParams", u"strSearchForInFile", u"strSearchForInSpecificFiles",
    u"strSearchForInFiles", u"strInDirectory", u"strInDirectories", u"strAIWantsToSearchContentInvalidParams",
    u"strReadFile", u"strReadFileLines1To", u"strReadFileLinesFromToEnd", u"strReadFileLinesFromTo",
    u"strAIWantsToReadFileInvalidParams", u"strGlob", u"strGlobInDirectory",
    u"strAIWantsToFindFilesGlobInvalidParams", u"strListFilesWithRegex", u"strListFiles",
    u"strListFilesWithRegexInDirectory", u"strListFilesInDirectory", u"strAIWantsToWriteFileNoToolCallID",
    u"strAIWantsToWriteFileInvalidParams", u"strReceiveFileContent", u"strReceiveFileChanges",
    u"strErrorReadingFile", u"strNoFilesFoundInDirectory", u"strUnknownFunction",
    u"strPreviouslyAttachedFile", u"strFilesAttachedDuringConversation", u"strAddedFiles",
    u"strIncludedFullContentOfFiles", u"strFilesWereAttached", u"strTool", u"strToolResponseFor",
    u"strSummarizingConversation", u"strReason", u"strWritingFile", u"strApplyingChangesTo", u"strError",
    u"strAlreadyExists", u"strFileDoesNotExist", u"strFileNotInProject", u"strFileSuccessfullyWritten",
    u"strFileSuccessfullyUpdated", u"strFileSuccessfullyDeleted", u"strAllToolsDisabled",
    u"strToolsNotSupportedByEngine", u"strToolsPrefix", u"strToolRead", u"strToolWrite", u"strToolSearch",
    u"strToolBrowse", u"strTaskStatusFinished", u"strTaskStatusError", u"strTaskStatusSkipped",
    u"strTaskStatusStopped", u"strSendingSelection", u"strCommandExecutionError", u"strSendingIDEInformation",
    u"strPHPSymbolSearchError", u"strSendingPHPSymbolSearchResults", u"strSearchContentError",
    u"strSendingContentSearchResults", u"strNoTextMatchesFoundFor", u"strSendingGlobError",
    u"strSendingGlobSearchResults", u"strNoFilesFoundMatchingPattern", u"strReadFileError",
    u"strSendingFileContent", u"strSendingDirectoryListing", u"strFileContentError", u"strFileWriteError",
    u"strDiffApplyError", u"strErrorExecutingTool", u"strRequestDenied", u"strAIWantsToSearchPHPSymbol",
    u"strAIWantsToSearchForInFile", u"strAIWantsToSearchForInSpecificFiles", u"strAIWantsToSearchForInFiles",
    u"strAIWantsToReadEntireFile", u"strAIWantsToReadFileBeginningToLine",
    u"strAIWantsToReadFileFromLineToEnd", u"strAIWantsToReadFileLines", u"strAIWantsToFindFilesGlobInRoot",
    u"strAIWantsToFindFilesGlobInDirectory", u"strAIWantsToListFilesWithRegexInRoot",
    u"strAIWantsToListFilesInRoot", u"strAIWantsToListFilesWithRegexInDirectory",
    u"strAIWantsToListFilesInDirectory", u"strAIWantsToExecuteFunction", u"strAllow", u"strDeny",
    u"strDenyWithMessage", u"strTaskStatusCancelled", u"strRoundWaitingHeader", u"strRoundRunningHeader",
    u"strRoundSendingResults", u"strRoundReplyQueued", u"strRoundAllowAll", u"strRoundDenyAll",
    u"strRoundCancel", u"strRoundReply", u"strRoundStop", u"strRoundStopping", u"strRoundExecuting",
    u"strRoundDeniedReplied", u"strRoundErrorInvalidParams", u"strRoundStoppedPartial", u"strRoundOfDone",
    u"strRoundPreviewContent", u"strRoundShowChanges", u"strRoundHide", u"strRoundSelected",
    u"strRoundUnresolved", u"strCannotCompressDuringRound", u"strRoundVisionFilesNotSent",
    u"strRoundAddFilesStopTools",
};

// Key -> variable, through the foundation's interface text table.
const QHash<QString, const TInterfaceText *> &KeyIndex()
{
    // Built on first use; C++ static initialisation runs this lambda once, even when several
    // threads call it. Table entries with a null Key are left out. When two entries share a key,
    // QHash::insert keeps the later one.
    static const QHash<QString, const TInterfaceText *> index = [] {
        QHash<QString, const TInterfaceText *> h;
        const TInterfaceText *table = InterfaceTextTable();
        for (int i = 0; i < InterfaceTextCount(); ++i)
            if (table[i].Key)
                h.insert(QString::fromUtf16(table[i].Key), &table[i]);
        return h;
    }();
    return index;
}

} // namespace

// FFile starts empty, so Text answers only the table's English until SetActiveLanguage loads a
// file.
TLanguageContainer::TLanguageContainer(QObject *Parent) : QObject(Parent), FActive(DefaultLanguageName) {}

TLanguageContainer::~TLanguageContainer() = default;

// Dropping the loaded file means lookups fall back to English until SetActiveLanguage reads the
// new file.
void TLanguageContainer::SetFileName(const QString &FileName)
{
    FFileName = FileName;
    FFile.reset();
}

QString TLanguageContainer::FileName() const
{
    // An empty name stands for the program folder plus LanguageFileName, so the default follows
    // GetProgramFolder on each call.
    return FFileName.isEmpty() ? GetProgramFolder() + LanguageFileName : FFileName;
}

QStringList TLanguageContainer::Languages() const
{
    // Reads the file anew on each call, independently of FFile. An unreadable file is caught below
    // and leaves only the default language.
    QStringList result{DefaultLanguageName};
    try {
        const TMemDataFile file(FileName(), QStringConverter::Utf8);
        QStringList sections;
        file.ReadSections(sections);
        // Sections are compared without regard to case, so "german" after "German", or a section
        // spelled like the default language in other case, is not listed twice.
        for (const QString &s : sections)
            if (!result.contains(s, Qt::CaseInsensitive))
                result << s;
    } catch (const EDataFileError &) {
    }
    return result;
}

bool TLanguageContainer::SetActiveLanguage(const QString &Language)
{
    // An empty name selects the default language.
    FActive = Language.isEmpty() ? DefaultLanguageName : Language;
    FFile.reset();
    bool ok = false;
    // A missing file throws nothing and leaves ok false with FFile empty; a file that fails to
    // parse ends the same way through the catch.
    if (QFileInfo(FileName()).isFile()) {
        try {
            FFile = std::make_unique<TMemDataFile>(FileName(), QStringConverter::Utf8);
            ok = true;
        } catch (const EDataFileError &) {
            FFile.reset();
        }
    }
    // Raised even on failure, so listeners reassign their texts, which are then the English table
    // texts.
    emit LanguageChanged();
    return ok;
}

QString TLanguageContainer::Text(const QString &Key) const
{
    QString text;
    if (FFile) {
        // The emptiness check comes after unescaping, so a value that unescapes to nothing also
        // falls through. For example, if the active "German" section has "strSave=" blank, the
        // default section's strSave is used, and if that is blank too, the table's English.
        text = UnescapeListValue(FFile->ReadString(FActive, Key, QString()));
        if (text.isEmpty())
            text = UnescapeListValue(FFile->ReadString(DefaultLanguageName, Key, QString()));
    }
    if (text.isEmpty())
        if (const TInterfaceText *t = KeyIndex().value(Key))
            text = QString::fromUtf16(t->English);
    return text;
}

const QStringList &InterfaceStringKeys()
{
    // Built once from kKeys and kept for the program's life.
    static const QStringList keys = [] {
        QStringList l;
        for (const char16_t *k : kKeys)
            l << QString::fromUtf16(k);
        return l;
    }();
    return keys;
}

QString *InterfaceStringVariable(const QString &Key)
{
    const TInterfaceText *t = KeyIndex().value(Key);
    // The variable belongs to the foundation's table; the caller writes through the pointer and
    // must not free it.
    return t ? t->Variable : nullptr;
}

bool IsGuardedInterfaceString(const QString &Key)
{
    // Exact, case-sensitive matches only.
    return Key == QLatin1String("strSMTagAutoIndent") || Key == QLatin1String("strSMReindentOnPaste")
        || Key == QLatin1String("strSMUndoReindentOnPaste");
}

// Lookup is called only for keys that have a variable; keys without one are skipped before Lookup
// runs.
void UpdateStrings(const std::function<QString(const QString &Key)> &Lookup)
{
    for (const QString &key : InterfaceStringKeys()) {
        QString *var = InterfaceStringVariable(key);
        if (!var)
            continue;
        const QString text = Lookup(key);
        // Only the three guarded keys keep their previous text on an empty answer. Any other key
        // is set to the empty string.
        if (text.isEmpty() && IsGuardedInterfaceString(key))
            continue;
        *var = text;
    }
}
