#!/usr/bin/env bash
# Start-up, single instance and the main window, checked on the real program in the virtual
# desktop through what X shows (xdotool, xprop, xwininfo) and what lands on disk.
#   AppStartTest.sh CASE PROGRAM
# Every case runs with its own HOME, XDG folders and runtime folder, and kills every copy of
# the program it started.
set -u
case_name=${1:?case}; program=${2:?program}
[ -n "${DISPLAY:-}" ] || { echo "needs the test desktop (DISPLAY is not set)"; exit 77; }

tmp=$(mktemp -d -t capturo-e2e.XXXXXX)
export HOME=$tmp/home XDG_DATA_HOME=$tmp/data XDG_CONFIG_HOME=$tmp/config XDG_RUNTIME_DIR=$tmp/run
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
data=$XDG_DATA_HOME/Orvanta/Capturo
save=$HOME/Documents/Orvanta/Capturo/
started=()
cleanup() {
    for pid in "${started[@]}"; do kill -KILL "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT

fail() { echo "FAIL [$case_name]: $*" >&2; for f in "$tmp"/err.*; do [ -f "$f" ] && sed "s/^/  $(basename "$f"): /" "$f" >&2; done; exit 1; }
note() { echo "[$case_name] $*"; }

# wait_until SECONDS CMD...: polls CMD every 0.1 s
wait_until() {
    local limit=$1; shift
    local end=$(( $(date +%s%N) + limit * 1000000000 ))
    until "$@" >/dev/null 2>&1; do
        [ "$(date +%s%N)" -lt "$end" ] || return 1
        sleep 0.1
    done
}

# start [PROGRAM]: starts a copy in the background; its pid in $last_pid
start() {
    local prog=${1:-$program} n=${#started[@]}
    "$prog" >"$tmp/out.$n" 2>"$tmp/err.$n" &
    last_pid=$!
    started+=("$last_pid")
}
alive() { kill -0 "$1" 2>/dev/null; }

# The mapped main window of a process (WM_CLASS class "Orvanta Capturo").
main_window() { xdotool search --all --onlyvisible --pid "$1" --class '^Orvanta Capturo$' 2>/dev/null | head -1; }
# How many main windows the copies this case started have mapped.
count_main_windows() {
    local pid n=0
    for pid in "${started[@]}"; do n=$(( n + $(xdotool search --all --onlyvisible --pid "$pid" --class '^Orvanta Capturo$' 2>/dev/null | wc -l) )); done
    echo "$n"
}
has_main_window() { [ -n "$(main_window "$1")" ]; }
# A mapped window of the process titled exactly "Orvanta Capturo" that is not the main window.
message_box() {
    local w
    for w in $(xdotool search --all --onlyvisible --pid "$1" --name '^Orvanta Capturo$' 2>/dev/null); do
        xprop -id "$w" WM_CLASS | grep -q '"Orvanta Capturo"' || { echo "$w"; return 0; }
    done
    return 1
}
has_message_box() { [ -n "$(message_box "$1")" ]; }
# X, Y, WIDTH, HEIGHT of a window's inside, in screen coordinates. (xdotool getwindowgeometry
# counts the frame under openbox twice.)
client_geometry() {
    local info; info=$(xwininfo -id "$1")
    X=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
    Y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
    WIDTH=$(sed -n 's/.*Width: *//p' <<<"$info")
    HEIGHT=$(sed -n 's/.*Height: *//p' <<<"$info")
}
is_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
is_viewable() { xwininfo -id "$1" | grep -q 'Map State: IsViewable'; }
ini_value() { # FILE SECTION KEY
    awk -v s="[$2]" -v k="$3" '{ sub(/\r$/, "") } $0 == s { on = 1; next } /^\[/ { on = 0 }
        on && index($0, k "=") == 1 { print substr($0, length(k) + 2); exit }' "$1"
}

# Waits for the main window of $1 (after the splash), fails with $2.
expect_main_window() {
    wait_until 20 has_main_window "$1" || fail "${2:-no main window}"
    main_window "$1"
}

# Dismisses the message box of $1 with Return; fails when it does not go.
dismiss_message_box() {
    local box
    for _ in 1 2 3 4 5; do
        box=$(message_box "$1") || return 0
        xdotool windowactivate --sync "$box" >/dev/null 2>&1
        xdotool key --clearmodifiers Return
        wait_until 2 sh -c "! xwininfo -id $box 2>/dev/null | grep -q IsViewable" && return 0
    done
    fail "the message box does not go away"
}

expect_error_box() { # PID TEXT
    wait_until 20 has_message_box "$1" || fail "no message box for: $2"
    xprop -id "$(message_box "$1")" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR \
        || fail "the message box has a taskbar button"
    wait_until 5 grep -qF -- "$2" "$tmp/err.0" || fail "the message shown is not \"$2\""
    alive "$1" || fail "the program ended"
    dismiss_message_box "$1"
}

case "$case_name" in

first_start)
    # No data folder at all: the program creates it, settles the save folder and shows itself.
    start; pid=$last_pid
    wait_until 20 sh -c "xdotool search --all --onlyvisible --pid $pid --name '^About Orvanta Capturo\$'" \
        || fail "no splash"
    splash=$(xdotool search --all --onlyvisible --pid "$pid" --name '^About Orvanta Capturo$' | head -1)
    xwininfo -id "$splash" | grep -q 'Width: 400' || fail "splash is not 400 wide"
    xwininfo -id "$splash" | grep -q 'Height: 280' || fail "splash is not 280 high"
    xprop -id "$splash" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR || fail "splash has a taskbar button"
    win=$(expect_main_window "$pid") || exit 1
    wait_until 10 sh -c "! xwininfo -id $splash 2>/dev/null | grep -q IsViewable" || fail "splash stays"
    [ -d "$data" ] || fail "no data folder $data"
    [ -d "$save" ] && [ -d "${save}Image" ] || fail "no save folder or Image folder under $save"
    [ "$(ini_value "$data/config.ini" Other VideoDir)" = "$save" ] \
        || fail "VideoDir is '$(ini_value "$data/config.ini" Other VideoDir)', not '$save'"
    xprop -id "$win" WM_CLASS | grep -q '"Orvanta Capturo"$' || fail "WM_CLASS: $(xprop -id "$win" WM_CLASS)"
    xprop -id "$win" _NET_WM_NAME | grep -q '= "Orvanta Capturo"$' || fail "title: $(xprop -id "$win" _NET_WM_NAME)"
    xprop -id "$win" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR || fail "has a taskbar button"
    hints=$(xprop -id "$win" WM_NORMAL_HINTS)
    grep -q 'minimum size: 522 by' <<<"$hints" && grep -q 'maximum size: 522 by' <<<"$hints" \
        || fail "not fixed at client width 522: $hints"
    [ "$(sed -n 's/.*minimum size: 522 by //p' <<<"$hints")" = "$(sed -n 's/.*maximum size: 522 by //p' <<<"$hints")" ] \
        || fail "height not fixed: $hints"
    client_geometry "$win"
    read -r sw sh < <(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2] }')
    cx=$(( X + WIDTH / 2 - sw / 2 )); cy=$(( Y + HEIGHT / 2 - sh / 2 ))
    [ "${cx#-}" -le 40 ] && [ "${cy#-}" -le 60 ] || fail "not centred: ${WIDTH}x${HEIGHT}+$X+$Y on ${sw}x${sh}"
    wait_until 5 is_active "$win" || fail "main window not active"
    ;;

