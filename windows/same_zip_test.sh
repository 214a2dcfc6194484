#!/bin/sh
# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Windows zips a second time and compares them with the first; usage below
# says how and why.
set -eu
usage() {
    cat <<'EOF'
usage: windows/same_zip_test.sh BUILD QT_PREFIX
  BUILD      the first run's build folder, with the zips in it (build-windows)
  QT_PREFIX  the Qt that run used, in the cache
Builds the Windows zips a second time and compares them with the first, byte for byte:
from a fresh clone of the same commit (with the same changes not yet committed, if any)
in another folder, with another umask, time zone and locale, and against a copy of the
same Qt in a cache folder of its own beside the first one's, so that neither the clone's
path nor the cache's reaches the zips. One thing of the cache's path does: GNU ld orders
lork.exe's imported DLLs by the paths of their import libraries, so a Qt cached at a path
that sorts before the system's (/usr/x86_64-w64-mingw32), as a home folder's does, lists
Qt's DLLs first, and one that sorts after (/var/cache/lork/windows) lists them last. The
copy is made beside the first cache, on the same side. Qt itself is not built a second
time: that would take twenty minutes on two cores, and its build folder's path is kept
out of the DLLs by name (scripts/windows.sh maps it away); a copy shows all that a cache
path can change once Qt is built.
EOF
}
case ${1:-} in
-h | --help)
    usage
    exit 0
    ;;
esac
if [ $# -ne 2 ]; then
    usage >&2
    exit 2
fi
cd "$(dirname "$0")/.."
source_dir=$(pwd -P)
build=$(cd "$1" && pwd -P)
qt_prefix=$2
work=$build/same
cache=$(dirname "$qt_prefix").same
rm -rf -- "$work" "$cache"
mkdir -p -- "$work" "$cache"
trap 'rm -rf -- "$cache"' EXIT

git clone --quiet --no-hardlinks "$source_dir" "$work/clone"
if ! git diff --quiet HEAD; then
    git diff --binary HEAD | git -C "$work/clone" apply
fi
cp -a -- "$qt_prefix" "$cache/"
echo "building the zips again in $work/clone, with Qt in $cache"
(
    cd "$work/clone"
    umask 077
    TZ=Asia/Kamchatka LC_ALL=C.UTF-8 LORK_WINDOWS_CACHE=$cache scripts/windows.sh
) >"$work/second.log" 2>&1 || {
    tail -n 40 "$work/second.log" >&2
    echo "FAIL: the second build" >&2
    exit 1
}
if ! grep -q "^Qt .* for Windows is in $cache/" "$work/second.log"; then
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
