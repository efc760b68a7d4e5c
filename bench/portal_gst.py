#!/usr/bin/python3
"""GStreamer's side of capturo-bench --wayland: opens a ScreenCast session of the desktop portal
(monitor, pointer embedded, the permission kept in TOKEN_FILE as the program keeps it), then runs
`gst-launch-1.0 -e pipewiresrc fd=FD path=NODE ! PIPELINE` on the portal's PipeWire remote.

usage: portal_gst.py TOKEN_FILE PIPELINE...   (PIPELINE: the elements after pipewiresrc)

SIGTERM or SIGINT ends the pipeline with an end of stream, so the file is finished. Prints
"streaming NODE" once gst-launch runs and at its end "child_cpu_s=F child_maxrss_kb=N" (the
rusage of gst-launch alone, not of this script) and exits with gst-launch's status.
"""
import os
import signal
import subprocess
import sys
import threading

from gi.repository import Gio, GLib

DESKTOP = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
SCREENCAST = "org.freedesktop.portal.ScreenCast"

token_file, pipeline = sys.argv[1], sys.argv[2:]
bus = Gio.bus_get_sync(Gio.BusType.SESSION)
loop = GLib.MainLoop()
sender = bus.get_unique_name()[1:].replace(".", "_")
counter = [0]


def request(method, args):
    """Calls a portal method that answers through a Request object; returns its results."""
    counter[0] += 1
    token = f"bench{os.getpid()}_{counter[0]}"
    handle = f"{PATH}/request/{sender}/{token}"
    args[-1]["handle_token"] = GLib.Variant("s", token)
    answer = {}

    def on_response(_c, _s, _p, _i, _n, params):
        answer["code"], answer["results"] = params.unpack()
        loop.quit()

    sub = bus.signal_subscribe(DESKTOP, "org.freedesktop.portal.Request", "Response", handle,
                               None, Gio.DBusSignalFlags.NONE, on_response)
    signature = {"CreateSession": "(a{sv})", "SelectSources": "(oa{sv})",
                 "Start": "(osa{sv})"}[method]
    bus.call_sync(DESKTOP, PATH, SCREENCAST, method, GLib.Variant(signature, tuple(args)), None,
                  Gio.DBusCallFlags.NONE, -1, None)
    timeout = GLib.timeout_add_seconds(30, loop.quit)
    loop.run()
    GLib.source_remove(timeout)
    bus.signal_unsubscribe(sub)
    if answer.get("code") != 0:
        sys.exit(f"portal: {method} answered {answer.get('code')}")
    return answer["results"]


session = request("CreateSession", [{"session_handle_token": GLib.Variant("s", f"s{os.getpid()}")}])[
    "session_handle"]
select = {"types": GLib.Variant("u", 1), "multiple": GLib.Variant("b", False),
          "cursor_mode": GLib.Variant("u", 2), "persist_mode": GLib.Variant("u", 2)}
if os.path.exists(token_file):
    select["restore_token"] = GLib.Variant("s", open(token_file).read().strip())
request("SelectSources", [session, select])
started = request("Start", [session, "", {}])
if "restore_token" in started:
    with open(token_file, "w") as f:
        f.write(started["restore_token"])
node = started["streams"][0][0]
reply, fds = bus.call_with_unix_fd_list_sync(
    DESKTOP, PATH, SCREENCAST, "OpenPipeWireRemote", GLib.Variant("(oa{sv})", (session, {})),
    None, Gio.DBusCallFlags.NONE, -1, None, None)
fd = fds.get(reply.unpack()[0])

child = subprocess.Popen(["gst-launch-1.0", "-e", "pipewiresrc", f"fd={fd}", f"path={node}", "!"]
                         + pipeline, pass_fds=(fd,), stdout=subprocess.PIPE, text=True)
os.close(fd)
# gst-launch -e turns SIGINT into an end of stream: the muxer finishes the file. Until it has its
# own handler (it says so by printing), SIGINT would kill it and leave no file: a stop that comes
# before then waits for it.
ready, pending = [False], [False]


def forward(*_):
    if ready[0]:
        child.send_signal(signal.SIGINT)
    else:
        pending[0] = True


for s in (signal.SIGTERM, signal.SIGINT):
    signal.signal(s, forward)
for line in child.stdout:
    if line.startswith("New clock"):
        break
ready[0] = True
threading.Thread(target=lambda: [None for _ in child.stdout], daemon=True).start()
if pending[0]:
    child.send_signal(signal.SIGINT)
print(f"streaming {node}", flush=True)
while True:
    try:
        _, status, usage = os.wait4(child.pid, 0)
        break
    except InterruptedError:
        continue
print(f"child_cpu_s={usage.ru_utime + usage.ru_stime:.3f} child_maxrss_kb={usage.ru_maxrss}",
      flush=True)
bus.call_sync(DESKTOP, session, "org.freedesktop.portal.Session", "Close", None, None,
              Gio.DBusCallFlags.NONE, -1, None)
sys.exit(os.waitstatus_to_exitcode(status))
