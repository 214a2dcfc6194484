#!/bin/sh
# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Prints the path of a clean minimal Debian of the named release, as a tarball: what
# debootstrap --variant=minbase makes, with eatmydata (as piuparts makes its own). The
# package is built in it (pbuilder), its autopkgtests run in it and piuparts installs it in
# it. It is made once and kept in /var/cache/lork/chroot/ (LORK_CHROOT_CACHE) as
# RELEASE-clean.tar.gz, with the packages debootstrap fetched kept beside it in
# RELEASE-debs/, where apt in the chroots keeps its own too; --refresh makes it again.
# Needs root, and the Debian mirror apt here uses.
# usage: scripts/clean-chroot.sh bookworm|trixie [--refresh]
set -eu
cd "$(dirname "$0")/.."
usage="usage: scripts/clean-chroot.sh bookworm|trixie [--refresh]"
release="" refresh=false
for argument in "$@"; do
    case $argument in
    bookworm | trixie) release=$argument ;;
    --refresh) refresh=true ;;
    *)
        echo "clean-chroot.sh: unknown argument $argument; $usage" >&2
        exit 2
        ;;
    esac
done
[ -n "$release" ] || { echo "clean-chroot.sh: which release? $usage" >&2; exit 2; }
if [ "$(id -u)" -ne 0 ]; then
    echo "clean-chroot.sh: debootstrap needs root" >&2
    exit 1
fi

cache=${LORK_CHROOT_CACHE:-/var/cache/lork/chroot}
tarball=$cache/$release-clean.tar.gz
if ! $refresh && [ -s "$tarball" ]; then
    echo "$tarball"
    exit 0
fi
scripts/install-deps.sh debootstrap debian-archive-keyring >&2
mirror=$(scripts/debian-mirror.sh)
mkdir -p -- "$cache" "$cache/$release-debs"
# One run makes it; the others wait for it and then take it.
exec 9>"$cache/$release-clean.lock"
flock 9
if ! $refresh && [ -s "$tarball" ]; then
    echo "$tarball"
    exit 0
fi
root=$(mktemp -d /var/tmp/lork-clean-"$release".XXXXXX)
trap 'rm -rf -- "$root" "$root.log" "$tarball.partial"' EXIT
# The chroot's / is the folder mktemp made; every user must get through it, as through
# the / of any system (pbuilder builds as a user).
chmod 755 "$root"
echo "clean-chroot.sh: debootstrap of a minimal $release from $mirror" >&2
if ! debootstrap --variant=minbase --include=eatmydata --cache-dir="$cache/$release-debs" \
    "$release" "$root" "$mirror" >"$root.log" 2>&1; then
    tail -n 30 "$root.log" >&2
    [ -f "$root/debootstrap/debootstrap.log" ] && tail -n 30 "$root/debootstrap/debootstrap.log" >&2
    echo "clean-chroot.sh: debootstrap of $release from $mirror failed" >&2
    exit 1
fi
rm -f -- "$root/var/cache/apt/archives/"*.deb
tar -C "$root" --numeric-owner -czf "$tarball.partial" .
mv -f -- "$tarball.partial" "$tarball"
echo "clean-chroot.sh: kept as $tarball" >&2
echo "$tarball"
