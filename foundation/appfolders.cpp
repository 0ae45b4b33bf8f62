/*
 * Works out the program's folders at start-up and supplies path helpers built on them.
 * InitAppFoldersAndStore is the entry point: it loads the product links, sets IsPortable by
 * checking for a settings file in the program folder, and only then fills the folder globals
 * through InitAppFolders, because GetBaseFolder reads IsPortable. Portable-path encoding rewrites
 * paths under the program's mount root into a "%SELF%:" form and back, and the list helpers apply
 * it to whole lines or to the values after "=". The remaining functions derive backup sub-folders,
 * map local paths to web addresses, cache an installation identifier in the settings store and
 * open help pages.
 */
#include "appfolders.h"

#include "commatext.h"
#include "constants.h"
#include "datafile.h"
#include "paths.h"
#include "programfolder.h"
#include "services.h"
#include "settingsstore.h"
#include "sysprocs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStorageInfo>
#include <QUrl>

// Built-in product links; LoadProductLinks may overwrite each of them from a data file.
QString strURLGeneral = QStringLiteral("https://vellumo.example/");
QString strURLSupport = QStringLiteral("https://vellumo.example/support/");
QString strURLForum = QStringLiteral("https://vellumo.example/forum/");
QString strURLCompany = QStringLiteral("https://harrowmere.example/");
QString strURLHelp = OnlineHelpBase;
QString strURLTwitter = QStringLiteral("https://social.example/vellumo");

// Empty until something fills it; MapFileToUrl walks it on every call.
QStringList FolderMappings;
// Empty unless installed; InitAppFolders checks it before calling it.
std::function<void(const QString &)> CodeIndexLogFileHook;

