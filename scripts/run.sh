#!/usr/bin/env bash
# Builds halvernp and opens its window on the simulated pager (F3 reads it).
# Without a display the command-line tool shows its work instead: a virtual
# pager on a pseudo-terminal, Read Pager from it, and the two option pages of
# what was read.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target halvernp-cli halvernp
if [ -x build/halvernp ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
    exec build/halvernp --simulate "$@"
fi

cli=build/halvernp-cli
work=$(mktemp -d)
"$cli" simulate --serial QKAPABA123 >"$work/sim.out" 2>"$work/sim.err" &
sim=$!
trap 'kill -TERM $sim 2>/dev/null || true; wait $sim 2>/dev/null || true' EXIT
for _ in $(seq 50); do
    [ -s "$work/sim.out" ] && break
    sleep 0.1
done
port=$(head -n 1 "$work/sim.out")
echo "No display for the window; the command-line tool instead."
echo "Virtual pager on $port; reading it at 1200 baud..."
"$cli" read --port "$port" -o "$work/pager.dat"
echo "Codeplug saved to $work/pager.dat"
"$cli" show "$work/pager.dat"
