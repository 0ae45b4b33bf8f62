#pragma once
// What the editor's widget library supplies to the editor core, which has no
// screen or keyboard of its own: the keyboard state (Alt down, the shift
// state), opening a file or address on the desktop, the screen metrics, and
// the RTF picture support.

// Installs all of it; needs a QGuiApplication for the keyboard and screen
// parts (without one only the desktop opener and the RTF pictures are
// installed). Safe to call more than once. The widget library calls it when
// the application object is created, so programs and tests that make a
// QGuiApplication get the real implementations without asking.
void InstallEditorServices();
