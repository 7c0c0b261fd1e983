#!/usr/bin/env bash
# Makes halvernp-VERSION-win64.zip (a portable folder) and
# halvernp-VERSION-win64-setup.exe (NSIS) from a Windows build: both programs,
# the Qt and MinGW runtime DLLs they load (found from the imports of the
# programs and the plugins, not from a list), the platform and style plugins
# and the user guide.
#   windows-package.sh BUILD QT_PREFIX VERSION
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$1"
qt="$2"
version="$3"
name="halvernp-$version-win64"
out="$build/package"
folder="$out/$name"
rm -rf "$out"
mkdir -p "$folder/platforms" "$folder/styles" "$folder/doc"

# Where the DLLs the programs import come from; what is not found here is a
# DLL of Windows itself.
search=("$qt/bin" /usr/lib/gcc/x86_64-w64-mingw32/12-posix /usr/x86_64-w64-mingw32/lib)

cp "$build/halvernp.exe" "$build/halvernp-cli.exe" "$folder/"
# The window draws through the Windows platform plugin, in the Windows style.
cp "$qt/plugins/platforms/qwindows.dll" "$folder/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$folder/styles/"

find_dll() {
    local dll="$1" dir found
    for dir in "${search[@]}"; do
        found="$(find "$dir" -maxdepth 1 -iname "$dll" -print -quit)"
        [ -n "$found" ] && { echo "$found"; return 0; }
    done
    return 1
}
imports() {
    x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p'
}
queue=("$folder"/*.exe "$folder"/platforms/*.dll "$folder"/styles/*.dll)
while [ ${#queue[@]} -gt 0 ]; do
    file="${queue[0]}"
    queue=("${queue[@]:1}")
    for dll in $(imports "$file"); do
        [ -e "$folder/$dll" ] && continue
        if source="$(find_dll "$dll")"; then
            cp "$source" "$folder/$dll"
            queue+=("$folder/$dll")
        fi
    done
done

# Debian's MinGW runtime carries its debugging symbols; nothing shipped needs them.
find "$folder" \( -name '*.exe' -o -name '*.dll' \) -exec x86_64-w64-mingw32-strip --strip-unneeded {} +

# The user guide as a page any browser opens, with its pictures.
/usr/bin/python3 - "$root/docs/user-guide.md" "$folder/doc/user-guide.html" <<'EOF'
import sys
import markdown
text = open(sys.argv[1], encoding="utf-8").read()
body = markdown.markdown(text, extensions=["tables", "fenced_code"])
page = ("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>halvernp user guide</title>"
        "<style>body{font-family:sans-serif;max-width:60em;margin:auto;padding:1em}"
        "img{max-width:100%}table{border-collapse:collapse}td,th{border:1px solid #999;"
        "padding:.2em .5em}</style></head><body>\n" + body + "\n</body></html>\n")
open(sys.argv[2], "w", encoding="utf-8").write(page)
EOF
cp -r "$root/docs/screenshots" "$folder/doc/"
sed 's/$/\r/' "$root/data/copyright" >"$folder/copyright.txt"

(cd "$out" && rm -f "../$name.zip" && zip -qr9 "../$name.zip" "$name")

# The setup: the uninstaller removes exactly the files it installed.
(cd "$folder" && find . -type d | sort) >"$out/dirs.txt"
(cd "$folder" && find . -type f | sort) >"$out/files.txt"
{
    while read -r dir; do
        dir="${dir#./}"
        [ "$dir" = "." ] && continue
        echo "SetOutPath \"\$INSTDIR\\${dir//\//\\}\""
        find "$folder/$dir" -maxdepth 1 -type f | sort | while read -r f; do
            echo "File \"$f\""
        done
    done <"$out/dirs.txt"
    echo "SetOutPath \"\$INSTDIR\""
    find "$folder" -maxdepth 1 -type f | sort | while read -r f; do echo "File \"$f\""; done
} >"$out/files.nsh"
{
    while read -r f; do
        f="${f#./}"
        echo "Delete \"\$INSTDIR\\${f//\//\\}\""
    done <"$out/files.txt"
    sort -r "$out/dirs.txt" | while read -r dir; do
        dir="${dir#./}"
        [ "$dir" = "." ] && continue
        echo "RMDir \"\$INSTDIR\\${dir//\//\\}\""
    done
} >"$out/unfiles.nsh"
makensis -V2 -DVERSION="$version" -DSOURCE="$folder" -DFILES="$out/files.nsh" \
    -DUNFILES="$out/unfiles.nsh" -DOUTFILE="$build/$name-setup.exe" \
    "$root/data/windows/halvernp.nsi" >&2

ls -l "$build/$name.zip" "$build/$name-setup.exe" >&2
