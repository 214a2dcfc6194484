#!/bin/sh
# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the packages of a build, as its .changes lists them: the .deb's files, the
# dependencies that dpkg-shlibdeps filled in, the hardening of the game, its -dbgsym, the
# metainfo as a software centre reads it, and lintian --pedantic on the whole upload with
# no error and no warning (but initial-upload-closes-no-bugs: there is no bug number for
# the first upload yet).
# Usage: deb_package_test.sh CHANGES WORK_DIR
set -eu
changes=$1 out=$2

for tool in dpkg-deb dpkg-architecture readelf lintian appstreamcli; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "FAIL: $tool is missing (Debian packages dpkg-dev, binutils, lintian, appstream)" >&2
        exit 1
    fi
done
[ -f "$changes" ] || { echo "FAIL: no $changes" >&2; exit 1; }
folder=$(dirname -- "$changes")
# The files of the upload: the lines of Files: are " md5 size section priority name".
files=$(sed -n '/^Files:/,/^[^ ]/s/^ [0-9a-f]\{32\} [0-9]* [^ ]* [^ ]* \(.*\)$/\1/p' "$changes")
deb=$(printf '%s\n' "$files" | grep '^lork_.*\.deb$' || true)
dbgsym=$(printf '%s\n' "$files" | grep '^lork-dbgsym_.*\.deb$' || true)
[ -n "$deb" ] && [ -n "$dbgsym" ] || { echo "FAIL: $changes lists no lork and lork-dbgsym .deb: $files" >&2; exit 1; }
deb=$folder/$deb dbgsym=$folder/$dbgsym

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
rm -rf -- "$out"
mkdir -p -- "$out"

[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "the section is not games"
[ "$(dpkg-deb -f "$deb" Recommends)" = fonts-liberation2 ] || fail "it does not recommend fonts-liberation2"

# Every library the game links must be in Depends, under whatever name this release gives
# its package (libqt6core6 on Debian 12, libqt6core6t64 on 13): the names come from the
# packages that hold the libraries here. The Qt libraries must carry a lowest version too;
# dpkg-shlibdeps leaves it out only for libraries that never gave one (as for OpenGL).
depends=$(dpkg-deb -f "$deb" Depends)
unpacked=$out/unpacked
dpkg-deb -x "$deb" "$unpacked"
game=$unpacked/usr/libexec/lork/lork
needed=$(readelf -d "$game" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
for library in libQt6Core.so.6 libQt6Gui.so.6 libQt6Widgets.so.6; do
    printf '%s\n' "$needed" | grep -qxF "$library" || fail "the game does not link $library: $needed"
done
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
for library in $needed; do
    holder=$(dpkg-query -S "*/$multiarch/$library" 2>/dev/null | sed -n 's/^\([^:,]*\)[:,].*/\1/p' | sort -u)
    if [ -z "$holder" ] || [ "$(printf '%s\n' "$holder" | wc -l)" -ne 1 ]; then
        fail "no single installed package holds $library: ${holder:-none}"
        continue
    fi
    case $library in
        libQt6*) versioned=1 ;;
        *) versioned=0 ;;
    esac
    printf '%s\n' "$depends" | tr ',' '\n' \
        | awk -v holder="$holder" -v versioned="$versioned" '
            $1 == holder && (NF == 1 && !versioned || $2 == "(>=" && $3 ~ /^[0-9][^)]*\)$/) { found = 1 }
            END { exit !found }' \
        || fail "Depends lacks $holder$([ "$versioned" = 1 ] && echo ' (>= version)') for $library: $depends"
done

contents=$(dpkg-deb -c "$deb")
for path in ./usr/games/lork ./usr/libexec/lork/lork ./usr/share/lork/pict/kol1.bmp \
    ./usr/share/lork/pict/kol2.bmp ./usr/share/applications/org.lork.Lork.desktop \
    ./usr/share/metainfo/org.lork.Lork.metainfo.xml \
    ./usr/share/lork/pictures.sha256 \
    ./usr/share/icons/hicolor/scalable/apps/org.lork.Lork.svg \
    $(for size in 16 22 24 32 48 64 96 128 256 512; do
        echo "./usr/share/icons/hicolor/${size}x$size/apps/org.lork.Lork.png"
    done) \
    $(for size in 16 24 32 48 64 128 256; do
        echo "./usr/share/icons/hicolor/${size}x$size@2/apps/org.lork.Lork.png"
    done) \
    ./usr/share/doc/lork/copyright ./usr/share/doc/lork/changelog.Debian.gz \
    ./usr/share/doc/lork/changelog.gz ./usr/share/man/man6/lork.6.gz; do
    printf '%s\n' "$contents" | grep -q " $path\$" || fail "the package lacks $path"
done
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    "$unpacked/usr/share/doc/lork/copyright" || fail "the copyright file is not the machine-readable one"
gzip -dc "$unpacked/usr/share/doc/lork/changelog.gz" | head -n 1 | grep -q '^lork [0-9]' ||
    fail "changelog.gz is not NEWS"
gzip -dc "$unpacked/usr/share/man/man6/lork.6.gz" | grep -qxF '.I /usr/share/lork/pict/' ||
    fail "the manual page does not name /usr/share/lork/pict/"

# Hardened as dpkg-buildflags asks: a position-independent program, its relocations read
# only after start (RELRO) and bound at once (BIND_NOW), with the stack protector.
readelf --wide --file-header "$game" | grep -q 'Type: *DYN' || fail "the game is not position independent"
readelf --wide --program-headers "$game" | grep -q GNU_RELRO || fail "the game has no RELRO"
readelf --wide --dynamic "$game" | grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' ||
    fail "the game is not linked with BIND_NOW"
readelf --wide --dyn-syms "$game" | grep -q __stack_chk_fail || fail "the game has no stack protector"

# Stripped, with a build ID whose debug file is in the -dbgsym.
readelf --wide --sections "$game" | grep -q '[.]debug_info' && fail "the game is not stripped"
id=$(readelf --wide --notes "$game" | sed -n 's/.*Build ID: *\([0-9a-f]*\).*/\1/p')
if [ -z "$id" ]; then
    fail "the game has no build ID"
else
    rest=${id#??}
    debug=./usr/lib/debug/.build-id/${id%"$rest"}/$rest.debug
    dpkg-deb -c "$dbgsym" | grep " $debug\$" >/dev/null || fail "the -dbgsym has no $debug"
fi

# The metainfo and the desktop entry as the package holds them, as a software centre reads
# them (lintian does this too, but only from Debian 13 on).
if ! appstreamcli validate-tree --no-net "$unpacked" >"$out/appstream.log" 2>&1; then
    cat "$out/appstream.log" >&2
    fail "appstreamcli validate-tree finds errors or warnings in the package"
fi

# lintian says it is not meant to run as root, and CI runs as root; it works all the same.
# It leaves a cache file in TMPDIR after every run, so that goes in here too. Pedantic:
# what it only notes (I: and P:) is shown.
mkdir -p -- "$out/tmp"
TMPDIR=$out/tmp lintian --pedantic --display-info "$changes" >"$out/lintian.log" 2>&1 ||
    fail "lintian could not check $changes (exit status $?)"
cat "$out/lintian.log"
grep -E '^[EW]: ' "$out/lintian.log" | grep -v '^W: lork: initial-upload-closes-no-bugs ' >"$out/lintian-faults" || true
[ ! -s "$out/lintian-faults" ] || fail "lintian reported errors or warnings: $(cat "$out/lintian-faults")"
if [ "$failures" -ne 0 ]; then
    echo "$failures failures" >&2
    exit 1
fi
echo "the upload $changes: all as expected"
