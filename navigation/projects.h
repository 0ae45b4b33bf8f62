#pragma once
// The projects store: the one reader and writer of "projects.ini" (one
// section per project, the section name being the project's name, compared
// without regard to case), "projects_upload.ini" and "projects_colors.ini"
// in the settings folder, and the current project's settings for the rest of
// the program.
//
// Every call opens the data file anew (no cache) and every writer saves the
// whole file before it returns (atomically, as UTF-8; a file another program
// wrote in Latin-1 is read without loss). Writers run on the main thread;
// LoadProjectFolder may also run on worker threads: it reads into objects of
// its own and never sees a half-written file.
//
// Values that hold line breaks are stored on one line: every line break
// (CR LF, LF or CR) becomes "|||" and comes back as CR LF.
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

struct TProjectFolder
{
    bool Loaded = false;      // filled from the file
    QString RootFolder;       // without trailing "/" as entered
    QString FileTypes;        // ";"-separated masks ("*.*")
    QStringList ExcludeFilters; // masks, each optionally after a folder relative to the root
    QString FtpFolder;        // remote location; empty when none
    QString LastFolder;       // the file panel's last folder (absolute)
    QStringList LibraryPaths; // folders indexed for completion
    QString ProjectContext;   // instructions for the AI assistant (CR LF line breaks)
    QString AssetsBrowseDir;  // stored as "BrowseFolder"
};

// The files of the store.
QString ProjectsIniFile();       // "projects.ini"
QString ProjectsUploadIniFile(); // "projects_upload.ini"
QString ProjectsColorsIniFile(); // "projects_colors.ini"
QString PublishIniFile();        // "publish.ini"

// The stored forms of multi-line and list values.
QString EncodeProjectText(const QString &Text); // every line break -> "|||"
QString DecodeProjectText(const QString &Text); // every "|||" -> CR LF
QString JoinProjectList(const QStringList &List); // "|"-joined
QStringList SplitProjectList(const QString &Text); // empty inner pieces kept, no empty last piece

// Why a project name cannot be used (empty when it can): empty (after
// trimming), or holding "[", "]" or a line break, which would break the
// section header. Callers trim the name first.
QString ProjectNameProblem(const QString &Name);

// False for an empty name or a missing or keyless section (Folder then
// keeps its fields, with Loaded false); otherwise every field read.
bool LoadProjectFolder(const QString &Name, TProjectFolder &Folder);
void SaveProjectFolder(const QString &Name, const TProjectFolder &Folder);
// Writes a new project's section; the values as given (paths already in
// portable form, lists already joined). Sets LastCreatedProject.
void WriteNewProject(const QString &Name, const QString &RootFolder, const QString &FileTypes,
                     const QString &ExcludeFilters, const QString &FtpFolder, const QString &LibraryPaths,
                     const QString &ProjectContext, bool Temporary);
void SaveProjectBrowseFolder(const QString &Name, const QString &Folder);
// The section goes from "projects.ini" and "publish.ini", and the project's
// code index with it (through the program's index when there is one).
void DeleteProjectData(const QString &Name);
// The project names, sorted without regard to case.
QStringList ListProjects();
// True when a section of that name (without regard to case) exists.
bool ProjectExists(const QString &Name);
// Gives the section OldName the name NewName (nothing when they are equal);
// the project's code index moves with it. False when NewName is taken by
// another project (compared without regard to case) or OldName is missing.
bool RenameProject(const QString &OldName, const QString &NewName);
// The section of "projects_upload.ini": Prefix + name with "/" -> "\" = value.
void SaveProjectUploadState(const QString &Section, const QStringList &Values, const QString &Prefix);
// The lines of the project's section of "projects_colors.ini", each followed
// by CR LF; empty for an empty name or a missing section.
QString GetProjectColors(const QString &Name);
// Collects the colours used in the project's HTML, CSS and PHP files into
// its section of "projects_colors.ini" (replacing it) and Colors; a
// cancelled scan stores nothing and gives an empty Colors.
void ScanProjectColors(const QString &Name, std::atomic<bool> &Cancel, QString &Colors);

// Makes the project current: SelectedProject := Name, CurrentProjectFolder
// loaded, and its code index (the program's, CodeIndexItems) scanned when
// it has no database yet or the database asks for a rescan. ProjectBecameCurrentHook runs afterwards with whether it loaded.
void SetCurrentProject(const QString &Name);

// The main window's part of making a project current (the open and save
// dialogs' folders, the windows that follow the project). Default: nothing.
extern std::function<void(bool Loaded)> ProjectBecameCurrentHook;
// A plug-in signal ("project_edited", "project_deleted",
// "project_before_select", "project_after_select"). Default: nothing.
extern std::function<void(const QString &Signal)> ProjectPluginSignalHook;
void RaiseProjectSignal(const QString &Signal);

// Process-wide values; main thread (workers get copies).
extern TProjectFolder CurrentProjectFolder;
extern QString LastCreatedProject;
extern QString OpenFolderProject;
extern QString PublishRemoteSubPath;
