#!/usr/bin/env bash
# Builds the ScreenCast backend of the Wayland test desktop: Debian's own xdg-desktop-portal-wlr
# source package with xdpw-shm-only.patch. The packaged 0.7.0 refuses to start a cast when the
# compositor offers no DMA-BUF format, which is always so without a GPU; the patch lets it share
# shared-memory buffers alone. The build is cached: later runs only check that it is there.
# Prints nothing on success; the path of the binary comes from xdpw-path.sh.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=xdpw-path.sh
. "$here/xdpw-path.sh"
[ -x "$XDPW" ] && exit 0

src=$XDPW_CACHE/src
rm -rf "$src" && mkdir -p "$src/lists/partial"
cd "$src"
# A private deb-src list: the machine's apt sources stay as they are.
printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' >deb-src.sources
o=(-o "Dir::Etc::sourcelist=$src/deb-src.sources" -o Dir::Etc::sourceparts=- -o "Dir::State::Lists=$src/lists")
apt-get "${o[@]}" update -qq >/dev/null
apt-get "${o[@]}" source --download-only xdg-desktop-portal-wlr >/dev/null
mkdir tree
tar -xf xdg-desktop-portal-wlr_*.orig.tar.* -C tree --strip-components=1
cd tree
patch -p1 <"$here/xdpw-shm-only.patch" >/dev/null
meson setup build -Dman-pages=disabled -Dsystemd=disabled >/dev/null
ninja -C build >/dev/null
mkdir -p "$(dirname "$XDPW")"
cp build/xdg-desktop-portal-wlr "$XDPW.tmp" && mv "$XDPW.tmp" "$XDPW"
cd / && rm -rf "$src"
