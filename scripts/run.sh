#!/usr/bin/env bash
# Builds halvernp and starts it. With the desktop window built, the window
# starts attached to the virtual pager; until then the command-line tool shows
# its work on the start-up codeplug.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
if [ -x build/halvernp ]; then
    exec build/halvernp --simulated "$@"
fi
out=$(mktemp -d)
build/halvernp-cli save -o "$out/startup.dat"
echo "Start-up codeplug written to $out/startup.dat:"
if command -v srec_info >/dev/null; then srec_info "$out/startup.dat" 2>/dev/null || true; fi
if build/halvernp-cli help 2>&1 | grep -q ' show '; then build/halvernp-cli show "$out/startup.dat"; fi
