#!/bin/sh
# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a scratch DESTDIR and checks that exactly the expected files are
# there, with the right modes, and that the installed desktop entry and metainfo validate.
# Then installs it once more under another prefix given only to the install, as
# "cmake --install --prefix" does: the manual page must name the pictures' folder there.
# Usage: install_layout_test.sh CMAKE BUILD_DIR DESTDIR PREFIX GAMESDIR LIBEXECDIR DATADIR MANDIR SOURCE_DIR
# (the prefix and the install folders in full, as CMAKE_INSTALL_FULL_* has them).
set -eu
cmake=$1 build=$2 root=$3 prefix=$4 gamesdir=$5 libexecdir=$6 datadir=$7 mandir=$8 source=$9
id=org.lork.Lork
# Every size a desktop asks for, the ones at 200 % (NxN@2 holds the 2N px picture) where
# it is drawn, and the scalable one for the rest.
sizes="16 22 24 32 48 64 96 128 256 512"
doubled="16 24 32 48 64 128 256"

rm -rf -- "$root"
DESTDIR=$root "$cmake" --install "$build" >/dev/null

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

expected=$(sort <<LIST
$gamesdir/lork
$libexecdir/lork/lork
$datadir/lork/pict/kol1.bmp
$datadir/lork/pict/kol2.bmp
$datadir/lork/pictures.sha256
$datadir/applications/$id.desktop
$datadir/metainfo/$id.metainfo.xml
$(for size in $sizes; do echo "$datadir/icons/hicolor/${size}x$size/apps/$id.png"; done)
$(for size in $doubled; do echo "$datadir/icons/hicolor/${size}x$size@2/apps/$id.png"; done)
$datadir/icons/hicolor/scalable/apps/$id.svg
$mandir/man6/lork.6.gz
LIST
)
found=$(cd "$root" && find . ! -type d | sed 's|^\.||' | sort)
if [ "$found" != "$expected" ]; then
    fail "the installed files differ from the expected ones (- expected, + installed):"
    printf '%s\n' "$expected" >"$root.expected"
    printf '%s\n' "$found" >"$root.found"
    diff -u "$root.expected" "$root.found" | tail -n +3 >&2 || true
    rm -f -- "$root.expected" "$root.found"
fi

for program in "$gamesdir/lork" "$libexecdir/lork/lork"; do
    [ -x "$root$program" ] || fail "$program is not executable"
done
file -b "$root$libexecdir/lork/lork" | grep -q '^ELF' || fail "$libexecdir/lork/lork is not the ELF program"
head -n 1 "$root$gamesdir/lork" | grep -qx '#!/bin/sh' || fail "$gamesdir/lork does not start with #!/bin/sh"
sh -n "$root$gamesdir/lork" || fail "$gamesdir/lork is not valid sh"

for picture in kol1.bmp kol2.bmp; do
    cmp -s "$source/pict/$picture" "$root$datadir/lork/pict/$picture" \
        || fail "$datadir/lork/pict/$picture is not pict/$picture"
done
for size in $sizes; do
    icon=$datadir/icons/hicolor/${size}x$size/apps/$id.png
    cmp -s "$source/ui/icons/lork-$size.png" "$root$icon" || fail "$icon is not ui/icons/lork-$size.png"
    file -b "$root$icon" | grep -q "PNG image data, $size x $size," || fail "$icon is not $size x $size"
done
for size in $doubled; do
    icon=$datadir/icons/hicolor/${size}x$size@2/apps/$id.png
    cmp -s "$source/ui/icons/lork-$((size * 2)).png" "$root$icon" ||
        fail "$icon is not ui/icons/lork-$((size * 2)).png"
done
svg=$datadir/icons/hicolor/scalable/apps/$id.svg
cmp -s "$source/ui/icons/lork.svg" "$root$svg" || fail "$svg is not ui/icons/lork.svg"
# Each installed picture is the one the launcher's list names as the game's current one.
for picture in kol1.bmp kol2.bmp; do
    sum=$(sha256sum <"$root$datadir/lork/pict/$picture")
    grep -qx "${sum%% *}  $picture" "$root$datadir/lork/pictures.sha256" ||
        fail "$datadir/lork/pictures.sha256 does not list the installed $picture"
done
# The manual page must render without a word from groff, and name where the pictures are.
# check_manual PAGE PICTURES_FOLDER
check_manual() {
    if rendered=$(gzip -dc "$1" | LC_ALL=C.UTF-8 MANWIDTH=200 man --warnings -E UTF-8 -l - 2>"$root.man-warnings"); then
        [ ! -s "$root.man-warnings" ] || fail "groff warns about the manual page: $(cat "$root.man-warnings")"
        printf '%s\n' "$rendered" | grep -q "^LORK(6) " || fail "the manual page is not lork(6)"
        printf '%s\n' "$rendered" | grep -qF "$2" || fail "the manual page $1 does not name $2"
    else
        fail "man cannot render $1: $(cat "$root.man-warnings")"
    fi
    rm -f -- "$root.man-warnings"
}
check_manual "$root$mandir/man6/lork.6.gz" "$datadir/lork/pict/"

# The same build installed under another prefix, chosen only now.
other=$root-other/opt/lork
rm -rf -- "$root-other"
"$cmake" --install "$build" --prefix "$other" >/dev/null
check_manual "$other${mandir#"$prefix"}/man6/lork.6.gz" "$other${datadir#"$prefix"}/lork/pict/"
[ -f "$other${datadir#"$prefix"}/lork/pict/kol1.bmp" ] || fail "no pictures under the other prefix $other"
rm -rf -- "$root-other"

desktop-file-validate "$root$datadir/applications/$id.desktop" || fail "the installed desktop entry"
appstreamcli validate --no-net "$root$datadir/metainfo/$id.metainfo.xml" >/dev/null \
    || fail "the installed metainfo"

if [ "$failures" -ne 0 ]; then
    echo "$failures failures" >&2
    exit 1
fi
echo "install layout in $root: all as expected"
