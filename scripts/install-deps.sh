#!/usr/bin/env bash
# Installs every Debian 12 package that building, testing and running need;
# with --fuzz also clang and its sanitizer and libFuzzer runtime.
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config python3 qt6-base-dev qt6-serialport-dev libqt6serialport6
          libgtest-dev libgmock-dev googletest srecord xvfb xauth clang-format ccache)
# The icons drawn from the SVG, and the checks of the installed tree and the .deb.
packages+=(librsvg2-bin desktop-file-utils appstream lintian dpkg-dev file groff-base
           man-db shared-mime-info libglib2.0-bin)
# Google Benchmark, for the core's microbenchmarks (bench_core).
packages+=(libbenchmark-dev)
if [ "${1:-}" = --fuzz ]; then
    packages+=(clang-14 libclang-rt-14-dev)
fi
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
