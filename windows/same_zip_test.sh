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
Builds the Windows zips and the installer again and compares them with the first build's,
byte for byte, with the checksums: once from a fresh clone of the same commit (with the
same changes not yet committed, if any) in another folder, and once from the sources
alone, as a distributor has them: the zip of sources unpacked, the release tarball in it
unpacked, and scripts/windows.sh run there, where there is no git (left out while the
tree has changes not committed, which the tarball cannot hold). Both run with another
umask, time zone and locale, against a copy of the same Qt in a cache folder on the
other side of the compiler's own libraries (/usr/lib/gcc/...): under /tmp where the
first cache's path sorts after them (as /var/cache/lork/windows does), under /var/tmp
where it sorts before (as a home folder's does). GNU ld orders a program's imported
DLLs by the paths of their import libraries, so this is where a cache's path would
reach lork.exe, if it could. Qt itself is not built a second time: that would take
twenty minutes on two cores, and its build folder's path is kept out of the DLLs by
name (scripts/windows.sh maps it away); a copy shows all that a cache path can change
once Qt is built.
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
# The side of the compiler's libraries the first cache lies on decides where the second goes.
compiler_libraries=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
if [ "$(printf '%s\n' "$qt_prefix" "$compiler_libraries" | LC_ALL=C sort | head -n 1)" = "$qt_prefix" ]; then
    other_side=/var/tmp
else
    other_side=/tmp
fi
rm -rf -- "$work"
mkdir -p -- "$work"
cache=$(mktemp -d "$other_side/lork-same-cache.XXXXXX")
trap 'rm -rf -- "$cache"' EXIT

git clone --quiet --no-hardlinks "$source_dir" "$work/clone"
if ! git diff --quiet HEAD; then
    git diff --binary HEAD | git -C "$work/clone" apply
fi
cp -a -- "$qt_prefix" "$cache/"

# build WHAT FOLDER LOG: scripts/windows.sh run in FOLDER against the copy of Qt, with
# another umask, time zone and locale; fails, saying so, when it fails or does not take
# that Qt.
build() {
    echo "building the zips again $1, in $2, with Qt in $cache"
    (
        cd "$2"
        umask 077
        TZ=Asia/Kamchatka LC_ALL=C.UTF-8 LORK_WINDOWS_CACHE=$cache scripts/windows.sh
    ) >"$3" 2>&1 || {
        tail -n 40 "$3" >&2
        echo "FAIL: the build $1" >&2
        exit 1
    }
    if ! grep -q "^Qt .* for Windows is in $cache/" "$3"; then
        echo "FAIL: the build $1 did not take the copy of Qt (see $3)" >&2
        exit 1
    fi
}

# compare WHAT BUILD: the zips, the installer and the checksums in BUILD against the
# first build's, byte for byte; what differs is shown.
failures=0
compare() {
    for first in "$build"/lork-*-windows-x86_64.zip "$build"/lork-*-windows-x86_64-sources.zip \
        "$build"/lork-*-windows-x86_64-setup.exe "$build"/SHA256SUMS; do
        name=$(basename "$first")
        second=$2/$name
        if cmp -s "$first" "$second"; then
            echo "$name $1: the same bytes: $(sha256sum "$first" | cut -d' ' -f1)"
            continue
        fi
        failures=$((failures + 1))
        echo "FAIL: $name $1 differs from the first build's" >&2
        case $name in
        *.zip)
            rm -rf -- "$work/first-$name" "$work/second-$name"
            unzip -q "$first" -d "$work/first-$name"
            unzip -q "$second" -d "$work/second-$name"
            diff -r -q "$work/first-$name" "$work/second-$name" >&2 || true
            unzip -Z -l "$first" >"$work/first-$name.list"
            unzip -Z -l "$second" >"$work/second-$name.list"
            diff "$work/first-$name.list" "$work/second-$name.list" | head -n 20 >&2 || true
            ;;
        *) cmp "$first" "$second" >&2 || true ;;
        esac
    done
}

build "from another clone" "$work/clone" "$work/second.log"
compare "from another clone" "$work/clone/build-windows"

# From the sources alone, as a distributor has them: the zip of sources unpacked, the
# game's release tarball in it unpacked there, and scripts/windows.sh run in that tree,
# which is no git checkout (it lies outside any), so the commit and its time come from
# the tarball's RELEASE. A tree with changes not committed has no tarball of its own.
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
    echo "the build from the sources alone is left out: the tree has changes not committed"
else
    sources_zip=$(ls "$build"/lork-*-windows-x86_64-sources.zip)
    unpacked=$(mktemp -d "$other_side/lork-from-sources.XXXXXX")
    trap 'rm -rf -- "$cache" "$unpacked"' EXIT
    unzip -q "$sources_zip" -d "$unpacked"
    sources=$(ls -d "$unpacked"/lork-*-sources)
    tar -C "$sources" -xJf "$(ls "$sources"/lork-*.tar.xz)"
    tree=$(ls -d "$sources"/lork-*/)
    build "from the sources alone" "$tree" "$work/from-sources.log"
    compare "from the sources alone" "$tree/build-windows"
fi
[ "$failures" -eq 0 ] || exit 1
rm -rf -- "$work"
