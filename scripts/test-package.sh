#!/usr/bin/env bash
# The Debian package as a user meets it: built by scripts/package.sh (lintian, appstreamcli,
# desktop-file-validate and man check it), installed with `apt-get install ./PACKAGE.deb`
# into a fresh minimal Debian 12 root made by mmdebstrap from this machine's package archive
# (every dependency must come in), run there without a display (--version, --help), then on a
# private test desktop: the installed program starts, F9 records 5 s with sound, F11 stops
# (so libzHook.so was found beside the program) and the file decodes; finally
# `apt-get remove` must leave nothing of the program behind but the user's own files.
#   bash scripts/test-package.sh [PACKAGE.deb]
# Needs root (mmdebstrap's root mode, bind mounts). Packages already in this machine's apt
# cache, or downloaded by an earlier run (kept in ~/.cache/orvanta-capturo), are lent to the
# new root, so only what is missing there is downloaded.
set -uo pipefail
cd "$(dirname "$0")/.."
root_dir=$(pwd)
[ "$(id -u)" = 0 ] || { echo "test-package: needs root" >&2; exit 77; }
bash scripts/install-deps.sh || exit 1

work=$(mktemp -d /tmp/capturo-pkgtest.XXXXXX)
chroot_dir=$work/root
desk=$work/desk
mounts=()
desktop_up=0
prog_pid=
cleanup() {
    [ -n "$prog_pid" ] && kill -KILL "$prog_pid" 2>/dev/null
    local i
    for (( i=${#mounts[@]}-1; i>=0; i-- )); do umount -l "${mounts[$i]}" 2>/dev/null; done
    [ "$desktop_up" = 1 ] && bash scripts/test-desktop.sh stop "$desk" >/dev/null 2>&1
    # never follow a mount that is still there into the machine's own folders
    if ! grep -q " $work/" /proc/mounts; then rm -rf "$work"; else echo "test-package: left $work (still mounted)" >&2; fi
}
trap cleanup EXIT
fail() { echo "FAIL [package]: $*" >&2; [ -f "$work/prog.err" ] && sed 's/^/  program: /' "$work/prog.err" >&2; exit 1; }
step() { echo "== $* ($(date +%T))"; }
bind() { # SOURCE TARGET-INSIDE-THE-ROOT
    mkdir -p "$chroot_dir$2"
    mount --bind "$1" "$chroot_dir$2" && mounts+=("$chroot_dir$2")
}
in_root() { chroot "$chroot_dir" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }
# Packages downloaded by an earlier run are kept here and lent to the next root as well.
deb_cache=${XDG_CACHE_HOME:-$HOME/.cache}/orvanta-capturo/package-test-debs
lend_apt_cache() {
    local from
    for from in /var/cache/apt/archives "$deb_cache"; do
        cp -al "$from"/*.deb "$chroot_dir/var/cache/apt/archives/" 2>/dev/null \
            || cp -n "$from"/*.deb "$chroot_dir/var/cache/apt/archives/" 2>/dev/null || true
    done
}
keep_downloads() {
    mkdir -p "$deb_cache"
    find "$chroot_dir/var/cache/apt/archives" -maxdepth 1 -name '*.deb' -links 1 \
        -exec cp -n {} "$deb_cache/" \; 2>/dev/null || true
}
wait_until() { # SECONDS CMD...
    local end=$(( $(date +%s%N) + $1 * 1000000000 )); shift
    until "$@" >/dev/null 2>&1; do
        [ "$(date +%s%N)" -lt "$end" ] || return 1
        sleep 0.2
    done
}

deb=${1:-}
if [ -z "$deb" ]; then
    step "package"
    bash scripts/package.sh --out "$work" || fail "scripts/package.sh failed"
    deb=$(ls "$work"/orvanta-capturo_*.deb)
fi
deb=$(readlink -f "$deb")
version=$(dpkg-deb -f "$deb" Version)

step "a fresh minimal Debian 12 root"
sources=/etc/apt/sources.list.d/debian.sources
[ -f "$sources" ] || sources=/etc/apt/sources.list
# The package lists stay, so apt-get in the root knows the archive as a user's system does.
mmdebstrap --quiet --variant=minbase --mode=root --skip=cleanup/apt/lists \
    --setup-hook='mkdir -p "$1/var/cache/apt/archives" && cp -al /var/cache/apt/archives/*.deb "$1/var/cache/apt/archives/" 2>/dev/null || true' \
    bookworm "$chroot_dir" "$sources" >"$work/mmdebstrap.log" 2>&1 \
    || { cat "$work/mmdebstrap.log" >&2; fail "mmdebstrap failed"; }
[ ! -e "$chroot_dir/usr/bin/orvanta-capturo" ] || fail "the new root already has the program"
bind /proc /proc; bind /dev /dev; bind /sys /sys
cp /etc/resolv.conf "$chroot_dir/etc/resolv.conf"

step "apt-get install ./$(basename "$deb")"
cp "$deb" "$chroot_dir/tmp/"
lend_apt_cache
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "/tmp/$(basename "$deb")" \
    >"$work/apt-install.log" 2>&1 || { tail -30 "$work/apt-install.log" >&2; fail "apt-get install failed"; }
grep -E '^(Need to get|[0-9]+ upgraded)' "$work/apt-install.log"
keep_downloads
in_root dpkg -L orvanta-capturo >"$work/files" || fail "dpkg -L"
[ "$(in_root orvanta-capturo --version)" = "orvanta-capturo $version" ] \
    || fail "--version in the root: $(in_root orvanta-capturo --version 2>&1)"
in_root orvanta-capturo --help | grep -q -- --toggle || fail "--help in the root"
in_root orvanta-capturo --bogus >/dev/null 2>&1; [ $? = 2 ] || fail "an unknown option did not end with 2"
in_root sh -c 'ldd /usr/lib/orvanta-capturo/orvanta-capturo /usr/lib/orvanta-capturo/libzHook.so /usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqxcb.so' \
    | grep 'not found' && fail "a library is missing in the root"
for f in /usr/share/man/man1/orvanta-capturo.1.gz /usr/share/metainfo/com.orvanta.capturo.metainfo.xml \
         /usr/share/applications/orvanta-capturo.desktop /usr/share/icons/hicolor/48x48/apps/orvanta-capturo.png \
         /usr/share/doc/orvanta-capturo/copyright /usr/lib/orvanta-capturo/Camera.wav; do
    [ -f "$chroot_dir$f" ] || fail "$f is not installed"
done

step "the installed program on a test desktop"
bash scripts/test-desktop.sh start "$desk" >/dev/null || fail "no test desktop"
desktop_up=1
# shellcheck disable=SC1091
. "$desk/session.env"
# The root sees the desktop's X socket and sound server at the same paths.
bind /tmp/.X11-unix /tmp/.X11-unix
pulse_dir=$(dirname "${PULSE_SERVER#unix:}")
bind "$pulse_dir" "$pulse_dir"
user_home=/root/home
mkdir -p "$chroot_dir$user_home" "$chroot_dir/run/capturo" && chmod 700 "$chroot_dir/run/capturo"
chroot "$chroot_dir" env -i PATH=/usr/bin:/bin HOME=$user_home LANG=C.UTF-8 DISPLAY="$DISPLAY" \
    PULSE_SERVER="$PULSE_SERVER" PULSE_COOKIE="$PULSE_COOKIE" XDG_RUNTIME_DIR=/run/capturo \
    orvanta-capturo >"$work/prog.out" 2>"$work/prog.err" &
prog_pid=$!
window() { xdotool search --all --onlyvisible --pid "$prog_pid" "$@" 2>/dev/null | head -1; }
main_window() { [ -n "$(window --class '^Orvanta Capturo$')" ]; }
tools_window() { [ -n "$(window --name '^Record Tools$')" ]; }
stop_bar() { [ -n "$(window --name '^Stop Record$')" ]; }
wait_until 40 main_window || fail "the installed program shows no main window"
wait_until 10 sh -c "! xdotool search --all --onlyvisible --pid $prog_pid --name '^About' | grep -q ."
sleep 1
for _ in 1 2 3; do
    xdotool mousemove --window "$(window --class '^Orvanta Capturo$')" 38 55 click 1
    wait_until 5 tools_window && break
done
tools_window || fail "no Record Tools window after Recorder"
xdotool mousemove 5 5
sleep 1
xdotool key F9
save=$chroot_dir$user_home/Documents/Orvanta/Capturo
wait_until 20 sh -c "ls '$save' | grep -q '^Videoclip1.avi$'" || fail "F9 started no recording (no libzHook.so?)"
wait_until 10 stop_bar || fail "no stop bar"
sleep 5
xdotool key F11
wait_until 20 main_window || fail "F11 did not stop the recording"
file=$save/Videoclip1.avi
ffmpeg -v error -xerror -i "$file" -f null - || fail "the recording does not decode"
streams=$(ffprobe -v error -show_entries stream=codec_type -of default=nw=1:nk=1 "$file" | sort | tr '\n' ' ')
[ "$streams" = "audio video " ] || fail "the recording holds: $streams"
d=$(ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 "$file")
awk -v d="$d" 'BEGIN { exit !(d > 4 && d < 8) }' || fail "the recording lasts $d s, not about 5"
echo "recorded $d s with sound: ok"
kill -TERM "$prog_pid"; wait "$prog_pid" 2>/dev/null; prog_pid=
grep -q 'no hot keys' "$work/prog.err" && fail "the program found no libzHook.so"

step "apt-get remove"
in_root env DEBIAN_FRONTEND=noninteractive apt-get remove -y -q orvanta-capturo >"$work/apt-remove.log" 2>&1 \
    || { cat "$work/apt-remove.log" >&2; fail "apt-get remove failed"; }
left=()
while read -r path; do
    [ "$path" = /. ] && continue
    if [ -L "$chroot_dir$path" ] || [ -f "$chroot_dir$path" ]; then left+=("$path")
    elif [ -d "$chroot_dir$path" ] && [[ "$path" == *orvanta* ]]; then left+=("$path/"); fi
done <"$work/files"
# Anything else named after the program, outside the user's home and the temporary folder.
while read -r path; do left+=("${path#"$chroot_dir"}"); done < <(
    find "$chroot_dir" -xdev \( -path "$chroot_dir$user_home" -o -path "$chroot_dir/tmp" -o -path "$chroot_dir/run/capturo" \) -prune \
        -o -iname '*orvanta*' -print)
[ ${#left[@]} = 0 ] || fail "left behind after apt-get remove: ${left[*]}"
status=$(in_root dpkg-query -W -f='${db:Status-Status}' orvanta-capturo 2>/dev/null)
[ -z "$status" ] || [ "$status" = not-installed ] || fail "dpkg keeps the package as $status"
echo "package test passed"
