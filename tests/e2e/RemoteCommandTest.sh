#!/usr/bin/env bash
# The command line: --help, --version and wrong options without a display; the start on a
# Wayland session without XWayland; and --record/--pause/--stop/--snapshot/--toggle sent from
# another process to a copy running on the virtual desktop, checked by their exit status, their
# one line of output and the files they leave (decoded with FFmpeg).
#   RemoteCommandTest.sh CASE PROGRAM
set -u
case_name=${1:?case}; program=${2:?program}

tmp=$(mktemp -d -t capturo-remote.XXXXXX)
export HOME=$tmp/home XDG_DATA_HOME=$tmp/data XDG_CONFIG_HOME=$tmp/config XDG_RUNTIME_DIR=$tmp/run
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
save=$HOME/Documents/Orvanta/Capturo/
pid=; background=
cleanup() {
    [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
    [ -n "$background" ] && kill -KILL "$background" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL [$case_name]: $*" >&2; sed 's/^/  program: /' "$tmp/err" >&2 2>/dev/null; exit 1; }
needs_desktop() { [ -n "${DISPLAY:-}" ] || { echo "needs the test desktop (DISPLAY is not set)"; exit 77; }; }

wait_until() { # SECONDS CMD...
    local end=$(( $(date +%s%N) + $1 * 1000000000 )); shift
    until "$@" >/dev/null 2>&1; do
        [ "$(date +%s%N)" -lt "$end" ] || return 1
        sleep 0.1
    done
}
first_window() { local w; w=$(xdotool search --all --onlyvisible --pid "$pid" "$@" 2>/dev/null | head -1); [ -n "$w" ] && echo "$w"; }
main_window() { first_window --class '^Orvanta Capturo$'; }
tools_window() { first_window --name '^Record Tools$'; }
stop_bar() { first_window --name '^Stop Record$'; }
no_stop_bar() { ! stop_bar; }
start_program() {
    "$program" >"$tmp/out" 2>"$tmp/err" &
    pid=$!
    wait_until 25 main_window || fail "no main window"
    wait_until 10 sh -c "! xdotool search --all --onlyvisible --pid $pid --name '^About' | grep -q ."
    sleep 0.5
}
enter_recorder_mode() {
    local w; w=$(main_window) || fail "no main window"
    for _ in 1 2 3; do
        xdotool mousemove --window "$w" 38 55 click 1
        wait_until 5 tools_window && break
    done
    tools_window >/dev/null || fail "no Record Tools window after Recorder"
    xdotool mousemove 5 5
}

# command EXPECTED_STATUS OPTION [WORDS]: runs the program with OPTION from "another shell";
# its status must be EXPECTED_STATUS and its one line of output (stdout on success, stderr
# otherwise) must hold WORDS.
command() {
    local want=$1 option=$2 words=${3:-} rc line lines
    timeout 60 "$program" "$option" >"$tmp/cmd.out" 2>"$tmp/cmd.err"
    rc=$?
    # the command was performed just before its answer: the moment it ended
    t_done=$(date +%s.%N)
    if [ "$want" = 0 ]; then lines=$(cat "$tmp/cmd.out"); else lines=$(cat "$tmp/cmd.err"); fi
    line=$(head -1 <<<"$lines")
    echo "[$case_name] $option -> $rc: $line"
    [ "$rc" = "$want" ] || fail "$option ended with $rc, not $want (stdout: $(cat "$tmp/cmd.out"); stderr: $(cat "$tmp/cmd.err"))"
    [ "$(wc -l <<<"$lines")" = 1 ] || fail "$option printed more than one line: $lines"
    [ -z "$words" ] || grep -qF -- "$words" <<<"$line" || fail "$option said \"$line\", not \"$words\""
}
decodes() { ffmpeg -v error -xerror -i "$1" -f null - ; }
duration() { ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 "$1"; }
streams() { ffprobe -v error -show_entries stream=codec_type -of default=nw=1:nk=1 "$1" | sort | tr '\n' ' '; }

case "$case_name" in
help_version_without_display)
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" --help 2>"$tmp/err") || fail "--help ended with $?"
    for option in --help --version --record --pause --stop --snapshot --toggle; do
        grep -q -- "$option" <<<"$out" || fail "--help does not name $option"
    done
    [ ! -s "$tmp/err" ] || fail "--help wrote to stderr"
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" --version 2>"$tmp/err") || fail "--version ended with $?"
    [[ "$out" =~ ^orvanta-capturo\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version printed: $out"
    ;;
unknown_option)
    env -u DISPLAY "$program" --frobnicate >"$tmp/out" 2>"$tmp/err"
    rc=$?
    [ "$rc" = 2 ] || fail "an unknown option ended with $rc, not 2"
    [ "$(head -1 "$tmp/err")" = "orvanta-capturo: unknown option --frobnicate" ] \
        || fail "first line: $(head -1 "$tmp/err")"
    sed -n 2p "$tmp/err" | grep -q '^Usage: orvanta-capturo' || fail "no usage after the error"
    [ ! -s "$tmp/out" ] || fail "wrote to stdout"
    ;;
no_display)
    # A Wayland session without XWayland, one whose XWayland does not answer, and no display
    # at all: one clear line and status 1, not the toolkit's abort.
    for setting in "XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=wayland-77|XWayland (DISPLAY is not set)" \
                   "WAYLAND_DISPLAY=wayland-77 DISPLAY=:177|cannot connect to XWayland on display :177" \
                   "XDG_SESSION_TYPE=x11|no X display (DISPLAY is not set)"; do
        vars=${setting%%|*}; words=${setting#*|}
        env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_SESSION_TYPE -u QT_QPA_PLATFORM $vars \
            timeout 20 "$program" >"$tmp/out" 2>"$tmp/err"
        rc=$?
        [ "$rc" = 1 ] || fail "with $vars the program ended with $rc, not 1"
        [ "$(wc -l <"$tmp/err")" = 1 ] || fail "with $vars: $(cat "$tmp/err")"
        grep -qF -- "$words" "$tmp/err" || fail "with $vars: $(cat "$tmp/err")"
    done
    ;;
wayland_session)
    # A Wayland session's variables (the compositor itself is not needed to see the choice):
    # the program takes the X11 platform by itself and its windows are X11 windows on
    # XWayland's display, here the test desktop; a user's QT_QPA_PLATFORM=xcb works as well.
    needs_desktop
    for platform in "" xcb; do
        env -u QT_QPA_PLATFORM XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=wayland-capturo-test \
            ${platform:+QT_QPA_PLATFORM=$platform} "$program" >"$tmp/out" 2>"$tmp/err" &
        pid=$!
        wait_until 25 main_window || fail "no X11 main window on a Wayland session (QT_QPA_PLATFORM='$platform')"
        timeout 10 "$program" || fail "a second start did not hand over"
        kill -TERM "$pid"; wait "$pid"; pid=
    done
    ;;
no_copy)
    needs_desktop
    command 3 --toggle "not running"
    command 3 --stop "not running"
    ;;