namespace {

// Written by EncodePortablePath and recognised by DecodePortablePath; its length decides where the
// rest of the path starts.
const QString SelfMarker = QStringLiteral("%SELF%:");
// The store key under which GetInstallationIdent keeps its value.
const QString IdentKey = QStringLiteral("\\Software\\Dorwen Harrowmere\\Common\\General");

// Empty means not read yet: GetInstallationIdent fills it and ClearInstallationIdentCache empties
// it.
QString CachedIdent;
// Set by SetProgramMountRoot; while it is empty, ProgramMountRoot asks QStorageInfo.
QString MountRootOverride;

// Compares each argument after the program name (index 0 is skipped) with Switch, ignoring case.
// Returns false when no QCoreApplication exists yet, because arguments() needs one.
bool HasSwitch(const QString &Switch)
{
    if (!QCoreApplication::instance())
        return false;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i)
        if (args[i].compare(Switch, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// With Values false, Op replaces the whole line. With Values true, only the text after the first
// "=" goes through Op, and lines without "=" are left alone; for "Dir=/a/b", Op gets "/a/b" and
// "Dir=" is kept in front.
void ApplyToList(QStringList &List, bool Values, QString (*Op)(const QString &))
{
    for (QString &line : List) {
        if (!Values) {
            line = Op(line);
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0)
            line = line.left(eq + 1) + Op(line.mid(eq + 1));
    }
}

// Only the second comma-text field, the program, goes through Op; the title and parameters are
// copied as read. Lines without "=" are skipped.
void ApplyToToolPaths(QStringList &List, QString (*Op)(const QString &))
{
    for (QString &line : List) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString value = line.mid(eq + 1);
        const QStringList fields = {GetCommaTextField(value, 0), Op(GetCommaTextField(value, 1)), GetCommaTextField(value, 2)};
        line = line.left(eq + 1) + MakeCommaText(fields);
    }
}

// The path made of Steps with "." and empty steps dropped and each ".."
// removing the step before it; a ".." with nothing before it is dropped, so
// the result never climbs above its start.
QString ResolveSteps(const QStringList &Steps)
{
    QStringList kept;
    for (const QString &s : Steps) {
        if (s.isEmpty() || s == QLatin1String("."))
            continue;
        // A ".." pops the last kept step or, with nothing kept, is dropped. For example,
        // {"a","..","..","b",".","c"} keeps "a", pops it, drops the second "..", then skips "."
        // and gives "b/c".
        if (s == QLatin1String("..")) {
            if (!kept.isEmpty())
                kept.removeLast();
            continue;
        }
        kept << s;
    }
    return kept.join(u'/');
}

} // namespace

QString GetProgramFolder()
{
    // absolutePath of the data folder is the folder that contains it, so the result is the data
    // folder's parent with a trailing "/".
    return IncludeTrailingSlash(QFileInfo(ProgramDataFolder()).absolutePath());
}

QString GetBaseFolder()
{
    // Portable mode, and a GetWindowsVersionClass below 5, keep user data in the program folder;
    // otherwise it goes below the user's application-data folder.
    if (IsPortable || GetWindowsVersionClass() < 5)
        return GetProgramFolder();
    return IncludeTrailingSlash(GetSpecialFolderPath(CSIDL_APPDATA)) + QStringLiteral("Harrowmere/Vellumo/");
}

QString GetRecoveryFolder()
{
    // An empty or relative XDG_STATE_HOME is ignored, as the XDG base-directory rules accept only
    // absolute paths, and ~/.local/state is used instead.
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return IncludeTrailingSlash(state) + QStringLiteral("Harrowmere/Vellumo/ZURuvarori/");
}

void InitAppFolders()
{
    // Reads IsPortable through GetBaseFolder, so it must run after IsPortable has been decided, as
    // InitAppFoldersAndStore arranges.
    const QString base = GetBaseFolder();
    // The shared base folder is the base folder on this system.
    const QString shared = base;
    LayoutsFolder = base + QStringLiteral("layouts/14.0/");
    SettingsFolder = base + QStringLiteral("settings/");
    PluginsFolder = base + QStringLiteral("plugins/");
    PluginsToInstallFolder = base + QStringLiteral("plugins_to_install/");
    TemplatesFolder = base + QStringLiteral("templates/");
    PhpDebuggerFolder = shared + QStringLiteral("phpxdebug/php7425/");
    LogsFolder = base + QStringLiteral("logs/");

    // Only the settings, snippets and layouts folders are created here; the other folders are only
    // assigned. Results of ForceDirectoryPath are not checked.
    ForceDirectoryPath(SettingsFolder);
    ForceDirectoryPath(SettingsFolder + QStringLiteral("snippets/"));
    ForceDirectoryPath(LayoutsFolder);
    // The logs folder is created before the hook runs, so the hook can open its file there.
    // Without a hook, the switch creates nothing.
    if (HasSwitch(QStringLiteral("-loglibrary")) && CodeIndexLogFileHook) {
        ForceDirectoryPath(LogsFolder);
        CodeIndexLogFileHook(LogsFolder + QStringLiteral("library.log"));
    }
    if (HasSwitch(QStringLiteral("-ftplog")))
        ForceDirectoryPath(LogsFolder);
}

void InitAppFoldersAndStore()
{
    LoadProductLinks();
    // Portable exactly when settings/settings.dat is a file in the program folder. This must be
    // decided before InitAppFolders, which reads it through GetBaseFolder.
    IsPortable = QFileInfo(GetProgramFolder() + QStringLiteral("settings/settings.dat")).isFile();
    InitAppFolders();
    SettingsFileFolder = SettingsFolder;
    ImportRun = false;
    // In portable mode the import marker is never read, so ImportRun stays false.
    if (!IsPortable && QFileInfo::exists(SettingsFilePath()))
        ImportRun = ReadSettingsImportMarker();
}

void LoadProductLinks()
{
    const QString path = ProgramDataFolder() + QStringLiteral("/product.dat");
    // A missing product.dat keeps the built-in links.
    if (!QFileInfo(path).isFile())
        return;
    try {
        const TMemDataFile file(path);
        const QString section = QStringLiteral("URL");
        // Each read passes the current link as its default, so a missing key keeps it.
        strURLGeneral = file.ReadString(section, QStringLiteral("strURLGeneral"), strURLGeneral);
        strURLSupport = file.ReadString(section, QStringLiteral("strURLSupport"), strURLSupport);
        strURLForum = file.ReadString(section, QStringLiteral("strURLForum"), strURLForum);
        strURLCompany = file.ReadString(section, QStringLiteral("strURLCompany"), strURLCompany);
        strURLHelp = file.ReadString(section, QStringLiteral("strURLHelp"), strURLHelp);
        strURLTwitter = file.ReadString(section, QStringLiteral("strURLTwitter"), strURLTwitter);
    } catch (const std::exception &) {
        // An unreadable file leaves the built-in links.
    }
}

QString GetInstallationIdent()
{
    // Only a non-empty cache returns at once, so an empty identifier left by a failed store is
    // tried again on the next call.
    if (!CachedIdent.isEmpty())
        return CachedIdent;
    try {
        // Uses the same store choice (IsPortable || ImportRun) as the settings readers.
        TRegistryAPI reg(IsPortable || ImportRun);
        reg.SetRootKey(HKEY_CURRENT_USER);
        // When the key cannot be opened, the cache stays empty and an empty string is returned.
        if (reg.OpenKey(IdentKey, true)) {
            if (reg.ValueExists(QStringLiteral("Ident"))) {
                CachedIdent = reg.ReadString(QStringLiteral("Ident"));
            } else {
                auto *rng = QRandomGenerator::global();
                const auto part = [rng] {
                    // bounded(2147483647u) yields a number in 0..2147483646, formatted as
                    // hexadecimal padded with zeros to 8 digits and upper-cased; 26 gives
                    // "0000001A".
                    return QStringLiteral("%1").arg(rng->bounded(2147483647u), 8, 16, QLatin1Char('0')).toUpper();
                };
                // Two parts joined by ".", such as "0000001A.00FF0000". The result is written back
                // so later runs read the same value instead of making a new one.
                CachedIdent = part() + u'.' + part();
                reg.WriteString(QStringLiteral("Ident"), CachedIdent);
            }
        }
    } catch (const std::exception &) {
        // The store failed: the identifier stays as it is.
    }
    return CachedIdent;
}

void ClearInstallationIdentCache()
{
    CachedIdent.clear();
}

QString ProgramMountRoot()
{
    if (!MountRootOverride.isEmpty())
        return MountRootOverride;
    QString root = QStorageInfo(GetProgramFolder()).rootPath();
    // rootPath can be empty when QStorageInfo cannot resolve the folder; "/" is used then.
    if (root.isEmpty())
        root = QStringLiteral("/");
    // The trailing slash is removed except from the one-character root: "/media/stick/" becomes
    // "/media/stick", and "/" stays "/".
    return root.size() > 1 ? ExcludeTrailingSlash(root) : root;
}

void SetProgramMountRoot(const QString &Root)
{
    // Same normalisation as ProgramMountRoot; an empty Root clears the override.
    MountRootOverride = Root.size() > 1 ? ExcludeTrailingSlash(Root) : Root;
}

QString EncodePortablePath(const QString &Path)
{
    if (!IsPortable)
        return Path;
    const QString root = ProgramMountRoot();
    // Root "/" is never encoded, since every path would match it. Requiring root + "/" stops
    // "/mnt/u2/x" from matching the root "/mnt/u".
    if (root == QLatin1String("/") || !Path.startsWith(root + u'/'))
        return Path;
    // The root is cut off and the marker put in its place; with root "/mnt/u", "/mnt/u/x" becomes
    // "%SELF%:/x".
    return SelfMarker + Path.mid(root.size());
}

QString DecodePortablePath(const QString &Path)
{
    if (!Path.startsWith(SelfMarker))
        return Path;
    const QString rest = Path.mid(SelfMarker.size());
    // Only an empty rest or one starting with "/" is decoded, so "%SELF%:abc" comes back
    // unchanged.
    if (!rest.isEmpty() && !rest.startsWith(u'/'))
        return Path;
    const QString root = ProgramMountRoot();
    // With root "/", "%SELF%:/x" becomes "/x" and a bare "%SELF%:" becomes "/", with no doubled
    // slash.
    if (root == QLatin1String("/"))
        return rest.isEmpty() ? root : rest;
    return root + rest;
}

void EncodePortablePathsInList(QStringList &List, bool Values)
{
    ApplyToList(List, Values, &EncodePortablePath);
}

void DecodePortablePathsInList(QStringList &List, bool Values)
{
    ApplyToList(List, Values, &DecodePortablePath);
}

void EncodeProgramToolPaths(QStringList &List)
{
    ApplyToToolPaths(List, &EncodePortablePath);
}

void DecodeProgramToolPaths(QStringList &List)
{
    ApplyToToolPaths(List, &DecodePortablePath);
}

QString MakeDocumentRelativePath(const QString &Path)
{
    const QString document = GetActiveDocumentFileName();
    // With no active document, only the separators are converted.
    if (document.isEmpty())
        return BackslashesToSlashes(Path);
    return BackslashesToSlashes(RelativeUrlPath(document, Path));
}

QString MapFileToUrl(const QString &Path)
{
    QString result = Path;
    QString work = Path;
    // A remote location starts with "ftp" in any case; its "|" separator becomes "/" so that
    // mapping names can match it.
    const bool remote = Path.startsWith(QLatin1String("ftp"), Qt::CaseInsensitive);
    if (remote)
        work.replace(u'|', u'/');
    const Qt::CaseSensitivity cs = remote ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // Every line is tried and a later match overwrites an earlier one. Each match starts again
    // from work, not from the previous result, and a line without "=" maps to an empty prefix.
    for (const QString &line : FolderMappings) {
        const qsizetype eq = line.indexOf(u'=');
        const QString name = eq < 0 ? line : line.left(eq);
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        if (name.isEmpty() || !work.startsWith(name, cs))
            continue;
        // The matched name is swapped for the value; the mapping "/srv/site=web" turns
        // "/srv/site/a.html" into "web/a.html".
        result = value + work.mid(name.size());
        result.replace(u'\\', u'/');
    }
    // When nothing matches, the result is Path itself, not work, so a remote path keeps its "|".
    return result;
}

QString BackupSubfolderForFile(const QString &Path)
{
    if (IsRemotePath(Path)) {
        // "ftp." and the site name make one folder ("/" in a site name would
        // open sub-folders); the remote folder lies below it, and ".." steps
        // cannot climb out of it.
        const QString rest = Path.mid(5);
        const qsizetype bar = rest.indexOf(u'|');
        QString site = bar < 0 ? rest : rest.left(bar);
        // A "/" in the site name becomes "_", so the site stays one folder level.
        site.replace(u'/', u'_');
        QString folder = QStringLiteral("ftp.") + site + u'/';
        if (bar >= 0) {
            const QString remote = rest.mid(bar + 1);
            const qsizetype slash = remote.lastIndexOf(u'/');
            // Only the part before the last "/" is resolved, and the file name is dropped. The
            // remote "/www/../../a/b.html" resolves "", "www", "..", "..", "a" to "a" and gives
            // "ftp.site/a/".
            const QString steps = slash < 0 ? QString() : ResolveSteps(remote.left(slash).split(u'/'));
            if (!steps.isEmpty())
                folder += steps + u'/';
        }
        return folder;
    }
    const QString work = NormalizeLocalPath(Path);
    const qsizetype slash = work.lastIndexOf(u'/');
    if (slash < 0)
        return QString();
    // The empty first step produced by a leading "/" is dropped, which removes the leading slash;
    // "/home/u/../v/a.html" gives "home/v/".
    const QString folder = ResolveSteps(work.left(slash).split(u'/'));
    // A file directly in "/" resolves to no steps and gives an empty string.
    return folder.isEmpty() ? QString() : folder + u'/';
}

bool RecycleFile(const QString &Path)
{
    // An empty or missing path returns false without calling moveToTrash.
    if (Path.isEmpty() || !QFileInfo::exists(Path))
        return false;
    return QFile::moveToTrash(Path);
}

void ShowHtmlHelpKeyword(const QString &HelpFile, const QString &Keyword)
{
    // Only the online help is used, so the help file name plays no part.
    Q_UNUSED(HelpFile);
    QString url = strURLHelp;
    if (!Keyword.isEmpty())
        url += QStringLiteral("?search=") + QString::fromLatin1(QUrl::toPercentEncoding(Keyword));
    OpenWebUrl(url);
}

void OpenHtmlElementReference(const QString &Tag)
{
    const QString host = QStringLiteral("https://developer.mozilla.org");
    // An empty tag opens the reference index instead of an element page; the tag is
    // percent-encoded into the last path segment.
    OpenWebUrl(Tag.isEmpty() ? host + QStringLiteral("/en-US/docs/Web/HTML/Reference")
                             : host + QStringLiteral("/en-US/docs/Web/HTML/Element/")
                                   + QString::fromLatin1(QUrl::toPercentEncoding(Tag)));
}

void OpenCssPropertyReference(const QString &Property)
{
    const QString host = QStringLiteral("https://developer.mozilla.org");
    OpenWebUrl(Property.isEmpty() ? host + QStringLiteral("/en-US/docs/CSS/CSS_Reference")
                                  : host + QStringLiteral("/en-US/docs/CSS/")
                                        + QString::fromLatin1(QUrl::toPercentEncoding(Property)));
}

void OpenSassFunctionReference(const QString &Name)
{
    // The name is percent-encoded and placed in the page anchor; an empty name is not treated
    // specially.
    OpenWebUrl(QStringLiteral("https://sass-lang.com/documentation/Sass/Script/Functions.html#%1-instance_method")
                   .arg(QString::fromLatin1(QUrl::toPercentEncoding(Name))));
}

void AppendNameValuePair(QString &S, const QString &Name, const QString &Value)
{
    // Name and Value are appended without any escaping.
    S += Name + u'=' + Value + u';';
}
