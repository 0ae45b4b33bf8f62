#pragma once
// The main window's key routing (keyrouting.h) as an application event
// filter. Every key press that reaches a widget while the main window or a
// window it owns is active is first offered to the routing, as its
// ShortcutOverride (or, when no override preceded it, as the key press
// itself); a key the routing takes never reaches the focused widget. Qt's
// shortcut map holds no action key (see actionbinder.h), so nothing else
// runs a command on a key.
//
// Windows tell the routing what they are through the dynamic property
// "vellumoKeyRole" of their top-level widget (or, for docked panels, of the
// panel): "FindPanel" (a docked find or find-in-files panel: it keeps the
// editing keys), "FindWindow" (the find or find-in-files window: the same),
// "PromptWindow" (go-to-anything, the AI prompt: they keep the editing keys),
// "KeyCapture" (a box recording a key combination: it gets every key),
// "TextBox" (a toolbar text box such as the find box: it keeps the editing
// keys while it has the focus).
// Modal windows keep the editing keys too.
//
// The wheel is left to Qt: it already goes to the widget under the pointer,
// so a panel scrolls while the editor keeps the focus.
//
// Installing, from the main window's creation:
//     InstallKeyRouting(this, *DataActions());
// The returned filter is a child of the window; the application-wide hooks
// KeyFocusStateHook and KeyboardHooks.DocumentActive / RunMacro /
// ShowInformation are set to the window's view when they are empty, and the
// macro editor's key services (InstallMacroShortcutServices) likewise.
#include "keyrouting.h"

#include <QKeyEvent>
#include <QObject>
#include <QPointer>

class QMainWindow;
class QWidget;
class TDataActions;
class TEasyEditWidget;

// The 16-bit value of a key event (shortcuttext.h); 0 for a key that has no
// code (a modifier alone, a dead key).
TShortCut ShortCutFromKeyEvent(const QKeyEvent &Event);
TShortCut ShortCutFromKey(int Key, Qt::KeyboardModifiers Modifiers);

class TKeyRoutingFilter : public QObject
{
    Q_OBJECT

public:
    TKeyRoutingFilter(QMainWindow *MainWindow, TDataActions &Module);
    ~TKeyRoutingFilter() override;

    // The routing's host over the main window: the focus, the active
    // document's editor (clipboard commands, its completion list), ActClose
    // and the action lists of Module. Callers may replace single members
    // (the file panel's hooks, for instance) before keys arrive.
    TKeyRoutingHost Host;

    // The focus as the routing sees it now.
    TKeyFocusState FocusState() const;
    // The active document's editor; null without documents.
    static TEasyEditWidget *ActiveEditor();

    // The route of the last key taken or passed on (tests).
    TKeyRoute LastRoute() const { return FLastRoute; }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    bool OwnsActiveWindow() const;
    bool Route(const QKeyEvent &Event);

    QPointer<QMainWindow> FMainWindow;
    TDataActions &FModule;
    TKeyRoute FLastRoute = TKeyRoute::Unhandled;
    // The key press announced by the last override: swallowed when the
    // routing took it, passed on untouched otherwise.
    int FPendingKey = 0;
    Qt::KeyboardModifiers FPendingModifiers;
    bool FPendingTaken = false;
    bool FPending = false;
};

// Creates the filter for MainWindow and installs it on the application.
TKeyRoutingFilter *InstallKeyRouting(QMainWindow *MainWindow, TDataActions &Module);

// The saved macro of Shortcut played in the active document's editor:
// false while its text source records or plays, or when no saved macro has
// that key. Plays with the macro-run settings, saves the document afterwards
// when the macro asks for it, and records the title as the last macro run.
bool PlayMacroOfShortcut(int Shortcut);
