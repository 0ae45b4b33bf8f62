#pragma once
// The find commands of the program: Find (Ctrl+F) and Replace (Ctrl+R) open
// the docked find bar (or the find window), Find Next / Previous (F3,
// Shift+F3) and Quick Find (Ctrl+F3) search with the find window's options,
// and the toolbar's find box searches on Enter.
class TDataActions;
class TQuarnfold;
class TfmFind;

// Before the main window exists: the editor's find and replace dialogs
// open the program's find window.
void InstallFindServices();
// Makes the one find window for the main window and binds the commands.
void BindFindCommands(TDataActions &Actions, TQuarnfold &Window);
// Find Next (Backward false) or Find Previous as the commands run them.
void FindNextCommand(bool Backward);
