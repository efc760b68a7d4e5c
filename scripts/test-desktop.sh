#!/usr/bin/env bash
# A private virtual desktop for the tests: Xvfb (MIT-SHM, XFIXES, RANDR, RECORD, XTEST),
# openbox without key bindings, an XEmbed tray host, PulseAudio with null sinks and a D-Bus
# session bus. It stops exactly the processes it started (by PID and start time).
#
#   test-desktop.sh start DIR [N]   start on display :N (default: the first free from 90), write DIR/session.env
#   test-desktop.sh stop DIR        stop what 'start' recorded in DIR
#   test-desktop.sh run DIR -- CMD  start, run CMD with the session's environment, stop; CMD's exit code
#
# Knobs: TD_WM=openbox|none  TD_TRAY=trayer|none  TD_AUDIO=pulse|none  TD_SIZE=1920x1080x24
# TD_SESSION=wayland: instead of Xvfb and openbox, a Wayland desktop (scripts/wayland/session.sh:
# headless sway with XWayland, a private session bus, PipeWire and WirePlumber, the ScreenCast
# portal sharing its one output); X11 clients reach it through XWayland at $DISPLAY.
# TD_WAYLAND_OUTPUT=headless|x11: sway's output, headless (default; the pointer is in every shared
# frame) or a window of a private Xvfb (the pointer is in a shared frame only when asked for).
# Run as root it also mounts two small file systems for the tests of disks that refuse writes:
# CAPTURO_TEST_SMALL_DISK (an 8 MiB tmpfs) and CAPTURO_TEST_READONLY_DIR (a read-only tmpfs).
# Sinks: rec_sink (default; its monitor records what the desktop plays), mic_sink feeding the
# source virtual_mic (the default source).
set -u

die() { echo "test-desktop: $*" >&2; exit 1; }
log() { echo "test-desktop: $*" >&2; }

mode=${1:-}; state=${2:-}
[ -n "$mode" ] && [ -n "$state" ] || die "usage: $0 start|stop|run DIR [N] [-- CMD...]"
shift 2
mkdir -p "$state" || die "cannot create $state"
state=$(cd "$state" && pwd)
PIDS=$state/pids
ENVF=$state/session.env
WM=${TD_WM:-openbox}; TRAY=${TD_TRAY:-trayer}; AUDIO=${TD_AUDIO:-pulse}; SIZE=${TD_SIZE:-1920x1080x24}
SESSION=${TD_SESSION:-x11} WAYLAND_OUTPUT=${TD_WAYLAND_OUTPUT:-headless}
case $WAYLAND_OUTPUT in headless|x11) ;; *) die "TD_WAYLAND_OUTPUT must be headless or x11" ;; esac
TIMEOUT=20

