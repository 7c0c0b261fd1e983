#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer and runs them.
#
#   scripts/fuzz.sh                    every target for 20 s from its seed corpus
#   scripts/fuzz.sh --time S           every target for S seconds
#   scripts/fuzz.sh --runs N [TARGET]  TARGET (default: every one) for N executions
#
# Inputs a run discovers go to build-fuzz/corpus/<target>/ (the seeds in
# fuzz/corpus/ stay as committed); a crash, hang, leak or sanitizer report
# stops the script with the input in build-fuzz/findings/<target>/. Keep it
# as tests/data/fuzz-regressions/<target>/ once the fault is fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --fuzz

seconds=20
runs=""
only=""
while [ $# -gt 0 ]; do
    case "$1" in
        --time) seconds="$2"; shift 2 ;;
        --runs) runs="$2"; shift 2 ;;
        *) only="$1"; shift ;;
    esac
done

build=build-fuzz
# ccache, as in scripts/test.sh, for a checkout anywhere.
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALVERNP_FUZZ=ON \
    -DHALVERNP_GUI=OFF -DCMAKE_CXX_COMPILER=clang++-14 "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzzers

targets=()
for f in fuzz/fuzz_*.cpp; do
    name=$(basename "$f" .cpp)
    name=${name#fuzz_}
    if [ -z "$only" ] || [ "$only" = "$name" ]; then
        targets+=("$name")
    fi
done
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz target $only" >&2; exit 2; }

export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for name in "${targets[@]}"; do
    corpus="$build/corpus/$name"
    findings="$build/findings/$name"
    mkdir -p "$corpus" "$findings"
    limit=(-max_total_time="$seconds")
    [ -n "$runs" ] && limit=(-runs="$runs")
    echo "== $name"
    "$build/fuzz_$name" "${limit[@]}" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
        -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "fuzz/corpus/$name"
done
