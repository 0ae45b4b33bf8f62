/*
 * Runs one watch thread, started by the first Enter, that polls the keyboard over its own X11
 * connection while any engine is registered. When Ctrl is held with Pause or Break, it interrupts
 * the most recently entered engine. Enter and Leave keep a stack of engines under one mutex and
 * wake the thread. CanReadKeys reports whether the thread managed to open the display. The thread
 * sleeps on the condition variable whenever the stack is empty.
 */
#include "scriptkeywatch.h"

#include <QJSEngine>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct TWatch
{
    std::mutex Lock;
    std::condition_variable Wake;
    std::vector<QJSEngine *> Engines;
    bool Started = false, HasDisplay = false;
    std::thread Thread;

    ~TWatch()
    {
        if (Thread.joinable())
            Thread.detach();
    }
};

TWatch &Watch()
{
    static TWatch *w = new TWatch; // lives to the process's end; the thread may still poll
    return *w;
}

// XQueryKeymap fills a 256-bit map: keycode Code is bit Code % 8 of byte Code / 8, so keycode 110
// is bit 6 of byte 13. Keycode 0 means the keysym has no key and always counts as up.
bool Down(const char Keys[32], KeyCode Code) { return Code && (Keys[Code / 8] & (1 << (Code % 8))); }

void Run()
{
    TWatch &w = Watch();
    Display *d = XOpenDisplay(nullptr);
    {
        std::lock_guard<std::mutex> g(w.Lock);
        w.HasDisplay = d != nullptr;
    }
    if (!d)
        return;
    const KeyCode pause = XKeysymToKeycode(d, XK_Pause), brk = XKeysymToKeycode(d, XK_Break);
    const KeyCode ctrlL = XKeysymToKeycode(d, XK_Control_L), ctrlR = XKeysymToKeycode(d, XK_Control_R);
    std::unique_lock<std::mutex> g(w.Lock);
    for (;;) {
        w.Wake.wait(g, [&] { return !w.Engines.empty(); });
        // The mutex is released for the 50 ms sleep and the X query, so Enter and Leave never wait
        // on the poll.
        g.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        char keys[32] = {};
        XQueryKeymap(d, keys);
        g.lock();
        // Checked again because Leave may have emptied the stack while the lock was released.
        if (w.Engines.empty())
            continue;
        if ((Down(keys, pause) || Down(keys, brk)) && (Down(keys, ctrlL) || Down(keys, ctrlR)))
            w.Engines.back()->setInterrupted(true);
    }
}

} // namespace

namespace TScriptKeyWatch {

void Enter(QJSEngine *Engine)
{
    TWatch &w = Watch();
    std::lock_guard<std::mutex> g(w.Lock);
    // Started is set even without DISPLAY, so the check happens once; HasDisplay then stays false.
    if (!w.Started) {
        w.Started = true;
        const char *display = std::getenv("DISPLAY");
        if (display && *display)
            w.Thread = std::thread(Run);
    }
    w.Engines.push_back(Engine);
    w.Wake.notify_all();
}

void Leave(QJSEngine *Engine)
{
    TWatch &w = Watch();
    std::lock_guard<std::mutex> g(w.Lock);
    // The search runs from the end, so when the same engine was entered more than once, its
    // innermost entry is removed.
    for (auto it = w.Engines.end(); it != w.Engines.begin();) {
        --it;
        if (*it == Engine) {
            w.Engines.erase(it);
            break;
        }
    }
}

bool CanReadKeys()
{
    TWatch &w = Watch();
    std::lock_guard<std::mutex> g(w.Lock);
    return w.HasDisplay;
}

} // namespace TScriptKeyWatch
