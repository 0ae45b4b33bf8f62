/*
 * Tests for the folder and path helpers. They check where each folder lands in installed and
 * portable mode, and how the settings-file import marker survives until the import run has saved.
 * They also check how paths are written in portable form and read back, and how file names become
 * URLs, backup subfolders and document-relative paths. Each test runs in the fixture's temporary
 * world, so folders, store and process-wide state start fresh. A test either runs a start-up
 * sequence or sets IsPortable and the mount root by hand, then compares a helper's result with
 * literal expectations.
 */
#include "appenvfixture.h"

#include "appsettings.h"
#include "buildinfo.h"
#include "datafile.h"

#include <QRegularExpression>

namespace {

using AppFoldersTest = AppEnvTest;

// Runs both start-up sequences and checks that every folder sits below the mode's base. When
// installed, the base is the user data folder below the temporary XDG root; when portable, it is
// the program folder. In both modes SettingsFileFolder equals SettingsFolder, and the snippets and
// layouts folders exist on disk once start-up is done.
TEST_F(AppFoldersTest, FoldersFollowTheModeAndAreCreated)
{
    // The mode to start in and the folder every expected path of that case is built on.
    struct Case
    {
        bool Portable;
        QString Base;
    };
    // Both cases share one fixture, so the portable start follows the installed one with no reset
    // between them. Every folder must therefore be replaced by the second start, not kept from the
    // first.
    for (const Case &c : {Case{false, Root() + QStringLiteral("share/Harrowmere/Vellumo/")}, Case{true, ProgramDir()}}) {
        SCOPED_TRACE(c.Portable ? "portable" : "installed");
        if (c.Portable)
            StartPortable();
        else
            StartInstalled();
        // Neither start finds an exported settings file with its marker, so ImportRun stays false
        // in both modes.
        EXPECT_EQ(IsPortable, c.Portable);
        EXPECT_FALSE(ImportRun);
        EXPECT_EQ(LayoutsFolder, c.Base + QStringLiteral("layouts/14.0/"));
        EXPECT_EQ(SettingsFolder, c.Base + QStringLiteral("settings/"));
        EXPECT_EQ(PluginsFolder, c.Base + QStringLiteral("plugins/"));
        EXPECT_EQ(PluginsToInstallFolder, c.Base + QStringLiteral("plugins_to_install/"));
        EXPECT_EQ(TemplatesFolder, c.Base + QStringLiteral("templates/"));
        EXPECT_EQ(PhpDebuggerFolder, c.Base + QStringLiteral("phpxdebug/php7425/"));
        EXPECT_EQ(LogsFolder, c.Base + QStringLiteral("logs/"));
        // The settings file lives in the settings folder in both modes; the import test shows the
        // two can differ while an export is pending.
        EXPECT_EQ(SettingsFileFolder, SettingsFolder);
        // Start-up must create the folders, not only compute their names.
        EXPECT_TRUE(QFileInfo(SettingsFolder + QStringLiteral("snippets")).isDir());
        EXPECT_TRUE(QFileInfo(LayoutsFolder).isDir());
    }
    // Checked after the portable start, the recovery folder is still below the XDG state folder,
    // not the program folder. Unlike the other folders, it does not follow the mode.
    EXPECT_EQ(GetRecoveryFolder(), Root() + QStringLiteral("state/Harrowmere/Vellumo/ZURuvarori/"));
}

// An export leaves settings.dat with its marker in the user's settings folder. Each installed
// start that finds it becomes an import run and loads from the file. The file is only removed once
// the import run has saved everything to the registry and finalised the store.
TEST_F(AppFoldersTest, ImportMarkerSurvivesUntilTheImportRunHasSaved)
{
    // An export left settings.dat with its marker in the user's settings folder.
    SettingsFileFolder = Root() + QStringLiteral("share/Harrowmere/Vellumo/settings/");
    // With SettingsFileFolder pointing at the user's folder, the export writes settings.dat there
    // with its marker. TRegistryAPI(true) then writes into that file, as the settings suite's
    // Store helper does whenever IsPortable or ImportRun is set.
    BeginSettingsExport();
    {
        TRegistryAPI reg(true);
        ASSERT_TRUE(reg.OpenKey(ProductKey + QStringLiteral("Settings"), true));
        reg.WriteInteger(QStringLiteral("TabSize"), 8);
    }
    SettingsFileMode = false;
    const QString file = SettingsFileFolder + QStringLiteral("settings.dat");

    // The installed start finds the marked file and turns on ImportRun, so LoadSettings reads
    // TabSize 8 from the file rather than from the still-empty registry.
    StartInstalled();
    ASSERT_TRUE(ImportRun);
    LoadSettings();
    EXPECT_EQ(TabSize, 8);
    // The load alone must not touch the marker, so a run that ends now still leaves the import to
    // be done.
    EXPECT_TRUE(ReadFile(file).contains("EditorExportMode")) << "a crash now must not lose the import";

    // The run died before saving: the next start imports again.
    TabSize = 4;
    // TabSize was put back to 4; a second start imports again and reads 8, because nothing has
    // saved yet.
    StartInstalled();
    ASSERT_TRUE(ImportRun);
    LoadSettings();
    EXPECT_EQ(TabSize, 8);

    // Shut-down of the import run: everything goes to the registry, then the
    // file goes.
    SettingsRegistryForced = true;
    SaveSettings();
    FinalizeSettingsStore();
    EXPECT_FALSE(QFileInfo::exists(file));
    SettingsRegistryForced = false;
    // With the flag off and no file left, the start is a plain registry run. The 8 the load finds
    // now comes from the registry.
    StartInstalled();
    EXPECT_FALSE(ImportRun);
    TabSize = 4;
    LoadSettings();
    EXPECT_EQ(TabSize, 8);
}

// Each row sets mount root and mode, checks the encoded form, then checks that decoding gives the
// original back. Only portable mode encodes, and only paths below the mount compared with case:
// root /media/stick turns /media/stick/site/a.html into %SELF%:/site/a.html. The mount must end at
// a path separator, so /media/stick2/a.html is left alone. A trailing slash on the root makes no
// difference, and a root of / encodes nothing.
TEST_F(AppFoldersTest, PortablePathsEncodeOnTheProgramsMountOnly)
{
    struct Case
    {
        const char *Root;
        bool Portable;
        const char *Path;
        const char *Encoded;
    };
    const Case cases[] = {
        {"/media/stick", true, "/media/stick/site/a.html", "%SELF%:/site/a.html"},
        {"/media/stick/", true, "/media/stick/site/", "%SELF%:/site/"},
        {"/media/stick", true, "/media/stick2/a.html", "/media/stick2/a.html"}, // another mount
        {"/media/stick", true, "/Media/stick/a.html", "/Media/stick/a.html"},   // case matters
        {"/media/stick", true, "/home/u/a.html", "/home/u/a.html"},
        {"/media/stick", true, "", ""},
        {"/media/stick", false, "/media/stick/site/a.html", "/media/stick/site/a.html"},
        {"/", true, "/home/u/a.html", "/home/u/a.html"}, // the program on the root file system
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Path);
        SetProgramMountRoot(QString::fromLatin1(c.Root));
        IsPortable = c.Portable;
        const QString encoded = EncodePortablePath(QString::fromLatin1(c.Path));
        EXPECT_EQ(encoded, QString::fromLatin1(c.Encoded));
        // The round trip is checked for every row, including unencoded ones, so any plain path
        // must pass through DecodePortablePath unchanged.
        EXPECT_EQ(DecodePortablePath(encoded), QString::fromLatin1(c.Path));
    }
}

