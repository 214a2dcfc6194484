#!/bin/sh
# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Packs the build into a .deb with CPack and checks it: its files, the dependencies that
# dpkg-shlibdeps filled in, and lintian --pedantic with no error and no warning.
# Usage: deb_package_test.sh CPACK CPACK_CONFIG OUT_DIR
set -eu
cpack=$1 config=$2 out=$3

for tool in dpkg-deb dpkg-shlibdeps dpkg-architecture readelf lintian; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "FAIL: $tool is missing; scripts/install-deps.sh installs it" >&2
        exit 1
    fi
done

rm -rf -- "$out"
"$cpack" -G DEB --config "$config" -B "$out" >"$out.log" 2>&1 || {
    cat "$out.log" >&2
    echo "FAIL: cpack" >&2
    exit 1
}
deb=$(find "$out" -maxdepth 1 -name 'lork_*.deb')
if [ -z "$deb" ] || [ "$(printf '%s\n' "$deb" | wc -l)" -ne 1 ]; then
    echo "FAIL: cpack made no single lork .deb in $out" >&2
    exit 1
fi

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "the section is not games"

# Every library the game links must be in Depends, under whatever name this release gives
# its package (libqt6core6 on Debian 12, libqt6core6t64 on 13): the names come from the
# packages that hold the libraries here. The Qt libraries must carry a lowest version too;
# dpkg-shlibdeps leaves it out only for libraries that never gave one (as for OpenGL).
depends=$(dpkg-deb -f "$deb" Depends)
unpacked=$out/unpacked
dpkg-deb -x "$deb" "$unpacked"
needed=$(readelf -d "$unpacked/usr/libexec/lork/lork" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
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
    ./usr/share/icons/hicolor/32x32/apps/org.lork.Lork.png \
    ./usr/share/doc/lork/copyright ./usr/share/doc/lork/changelog.gz \
    ./usr/share/man/man6/lork.6.gz; do
    printf '%s\n' "$contents" | grep -q " $path\$" || fail "the package lacks $path"
done

# The metainfo and the desktop entry as the package holds them, as a software centre reads
# them (lintian does this too, but only from Debian 13 on).
if ! appstreamcli validate-tree --no-net "$unpacked" >"$out/appstream.log" 2>&1; then
    cat "$out/appstream.log" >&2
    fail "appstreamcli validate-tree finds errors or warnings in the package"
fi

# lintian says it is not meant to run as root, and CI runs as root; it works all the same.
# It leaves a cache file in TMPDIR after every run, so that goes in here too. Pedantic: no
# error and no warning; what it only notes (I: and P:) is shown.
mkdir -p -- "$out/tmp"
if ! TMPDIR=$out/tmp lintian --pedantic --display-info --fail-on error,warning "$deb" >"$out/lintian.log" 2>&1; then
    fail "lintian found errors or warnings:"
fi
grep -qE '^[EW]: ' "$out/lintian.log" && fail "lintian reported an error or a warning"
cat "$out/lintian.log"
if [ "$failures" -ne 0 ]; then
    echo "$failures failures" >&2
    exit 1
fi
echo "package $deb: all as expected"
