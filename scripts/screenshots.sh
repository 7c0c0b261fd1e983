#!/usr/bin/env bash
# Builds the window and writes a picture of each option page and of the Set
# editor to docs/screenshots/ (address-page.png, standard-page.png,
# set-editor.png), on a virtual X display so that it runs without a desktop.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target halvernp
out=docs/screenshots
mkdir -p "$out"
xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" build/halvernp --simulate --screenshot "$out"
ls -l "$out"
