/*
 * Holds the scale function in a function-local static, so it exists before first use; without one,
 * every scale is 1.0.
 */
#include "screendpi.h"

#include <cmath>

namespace {
std::function<double()> &Hook()
{
    static std::function<double()> hook;
    return hook;
}
} // namespace

double ScreenDpiScale()
{
    return Hook() ? Hook()() : 1.0;
}

int ScaleToScreenDpi(int Value)
{
    return int(std::lround(Value * ScreenDpiScale()));
}

void SetScreenDpiScaleHook(std::function<double()> Hook_)
{
    Hook() = std::move(Hook_);
}
