#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing the program needs.
# The one list of packages for the project: the build, the run and the test commands all call this.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build pkg-config clang-format ccache
  qt6-base-dev libgl-dev
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev
  libpulse-dev
  # BGRx to 4:2:0 with hand-tuned SIMD paths (the frame conversion)
  libyuv-dev
  zlib1g-dev
  libxcb1-dev libxcb-shm0-dev libxcb-xfixes0-dev libxcb-randr0-dev libxcb-record0-dev libxcb-xtest0-dev
  libxcb-xkb-dev libxcb-damage0-dev
  libpipewire-0.3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # test: a throw-away certificate for the local HTTPS server of the update-check tests
  openssl
  # fuzz targets (libFuzzer)
  clang
  # run
  qt6-qpa-plugins fonts-dejavu-core xdg-utils
  # test desktop
  xvfb x11-utils x11-xserver-utils xdotool openbox trayer pulseaudio pulseaudio-utils dbus python3 ffmpeg procps
  desktop-file-utils
  # package: the .deb, its checks, the icons' PNG sizes, and a fresh Debian root to install it in
  dpkg-dev lintian appstream man-db librsvg2-bin mmdebstrap
  # Wayland test desktop: headless sway with XWayland, PipeWire, the ScreenCast portal, a GTK window
  sway xwayland pipewire wireplumber xdg-desktop-portal python3-gi python3-gi-cairo gir1.2-gtk-3.0
  # ... and what Debian's xdg-desktop-portal-wlr is rebuilt from (scripts/wayland/build-xdpw.sh)
  meson libwayland-dev wayland-protocols libgbm-dev libdrm-dev libinih-dev
  # bench: the Wayland peers of capturo-bench --wayland (wlroots screencopy; GStreamer reading the
  # portal's PipeWire stream, encoding with x264 or FFmpeg's own encoders)
  wf-recorder gstreamer1.0-tools gstreamer1.0-pipewire gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  gstreamer1.0-plugins-ugly gstreamer1.0-libav
)

# KDE's desktop for the test of hot keys through the GlobalShortcuts portal (headless KWin with
# XWayland, KDE's portal backend, the fake-input protocol's description): about 140 packages,
# so only when asked: CAPTURO_KDE_PORTAL=1 (scripts/kde-shortcuts-session.sh).
if [ "${CAPTURO_KDE_PORTAL:-0}" = 1 ]; then
  PACKAGES+=(kwin-wayland xwayland xdg-desktop-portal xdg-desktop-portal-kde plasma-wayland-protocols
             libwayland-dev)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# libsystemd-dev only in the version of the installed libsystemd0, so systemd is not upgraded
dpkg-query -W -f='${Status}' libsystemd-dev 2>/dev/null | grep -q "install ok installed" ||
  missing+=("libsystemd-dev=$(dpkg-query -W -f='${Version}' libsystemd0)")
if [ ${#missing[@]} -eq 0 ]; then
  exec bash "$(dirname "$0")/wayland/build-xdpw.sh"
fi

SUDO=
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
echo "install-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
# Another install may hold the package lock (a second build beside this one): wait for it.
lock=(-o DPkg::Lock::Timeout=900)
$SUDO apt-get "${lock[@]}" update -qq
$SUDO apt-get "${lock[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
exec bash "$(dirname "$0")/wayland/build-xdpw.sh"
