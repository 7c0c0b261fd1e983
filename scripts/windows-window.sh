#!/usr/bin/env bash
# The window under Wine on a virtual X display: it starts with its caption,
# reads the simulated pager with F3 and saves the codeplug with F7; the
# picture of it with the read's closing message goes to PICTURE.
#   windows-window.sh BUILD PICTURE.png   (WINEPREFIX set up by windows.sh)
set -euo pipefail
build="$(cd "$1" && pwd)"
picture="$2"
work="$build/window"
rm -rf "$work"
mkdir -p "$work/screen"
export build work picture
# The window needs a Wine desktop started on the virtual display, not one a
# program without a display started before.
wineserver -k >/dev/null 2>&1 || true
wineserver -w

xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96 -fbdir $work/screen" bash -c '
set -euo pipefail
fail() { echo "windows-window: $*" >&2; wineserver -k >/dev/null 2>&1 || true; exit 1; }
windows() { xdotool search --onlyvisible --name "$1" 2>/dev/null | wc -l; }
# Waits up to $2 seconds for at least $3 visible windows named like $1.
wait_for() {
    for _ in $(seq $(($2 * 5))); do
        [ "$(windows "$1")" -ge "$3" ] && return 0
        sleep 0.2
    done
    return 1
}
wineserver -p10 >/dev/null 2>&1
(cd "$work" && wine "$build/halvernp.exe" --simulate >"$work/window.log" 2>&1) &
wait_for "Quillon-Halvern" 120 1 || fail "the window did not come up"
main=$(xdotool search --onlyvisible --name "Quillon-Halvern" | head -n1)
echo "windows-window: the window is up: $(xdotool getwindowname "$main")" >&2
sleep 2
xdotool windowfocus --sync "$main" 2>/dev/null || true
xdotool key F3
# The read ends with a message box of its own.
for _ in $(seq 600); do
    [ "$(xdotool search --onlyvisible --name "." 2>/dev/null | wc -l)" -ge 2 ] && break
    sleep 0.2
done
sleep 1
xwdtopnm "$work/screen/Xvfb_screen0" 2>/dev/null | pnmtopng >"$picture"
xdotool key Return
sleep 1
xdotool windowfocus --sync "$main" 2>/dev/null || true
xdotool key F7
wait_for "Save As" 30 1 || fail "F7 showed no Save As dialog"
sleep 1
xdotool type --delay 20 "Z:$work/saved.dat"
xdotool key Return
for _ in $(seq 100); do
    [ -s "$work/saved.dat" ] && break
    sleep 0.2
done
[ -s "$work/saved.dat" ] || fail "F7 saved no file"
wineserver -k >/dev/null 2>&1 || true
'
size="$(stat -c %s "$work/saved.dat")"
[ "$size" = 5680 ] || { echo "windows-window: the saved codeplug has $size bytes" >&2; exit 1; }
echo "windows-window: read with F3, saved with F7; the picture is $picture" >&2
