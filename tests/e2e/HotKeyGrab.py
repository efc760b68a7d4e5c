#!/usr/bin/env python3
"""Grabs one key on the root window the way another program's global shortcut would, and
holds it.   HotKeyGrab.py KEYSYM SECONDS [MODIFIERS]
MODIFIERS is the X modifier mask of the grab (16: Num Lock on), 0 when left out.
Prints "grabbed" (and holds the grab for SECONDS) or "taken" (exit 1) when another client
holds the key already."""
import ctypes
import sys
import time

x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XStringToKeysym.restype = ctypes.c_ulong
x.XStringToKeysym.argtypes = [ctypes.c_char_p]
x.XKeysymToKeycode.restype = ctypes.c_ubyte
x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong,
                       ctypes.c_int, ctypes.c_int, ctypes.c_int]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]

errors = []
ErrorHandler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
handler = ErrorHandler(lambda display, event: errors.append(1) or 0)
x.XSetErrorHandler(handler)

display = x.XOpenDisplay(None)
if not display:
    sys.exit("cannot open the display")
keycode = x.XKeysymToKeycode(display, x.XStringToKeysym(sys.argv[1].encode()))
modifiers = int(sys.argv[3]) if len(sys.argv) > 3 else 0
x.XGrabKey(display, keycode, modifiers, x.XDefaultRootWindow(display), 1, 1, 1)  # async, async
x.XSync(display, 0)
if errors:
    print("taken", flush=True)
    sys.exit(1)
print("grabbed", flush=True)
time.sleep(float(sys.argv[2]))
