#!/usr/bin/env bash
# Builds the Debian package orvanta-capturo_VERSION_ARCH.deb from this tree and checks it
# (lintian, appstreamcli, desktop-file-validate, man).
#   bash scripts/package.sh [--out FOLDER] [--no-check]
# The version is the CMake project's. The program is built in build/ (or $BUILD_DIR), as the
# run and test commands do, installed into a staging root with the rest of the package's
# files, and its run-time dependencies are computed from the binaries (dpkg-shlibdeps).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out=$root
check=1
while [ $# -gt 0 ]; do
  case "$1" in
    --out) out=$(mkdir -p "$2" && cd "$2" && pwd); shift 2 ;;
    --no-check) check=0; shift ;;
    *) echo "usage: bash scripts/package.sh [--out FOLDER] [--no-check]" >&2; exit 2 ;;
  esac
done

BUILD_DIR=${BUILD_DIR:-build}
bash scripts/install-deps.sh
cmake -S . -B "$BUILD_DIR" -G Ninja >/dev/null
cmake --build "$BUILD_DIR" --target orvanta-capturo zHook capturo_manual_page

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD_DIR/CMakeCache.txt")
arch=$(dpkg --print-architecture)
package=orvanta-capturo
[ -n "$version" ] || { echo "package: no project version in $BUILD_DIR/CMakeCache.txt" >&2; exit 1; }
# The changelog's newest entry is this version: the package must not tell another story.
changelog_version=$(sed -n '1s/^[a-z0-9.+-]* (\([^)]*\)).*/\1/p' packaging/changelog)
[ "$changelog_version" = "$version" ] || {
  echo "package: packaging/changelog starts with $changelog_version, the project is $version:" \
       "add an entry for $version" >&2; exit 1; }

work=$(mktemp -d -t capturo-package.XXXXXX)
trap 'rm -rf "$work"' EXIT
stage=$work/stage
DESTDIR=$stage cmake --install "$BUILD_DIR" --prefix /usr >/dev/null
program_dir=$stage/usr/lib/$package
# No debugging symbols in the package; nothing but the program and its module are ELF files.
strip --strip-unneeded --remove-section=.comment --remove-section=.note \
  "$program_dir/orvanta-capturo" "$program_dir/libzHook.so"
doc=$stage/usr/share/doc/$package
install -d "$doc"
install -m 0644 packaging/copyright "$doc/copyright"
gzip -9n <packaging/changelog >"$doc/changelog.gz"
# Files 0644, folders and the program 0755 (the module is loaded, not run).
find "$stage" -type d -exec chmod 0755 {} +
find "$stage" -type f -exec chmod 0644 {} +
chmod 0755 "$program_dir/orvanta-capturo"

# Dependencies: the libraries the binaries link, from the installed packages' shlibs and
# symbols files; then what the program runs without linking it.
mkdir -p "$work/src/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$package" "$package" >"$work/src/debian/control"
shlibs=$(cd "$work/src" && dpkg-shlibdeps -O -e"$program_dir/orvanta-capturo" -e"$program_dir/libzHook.so" 2>"$work/shlibdeps.log" \
         | sed -n 's/^shlibs:Depends=//p') || { cat "$work/shlibdeps.log" >&2; exit 1; }
[ -n "$shlibs" ] || { echo "package: dpkg-shlibdeps found no dependencies" >&2; cat "$work/shlibdeps.log" >&2; exit 1; }
# xdg-utils: xdg-open opens the product page, the recordings and their folder.
depends="$shlibs, xdg-utils"
# The sound server (PulseAudio, or PipeWire's PulseAudio service) for recording sound;
# paplay plays the camera sound of a snapshot. RealtimeKit raises the stream thread's priority
# for a user the kernel would refuse (so a busy machine does not make it miss frames).
recommends="pulseaudio | pipewire-pulse, pulseaudio-utils, rtkit"

installed_size=$(du -sk --apparent-size "$stage" | cut -f1)
install -d "$stage/DEBIAN"
cat >"$stage/DEBIAN/control" <<CONTROL
Package: $package
Version: $version
Architecture: $arch
Maintainer: Orvanta <support@orvanta.com>
Installed-Size: $installed_size
Depends: $depends
Recommends: $recommends
Section: video
Priority: optional
Homepage: https://www.orvanta.com/capturo/
Description: screen recorder with sound, snapshots and a watermark
 Orvanta Capturo records a rectangle of the screen with sound into an AVI, WMV,
 MP4 or MKV file. A frameless Record Tools window marks the area; recordings are
 paused, resumed and stopped from a floating stop bar, the tray icon, global hot
 keys, a schedule or desktop shortcuts (orvanta-capturo --toggle).
 .
 Sound comes from any PulseAudio or PipeWire source, one or two of them mixed.
 JPEG snapshots of the same area and a watermark of text, picture and frame laid
 over the video are included. A still screen costs almost nothing to record, and
 a recording cut short by a crash or a full disk stays playable.
CONTROL
(cd "$stage" && find usr -type f -printf '%P\0' | sort -z | sed -z 's|^|usr/|' | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"

deb=$out/${package}_${version}_${arch}.deb
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "package: $deb"
echo "package: Depends: $depends"

[ "$check" = 1 ] || exit 0
status=0
echo "== lintian"
lintian --fail-on error --display-info "$deb" || status=1
echo "== appstreamcli validate"
appstreamcli validate --no-net "$stage/usr/share/metainfo/"*.metainfo.xml || status=1
echo "== desktop-file-validate"
desktop-file-validate "$stage/usr/share/applications/$package.desktop" || status=1
echo "== man"
man_warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
                 "$stage/usr/share/man/man1/$package.1.gz" 2>&1 >/dev/null)
[ -z "$man_warnings" ] || { echo "$man_warnings"; status=1; }
exit $status
