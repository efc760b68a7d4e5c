#!/usr/bin/env bash
# Global hot keys on the real program in the virtual desktop, keys sent with xdotool (XTEST,
# as a keyboard would): recording driven by F9/F10/F11/F12, the countdown cancelled by F11,
# exact modifier sets, a punctuation key, the hook gone after recorder mode, a program
# without its module, a key another program holds, keys of slots without an action left
# alone, keypad twins with Num Lock, two hot keys held across each other, and messages
# forged by another X client.
#   HotKeyTest.sh CASE PROGRAM
set -u
case_name=${1:?case}; program=${2:?program}
[ -n "${DISPLAY:-}" ] || { echo "needs the test desktop (DISPLAY is not set)"; exit 77; }
here=$(cd "$(dirname "$0")" && pwd)

tmp=$(mktemp -d -t capturo-hotkey.XXXXXX)
export HOME=$tmp/home XDG_DATA_HOME=$tmp/data XDG_CONFIG_HOME=$tmp/config XDG_RUNTIME_DIR=$tmp/run
data=$XDG_DATA_HOME/Orvanta/Capturo
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" "$data"
chmod 700 "$XDG_RUNTIME_DIR"
save=$HOME/Documents/Orvanta/Capturo/
pid=; holder=
cleanup() {
    [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
    [ -n "$holder" ] && kill "$holder" 2>/dev/null
    # the locks go back off for the next test on this desktop
    local locks; locks=$(lock_state)
    [ "${locks% *}" = on ] && xdotool key Num_Lock
    [ "${locks#* }" = on ] && xdotool key Caps_Lock
    wait 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL [$case_name]: $*" >&2; [ -n "${TEST_SHOTS:-}" ] && ffmpeg -v error -y -f x11grab -video_size 1920x1080 -i "$DISPLAY" -frames:v 1 "$TEST_SHOTS/hotkey-$case_name.png"; sed 's/^/  program: /' "$tmp/err" >&2 2>/dev/null; exit 1; }

wait_until() { # SECONDS CMD...
    local end=$(( $(date +%s%N) + $1 * 1000000000 )); shift
    until "$@" >/dev/null 2>&1; do
        [ "$(date +%s%N)" -lt "$end" ] || return 1
        sleep 0.1
    done
}
lock_state() { # "on on" when Num Lock and Caps Lock are both on (the pointer's modifier mask)
    python3 - <<'PY'
import ctypes
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
d = x.XOpenDisplay(None)
w, i, m = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_uint()
x.XQueryPointer(ctypes.c_void_p(d), ctypes.c_ulong(x.XDefaultRootWindow(d)), ctypes.byref(w),
                ctypes.byref(w), ctypes.byref(i), ctypes.byref(i), ctypes.byref(i),
                ctypes.byref(i), ctypes.byref(m))
print("on" if m.value & 16 else "off", "on" if m.value & 2 else "off")
PY
}
# Each prints the window and fails when there is none.
first_window() { local w; w=$(xdotool search --all --onlyvisible --pid "$pid" "$@" 2>/dev/null | head -1); [ -n "$w" ] && echo "$w"; }
main_window() { first_window --class '^Orvanta Capturo$'; }
tools_window() { first_window --name '^Record Tools$'; }
no_tools_window() { ! tools_window; }
stop_bar() { first_window --name '^Stop Record$'; }
no_stop_bar() { ! stop_bar; }
start_program() { # [PROGRAM]
    "${1:-$program}" >"$tmp/out" 2>"$tmp/err" &
    pid=$!
    wait_until 25 sh -c "xdotool search --all --onlyvisible --pid $pid --class '^Orvanta Capturo\$' | grep -q ." \
        || fail "no main window"
    wait_until 10 sh -c "! xdotool search --all --onlyvisible --pid $pid --name '^About' | grep -q ."
    wait_until 10 sh -c "[ \"\$(xdotool getactivewindow)\" = $(main_window) ]"
    sleep 0.5
}
enter_recorder_mode() {
    local w; w=$(main_window) || fail "no main window"
    for _ in 1 2 3; do
        xdotool mousemove --window "$w" 38 55 click 1
        wait_until 5 tools_window && break
    done
    tools_window >/dev/null || fail "no Record Tools window after Recorder"
    # the focus stays with the Record Tools window: the keys must work without it too
    xdotool mousemove 5 5
    sleep 0.5
}
# Waits for the recording's file (its time goes to t_file) and the stop bar; Record has ended
# a moment later, when Pause and Stop accept keys.
recording_started() {
    wait_until 15 sh -c "ls '$save' 2>/dev/null | grep -q '^Videoclip'" || return 1
    t_file=$(now)
    wait_until 5 stop_bar && sleep 0.5
}
snapshots() { ls "${save}Image/" 2>/dev/null | grep -c '^Snapshot' ; }
duration() { ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 "$1"; }
decodes() { ffmpeg -v error -xerror -i "$1" -f null - ; }
now() { date +%s.%N; }

# F9 records, F10 pauses and resumes, F12 takes a snapshot, F8 does nothing, F11 stops; the
# file holds the recorded time with the pause cut out.
record_pause_stop() {
    start_program
    [ "$(head -c 8 "$data/HotKey.ini")" = "[HotKey]" ] || fail "no first HotKey.ini"
    enter_recorder_mode
    xdotool key F9
    recording_started || fail "F9 did not start a recording"
    sleep 1.5
    xdotool key F10; t_pause=$(now)
    sleep 4
    xdotool key F10; t_resume=$(now)
    xdotool key F12
    wait_until 10 sh -c "[ \$(ls '${save}Image/' 2>/dev/null | grep -c '^Snapshot') = 1 ]" \
        || fail "F12 wrote no snapshot"
    xdotool key F8
    sleep 2
    [ -n "$(stop_bar)" ] || fail "the recording ended before F11"
    [ "$(ls "$save" | grep -c '^Videoclip')" = 1 ] || fail "F8 or a repeat started another recording"
    xdotool key F11; t_stop=$(now)
    wait_until 15 main_window || fail "F11 did not stop the recording"
    wait_until 5 no_stop_bar || fail "the stop bar stays after F11"
    decodes "${save}Videoclip1.avi" || fail "the file does not decode"
    d=$(duration "${save}Videoclip1.avi")
    # recorded: from the file's start to the stop, less the 4 s pause (a pause left in would
    # make the file 4 s longer)
    awk -v d="$d" -v a="$t_file" -v p="$t_pause" -v r="$t_resume" -v s="$t_stop" 'BEGIN {
            want = (s - a) - (r - p); exit !(d > want - 1.5 && d < want + 1.5) }' \
        || fail "the file lasts $d s, not the recorded time without the pause"
    grep -q 'taken\|no hot keys' "$tmp/err" && fail "hot keys reported a problem"
    return 0
}

case "$case_name" in
record_pause_stop)
    record_pause_stop
    ;;
