#!/usr/bin/env bash
# Builds the window and writes the pictures of the README and the user guide
# to docs/screenshots/ (each option page, the Setup menu, the window during a
# Read Pager of the simulated pager and the message that ends it, the Set
# editor), on a virtual X display so that it runs without a desktop.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build-screenshots -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
cmake --build build-screenshots -j "$(nproc)" --target halvernp
out=docs/screenshots
mkdir -p "$out"
# The read's backup and the settings file stay out of the user's folders.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" \
    xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" build-screenshots/halvernp --simulate \
    --screenshot "$out"
ls -l "$out"
