#pragma once
// The interface styles on the widgets: Fusion with a palette and a style
// sheet per style (interfacestyles.h holds the table and the dark mode).
//
// The main window calls, at its creation and whenever the user picks a style
// in its Interface Style menu:
//     ApplyInterfaceStyle(this, UIStyle2);
// inside its own error trap, with updates disabled while a user choice is
// applied. Dialogs, menus, tool tips and docks follow through the
// application palette and style sheet.
#include "interfacestyles.h"

#include <QPalette>
#include <QString>

class QMainWindow;

// The built-in palettes: "Windows" (light) and "Quarnfold Dark".
QPalette LightInterfacePalette();
QPalette DarkInterfacePalette();

// The style sheet of a style (status bar, toolbars, menu bar, dock titles,
// document tabs, window background), for a screen of Dpi dots per inch;
// with the dark refinement file's text appended when Flat Dark is chosen and
// the file can be read (else the missing file is reported once).
QString InterfaceStyleSheet(int Index, int Dpi);

// Applies style Index (out of range: Flat Blue) to the application and to
// Window: stores it in UIStyle2, sets the dark mode, the palette, the style
// sheet and the icon theme ("breeze-dark" in dark mode, "breeze" otherwise,
// when installed). Dpi 0: the primary screen's. Window nullptr: the
// application only. A palette, theme or style sheet already in place is not
// set again.
void ApplyInterfaceStyle(QMainWindow *Window, int Index, int Dpi = 0);

// The screen's dots per inch used for the file variants.
int ScreenDpi();
