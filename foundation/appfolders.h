#pragma once
// The program's folders and portable mode, decided once at start-up before
// any setting is read, and the path and shell helpers that go with them: the
// installation identifier, the product's web links, paths stored in portable
// form, folder mappings to web addresses, the backup sub-folder of a
// document, the trash, and the online help and references.
//
// Folder values end with "/". The program folder is the folder holding the
// program's "data" folder (ProgramDataFolder()); IsPortable is set when
// "settings/settings.dat" lies in it, and the user's data then lives beside
// the program; otherwise it lives in $XDG_DATA_HOME/Harrowmere/Vellumo.
#include <QString>
#include <QStringList>

#include <functional>

// ---- Folders ----

// The program folder, with a trailing "/": the parent of ProgramDataFolder().
QString GetProgramFolder();
// The folder where user data lives: the program folder when portable,
// otherwise $XDG_DATA_HOME/Harrowmere/Vellumo/.
QString GetBaseFolder();
// Where crash-recovery copies go: $XDG_STATE_HOME/Harrowmere/Vellumo/ZURuvarori/
// (default ~/.local/state), which survives a reboot.
QString GetRecoveryFolder();

// Called by InitAppFolders with LogsFolder + "library.log" when the
// "-loglibrary" switch is given and the code-index scanner exists (has
// installed this hook).
extern std::function<void(const QString &LogFile)> CodeIndexLogFileHook;

// Sets LayoutsFolder, SettingsFolder, PluginsFolder, PluginsToInstallFolder,
// TemplatesFolder, PhpDebuggerFolder and LogsFolder from IsPortable, and
// creates the settings folder, its "snippets" sub-folder and the layouts
// folder; the logs folder too under "-loglibrary" or "-ftplog". A folder that
// cannot be created is not reported.
void InitAppFolders();

// The start-up sequence: LoadProductLinks; IsPortable := the program folder
// holds "settings/settings.dat"; InitAppFolders; the settings store's folder
// := SettingsFolder; outside portable mode, when that folder holds
// "settings.dat", ImportRun := its import marker. The marker stays in the
// file until the import run has saved its settings (FinalizeSettingsStore),
// so a run that dies during the import imports again.
void InitAppFoldersAndStore();

// ---- Product links ----

extern QString strURLGeneral;
extern QString strURLSupport;
extern QString strURLForum;
extern QString strURLCompany;
extern QString strURLHelp;
extern QString strURLTwitter;
// When "product.dat" exists in the data folder, each link is read from its
// section "URL" (keys "strURLGeneral" ... "strURLTwitter"), keeping the
// current value for a missing key.
void LoadProductLinks();

// ---- Installation identifier ----

// Two random 8-digit upper-case hexadecimal numbers joined by ".", created
// once and kept as "Ident" in "\Software\Dorwen Harrowmere\Common\General";
// cached after the first call. Never raises; empty when the store fails.
QString GetInstallationIdent();
// Forgets the cached identifier (the store keeps it).
void ClearInstallationIdentCache();

// ---- Portable paths ----

// The mount root of the program folder (QStorageInfo), without a trailing
// "/" unless it is "/" itself. SetProgramMountRoot overrides it (empty: ask
// the system again).
QString ProgramMountRoot();
void SetProgramMountRoot(const QString &Root);

// In portable mode, a path below the program folder's mount root (when that
// root is not "/") is stored as "%SELF%:" followed by the rest of the path
// ("/media/stick/site/a.html" on a stick mounted at /media/stick becomes
// "%SELF%:/site/a.html"), so the settings keep working when the stick is
// mounted elsewhere. Any other path comes back unchanged. Paths compare with
// regard to case.
QString EncodePortablePath(const QString &Path);
// A path of the form "%SELF%:/rest" becomes the current mount root followed by
// "/rest", in portable and in registry mode alike (settings taken over from a
// portable copy keep pointing at that copy's drive). Anything else, including
// a "%SELF%" not followed by ":/", comes back unchanged.
QString DecodePortablePath(const QString &Path);
// The one-path operation on every line, or with Values on the part after the
// first "=" of every line.
void EncodePortablePathsInList(QStringList &List, bool Values);
void DecodePortablePathsInList(QStringList &List, bool Values);
// Every line is "name=" followed by a comma text of title, program and
// parameters; the operation applies to the program, and the value is rebuilt
// as a comma text (fields with blanks, commas or quotes quoted).
void EncodeProgramToolPaths(QStringList &List);
void DecodeProgramToolPaths(QStringList &List);

// ---- Paths and URLs ----

// The name=value lines of the folder mappings: a local folder and the web
// address prefix that replaces it.
extern QStringList FolderMappings;

// Path relative to the folder of the active document, "/" separators; Path
// itself (with "/") when no document is active.
QString MakeDocumentRelativePath(const QString &Path);
// Path with the last matching folder mapping applied (a later matching line
// overrides an earlier one) and its "\" turned into "/"; a remote "FTP::"
// location has its "|" turned into "/" first. A local folder matches with
// regard to case, a remote location without. An unmapped path comes back
// unchanged, character for character.
QString MapFileToUrl(const QString &Path);
// The relative folder (ending with "/") below a backup or recovery folder
// that holds the copies of the file Path: its folder without the leading "/"
// ("/home/u/site/a.html" gives "home/u/site/"), or for a remote location
// "ftp." + site + its remote folder ("FTP::site|/www/a.html" gives
// "ftp.site/www/"). "." and ".." steps are resolved inside the result and can
// climb no higher than its start (a remote one no higher than its site), so
// no path leads out of the folder it is placed below. Empty for a local file
// in "/".
QString BackupSubfolderForFile(const QString &Path);
// Moves the file to the user's trash; false when it does not exist or the
// move fails.
bool RecycleFile(const QString &Path);

// ---- Help and references ----

// There is no compiled help here: opens the online help's search for Keyword.
void ShowHtmlHelpKeyword(const QString &HelpFile, const QString &Keyword);
// Open a web reference page in the browser: an HTML element (the element
// index when Tag is empty), a CSS property (the property index when empty),
// a Sass function.
void OpenHtmlElementReference(const QString &Tag);
void OpenCssPropertyReference(const QString &Property);
void OpenSassFunctionReference(const QString &Name);

// Appends Name, "=", Value and ";" to S.
void AppendNameValuePair(QString &S, const QString &Name, const QString &Value);
