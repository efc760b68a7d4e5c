#!/usr/bin/python3
"""The recorded screen of capturo-bench --wayland: a Wayland-native window (GTK on its Wayland
backend) that fills the output, as engine_pattern_window fills the area on X11.

usage: wayland_pattern_window.py (--animate FPS | --idle | --typing) [--windowed] [--flash W H]

--animate: coloured bars scroll across the whole window every frame (a busy screen);
--idle: the bars move on once a second; --typing: a dark terminal where a character appears
every 150 ms (lines wrap, the text scrolls up at the bottom). Prints "ready" at the first paint.
--windowed: an undecorated window of the output's size instead of a full-screen one, so that
other windows (the benchmark's flash square) can stay above it; a floating window of the
output's size sits at its top left.
--flash W H: a W x H square at the window's top left, black, turned white by "on N" and black
again by "off" on the socket at file descriptor 3. For each flash the window answers
"shown N US" with the moment the compositor presented the first frame that showed it
(microseconds of CLOCK_MONOTONIC, from GTK's frame timings, which on Wayland come from the
presentation-time protocol), or "lost N" when that frame was never presented or not drawn
before "off".
"""
import os
import signal
import socket
import sys

os.environ["GDK_BACKEND"] = "wayland"
import gi  # noqa: E402

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

mode = sys.argv[1] if len(sys.argv) > 1 else "--animate"
fps = float(sys.argv[2]) if mode == "--animate" and len(sys.argv) > 2 else 30.0
BARS = [(0.85, 0.2, 0.2), (0.2, 0.75, 0.25), (0.2, 0.3, 0.85), (0.9, 0.85, 0.2),
        (0.8, 0.25, 0.8), (0.2, 0.8, 0.8), (0.95, 0.95, 0.95), (0.1, 0.1, 0.1)]
TEXT = "the quick brown fox jumps over the lazy dog 0123456789 "
state = {"step": 0, "ready": False}
# the flash square: its size, the flash being shown (None: black), the flashes drawn whose
# presentation is not known yet (flash number -> frame counter of the paint that drew it), the
# last flash drawn, and the socket with a partial command line
flash = {"size": None, "on": None, "drawn": {}, "last": None, "channel": None, "buffer": b""}
if "--flash" in sys.argv:
    at = sys.argv.index("--flash")
    flash["size"] = (int(sys.argv[at + 1]), int(sys.argv[at + 2]))
    flash["channel"] = socket.socket(fileno=3)


def draw_bars(cr, width, height):
    bar = max(8, width // 24)
    shift = (state["step"] * 7) % (bar * len(BARS))
    for i, x in enumerate(range(-bar * len(BARS), width + bar, bar)):
        cr.set_source_rgb(*BARS[i % len(BARS)])
        cr.rectangle(x + shift, 0, bar, height)
        cr.fill()
    # a square running down the diagonal, so the picture is not a plain scroll
    side = max(16, height // 8)
    t = (state["step"] * 5) % max(1, height - side)
    cr.set_source_rgb(1, 1, 1)
    cr.rectangle(t * width / height, t, side, side)
    cr.fill()


def draw_text(cr, width, height):
    cr.set_source_rgb(0.08, 0.08, 0.1)
    cr.paint()
    cr.set_source_rgb(0.85, 0.85, 0.8)
    cr.select_font_face("monospace")
    cr.set_font_size(18)
    advance, line = 11, 24
    columns, rows = max(1, width // advance - 2), max(1, height // line - 1)
    typed = state["step"]
    lines = [(TEXT * (typed // len(TEXT) + 2))[i:i + columns] for i in range(0, typed, columns)]
    if lines:
        lines[-1] = lines[-1][:typed - (len(lines) - 1) * columns]
    for row, text in enumerate(lines[-rows:]):
        cr.move_to(advance, line * (row + 1))
        cr.show_text(text)


def report(line):
    try:
        flash["channel"].sendall((line + "\n").encode())
    except OSError:
        Gtk.main_quit()


def draw_flash(widget, cr):
    n = flash["on"]
    cr.set_source_rgb(*((1, 1, 1) if n is not None else (0, 0, 0)))
    cr.rectangle(0, 0, *flash["size"])
    cr.fill()
    if n is not None and flash["last"] != n:
        # the frame being painted now is the first to show this flash
        flash["drawn"][n] = widget.get_frame_clock().get_frame_counter()
        flash["last"] = n
        if len(flash["drawn"]) == 1:
            GLib.timeout_add(5, poll_presented, widget)


def poll_presented(widget):
    """Reports the flashes whose frames' timings are complete; runs while any is pending."""
    clock = widget.get_frame_clock()
    for n, counter in list(flash["drawn"].items()):
        timings = clock.get_timings(counter) if clock else None
        if timings is None:  # fell out of GTK's short history without being presented
            report("lost %d" % n)
        elif timings.get_complete():
            shown = timings.get_presentation_time()
            report("shown %d %d" % (n, shown) if shown > 0 else "lost %d" % n)
        else:
            continue
        del flash["drawn"][n]
    return bool(flash["drawn"])


def on_command(fd, condition):
    data = flash["channel"].recv(4096) if condition & GLib.IO_IN else b""
    if not data:  # the benchmark went away
        Gtk.main_quit()
        return False
    flash["buffer"] += data
    *lines, flash["buffer"] = flash["buffer"].split(b"\n")
    for line in lines:
        words = line.decode().split()
        if words[:1] == ["on"]:
            flash["on"] = int(words[1])
        elif words[:1] == ["off"]:
            if flash["on"] is not None and flash["last"] != flash["on"]:
                report("lost %d" % flash["on"])  # not painted while it was on
            flash["on"] = None
        area.queue_draw()
    return True


def draw(widget, cr):
    width, height = widget.get_allocated_width(), widget.get_allocated_height()
    (draw_text if mode == "--typing" else draw_bars)(cr, width, height)
    if flash["size"]:
        draw_flash(widget, cr)
    if not state["ready"]:
        state["ready"] = True
        print("ready", flush=True)
    return False


def tick():
    state["step"] += 1
    area.queue_draw()
    return True


win = Gtk.Window(title="capturo bench pattern")
area = Gtk.DrawingArea()
area.connect("draw", draw)
win.add(area)
win.connect("destroy", Gtk.main_quit)
if "--windowed" in sys.argv:
    output = Gdk.Display.get_default().get_monitor(0).get_geometry()
    win.set_decorated(False)
    win.set_default_size(output.width, output.height)
else:
    win.fullscreen()
win.show_all()
if flash["channel"]:
    GLib.io_add_watch(3, GLib.PRIORITY_HIGH, GLib.IO_IN | GLib.IO_HUP | GLib.IO_ERR, on_command)
period_ms = {"--idle": 1000, "--typing": 150}.get(mode, int(1000 / fps))
GLib.timeout_add(period_ms, tick)
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, lambda: Gtk.main_quit() or False)
Gtk.main()
