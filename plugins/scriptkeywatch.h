#pragma once
// The way out of a runaway script: while a script call runs, a watch thread
// reads the keyboard every 50 ms over its own X11 connection
// (XQueryKeymap) and interrupts the engine when Ctrl and Pause (or Break)
// are down together. Without an X display the keys cannot be read and the
// watch does nothing.
class QJSEngine;

namespace TScriptKeyWatch {
// Calls nest; the innermost engine is the one interrupted.
void Enter(QJSEngine *Engine);
void Leave(QJSEngine *Engine);
// Whether the watch can read the keyboard (an X display was opened).
bool CanReadKeys();
} // namespace TScriptKeyWatch