record_pause_stop_locks)
    [ "$(lock_state)" = "off off" ] || fail "Num Lock / Caps Lock are not off at the start"
    xdotool key Num_Lock Caps_Lock
    [ "$(lock_state)" = "on on" ] || fail "could not switch Num Lock and Caps Lock on"
    record_pause_stop
    ;;
countdown_cancel)
    start_program
    enter_recorder_mode
    xdotool key F9
    sleep 1   # the countdown shows 3 for 900 ms, then 2
    xdotool key F11
    sleep 4
    [ -z "$(ls "$save" 2>/dev/null | grep '^Videoclip')" ] || fail "a file was written after F11 in the countdown"
    no_stop_bar || fail "a recording started after F11 in the countdown"
    [ -n "$(tools_window)" ] || fail "the Record Tools window went away"
    # the next Record counts down afresh and records
    xdotool key F9
    recording_started || fail "F9 after a cancelled countdown did not record"
    xdotool key F11
    wait_until 15 main_window || fail "F11 did not stop the recording"
    decodes "${save}Videoclip1.avi" || fail "the file does not decode"
    ;;
modifiers)
    # Slot 0 holds F9, slot 3 (Snapshot) Ctrl+F9: Ctrl+F9 takes a snapshot and records nothing.
    printf '[HotKey]\nCount=5\nHotKey0=x\nCASKey0=0\nHotKey1=y\nCASKey1=0\nHotKey2=z\nCASKey2=0\nHotKey3=x\nCASKey3=1\nHotKey4=w\nCASKey4=0\n' >"$data/HotKey.ini"
    start_program
    enter_recorder_mode
    xdotool key ctrl+F9
    wait_until 10 sh -c "[ \$(ls '${save}Image/' 2>/dev/null | grep -c '^Snapshot') = 1 ]" \
        || fail "Ctrl+F9 did not take the snapshot of its slot"
    sleep 4
    no_stop_bar || fail "Ctrl+F9 started the recording of the F9 slot"
    xdotool key alt+F9 shift+F9 ctrl+shift+F9
    sleep 4
    no_stop_bar || fail "F9 with other modifiers started a recording"
    [ "$(snapshots)" = 1 ] || fail "F9 with other modifiers took a snapshot"
    ;;
