#!/usr/bin/env bash
# Draws the program's PNG icons (the sizes desktops look for in the hicolor theme) from
# resources/orvanta-capturo.svg into resources/icons/SIZE/. Run after changing the SVG.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v rsvg-convert >/dev/null || bash scripts/install-deps.sh
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "resources/icons/$size"
  rsvg-convert -w "$size" -h "$size" resources/orvanta-capturo.svg -o "resources/icons/$size/orvanta-capturo.png"
done
