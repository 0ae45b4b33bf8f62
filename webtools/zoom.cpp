/*
 * Maps zoom steps to factors through a fixed table extended linearly, and guards one
 * browser-engine start whose outcome stays in two flags until reset.
 */
#include "zoom.h"

#include <algorithm>
#include <cmath>

std::function<bool()> StartBrowserEngineHook;

namespace {
bool Started = false;
bool Failed = true;
} // namespace

double ZoomStepToFactor(int Step)
{
    static const double Table[] = {0.25, 1.0 / 3.0, 0.5, 2.0 / 3.0, 0.75, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0};
    // Step -7 gives index 0; step 7 gives index 14, so 2.0 + 0.5 * 2 = 3.0.
    const long long Index = std::max(0LL, (long long)Step + 7);
    if (Index <= 12)
        return Table[Index];
    return 2.0 + 0.5 * double(Index - 12);
}

double ZoomFactorToLevel(double Factor)
{
    return std::log(Factor) / std::log(1.2);
}

void StartWebView2Loader()
{
    if (Started)
        return;
    Started = true;
    // A missing hook counts as a failed start.
    Failed = !(StartBrowserEngineHook && StartBrowserEngineHook());
}

bool WebView2LoaderFailed()
{
    return Failed;
}

void ResetWebView2Loader()
{
    Started = false;
    Failed = true;
}
