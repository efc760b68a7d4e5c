#!/usr/bin/python3
"""A Wayland-native window for the Wayland end-to-end tests: GTK on its Wayland backend, full
screen, one flat colour. SIGUSR1 repaints it (one step brighter) and starts the changes: a new
colour every PERIOD seconds, COUNT times. SIGUSR2 makes it repaint the same picture every 20 ms
from then on (a window that redraws without changing anything), and prints "repainting".

usage: colour_window.py PERIOD COUNT [WxH]   (with a size: a floating window of that size)
Prints "ready" once the first colour is on the screen, "nudge T_US" at SIGUSR1, then "change I T_US"
for each change, with T_US the CLOCK_MONOTONIC microseconds at which the compositor presented the
frame with the new colour (GTK's frame timings, the presentation-time protocol; where it tells
none, when GTK painted it), and "done" at the end. On a busy machine the presentation comes tens
of milliseconds after the paint: the recording is to show a change when the screen showed it.
"""
import os
import signal
import sys
import time

os.environ["GDK_BACKEND"] = "wayland"
import gi  # noqa: E402

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402

# Far apart in every channel, so each survives 4:2:0 encoding recognisably.
COLOURS = [(0.6, 0.4, 0.2), (0.9, 0.1, 0.1), (0.1, 0.8, 0.1), (0.1, 0.2, 0.9),
           (0.9, 0.9, 0.1), (0.9, 0.1, 0.9), (0.1, 0.9, 0.9), (0.95, 0.95, 0.95)]

period, count = float(sys.argv[1]), int(sys.argv[2])
state = {"index": 0, "reported": -1, "nudge": 0, "pending": {}}


def now_us():
    return int(time.clock_gettime(time.CLOCK_MONOTONIC) * 1e6)


def draw(widget, cr):
    i = state["index"]
    r, g, b = COLOURS[i % len(COLOURS)]
    # The first colour again, one step brighter: a desktop that sends a frame only when the
    # screen changed sends one now (as when the recorder's own windows leave the screen).
    cr.set_source_rgb(r + state["nudge"] / 255, g, b)
    cr.paint()
    if state["reported"] != i:
        state["reported"] = i
        if i == 0:
            print("ready", flush=True)
        else:
            state["pending"][i] = (widget.get_frame_clock().get_frame_counter(), now_us())
            if len(state["pending"]) == 1:
                GLib.timeout_add(5, report_presented, widget)
    return False


def report_presented(widget):
    """Prints the changes whose frames' timings are complete; runs while any is pending."""
    clock = widget.get_frame_clock()
    for i, (counter, painted) in sorted(state["pending"].items()):
        timings = clock.get_timings(counter) if clock else None
        if timings is not None and not timings.get_complete():
            continue
        shown = timings.get_presentation_time() if timings is not None else 0
        print(f"change {i} {shown if shown > 0 else painted}", flush=True)
        del state["pending"][i]
    return bool(state["pending"])


def step():
    if state["index"] >= count:
        if state["pending"]:
            return True  # the last change's presentation is not known yet
        print("done", flush=True)
        return False
    state["index"] += 1
    area.queue_draw()
    return True


def go():
    state["nudge"] = 1
    area.queue_draw()
    print(f"nudge {now_us()}", flush=True)
    GLib.timeout_add(int(period * 1000), step)
    return True


def repaint_again():
    area.queue_draw()
    return True


def repaint():
    GLib.timeout_add(20, repaint_again)
    print("repainting", flush=True)
    return True


win = Gtk.Window(title="capturo wayland colour window")
area = Gtk.DrawingArea()
area.connect("draw", draw)
win.add(area)
win.connect("destroy", Gtk.main_quit)
if len(sys.argv) > 3:
    w, h = (int(v) for v in sys.argv[3].split("x"))
    win.set_default_size(w, h)
else:
    win.fullscreen()
win.show_all()
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR1, go)
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR2, repaint)
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, lambda: Gtk.main_quit() or False)
Gtk.main()
