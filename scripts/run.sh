#!/usr/bin/env bash
# Installs what is missing, builds and starts the program on the current X display.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ]; then
  echo "orvanta-capturo: no X display (DISPLAY is not set); start it from an X11 desktop session" >&2
  exit 1
fi
bash scripts/build.sh
exec "${BUILD_DIR:-build}/src/app/orvanta-capturo"
