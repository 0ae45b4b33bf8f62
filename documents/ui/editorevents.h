#pragma once
// What the document window's editor events use from the main window and
// the panels: the auto-replace list, the editor's context menu, and drags
// from the program's panels.
#include <QPoint>
#include <QStringList>

#include <functional>

class QMimeData;
class QObject;
class TChildForm;

// The main window's auto-replace list: "name=value" lines, both escaped as
// one-line list values (backslash doubled, "=" as "\e", a line break as
// "\n", a tab as "\t"). A "|" in a value marks the caret. Default: the list
// DefaultAutoReplaceList (tests fill it).
extern std::function<QStringList *()> AutoReplaceListHook;
extern QStringList DefaultAutoReplaceList;
QStringList &AutoReplaceList();
QString EscapeListValue(const QString &Text);
QString UnescapeListValue(const QString &Text);

// The main window's editor menu (or, with Minimap, its minimap menu) at a
// screen point: the menu key, a right click. Default: nothing.
extern std::function<void(QPoint GlobalPos, bool Minimap)> ShowEditorPopupMenuHook;
// A drag from one of the program's panels over (Drop false: answer whether
// it is accepted) or onto (Drop true: perform the panel's insert action) the
// editor of Form. Default: refused.
extern std::function<bool(const QMimeData *Data, QObject *Source, bool Drop, TChildForm *Form)> PanelDragDropHook;
