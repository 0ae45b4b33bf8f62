/*
 * Keeps every interface text in a global QString and lets a language file override the
 * translatable ones. The text list is a macro expanded twice: once to define each variable with
 * its English text, and once to build kInterfaceTexts, a table of rows holding the key, the
 * variable's address and the English text. ResetInterfaceTexts writes the English texts back from
 * the table. ApplyInterfaceLanguage reads a UTF-8 data file and sets each keyed variable to its
 * text in the language, else in the default language, else English; fixed rows always get English.
 * Any failure puts all texts back to English.
 */
#include "uitexts.h"

#include "constants.h"
#include "datafile.h"
#include "escaping.h"

#include <QFileInfo>

// Every interface text: KEYED(variable, English) is translated by the key that
// is its variable's name; FIXED(variable, English) always stays English.
#define VELLUMO_INTERFACE_TEXTS(KEYED, FIXED) \
    KEYED(strItemGeneral, "General") \
    KEYED(strItemEditor_General, "General") \
    KEYED(strItemEditor_MarginGutter, "Margin and Gutter") \
    KEYED(strItemEditor_Highlighting, "Highlighting") \
    KEYED(strItemEditor_Colors, "Colors") \
    KEYED(strItemEditor_AutoComplete, "Auto Complete") \
    KEYED(strItemEditor_AutoReplace, "Auto Replace") \
    KEYED(strItemEditor_Special, "Special") \
    KEYED(strItemEditor, "Editor") \
    KEYED(strItemFiles_General, "General") \
    KEYED(strItemFiles_Backups, "Backups") \
    KEYED(strItemFiles_Associations, "Associations") \
    KEYED(strItemFiles_OpenDialog, "Open Dialog") \
    KEYED(strItemFiles_SaveDialog, "Save Dialog") \
    KEYED(strItemFiles, "Files") \
    KEYED(strItemLanguageOptions, "Language Options") \
    KEYED(strItemLanguageOptions_HTML, "HTML") \
    KEYED(strItemLanguageOptions_CSS, "CSS") \
    KEYED(strItemLanguageOptions_PHP, "PHP") \
    KEYED(strItemLanguageOptions_ASPNet, "ASP.NET") \
    KEYED(strItemDocumentTypes, "Document Types") \
    KEYED(strItemPreview_General, "General") \
    KEYED(strItemPreview_Browsers, "Browsers") \
    KEYED(strItemPreview_ScriptPreview, "Script Preview") \
    KEYED(strItemPreview_Mappings, "Mappings") \
    KEYED(strItemPreview_CSSPreview, "CSS Preview") \
    KEYED(strItemPreview, "Preview") \
    KEYED(strItemTools_Programs, "Programs") \
    KEYED(strItemTools_Integration, "Integration") \
    KEYED(strItemTools, "Tools") \
    KEYED(strItemSearch, "Search") \
    KEYED(strItemSpelling, "Spelling") \
    KEYED(strItemPHP, "PHP") \
    KEYED(strItemRuby, "Ruby") \
    KEYED(strItemAccount, "Account") \
    KEYED(strItemOther, "Other") \
    KEYED(strOpenLink, "Open Link Location") \
    KEYED(strOpenLinkFile, "Open Linked File") \
    KEYED(strOpenSourceImage, "Open Source Image") \
    KEYED(strOpenFileAtCursor, "Open File at Cursor") \
    KEYED(strLoadRecovery, "The application did not close properly. Data loss may have occurred.\r\n\r\nWould you like to load the auto-saved recovery data?") \
    KEYED(strDownload, "Download") \
    KEYED(strBrowse, "Browse...") \
    KEYED(strSMTagAutoComplete, "&Disable HTML Tag Auto Complete") \
    KEYED(strSMTagAutoIndent, "&Disable HTML Tag Auto Indent") \
    KEYED(strSMBraceAutoComplete, "&Disable CSS Brace Auto Complete") \
    KEYED(strSMCurlyBracketAutoComplete, "&Disable Curly Bracket Auto Complete") \
    KEYED(strSMCurlyBracketAutoIndent, "&Disable Curly Bracket Auto Indent") \
    KEYED(strSMSquareBracketAutoComplete, "&Disable Square Bracket Auto Complete") \
    KEYED(strSMRoundBracketAutoComplete, "&Disable Round Bracket Auto Complete") \
    KEYED(strSMSingleQuoteAutoComplete, "&Disable Single Quotes Auto Complete") \
    KEYED(strSMDoubleQuoteAutoComplete, "&Disable Double Quotes Auto Complete") \
    KEYED(strSMReindentOnPaste, "&Disable Mismatching Indenting Fix On Paste") \
    KEYED(strSMUndoReindentOnPaste, "&Undo Mismatching Indenting Fix") \
    KEYED(strNoTemplatesAvailable, "There are no templates available. Please reinstall the software to restore default templates.") \
    KEYED(strTab1, "Code Editor") \
    KEYED(strTab2, "Preview") \
    KEYED(strTab3, "Split Screen Hor") \
    KEYED(strTab4, "Split Screen Ver") \
    KEYED(strNewFolder, "New Folder") \
    KEYED(strEnterFolderName, "Enter Folder Name:") \
    KEYED(strLibrary, "Library") \
    KEYED(strDeleteLibraryFolder, "Are you sure you want to delete the folder \"%s\" and everything in it?") \
    KEYED(strDeleteSnippet, "Are you sure you want to delete the snippet \"%s\"?") \
    KEYED(ScriptError, "Script error: %s") \
    KEYED(SpellingCheckComplete, "The spelling check is complete.") \
    KEYED(Caption_CodeExplorer, "Code Explorer") \
    KEYED(Caption_NewDocument, "New Document") \
    KEYED(Caption_FileExplorer, "File Explorer") \
    KEYED(Caption_Tidy, "HTML Tidy") \
    KEYED(strSelectTempDir, "Select the folder for temporary files:") \
    KEYED(strSelectBackupDir, "Select the folder for backup files:") \
    KEYED(strSelectWWWRoot, "Select the root folder of the local web server:") \
    KEYED(strFileExtensions, "File extensions") \
    KEYED(strSelectPhpDocPath, "Select the folder of the PHP documentation:") \
    KEYED(strSettingsExportClose, "To complete the export procedure, you must close the application immediately.\r\n\r\nClose now?") \
    KEYED(strSettingsImportRestart, "To complete the import procedure, you must restart the application.\r\n\r\nRestart now?") \
    KEYED(strSettingsError, "Settings export/import error.") \
    KEYED(strParserSave, "The syntax definition was saved. It applies to documents opened from now on.") \
    KEYED(strParserSaveNotPossible, "The syntax definition could not be saved.") \
    KEYED(fSpecial, "Special") \
    KEYED(strCreateFile, "Create File") \
    KEYED(strEnterFileName, "Enter File Name:") \
    KEYED(strSelectFolder, "Select Folder:") \
    KEYED(strFolderNotExist, "Folder %s does not exist.") \
    KEYED(OpenError, "File %s could not be opened.") \
    KEYED(SaveError, "The file can not be saved.\r\n\r\nPossible reasons:\r\n* File is locked by some other application or background service\r\n* File is read-only\r\n* The drive is full or write-protected") \
    KEYED(FileNotFound, "File %s not found.") \
    KEYED(PathNotFound, "Path %s not found.") \
    KEYED(NoAppAsoc, "No application is associated with file %s.") \
    KEYED(InvalidFile, "The file %s is invalid or corrupted.") \
    KEYED(InvalidFileName, "A filename must be at least one character long and cannot contain any of the following characters:\r\n/ \\ : * ? \" < > |") \
    KEYED(ConfirmFileExists, "File with the specified name already exists.\r\n\r\nWould you like to replace that file with the new one?") \
    KEYED(strFolderOutOfReach, "Folder %s is outside the reach of this operation.") \
    KEYED(strSaveChanges, "Do you want to save the changes you made to ") \
    KEYED(strWantRev, "Do you want to revert to the last saved version of %s ?") \
    KEYED(strWantRevFtp, "Do you want to reload %s from the server and discard your changes?") \
    KEYED(strWantReload, "Another application has updated file\r\n%s\r\nLoad it and discard your unsaved changes?") \
    KEYED(strWantSave, "Do you want to save %s?") \
    KEYED(strFileAlreadyOpen, "File %s is already open.") \
    KEYED(PluginInstallError, "The plugin could not be installed.") \
    KEYED(PluginExists, "A plugin with this name is already installed.") \
    KEYED(strSaveAndPrev, "The document must be saved before it can be previewed. Save it now?") \
    KEYED(strSaveAndEd, "The document must be saved before it can be opened in the external editor. Save it now?") \
    KEYED(strNeedSavePrev, "Please save the document before previewing it.") \
    KEYED(strNeedSave, "Please save the document first.") \
    KEYED(strGeneratePreview, "Generating preview...") \
    KEYED(strGeckoNotFound, "The Gecko preview engine was not found.") \
    KEYED(strGeckoError, "The Gecko preview engine could not be started.") \
    KEYED(strWebkitError, "The Chromium preview engine could not be started.") \
    KEYED(strEdgeError, "The Edge preview engine could not be started.") \
    KEYED(strNoStyleBlocks, "There are no style blocks in the current file.") \
    KEYED(strImageCalcSize, "Calculating image size...") \
    KEYED(strAncestor, "Ancestor") \
    KEYED(strParent, "Parent") \
    KEYED(strSibling, "Sibling") \
    KEYED(strJSSyntaxCheck, "JavaScript Syntax Check") \
    KEYED(strPHPSyntaxCheck, "PHP Syntax Check") \
    KEYED(strPHPOpenExe, "Select the PHP program") \
    KEYED(strPHPDbgNoFile, "There is no file to debug.") \
    KEYED(strPHPDbgPHPOnly, "Only PHP files can be debugged.") \
    KEYED(strPHPDbgMustSave, "The file must be saved before it can be debugged.") \
    KEYED(strPHPDbgPortInUse, "The debugger port %d is already in use by another program.") \
    KEYED(strPHPExeNotFound, "The PHP program was not found.") \
    KEYED(strPHPSetPathToPHPExe, "Set the path to the PHP program") \
    KEYED(strPHPSpecifyPHPExe, "Please specify the PHP program in the preferences.") \
    KEYED(strPHPDownloadPackageInstaller, "Download the PHP package installer") \
    KEYED(strDoNotContinue, "Do not continue") \
    KEYED(strCompareNoFile, "There is no file to compare.") \
    KEYED(strCompareMustSave, "The file must be saved before it can be compared.") \
    KEYED(strCompareNoTool, "No compare program is set. Please choose one in the preferences.") \
    KEYED(strCompareRemoteMissing, "The remote file does not exist, so there is nothing to compare.") \
    KEYED(strRubySyntaxCheck, "Ruby Syntax Check") \
    KEYED(strRubyRunFile, "Run Ruby File") \
    KEYED(strParserNotExecuted, "The syntax checker could not be started.") \
    KEYED(strSyntaxNoErrors, "No syntax errors were found.") \
    KEYED(strSyntaxNoErrorsNoWarnings, "No syntax errors or warnings were found.") \
    KEYED(strLanguageBrowseExe, "Select the program of this language") \
    KEYED(strLiveSyntaxCheck, "Live Syntax Check") \
    KEYED(strErrorOnLine, "error on line") \
    KEYED(strCseNotFound, "The HTML validator was not found.") \
    KEYED(strCseNotLoaded, "The HTML validator could not be loaded.") \
    KEYED(OutOfMem, "Can not perform the task while the computer is out of memory.\r\n\r\nPlease close some programs and then try again.") \
    KEYED(InvalidLine, "Invalid line number.") \
    KEYED(PreviewError, "The preview could not be shown.") \
    KEYED(RunError, "The program could not be run.") \
    KEYED(DocNotExist, "The document does not exist.") \
    KEYED(DLLNotFound, "The required file %s was not found.") \
    KEYED(strBlockSelConflict, "This command cannot be used with a column block selection.") \
    KEYED(strCollapseConflict, "This command cannot be used while code is collapsed. Expand all code first.") \
    KEYED(strPublishMustSave, "The file must be saved before it can be published.") \
    KEYED(strPublish, "Publish") \
    KEYED(FTPCanNotConnect, "Can not connect to the FTP server.") \
    KEYED(FTPConnectionFailed, "The FTP connection failed.") \
    KEYED(FileUploadFailed, "File upload failed.") \
    KEYED(FileUploadSuccess, "File uploaded successfully.") \
    KEYED(WhantAbortUpload, "Do you want to abort the upload?") \
    KEYED(Status_Connected, "Connected") \
    KEYED(Status_UploadSuccess, "Upload complete") \
    KEYED(Status_UploadFailed, "Upload failed") \
    KEYED(Bytes_Sent, "%s bytes out of %s transferred") \
    KEYED(Bytes_Recvd, "%s bytes out of %s received") \
    KEYED(Recvd, "Received") \
    KEYED(SaveChangesOnUpload, "The document has unsaved changes. Save them before uploading?") \
    KEYED(SaveOnUpload, "The document must be saved before it can be uploaded. Save it now?") \
    KEYED(strSelectProjectFolder, "Select the project folder:") \
    KEYED(strSelectProjectLibraryFolder, "Select a library folder of the project:") \
    KEYED(strProjectExists, "A project with this name already exists.") \
    KEYED(strProjectFolderInvalid, "The project folder is invalid or does not exist.") \
    KEYED(strNoProject, "No project") \
    KEYED(strNoProjectSelected, "No project is selected.") \
    KEYED(strNoProjectFile, "The file does not belong to the current project.") \
    KEYED(strNoProjectFiles, "The project has no files.") \
    KEYED(strNotPublished, "The file was not published.") \
    KEYED(strNoProjectFtp, "No FTP site is set for this project.") \
    KEYED(strTidyEnterTaskName, "Enter a name for the Tidy task:") \
    KEYED(strTidyTaskExists, "A Tidy task with this name already exists.") \
    KEYED(strTidyDeleteSettings, "Are you sure you want to delete the settings of this Tidy task?") \
    KEYED(strTidyNoDefaultTask, "There is no default Tidy task.") \
    KEYED(strCouldNotConnect, "Could not connect.") \
    KEYED(GetFailure, "The specified URL could not be opened.") \
    KEYED(InvalidHost, "Invalid host name.") \
    KEYED(AuthNeeded, "Authentication is required.") \
    KEYED(EnterPass, "Enter password:") \
    KEYED(EnterID, "Enter user name:") \
    KEYED(AuthOK, "Authentication succeeded.") \
    KEYED(HTTPOK, "Download complete") \
    KEYED(HTTPError, "HTTP Error - ") \
    KEYED(NoFnName, "Please enter a function name.") \
    KEYED(NoToolData, "Please enter the program of the tool.") \
    KEYED(NoToDel, "There is nothing to delete.") \
    KEYED(NoSelText, "Please select some text first.") \
    KEYED(strSearchFinished, "%s has finished searching the document(s).") \
    KEYED(strReplaceAllWarning, "This operation may potentially change many files on your disk.\r\n\r\nAre you sure you want to perform Replace All operation?") \
    KEYED(strSearchComplete, "Search string not found.") \
    KEYED(strReplaceComplete, "%d replacements were made.") \
    KEYED(strSearchReplaceAll, "Replace operation complete, %d replacements were made.") \
    KEYED(strTotalMatches, "Matches found:") \
    KEYED(strSearchFileChanged, "The file was changed; search results are not accurate.") \
    KEYED(strShortcutExists, "The specified key combination is already assigned to the command \"%s\".\r\n\r\nWould you like to reassign it?") \
    KEYED(strShortcutTakenBy, "The specified key combination is already assigned to the snippet \"%s\".\r\n\r\nPlease enter a different key combination.") \
    KEYED(strShortcutTakenBy2, "The specified key combination is already assigned to the command \"%s\".\r\n\r\nPlease enter a different key combination.") \
    KEYED(strValueInput, "Enter Value") \
    KEYED(NameLbl, "Name:") \
    KEYED(strRequestCancelled, "Request cancelled.") \
    KEYED(strServerResponseError, "Server response error.") \
    KEYED(strRequestError, "Request error.") \
    KEYED(strSwitchToFasterGPT, "Switch to GPT 5 mini for much faster and only a little bit less accurate results.") \
    KEYED(strAIPromptCheck, "Check the selected code for issues.") \
    KEYED(strAIPromptExplain, "Explain the selected code.") \
    KEYED(strAIPromptSimplify, "Simplify the selected code.") \
    KEYED(strAIPromptAddComments, "Add comments to the selected code.") \
    KEYED(strContinueConversation, "Continue conversation") \
    KEYED(strAddSourceCode, "Add files") \
    KEYED(strAbort, "Abort") \
    KEYED(strWaitingForResponse, "Waiting for response...") \
    KEYED(strConversationGettingLong, "The conversation is getting long. Start a new conversation to improve speed and reduce credit consumption.") \
    KEYED(strConversationVeryLong, "The conversation is very long. Every message now consumes a large amount of credits, and responses may become slower and less accurate. Use Summarize & Continue or start a new conversation.") \
    KEYED(strFiles, "files") \
    KEYED(strFile, "file") \
    KEYED(strCreateNewFile, "Create New File:") \
    KEYED(strUpdateFile, "Update File:") \
    KEYED(strCopy, "Copy") \
    KEYED(strInsert, "Insert") \
    KEYED(strDiff, "Diff") \
    KEYED(strOpen, "Open") \
    KEYED(strSummarizeContinue, "Summarize & Continue") \
    KEYED(strCurrentSelection, "Current selection") \
    KEYED(strReplaceWithThis, "Replace with this") \
    KEYED(strCurrentFileContent, "Current file content") \
    KEYED(strNewFileContent, "New file content") \
    KEYED(strDenyRequest, "Deny Request") \
    KEYED(strEnterReasonForDenying, "Enter reason for denying this request or tell AI what to do differently...") \
    KEYED(strRequestErrorCheckJSON, "Request error, please check if the JSON sent corresponds to the "   \
                                    "specifications:") \
    KEYED(strSendingFileContentToImproveContext, "Sending file content to improve context:") \
    KEYED(strPreparingToReceiveFileContent, "Preparing to receive file content...") \
    KEYED(strPreparingToReceiveFileChanges, "Preparing to receive file changes...") \
    KEYED(strGetIDEInfo, "Get IDE info") \
    KEYED(strSearchPHPSymbol, "Search PHP symbol \"%s\"") \
    KEYED(strAIWantsToSearchPHPSymbolsInvalidParams, "AI wants to search for PHP symbols but provided invalid parameters") \
    KEYED(strSearchForInFile, "Search for %s \"%s\" in file %s") \
    KEYED(strSearchForInSpecificFiles, "Search for %s \"%s\" in %d specific files") \
    KEYED(strSearchForInFiles, "Search for %s \"%s\" in files") \
    KEYED(strInDirectory, "in directory \"%s\"") \
    KEYED(strInDirectories, "in %d directories") \
    KEYED(strAIWantsToSearchContentInvalidParams, "AI wants to search for content but provided invalid parameters") \
    KEYED(strReadFile, "Read file %s") \
    KEYED(strReadFileLines1To, "Read file %s (lines 1-%d)") \
    KEYED(strReadFileLinesFromToEnd, "Read file %s (lines %d-end)") \
    KEYED(strReadFileLinesFromTo, "Read file %s (lines %d-%d)") \
    KEYED(strAIWantsToReadFileInvalidParams, "AI wants to read a file but provided invalid parameters") \
    KEYED(strGlob, "Glob \"%s\"") \
    KEYED(strGlobInDirectory, "Glob \"%s\" in directory \"%s\"") \
    KEYED(strAIWantsToFindFilesGlobInvalidParams, "AI wants to find files using glob pattern but provided invalid parameters") \
    KEYED(strListFilesWithRegex, "List %sfiles (%s) with regex filter \"%s\"") \
    KEYED(strListFiles, "List %sfiles (%s)") \
    KEYED(strListFilesWithRegexInDirectory, "List %sfiles (%s) with regex filter \"%s\" in directory \"%s\"") \
    KEYED(strListFilesInDirectory, "List %sfiles (%s) in directory \"%s\"") \
    KEYED(strAIWantsToWriteFileNoToolCallID, "AI wants to write a file but provided no tool call ID") \
    KEYED(strAIWantsToWriteFileInvalidParams, "AI wants to write a file but provided invalid parameters: ") \
    KEYED(strAIWantsToSearchPHPSymbol, "AI wants to search for PHP symbol \"%s\"") \
    KEYED(strAIWantsToSearchForInFile, "AI wants to search for %s \"%s\" in file %s") \
    KEYED(strAIWantsToSearchForInSpecificFiles, "AI wants to search for %s \"%s\" in %d specific files") \
    KEYED(strAIWantsToSearchForInFiles, "AI wants to search for %s \"%s\" in files") \
    KEYED(strAIWantsToReadEntireFile, "AI wants to read entire file %s") \
    KEYED(strAIWantsToReadFileBeginningToLine, "AI wants to read file %s (from beginning to line %d)") \
    KEYED(strAIWantsToReadFileFromLineToEnd, "AI wants to read file %s (from line %d to end)") \
    KEYED(strAIWantsToReadFileLines, "AI wants to read file %s (lines %d to %d, %d lines total)") \
    KEYED(strAIWantsToFindFilesGlobInRoot, "AI wants to find files matching glob pattern \"%s\" in project root") \
    KEYED(strAIWantsToFindFilesGlobInDirectory, "AI wants to find files matching glob pattern \"%s\" in directory \"%s\"") \
    KEYED(strAIWantsToListFilesWithRegexInRoot, "AI wants to list %sfiles matching pattern \"%s\" with regex filter \"%s\" in project root") \
    KEYED(strAIWantsToListFilesInRoot, "AI wants to list %sfiles matching pattern \"%s\" in project root") \
    KEYED(strAIWantsToListFilesWithRegexInDirectory, "AI wants to list %sfiles matching pattern \"%s\" with regex filter \"%s\" in directory \"%s\"") \
    KEYED(strAIWantsToListFilesInDirectory, "AI wants to list %sfiles matching pattern \"%s\" in directory \"%s\"") \
    KEYED(strAIWantsToExecuteFunction, "AI wants to execute function: %s") \
    KEYED(strAllow, "Allow") \
    KEYED(strDeny, "Deny") \
    KEYED(strDenyWithMessage, "Deny with message") \
    KEYED(strReceiveFileContent, "Receive File Content") \
    KEYED(strReceiveFileChanges, "Receive File Changes") \
    KEYED(strErrorReadingFile, "Error reading file \"%s\". The file may not exist or is not accessible.") \
    KEYED(strNoFilesFoundInDirectory, "No files found matching the specified criteria in directory \"%s\". The directory may not exist or is empty.") \
    KEYED(strUnknownFunction, "Unknown function: %s. This function is not supported.") \
    KEYED(strPreviouslyAttachedFile, "Previously attached file") \
    KEYED(strFilesAttachedDuringConversation, "Files that were attached during this conversation:") \
    KEYED(strAddedFiles, "Added files:") \
    KEYED(strIncludedFullContentOfFiles, "Included full content of %s:") \
    KEYED(strFilesWereAttached, "Files that were attached:") \
    KEYED(strTool, "Tool: %s (id: %s)") \
    KEYED(strToolResponseFor, "Tool response for %s (id: %s):") \
    KEYED(strSummarizingConversation, "Summarizing conversation...") \
    KEYED(strReason, "Reason:") \
    KEYED(strWritingFile, "Writing file:") \
    KEYED(strApplyingChangesTo, "Applying changes to:") \
    KEYED(strError, "Error:") \
    KEYED(strAlreadyExists, "already exists") \
    KEYED(strFileDoesNotExist, "does not exist") \
    KEYED(strFileNotInProject, "is not in the current project or working directory") \
    KEYED(strFileSuccessfullyWritten, "has been successfully written to disk") \
    KEYED(strFileSuccessfullyUpdated, "has been successfully updated") \
    KEYED(strFileSuccessfullyDeleted, "has been successfully deleted") \
    KEYED(strAllToolsDisabled, "All tools disabled") \
    KEYED(strToolsNotSupportedByEngine, "Tools not supported by this engine") \
    KEYED(strToolsPrefix, "Tools:") \
    KEYED(strToolRead, "Read") \
    KEYED(strToolWrite, "Write") \
    KEYED(strToolSearch, "Search") \
    KEYED(strToolBrowse, "Browse") \
    KEYED(strTaskStatusFinished, "Finished") \
    KEYED(strTaskStatusError, "Error") \
    KEYED(strTaskStatusSkipped, "Skipped") \
    KEYED(strTaskStatusStopped, "Stopped") \
    KEYED(strSendingSelection, "Sending the selection") \
    KEYED(strCommandExecutionError, "Error while executing the command") \
    KEYED(strSendingIDEInformation, "Sending IDE information") \
    KEYED(strPHPSymbolSearchError, "Error while searching PHP symbols") \
    KEYED(strSendingPHPSymbolSearchResults, "Sending PHP symbol search results") \
    KEYED(strSearchContentError, "Error while searching the content") \
    KEYED(strSendingContentSearchResults, "Sending content search results") \
    KEYED(strNoTextMatchesFoundFor, "No text matches found for") \
    KEYED(strSendingGlobError, "Error while finding files") \
    KEYED(strSendingGlobSearchResults, "Sending the files found") \
    KEYED(strNoFilesFoundMatchingPattern, "No files found matching pattern") \
    KEYED(strReadFileError, "Error while reading the file") \
    KEYED(strSendingFileContent, "Sending file content") \
    KEYED(strSendingDirectoryListing, "Sending directory listing") \
    KEYED(strFileContentError, "Error in the file content") \
    KEYED(strFileWriteError, "Error while writing the file") \
    KEYED(strDiffApplyError, "The changes could not be applied to the file") \
    KEYED(strErrorExecutingTool, "Error while executing the tool") \
    KEYED(strRequestDenied, "Request denied") \
    KEYED(strTaskStatusCancelled, "Cancelled") \
    KEYED(strRoundWaitingHeader, "AI is waiting for %d decision(s)") \
    KEYED(strRoundRunningHeader, "Running tools, %d of %d done") \
    KEYED(strRoundSendingResults, "Sending results to the AI...") \
    KEYED(strRoundReplyQueued, "Your reply is queued") \
    KEYED(strRoundAllowAll, "Allow all (%d)") \
    KEYED(strRoundDenyAll, "Deny all") \
    KEYED(strRoundCancel, "Cancel") \
    KEYED(strRoundReply, "Reply...") \
    KEYED(strRoundStop, "Stop") \
    KEYED(strRoundStopping, "Stopping...") \
    KEYED(strRoundExecuting, "Executing...") \
    KEYED(strRoundDeniedReplied, "Denied, you replied instead") \
    KEYED(strRoundErrorInvalidParams, "Error, invalid parameters") \
    KEYED(strRoundStoppedPartial, "Stopped, partial result") \
    KEYED(strRoundOfDone, "%d of %d done") \
    KEYED(strRoundPreviewContent, "Preview content") \
    KEYED(strRoundShowChanges, "Show changes") \
    KEYED(strRoundHide, "Hide") \
    KEYED(strRoundSelected, "Selected:") \
    KEYED(strRoundUnresolved, "Session ended before the requests were answered") \
    KEYED(strCannotCompressDuringRound, "Finish or abort the pending tool requests before summarizing the conversation.") \
    KEYED(strRoundVisionFilesNotSent, "Images and PDFs cannot be attached while tool requests are pending. Add them again after the AI has answered.") \
    KEYED(strRoundAddFilesStopTools, "Tool requests are still in progress and images or PDFs cannot be added until they finish. Stop the pending tool requests and send the files now?") \
    KEYED(strAIEnterPrompt, "Enter your prompt...") \
    KEYED(strAIModelDescriptions, "Claude Fable=Most capable model for complex tasks|Claude Opus thinking=Deep reasoning for hard problems|Claude Sonnet thinking=Balanced reasoning and speed|Claude Haiku=Fast answers for simple tasks|OpenAI GPT Astra=Most capable model for complex tasks|OpenAI GPT Sol=Strong reasoning|OpenAI GPT Terra=Balanced quality and speed|OpenAI GPT Luna=Fast and economical|Google Gemini 3 Pro=Capable model with a large context|Google Gemini 3 Flash=Fast model with a large context") \
    KEYED(strAIOpenFileExpected, "AI functionality expects a file to work with, but there are no open files.") \
    KEYED(strInvalidLoginCredentials, "Invalid login credentials.") \
    KEYED(strInvalidCredentials, "Invalid credentials.") \
    KEYED(strYourEmailNotVerified, "Your email address has not been verified. Please check your inbox for the verification email to complete your registration.") \
    KEYED(strConnectionError, "Connection error.") \
    KEYED(strRegistrationAlmostComplete, "Registration Almost Complete! Please check your email to verify your account and finalize the process.") \
    KEYED(strPleaseEnterEmailAndPassword, "Please enter your email address and password.") \
    KEYED(strToUseAIYouNeedAccount, "To use the AI assistant you need an account. Please log in or create one.") \
    KEYED(strAccountNotLoggedIn, "Not logged in") \
    KEYED(strAccountLoggedIn, "Logged in as %s") \
    KEYED(strAccountLoggingIn, "Logging in...") \
    KEYED(strAccountLoggingOut, "Logging out...") \
    KEYED(strAccountCreatingAccount, "Creating account...") \
    KEYED(strASPVarTitle, "ASP Variable") \
    KEYED(strSSIVarTitle, "SSI Variable") \
    KEYED(strPHPVarTitle, "PHP Variable") \
    KEYED(CaptSaveEnvironment, "Save Environment Layout") \
    KEYED(LabelEnvironmentName, "The name of the environment layout:") \
    KEYED(FNJS, "JavaScript Function") \
    KEYED(FNVB, "VBScript Function") \
    KEYED(FNName, "Function name:") \
    KEYED(FindCapt, "Find") \
    KEYED(ReplaceCapt, "Replace") \
    KEYED(strFindInFiles, "Find in Files") \
    KEYED(strReplaceInFiles, "Replace in Files") \
    KEYED(strFind, "Find") \
    KEYED(strReplace, "Replace") \
    KEYED(strBtnMultiLine, "Multi-line") \
    KEYED(strBtnSingleLine, "Single line") \
    KEYED(strRegExInvalid, "The regular expression you entered is incomplete or erroneous.") \
    KEYED(strSavedSearch, "Saved Search") \
    KEYED(strSavedSearchName, "Name the Saved Search:") \
    KEYED(strSavedPrompt, "Saved Prompt") \
    KEYED(strSavedPromptName, "Name the Saved Prompt:") \
    KEYED(StrReplaceRule, "Replace Rule") \
    KEYED(StrLbReplace, "Replace:") \
    KEYED(StrLbWith, "With:") \
    KEYED(StrWebTitle, "Web Site") \
    KEYED(StrWebName, "Name:") \
    KEYED(StrWebValue, "Address:") \
    KEYED(strFtpEnterValidName, "Please specify a valid filename.") \
    KEYED(strDeleteFile, "Are you sure you want to delete the file %s?") \
    KEYED(strFtpConnSettings, "Connection Settings") \
    KEYED(strFtpQuickConnect, "Quick Connect") \
    KEYED(strFtpDirectory, "&Directory:") \
    KEYED(strFtpOk, "OK") \
    KEYED(strFtpOpen, "Open") \
    KEYED(strFtpSave, "Save") \
    KEYED(strFtpConnect, "Connect") \
    KEYED(strFtpNoSelection, "Nothing is selected. Would you like to use the current directory %s?") \
    KEYED(strFtpNoDirectory, "FTP directory %s does not exist. Please create it and try again.") \
    KEYED(strFtpPublish, "Publish to FTP") \
    KEYED(strFtpUnknownSite, "The project FTP directory has not been specified or does not exist. Please specify a valid FTP directory.") \
    KEYED(strQuick, "Quick") \
    KEYED(strFtpProjectsFTP, "Current Project's FTP") \
    KEYED(strUpdateCheckFailed, "Could not check for a new version.") \
    KEYED(strNoUpdatesAvail, "You are already using the latest version.") \
    KEYED(strEnterMacroName, "Enter a name for the macro:") \
    KEYED(strMacroName, "Macro name") \
    KEYED(strMacro, "Macro") \
    KEYED(strDeleteMacro, "Are you sure you want to delete the macro \"%s\"?") \
    KEYED(strMacroExists, "A macro with this name already exists.") \
    KEYED(strMacroRecording, "Macro recording in progress...") \
    KEYED(strWebSite, "Web Site") \
    KEYED(strBtnBack, "< &Back") \
    KEYED(strBtnNext, "&Next >") \
    KEYED(strBtnFinish, "&Finish") \
    KEYED(strHTMLTags, "HTML Tags") \
    KEYED(strTagParams, "Tag Parameters") \
    KEYED(captFinish, "Finish") \
    KEYED(strSave, "Save") \
    KEYED(strSaveDocAs, "Save %s As") \
    KEYED(strClose, "Close") \
    KEYED(strCancel, "Cancel") \
    KEYED(Modif, "Modified") \
    KEYED(Document, "Untitled") \
    KEYED(strLoading, "Loading") \
    KEYED(Integ, "Please enter a valid number.") \
    KEYED(NoMultiple, "Multiple choices are already selected. Please choose a single initial selection before turning off multiple selections.") \
    KEYED(NoImage, "Please specify an image.") \
    KEYED(NoChoiceVal, "Please specify Choice field value.") \
    KEYED(NoLink, "Please select a URL or Target.") \
    KEYED(NoBase, "Please specify the base address.") \
    KEYED(NoItem, "Please add at least one item.") \
    KEYED(CheckBox, "Checkbox") \
    KEYED(RadioButton, "Radio button") \
    KEYED(CheckedCapt, "&Checked") \
    KEYED(SelectedCapt, "&Selected") \
    FIXED(txtDefault, "Default") \
    FIXED(txtDisableAutoReplace, "&Disable Auto Replace") \
    FIXED(txtOpenManyDocuments, "You are about to open %d documents at once. This may take a while. Are you sure you want to continue?") \
    FIXED(txtPluginInstallError, "Error while trying to install plugin.") \
    FIXED(txtPluginRefused, "Plugin refused to install.") \
    FIXED(txtPluginInvalid, "File %s does not contain valid plugin.") \
    FIXED(txtPluginAlreadyInstalled, "Installation failed: plugin \"%s\" is already installed.") \
    FIXED(txtPluginOlderVersion, "Plugin \"%s\" has older version installed.\n\rWould you like to update it?") \
    FIXED(txtPluginDisableConfirm, "Are you sure you want to disable plugin \"%s\"?") \
    FIXED(txtPluginUninstallConfirm, "Are you sure you want to uninstall and remove plugin \"%s\"?\r\nAll plugin scripts and files will be deleted.") \
    FIXED(txtPhpSyntaxCheckTurnOff, "It appears the PHP Syntax Checker fails to load correctly, and possibly shows warning messages.\r\nWe suggest turning off the Silent Syntax Check now.\r\n\r\nWould you like to turn the PHP Silent Syntax Check Feature off now?") \
    FIXED(txtPhpSyntaxCheckConfigure, "It appears the PHP Syntax Checker fails to load correctly itself, and possibly gives warning messages to screen.\r\nPlease refer to PHP web server manuall to learn how to configure PHP correctly.") \
    FIXED(txtFormatError, "Error found during formatting:") \
    FIXED(txtNoEmbeddedJavaScript, "There are no embeded JavaScript code blocks in current file.") \
    FIXED(txtLayoutNeedsTabs, "Layout options can be only used if multiple tabs are open.") \
    FIXED(txtEdgeLaunchFailed, "Launching Edge browser failed.") \
    FIXED(txtToolNeedsOpenFile, "Can not launch external tool, because this tool expects a file as a parameter, but there are no open files.") \
    FIXED(txtFtpTransferInProgress, "Another FTP transfer is in progress. Only one FTP transfer is supported at a time.") \
    FIXED(txtFtpCannotClose, "Can not close while FTP transfer is in progress.") \
    FIXED(txtMacroKeyTaken, "The specified key combination is already assigned to the macro \"%s\".\r\n\r\nPlease enter a different key combination.") \
    FIXED(txtDarkPrintColorless, "You have dark color scheme enabled. To save printer ink, color printing will be disabled.\r\nDo you want to continue and print in colorless mode?") \
    FIXED(txtAIEngineNames, "Claude Fable\r\nClaude Opus thinking\r\nClaude Sonnet thinking\r\nClaude Haiku\r\nOpenAI GPT Astra\r\nOpenAI GPT Sol\r\nOpenAI GPT Terra\r\nOpenAI GPT Luna\r\nGoogle Gemini 3 Pro\r\nGoogle Gemini 3 Flash") \
    FIXED(txtFilesSearched, "files searched") \
    FIXED(txtMatchesFoundIn, "matches found in") \
    FIXED(txtMatches, "matches") \
    FIXED(txtFilesExcluded, "files excluded by filters") \
    FIXED(txtWordWrapOffLongLine, "Word wrap was turned off for this file because it contains a very long line.") \
    FIXED(txtRefresh, "Refresh") \
    FIXED(txtStop, "Stop")

