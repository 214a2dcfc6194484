#!/bin/sh
# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Debian's own install test for the game's .deb: piuparts installs the package with its
# dependencies into a clean chroot of this machine's Debian release, removes and purges
# it, and fails when anything is left behind or changed. The package is the .deb named,
# or else one built with scripts/package.sh (in build-pkg/, without its tests). The clean
# chroot is the one scripts/clean-chroot.sh keeps in /var/cache/lork/chroot/.
# Needs root, and the Debian mirror apt here uses.
# usage: scripts/piuparts.sh [DEB]
set -eu
cd "$(dirname "$0")/.."
if [ $# -gt 1 ]; then
    echo "usage: scripts/piuparts.sh [DEB]" >&2
    exit 2
fi
if [ "$(id -u)" -ne 0 ]; then
    echo "piuparts.sh: piuparts needs root" >&2
    exit 1
fi
scripts/install-deps.sh piuparts debootstrap
# shellcheck disable=SC1091
release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ -n "$release" ] || { echo "piuparts.sh: /etc/os-release names no release" >&2; exit 1; }
mirror=$(scripts/debian-mirror.sh)

if [ $# -eq 1 ]; then
    deb=$1
    [ -f "$deb" ] || { echo "piuparts.sh: there is no $deb" >&2; exit 1; }
else
    DEB_BUILD_OPTIONS="nocheck${DEB_BUILD_OPTIONS:+ $DEB_BUILD_OPTIONS}" scripts/package.sh
    deb=$(find build-pkg -maxdepth 1 -name 'lork_*.deb')
    [ -n "$deb" ] || { echo "piuparts.sh: scripts/package.sh made no .deb in build-pkg/" >&2; exit 1; }
fi

base=$(scripts/clean-chroot.sh "$release")
log=$(mktemp /var/tmp/lork-piuparts.XXXXXX)
trap 'rm -f -- "$log"' EXIT
echo "piuparts $release: from the clean chroot $base"
# lork is not in Debian, so there is no older version to upgrade from.
if piuparts --distribution="$release" --mirror="$mirror main" --basetgz="$base" \
    --no-upgrade-test --pedantic-purge-test --log-file="$log" "$deb" >/dev/null 2>&1; then
    grep 'PASS' "$log" | tail -n 3
    echo "piuparts $release: $deb installs, purges and leaves nothing behind"
else
    tail -n 60 "$log" >&2
    echo "piuparts $release: FAILED for $deb (the last 60 lines of its log are above)" >&2
    exit 1
fi
