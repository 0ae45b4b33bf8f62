#pragma once
// Binds the hooks of code intelligence that need the desktop: the installed
// font families offered for "<font>" values, and the document windows'
// parameter hint (see paramhintui.h). The program calls it once at
// start-up, after the application object exists.
//
// The document window binds its completion and typing-aid handlers itself:
// each window owns a CompletionEngine and a TypingAids over its own
// TTypingHost adapter (see completionengine.h and typingaids.h).
void InstallIntelligenceUiHooks();
