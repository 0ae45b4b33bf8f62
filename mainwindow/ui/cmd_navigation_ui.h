#pragma once
// The main window's case, bracket, navigation, completion, template, help,
// image-size and prefixing commands on the active document.
#include <QString>

#include <functional>

class QWidget;
class TDataActions;

// The root folder of the selected project, without a trailing separator;
// empty without a project. Default: empty (the project subsystem installs
// it).
extern std::function<QString()> SelectedProjectRootHook;

// Case changes on the active editor: a block selection is converted row by
// row and selected again, a stream selection is replaced.
void ConvertSelectionCase(bool Upper);
// Capitalises the selected words (not for a block selection).
void CapitalizeSelection();
// Lower case becomes capitalised, capitalised (or mixed) upper case, upper
// case lower case.
void ToggleSelectionCase();

// Binds the commands (one call from the main window).
void BindNavigationCommands(TDataActions &Actions, QWidget *MainWindow);