// Decoding ignores IsPortable and replaces the marker with the current mount root in both modes.
// The marker counts only as %SELF%: at the very start, followed by a slash or by nothing.
// %SELF%site, %SELF%:site and a marker further in stay as stored. With root /, the stored
// %SELF%:/site/a.html gives /site/a.html, with no doubled slash.
TEST_F(AppFoldersTest, PortablePathsDecodeAgainstTheCurrentMountInEitherMode)
{
    struct Case
    {
        const char *Root;
        const char *Stored;
        const char *Decoded;
    };
    const Case cases[] = {
        {"/run/media/u/STICK", "%SELF%:/site/a.html", "/run/media/u/STICK/site/a.html"},
        {"/run/media/u/STICK", "%SELF%:", "/run/media/u/STICK"},
        {"/", "%SELF%:/site/a.html", "/site/a.html"},
        {"/mnt", "%SELF%site", "%SELF%site"},           // no marker
        {"/mnt", "%SELF%:site", "%SELF%:site"},         // not a path after the marker
        {"/mnt", "/home/%SELF%:/x", "/home/%SELF%:/x"}, // only at the start
    };
    // Each case sets mode and root again, so the outer loop over both modes shows the result does
    // not depend on IsPortable.
    for (bool portable : {true, false})
        for (const Case &c : cases) {
            SCOPED_TRACE(c.Stored);
            IsPortable = portable;
            SetProgramMountRoot(QString::fromLatin1(c.Root));
            EXPECT_EQ(DecodePortablePath(QString::fromLatin1(c.Stored)), QString::fromLatin1(c.Decoded));
        }
}