second_start_other_window|second_start_minimized)
    start; first=$last_pid
    win=$(expect_main_window "$first") || exit 1
    stamp=$(stat -c '%Y %s %i' "$data/config.ini")
    if [ "$case_name" = second_start_other_window ]; then
        xmessage -geometry +10+10 "another program" >/dev/null 2>&1 &
        started+=("$!")
        wait_until 10 sh -c "xdotool search --onlyvisible --class '^Xmessage\$'" || fail "no xmessage"
        other=$(xdotool search --onlyvisible --class '^Xmessage$' | head -1)
        xdotool windowactivate --sync "$other" >/dev/null 2>&1
        wait_until 5 is_active "$other" || fail "could not activate another window"
    else
        xdotool windowminimize --sync "$win" || fail "could not minimise"
        wait_until 5 sh -c "! xwininfo -id $win | grep -q IsViewable" || fail "still mapped"
    fi
    sleep 1 # let the file stamp tell a rewrite from the first start's write
    t0=$(date +%s%N)
    timeout 10 "$program" >"$tmp/out.second" 2>"$tmp/err.second"
    rc=$?
    ms=$(( ($(date +%s%N) - t0) / 1000000 ))
    note "second start ended with $rc after $ms ms"
    [ "$rc" = 0 ] || fail "second start exit code $rc"
    # The acceptance is one second; the bound leaves room for a loaded machine.
    [ "$ms" -le 2000 ] || fail "second start took $ms ms"
    wait_until 10 is_viewable "$win" || fail "main window not mapped"
    wait_until 10 is_active "$win" || fail "main window not active (active: $(xdotool getactivewindow))"
    [ "$(count_main_windows)" = 1 ] || fail "two main windows"
    [ "$(stat -c '%Y %s %i' "$data/config.ini")" = "$stamp" ] || fail "a settings file changed"
    alive "$first" || fail "first copy ended"
    ;;