key186)
    # The key right of L (code 186) in slot 3, stored as the single byte 0xBA.
    printf '[HotKey]\nCount=5\nHotKey0=x\nCASKey0=0\nHotKey1=y\nCASKey1=0\nHotKey2=z\nCASKey2=0\nHotKey3=\272\nCASKey3=0\nHotKey4=w\nCASKey4=0\n' >"$data/HotKey.ini"
    start_program
    enter_recorder_mode
    xdotool key semicolon
    wait_until 10 sh -c "[ \$(ls '${save}Image/' 2>/dev/null | grep -c '^Snapshot') = 1 ]" \
        || fail "the key of code 186 did not take a snapshot"
    ;;
held_key)
    # A held key repeats (the X server sends about 25 repeats a second here): one action only.
    start_program
    enter_recorder_mode
    xdotool keydown F12; sleep 2; xdotool keyup F12
    wait_until 10 sh -c "[ \$(ls '${save}Image/' 2>/dev/null | grep -c '^Snapshot') -ge 1 ]" \
        || fail "holding F12 took no snapshot"
    sleep 3
    [ "$(snapshots)" = 1 ] || fail "holding F12 took $(snapshots) snapshots"
    ;;
after_recorder_mode)
    start_program
    enter_recorder_mode
    python3 "$here/AppCloseWindow.py" "$(tools_window)"
    wait_until 10 no_tools_window || fail "the Record Tools window did not close"
    wait_until 10 main_window || fail "the main window is not back"
    xdotool key F9
    sleep 4
    [ -z "$(tools_window)" ] && no_stop_bar || fail "F9 acted after recorder mode"
    # the keys are given back: another program can take F9 now
    python3 "$here/HotKeyGrab.py" F9 0 >/dev/null || fail "F9 is still grabbed after recorder mode"
    ;;
no_module)
    mkdir -p "$tmp/program"
    cp "$program" "$tmp/program/"
    start_program "$tmp/program/$(basename "$program")"
    enter_recorder_mode
    xdotool key F9
    sleep 5
    no_stop_bar || fail "F9 acted without the module"
    [ -n "$(tools_window)" ] || fail "recorder mode did not go on without the module"
    grep -q 'no hot keys' "$tmp/err" || fail "no word on stderr of the missing module"
    ;;
taken)
    # Another program holds F12: the program names it, and the other keys still work.
    python3 "$here/HotKeyGrab.py" F12 120 >"$tmp/holder" &
    holder=$!
    wait_until 5 grep -q grabbed "$tmp/holder" || fail "the helper could not grab F12"
    start_program
    enter_recorder_mode
    wait_until 5 grep -q 'F12 is taken' "$tmp/err" || fail "the taken F12 is not reported on stderr"
    xdotool key F9
    recording_started || fail "F9 did not record while F12 is held elsewhere"
    xdotool key F11
    wait_until 15 main_window || fail "F11 did not stop the recording"
    ;;
