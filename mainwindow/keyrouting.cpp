#include "keyrouting.h"

#include "dataactions.h"

namespace {

bool Ask(const std::function<bool()> &F) { return F && F(); }
void Run(const std::function<void()> &F)
{
    if (F)
        F();
}

} // namespace

TKeyRoute RouteKey(TShortCut ShortCut, const TKeyRoutingHost &Host)
{
    const TKeyFocusState focus = Host.FocusState ? Host.FocusState() : KeyFocusState();

    const int key = ShortCut & scKeyMask;
    const int shift = ShortCut & (scShift | scCtrl | scAlt);
    constexpr int F1 = 0x70, F2 = 0x71, F4 = 0x73, F5 = 0x74, F12 = 0x7B;

    // A find panel, find window or toolbar text box types what has neither
    // Ctrl nor Alt (Shift+Space, Shift+Del, Escape ...); commands reach it
    // through Ctrl, Alt and the F keys.
    if ((focus.FindPanelFocused || focus.FindWindowActive || focus.TextBoxFocused) &&
        (shift & (scCtrl | scAlt)) == 0 && !(key >= F1 && key <= F12))
        return TKeyRoute::ToControl;

    if ((key == F5 || key == F2) && shift == 0 && Ask(Host.FilePanelExists))
        if (Host.FilePanelShortCut && Host.FilePanelShortCut(ShortCut))
            return TKeyRoute::FilePanel;

    if (shift == scCtrl && Ask(Host.EditorExists)) {
        const bool focused = Ask(Host.EditorFocused);
        if (key == 'C' && focused) {
            Run(Host.Copy);
            return TKeyRoute::Copy;
        }
        if ((key == 'X' || key == 'V') && (focused || Ask(Host.PopupListShown))) {
            if (Ask(Host.PopupListShown))
                Run(Host.HidePopupList);
            Run(key == 'X' ? Host.Cut : Host.Paste);
            return key == 'X' ? TKeyRoute::Cut : TKeyRoute::Paste;
        }
    }
    if (key == F4 && shift == scCtrl) {
        if (Ask(Host.EditorExists) && Ask(Host.PopupListShown))
            Run(Host.HidePopupList);
        Run(Host.CloseDocument);
        return TKeyRoute::Close;
    }

    if (shift != 0 || (key >= F1 && key <= F12)) {
        const bool ran = Host.DispatchTable ? Host.DispatchTable(ShortCut) : DispatchTableShortcut(ShortCut);
        if (ran)
            return TKeyRoute::Table;
    }

    // The editing keys of a window that types text stay with it (the test of
    // ActionShortcutAllowed, over the host's view of the focus).
    const bool allowed = Host.ActionAllowed ? Host.ActionAllowed(key, shift) : ActionShortcutAllowed(key, shift, focus);
    if (!allowed)
        return TKeyRoute::Unhandled;

    bool ran = false;
    if (Host.ActionLists)
        ran = Host.ActionLists(ShortCut);
    else if (TDataActions *m = DataActions())
        ran = m->IsShortCut(ShortCut);
    return ran ? TKeyRoute::Action : TKeyRoute::Unhandled;
}
