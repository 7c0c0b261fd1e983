#!/usr/bin/env bash
# Installs the build into a temporary folder and checks what lands there: the
# programs, the desktop entry, the codeplug file type, the icons, the AppStream
# metadata and the manual pages. Then builds the .deb with CPack and checks its
# control data, its contents and lintian's verdict.
#   check_install.sh BUILD_DIR APP_ID VERSION
set -euo pipefail
build=$1
id=$2
version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Runs a command that must succeed and say nothing on standard error.
quiet() {
    local err
    if ! err=$("$@" 2>&1 >/dev/null) || [ -n "$err" ]; then
        fail "$* said: $err"
    fi
}

# --- cmake --install into a folder ------------------------------------------
root=$work/root
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
share=$root/usr/share
expected=(
    usr/bin/halvernp
    usr/bin/halvernp-cli
    "usr/share/applications/$id.desktop"
    "usr/share/mime/packages/$id.xml"
    "usr/share/metainfo/$id.metainfo.xml"
    "usr/share/icons/hicolor/scalable/apps/$id.svg"
    usr/share/man/man1/halvernp.1.gz
    usr/share/man/man1/halvernp-cli.1.gz
    usr/share/doc/halvernp/copyright
    usr/share/doc/halvernp/changelog.Debian.gz
)
for size in 16 24 32 48 64 128 256; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
done
for f in "${expected[@]}"; do
    [ -f "$root/$f" ] || fail "not installed: $f"
done
for size in 16 24 32 48 64 128 256; do
    png=$share/icons/hicolor/${size}x${size}/apps/$id.png
    [[ "$(file -b "$png")" == "PNG image data, $size x $size,"* ]] || fail "$png is not a ${size}x$size PNG"
done
extra=$(cd "$root" && find . -type f | sed 's|^\./||' | sort |
    comm -23 - <(printf '%s\n' "${expected[@]}" | sort))
[ -z "$extra" ] || fail "installed but not expected: $extra"

# The installed programs run and name this version; the window answers
# --help without a display.
[ "$("$root/usr/bin/halvernp-cli" --version)" = "halvernp-cli $version" ] ||
    fail "halvernp-cli --version"
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= "$root/usr/bin/halvernp" --version)" = \
    "halvernp $version" ] || fail "halvernp --version"
help=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= "$root/usr/bin/halvernp" --help)
grep -q -- '--screenshot <DIR>' <<<"$help" || fail "halvernp --help: $help"

# --- the desktop entry and the codeplug file type ---------------------------
desktop=$share/applications/$id.desktop
quiet desktop-file-validate "$desktop"
grep -qx 'Exec=halvernp %f' "$desktop" || fail "the desktop entry does not pass the file: Exec"
grep -qx "Icon=$id" "$desktop" || fail "the desktop entry's icon is not $id"
grep -qx 'MimeType=application/x-halvern-codeplug;' "$desktop" || fail "no MimeType"

# A MIME database of the system's types and ours, and the desktop entry's
# claim on it: a codeplug is known by its content whatever its name, other
# .dat files are not claimed, and the window opens codeplugs.
data=$work/data
mkdir -p "$data/mime/packages" "$data/applications"
cp /usr/share/mime/packages/freedesktop.org.xml "$share/mime/packages/$id.xml" "$data/mime/packages/"
cp "$desktop" "$data/applications/"
PKGSYSTEM_ENABLE_FSYNC=0 update-mime-database "$data/mime" >/dev/null 2>&1 ||
    fail "update-mime-database refuses the file type"
update-desktop-database "$data/applications"
"$root/usr/bin/halvernp-cli" save -o "$work/pager.dat" 2>/dev/null
cp "$work/pager.dat" "$work/codeplug-without-extension"
printf 'level 3\r\n' >"$work/game.dat"
printf 'S00600004844521B\r\n' >"$work/other-srecord.dat"
type_of() {
    XDG_DATA_DIRS=$data XDG_DATA_HOME=$work/no-user-data \
        gio info -a standard::content-type "$1" | sed -n 's/.*content-type: //p'
}
for f in pager.dat codeplug-without-extension; do
    [ "$(type_of "$work/$f")" = application/x-halvern-codeplug ] || fail "$f: $(type_of "$work/$f")"
done
for f in game.dat other-srecord.dat; do
    [ "$(type_of "$work/$f")" != application/x-halvern-codeplug ] || fail "$f is taken for a codeplug"
done
# (GIO passes over a desktop entry whose program is not on the PATH.)
opener=$(PATH=$root/usr/bin:$PATH XDG_DATA_DIRS=$data XDG_DATA_HOME=$work/no-user-data \
    XDG_CONFIG_HOME=$work/no-user-config gio mime application/x-halvern-codeplug)
grep -q "^Default application.*: $id.desktop" <<<"$opener" ||
    fail "the window is not the application that opens codeplugs: $opener"

# --- AppStream ---------------------------------------------------------------
metainfo=$share/metainfo/$id.metainfo.xml
appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 ||
    fail "appstreamcli validate: $(cat "$work/appstream.log")"
grep -q "<release version=\"$version\"" "$metainfo" || fail "no release $version in the metainfo"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not launch the desktop entry"
[ "$(grep -c '<screenshot' "$metainfo")" -ge 3 ] || fail "the metainfo lacks the screenshots"

# --- manual pages -------------------------------------------------------------
for page in halvernp halvernp-cli; do
    gz=$share/man/man1/$page.1.gz
    quiet sh -c "zcat '$gz' | groff -man -ww -z"
    quiet env MANWIDTH=80 MAN_KEEP_STDERR=1 man -l "$gz"
    rendered=$(MANWIDTH=80 man -l "$gz" 2>/dev/null)
    grep -q "halvernp $version" <<<"$rendered" || fail "$page(1) does not name version $version"
done

# --- the .deb ------------------------------------------------------------------
pack=$work/pack
mkdir -p "$pack"
(cd "$pack" && cpack --config "$build/CPackConfig.cmake" -B "$pack" >cpack.log 2>&1) ||
    { cat "$pack/cpack.log" >&2; fail "cpack"; exit 1; }
deb=$(ls "$pack"/halvernp_*.deb)
depends=$(dpkg-deb --field "$deb" Depends)
for lib in libqt6core6 libqt6widgets6 libqt6serialport6 libc6 qt6-qpa-plugins; do
    grep -q "\b$lib\b" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
[ "$(dpkg-deb --field "$deb" Version)" = "$version-1" ] || fail "package version"
contents=$(dpkg-deb --contents "$deb" | awk '{print $6}' | sed 's|^\./||')
for f in "${expected[@]}"; do
    grep -qx "$f" <<<"$contents" || fail "not in the package: $f"
done
dpkg-deb --extract "$deb" "$work/unpacked"
for program in halvernp halvernp-cli; do
    [[ "$(file -b "$work/unpacked/usr/bin/$program")" == *", stripped"* ]] ||
        fail "$program is not stripped"
done
lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 || fail "lintian: $(cat "$work/lintian.log")"
cat "$work/lintian.log"

[ "$failures" -eq 0 ] && echo "install tree and package: all checks passed"
exit "$failures"
