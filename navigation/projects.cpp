/*
 * Keeps each project as one section, named after the project, in a settings INI store, and manages
 * publish, upload and colour entries in sibling files. Every call opens its own TStoreFile and,
 * when it writes, saves through SaveStoreFile. In the store, paths are kept in portable form,
 * lists are joined with "|", and multi-line text has its breaks turned into "|||".
 * SetCurrentProject loads the chosen section into CurrentProjectFolder, starts a code index scan
 * when the database is missing or asks for one, and then calls ProjectBecameCurrentHook.
 */
#include "projects.h"

#include "codeindexdb.h"
#include "codeindexitems.h"
#include "langutil_declarations.h"

#include "../foundation/appfolders.h"
#include "../foundation/constants.h"
#include "../foundation/datafile.h"
#include "../foundation/filetypes.h"
#include "../foundation/paths.h"
#include "../foundation/proclib.h"
#include "../foundation/textfile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

// Filled by SetCurrentProject.
TProjectFolder CurrentProjectFolder;
// Set by WriteNewProject before it writes.
QString LastCreatedProject;
QString OpenFolderProject;
QString PublishRemoteSubPath;
// Called last by SetCurrentProject with whether the project loaded.
std::function<void(bool Loaded)> ProjectBecameCurrentHook;
// Called by RaiseProjectSignal, which does nothing while it is unset.
std::function<void(const QString &Signal)> ProjectPluginSignalHook;

namespace {

// Keys inside each project's section.
const QString KeyRoot = QStringLiteral("RootFolder");
const QString KeyTypes = QStringLiteral("FileTypes");
const QString KeyExclude = QStringLiteral("ExcludeFilters");
const QString KeyFtp = QStringLiteral("FtpFolder");
const QString KeyLast = QStringLiteral("LastFolder");
const QString KeyLibs = QStringLiteral("LibraryPaths");
const QString KeyContext = QStringLiteral("ProjectContext");
const QString KeyBrowse = QStringLiteral("BrowseFolder");
const QString KeyTemporary = QStringLiteral("Temporary");

// The store's files are read in UTF-8 (bytes that are not UTF-8 as
// windows-1252) and written in UTF-8.
struct TStoreFile : TMemDataFile
{
    explicit TStoreFile(const QString &FileName) : TMemDataFile(FileName, QStringConverter::Utf8) {}
};

void SaveStoreFile(TMemDataFile &File)
{
    // Creates the settings folder first, so the first save also works on a fresh profile.
    ForceDirectoryPath(QFileInfo(File.FileName()).absolutePath());
    File.UpdateFile();
}

QString WithoutTrailingSlash(QString Path)
{
    // Keeps a lone "/" root; "/a//" becomes "/a".
    while (Path.size() > 1 && Path.endsWith(QLatin1Char('/')))
        Path.chop(1);
    return Path;
}

TCodeIndexItems &IndexItems(std::unique_ptr<TCodeIndexItems> &Local)
{
    // Uses the global index when one exists; otherwise the new instance is owned by the caller's
    // Local and lives until the caller returns.
    if (CodeIndexItems)
        return *CodeIndexItems;
    Local = std::make_unique<TCodeIndexItems>(nullptr);
    return *Local;
}

} // namespace

QString ProjectsIniFile() { return SettingsFolder + QStringLiteral("projects.ini"); }
QString ProjectsUploadIniFile() { return SettingsFolder + QStringLiteral("projects_upload.ini"); }
QString ProjectsColorsIniFile() { return SettingsFolder + QStringLiteral("projects_colors.ini"); }
QString PublishIniFile() { return SettingsFolder + QStringLiteral("publish.ini"); }

QString EncodeProjectText(const QString &Text)
{
    static const QRegularExpression Breaks(QStringLiteral("\r\n|\n|\r"));
    QString S = Text;
    // Every break form becomes "|||": "a\r\nb\nc" becomes "a|||b|||c", and DecodeProjectText turns
    // each "|||" back into CR LF.
    return S.replace(Breaks, QStringLiteral("|||"));
}

QString DecodeProjectText(const QString &Text)
{
    QString S = Text;
    return S.replace(QStringLiteral("|||"), QStringLiteral("\r\n"));
}

