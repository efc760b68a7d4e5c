#!/usr/bin/env bash
# Takes the AppStream screenshots from the program itself on a private test desktop, so they
# show the program as it is: resources/screenshots/main-window.png (the main window) and
# resources/screenshots/recording.png (recorder mode: the Record Tools window over a moving
# picture, ready to record it). Both 1280 x 720.
#   bash scripts/make-screenshots.sh [PROGRAM]     (default: build/src/app/orvanta-capturo)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
program=$(readlink -f "${1:-build/src/app/orvanta-capturo}")
[ -x "$program" ] || { echo "make-screenshots: no program at $program (build first)" >&2; exit 1; }
out=$root/resources/screenshots
mkdir -p "$out"
work=$(mktemp -d -t capturo-shots.XXXXXX)
trap 'bash scripts/test-desktop.sh stop "$work/desk" >/dev/null 2>&1; rm -rf "$work"' EXIT
bash scripts/test-desktop.sh start "$work/desk" >/dev/null
bash -c '
set -euo pipefail
. "$1/desk/session.env"
program=$2; out=$3; work=$1
unset XDG_DATA_HOME
wait_until() { local end=$(( $(date +%s) + $1 )); shift; until "$@" >/dev/null 2>&1; do [ "$(date +%s)" -lt "$end" ] || return 1; sleep 0.2; done; }
window() { xdotool search --all --onlyvisible --pid "$pid" "$@" 2>/dev/null | head -1; }
# shot NAME CENTRE_X CENTRE_Y: a 1280 x 720 piece of the screen around the point
shot() {
    local x=$(( $2 - 640 )) y=$(( $3 - 360 ))
    (( x < 0 )) && x=0; (( y < 0 )) && y=0
    (( x > 640 )) && x=640; (( y > 360 )) && y=360
    ffmpeg -v error -y -f x11grab -draw_mouse 0 -video_size 1280x720 -i "$DISPLAY+$x,$y" -frames:v 1 "$out/$1.png"
}
centre() { eval "$(xdotool getwindowgeometry --shell "$1")"; echo $(( X + WIDTH / 2 )) $(( Y + HEIGHT / 2 )); }
# A moving picture to record, left of the middle of the screen.
ffplay -v error -noborder -left 560 -top 250 -f lavfi -i "testsrc2=size=800x580:rate=25" >/dev/null 2>&1 &
player=$!
# The save folder shows in the main window: a home of its own on a private /home (a mount
# namespace), so the picture shows an ordinary home folder.
if unshare -m true 2>/dev/null; then
    unshare -m sh -c "mount -t tmpfs tmpfs /home && mkdir -p /home/user && HOME=/home/user exec \"\$0\"" \
        "$program" >"$work/out" 2>"$work/err" &
else
    echo "make-screenshots: no mount namespace (not root?): the save folder shown is a temporary one" >&2
    mkdir -p "$work/home"
    HOME=$work/home "$program" >"$work/out" 2>"$work/err" &
fi
pid=$!
trap "kill $pid $player 2>/dev/null" EXIT
wait_until 30 window --class "^Orvanta Capturo\$"
wait_until 10 sh -c "! xdotool search --all --onlyvisible --pid $pid --name ^About | grep -q ."
sleep 1
main=$(window --class "^Orvanta Capturo\$")
shot main-window $(centre "$main")
xdotool mousemove --window "$main" 38 55 click 1
wait_until 10 window --name "^Record Tools\$"
sleep 1.5
tools=$(window --name "^Record Tools\$")
xdotool mousemove 5 5
sleep 0.5
shot recording $(centre "$tools")
echo "make-screenshots: $out/main-window.png $out/recording.png"
' _ "$work" "$program" "$out"
