#!/usr/bin/env bash
# The files the Windows build saves are byte for byte the Linux build's: each
# case of the table is saved by both command lines and compared.
#   windows-saves.sh WINDOWS_CLI LINUX_CLI TABLE   (WINEPREFIX set up by windows.sh)
# A table line: a name, the case it starts from ("-" for the start-up
# codeplug) and the NAME=VALUE assignments. '#' starts a comment.
set -euo pipefail
windows_cli="$1"
linux_cli="$2"
table="$3"
work="$(dirname "$windows_cli")/saves"
rm -rf "$work"
mkdir -p "$work/windows" "$work/linux"

cases=0
while read -r name from assignments; do
    [ -z "$name" ] || [[ "$name" == \#* ]] && continue
    read -r -a values <<<"$assignments"
    source_args=()
    [ "$from" != "-" ] && source_args=(--from "$from.dat")
    # Both builds must end alike (a value a rule replaced gives status 1) and
    # save the same bytes.
    linux_status=0
    (cd "$work/linux" && "$linux_cli" save "${source_args[@]}" -o "$name.dat" "${values[@]}" \
        >/dev/null 2>&1) || linux_status=$?
    windows_status=0
    (cd "$work/windows" && timeout 120 wine "$windows_cli" save "${source_args[@]}" -o "$name.dat" \
        "${values[@]}" >/dev/null 2>&1) || windows_status=$?
    [ "$windows_status" = "$linux_status" ] \
        || { echo "windows-saves: $name: status $windows_status on Windows, $linux_status on Linux" >&2; exit 1; }
    [ -f "$work/linux/$name.dat" ] || { echo "windows-saves: $name: nothing was saved" >&2; exit 1; }
    cmp "$work/windows/$name.dat" "$work/linux/$name.dat" \
        || { echo "windows-saves: $name: the two builds saved different files" >&2; exit 1; }
    cases=$((cases + 1))
done <"$table"
echo "windows-saves: $cases saves byte for byte alike" >&2