QString JoinProjectList(const QStringList &List) { return List.join(QLatin1Char('|')); }

QStringList SplitProjectList(const QString &Text) { return SplitByChar(Text, QLatin1Char('|')); }

// Returns an empty text when the name is acceptable, so callers test size(). Brackets and line
// breaks are refused because a section name is written between brackets on a single line.
QString ProjectNameProblem(const QString &Name)
{
    if (Name.trimmed().isEmpty())
        return QStringLiteral("Please enter a name for the project.");
    for (const QChar C : Name)
        if (C == QLatin1Char('[') || C == QLatin1Char(']') || C == QLatin1Char('\r') || C == QLatin1Char('\n')
            || C == QChar(0x2028) || C == QChar(0x2029) || C == QChar(0x85))
            return QStringLiteral("A project name cannot hold \"[\", \"]\" or a line break. Please enter a "
                                  "different name.");
    return {};
}

bool LoadProjectFolder(const QString &Name, TProjectFolder &Folder)
{
    // Cleared first so that any failure leaves Loaded false; the other fields then keep their
    // earlier values.
    Folder.Loaded = false;
    if (Name.isEmpty())
        return false;
    const TStoreFile File(ProjectsIniFile());
    if (!File.SectionExists(Name))
        return false;
    Folder.RootFolder = DecodePortablePath(File.ReadString(Name, KeyRoot, QString()));
    Folder.FileTypes = File.ReadString(Name, KeyTypes, QString());
    Folder.ExcludeFilters = SplitProjectList(File.ReadString(Name, KeyExclude, QString()));
    Folder.FtpFolder = File.ReadString(Name, KeyFtp, QString());
    // Stored relative to the root; a folder outside the root stays absolute.
    const QString Last = File.ReadString(Name, KeyLast, QString());
    // With root "/home/p/", a stored "src" gives "/home/p/src", and an empty value gives
    // "/home/p/".
    Folder.LastFolder = Last.startsWith(QLatin1Char('/'))
                            ? Last
                            : WithoutTrailingSlash(Folder.RootFolder) + QLatin1Char('/') + Last;
    Folder.LibraryPaths = SplitProjectList(File.ReadString(Name, KeyLibs, QString()));
    Folder.ProjectContext = DecodeProjectText(File.ReadString(Name, KeyContext, QString()));
    Folder.AssetsBrowseDir = DecodePortablePath(File.ReadString(Name, KeyBrowse, QString()));
    Folder.Loaded = true;
    return true;
}

void SaveProjectFolder(const QString &Name, const TProjectFolder &Folder)
{
    if (ProjectNameProblem(Name).size())
        return;
    TStoreFile File(ProjectsIniFile());
    const QString Root = WithoutTrailingSlash(Folder.RootFolder);
    QString Last = WithoutTrailingSlash(Folder.LastFolder);
    // Works as the inverse of the load: with root "/home/p", a LastFolder of "/home/p/src/" is
    // stored as "src", the root itself is stored as empty, and a folder outside the root stays
    // absolute. Comparison ignores case.
    if (!Root.isEmpty()) {
        if (Last.compare(Root, Qt::CaseInsensitive) == 0)
            Last.clear();
        else if (Last.startsWith(Root + QLatin1Char('/'), Qt::CaseInsensitive))
            Last = Last.mid(Root.size() + 1);
    }
    File.WriteString(Name, KeyRoot, EncodePortablePath(Folder.RootFolder));
    File.WriteString(Name, KeyTypes, Folder.FileTypes);
    File.WriteString(Name, KeyExclude, JoinProjectList(Folder.ExcludeFilters));
    File.WriteString(Name, KeyFtp, Folder.FtpFolder);
    File.WriteString(Name, KeyLast, Last);
    File.WriteString(Name, KeyLibs, JoinProjectList(Folder.LibraryPaths));
    File.WriteString(Name, KeyContext, EncodeProjectText(Folder.ProjectContext));
    File.WriteString(Name, KeyBrowse, EncodePortablePath(Folder.AssetsBrowseDir));
    SaveStoreFile(File);
}

