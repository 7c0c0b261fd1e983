#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and runs every test,
# then builds again, optimised, under AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test once more, then builds the window's tests under
# ThreadSanitizer and runs them, and last builds the fuzz targets with clang
# and runs each for 20 seconds (HALVERNP_SKIP_FUZZ=1 leaves that out).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
# ccache keeps a run on a machine that built the same sources before short,
# wherever the checkout is (paths below it are compared relative to it).
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug "${launcher[@]}"
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

if [ "${HALVERNP_SKIP_SANITIZE:-0}" != 1 ]; then
    cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALVERNP_SANITIZE=ON \
        "${launcher[@]}"
    cmake --build build-sanitize -j "$jobs"
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
fi

# The window's worker thread under ThreadSanitizer: only the window's tests are
# built and run, in one process.
if [ "${HALVERNP_SKIP_TSAN:-0}" != 1 ]; then
    cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALVERNP_TSAN=ON \
        "${launcher[@]}"
    cmake --build build-tsan -j "$jobs" --target halvernp_ui_tests
    # Backups and the programming log go to the build's own data folder.
    XDG_DATA_HOME="$PWD/build-tsan/test-data-home" build-tsan/halvernp_ui_tests
fi

# Each fuzz target for a short while from its seed corpus: a crash, hang, leak
# or sanitizer report fails the run.
if [ "${HALVERNP_SKIP_FUZZ:-0}" != 1 ]; then
    scripts/fuzz.sh --time 20
fi