kill9_restart)
    start; first=$last_pid
    expect_main_window "$first" >/dev/null
    kill -KILL "$first"; wait "$first" 2>/dev/null
    start; next=$last_pid
    expect_main_window "$next" "no main window after kill -9 and a new start" >/dev/null
    # And the new copy is the one a later start hands over to.
    timeout 10 "$program" >/dev/null 2>&1 || fail "start after the restart did not end with 0"
    alive "$next" || fail "restarted copy ended"
    ;;

two_starts_at_once)
    # Two starts at the same moment: whichever takes the lock first runs, the other hands
    # over and ends with 0, and only one copy ends up running.
    start; a=$last_pid
    start; b=$last_pid
    wait_until 10 sh -c "! kill -0 $a 2>/dev/null || ! kill -0 $b 2>/dev/null" || fail "neither start ended"
    if alive "$a"; then runner=$a; ended=$b; else runner=$b; ended=$a; fi
    wait "$ended"; rc=$?
    [ "$rc" = 0 ] || fail "the start that handed over ended with $rc"
    expect_main_window "$runner" >/dev/null
    alive "$ended" && fail "both copies run"
    [ "$(count_main_windows)" = 1 ] || fail "two main windows"
    ;;

closing_ends_the_program)
    # Closing the main window (the window manager's close button) ends the program with 0,
    # and the next start is a first start again.
    start; pid=$last_pid
    win=$(expect_main_window "$pid") || exit 1
    python3 "$(dirname "$0")/AppCloseWindow.py" "$win" || fail "could not send the close request"
    # A fresh configuration asks with the Close dialog, "Exit" chosen: OK ends the program.
    wait_until 10 sh -c "xdotool search --all --onlyvisible --pid $pid --name '^Close\$' | grep -q ." \
        || fail "no Close dialog"
    dialog=$(xdotool search --all --onlyvisible --pid "$pid" --name '^Close$' | head -1)
    xdotool windowactivate --sync "$dialog" >/dev/null 2>&1
    xdotool key --clearmodifiers Return
    wait_until 10 sh -c "! kill -0 $pid 2>/dev/null" || fail "the program did not end"
    wait "$pid"; rc=$?
    [ "$rc" = 0 ] || fail "exit code $rc"
    start; pid=$last_pid
    expect_main_window "$pid" "no main window at the next start" >/dev/null
    ;;

about_from_title_menu)
    # The menu button at the right end of the menu strip opens the Help items; "About..."
    # (the last one) shows the About box until a left click.
    start; pid=$last_pid
    win=$(expect_main_window "$pid") || exit 1
    wait_until 5 is_active "$win" || fail "main window not active"
    client_geometry "$win"
    xdotool mousemove $((X + WIDTH - 10)) $((Y + 11)) click 1
    about=""
    for _ in 1 2 3; do
        sleep 0.3
        xdotool key Up Return # Up from the top of a popup wraps to its last item
        if wait_until 5 sh -c "xdotool search --all --onlyvisible --pid $pid --name '^About Orvanta Capturo\$'"; then
            about=$(xdotool search --all --onlyvisible --pid "$pid" --name '^About Orvanta Capturo$' | head -1)
            break
        fi
        xdotool mousemove $((X + WIDTH - 10)) $((Y + 11)) click 1
    done
    [ -n "$about" ] || fail "no About box from the title menu"
    sleep 3 # longer than the splash would stay
    is_viewable "$about" || fail "the About box closed by itself"
    client_geometry "$about"
    xdotool mousemove $((X + 200)) $((Y + 140)) click 3
    sleep 1
    is_viewable "$about" || fail "a right click closed the About box"
    xdotool click 1
    wait_until 5 sh -c "! xwininfo -id $about 2>/dev/null | grep -q IsViewable" || fail "a left click did not close it"
    is_viewable "$win" || fail "the main window went away"
    ;;

product_page_image)
    # The 100 x 20 image of the menu strip opens the product page with the desktop's opener
    # (here recorders standing in for xdg-open and gio).
    mkdir -p "$tmp/bin"
    for opener in xdg-open gio; do
        printf '#!/bin/sh\necho "%s $*" >> "%s"\n' "$opener" "$tmp/opened" > "$tmp/bin/$opener"
        chmod +x "$tmp/bin/$opener"
    done
    PATH=$tmp/bin:$PATH start; pid=$last_pid
    win=$(expect_main_window "$pid") || exit 1
    client_geometry "$win"
    xdotool mousemove $((X + WIDTH - 80)) $((Y + 11)) click 1
    wait_until 10 test -s "$tmp/opened" || fail "nothing was opened"
    grep -qx 'xdg-open https://www.orvanta.com/capturo/' "$tmp/opened" \
        || grep -qx 'gio open https://www.orvanta.com/capturo/' "$tmp/opened" \
        || fail "opened: $(cat "$tmp/opened")"
    ;;