void WriteNewProject(const QString &Name, const QString &RootFolder, const QString &FileTypes,
                     const QString &ExcludeFilters, const QString &FtpFolder, const QString &LibraryPaths,
                     const QString &ProjectContext, bool Temporary)
{
    if (ProjectNameProblem(Name).size())
        return;
    LastCreatedProject = Name;
    TStoreFile File(ProjectsIniFile());
    // The values are written as passed; the browse folder starts at the root, and no LastFolder
    // key is written.
    File.WriteString(Name, KeyRoot, RootFolder);
    File.WriteString(Name, KeyTypes, FileTypes);
    File.WriteString(Name, KeyExclude, ExcludeFilters);
    File.WriteString(Name, KeyFtp, FtpFolder);
    File.WriteString(Name, KeyLibs, LibraryPaths);
    // A value never spans lines, whatever the caller gave.
    File.WriteString(Name, KeyContext, EncodeProjectText(ProjectContext));
    File.WriteString(Name, KeyBrowse, RootFolder);
    File.WriteString(Name, KeyTemporary, Temporary ? QStringLiteral("1") : QStringLiteral("0"));
    SaveStoreFile(File);
}

void SaveProjectBrowseFolder(const QString &Name, const QString &Folder)
{
    if (ProjectNameProblem(Name).size())
        return;
    TStoreFile File(ProjectsIniFile());
    // Only the browse key changes; the rest of the section is kept.
    File.WriteString(Name, KeyBrowse, EncodePortablePath(Folder));
    SaveStoreFile(File);
}

void DeleteProjectData(const QString &Name)
{
    if (Name.isEmpty())
        return;
    // Removes the project's entries from both the project store and the publish store, skipping
    // either file when it is absent.
    for (const QString &FileName : {ProjectsIniFile(), PublishIniFile()}) {
        if (!QFileInfo::exists(FileName))
            continue;
        TStoreFile File(FileName);
        // Every section of that name goes (a file written by hand may hold two).
        QStringList Sections;
        File.ReadSections(Sections);
        for (const QString &S : std::as_const(Sections))
            if (S.compare(Name, Qt::CaseInsensitive) == 0)
                File.EraseSection(Name);
        SaveStoreFile(File);
    }
    std::unique_ptr<TCodeIndexItems> Local;
    // Also drops the project's library file in the code index.
    IndexItems(Local).DeleteProjectLibraryFile(Name);
}

QStringList ListProjects()
{
    const TStoreFile File(ProjectsIniFile());
    QStringList Sections;
    File.ReadSections(Sections);
    QStringList Names;
    // Keeps the first spelling when two sections differ only in case.
    for (const QString &S : Sections)
        if (!S.isEmpty() && !Names.contains(S, Qt::CaseInsensitive))
            Names << S;
    std::stable_sort(Names.begin(), Names.end(),
                     [](const QString &A, const QString &B) { return A.compare(B, Qt::CaseInsensitive) < 0; });
    return Names;
}

bool ProjectExists(const QString &Name)
{
    if (Name.isEmpty())
        return false;
    const TStoreFile File(ProjectsIniFile());
    return File.SectionExists(Name);
}

bool RenameProject(const QString &OldName, const QString &NewName)
{
    // The same name counts as done, with nothing written.
    if (OldName == NewName)
        return true;
    if (ProjectNameProblem(NewName).size())
        return false;
    TStoreFile File(ProjectsIniFile());
    if (!File.SectionExists(OldName))
        return false;
    // A clash is refused unless the names differ only in case, so "web" can become "Web".
    if (File.SectionExists(NewName) && OldName.compare(NewName, Qt::CaseInsensitive) != 0)
        return false;
    File.RenameSection(OldName, NewName);
    SaveStoreFile(File);
    std::unique_ptr<TCodeIndexItems> Local;
    // Keeps the code index's library file in step with the new name.
    IndexItems(Local).RenameProjectLibraryFile(OldName, NewName);
    return true;
}

void SaveProjectUploadState(const QString &Section, const QStringList &Values, const QString &Prefix)
{
    if (Section.isEmpty())
        return;
    TStoreFile File(ProjectsUploadIniFile());
    for (const QString &Line : Values) {
        // "a/b.html=123" with Prefix "x" writes key "xa\b.html" with value "123"; a line without
        // "=" becomes a key with an empty value.
        const qsizetype Eq = Line.indexOf(QLatin1Char('='));
        const QString Key = Eq < 0 ? Line : Line.left(Eq);
        const QString Value = Eq < 0 ? QString() : Line.mid(Eq + 1);
        File.WriteString(Section, Prefix + SlashesToBackslashes(Key), Value);
    }
    SaveStoreFile(File);
}