starttime() { local s; s=$(cat "/proc/$1/stat" 2>/dev/null) || return 1; s=${s##*) }; set -- $s; echo "${20}"; }
alive() { # PID [START_TIME]: that very process still runs (a zombie counts as gone)
    local pid=$1 want=${2:-} s; s=$(cat "/proc/$pid/stat" 2>/dev/null) || return 1
    s=${s##*) }; set -- $s
    [ "$1" != Z ] && [ "$1" != X ] || return 1
    [ -z "$want" ] || [ "${20}" = "$want" ]
}
record() { echo "$1 $2 $(starttime "$2")" >> "$PIDS"; }
wait_for() {
    local what=$1; shift
    local end=$(( $(date +%s) + TIMEOUT ))
    until "$@" >/dev/null 2>&1; do
        [ "$(date +%s)" -lt "$end" ] || { log "timed out waiting for $what"; return 1; }
        sleep 0.1
    done
}

unmount_disks() {
    local m
    for m in "$state/smalldisk" "$state/readonly"; do
        mountpoint -q "$m" 2>/dev/null && umount "$m" 2>/dev/null
    done
    return 0
}

stop_all() {
    unmount_disks
    [ -f "$PIDS" ] || return 0
    tac "$PIDS" | while read -r name pid st; do
        if alive "$pid" "$st"; then
            kill -TERM "$pid" 2>/dev/null
            for _ in $(seq 1 50); do alive "$pid" "$st" || break; sleep 0.1; done
            alive "$pid" "$st" && kill -KILL "$pid" 2>/dev/null
        fi
    done
    rm -f "$PIDS"
}

free_display() {
    local n=${1:-90}
    while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
    echo "$n"
}

tray_owned() { xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1 && \
    python3 -c '
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p; x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong; x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XGetSelectionOwner.restype = ctypes.c_ulong; x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
d = x.XOpenDisplay(None)
sys.exit(0 if d and x.XGetSelectionOwner(d, x.XInternAtom(d, b"_NET_SYSTEM_TRAY_S0", 0)) else 1)'; }

start_all() {
    local num=${1:-}
    [ -f "$PIDS" ] && die "$PIDS exists: stop that desktop first"
    [ -n "$num" ] || num=$(free_display)
    : > "$PIDS"
    mkdir -p "$state/runtime" "$state/config" "$state/cache" "$state/home" "$state/pulse/state"
    chmod 700 "$state/runtime" "$state/pulse"
    export DISPLAY=":$num" XDG_RUNTIME_DIR="$state/runtime" XDG_CONFIG_HOME="$state/config" \
        XDG_CACHE_HOME="$state/cache" NO_AT_BRIDGE=1
    # an X11 desktop: nothing may look like a Wayland session to the programs under test
    unset WAYLAND_DISPLAY XDG_SESSION_TYPE

    if [ "$SESSION" = wayland ]; then
        # shellcheck source=wayland/session.sh
        . "$(dirname "$0")/wayland/session.sh"
        start_wayland || { stop_all; die "the Wayland desktop did not start (logs in $state/wayland)"; }
    else
    # -noreset: without it the server resets (pointer, root properties, selections) whenever
    # its last client leaves.
    Xvfb ":$num" -screen 0 "$SIZE" -nolisten tcp -noreset -dpi 96 +extension RECORD \
        </dev/null >"$state/xvfb.log" 2>&1 &
    record xvfb $!
    wait_for "Xvfb :$num" xdpyinfo || { stop_all; die "Xvfb did not start (see $state/xvfb.log)"; }

    if [ "$WM" = openbox ]; then
        # the stock configuration grabs global keys (Print, Alt+F4, ...): drop its key bindings
        sed '/<keyboard>/,/<\/keyboard>/c\  <keyboard><chainQuitKey>C-g</chainQuitKey></keyboard>' \
            /etc/xdg/openbox/rc.xml > "$state/openbox-rc.xml"
        openbox --sm-disable --config-file "$state/openbox-rc.xml" </dev/null >"$state/openbox.log" 2>&1 &
        record openbox $!
        wait_for openbox sh -c "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'" \
            || { stop_all; die "openbox did not start"; }
    fi

    if [ "$TRAY" = trayer ]; then
        trayer --edge bottom --align right --widthtype pixel --width 200 --height 32 \
            --SetDockType true --SetPartialStrut true --transparent false --tint 0x333333 \
            </dev/null >"$state/tray.log" 2>&1 &
        record trayer $!
        wait_for "tray host" tray_owned || { stop_all; die "tray host did not start"; }
    fi
    fi

    local sock="$state/pulse/native"
    if [ "$AUDIO" = pulse ]; then
        [ ${#sock} -lt 100 ] || { stop_all; die "state folder path too long for a socket: $sock"; }
        cat > "$state/pulse/session.pa" <<PA
load-module module-native-protocol-unix socket=$sock auth-anonymous=1
load-module module-null-sink sink_name=rec_sink rate=48000 channels=2 sink_properties=device.description=RecSink
load-module module-null-sink sink_name=mic_sink rate=48000 channels=2 sink_properties=device.description=MicFeed
load-module module-remap-source master=mic_sink.monitor source_name=virtual_mic source_properties=device.description=VirtualMic
set-default-sink rec_sink
set-default-source virtual_mic
PA
        env -u DISPLAY -u DBUS_SESSION_BUS_ADDRESS PULSE_RUNTIME_PATH="$state/pulse" \
            PULSE_STATE_PATH="$state/pulse/state" XDG_CONFIG_HOME="$state/pulse" \
            pulseaudio -n -F "$state/pulse/session.pa" --daemonize=no --exit-idle-time=-1 \
            --use-pid-file=no --no-cpu-limit --realtime=no --high-priority=no --enable-memfd=no \
            --log-target=stderr </dev/null >"$state/pulse.log" 2>&1 &
        record pulseaudio $!
        wait_for PulseAudio env PULSE_SERVER="unix:$sock" PULSE_COOKIE="$state/pulse/cookie" pactl info \
            || { stop_all; die "PulseAudio did not start (see $state/pulse.log)"; }
    fi

    local bus
    if [ "$SESSION" = wayland ]; then
        bus=$WAYLAND_BUS
    else
    bus=$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=2 \
          2>"$state/dbus.pid" </dev/null) || { stop_all; die "dbus-daemon did not start"; }
    record dbus "$(tr -dc 0-9 < "$state/dbus.pid")"
    fi

    local disks=
    if [ "$(id -u)" = 0 ]; then
        mkdir -p "$state/smalldisk" "$state/readonly"
        if mount -t tmpfs -o size=8m,mode=0777 capturo-small "$state/smalldisk" 2>/dev/null &&
           mount -t tmpfs -o size=64k,ro capturo-ro "$state/readonly" 2>/dev/null; then
            disks="export CAPTURO_TEST_SMALL_DISK='$state/smalldisk' CAPTURO_TEST_READONLY_DIR='$state/readonly'"
        else
            unmount_disks
            log "could not mount the small test disks"
        fi
    fi

    {
        echo "export TEST_DESKTOP_DIR='$state'"
        [ -z "$disks" ] || echo "$disks"
        echo "export DISPLAY=':$num' QT_QPA_PLATFORM=xcb NO_AT_BRIDGE=1"
        echo "export XDG_RUNTIME_DIR='$state/runtime' XDG_CONFIG_HOME='$state/config' XDG_CACHE_HOME='$state/cache'"
        echo "export DBUS_SESSION_BUS_ADDRESS='$bus'"
        [ "$SESSION" != wayland ] || wayland_exports
        if [ "$AUDIO" = pulse ]; then
            echo "export PULSE_SERVER='unix:$sock' PULSE_COOKIE='$state/pulse/cookie'"
        fi
    } > "$ENVF"
    log "desktop :$num ready; environment in $ENVF"
}

case "$mode" in
    start) start_all "${1:-}" ;;
    stop) stop_all ;;
    run)
        [ "${1:-}" = "--" ] && shift
        [ $# -gt 0 ] || die "run needs a command after --"
        start_all "" || exit 1
        trap stop_all EXIT
        ( . "$ENVF"; "$@" )
        exit $? ;;
    *) die "unknown mode '$mode'" ;;
esac
