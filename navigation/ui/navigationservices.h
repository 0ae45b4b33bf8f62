#pragma once
// What search and navigation give the rest of the program: the hooks of the
// earlier folders that this folder's windows, panels and stores fill, and the
// handlers of their commands. The program's wiring (InstallProgramServices)
// calls it before the main window exists; handlers bound to the main window
// are bound when it has been made (BindNavigationCommands).
class TDataActions;
class TQuarnfold;

void InstallNavigationServices();
void BindNavigationCommands(TDataActions &Actions, TQuarnfold &Window);