QString GetProjectColors(const QString &Name)
{
    if (Name.isEmpty())
        return {};
    return ReadDataFileSectionText(ProjectsColorsIniFile(), Name);
}

void ScanProjectColors(const QString &Name, std::atomic<bool> &Cancel, QString &Colors)
{
    Colors.clear();
    if (Name.isEmpty())
        return;
    // Reset here, so a cancel set before the call has no effect; another thread may set it while
    // the scan runs.
    Cancel = false;
    TProjectFolder Project;
    if (!LoadProjectFolder(Name, Project) || Project.RootFolder.isEmpty())
        return;
    QStringList Files;
    int Excluded = 0;
    ListFiles(WithoutTrailingSlash(Project.RootFolder), Project.FileTypes, true, {}, QDateTime(), false, Excluded,
              false, Files, &Cancel);
    RemoveFilteredPaths(Files, Project.ExcludeFilters, WithoutTrailingSlash(Project.RootFolder));
    QStringList Found;
    QElapsedTimer Pump;
    Pump.start();
    // Gives the extensions of the first supported type with that document type, or an empty text
    // when there is none.
    const auto Extensions = [](int Type) {
        for (const TSupportedFileType &T : SupportedFileTypes)
            if (T.DocType == Type)
                return T.Extensions;
        return QString();
    };
    const QString Html = Extensions(dtHTML), Css = Extensions(dtCSS), Php = Extensions(dtPHP);
    for (const QString &FileName : std::as_const(Files)) {
        if (Cancel)
            break;
        if (MatchesExtensionList(Html, FileName) || MatchesExtensionList(Css, FileName)
            || MatchesExtensionList(Php, FileName)) {
            QStringList Here;
            // Only HTML, CSS and PHP files are read, and each colour is kept once, in the order it
            // was first found.
            CollectStyleColors(TryReadTextFile(FileName), Here);
            for (const QString &C : std::as_const(Here))
                if (!Found.contains(C))
                    Found << C;
        }
        // Lets the event loop run every three seconds, so the interface stays responsive and a
        // cancel request can arrive.
        if (Pump.elapsed() >= 3000) {
            QCoreApplication::processEvents();
            Pump.restart();
        }
    }
    // A cancelled scan leaves the stored colours untouched and returns Colors empty.
    if (Cancel)
        return;
    Found.sort();
    TStoreFile File(ProjectsColorsIniFile());
    // Replaces the old list with the sorted one, one value per line, and returns the same list as
    // CR LF-ended lines.
    File.EraseSection(Name);
    for (const QString &C : std::as_const(Found))
        File.WriteValue(Name, C);
    SaveStoreFile(File);
    for (const QString &C : std::as_const(Found))
        Colors += C + QStringLiteral("\r\n");
}

void RaiseProjectSignal(const QString &Signal)
{
    if (ProjectPluginSignalHook)
        ProjectPluginSignalHook(Signal);
}

void SetCurrentProject(const QString &Name)
{
    // The selected name is set even when its section does not load.
    SelectedProject = Name;
    const bool Loaded = LoadProjectFolder(Name, CurrentProjectFolder);
    // A project without a database (new, written by hand, or its database
    // deleted) is scanned as one whose database asks for a rescan.
    if (Loaded && CodeIndexItems
        && (!QFileInfo::exists(GetProjectDatabaseFile(Name)) || UpgradeProjectDatabase(Name)))
        CodeIndexItems->ScanProjectFiles(Name, CurrentProjectFolder.FileTypes,
                                         JoinProjectList(CurrentProjectFolder.LibraryPaths), QString(),
                                         CurrentProjectFolder.ExcludeFilters, CurrentProjectFolder.RootFolder, false);
    // Called after any rescan has started, so listeners see the loaded project.
    if (ProjectBecameCurrentHook)
        ProjectBecameCurrentHook(Loaded);
}
