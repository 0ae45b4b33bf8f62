#pragma once
// The projects in the running program: the hooks through which the code
// index, the editing commands and the colour lists see the current project,
// the Project menu's commands (New Project, Edit Current Project, Manage
// Projects, Open Folder), the "LstProjects" list, the status bar's project
// pane, and the switch between projects.
#include <QString>

class TDataActions;
class TQuarnfold;

// CurrentProjectHook, SelectedProjectRootHook, ResolveInProjectHook and
// ProjectColorsHook, read from the current project.
void InstallProjectServices();
// The commands and the list; makes the project of the setting
// SelectedProject current (the start's step for projects).
void BindProjectCommands(TDataActions &Actions, TQuarnfold &Window);

// Makes Name current (empty: none) and shows it in the status bar and the
// projects list; raises "project_before_select" and "project_after_select".
void SwitchProject(TQuarnfold &Window, const QString &ProjectName);
// Selects the project created last (if any) and forgets it.
void ActivateLastCreatedProject(TQuarnfold &Window);
