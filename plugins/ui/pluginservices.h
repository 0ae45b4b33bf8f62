#pragma once
// The plug-ins' services of the program: the questions and messages of
// plug-ins, their output panel lines, the document, key, code-type and
// project signals, loading at start (not in safe mode), the pending zip
// files and "ready" at the first show, "exit" at closing, and the
// "Manage Plugins..." command.
class TDataActions;
class QWidget;

// Installs the program-wide hooks (before the main window exists).
void InstallPluginServices();
// Binds "Manage Plugins..." and the action module's code-type signal.
void BindPluginCommands(TDataActions &Actions, QWidget *MainWindow);
// Frees every loaded plug-in (the program ends or starts again).
void ReleasePlugins();
// The key signals as the documents raise them: "keypress" with the
// character code, "keydown" with a Qt key and modifiers (Key 0: dropped).
void RaiseKeySignalForDocument(const char *Name, int &Key, int &Modifiers);
