#!/usr/bin/env bash
# Installs the setup silently into a fresh Wine prefix, runs the installed
# programs (with nothing but the installed folder to find their DLLs in),
# checks the Start menu entry and the "Open with" registration of .dat files,
# uninstalls silently and checks that nothing of it is left.
#   windows-setup-test.sh SETUP.exe
set -euo pipefail
setup="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
version="$(basename "$setup" | sed 's/^halvernp-\(.*\)-win64-setup\.exe$/\1/')"
export WINEPREFIX="$(dirname "$setup")/wine-setup"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset WINEPATH

fail() {
    echo "windows-setup-test: $*" >&2
    exit 1
}

wineserver -k >/dev/null 2>&1 || true
rm -rf "$WINEPREFIX"
xvfb-run -a wineboot -i >/dev/null 2>&1
wineserver -w

drive_c="$WINEPREFIX/drive_c"
installed="$drive_c/Program Files/halvernp"
menu="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/halvernp"

timeout 300 wine "$setup" /S >/dev/null 2>&1 || fail "the silent install failed"
wineserver -w
[ -f "$installed/halvernp.exe" ] && [ -f "$installed/halvernp-cli.exe" ] \
    || fail "the programs are not in Program Files"
[ -f "$menu/halvernp.lnk" ] || fail "no Start menu entry"
wine reg query 'HKLM\Software\Classes\.dat\OpenWithProgids' /v halvernp.codeplug >/dev/null 2>&1 \
    || fail "halvernp is not offered for .dat files"

cli_version="$(cd "$installed" && timeout 60 wine ./halvernp-cli.exe --version 2>/dev/null | tr -d "\r" || true)"
[[ "$cli_version" == *"$version"* ]] || fail "halvernp-cli.exe --version said: $cli_version"
help="$(cd "$installed" && timeout 60 xvfb-run -a wine ./halvernp.exe --help 2>/dev/null | tr -d "\r" || true)"
[[ "$help" == *"FILE.dat"* ]] || fail "halvernp.exe --help said: $help"

timeout 300 wine "$installed/uninstall.exe" /S >/dev/null 2>&1 || fail "the silent uninstall failed"
wineserver -w
if [ -e "$installed" ]; then
    find "$installed" >&2
    fail "the uninstall left files in Program Files"
fi
[ ! -e "$menu" ] || fail "the uninstall left the Start menu entry"
wine reg query 'HKLM\Software\Classes\.dat\OpenWithProgids' /v halvernp.codeplug >/dev/null 2>&1 \
    && fail "the uninstall left the .dat registration"
echo "windows-setup-test: installed, ran --version and --help, uninstalled without a trace" >&2