// Three list forms are tested. Plain lists encode each whole entry, and value lists encode only
// the part after the first =. Tool lists are rewritten into name,path,arguments with only the path
// encoded, and decoding restores the comma form.
TEST_F(AppFoldersTest, PathListsAndToolCommandsEncodeTheirPathsOnly)
{
    SetProgramMountRoot(QStringLiteral("/media/stick"));
    IsPortable = true;
    QStringList plain = {QStringLiteral("/media/stick/a"), QStringLiteral("x=/media/stick/b")};
    // With false, every entry is one path, so x=/media/stick/b does not begin with the mount and
    // stays as it is.
    EncodePortablePathsInList(plain, false);
    EXPECT_EQ(plain, QStringList({QStringLiteral("%SELF%:/a"), QStringLiteral("x=/media/stick/b")}));

    QStringList values = {QStringLiteral("/media/stick/www=http://localhost/"), QStringLiteral("a=/media/stick/b=c"),
                          QStringLiteral("no value")};
    EncodePortablePathsInList(values, true);
    EXPECT_EQ(values, QStringList({QStringLiteral("/media/stick/www=http://localhost/"),
                                   QStringLiteral("a=%SELF%:/b=c"), QStringLiteral("no value")}));
    DecodePortablePathsInList(values, true);
    EXPECT_EQ(values[1], QStringLiteral("a=/media/stick/b=c"));

    // Entry 0 is already in comma form with a quoted name. Entry 1 separates name, path and
    // arguments with spaces and has doubled quotes inside a quoted argument. Entry 2 has only a
    // name.
    QStringList tools = {
        QStringLiteral("0=\"My Linter\",/media/stick/bin/lint,\"-q --fix\""),
        QStringLiteral("1=Tidy /media/stick/tidy \"a \"\"quoted\"\" arg\""),
        QStringLiteral("2=Only"),
    };
    // Every entry comes out in comma form. Entry 1 becomes Tidy,%SELF%:/tidy, followed by its
    // quoted argument kept verbatim with its doubled quotes. Entry 2 gains two empty fields.
    EncodeProgramToolPaths(tools);
    EXPECT_EQ(tools[0], QStringLiteral("0=\"My Linter\",%SELF%:/bin/lint,\"-q --fix\""));
    EXPECT_EQ(tools[1], QStringLiteral("1=Tidy,%SELF%:/tidy,\"a \"\"quoted\"\" arg\""));
    EXPECT_EQ(tools[2], QStringLiteral("2=Only,,"));
    DecodeProgramToolPaths(tools);
    EXPECT_EQ(tools[0], QStringLiteral("0=\"My Linter\",/media/stick/bin/lint,\"-q --fix\""));
}

