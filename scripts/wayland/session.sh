# The Wayland desktop of test-desktop.sh (sourced there, with its record/log/wait_for helpers and
# $state): headless sway with XWayland on one 1920x1080 output HEADLESS-1, a private session
# bus, PipeWire with WirePlumber, and xdg-desktop-portal with the patched xdg-desktop-portal-wlr
# (scripts/wayland/build-xdpw.sh) sharing that output.
# TD_WAYLAND_OUTPUT=x11: sway runs on wlroots' X11 backend in a window of a private Xvfb (on the
# display number the desktop was given) instead, its one output X11-1; all else is the same.
# - sway refuses to run as root: it runs as nobody; its XWayland lets root's clients in (xhost).
# - The portals run as root like the programs under test (a portal running as another user
#   than its client rejects it).
# - The session bus knows only the permission store: the default one would start the document
#   portal (a FUSE mount) and the unpatched portal backend.
# - The portal asks through a chooser script that logs every question to $WAYLAND_CHOOSER_LOG
#   and answers the output, or cancels while the file $WAYLAND_CHOOSER_REFUSE exists.
# - Floating windows keep the places X11 clients give them, as on a stacking desktop.
# - Headless sway has no input devices, so it draws no pointer; a test that needs one adds a
#   virtual pointer (tests/e2e/wayland/pointer.py). Its pointer is painted into every shared
#   frame, as the headless output has no hardware cursor plane, whatever cursor mode a cast
#   asked for. On the X11 output the pointer is the host window's X cursor (a hardware cursor):
#   a shared frame has it only when the cast asked for the embedded pointer. There sway also has
#   the devices X11_pointer and X11_keyboard; nothing moves Xvfb's own pointer.
#   $TEST_DESKTOP_WAYLAND_OUTPUT says which output the desktop has (headless or x11).