video_dir_missing)
    mkdir -p "$data"
    printf '[Other]\r\nVideoDir=%s\r\nFPS=25\r\n' "$tmp/gone/" > "$data/config.ini"
    start; pid=$last_pid
    expect_main_window "$pid" >/dev/null
    [ "$(ini_value "$data/config.ini" Other VideoDir)" = "$save" ] || fail "VideoDir not written back"
    [ "$(ini_value "$data/config.ini" Other FPS)" = 25 ] || fail "another key changed"
    [ -d "${save}Image" ] || fail "default save folder not created"
    [ ! -e "$tmp/gone" ] || fail "the missing folder was created"
    ;;

watermark_not_integer|audio_device_not_integer)
    # A settings value that is not an integer ends the main window's set-up with the
    # conversion message; the window still comes up.
    mkdir -p "$data"
    if [ "$case_name" = watermark_not_integer ]; then
        printf '[Other]\nWaterMark=abc\n' > "$data/Mark.ini"; bad=abc
    else
        printf '[audio]\r\ndevice= 1x \r\n' > "$data/config.ini"; bad=1x
    fi
    start; pid=$last_pid
    expect_error_box "$pid" "'$bad' is not a valid integer value"
    expect_main_window "$pid" "no main window after the message" >/dev/null
    [ -d "${save}Image" ] || fail "the save folder (settled before the failing step) is missing"
    # The rest of start-up ran: the recorder settings were loaded, so ending saves them (and
    # leaves the bad value as it is).
    kill -TERM "$pid"
    wait_until 20 sh -c "! kill -0 $pid 2>/dev/null" || fail "SIGTERM did not end the program"
    [ -n "$(ini_value "$data/config.ini" compression videoName)" ] \
        || fail "the recorder settings were not loaded: nothing was saved at the end"
    [ "$case_name" = watermark_not_integer ] || [ "$(ini_value "$data/config.ini" audio device)" = " 1x " ] \
        || [ "$(ini_value "$data/config.ini" audio device)" = "1x " ] \
        || fail "the bad value was written over: '$(ini_value "$data/config.ini" audio device)'"
    ;;

settings_fifo|settings_devices)
    # Settings files that are FIFOs (which would block a reader until a writer came) or a
    # device without end and a file far too large: each is named in a message, start-up goes
    # on without them, and none is replaced.
    mkdir -p "$data"
    if [ "$case_name" = settings_fifo ]; then
        for f in config.ini Mark.ini HotKey.ini Compressors.ini; do mkfifo "$data/$f"; done
        named="config.ini Mark.ini HotKey.ini Compressors.ini"
    else
        ln -s /dev/zero "$data/config.ini"
        head -c 3000000 /dev/zero | tr '\0' ';' > "$data/Mark.ini"
        named="config.ini Mark.ini"
    fi
    start; pid=$last_pid
    for f in $named; do expect_error_box "$pid" "Unable to read $data/$f"; done
    expect_main_window "$pid" "no main window after the messages" >/dev/null
    [ -d "${save}Image" ] || fail "the save folder was not settled"
    kill -TERM "$pid"
    wait_until 20 sh -c "! kill -0 $pid 2>/dev/null" || fail "SIGTERM did not end the program"
    if [ "$case_name" = settings_fifo ]; then
        for f in $named; do [ -p "$data/$f" ] || fail "$f was replaced"; done
    else
        [ -L "$data/config.ini" ] || fail "config.ini was replaced"
        [ "$(stat -c %s "$data/Mark.ini")" = 3000000 ] || fail "Mark.ini was changed"
    fi
    ;;

data_folder_unwritable)
    mkdir -p "$XDG_DATA_HOME/Orvanta"
    echo "not a folder" > "$data" # a regular file where the data folder belongs
    start; pid=$last_pid
    expect_error_box "$pid" "Unable to write to $data/config.ini"
    expect_main_window "$pid" "no main window after the message" >/dev/null
    alive "$pid" || fail "the program ended"
    ;;

program_named_project1)
    mkdir -p "$tmp/prog"
    cp "$program" "$tmp/prog/Project1"
    start "$tmp/prog/Project1"; pid=$last_pid
    expect_main_window "$pid" >/dev/null
    [ "$(ini_value "$tmp/prog/config.ini" Other VideoDir)" = "$save" ] || fail "config.ini not beside the program"
    [ ! -e "$data" ] || fail "the per-user data folder was used"
    ;;

*) echo "unknown case $case_name" >&2; exit 2 ;;
esac
echo "[$case_name] passed"
