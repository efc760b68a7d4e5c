#!/usr/bin/env bash
# The tray icon and the end of the program, checked on the real program in the virtual desktop:
# the menu opens on a left and a right press, Exit ends the program, the icon blinks while
# recording, and SIGTERM during a recording leaves a complete file.
#   TrayTest.sh CASE PROGRAM
set -u
case_name=${1:?case}; program=${2:?program}
[ -n "${DISPLAY:-}" ] || { echo "needs the test desktop (DISPLAY is not set)"; exit 77; }

tmp=$(mktemp -d -t capturo-tray.XXXXXX)
export HOME=$tmp/home XDG_DATA_HOME=$tmp/data XDG_CONFIG_HOME=$tmp/config XDG_RUNTIME_DIR=$tmp/run
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" "$XDG_DATA_HOME/Orvanta/Capturo"
chmod 700 "$XDG_RUNTIME_DIR"
save=$HOME/Documents/Orvanta/Capturo/
pid=
cleanup() {
    [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL [$case_name]: $*" >&2; [ -n "${TEST_SHOTS:-}" ] && ffmpeg -v error -y -f x11grab -video_size 1920x1080 -i "$DISPLAY" -frames:v 1 "$TEST_SHOTS/$case_name.png"; sed 's/^/  program: /' "$tmp/err" >&2 2>/dev/null; exit 1; }

wait_until() { # SECONDS CMD...
    local end=$(( $(date +%s%N) + $1 * 1000000000 )); shift
    until "$@" >/dev/null 2>&1; do
        [ "$(date +%s%N)" -lt "$end" ] || return 1
        sleep 0.1
    done
}
visible_windows() { xdotool search --all --onlyvisible --pid "$pid" --name '' 2>/dev/null; }
main_window() { xdotool search --all --onlyvisible --pid "$pid" --class '^Orvanta Capturo$' 2>/dev/null | head -1; }
# The embedded tray icon: a small window of ours with the program's own class.
tray_window() {
    local w
    for w in $(xdotool search --all --onlyvisible --pid "$pid" --class '^orvanta-capturo$' 2>/dev/null); do
        xwininfo -id "$w" 2>/dev/null | awk '/Width:/ { w = $2 } /Height:/ { h = $2 }
            END { exit !(w > 0 && w <= 64 && h > 0 && h <= 64) }' && { echo "$w"; return 0; }
    done
    return 1
}
# The tray menu: an override-redirect popup of ours, taller than the tray (the embedded
# icon and its container are override-redirect windows too).
menu_window() {
    local w info
    for w in $(xdotool search --all --onlyvisible --pid "$pid" '' 2>/dev/null); do
        info=$(xwininfo -id "$w")
        grep -q 'Override Redirect State: yes' <<<"$info" || continue
        [ "$(awk '/Height:/ { print $2 }' <<<"$info")" -gt 40 ] && { echo "$w"; return 0; }
    done
    return 1
}
no_menu() { ! menu_window; }
click_tray() { # BUTTON
    local w geometry
    w=$(tray_window) || return 1
    # the icon's window can be replaced while it blinks: read it and click at once
    geometry=$(xdotool getwindowgeometry --shell "$w" 2>/dev/null) || return 1
    eval "$geometry"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click "$1"
}
# Opens the tray menu with BUTTON, trying again when a press went to a window being replaced.
open_tray_menu() { # BUTTON
    for _ in 1 2 3; do
        click_tray "$1" && wait_until 3 menu_window && return 0
        sleep 0.3
    done
    return 1
}
# Clicks the Nth visible item of the open tray menu (items are of equal height; separators
# are thin, so the item is found from the menu's top for the first ones, from its bottom for
# the last one).
click_menu_from_top() { # N (1 = first item)
    local m; m=$(menu_window) || return 1
    eval "$(xdotool getwindowgeometry --shell "$m")"
    # a menu ignores a click that comes before the pointer moved over it
    sleep 0.4
    xdotool mousemove $((X + 30)) $((Y + 4 + ($1 - 1) * 23 + 11)); sleep 0.3; xdotool click 1
}
click_last_menu_item() {
    local m; m=$(menu_window) || return 1
    eval "$(xdotool getwindowgeometry --shell "$m")"
    sleep 0.4
    xdotool mousemove $((X + 30)) $((Y + HEIGHT - 14)); sleep 0.3; xdotool click 1
}
start_program() {
    "$program" >"$tmp/out" 2>"$tmp/err" &
    pid=$!
    wait_until 25 sh -c "xdotool search --all --onlyvisible --pid $pid --class '^Orvanta Capturo\$' | grep -q ." \
        || fail "no main window"
    wait_until 10 tray_window || fail "no tray icon"
    # the splash must be gone and the main window active before anything is clicked: a
    # window that comes to the front closes an open menu
    wait_until 10 sh -c "! xdotool search --all --onlyvisible --pid $pid --name '^About' | grep -q ."
    wait_until 10 sh -c "[ \"\$(xdotool getactivewindow)\" = $(main_window) ]"
    sleep 0.5
}
# Recorder mode from the toolbar, then Record from the tray menu; waits for the file
# Videoclip1.EXT (avi unless given).
start_recording() {
    local ext=${1:-avi}
    local w; w=$(main_window) || fail "no main window"
    for _ in 1 2 3; do
        xdotool mousemove --window "$w" 38 55 click 1
        wait_until 5 sh -c "xdotool search --all --onlyvisible --pid $pid --name '^Record Tools\$' | grep -q ." \
            && break
    done
    xdotool search --all --onlyvisible --pid "$pid" --name '^Record Tools$' >/dev/null \
        || fail "no Record Tools window after Recorder"
    open_tray_menu 1 || fail "no tray menu in recorder mode"
    click_menu_from_top 1
    wait_until 15 sh -c "ls '$save'Videoclip1.$ext" || fail "recording did not start"
    t_file=$(date +%s.%N) # about where the recording's time begins
    sleep 1
}
# The distinct pictures the tray icon shows over 2.5 s, one fingerprint a line (10 grabs a second).
tray_pictures() {
    local w; w=$(tray_window) || return 1
    eval "$(xdotool getwindowgeometry --shell "$w")"
    ffmpeg -v error -f x11grab -draw_mouse 0 -framerate 10 -video_size "${WIDTH}x${HEIGHT}" \
        -i "$DISPLAY+$X,$Y" -t 2.5 -f framemd5 - 2>/dev/null | awk -F, '!/^#/ { print $NF }' | sort -u
}
decodes() { # FILE MIN_SECONDS
    local d
    d=$(ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 "$1") || return 1
    ffmpeg -v error -xerror -i "$1" -f null - || return 1
    awk -v d="$d" -v m="$2" 'BEGIN { exit !(d >= m) }'
}

case "$case_name" in
menu)
    start_program
    open_tray_menu 1 || fail "a left press opens no menu"
    xdotool key Escape; wait_until 5 no_menu || fail "the menu stays after Escape"
    open_tray_menu 3 || fail "a right press opens no menu"
    # Idle: Show Window, Open Folder, Exit. Exit ends the program without asking.
    click_last_menu_item
    wait_until 10 sh -c "! kill -0 $pid" || fail "Exit from the tray did not end the program"
    wait "$pid"; rc=$?; pid=
    [ "$rc" = 0 ] || fail "exit code $rc"
    ;;
blink)
    start_program
    xdotool mousemove 10 10
    idle=$(tray_pictures)
    [ "$(wc -l <<<"$idle")" = 1 ] || fail "the idle icon changes: $idle"
    start_recording
    xdotool mousemove 10 10
    recording=$(tray_pictures)
    [ "$(wc -l <<<"$recording")" = 2 ] || fail "while recording the icon is not two alternating pictures: $recording"
    grep -qxF "$idle" <<<"$recording" || fail "the recording blink does not alternate with the idle picture"
    open_tray_menu 1 || fail "no tray menu while recording"
    click_menu_from_top 2 # Pause
    sleep 0.6; xdotool mousemove 10 10
    paused=$(tray_pictures)
    [ "$(wc -l <<<"$paused")" = 2 ] || fail "while paused the icon is not two alternating pictures: $paused"
    [ -z "$(comm -12 <(echo "$paused") <(echo "$recording"))" ] || fail "the paused pictures are the recording ones"
    ;;
