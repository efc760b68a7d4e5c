#!/usr/bin/env bash
# `cmake --install` of a build tree into a private staging folder: the program in a folder of
# its own with a link in bin/, the menu entry, the icons, the manual page and the AppStream
# metadata, with the project's version in each place that names one.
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
for size in 16 22 24 32 48 64 128 256; do
    png=$root/share/icons/hicolor/${size}x$size/apps/orvanta-capturo.png
    [ "$(python3 -c 'import struct, sys; d = open(sys.argv[1], "rb").read(24)
print(*struct.unpack(">II", d[16:24]) if d[:8] == b"\x89PNG\r\n\x1a\n" else "-")' "$png" 2>/dev/null)" = "$size $size" ] \
        || fail "no $size px PNG icon"
done
desktop-file-validate "$desktop" || fail "desktop-file-validate refuses the menu entry"
version=$("$root/bin/orvanta-capturo" --version) || fail "--version of the installed program"
version=${version#orvanta-capturo }
metainfo=$root/share/metainfo/com.orvanta.capturo.metainfo.xml
[ -f "$metainfo" ] || fail "no AppStream metadata"
grep -q "<release version=\"$version\" date=\"[0-9-]*\"" "$metainfo" || fail "the AppStream release is not $version"
grep -q '<launchable type="desktop-id">orvanta-capturo.desktop</launchable>' "$metainfo" || fail "no launchable"
appstreamcli validate --no-net "$metainfo" >"$stage/validate.log" 2>&1 || { cat "$stage/validate.log"; fail "appstreamcli refuses the metadata"; }
man=$root/share/man/man1/orvanta-capturo.1.gz
gzip -t "$man" 2>/dev/null || fail "no compressed manual page"
zcat "$man" | grep -q "^\.TH ORVANTA-CAPTURO 1 .*Orvanta Capturo $version" || fail "the manual page does not carry $version"
for option in record pause stop snapshot toggle help version; do
    zcat "$man" | grep -qF -- "\\-\\-$option" || fail "the manual page lacks --$option"
done
echo "install layout passed"
