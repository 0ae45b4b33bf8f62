#!/usr/bin/env python3
"""Keystroke-to-paint latency of a running X program, the same way for every
program: the key goes in through the XTest extension, and the time ends at the
first damage (XDamage) of the window's contents wider than a caret that the X
server reports after it.

keypaint.py WINDOW COUNT RATE [KEY]
  WINDOW  the X window id (decimal or 0x...) whose painting is watched
  COUNT   how many keys are typed
  RATE    keys per second (one key every 1/RATE s, or later when a paint
          takes longer)
  KEY     the key typed (an X keysym name; default "x")

Prints one latency per key in milliseconds, then "median=MS p99=MS max=MS".
A key without any paint within 30 s counts 30000 ms.
Needs only the X libraries (libX11, libXtst, libXdamage) through ctypes.
"""
import ctypes
import ctypes.util
import select
import sys
import time


class XRectangle(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short),
                ("width", ctypes.c_ushort), ("height", ctypes.c_ushort)]


class XDamageNotifyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("drawable", ctypes.c_ulong), ("damage", ctypes.c_ulong),
                ("level", ctypes.c_int), ("more", ctypes.c_int), ("timestamp", ctypes.c_ulong),
                ("area", XRectangle), ("geometry", XRectangle)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("damage", XDamageNotifyEvent), ("pad", ctypes.c_long * 24)]


def load(name):
    path = ctypes.util.find_library(name)
    if not path:
        sys.exit("keypaint: lib%s not found" % name)
    return ctypes.CDLL(path)


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    window = int(sys.argv[1], 0)
    count = int(sys.argv[2])
    rate = float(sys.argv[3])
    keyname = sys.argv[4] if len(sys.argv) > 4 else "x"

    x11, xtst, xdamage = load("X11"), load("Xtst"), load("Xdamage")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XStringToKeysym.restype = ctypes.c_ulong
    x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
    x11.XKeysymToKeycode.restype = ctypes.c_ubyte
    x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
    x11.XPending.argtypes = [ctypes.c_void_p]
    x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    xdamage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                              ctypes.POINTER(ctypes.c_int)]
    xdamage.XDamageCreate.restype = ctypes.c_ulong
    xdamage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]

    dpy = x11.XOpenDisplay(None)
    if not dpy:
        sys.exit("keypaint: cannot open the display")
    event_base, error_base = ctypes.c_int(), ctypes.c_int()
    if not xdamage.XDamageQueryExtension(dpy, ctypes.byref(event_base), ctypes.byref(error_base)):
        sys.exit("keypaint: no DAMAGE extension")
    damage_notify = event_base.value  # XDamageNotify is 0
    xdamage.XDamageCreate(dpy, window, 0)  # XDamageReportRawRectangles
    keycode = x11.XKeysymToKeycode(dpy, x11.XStringToKeysym(keyname.encode()))
    fd = x11.XConnectionNumber(dpy)
    x11.XSync(dpy, 0)

    def drain(deadline):
        """Waits for a paint wider than a caret; its time, or None at the deadline."""
        ev = XEvent()
        while True:
            while x11.XPending(dpy):
                x11.XNextEvent(dpy, ctypes.byref(ev))
                if ev.type == damage_notify and ev.damage.area.width > 4 and ev.damage.area.height > 2:
                    return time.monotonic()
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            select.select([fd], [], [], left)

    def discard(deadline):
        """Drops every damage reported until the deadline (at least those queued)."""
        ev = XEvent()
        while True:
            x11.XSync(dpy, 0)
            while x11.XPending(dpy):
                x11.XNextEvent(dpy, ctypes.byref(ev))
            left = deadline - time.monotonic()
            if left <= 0:
                return
            select.select([fd], [], [], left)

    # The whole window counts as damaged when the watch starts.
    discard(time.monotonic() + 0.3)
    latencies = []
    period = 1.0 / rate
    next_key = time.monotonic()
    for _ in range(count):
        now = time.monotonic()
        if now < next_key:
            time.sleep(next_key - now)
        discard(time.monotonic())  # what came in while waiting is not this key's
        t0 = time.monotonic()
        xtst.XTestFakeKeyEvent(dpy, keycode, 1, 0)
        xtst.XTestFakeKeyEvent(dpy, keycode, 0, 0)
        x11.XFlush(dpy)
        t1 = drain(t0 + 30.0)
        latencies.append(30000.0 if t1 is None else (t1 - t0) * 1000.0)
        next_key = t0 + period
    for ms in latencies:
        print("%.3f" % ms)
    s = sorted(latencies)
    median = s[len(s) // 2]
    p99 = s[min(len(s) - 1, int(len(s) * 0.99))]
    print("median=%.3f p99=%.3f max=%.3f" % (median, p99, s[-1]))


if __name__ == "__main__":
    main()
