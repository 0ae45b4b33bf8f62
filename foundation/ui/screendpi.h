#pragma once
// The screen scale that the main window reports. Qt already lays widgets out
// in device-independent pixels, so the scale stays 1.0 unless the main window
// installs another one (its interface zoom).
#include <functional>

// The screen's pixels per inch divided by 96 (1.0 without a hook).
double ScreenDpiScale();
// Value (pixels designed at 96 dots per inch) times ScreenDpiScale, rounded
// to the nearest integer.
int ScaleToScreenDpi(int Value);
// Installs the main window's scale; an empty function goes back to 1.0.
void SetScreenDpiScaleHook(std::function<double()> Hook);
