#!/usr/bin/env bash
# `cmake --install` of a build tree into a private staging folder: the program in a folder of
# its own with a link in bin/, the menu entry and the icon.
#   AppInstallTest.sh BUILD_DIR
set -u
build=${1:?build dir}
stage=$(mktemp -d -t capturo-install.XXXXXX)
trap 'rm -rf "$stage"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR=$stage cmake --install "$build" --prefix /usr >"$stage.log" 2>&1 || { cat "$stage.log"; rm -f "$stage.log"; fail "install failed"; }
rm -f "$stage.log"
root=$stage/usr
[ -x "$root/lib/orvanta-capturo/orvanta-capturo" ] || fail "no program in lib/orvanta-capturo"
[ -f "$root/lib/orvanta-capturo/libzHook.so" ] || fail "no keyboard-hook module libzHook.so beside the program"
[ -L "$root/bin/orvanta-capturo" ] || fail "bin/orvanta-capturo is not a link"
[ "$(readlink -f "$root/bin/orvanta-capturo")" = "$(readlink -f "$root/lib/orvanta-capturo/orvanta-capturo")" ] \
    || fail "bin/orvanta-capturo does not lead to the program"
desktop=$root/share/applications/orvanta-capturo.desktop
[ -f "$desktop" ] || fail "no menu entry"
grep -qx 'Exec=orvanta-capturo' "$desktop" && grep -qx 'Name=Orvanta Capturo' "$desktop" \
    && grep -qx 'Icon=orvanta-capturo' "$desktop" || fail "menu entry lacks Exec/Name/Icon"
[ -f "$root/share/icons/hicolor/scalable/apps/orvanta-capturo.svg" ] || fail "no icon"
echo "install layout passed"
