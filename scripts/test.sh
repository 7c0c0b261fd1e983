#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and runs every test,
# then builds again, optimised, under AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test once more, and last builds the window's tests under
# ThreadSanitizer and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

if [ "${HALVERNP_SKIP_SANITIZE:-0}" != 1 ]; then
    cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALVERNP_SANITIZE=ON
    cmake --build build-sanitize -j "$jobs"
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
fi

# The window's worker thread under ThreadSanitizer: only the window's tests are
# built and run, in one process.
if [ "${HALVERNP_SKIP_TSAN:-0}" != 1 ]; then
    cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALVERNP_TSAN=ON
    cmake --build build-tsan -j "$jobs" --target halvernp_ui_tests
    build-tsan/halvernp_ui_tests
fi