record_pause_stop)
    # The whole job from the tray: Recorder, Record, about 4 s, Pause 2 s, Resume, 2 s, Stop.
    # The file must last the recorded time (wall time less the pause), within a second or so.
    now() { date +%s.%N; }
    start_program
    start_recording            # returns about 1 s after the file appeared
    t_start=$(now)
    sleep 3
    open_tray_menu 1 || fail "no tray menu while recording"
    click_menu_from_top 2      # Pause
    t_pause=$(now)
    sleep 2
    open_tray_menu 1 || fail "no tray menu while paused"
    click_menu_from_top 2      # Resume
    t_resume=$(now)
    sleep 2
    open_tray_menu 1 || fail "no tray menu after resuming"
    click_menu_from_top 3      # Stop
    t_stop=$(now)
    wait_until 10 sh -c "xdotool search --all --onlyvisible --pid $pid --class '^Orvanta Capturo\$' | grep -q ." \
        || fail "the main window is not shown again after Stop"
    size=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 "${save}Videoclip1.avi")
    [ "$size" = "640,480" ] || fail "recorded $size, not 640,480"
    decodes "${save}Videoclip1.avi" 4 || fail "the file is not complete"
    d=$(ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 "${save}Videoclip1.avi")
    # recorded: about 1 s before t_start, t_start..t_pause, t_resume..t_stop
    awk -v d="$d" -v a="$t_start" -v p="$t_pause" -v r="$t_resume" -v s="$t_stop" 'BEGIN {
            want = 1 + (p - a) + (s - r); exit !(d > want - 1.5 && d < want + 1.5) }' \
        || fail "the file lasts $d s, not the recorded time (pause from $t_pause to $t_resume)"
    ;;