// The first call makes an ident of eight hex digits, a dot and eight hex digits, and writes it to
// a shared General key outside ProductKey. Later calls return a cached copy until
// ClearInstallationIdentCache, after which the value in the store is read again.
TEST_F(AppFoldersTest, InstallationIdentIsMadeOnceAndKept)
{
    StartInstalled();
    const QString ident = GetInstallationIdent();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}\\.[0-9A-F]{8}$")).match(ident).hasMatch()) << qPrintable(ident);
    {
        TRegistryAPI reg(false);
        // The shared key is opened in registry form (false), which is where an installed start
        // keeps the ident.
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Dorwen Harrowmere\\Common\\General"), false));
        EXPECT_EQ(reg.ReadString(QStringLiteral("Ident")), ident);
        // Deleting the stored value lets the next call prove it answers from the cache, not from
        // the store.
        reg.DeleteValue(QStringLiteral("Ident"));
    }
    // Cached: the store is not asked again.
    EXPECT_EQ(GetInstallationIdent(), ident);
    {
        TRegistryAPI reg(false);
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Dorwen Harrowmere\\Common\\General"), false));
        EXPECT_FALSE(reg.ValueExists(QStringLiteral("Ident")));
        // A fixed ident written by hand must be exactly what the call returns once the cache is
        // cleared, so the stored value wins over making a new one.
        reg.WriteString(QStringLiteral("Ident"), QStringLiteral("0000ABCD.1234EF00"));
    }
    ClearInstallationIdentCache();
    EXPECT_EQ(GetInstallationIdent(), QStringLiteral("0000ABCD.1234EF00"));
}

