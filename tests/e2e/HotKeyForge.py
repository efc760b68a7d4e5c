#!/usr/bin/env python3
"""Sends hot-key message 1124 to a window the way any other X client could: an X
ClientMessage of the program's message type with a key code and no knowledge of the cookie.
   HotKeyForge.py WINDOW CODE [COOKIE...]
Sends one message per COOKIE given (the fifth data word; 0 when none is given)."""
import ctypes
import sys

x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                         ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]


display = x.XOpenDisplay(None)
if not display:
    sys.exit("cannot open the display")
window, code = int(sys.argv[1], 0), int(sys.argv[2], 0)
for cookie in [int(c, 0) for c in sys.argv[3:]] or [0]:
    event = XEvent()
    m = event.client
    m.type, m.window, m.format = 33, window, 32  # ClientMessage
    m.message_type = x.XInternAtom(display, b"_ORVANTA_CAPTURO_MESSAGE", 0)
    for i, value in enumerate([1124, code, 1, 0, cookie]):  # a key going down, no modifiers
        m.data[i] = value
    x.XSendEvent(display, window, 0, 0, ctypes.byref(event))
x.XFlush(display)
print("sent")