watermark_huge_border)
    # A Mark.ini with a frame of the largest border size there is around a text: Record
    # composes the watermark from it, and the recording is made with the size held to its limit.
    printf '[Other]\r\nWaterMark=1\r\n[Text]\r\nEnabled=1\r\nText=Orvanta\r\nFontSize=20\r\n[Frame]\r\nEnabled=1\r\nBorderSize=2147483647\r\nOpacity=50\r\n' \
        > "$XDG_DATA_HOME/Orvanta/Capturo/Mark.ini"
    start_program
    start_recording
    kill -0 "$pid" 2>/dev/null || fail "the program ended at Record"
    open_tray_menu 1 || fail "no tray menu while recording"
    click_menu_from_top 3      # Stop
    wait_until 10 sh -c "xdotool search --all --onlyvisible --pid $pid --class '^Orvanta Capturo\$' | grep -q ." \
        || fail "the main window is not shown again after Stop"
    decodes "${save}Videoclip1.avi" 0.5 || fail "the file is not complete"
    png=$XDG_DATA_HOME/Orvanta/Capturo/imagetmp.png
    [ -s "$png" ] || fail "no watermark picture was composed"
    # composed for the recorded area, whatever the border size said
    w=$(ffprobe -v error -show_entries stream=width -of csv=p=0 "$png")
    [ "$w" = 640 ] || fail "the watermark picture is $w pixels wide, not the area's 640"
    ;;
