#!/usr/bin/env bash
# Builds the benchmarks optimised (Release, in build-bench/), runs them all and
# prints one table of their figures with the goals; the same table, the
# machine it ran on, how the figures are made and the benchmarks' own reports
# go to docs/performance.md.
#
#     scripts/bench.sh [RUNS]
#
# RUNS (default 5) is how often Read Pager and Program Pager are timed on the
# pseudo-terminal; the window's start is timed twice as often. The whole run
# takes about RUNS x 25 s plus six minutes. Figures taken on a busy machine are
# slower than the program is: the load average at the start and at the end is
# recorded with them.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
scripts/install-deps.sh

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# Optimised as distributions build packages, at -O2.
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    "${launcher[@]}" >/dev/null
cmake --build build-bench -j "$(nproc)" \
    --target bench_link_timing bench_ui_stall bench_core bench_soak bench_station halvernp

cpu=$(awk -F': ' '/^model name/ {print $2; exit}' /proc/cpuinfo)
memory=$(awk '/^MemTotal:/ {printf "%d MB", $2 / 1024}' /proc/meminfo)
load=$(cut -d' ' -f1-3 /proc/loadavg)
machine="$(nproc) processors, ${cpu:-unknown CPU}, $memory of memory"
started=$(date -u '+%Y-%m-%d %H:%M UTC')
commit=$(git rev-parse --short HEAD 2>/dev/null || echo unknown)
[ -n "$(git status --porcelain 2>/dev/null)" ] && commit="$commit with uncommitted changes"

out=build-bench/bench-output
mkdir -p "$out"
export QT_QPA_PLATFORM=offscreen
# The reads' backups and the programming log of the runs stay in the build.
export XDG_DATA_HOME="$PWD/build-bench/bench-data-home"
benches=(bench_link_timing bench_ui_stall bench_core bench_soak bench_station)

run() {
    local name=$1
    shift
    echo "== $name" >&2
    # The report goes to the terminal as it comes; the figures are kept.
    "build-bench/$name" "$@" 2>&1 | tee "$out/$name.txt" | { grep -v '^FIGURE' || true; } >&2
}

table() {
    echo "| figure | value | goal | met |"
    echo "| --- | ---: | --- | --- |"
    for b in "${benches[@]}"; do
        awk -F'\t' '$1 == "FIGURE" {
            printf "| %s | %s | %s | %s |\n", $2, $3, ($4 == "-" ? "" : $4), ($5 == "-" ? "" : $5)
        }' "$out/$b.txt"
    done
}

# A benchmark's report without its FIGURE lines and the platform's chatter.
report() {
    grep -v -e '^FIGURE' -e 'propagateSizeHints' -e 'XDG_RUNTIME_DIR' "$out/$1.txt" || true
}

notes() {
    cat <<'NOTES'
## How the figures are made

**Read Pager and Program Pager** (`bench_link_timing`) run through the
program's real serial port (QSerialPort) on a pseudo-terminal; the virtual
pager serves the other end from a thread of the benchmark, paced as a pager on
the cable at 1200 baud: each byte of its answers is 8.33 ms on the line (ten
bits), and it takes 4 ms to program each EEPROM byte written. Each run starts
with a fresh pager. *Wall* is the time the transaction took.

The *protocol floor* is the least time a 1200-baud line allows for the same
exchange. It is worked out from the log of that very run: every byte the
program handed to the port and received, every pause the protocol asked for,
the moment the pager heard each command and put each answer byte on the line,
and its EEPROM programming time. The run is replayed on an ideal program that
costs nothing:

- a pause runs from the moment it begins; the pause after a byte from the
  moment the byte was handed over, so the byte's own 8.33 ms on the line lies
  inside the pause (10 ms or more) and is counted once, not twice;
- an answer byte arrives when the pager put it on the line, counted from the
  moment the pager heard the command, taken as the moment its last byte was
  handed over (a real line delivers it 8.33 ms later, so the floor stays below
  what any pager on a real line allows);
- where the program is still pausing when an answer arrives, the answer's line
  time is under the pause and not counted again; what remains between the end
  of the pauses and an answer byte is its line time or, before a write's
  completion byte, the pager's EEPROM programming time.

So floor = pauses + answer line time not under a pause + EEPROM time not under
a pause; the report of `bench_link_timing` below prints these parts, and the
goal is wall / floor at most 1.01. Opening, closing and purging the port count
as nothing. The report also shows how much later than asked the system let the
program's pauses end: on a busy machine that is most of the difference.

**The window** (`bench_ui_stall`, offscreen platform): the real main window
runs Read Pager and then Program Pager from its Pager menu against the
simulated pager paced at 1200 baud, and Read Pager against a pager that never
answers (5.2 s for the first byte, then the protocol-error box). A 1 ms timer
on the window's thread notes the gaps between its ticks; the longest gap is
the longest stall (goal under 20 ms). The report says when the longest gap
ended, in seconds after the command was given, and how long the command's
own handler ran before the event loop had the thread back (the pending edit
committed, the commands locked, the window disabled): a stall at 0.01 or 0.02 s
is that handler and the repaint of the disabled window that follows it, not
the transfer. Message boxes are answered as soon as they are up. The peak memory is that benchmark's own (VmHWM) after the Read
and the Program (goal under 80 MB). The start is timed on the real `halvernp
--simulate`: from the moment the benchmark starts the process to the moment
its window has been painted for the first time (the program reports it when
`HALVERNP_REPORT_SHOWN` is set, then quits); its peak memory is the process's
maximum resident set (goals under 300 ms and under 80 MB).

**The core** (`bench_core`, Google Benchmark): the mean real time of one Load
Codeplug of a saved file (the whole command, and the parse and checks of the
text alone), one Save Codeplug over an existing file (the whole command with
its .bak and the file written to disk, and the making of the text alone), and
one frequency typed into edtFrequency and left so that its rule runs (a value
the band takes, and one the rule replaces).

**The soak** (`bench_soak`): a thousand Read and Program Pager in a row in
fake time, one in ten spoiled by a fault of the pager; every one must end as
it should, and the process must not grow.

**The station** (`bench_station`): one production station on K = 1, 2, 4 and 8
pseudo-terminals, each with a virtual pager paced at 1200 baud and three
pagers in a row (each swapped for the next in 5 s), programmed through the real
serial port class with one address sequence; pagers per hour from the start
to the last pager programmed, the ratio to K times the single port's rate
(goal 0.97 at K = 8), and the pauses any pager heard shorter than the
protocol asks (goal none).
NOTES
}

status=0
run bench_link_timing "$runs" || status=1
run bench_ui_stall "$((runs * 2))" || status=1
run bench_core --benchmark_color=false || status=1
run bench_soak || status=1
run bench_station || status=1
load="load average (1, 5, 15 minutes) $load at the start, $(cut -d' ' -f1-3 /proc/loadavg) at the end"

{
    echo "# Performance"
    echo
    echo "Measured by \`scripts/bench.sh $runs\` on $started, commit $commit."
    echo
    echo "Machine: $machine; $load."
    echo
    table
    echo
    notes
    echo
    echo "## The benchmarks' reports"
    for b in "${benches[@]}"; do
        echo
        echo "### $b"
        echo
        echo '```'
        report "$b"
        echo '```'
    done
} >docs/performance.md

echo
echo "Machine: $machine; $load"
echo
table
echo
echo "Written to docs/performance.md."
if [ "$status" -ne 0 ]; then
    echo "A benchmark failed: see its report above." >&2
fi
exit "$status"
