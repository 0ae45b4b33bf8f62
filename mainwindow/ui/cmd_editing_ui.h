#pragma once
// The main window's editing, bookmark-menu, view, tab and macro-manager
// commands on the active document: the basic edit commands, Copy with
// Highlighting, Block Select, the numbered bookmarks, Line and Block
// Comment, the PHP insertions, Open Linked File, the document tab
// arrangements and split views, and the macro manager.
#include <QString>

#include <functional>

class QWidget;
class TDataActions;

// Resolves a name in the selected project (its root, then its library
// folders); empty when there is no project or no such file. Default: empty
// (the project subsystem installs it).
extern std::function<QString(const QString &Name)> ResolveInProjectHook;

// The document tab arrangements: every document panel back into one tab
// zone; or Count zones stacked (Rows) or side by side, the documents shared
// out in tab order, the zones of equal size.
void ResetDocumentTabs();
void TileDocuments(bool Rows, int Count);
// A second view of the active document: 0 as a tab, 1 beside, 2 below
// (the two zones of equal size).
void CloneDocumentView(int Mode);

// Binds the commands (one call from the main window).
void BindEditingCommands(TDataActions &Actions, QWidget *MainWindow);