first_recording)
    # A new user: no data folder yet. The first start writes the first config.ini; the first
    # recording has sound from the default source and the pointer, and the notice comes up.
    rm -rf "$XDG_DATA_HOME/Orvanta"
    data=$XDG_DATA_HOME/Orvanta/Capturo
    ffmpeg -v error -re -f lavfi -i sine=frequency=1000:duration=40 -f pulse -buffer_duration 100 \
        -device mic_sink tone >/dev/null 2>&1 &
    tone=$!
    start_program
    ini() { awk -F= -v s="[$1]" -v k="$2" '{ sub(/\r$/, "") } $0 == s { in_s = 1; next }
            /^\[/ { in_s = 0 } in_s && $1 == k { print $2 }' "$data/config.ini"; }
    [ "$(ini Other CaptureCursor)" = 1 ] && [ "$(ini Other ShowSaveMessage)" = 1 ] \
        && [ "$(ini Other FPS)" = 20 ] && [ "$(ini audio capture)" = 1 ] \
        && [ "$(ini audio deviceName)" = VirtualMic ] && [ "$(ini compression video)" = -1 ] \
        && [ "$(ini compression audio)" = -1 ] && [ "$(ini audio second)" = 0 ] \
        || fail "first config.ini: $(cat "$data/config.ini")"
    start_recording
    # the recorded area is the 640 x 480 centred on the screen; the pointer visits its middle
    read -r sw sh < <(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2] }')
    xdotool mousemove $((sw / 2)) $((sh / 2)); t_in=$(date +%s.%N); sleep 1.5
    xdotool mousemove 5 5; t_out=$(date +%s.%N); sleep 1.5
    # The frames compared are taken half way through each stretch, in the recording's time: on a
    # busy machine the moves come later after the start than the sleeps alone say.
    at_in=$(awk -v f="$t_file" -v a="$t_in" -v b="$t_out" 'BEGIN { printf "%.2f", (a + b) / 2 - f }')
    at_out=$(awk -v f="$t_file" -v b="$t_out" 'BEGIN { printf "%.2f", b - f + 0.75 }')
    open_tray_menu 1 || fail "no tray menu while recording"
    click_menu_from_top 3      # Stop
    wait_until 15 sh -c "xdotool search --all --onlyvisible --pid $pid --name '^Save Completed\$' | grep -q ." \
        || fail "no completion notice"
    kill "$tone" 2>/dev/null
    file=${save}Videoclip1.avi
    decodes "$file" 3 || fail "the file is not complete"
    codec=$(ffprobe -v error -select_streams a:0 -show_entries stream=codec_name -of csv=p=0 "$file")
    [ "$codec" = mp3 ] || fail "sound stream: '$codec'"
    mean=$(ffmpeg -nostats -i "$file" -vn -af volumedetect -f null - 2>&1 | sed -n 's/.*mean_volume: \(-\?[0-9.]*\) dB/\1/p')
    awk -v m="$mean" 'BEGIN { exit !(m > -40) }' || fail "no tone in the sound track (mean $mean dB)"
    # the middle of the picture with the pointer on it and after it left differ; a corner does not
    crop() { ffmpeg -v error -ss "$1" -i "$file" -frames:v 1 -vf "crop=$2" -f rawvideo -pix_fmt gray - | md5sum; }
    [ "$(crop "$at_in" 40:40:316:236)" != "$(crop "$at_out" 40:40:316:236)" ] \
        || fail "no pointer in the recording (frames at $at_in and $at_out s)"
    [ "$(crop "$at_in" 40:40:0:0)" = "$(crop "$at_out" 40:40:0:0)" ] || fail "the picture changed where the pointer never was"
    ;;
kill9_repair)
    # kill -9 during a recording; the next start repairs the file in place and says so once.
    start_program
    start_recording
    sleep 4
    kill -KILL "$pid"; wait "$pid" 2>/dev/null; pid=
    "$program" >"$tmp/out" 2>"$tmp/err" &
    pid=$!
    wait_until 30 grep -q "Videoclip1.avi" "$tmp/err" || fail "no word of the repaired recording"
    wait_until 20 sh -c "xdotool search --all --onlyvisible --pid $pid --name '^Orvanta Capturo\$' | grep -q ." \
        || fail "no notice window"
    for w in $(xdotool search --all --onlyvisible --pid "$pid" --name '^Orvanta Capturo$'); do
        xprop -id "$w" WM_CLASS | grep -q '"Orvanta Capturo"' && continue
        xdotool windowactivate --sync "$w" >/dev/null 2>&1; xdotool key --clearmodifiers Return
    done
    decodes "${save}Videoclip1.avi" 2.5 || fail "the repaired file does not hold the recorded time"
    ;;
