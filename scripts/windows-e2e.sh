#!/usr/bin/env bash
# The Windows command line through the Win32 serial calls against the Linux
# virtual pager: Wine maps COM5 to the pager's pseudo-terminal, and the read
# and the programming of halvernp-cli.exe must give what the Linux build
# gives with a pager of the same make: the same codeplug file from a read,
# the same EEPROM after programming the same file.
#   windows-e2e.sh BUILD LINUX_CLI   (WINEPREFIX set up by windows.sh)
set -euo pipefail
build="$1"
linux_cli="$2"
work="$build/e2e"
rm -rf "$work"
mkdir -p "$work"

fail() {
    echo "windows-e2e: $*" >&2
    exit 1
}

pager_pid=""
pager_pts=""
# A virtual pager on a pseudo-terminal that keeps its EEPROM in $1 when it stops.
start_pager() {
    local name="$1"
    "$linux_cli" simulate --dump "$work/$name-eeprom.dat" >"$work/$name.pts" 2>"$work/$name.log" &
    pager_pid=$!
    for _ in $(seq 100); do
        pager_pts="$(head -n1 "$work/$name.pts" 2>/dev/null || true)"
        [ -n "$pager_pts" ] && return 0
        sleep 0.1
    done
    fail "the virtual pager did not start: $(cat "$work/$name.log")"
}
stop_pager() {
    kill -INT "$pager_pid"
    wait "$pager_pid" || fail "the virtual pager failed: $(cat "$work"/*.log)"
}
trap '[ -n "$pager_pid" ] && kill "$pager_pid" 2>/dev/null || true' EXIT

# COM5 of the Wine prefix becomes the pager's pseudo-terminal; Wine reads the
# map when it starts.
map_com5() {
    wine reg add 'HKLM\Software\Wine\Ports' /v COM5 /t REG_SZ /d "$1" /f >/dev/null 2>&1
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w
    # A server of our own, quiet when it is killed for the next mapping.
    wineserver -p10 >/dev/null 2>&1
}

# Wine's server has just been started for the new map: on a busy machine the
# first identification may miss the pager's echo, so each command may retry
# twice, as a technician presses Retry in the protocol-error box.
windows_cli() {
    (cd "$work" && timeout 600 wine "$build/halvernp-cli.exe" "$@" --retries 2)
}

# --- read ---------------------------------------------------------------------
start_pager win-read
map_com5 "$pager_pts"
windows_cli read --port COM5 -o win-read.dat >"$work/win-read.out" \
    || fail "the Windows read through COM5 failed: $(cat "$work/win-read.out")"
stop_pager
start_pager linux-read
(cd "$work" && "$linux_cli" read --port "$pager_pts" -o linux-read.dat >"$work/linux-read.out")
stop_pager
cmp "$work/win-read.dat" "$work/linux-read.dat" \
    || fail "the Windows read differs from the Linux read"
echo "windows-e2e: the read through COM5 gives the Linux read's codeplug file" >&2

# --- program ------------------------------------------------------------------
# The codeplug read, with new addresses and another frequency.
(cd "$work" && "$linux_cli" save --from linux-read.dat -o program.dat \
    edtCodeA=1234568 edtCodeB=2000000 edtFrequency=929.5 >/dev/null)
start_pager win-program
map_com5 "$pager_pts"
windows_cli program --port COM5 program.dat >"$work/win-program.out" \
    || fail "the Windows program through COM5 failed: $(cat "$work/win-program.out")"
stop_pager
start_pager linux-program
(cd "$work" && "$linux_cli" program --port "$pager_pts" program.dat >"$work/linux-program.out")
stop_pager
cmp "$work/win-program-eeprom.dat" "$work/linux-program-eeprom.dat" \
    || fail "the pager programmed by Windows differs from the one programmed by Linux"
cmp -s "$work/win-program-eeprom.dat" "$work/win-read-eeprom.dat" \
    && fail "programming through COM5 left the pager as it was"
echo "windows-e2e: programming through COM5 leaves the pager as the Linux build does" >&2
