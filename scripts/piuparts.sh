#!/bin/sh
# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Debian's own install test for the game's .deb: builds the package with
# scripts/package.sh (in build-pkg/), then piuparts installs it with its dependencies
# into a clean chroot of this machine's Debian release, removes and purges it, and fails
# when anything is left behind or changed. The clean chroot is kept as a tarball in
# /var/cache/lork/chroot/ (LORK_CHROOT_CACHE), so that later runs skip debootstrap.
# Needs root, and the Debian mirror apt here uses.
# usage: scripts/piuparts.sh
set -eu
cd "$(dirname "$0")/.."
if [ $# -ne 0 ]; then
    echo "usage: scripts/piuparts.sh (it takes no arguments)" >&2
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

scripts/package.sh
deb=$(find build-pkg -maxdepth 1 -name 'lork_*.deb')
[ -n "$deb" ] || { echo "piuparts.sh: cpack made no .deb in build-pkg/" >&2; exit 1; }

cache=${LORK_CHROOT_CACHE:-/var/cache/lork/chroot}
mkdir -p -- "$cache"
base=$cache/$release-piuparts.tar.gz
log=$(mktemp /var/tmp/lork-piuparts.XXXXXX)
trap 'rm -f -- "$log"' EXIT

# One run at a time makes the clean chroot; the others wait for it and then use it.
exec 9>"$cache/$release-piuparts.lock"
flock 9
if [ -s "$base" ]; then
    from="--basetgz=$base"
    flock -u 9
    echo "piuparts $release: from the cached clean chroot $base"
else
    from="--save=$base"
    echo "piuparts $release: debootstrap of a clean chroot, to be kept as $base"
fi
# lork is not in Debian, so there is no older version to upgrade from.
if piuparts --distribution="$release" --mirror="$mirror main" "$from" \
    --no-upgrade-test --pedantic-purge-test --log-file="$log" "$deb" >/dev/null 2>&1; then
    grep 'PASS' "$log" | tail -n 3
    echo "piuparts $release: $deb installs, purges and leaves nothing behind"
else
    tail -n 60 "$log" >&2
    echo "piuparts $release: FAILED for $deb (the last 60 lines of its log are above)" >&2
    exit 1
fi