not_in_recorder_mode)
    needs_desktop
    start_program
    command 1 --record "not in recorder mode"
    command 1 --toggle "not in recorder mode"
    command 1 --stop "not in recorder mode"
    command 1 --snapshot "not in recorder mode"
    [ -z "$(ls "$save" 2>/dev/null | grep '^Videoclip')" ] || fail "a recording was made"
    # the channel still shows the window to a plain second start
    timeout 10 "$program" || fail "a second start did not hand over"
    ;;
toggle_record_stop)
    # Record and Stop from another process, with Pause/Resume and a snapshot in between, and
    # every refusal on the way.
    needs_desktop
    start_program
    enter_recorder_mode
    command 1 --stop "nothing is recording"
    command 1 --pause "nothing is recording"
    command 0 --toggle "recording to ${save}Videoclip1.avi"
    t_start=$t_done
    stop_bar >/dev/null || fail "no stop bar once --toggle answered"
    command 1 --record "already running"
    sleep 2
    command 0 --pause "paused"
    t_pause=$t_done
    sleep 2
    command 0 --pause "resumed"
    t_resume=$t_done
    command 0 --snapshot "snapshot saved to ${save}Image/Snapshot1.jpg"
    [ -s "${save}Image/Snapshot1.jpg" ] || fail "no snapshot file"
    sleep 2
    command 0 --toggle "stopped; saved ${save}Videoclip1.avi"
    t_stop=$t_done
    wait_until 10 no_stop_bar || fail "the stop bar stays after --toggle"
    # Stop ends recorder mode: the main window comes back (after its outline animation)
    wait_until 10 main_window || fail "the main window is not back after Stop"
    decodes "${save}Videoclip1.avi" || fail "the file does not decode"
    d=$(duration "${save}Videoclip1.avi")
    # the recorded time with the pause cut out (a pause left in would add 2 s)
    awk -v d="$d" -v a="$t_start" -v p="$t_pause" -v r="$t_resume" -v s="$t_stop" 'BEGIN {
            want = (s - a) - (r - p); exit !(d > want - 1.5 && d < want + 1.5) }' \
        || fail "the file lasts $d s, not the recorded time without the pause"
    [ "$(streams "${save}Videoclip1.avi")" = "audio video " ] || fail "streams: $(streams "${save}Videoclip1.avi")"
    command 1 --stop "not in recorder mode"
    ;;
countdown_stop)
    # --stop during the countdown cancels it; the waiting --record learns that nothing started.
    needs_desktop
    start_program
    enter_recorder_mode
    "$program" --record >"$tmp/rec.out" 2>"$tmp/rec.err" &
    background=$!
    wait_until 10 first_window --name '^Countdown' || sleep 1
    command 0 --stop "countdown cancelled"
    wait "$background"; rc=$?; background=
    [ "$rc" = 1 ] || fail "the cancelled --record ended with $rc, not 1"
    grep -q "did not start" "$tmp/rec.err" || fail "the cancelled --record said: $(cat "$tmp/rec.err")"
    sleep 2
    [ -z "$(ls "$save" 2>/dev/null | grep '^Videoclip')" ] || fail "a file was written"
    no_stop_bar || fail "a recording started"
    ;;
*) fail "unknown case" ;;
esac
echo "[$case_name] ok"