sigterm)
    start_program
    start_recording
    sleep 3
    kill -TERM "$pid"
    wait_until 15 sh -c "! kill -0 $pid" || fail "SIGTERM did not end the program"
    wait "$pid"; pid=
    decodes "${save}Videoclip1.avi" 2.5 || fail "the file is not complete after SIGTERM"
    ;;
sigterm_at_start)
    # Half a second in, the program is still starting: the signal ends it all the same.
    "$program" >"$tmp/out" 2>"$tmp/err" &
    pid=$!
    sleep 0.5
    kill -TERM "$pid"
    wait_until 20 sh -c "! kill -0 $pid" || fail "SIGTERM during start-up did not end the program"
    wait "$pid"; rc=$?; pid=
    [ "$rc" = 0 ] || fail "exit status $rc after SIGTERM during start-up"
    ;;
sigterm_in_countdown)
    # Record from the tray, SIGTERM while the 3-2-1 countdown is up: no recording starts.
    start_program
    w=$(main_window) || fail "no main window"
    for _ in 1 2 3; do
        xdotool mousemove --window "$w" 38 55 click 1
        wait_until 5 sh -c "xdotool search --all --onlyvisible --pid $pid --name '^Record Tools\$' | grep -q ." \
            && break
    done
    open_tray_menu 1 || fail "no tray menu in recorder mode"
    click_menu_from_top 1
    wait_until 5 sh -c "xdotool search --all --onlyvisible --pid $pid --name '^Countdown\$' | grep -q ." \
        || fail "no countdown after Record"
    kill -TERM "$pid"
    wait_until 20 sh -c "! kill -0 $pid" || fail "SIGTERM during the countdown did not end the program"
    wait "$pid"; rc=$?; pid=
    [ "$rc" = 0 ] || fail "exit status $rc after SIGTERM during the countdown"
    sleep 3
    ! ls "$save"Videoclip* >/dev/null 2>&1 || fail "a recording was made: $(ls "$save")"
    ;;
lost_avi|lost_mp4)
    # The save folder removed during the recording: Stop says the recording was lost and why,
    # and no "Save Completed" offers a file that is not there.
    ext=${case_name#lost_}
    format=0; [ "$ext" = mp4 ] && format=2
    printf '[Other]\r\nShowSaveMessage=1\r\nNotCloseAsk=1\r\nOutputFormat=%s\r\n' "$format" \
        > "$XDG_DATA_HOME/Orvanta/Capturo/config.ini"
    start_program
    start_recording "$ext"
    sleep 1
    rm -rf "$save"
    sleep 1
    open_tray_menu 1 || fail "no tray menu while recording"
    click_menu_from_top 3      # Stop
    wait_until 15 grep -q "The recording was not saved: .*Videoclip1.$ext .*was removed during the recording" "$tmp/err" \
        || fail "no word of the lost recording"
    # The box is mapped a moment after the line is written.
    message_box() {
        for w in $(xdotool search --all --onlyvisible --pid "$pid" --name '^Orvanta Capturo$'); do
            xprop -id "$w" WM_CLASS | grep -q '"Orvanta Capturo"' || { echo "$w"; return 0; }
        done
        return 1
    }
    wait_until 10 message_box || fail "no message box"
    box=$(message_box)
    sleep 1
    ! xdotool search --all --onlyvisible --pid "$pid" --name '^Save Completed$' | grep -q . \
        || fail "a completion notice for a file that is not there"
    xdotool windowactivate --sync "$box" >/dev/null 2>&1; xdotool key --clearmodifiers Return
    wait_until 5 sh -c "! xwininfo -id $box 2>/dev/null | grep -q IsViewable" || fail "the box stays"
    kill -0 "$pid" || fail "the program ended"
    ;;
*) fail "unknown case" ;;
esac
echo "[$case_name] ok"
