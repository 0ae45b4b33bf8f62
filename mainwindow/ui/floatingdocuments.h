#pragma once
// Documents floating in windows of their own (TfmFloating): a document tab
// dragged out of the main window floats where it is let go; dragged back
// over a tab zone of the main window (or anywhere on it) it docks there
// again; let go over another floating window it joins that one. A floating
// window left without documents hides and is used again for the next
// floated one; closing it closes its documents as their tabs would.
#include <QList>
#include <QPoint>

class QWidget;
class TDocumentPanel;
class TDocumentTabZone;
class TfmFloating;

// Installs DocumentTabDraggedOutHook for the main window Window.
void InstallFloatingDocuments(QWidget *Window);
// The floating windows made so far (hidden ones included).
QList<TfmFloating *> FloatingWindows();
// Floats Panel in a window whose top left corner is near GlobalPos: the
// window it is alone in moves there, else a hidden floating window or a new
// one takes it. Returns that window.
TfmFloating *FloatDocumentPanel(TDocumentPanel *Panel, const QPoint &GlobalPos);
// Docks Panel into Zone (of the main window or a floating window).
void DockDocumentPanel(TDocumentPanel *Panel, TDocumentTabZone *Zone);
// The floating window a panel lies in; null when it lies in the main window.
TfmFloating *FloatingWindowOf(const QWidget *Panel);
// The titles of the visible floating windows: the application title and
// the caption of each one's active document.
void UpdateFloatingTitles();
