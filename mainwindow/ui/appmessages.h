#pragma once
// The application-wide key filter of the data module: Ctrl+Tab and
// Ctrl+Shift+Tab switch documents while the focus is inside the active
// document (also in a floating window), and the previous and next code view
// keys work while a document window is itself the active window. Keys
// elsewhere (a docked tool panel) pass on. Qt already scrolls the widget
// under the mouse with the wheel.
#include "shortcuttext.h"

#include <QObject>

#include <functional>

class QKeyEvent;
class QWidget;

// The shortcut value of a key press, for the keys a command may use
// (letters, digits, function and navigation keys, with Ctrl, Shift and
// Alt); 0 for any other key.
TShortCut ShortCutOfKey(const QKeyEvent &Key);

class TAppMessageFilter : public QObject
{
    Q_OBJECT

public:
    explicit TAppMessageFilter(QObject *Parent = nullptr);
    ~TAppMessageFilter() override;

    // Installs on the application; nothing happens while MainWindow answers
    // nullptr.
    void Install();

    // The main window; nullptr before it exists.
    std::function<QWidget *()> MainWindow;
    // The active document's window; nullptr without documents.
    std::function<QWidget *()> ActiveDocument;
    // Whether a window is a floating document window.
    std::function<bool(QWidget *Window)> IsFloatingWindow;
    // The main window's code view switches.
    std::function<void()> PreviousCodeView;
    std::function<void()> NextCodeView;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    bool FInstalled = false;
};
