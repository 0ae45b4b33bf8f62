/*
 * Keeps one current project for the running program and moves between projects. SwitchProject
 * closes any open go-to window, raises the before and after signals, drops the code index's
 * project caches, and updates both the status pane and the list check held in ListSelection. The
 * hooks set by InstallProjectServices read CurrentProjectFolder and SelectedProject at each call,
 * so they follow every switch without being reinstalled. BindProjectCommands wires the Project
 * menu actions and the "LstProjects" list to these steps and makes the stored project current at
 * start. A project made by a dialog or by Open Folder becomes current through
 * ActivateLastCreatedProject, which consumes LastCreatedProject.
 */
#include "projectcommands.h"

#include "colorpickerdialog.h"

#include "gotoanythingwindow.h"
#include "projectdialogs.h"
#include "projects.h"

#include "appfolders.h"
#include "cmd_editing_ui.h"
#include "cmd_markup.h"
#include "cmd_navigation_ui.h"
#include "cmd_preview.h"
#include "codeindexitems.h"
#include "cmd_markup.h"
#include "constants.h"
#include "dataactions.h"
#include "mainform.h"
#include "services.h"
#include "sysprocsui.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>

namespace {

// Object name of the status bar pane that shows the project; ShowProjectInStatus is the only
// writer here.
const QString StatusPane = QStringLiteral("StatusPanelProject");
const QString NoProject = QStringLiteral("no project loaded");
const QString NoProjectSelected =
    QStringLiteral("There is no project selected. Please select a valid project from the Project menu.");

// The entry of "LstProjects" that shows as selected; empty: none.
QString ListSelection;

// Strips every trailing slash but keeps a lone "/", so a root never becomes empty; e.g. "/a/b//"
// gives "/a/b", and "/" stays "/".
QString WithoutTrailingSlash(QString Path)
{
    while (Path.size() > 1 && Path.endsWith(QLatin1Char('/')))
        Path.chop(1);
    return Path;
}

// Stores the list's own spelling of Name, matched without case, so that Source.Checked's exact
// indexOf finds it. When no project matches, ListSelection stays empty and the list shows no
// check. When two names differ only in case, the last match wins.
void SelectInList(const QString &Name)
{
    ListSelection.clear();
    for (const QString &P : ListProjects())
        if (P.compare(Name, Qt::CaseInsensitive) == 0)
            ListSelection = P;
}

void ShowProjectInStatus(TQuarnfold &Window, const QString &Name)
{
    // An empty name shows the NoProject text rather than a blank pane.
    Window.SetItemText(StatusPane, Name.isEmpty() ? NoProject : Name);
}

void OpenFolderAsProject(TQuarnfold &Window)
{
    // Browsing starts in the active document's folder, or with no folder for an untitled document.
    QString Folder = ActiveDocumentFolder();
    if (!BrowseForFolder(Folder, QStringLiteral("Select Folder:"), true) || Folder.isEmpty())
        return;
    Folder = WithoutTrailingSlash(QDir::cleanPath(Folder));
    // Only one open-folder project is kept: the previous one's stored data is deleted before the
    // new name is written.
    if (!OpenFolderProject.isEmpty())
        DeleteProjectData(OpenFolderProject);
    // The name is a backslash followed by the folder's last segment; e.g. "/home/u/site" gives
    // "\site".
    OpenFolderProject = QStringLiteral("\\") + QFileInfo(Folder).fileName();
    // The folder is both the root and the one library path, with all file types and no excludes.
    WriteNewProject(OpenFolderProject, EncodePortablePath(Folder), QStringLiteral("*.*"), QString(), QString(),
                    EncodePortablePath(Folder), QString(), true);
    // The index is scanned here directly; the dialog path goes through RefreshLibraryData instead.
    if (CodeIndexItems)
        CodeIndexItems->ScanProjectFiles(OpenFolderProject, QStringLiteral("*.*"), Folder, QString(), {}, Folder, false);
    const QString Name = OpenFolderProject;
    // Any project recorded as created last is switched to first; the SwitchProject call after it
    // then makes this folder project current in every case.
    ActivateLastCreatedProject(Window);
    SwitchProject(Window, Name);
}

void ManageProjects(TQuarnfold &Window)
{
    {
        // The dialog is scoped so that it is destroyed before the list selection and status are
        // refreshed.
        TfmProjects Dlg(&Window);
        Dlg.exec();
    }
    // The selection stays when its project is still there.
    SelectInList(SelectedProject);
    // A project recorded as created last while the dialog was open becomes current here.
    ActivateLastCreatedProject(Window);
    // The open-folder project is left out of this test, so it stays current even when SelectInList
    // did not find it.
    if (ListSelection.isEmpty() && !SelectedProject.isEmpty() && SelectedProject != OpenFolderProject) {
        // The selected project was deleted.
        SelectedProject.clear();
        // With Loaded cleared, every hook from InstallProjectServices answers as if no project
        // were open.
        CurrentProjectFolder.Loaded = false;
        if (CodeIndexItems)
            CodeIndexItems->InvalidateProjectItemCaches();
        ShowProjectInStatus(Window, QString());
    }
}

} // namespace

