#pragma once
// What the foundation's GUI library supplies to the core, which has no
// windows or screen of its own: messages for the user shown as message boxes
// (system errors, a bad regular expression in a search, an error raised by a
// delayed procedure), whether a font is installed, the screen sizes, and the
// system colours from the application palette.

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

// How the GUI library shows a message: Icon, Caption and Text in a box owned
// by Parent (null: the active window). The default opens a window-modal
// message box and returns at once, so that no caller (nor a test) waits on
// it; tests may install their own.
using TMessagePrompt = std::function<void(QMessageBox::Icon Icon, const QString &Caption, const QString &Text,
                                          QWidget *Parent)>;
void SetMessagePrompt(TMessagePrompt Prompt);
// Shows a message through the prompt (on the main thread).
void ShowMessagePrompt(QMessageBox::Icon Icon, const QString &Caption, const QString &Text,
                       QWidget *Parent = nullptr);

// Installs the message handlers (system messages, the search procedures'
// prompt, the delayed procedures' error handler), the font check, the
// screen sizes and scale (logical dots per inch / 96) and the palette's system colours. Needs a QApplication for the message boxes (without one the
// messages keep going to the log) and a QGuiApplication for fonts and
// screens. The GUI library calls it when the application object is made;
// calling it again does no harm.
void InstallFoundationUiServices();