// Each mapping is folder=URL, and when several folders match, the last one in the list wins. That
// is why /var/www/html/blog/p.html uses the blog URL although /var/www/html/ also matches. The URL
// and the rest of the path are joined with forward slashes, and backslashes in the path, or one
// ending the URL, become /. An unmatched path comes back unchanged.
TEST_F(AppFoldersTest, MapFileToUrlAppliesTheLastMatchingMapping)
{
    // The entry with an empty folder comes last yet matches nothing, as the unmapped rows show.
    // The ftp:: entry is matched against remote paths of the form FTP::host|path without regard to
    // case, with | read as /.
    FolderMappings = {
        QStringLiteral("/var/www/html/=http://localhost/"),
        QStringLiteral("/var/www/html/blog/=http://blog.local\\"),
        QStringLiteral("ftp::site/=http://site.example"),
        QStringLiteral("=http://everything/"),
    };
    struct Case
    {
        const char *Path;
        const char *Url;
    };
    const Case cases[] = {
        {"/var/www/html/a/b.html", "http://localhost/a/b.html"},
        {"/var/www/html/blog/p.html", "http://blog.local/p.html"},
        {"/var/www/html/a\\b.html", "http://localhost/a/b.html"},
        {"/VAR/www/html/a.html", "/VAR/www/html/a.html"},      // local folders compare with case
        {"/srv/other\\x.html", "/srv/other\\x.html"},          // unmapped: unchanged
        {"FTP::Site|/x.html", "http://site.example/x.html"},   // remote: "|" as "/", any case
        {"FTP::other|/x.html", "FTP::other|/x.html"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MapFileToUrl(QString::fromLatin1(c.Path)), QString::fromLatin1(c.Url)) << c.Path;
}

// Each file path gives a relative folder below the backup folder, without the file name. A ..
// removes the segment before it and stops at the top, so /home/u/../../etc/passwd gives etc/, and
// empty or . segments vanish. Remote paths FTP::host|path start with ftp.host/, with / in the host
// turned into _. So FTP::a/../b gives ftp.a_.._b/ and its .. cannot climb, and FTP::../.. gives
// ftp..._../.
TEST_F(AppFoldersTest, BackupSubfolderStaysBelowItsFolder)
{
    struct Case
    {
        const char *Path;
        const char *Folder;
    };
    const Case cases[] = {
        {"/home/u/site/a.html", "home/u/site/"},
        {"/a.html", ""},
        {"/home/u/../../etc/passwd", "etc/"},
        {"/../../../etc/passwd", "etc/"},
        {"../../x/a.html", "x/"},
        {"FTP::site|/www/a.html", "ftp.site/www/"},
        {"FTP::site|/a.html", "ftp.site/"},
        {"FTP::site|a.html", "ftp.site/"},
        {"FTP::site|/../../../etc/x", "ftp.site/etc/"},
        {"FTP::../..|/x", "ftp..._../"},
        {"FTP::a/../b|/www/x", "ftp.a_.._b/www/"},
        {"ftp::Site|//www//./a.html", "ftp.Site/www/"},
    };
    for (const Case &c : cases) {
        const QString folder = BackupSubfolderForFile(QString::fromLatin1(c.Path));
        EXPECT_EQ(folder, QString::fromLatin1(c.Folder)) << c.Path;
        // Whatever the input, the result is relative and holds no .. segment, so joining it to the
        // backup folder stays inside that folder.
        EXPECT_FALSE(folder.startsWith(u'/'));
        EXPECT_FALSE(folder.split(u'/').contains(QStringLiteral(".."))) << c.Path;
    }
}

// With no active document, the path is only normalised to forward slashes. Once
// ActiveDocumentFileNameHook names a document, the path is made relative to that document's
// folder. From /site/pages/index.html, /site/img/a.png gives ../img/a.png and a sibling gives just
// b.html.
TEST_F(AppFoldersTest, DocumentRelativePathUsesTheActiveDocument)
{
    EXPECT_EQ(MakeDocumentRelativePath(QStringLiteral("/site/img\\a.png")), QStringLiteral("/site/img/a.png"));
    ActiveDocumentFileNameHook = [] { return QStringLiteral("/site/pages/index.html"); };
    EXPECT_EQ(MakeDocumentRelativePath(QStringLiteral("/site/img/a.png")), QStringLiteral("../img/a.png"));
    EXPECT_EQ(MakeDocumentRelativePath(QStringLiteral("/site/pages/b.html")), QStringLiteral("b.html"));
}

// A missing file gives false; an existing one gives true and is gone from its path afterwards.
TEST_F(AppFoldersTest, RecycleFileMovesAnExistingFileOnly)
{
    const QString path = Root() + QStringLiteral("doomed.txt");
    EXPECT_FALSE(RecycleFile(path));
    WriteFile(path, "x");
    EXPECT_TRUE(RecycleFile(path));
    EXPECT_FALSE(QFileInfo::exists(path));
}

// Without product.dat in DataDir, the built-in links stay. A [URL] section overrides only the keys
// it names, so strURLForum changes while strURLGeneral keeps its built-in value. The forum link is
// put back by hand at the end.
TEST_F(AppFoldersTest, ProductLinksComeFromTheDataFile)
{
    const QString general = strURLGeneral, forum = strURLForum;
    LoadProductLinks(); // no file: built-in links
    EXPECT_EQ(strURLGeneral, general);
    // The file is read from the fixture's data folder and uses CRLF line ends.
    WriteFile(DataDir() + QStringLiteral("product.dat"), "[URL]\r\nstrURLForum=https://forum.example/\r\n");
    LoadProductLinks();
    EXPECT_EQ(strURLForum, QStringLiteral("https://forum.example/"));
    EXPECT_EQ(strURLGeneral, general);
    strURLForum = forum;
}

// The data files shipped with the program read as the program expects.
TEST_F(AppFoldersTest, ShippedDataFilesAreReadable)
{
    // The environment variable points the loaders at the source tree's data folder instead of the
    // fixture's empty one.
    const QString shipped = QStringLiteral(VELLUMO_SOURCE_DATA_DIR);
    qputenv("VELLUMO_DATA_DIR", QFile::encodeName(shipped));
    const QString help = strURLHelp;
    // Cleared first, so the https check shows the link came from the shipped file.
    strURLHelp.clear();
    LoadProductLinks();
    EXPECT_TRUE(strURLHelp.startsWith(QStringLiteral("https://")));
    strURLHelp = help;
    // Set to true first, so that false afterwards shows the shipped preview file turned it off.
    PreviewIEOffered = true;
    LoadPreviewIni();
    EXPECT_FALSE(PreviewIEOffered);
    LoadKnownSpecLists();
    EXPECT_TRUE(KnownHtmlSpecs.contains(QStringLiteral("HTML 5")));
    EXPECT_TRUE(KnownHtmlSpecs.contains(QStringLiteral("XHTML 1.1")));
    EXPECT_TRUE(KnownCssSpecs.contains(QStringLiteral("CSS Actual")));
}

} // namespace
