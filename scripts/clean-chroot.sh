#!/bin/sh
# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Prints the path of a clean minimal Debian of the named release, as a tarball: what
# debootstrap --variant=minbase makes, with eatmydata (as piuparts makes its own). The
# package's autopkgtests run in it and piuparts installs the package in it. With --build,
# the same with build-essential and dpkg-dev added, which pbuilder builds the package in.
# Each is made once and kept in /var/cache/lork/chroot/ (LORK_CHROOT_CACHE), as
# RELEASE-clean.tar.gz and RELEASE-build.tar.gz, with the packages debootstrap fetched kept
# beside them in RELEASE-debs/, where apt in the chroots keeps its own too; --refresh
# makes them again. Needs root, and the Debian mirror apt here uses.
# usage: scripts/clean-chroot.sh bookworm|trixie [--build] [--refresh]
set -eu
cd "$(dirname "$0")/.."
usage="usage: scripts/clean-chroot.sh bookworm|trixie [--build] [--refresh]"
release="" refresh=false build=false
for argument in "$@"; do
    case $argument in
    bookworm | trixie) release=$argument ;;
    --build) build=true ;;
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
with_build=$cache/$release-build.tar.gz
wanted=$tarball
$build && wanted=$with_build
if ! $refresh && [ -s "$wanted" ]; then
    echo "$wanted"
    exit 0
fi
scripts/install-deps.sh debootstrap debian-archive-keyring >&2
$build && scripts/install-deps.sh pbuilder >&2
mirror=$(scripts/debian-mirror.sh)
debs=$cache/$release-debs
mkdir -p -- "$cache" "$debs"
# One run makes them; the others wait for it and then take them.
exec 9>"$cache/$release-clean.lock"
flock 9
if $refresh || [ ! -s "$tarball" ]; then
    root=$(mktemp -d /var/tmp/lork-clean-"$release".XXXXXX)
    trap 'rm -rf -- "$root" "$root.log" "$tarball.partial"' EXIT
    # The chroot's / is the folder mktemp made; every user must get through it, as through
    # the / of any system (pbuilder builds as a user).
    chmod 755 "$root"
    echo "clean-chroot.sh: debootstrap of a minimal $release from $mirror" >&2
    if ! debootstrap --variant=minbase --include=eatmydata --cache-dir="$debs" \
        "$release" "$root" "$mirror" >"$root.log" 2>&1; then
        tail -n 30 "$root.log" >&2
        [ -f "$root/debootstrap/debootstrap.log" ] && tail -n 30 "$root/debootstrap/debootstrap.log" >&2
        echo "clean-chroot.sh: debootstrap of $release from $mirror failed" >&2
        exit 1
    fi
    rm -f -- "$root/var/cache/apt/archives/"*.deb
    tar -C "$root" --numeric-owner -czf "$tarball.partial" .
    mv -f -- "$tarball.partial" "$tarball"
    rm -rf -- "$root" "$root.log"
    trap - EXIT
    rm -f -- "$with_build"
    echo "clean-chroot.sh: kept as $tarball" >&2
fi
if $build && { $refresh || [ ! -s "$with_build" ]; }; then
    # pbuilder's own update adds build-essential and dpkg-dev to a copy of the clean one.
    echo "clean-chroot.sh: build-essential and dpkg-dev into a copy of $tarball" >&2
    cp -- "$tarball" "$with_build.partial"
    log=$(mktemp /var/tmp/lork-clean-build.XXXXXX)
    config=$(mktemp /var/tmp/lork-clean-build.XXXXXX)
    trap 'rm -f -- "$with_build.partial" "$log" "$config"' EXIT
    # A configuration of its own, so that nothing in ~/.pbuilderrc changes it.
    printf 'APTCACHE="%s"\nAPTCACHEHARDLINK=no\nEXTRAPACKAGES=eatmydata\n' "$debs" >"$config"
    if ! pbuilder update --basetgz "$with_build.partial" --distribution "$release" \
        --mirror "$mirror" --configfile "$config" >"$log" 2>&1; then
        tail -n 40 "$log" >&2
        echo "clean-chroot.sh: pbuilder could not add build-essential to $release" >&2
        exit 1
    fi
    mv -f -- "$with_build.partial" "$with_build"
    echo "clean-chroot.sh: kept as $with_build" >&2
fi
echo "$wanted"
