#pragma once
// Who gets a key pressed while the main window (or one of its dialogs) is
// active, in a fixed order:
//
//  1. The docked find panels, the find windows and the toolbar's find box
//     keep every key without Ctrl or Alt, except the F keys (and the editing
//     keys, step 6).
//  2. F5 and F2 without modifiers go to the file panel's own shortcut test
//     when the file panel exists.
//  3. Ctrl+C copies in the focused editor; Ctrl+X and Ctrl+V cut and paste
//     in the focused editor or in one showing its completion list (the list
//     is closed first).
//  4. Ctrl+F4 closes the document (the completion list closed first).
//  5. With Shift, Ctrl or Alt held, or an F key: the user's table (snippets,
//     library items, macros; keyboardshortcuts.h).
//  6. Editing keys that a find panel or window, a go-to-anything, AI prompt
//     or modal window owns, and the editing keys of a focused one-line box (a
//     toolbar box such as the find box, a panel's field), stop here
//     (ActionShortcutAllowed).
//  7. The action lists alStandard, alTools, alMarkup, alCSS, alScript: the
//     first enabled action holding the key.
//
// The order is pure logic over a host that describes the situation and
// performs the steps; the main window's event filter is its one user.
#include "keyboardshortcuts.h"

#include <functional>

// What a key did.
enum class TKeyRoute {
    ToControl,   // not a shortcut: the focused control gets the key
    FilePanel,   // the file panel took it
    Copy, Cut, Paste,
    Close,       // Ctrl+F4
    Table,       // a snippet, library item or macro ran
    Action,      // an action ran
    Unhandled    // no one took it: the focused control gets the key
};

// True when the route consumed the key.
inline bool KeyRouteHandled(TKeyRoute R) { return R != TKeyRoute::ToControl && R != TKeyRoute::Unhandled; }

struct TKeyRoutingHost
{
    // Where the focus is (find panels, find/prompt/modal windows). Default:
    // KeyFocusState().
    std::function<TKeyFocusState()> FocusState;
    // The file panel exists / its shortcut test. Default: no file panel.
    std::function<bool()> FilePanelExists;
    std::function<bool(TShortCut ShortCut)> FilePanelShortCut;
    // The active editor: exists, has the focus, shows its completion list.
    // Default: no editor.
    std::function<bool()> EditorExists;
    std::function<bool()> EditorFocused;
    std::function<bool()> PopupListShown;
    std::function<void()> HidePopupList;
    // The clipboard commands on the active document.
    std::function<void()> Copy;
    std::function<void()> Cut;
    std::function<void()> Paste;
    // Runs ActClose.
    std::function<void()> CloseDocument;
    // The user table. Default: DispatchTableShortcut.
    std::function<bool(TShortCut ShortCut)> DispatchTable;
    // Editing keys allowed for the actions. Default: ActionShortcutAllowed
    // over FocusState.
    std::function<bool(int Key, int Shift)> ActionAllowed;
    // The action lists' shortcut test. Default: the run's action module.
    std::function<bool(TShortCut ShortCut)> ActionLists;
};

// Routes one key combination (key code in the low byte, modifier bits of
// shortcuttext.h) through the order above.
TKeyRoute RouteKey(TShortCut ShortCut, const TKeyRoutingHost &Host);
