#!/usr/bin/env bash
# Builds halvernp for 64-bit Windows on Debian 12 and tests it under Wine:
# the toolchain first when it is missing (scripts/windows-toolchain.sh keeps
# it in the user's cache folder), then both programs and the whole test suite,
# the suite run under Wine, the programs against the Linux virtual pager
# through a Wine COM port, and their saves against the Linux build's. Last
# it makes the portable zip and the NSIS setup and tests the setup's silent
# install and uninstall. The window is read and saved from under Wine too,
# and pictured (build-win64/window-read.png). Prints each stage's time.
#   HALVERNP_WIN_BUILD  the build folder (default build-win64)
#   HALVERNP_WIN_JOBS   parallel build jobs (default: the number of cores)
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
build="${HALVERNP_WIN_BUILD:-$root/build-win64}"
jobs="${HALVERNP_WIN_JOBS:-$(nproc)}"
export HALVERNP_WIN_JOBS="$jobs"
version="$(sed -n 's/^project(halvernp VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
mingw_runtime=(/usr/lib/gcc/x86_64-w64-mingw32/12-posix /usr/x86_64-w64-mingw32/lib)

started=$SECONDS
stage_name=""
stage_started=$SECONDS
stage() {
    end_stage
    stage_name="$1"
    stage_started=$SECONDS
    echo "=== windows: $stage_name" >&2
}
end_stage() {
    if [ -n "$stage_name" ]; then
        printf '=== windows: %s took %dm%02ds\n' "$stage_name" $(((SECONDS - stage_started) / 60)) \
            $(((SECONDS - stage_started) % 60)) >&2
    fi
    stage_name=""
}
fail() {
    echo "windows: $*" >&2
    exit 1
}

# --- toolchain ----------------------------------------------------------------
stage "toolchain"
cache="$(scripts/windows-toolchain.sh | tail -n1)"
qt="$cache/qt-6.4.2"
gtest="$cache/googletest"

# --- build --------------------------------------------------------------------
stage "build for Windows"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_PREFIX_PATH="$qt;$gtest" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_CROSSCOMPILING_EMULATOR=wine "${launcher[@]}" >/dev/null
nice cmake --build "$build" -j "$jobs"

# The Linux command line, for the virtual pager and the comparisons.
stage "build the Linux command line"
linux="$build/linux"
cmake -S . -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHALVERNP_GUI=OFF \
    -DHALVERNP_INSTALL_TEST=OFF "${launcher[@]}" >/dev/null
nice cmake --build "$linux" -j "$jobs" --target halvernp-cli

# --- Wine ---------------------------------------------------------------------
# A fresh prefix for every run, made under a display (a prefix made without
# one cannot show windows later). Wine's browser and .NET installers are not
# wanted; the Qt and MinGW runtime DLLs are found through WINEPATH.
stage "Wine prefix"
export WINEPREFIX="$build/wine"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
winpath="Z:${qt//\//\\}\\bin"
for dir in "${mingw_runtime[@]}"; do winpath+=";Z:${dir//\//\\}"; done
export WINEPATH="$winpath"
wineserver -k >/dev/null 2>&1 || true
rm -rf "$WINEPREFIX"
xvfb-run -a wineboot -i >/dev/null 2>&1
wineserver -w
# Wine's own faces (Tahoma among them) in the system's font folder, as on
# Windows: the offscreen platform of the window's tests reads its fonts from
# there, and without them measures every text in a stand-in face.
cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
# A Wine server of our own, whose output goes nowhere: a server killed later
# (COM5 is mapped anew) prints its whole state to the output it was given.
wineserver -p10 >/dev/null 2>&1
# The first program a new prefix starts waits on Wine's own services; the
# tests' first child program must not be that one.
wine "$build/halvernp-cli.exe" --version >/dev/null

# --- tests under Wine ---------------------------------------------------------
stage "test suite under Wine"
# Wine does not hand QT_* variables to the programs: the window's tests pick
# the offscreen platform themselves.
(cd "$build" && timeout 1200 wine ./halvernp_tests.exe) || fail "halvernp_tests failed under Wine"
(cd "$build" && timeout 1200 wine ./halvernp_ui_tests.exe -platform offscreen) \
    || fail "halvernp_ui_tests failed under Wine"
# The window's size from its fonts, and its look while locked, once more on
# the windows platform itself (Wine's own window system, its menu bar and
# style), on a virtual display with a Wine server started under it.
stage "window layout tests on the windows platform"
wineserver -k >/dev/null 2>&1 || true
wineserver -w
(cd "$build" && timeout 600 xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" bash -c '
    wineserver -p10 >/dev/null 2>&1
    wine ./halvernp_ui_tests.exe -platform windows --gtest_filter="LayoutTest.*:PageTest.*"
    result=$?
    wineserver -k >/dev/null 2>&1
    exit $result') || fail "the window layout tests failed on the windows platform"
wineserver -w
wineserver -p10 >/dev/null 2>&1

stage "read and program through COM5"
scripts/windows-e2e.sh "$build" "$linux/halvernp-cli"

stage "saves of both builds"
scripts/windows-saves.sh "$build/halvernp-cli.exe" "$linux/halvernp-cli" tests/windows/saves.txt

stage "the window under Wine"
scripts/windows-window.sh "$build" "$build/window-read.png"

# --- packages -----------------------------------------------------------------
stage "zip and setup"
scripts/windows-package.sh "$build" "$qt" "$version"

stage "setup installed and uninstalled under Wine"
scripts/windows-setup-test.sh "$build/halvernp-$version-win64-setup.exe"

end_stage
printf '=== windows: all stages took %dm%02ds\n' $(((SECONDS - started) / 60)) \
    $(((SECONDS - started) % 60)) >&2