auto_pan_free)
    # Slot 4 (Start / Stop Auto Pan, F8) has no action: its key stays with other programs.
    start_program
    enter_recorder_mode
    python3 "$here/HotKeyGrab.py" F8 0 >/dev/null || fail "F8 (Auto Pan, no action) is taken in recorder mode"
    python3 "$here/HotKeyGrab.py" F9 0 >/dev/null && fail "F9 (Record) is not taken in recorder mode"
    xdotool key F9
    recording_started || fail "F9 did not start a recording"
    xdotool key F11
    wait_until 15 main_window || fail "F11 did not stop the recording"
    ;;
keypad_twin)
    # Snapshot on Delete (code 46, the byte "."): the keypad's "." is Delete only while Num
    # Lock is off; with Num Lock on it types its "." and is left to the focused program.
    printf '[HotKey]\nCount=5\nHotKey0=x\nCASKey0=0\nHotKey1=y\nCASKey1=0\nHotKey2=z\nCASKey2=0\nHotKey3=.\nCASKey3=0\nHotKey4=w\nCASKey4=0\n' >"$data/HotKey.ini"
    [ "$(lock_state)" = "off off" ] || fail "Num Lock / Caps Lock are not off at the start"
    start_program
    enter_recorder_mode
    xdotool key KP_Delete
    wait_until 10 sh -c "[ \$(ls '${save}Image/' 2>/dev/null | grep -c '^Snapshot') = 1 ]" \
        || fail "the keypad's Delete (Num Lock off) took no snapshot"
    xdotool key Num_Lock
    [ "$(lock_state)" = "on off" ] || fail "could not switch Num Lock on"
    python3 "$here/HotKeyGrab.py" KP_Delete 0 16 >/dev/null \
        || fail "the keypad's \".\" is taken with Num Lock on"
    xdotool key KP_Delete
    sleep 3
    [ "$(snapshots)" = 1 ] || fail "the keypad's \".\" with Num Lock on took a snapshot"
    xdotool key Delete
    wait_until 10 sh -c "[ \$(ls '${save}Image/' 2>/dev/null | grep -c '^Snapshot') = 2 ]" \
        || fail "Delete with Num Lock on took no snapshot"
    ;;
held_across)
    # F10 held (Pause: refused while nothing records), F12 pressed, F10 released, F12
    # released: F12's release goes to another window. F12 pressed again is a new press.
    start_program
    enter_recorder_mode
    xdotool keydown F10 keydown F12 keyup F10 keyup F12
    wait_until 10 sh -c "[ \$(ls '${save}Image/' 2>/dev/null | grep -c '^Snapshot') = 1 ]" \
        || fail "F12 pressed while F10 was held took no snapshot"
    sleep 1
    xdotool key F12
    wait_until 10 sh -c "[ \$(ls '${save}Image/' 2>/dev/null | grep -c '^Snapshot') = 2 ]" \
        || fail "the next F12 was taken for an auto-repeat ($(snapshots) snapshots)"
    ;;
forged_message)
    # Another X client sends message 1124 (F9 going down) to the main window, without the
    # cookie and with guessed ones: nothing records. The real F9 still does.
    start_program
    windows=$(xdotool search --all --pid "$pid" --class '^Orvanta Capturo$')
    enter_recorder_mode
    for w in $windows; do
        python3 "$here/HotKeyForge.py" "$w" 120 0 1 0x12345678 0xffffffff >/dev/null \
            || fail "could not send the message"
    done
    sleep 5
    no_stop_bar || fail "a forged message started a recording"
    [ -z "$(ls "$save" 2>/dev/null | grep '^Videoclip')" ] || fail "a forged message wrote a file"
    xdotool key F9
    recording_started || fail "F9 did not start a recording"
    xdotool key F11
    wait_until 15 main_window || fail "F11 did not stop the recording"
    ;;
*) fail "unknown case" ;;
esac
echo "[$case_name] ok"
