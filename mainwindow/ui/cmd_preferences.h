#pragma once
// The Preferences and Configure Browsers commands of the main window.
class TDataActions;
class TQuarnfold;

// Binds "ActPreferences" (the dialog on the remembered page) and
// "ActConfigureBrowsers" (on "Preview - Browsers"), and installs the
// window's services the dialog's OK uses.
void BindPreferencesCommands(TDataActions &Actions, TQuarnfold &Window);
