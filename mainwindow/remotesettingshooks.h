#pragma once
// The stored sites of the built-in FTP client are read when the main window
// is created and written when it is destroyed; the remote folder installs
// what does it.
#include <functional>

struct TRemoteSettingsHooks
{
    std::function<void()> Load;
    std::function<void()> Save;
    // True while a remote transfer runs or waits for its turn: the main
    // window then refuses to close.
    std::function<bool()> TransferRunning;
};

extern TRemoteSettingsHooks RemoteSettingsHooks;
