#!/usr/bin/env bash
# A headless KDE desktop for the hot keys through the GlobalShortcuts portal: KWin (virtual
# output, XWayland for our windows), a private D-Bus session bus, xdg-desktop-portal with KDE's
# backend, and a tool that types keys through KWin's fake input as a keyboard would.
#
#   kde-shortcuts-session.sh run DIR -- CMD...
#
# CMD runs inside with WAYLAND_DISPLAY, DISPLAY (XWayland), DBUS_SESSION_BUS_ADDRESS and the XDG
# variables of the session, QT_QPA_PLATFORM=xcb (our windows are X11 windows on XWayland), and KDE_FAKE_INPUT naming the typing tool (tests/e2e/kde/KdeFakeKey.c).
# The exit status is CMD's; 77 when the KDE packages are missing (they come with
# CAPTURO_KDE_PORTAL=1 bash scripts/install-deps.sh). Everything started is ended by its process
# group. Facts behind the steps: KWin's binary carries a file capability that a container may not
# allow (a plain copy runs); KWin lets a client use fake input only when a .desktop file with
# X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input names its executable.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)

mode=${1:-}; d=${2:-}
[ "$mode" = run ] && [ -n "$d" ] && [ "${3:-}" = -- ] && [ $# -gt 3 ] ||
  { echo "usage: $0 run DIR -- CMD..." >&2; exit 2; }
shift 3

kwin=/usr/bin/kwin_wayland
xdp=/usr/libexec/xdg-desktop-portal
kde=$(ls /usr/lib/*/libexec/xdg-desktop-portal-kde /usr/libexec/xdg-desktop-portal-kde 2>/dev/null | head -1)
protocol=/usr/share/plasma-wayland-protocols/fake-input.xml
for need in "$kwin" "$xdp" "$kde" "$protocol" /usr/bin/wayland-scanner /usr/bin/Xwayland; do
  [ -n "$need" ] && [ -e "$need" ] ||
    { echo "kde-shortcuts-session: ${need:-xdg-desktop-portal-kde} is missing (CAPTURO_KDE_PORTAL=1 bash scripts/install-deps.sh)" >&2; exit 77; }
done

mkdir -p "$d" && d=$(cd "$d" && pwd) || exit 1
rm -rf "$d/kde" && mkdir -p -m 700 "$d/kde/run" || exit 1
k=$d/kde
mkdir -p "$k/home" "$k/config" "$k/data/applications" "$k/cache" "$k/svc" "$k/logs"

# The typing tool and the .desktop file that lets it use fake input.
wayland-scanner client-header "$protocol" "$k/fake-input-client-protocol.h" &&
  wayland-scanner private-code "$protocol" "$k/fake-input-protocol.c" &&
  cc -O1 -I"$k" -o "$k/kde-fake-key" "$root/tests/e2e/kde/KdeFakeKey.c" "$k/fake-input-protocol.c" \
    -lwayland-client || { echo "kde-shortcuts-session: cannot build the typing tool" >&2; exit 1; }
printf '[Desktop Entry]\nType=Application\nName=Capturo test keyboard\nExec=%s\nNoDisplay=true\nX-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n' \
  "$k/kde-fake-key" >"$k/data/applications/capturo-kde-fake-key.desktop"
cp "$kwin" "$k/kwin_wayland" || exit 1

cp /usr/share/dbus-1/services/org.freedesktop.impl.portal.PermissionStore.service "$k/svc/" 2>/dev/null
for s in /usr/share/dbus-1/services/org.kde.kglobalaccel.service; do [ -e "$s" ] && cp "$s" "$k/svc/"; done
cat >"$k/bus.conf" <<CONF
<busconfig><type>session</type><keep_umask/><listen>unix:path=$k/run/bus</listen>
<auth>EXTERNAL</auth><servicedir>$k/svc</servicedir><policy context="default">
<allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy></busconfig>
CONF

# Inside KWin's session: the portals, then CMD.
cat >"$k/inner.sh" <<'INNER'
#!/usr/bin/env bash
k=$1; shift
has() { dbus-send --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q true; }
wait_for() { for _ in $(seq 200); do "$@" && return 0; sleep 0.05; done; echo "kde-shortcuts-session: timed out: $*" >&2; return 1; }
echo "$DISPLAY" >"$k/run/display"
QT_QPA_PLATFORM=xcb "$KDE_PORTAL_BACKEND" >"$k/logs/xdp-kde.log" 2>&1 &
wait_for has org.freedesktop.impl.portal.desktop.kde || { echo 1 >"$k/status"; exit 1; }
"$XDP_FRONTEND" -r >"$k/logs/xdp.log" 2>&1 &
wait_for has org.freedesktop.portal.Desktop || { echo 1 >"$k/status"; exit 1; }
QT_QPA_PLATFORM=xcb "$@" >>"$k/cmd.log" 2>&1
echo $? >"$k/status"
INNER

: >"$k/cmd.log"
tail -n +1 -f "$k/cmd.log" &
tailer=$!
(
  export HOME=$k/home XDG_RUNTIME_DIR=$k/run XDG_CONFIG_HOME=$k/config XDG_DATA_HOME=$k/data
  export XDG_CACHE_HOME=$k/cache XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=KDE
  export WAYLAND_DISPLAY=wayland-capturo DBUS_SESSION_BUS_ADDRESS=unix:path=$k/run/bus
  export KDE_FAKE_INPUT=$k/kde-fake-key KDE_PORTAL_BACKEND=$kde XDP_FRONTEND=$xdp
  unset DISPLAY QT_QPA_PLATFORM
  cmd=$(printf '%q ' bash "$k/inner.sh" "$k" "$@")
  setsid --wait bash -c '
    k=$1; cmd=$2
    dbus-daemon --nofork --config-file="$k/bus.conf" >"$k/logs/dbus.log" 2>&1 &
    for _ in $(seq 200); do [ -S "$k/run/bus" ] && break; sleep 0.05; done
    "$k/kwin_wayland" --virtual --no-lockscreen --xwayland --socket wayland-capturo \
      --width 1920 --height 1080 --exit-with-session "$cmd" >"$k/logs/kwin.log" 2>&1
    kill -- -$$' _ "$k" "$cmd" </dev/null
)
sleep 0.3
kill "$tailer" 2>/dev/null
status=$(cat "$k/status" 2>/dev/null || echo 1)
[ "$status" = 0 ] || { echo "kde-shortcuts-session: exit $status; logs in $k/logs" >&2; tail -n 5 "$k"/logs/*.log >&2; }
exit "$status"
