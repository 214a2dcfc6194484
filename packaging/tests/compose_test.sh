#!/bin/sh
# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The install as a software centre's catalogue sees it: appstreamcli compose, run on the
# scratch install, must find the icon at 64 and 128 px and at twice those for screens at
# 200 %, and the game's language, with no error in its report. Skipped (77) where the
# composer (appstream-compose) is not installed.
# Usage: compose_test.sh DESTDIR PREFIX WORK_DIR
set -eu
root=$1 prefix=$2 work=$3
if ! appstreamcli compose --help >/dev/null 2>&1; then
    echo "appstreamcli compose is not installed here (appstream-compose)"
    exit 77
fi
rm -rf -- "$work"
mkdir -p -- "$work"
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

appstreamcli compose --no-net --prefix="$prefix" --origin=lork --result-root="$work/out" \
    --hints-dir="$work/hints" "$root" >"$work/log" 2>&1 || fail "compose failed: $(cat "$work/log")"
icons=$work/out$prefix/share/swcatalog/icons/lork
for kind in 64x64:64 128x128:128 64x64@2:128 128x128@2:256; do
    folder=${kind%:*} pixels=${kind#*:}
    icon=$icons/$folder/org.lork.Lork.png
    if [ -f "$icon" ]; then
        file -b "$icon" | grep -q "PNG image data, $pixels x $pixels," ||
            fail "the catalogue's $folder icon is $(file -b "$icon")"
    else
        fail "the catalogue has no $folder icon"
    fi
done
catalogue=$(gzip -dc "$work/out$prefix/share/swcatalog/xml/lork.xml.gz")
for line in '<icon type="cached" width="64" height="64" scale="2">org.lork.Lork.png</icon>' \
    '<icon type="cached" width="128" height="128" scale="2">org.lork.Lork.png</icon>' \
    '<lang percentage="100">ru</lang>'; do
    printf '%s\n' "$catalogue" | grep -qF "$line" || fail "the catalogue lacks $line"
done
# compose fails on an error; any other hint for the game is a fault too, but for two that
# validate --pedantic gives as well: the capitals of the ID, which names the desktop entry
# and so stays, and the <developer> tag, which AppStream before 1.0 does not know.
hints=$(sed -n '/^- Unit:/,$s/^ *- tag: //p' "$work/hints"/*.yaml 2>/dev/null |
    grep -vx 'asv-cid-contains-uppercase-letter\|asv-unknown-tag' || true)
[ -z "$hints" ] || fail "compose hints at: $hints"

if [ "$failures" -ne 0 ]; then
    echo "$failures failures" >&2
    exit 1
fi
echo "compose: the catalogue has the icons at 64 and 128 px, at 200 % too, and Russian"
