#!/usr/bin/env bash
# Makes the Windows cross toolchain ready: Debian's MinGW-w64, Wine and NSIS
# packages, then Qt for Windows built from Debian's own qt6-base source and
# GoogleTest built from /usr/src/googletest, both with MinGW, into the user's
# cache folder. A finished build is kept and reused; only a missing or
# unfinished one is built again. Prints the folder that holds both.
#   HALVERNP_WIN_CACHE  the cache folder (default ~/.cache/halvernp/win64)
#   HALVERNP_WIN_JOBS   parallel build jobs (default: the number of cores)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cache="${HALVERNP_WIN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/halvernp/win64}"
jobs="${HALVERNP_WIN_JOBS:-$(nproc)}"
toolchain="$here/cmake/mingw-w64-x86_64.cmake"
qt_version=6.4.2
qt_prefix="$cache/qt-$qt_version"
gtest_prefix="$cache/googletest"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

log() { echo "windows-toolchain: $*" >&2; }

packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools wine wine64 fonts-wine nsis
          dpkg-dev cmake ninja-build qt6-base-dev qt6-base-dev-tools googletest xvfb xauth
          zip unzip python3-markdown xdotool netpbm)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    log "installing ${missing[*]}"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

# The options Qt is configured with; a cached build made with other options is
# built again.
qt_options=(
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    -DBUILD_SHARED_LIBS=ON -DCMAKE_BUILD_TYPE=Release
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF
    -DINPUT_opengl=no -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF
    -DFEATURE_vulkan=OFF -DFEATURE_tabletevent=OFF)
qt_stamp="qt $qt_version ${qt_options[*]} $(sha256sum "$toolchain" | cut -c1-16)"

build_qt() {
    local work="$cache/qt-work"
    rm -rf "$work" "$qt_prefix"
    mkdir -p "$work"
    if ! apt-get source --print-uris qt6-base 2>/dev/null | grep -q '\.dsc'; then
        log "adding the deb-src line for bookworm main"
        printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
            | $SUDO tee /etc/apt/sources.list.d/halvernp-deb-src.sources >/dev/null
        $SUDO apt-get update -qq
    fi
    log "fetching the qt6-base source"
    (cd "$work" && apt-get source -qq qt6-base >&2)
    local src
    src="$(find "$work" -maxdepth 1 -mindepth 1 -type d -name 'qt6-base-*' | head -n1)"
    [ -n "$src" ] || { log "apt-get source qt6-base gave no source folder"; exit 1; }
    log "configuring Qt $qt_version for Windows in $src"
    cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_INSTALL_PREFIX="$qt_prefix" "${qt_options[@]}" >&2
    log "building Qt with $jobs jobs"
    nice -n 19 cmake --build "$work/build" -j "$jobs" >&2
    cmake --install "$work/build" >&2
    echo "$qt_stamp" > "$qt_prefix/.halvernp-stamp"
    rm -rf "$work"
}

build_gtest() {
    local work="$cache/googletest-work"
    rm -rf "$work" "$gtest_prefix"
    log "building GoogleTest for Windows"
    cmake -S /usr/src/googletest -B "$work" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DCMAKE_INSTALL_PREFIX="$gtest_prefix" >&2
    nice -n 19 cmake --build "$work" -j "$jobs" >&2
    cmake --install "$work" >&2
    echo "googletest $(dpkg-query -W -f='${Version}' googletest)" > "$gtest_prefix/.halvernp-stamp"
    rm -rf "$work"
}

mkdir -p "$cache"
if [ "$(cat "$qt_prefix/.halvernp-stamp" 2>/dev/null)" != "$qt_stamp" ]; then
    build_qt
else
    log "reusing Qt $qt_version in $qt_prefix"
fi
if [ "$(cat "$gtest_prefix/.halvernp-stamp" 2>/dev/null)" \
     != "googletest $(dpkg-query -W -f='${Version}' googletest)" ]; then
    build_gtest
else
    log "reusing GoogleTest in $gtest_prefix"
fi
echo "$cache"