// Keyed and fixed entries are defined alike. For example, KEYED(strTab1, "Code Editor") becomes
// QString strTab1 = QStringLiteral("Code Editor"). An entry written as two adjacent literals is
// joined into one string. Because every variable name is defined here, two entries with the same
// name cannot both compile, so keys are unique, while English texts such as "General" may repeat
// under different names.
#define VELLUMO_DEFINE_TEXT(var, english) QString var = QStringLiteral(english);
VELLUMO_INTERFACE_TEXTS(VELLUMO_DEFINE_TEXT, VELLUMO_DEFINE_TEXT)
#undef VELLUMO_DEFINE_TEXT

namespace {

// #var turns the variable's name into the key, and the empty u"" prefix makes both the key and the
// English text UTF-16 literals. For example, the strTab1 entry gives {u"strTab1", &strTab1, u"Code
// Editor"}.
#define VELLUMO_KEYED_ROW(var, english) {u"" #var, &var, u"" english},
// A null key marks the row as fixed; ApplyInterfaceLanguage looks nothing up for it.
#define VELLUMO_FIXED_ROW(var, english) {nullptr, &var, u"" english},
// The rows follow the list's order, the same order in which the variables are defined above.
const TInterfaceText kInterfaceTexts[] = {VELLUMO_INTERFACE_TEXTS(VELLUMO_KEYED_ROW, VELLUMO_FIXED_ROW)};
#undef VELLUMO_KEYED_ROW
#undef VELLUMO_FIXED_ROW

// This is computed at compile time from the table itself, so it follows any entry added to or
// removed from the list.
constexpr int kInterfaceTextCount = int(sizeof(kInterfaceTexts) / sizeof(kInterfaceTexts[0]));

// The text of Key in Language, else in the default language; empty when neither has one.
QString GetTextOrDefault(const TMemDataFile &File, const QString &Language, const QString &Key)
{
    // The stored text is unescaped before use. An entry that is missing and one that is present
    // but empty both give an empty string here, so neither can be told apart from the other.
    QString text = UnescapeListValue(File.ReadString(Language, Key, QString()));
    // When Language is the default language, whatever its letter case, the second lookup is
    // skipped. An empty result from both lookups makes the caller use English, so a deliberately
    // empty translation still shows the English text.
    if (text.isEmpty() && Language.compare(DefaultLanguageName, Qt::CaseInsensitive) != 0)
        text = UnescapeListValue(File.ReadString(DefaultLanguageName, Key, QString()));
    return text;
}

} // namespace