// The before signal and the cache drop run even for an empty name, so listeners see a deselect. An
// empty name only clears the status pane and the list check. The after signal is raised only when
// a project was set.
void SwitchProject(TQuarnfold &Window, const QString &ProjectName)
{
    // An open go-to window lists the files of the project it was opened for.
    if (TfmGotoAnything *GoTo = GotoAnythingWindow())
        GoTo->close();
    RaiseProjectSignal(QStringLiteral("project_before_select"));
    if (CodeIndexItems)
        CodeIndexItems->InvalidateProjectItemCaches();
    if (ProjectName.isEmpty()) {
        ShowProjectInStatus(Window, QString());
        ListSelection.clear();
        return;
    }
    SetCurrentProject(ProjectName);
    ShowProjectInStatus(Window, ProjectName);
    SelectInList(ProjectName);
    RaiseProjectSignal(QStringLiteral("project_after_select"));
}

void ActivateLastCreatedProject(TQuarnfold &Window)
{
    // With nothing recorded it does nothing, which lets callers invoke it after any dialog.
    if (LastCreatedProject.isEmpty())
        return;
    const QString Name = LastCreatedProject;
    // Cleared before the switch, so a nested call raised by the switch's signals cannot switch to
    // it a second time.
    LastCreatedProject.clear();
    SwitchProject(Window, Name);
}

void InstallProjectServices()
{
    // With no project loaded it returns a default-constructed TCodeIndexProject.
    CurrentProjectHook = [] {
        TCodeIndexProject P;
        if (!CurrentProjectFolder.Loaded)
            return P;
        P.Name = SelectedProject;
        P.RootFolder = CurrentProjectFolder.RootFolder;
        P.FileTypes = CurrentProjectFolder.FileTypes;
        P.ExcludeFilters = CurrentProjectFolder.ExcludeFilters;
        P.LibraryPaths = CurrentProjectFolder.LibraryPaths;
        return P;
    };
    SelectedProjectRootHook = [] {
        return CurrentProjectFolder.Loaded ? WithoutTrailingSlash(CurrentProjectFolder.RootFolder) : QString();
    };
    // Looks the name up under the root, then under each library path in order, and returns the
    // first existing file. E.g. "\img\a.png" becomes "img/a.png"; with root "/site" it returns
    // "/site/img/a.png" if that file exists, and an empty string if no folder has it.
    ResolveInProjectHook = [](const QString &Name) -> QString {
        if (!CurrentProjectFolder.Loaded || Name.isEmpty())
            return {};
        QStringList Folders{CurrentProjectFolder.RootFolder};
        Folders << CurrentProjectFolder.LibraryPaths;
        QString Relative = Name;
        Relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // Leading slashes are removed so that the name joins under each folder instead of standing
        // as an absolute path.
        while (Relative.startsWith(QLatin1Char('/')))
            Relative.remove(0, 1);
        for (const QString &Folder : std::as_const(Folders)) {
            if (Folder.isEmpty())
                continue;
            const QString Path = QDir::cleanPath(WithoutTrailingSlash(Folder) + QLatin1Char('/') + Relative);
            if (QFileInfo(Path).isFile())
                return Path;
        }
        return {};
    };
    // With no project loaded, an empty name is passed.
    ProjectColorsHook = [] { return GetProjectColors(CurrentProjectFolder.Loaded ? SelectedProject : QString()); };
    // The colour picker's project row and its Refresh button.
    OpenProjectNameHook = [] { return CurrentProjectFolder.Loaded ? SelectedProject : QString(); };
    ScanProjectColorsHook = [](const QString &Name, std::atomic<bool> &Stop, QString &Colors) {
        ScanProjectColors(Name, Stop, Colors);
    };
    // The assets-browse folder belongs to the current project: a folder
    // chosen is stored as its browse folder, and a project made current
    // brings back its own.
    StoreAssetsBrowseDirHook = [](const QString &Folder) {
        // Nothing is saved when no project is loaded or the folder is unchanged, so repeated
        // choices of the same folder write nothing.
        if (!CurrentProjectFolder.Loaded || SelectedProject.isEmpty() || CurrentProjectFolder.AssetsBrowseDir == Folder)
            return;
        CurrentProjectFolder.AssetsBrowseDir = Folder;
        SaveProjectBrowseFolder(SelectedProject, Folder);
    };
    // The handler already installed is kept and called after the browse folder is restored, so
    // this hook adds to it rather than replacing it.
    std::function<void(bool)> before = ProjectBecameCurrentHook;
    ProjectBecameCurrentHook = [before](bool Loaded) {
        if (Loaded)
            SetAssetsBrowseDir(CurrentProjectFolder.AssetsBrowseDir);
        if (before)
            before(Loaded);
    };
}

