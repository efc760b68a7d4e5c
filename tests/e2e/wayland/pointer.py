#!/usr/bin/env python3
"""pointer.py X Y: puts a pointer at X,Y of the Wayland desktop and keeps it there until ended.

A headless compositor has no pointer device, and draws no pointer. This client makes one through
the wlroots virtual-pointer protocol (a device the compositor treats as real), moves it to X,Y in
layout coordinates, prints "ready" and holds the device until SIGTERM (it goes with the client).
Speaks the Wayland wire protocol directly: two requests of one protocol need no binding library.
"""
import os
import signal
import socket
import struct
import sys
import time

EXTENT_W, EXTENT_H = 1920, 1080  # the test desktop's one output


def message(obj, opcode, payload=b""):
    return struct.pack("<II", obj, (8 + len(payload)) << 16 | opcode) + payload


def string(text):
    data = text.encode() + b"\0"
    return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)


def main():
    x, y = int(sys.argv[1]), int(sys.argv[2])
    display = os.environ["WAYLAND_DISPLAY"]
    if not display.startswith("/"):
        display = os.path.join(os.environ["XDG_RUNTIME_DIR"], display)
    sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    sock.connect(display)
    # wl_display.get_registry -> 2, then wl_display.sync -> 3 marks the end of the globals
    sock.sendall(message(1, 1, struct.pack("<I", 2)) + message(1, 0, struct.pack("<I", 3)))
    manager = None
    buf = b""
    done = False
    while not done:
        chunk = sock.recv(65536)
        if not chunk:
            sys.exit("the compositor closed the connection")
        buf += chunk
        while len(buf) >= 8:
            obj, word = struct.unpack_from("<II", buf)
            size, opcode = word >> 16, word & 0xFFFF
            if len(buf) < size:
                break
            body, buf = buf[8:size], buf[size:]
            if obj == 2 and opcode == 0:  # wl_registry.global
                name, length = struct.unpack_from("<II", body)
                interface = body[8:8 + length - 1].decode()
                if interface == "zwlr_virtual_pointer_manager_v1":
                    manager = name
            elif obj == 3:  # wl_callback.done
                done = True
            elif obj == 1 and opcode == 0:  # wl_display.error
                sys.exit("protocol error %r" % (body,))
    if manager is None:
        sys.exit("the compositor offers no zwlr_virtual_pointer_manager_v1")
    # wl_registry.bind -> 4; manager.create_virtual_pointer(seat: none = the default seat) -> 5
    out = message(2, 0, struct.pack("<I", manager) + string("zwlr_virtual_pointer_manager_v1")
                  + struct.pack("<II", 1, 4))
    out += message(4, 0, struct.pack("<II", 0, 5))
    stamp = int(time.monotonic() * 1000) & 0xFFFFFFFF
    # motion_absolute(time, x, y, x_extent, y_extent), frame
    out += message(5, 1, struct.pack("<IIIII", stamp, x, y, EXTENT_W, EXTENT_H))
    out += message(5, 4)
    out += message(1, 0, struct.pack("<I", 6))  # sync -> 6: the compositor has it all
    sock.sendall(out)
    while True:
        chunk = sock.recv(65536)
        if not chunk:
            sys.exit("the compositor closed the connection")
        obj = struct.unpack_from("<I", chunk)[0]
        if obj == 1:
            sys.exit("protocol error %r" % (chunk,))
        if obj == 6:
            break
    print("ready", flush=True)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    while sock.recv(65536):
        pass


if __name__ == "__main__":
    main()
