#pragma once
// The system procedures that need windows: the folder picker, translucent
// windows, scroll bar sizes and the drag start shared by list and tree views.
// All run on the main thread.
#include <QString>
#include <Qt>

#include <functional>

class QWidget;

// Opaque and translucent window opacity (of 255).
constexpr int TranslucentAlpha = 165;

// The folder picker, owned by the active window: folders only, the
// new-folder button only with AllowNewFolder; with a Folder given, it starts
// there and opens centred in the screen's available area. True and Folder
// replaced when the user chose an existing folder; false otherwise.
bool BrowseForFolder(QString &Folder, const QString &Title, bool AllowNewFolder);
// Opacity 165 of 255 when Translucent, else fully opaque.
void SetWindowTranslucent(QWidget *Window, bool Translucent);
// The style's horizontal scroll bar height and vertical scroll bar width.
int HorzScrollBarHeight();
int VertScrollBarWidth();

// Mouse-move procedure of list and tree views (Control is the view or its
// viewport; X, Y in the viewport). One move counter is shared by all
// controls: it rises by 1 on every call, up to 3; nothing more happens while
// a drag runs, when the left button is not down in Buttons, or while the
// counter is below 3. Then the counter returns to 0 and a drag starts when
// an item is selected: a list view with a selected item, a tree view with an
// item at (X, Y). True when a drag was started.
bool BeginDragIfItemSelected(QWidget *Control, Qt::MouseButtons Buttons, int X, int Y);
// The procedure that runs the drag (by default a QDrag of the view's selected
// items, copy or move); an empty function restores the default.
using TDragStarter = std::function<void(QWidget *View)>;
void SetDragStarter(TDragStarter Starter);
