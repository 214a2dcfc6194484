#!/bin/sh
# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the .deb afresh in build-pkg/ and prints its path and SHA-256.
# The same commit gives the same bytes wherever and whenever it is built: every time stamp
# in the package is SOURCE_DATE_EPOCH, which is the last commit's time unless the builder
# has set it (outside a git checkout, the date of the newest packaging/changelog entry).
set -eu
cd "$(dirname "$0")/.."

# dpkg-dev: dpkg-shlibdeps for Depends and dpkg-parsechangelog; file: CPack's strip step.
packages="dpkg-dev file"
in_git=false
if [ -e .git ]; then
    in_git=true
    packages="$packages git"
fi
# shellcheck disable=SC2086
scripts/install-deps.sh $packages

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    if $in_git; then
        SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
    else
        SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l packaging/changelog -STimestamp)
    fi
fi
export SOURCE_DATE_EPOCH
# The install rules give every file its mode, but CMake makes the folders above them, and
# CPack the members of the .deb itself, with the umask: 022 as Debian builds with, so a
# stricter one does not lock players out of /usr/share/lork.
umask 022

build="build-pkg"
rm -rf "$build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
cmake --build "$build" -j"$(nproc)"
(cd "$build" && cpack -G DEB)

deb=$(find "$build" -maxdepth 1 -name 'lork_*.deb')
echo
echo "Package: $deb"
sha256sum "$deb"
