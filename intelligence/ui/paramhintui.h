#pragma once
// The parameter hint of the document windows kept current: the editor shows
// the hint after the window answered its hint request ('(' or ','); while it
// shows, each key release and mouse release in the window refreshes it for
// the caret. The bold parameter follows the caret, a caret in another call
// asks for that call's hint, and a caret outside any call (after ")") or
// Escape closes it.

// The hint of the active document window brought up to date with the caret.
void RefreshActiveParameterHint();
// Installs the document window's hint hooks (visible, refresh, hide).
void InstallParameterHintHooks();
