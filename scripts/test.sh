#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds, and runs every test: the unit tests also under the address
# and undefined-behaviour sanitizers, a short run of the fuzz targets, then all tests (unit, gui,
# e2e) in a private virtual desktop that this script starts and stops, then the Wayland tests in a
# private Wayland desktop, the pointer test again with sway on a private Xvfb (where a recording
# can show that the pointer was left out) and the GlobalShortcuts test on a headless KWin. Exits
# non-zero when anything fails.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/install-deps.sh || exit 1

status=0
echo "== format (clang-format, the tree's .clang-format)"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror || status=1

echo "== build"
BUILD_DIR=build bash scripts/build.sh || exit 1
echo "== package (lintian, AppStream metadata, menu entry, manual page; installing it into a fresh"
echo "   Debian root takes minutes and the archive: bash scripts/test-package.sh)"
bash scripts/package.sh --out build/package || status=1
echo "== build (sanitizers, unit tests)"
BUILD_DIR=build-asan bash scripts/build.sh -DCAPTURO_SANITIZE=ON -DCAPTURO_UNIT_ONLY=ON -DCMAKE_BUILD_TYPE=Debug || exit 1

echo "== unit tests under sanitizers"
(cd build-asan && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
   ctest -L unit --output-on-failure -j2) || status=1

echo "== fuzz targets, about a minute in all (longer runs by hand: scripts/fuzz.sh SECONDS)"
bash scripts/fuzz.sh 15 || status=1

echo "== all tests in a private desktop"
desk=$(mktemp -d /tmp/capturo-desk.XXXXXX)
bash scripts/test-desktop.sh run "$desk" -- \
  bash -c "cd '$root/build' && ctest -LE 'wayland|kde' --output-on-failure --timeout 300" || status=1
rm -rf "$desk"

echo "== Wayland tests in a private Wayland desktop (sway, PipeWire, the ScreenCast portal)"
desk=$(mktemp -d /tmp/capturo-desk.XXXXXX)
TD_SESSION=wayland bash scripts/test-desktop.sh run "$desk" -- \
  bash -c "cd '$root/build' && ctest -L wayland --output-on-failure --timeout 300" || status=1
rm -rf "$desk"

echo "== the pointer left out of a Wayland recording (sway's X11 output: a hardware cursor)"
desk=$(mktemp -d /tmp/capturo-desk.XXXXXX)
TD_SESSION=wayland TD_WAYLAND_OUTPUT=x11 bash scripts/test-desktop.sh run "$desk" -- \
  bash -c "cd '$root/build' && ctest -R '^WaylandRecording\.PointerIsRecordedOnlyWhenAskedFor\$' \
    --no-tests=error --output-on-failure --timeout 300" || status=1
rm -rf "$desk"

echo "== hot keys through KDE's GlobalShortcuts portal on a headless KWin"
CAPTURO_KDE_PORTAL=1 bash scripts/install-deps.sh || exit 1
desk=$(mktemp -d /tmp/capturo-kde.XXXXXX)
bash scripts/kde-shortcuts-session.sh run "$desk" -- \
  bash -c "cd '$root/build' && ctest -L kde --output-on-failure --timeout 300" || status=1
rm -rf "$desk"
exit $status
