#pragma once
// Named workspace layouts in the layouts folder: "<name>.lay" (the toolbars
// as "Default.lay" holds them: shown or not, where they stand, their items),
// "<name>.lmd" (the arrangement of docks and toolbars) and an optional
// picture "<name>.png". A layout exists when its ".lay" file does, so the
// one written at every exit, "Default", is listed too.
#include <QString>
#include <QStringList>

// The names (without extension) of the ".lay" files of Folder, sorted
// without regard to case; empty when the folder does not exist.
QStringList WorkspaceLayoutNames(const QString &Folder);

// Removes the three files of the layout Name from Folder (each when
// present); true when no ".lay" file of that name is left.
bool DeleteWorkspaceLayout(const QString &Folder, const QString &Name);

// The full name of the layout's file with Extension (".lay", ".lmd",
// ".png") in Folder.
QString WorkspaceLayoutFile(const QString &Folder, const QString &Name, const QString &Extension);

// Copies the layouts that ship with the program (every ".lay", ".lmd" and
// ".png" file of From) into Folder, each file only when Folder has none of
// that name, so the user's own layouts stay. Returns the number copied.
int InstallShippedLayouts(const QString &From, const QString &Folder);