void BindProjectCommands(TDataActions &Actions, TQuarnfold &Window)
{
    // Dialogs opened by CreateProjectWithDialog and EditProjectWithDialog take the window as their
    // owner.
    SetProjectDialogOwner(&Window);
    TQuarnfold *W = &Window;
    Actions.Bind(QStringLiteral("ActProjectNew"), [W](TAction &) {
        QString Name;
        if (CreateProjectWithDialog(Name))
            ActivateLastCreatedProject(*W);
    });
    Actions.Bind(QStringLiteral("ActProjectEditCurrent"), [W](TAction &) {
        TProjectFolder Folder;
        QString Name = SelectedProject;
        // When the selected project cannot be loaded, the user is told that none is selected and
        // no editor opens.
        if (!LoadProjectFolder(Name, Folder)) {
            QMessageBox::information(W, QApplication::applicationDisplayName(), NoProjectSelected);
            return;
        }
        // Name comes back changed when the edit renamed the project, and the switch makes the
        // stored edit current.
        if (EditProjectWithDialog(Name))
            SwitchProject(*W, Name);
    });
    Actions.Bind(QStringLiteral("ActProjectManage"), [W](TAction &) { ManageProjects(*W); });
    Actions.Bind(QStringLiteral("ActFolderOpen"), [W](TAction &) { OpenFolderAsProject(*W); });

    TQuarnfold::TListSource Source;
    Source.Entries = [] { return ListProjects(); };
    // Index of the exact spelling that SelectInList stored; -1 (no check) when nothing is
    // selected.
    Source.Checked = [] { return int(ListProjects().indexOf(ListSelection)); };
    // The list is read again on click and the index is checked, because projects can change after
    // the entries were shown.
    Source.Click = [W](int Index) {
        const QStringList Names = ListProjects();
        if (Index >= 0 && Index < Names.size())
            SwitchProject(*W, Names.at(Index));
    };
    Window.SetListSource(QStringLiteral("LstProjects"), Source);

    // The program's values of the projects end with its window.
    QObject::connect(&Window, &QObject::destroyed, [] {
        CurrentProjectFolder = TProjectFolder();
        LastCreatedProject.clear();
        OpenFolderProject.clear();
        PublishRemoteSubPath.clear();
        ListSelection.clear();
    });
    // The project of the last run becomes current again.
    SetCurrentProject(SelectedProject);
    // A stored project that is no longer in the list shows as no project loaded.
    SelectInList(SelectedProject);
    ShowProjectInStatus(Window, ListSelection.isEmpty() ? QString() : SelectedProject);
}
