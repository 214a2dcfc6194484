#!/bin/sh
# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Windows zips a second time and compares them with the first, byte for byte:
# from a fresh clone of the same commit (with the same changes not yet committed, if any)
# in another folder, with another umask, time zone and locale, and against a copy of the
# same Qt in a cache folder of its own, which sorts on the other side of the system's
# libraries (/usr/...) from the first one's, so that neither the clone's path nor the
# cache's reaches the zips. Qt itself is not built a second time: that would take twenty
# minutes on two cores, and its build folder's path is kept out of the DLLs by name
# (scripts/windows.sh maps it away); a copy shows all that a cache path can change once
# Qt is built.
# usage: windows/same_zip_test.sh BUILD QT_PREFIX
#   BUILD      the first run's build folder, with the zips in it (build-windows)
#   QT_PREFIX  the Qt that run used, in the cache
set -eu
cd "$(dirname "$0")/.."
source_dir=$(pwd -P)
build=$(cd "$1" && pwd -P)
qt_prefix=$2
work=$build/same
rm -rf -- "$work"
mkdir -p -- "$work/cache"

git clone --quiet --no-hardlinks "$source_dir" "$work/clone"
if ! git diff --quiet HEAD; then
    git diff --binary HEAD | git -C "$work/clone" apply
fi
cp -a -- "$qt_prefix" "$work/cache/"
echo "building the zips again in $work/clone, with Qt in $work/cache"
(
    cd "$work/clone"
    umask 077
    TZ=Asia/Kamchatka LC_ALL=C.UTF-8 LORK_WINDOWS_CACHE=$work/cache scripts/windows.sh
) >"$work/second.log" 2>&1 || {
    tail -n 40 "$work/second.log" >&2
    echo "FAIL: the second build" >&2
    exit 1
}
if ! grep -q "^Qt .* for Windows is in $work/cache/" "$work/second.log"; then
    echo "FAIL: the second build did not take the copy of Qt (see $work/second.log)" >&2
    exit 1
fi

failures=0
for first in "$build"/lork-*-windows-x86_64.zip "$build"/lork-*-windows-x86_64-sources.zip; do
    name=$(basename "$first")
    second=$work/clone/build-windows/$name
    if cmp -s "$first" "$second"; then
        echo "$name: the same bytes twice: $(sha256sum "$first" | cut -d' ' -f1)"
        continue
    fi
    failures=$((failures + 1))
    echo "FAIL: $name differs between the two builds" >&2
    unzip -q "$first" -d "$work/first-$name"
    unzip -q "$second" -d "$work/second-$name"
    diff -r -q "$work/first-$name" "$work/second-$name" >&2 || true
    unzip -Z -l "$first" >"$work/first-$name.list"
    unzip -Z -l "$second" >"$work/second-$name.list"
    diff "$work/first-$name.list" "$work/second-$name.list" | head -n 20 >&2 || true
done
[ "$failures" -eq 0 ] || exit 1
rm -rf -- "$work"