start_wayland() {
    local w=$state/wayland here out=HEADLESS-1 backend=(WLR_BACKENDS=headless)
    here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
    # shellcheck source=xdpw-path.sh
    . "$here/xdpw-path.sh"
    [ -x "$XDPW" ] || { log "no patched xdg-desktop-portal-wlr at $XDPW: run scripts/install-deps.sh"; return 1; }
    rm -rf "$w" && mkdir -p "$w/swayrun" "$w/home" "$w/wpcfg/wireplumber/main.lua.d" "$w/svc" "$w/logs"
    chown 65534:65534 "$w/swayrun"
    chmod o+x "$state" # sway (nobody) reaches its own folder in there
    chmod 700 "$XDG_RUNTIME_DIR"
    if [ "$WAYLAND_OUTPUT" = x11 ]; then
        # -noreset: sway is its only client
        Xvfb ":$num" -screen 0 1920x1080x24 -nolisten tcp -noreset </dev/null >"$w/logs/xvfb.log" 2>&1 &
        record xvfb $!
        wait_for "Xvfb :$num" xdpyinfo -display ":$num" || return 1
        out=X11-1 backend=(WLR_BACKENDS=x11 DISPLAY=":$num")
    fi
    # The X11 backend sizes its window to the mode and takes no refresh rate: it paints as the
    # host X server presents, and the portal's max_fps keeps the casts at 30 frames a second.
    cat >"$w/sway.conf" <<CONF
output $out mode 1920x1080@30Hz bg #203040 solid_color
xwayland enable
default_border none
default_floating_border none
for_window [app_id=".*"] floating enable
for_window [class=".*"] floating enable
for_window [title=".*"] floating enable
focus_on_window_activation focus
CONF
    cat >"$w/chooser.sh" <<CHOOSER
#!/bin/sh
echo "asked \$(date +%s.%N)" >>"$w/chooser.log"
[ -e "$w/chooser-refuse" ] && exit 0
echo $out
CHOOSER
    chmod +x "$w/chooser.sh"
    printf '[screencast]\nchooser_type=simple\nchooser_cmd=%s\nmax_fps=30\n' "$w/chooser.sh" >"$w/xdpw.conf"
    printf 'alsa_monitor.enabled=false\nv4l2_monitor.enabled=false\nlibcamera_monitor.enabled=false\n' \
        >"$w/wpcfg/wireplumber/main.lua.d/51-headless.lua"
    cp /usr/share/dbus-1/services/org.freedesktop.impl.portal.PermissionStore.service "$w/svc/"
    # the backend's description (the Debian package of the backend is not installed)
    mkdir -p "$w/portals"
    printf '[portal]\nDBusName=org.freedesktop.impl.portal.desktop.wlr\nInterfaces=org.freedesktop.impl.portal.ScreenCast;\nUseIn=sway\n' \
        >"$w/portals/wlr.portal"
    cat >"$w/bus.conf" <<BUS
<busconfig><type>session</type><keep_umask/><listen>unix:path=$XDG_RUNTIME_DIR/bus</listen>
<auth>EXTERNAL</auth><servicedir>$w/svc</servicedir><policy context="default">
<allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy></busconfig>
BUS
    WAYLAND_BUS=unix:path=$XDG_RUNTIME_DIR/bus
    export WAYLAND_DISPLAY=$w/swayrun/wayland-1 XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=sway \
        DBUS_SESSION_BUS_ADDRESS=$WAYLAND_BUS

    setpriv --reuid=65534 --regid=65534 --clear-groups env -i HOME="$w/swayrun" \
        XDG_RUNTIME_DIR="$w/swayrun" PATH=/usr/bin:/bin "${backend[@]}" WLR_RENDERER=pixman \
        WLR_LIBINPUT_NO_DEVICES=1 sway -c "$w/sway.conf" </dev/null >"$w/logs/sway.log" 2>&1 &
    local sway=$!
    record sway $sway
    dbus-daemon --nofork --config-file="$w/bus.conf" </dev/null >"$w/logs/dbus.log" 2>&1 &
    record dbus $!
    wait_for "session bus" test -S "$XDG_RUNTIME_DIR/bus" || return 1
    HOME=$w/home pipewire </dev/null >"$w/logs/pipewire.log" 2>&1 &
    record pipewire $!
    wait_for PipeWire test -S "$XDG_RUNTIME_DIR/pipewire-0" || return 1
    HOME=$w/home XDG_CONFIG_HOME=$w/wpcfg wireplumber </dev/null >"$w/logs/wireplumber.log" 2>&1 &
    record wireplumber $!
    wait_for sway test -S "$WAYLAND_DISPLAY" || return 1
    # The ScreenCast backend, restartable: a test ends it to see the desktop end a session.
    cat >"$w/backend.sh" <<BACKEND
#!/bin/bash
# backend.sh stop|start: ends or starts the desktop's ScreenCast backend (xdg-desktop-portal-wlr)
if [ "\$1" = stop ]; then
    kill "\$(cat "$w/xdpw.pid")" 2>/dev/null
    exit 0
fi
export HOME="$w/home" XDPW_PERSIST_MODE=permanent WAYLAND_DISPLAY="$WAYLAND_DISPLAY" XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" \
    DBUS_SESSION_BUS_ADDRESS="$WAYLAND_BUS"
setsid "$XDPW" -r -c "$w/xdpw.conf" </dev/null >>"$w/logs/xdpw.log" 2>&1 &
echo \$! >"$w/xdpw.pid"
s=\$(cat /proc/\$!/stat); s=\${s##*) }; set -- \$s
echo "xdpw \$(cat "$w/xdpw.pid") \${20}" >>"$PIDS"
for _ in \$(seq 200); do
    dbus-send --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner \
        string:org.freedesktop.impl.portal.desktop.wlr 2>/dev/null | grep -q true && exit 0
    sleep 0.05
done
exit 1
BACKEND
    chmod +x "$w/backend.sh"
    "$w/backend.sh" start || return 1
    wait_for "the wlr portal" bus_name org.freedesktop.impl.portal.desktop.wlr || return 1
    HOME=$w/home XDG_DESKTOP_PORTAL_DIR=$w/portals /usr/libexec/xdg-desktop-portal -r </dev/null >"$w/logs/xdp.log" 2>&1 &
    record xdg-desktop-portal $!
    wait_for "the desktop portal" bus_name org.freedesktop.portal.Desktop || return 1
    wait_for "WirePlumber" sh -c "pw-cli ls Client | grep -q WirePlumber" || return 1

    # sway opens XWayland's display at once; its lock file holds sway's pid
    local l n=
    for _ in $(seq 100); do
        for l in /tmp/.X*-lock; do
            [ "$(tr -d ' \000\n' <"$l" 2>/dev/null)" = "$sway" ] && { n=${l#/tmp/.X}; n=${n%-lock}; break 2; }
        done
        sleep 0.1
    done
    [ -n "$n" ] || { log "sway opened no XWayland display"; return 1; }
    num=$n
    export DISPLAY=":$n"
    # XWayland runs as sway's user and lets only that user in
    setpriv --reuid=65534 --regid=65534 --clear-groups env -i DISPLAY=":$n" PATH=/usr/bin:/bin \
        xhost +si:localuser:root >/dev/null || { log "xhost failed"; return 1; }
    wait_for XWayland xdpyinfo || return 1
    WAYLAND_SWAYSOCK=$(ls "$w"/swayrun/sway-ipc.*.sock 2>/dev/null | head -1)
}

bus_name() {
    dbus-send --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner "string:$1" | grep -q true
}

wayland_exports() {
    echo "export WAYLAND_DISPLAY='$WAYLAND_DISPLAY' XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=sway"
    echo "export TEST_DESKTOP_SESSION=wayland TEST_DESKTOP_WAYLAND_OUTPUT=$WAYLAND_OUTPUT SWAYSOCK='$WAYLAND_SWAYSOCK'"
    echo "export WAYLAND_PORTAL_BACKEND='$state/wayland/backend.sh'"
    echo "export WAYLAND_CHOOSER_LOG='$state/wayland/chooser.log' WAYLAND_CHOOSER_REFUSE='$state/wayland/chooser-refuse'"
}
