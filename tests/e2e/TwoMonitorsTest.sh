#!/usr/bin/env bash
# Runs the two-monitor tests on a desktop of their own: one 3840 x 1080 X screen split into
# two monitors with xrandr --setmonitor, the primary on the right (at 1920, 0).
#   TwoMonitorsTest.sh SOURCE_DIR TEST_PROGRAM
set -u
src=$1 program=$2
command -v xrandr >/dev/null || { echo "xrandr is missing (x11-xserver-utils)" >&2; exit 1; }
state=$(mktemp -d /tmp/capturo-monitors.XXXXXX)
trap 'rm -rf "$state"' EXIT
TD_SIZE=3840x1080x24 bash "$src/scripts/test-desktop.sh" run "$state/desk" -- bash -c '
    set -e
    xrandr --setmonitor "*Right" 1920/508x1080/286+1920+0 screen >/dev/null
    xrandr --setmonitor Left 1920/508x1080/286+0+0 none >/dev/null
    xrandr --listmonitors >&2
    exec "$0"' "$program"
