#pragma once
// Zoom steps of the previews and the one start of the browser engine.
#include <functional>

// Step 0 is 100 %; the steps -7 .. 5 index 0.25, 1/3, 0.5, 2/3, 0.75, 0.8,
// 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0; each step beyond adds 0.5; steps
// below -7 give 0.25.
double ZoomStepToFactor(int Step);
// The logarithmic zoom level of a factor (factor = 1.2 ^ level).
double ZoomFactorToLevel(double Factor);

// Starts the browser engine once per run (later calls do nothing); a failed
// start stays failed. The start itself is the hook, installed by the
// program; it returns false when the engine cannot run. Default (no hook):
// no engine, the start fails.
extern std::function<bool()> StartBrowserEngineHook;
void StartWebView2Loader();
// True when the engine's start failed (or it was never started).
bool WebView2LoaderFailed();
// Forgets the start (tests).
void ResetWebView2Loader();