// Callers walk the rows with InterfaceTextCount. Each row gives the key (null for a fixed text),
// the English text and the variable to read or write. The table lives for the whole program.
const TInterfaceText *InterfaceTextTable() { return kInterfaceTexts; }

int InterfaceTextCount() { return kInterfaceTextCount; }

void ResetInterfaceTexts()
{
    // Each variable is assigned a fresh QString from its English text. Copies of a text taken
    // earlier keep the old value, so code must read the variables again after a reset or a
    // language change.
    for (const TInterfaceText &t : kInterfaceTexts)
        *t.Variable = QString::fromUtf16(t.English);
}

bool ApplyInterfaceLanguage(const QString &Language, const QString &FileName)
{
    // A missing file, or a path that names a folder, puts everything back to English instead of
    // leaving the previous language's texts in place.
    if (!QFileInfo(FileName).isFile()) {
        ResetInterfaceTexts();
        return false;
    }
    try {
        // Reading the file, or any lookup in it, may throw EDataFileError. The catch below handles
        // both.
        const TMemDataFile file(FileName, QStringConverter::Utf8);
        for (const TInterfaceText &t : kInterfaceTexts) {
            // Text stays empty for fixed rows, so the line below gives them their English text;
            // this also undoes any value they were given before.
            QString text;
            // For example, the strTab1 row looks up "strTab1" in Language, then in the default
            // language, and falls back to "Code Editor".
            if (t.Key)
                text = GetTextOrDefault(file, Language, QString::fromUtf16(t.Key));
            *t.Variable = text.isEmpty() ? QString::fromUtf16(t.English) : text;
        }
    } catch (const EDataFileError &) {
        // Rows already set in this pass are reset too, so a file that fails partway leaves no mix
        // of two languages.
        ResetInterfaceTexts();
        return false;
    }
    // True means only that the file was read without error. A file lacking every key still returns
    // true and leaves every text in English.
    return true;
}
