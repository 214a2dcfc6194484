#!/bin/sh
# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Prints the path of a clean minimal Debian of the named release, as a tarball: the one
# scripts/chroot-test.sh starts from, what debootstrap --variant=minbase makes with git
# added, kept in /var/cache/lork/chroot/ (LORK_CHROOT_CACHE) as RELEASE-minbase.tar.gz;
# made here the same way when it is not there yet. The package's autopkgtests run in it
# and piuparts installs the package in it. With --build, the same with build-essential and
# dpkg-dev added (and the package lists apt fetched for them), which pbuilder builds the
# package in, kept beside it as RELEASE-build.tar.gz. The packages apt fetches are kept in
# RELEASE-debs/, as the chroot proof keeps its own. --refresh makes them again.
# Needs root, and the Debian mirror apt here uses.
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
tarball=$cache/$release-minbase.tar.gz
with_build=$cache/$release-build.tar.gz
wanted=$tarball
$build && wanted=$with_build
if ! $refresh && [ -s "$wanted" ]; then
    echo "$wanted"
    exit 0
fi
scripts/install-deps.sh debootstrap debian-archive-keyring >&2
mirror=$(scripts/debian-mirror.sh)
debs=$cache/$release-debs
mkdir -p -- "$cache" "$debs"
root=""
cleanup() {
    if [ -n "$root" ]; then
        for mount in "$root/var/cache/apt/archives" "$root/dev" "$root/proc"; do
            mountpoint -q "$mount" 2>/dev/null && { umount "$mount" || umount -l "$mount"; }
        done
        rm -rf --one-file-system -- "$root" "$root.log"
    fi
    rm -f -- "$tarball.partial" "$with_build.partial"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
# pack ROOT TARBALL: gzip at its fastest, since the tarballs are unpacked far more often
# than they are made.
pack() {
    tar -C "$1" --numeric-owner --use-compress-program='gzip -1' -cf "$2.partial" .
    mv -f -- "$2.partial" "$2"
    echo "clean-chroot.sh: kept as $2" >&2
}
new_root() {
    root=$(mktemp -d /var/tmp/lork-clean-"$release".XXXXXX)
    # The chroot's / is the folder mktemp made; every user must get through it, as through
    # the / of any system (pbuilder builds as a user).
    chmod 755 "$root"
}

# The minimal system is made under the chroot proof's own lock. A chroot proof of this
# release holds that lock all through its run, and runs this script inside: so the lock
# is taken only when the tarball is missing, and the wait ends as soon as it is there.
if $refresh || [ ! -s "$tarball" ]; then
    exec 8>"$cache/$release.lock"
    until flock -n 8; do
        if ! $refresh && [ -s "$tarball" ]; then
            break
        fi
        echo "clean-chroot.sh: waiting for another run to make $tarball" >&2
        sleep 10
    done
fi
if $refresh || [ ! -s "$tarball" ]; then
    new_root
    echo "clean-chroot.sh: debootstrap of a minimal $release (minbase and git) from $mirror" >&2
    if ! debootstrap --variant=minbase --include=git --cache-dir="$debs" \
        "$release" "$root" "$mirror" >"$root.log" 2>&1; then
        tail -n 30 "$root.log" >&2
        [ -f "$root/debootstrap/debootstrap.log" ] && tail -n 30 "$root/debootstrap/debootstrap.log" >&2
        echo "clean-chroot.sh: debootstrap of $release from $mirror failed" >&2
        exit 1
    fi
    rm -f -- "$root/var/cache/apt/archives/"*.deb
    pack "$root" "$tarball"
    rm -f -- "$with_build"
fi
exec 8>&-
# The one with build-essential: one run makes it, the others wait for it.
exec 9>"$cache/$release-build.lock"
flock 9
if $build && { $refresh || [ ! -s "$with_build" ]; }; then
    if [ -z "$root" ]; then
        new_root
        tar -C "$root" --numeric-owner -xzf "$tarball"
    fi
    echo "clean-chroot.sh: build-essential and dpkg-dev into a copy of $tarball" >&2
    mount -t proc proc "$root/proc"
    mount --bind /dev "$root/dev"
    mount --bind "$debs" "$root/var/cache/apt/archives"
    cp -L /etc/resolv.conf "$root/etc/resolv.conf"
    # The chroot is packed away at once: dpkg need not sync every file it unpacks.
    echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/lork-unsafe-io"
    if ! chroot "$root" sh -c 'apt-get -q update && DEBIAN_FRONTEND=noninteractive \
        apt-get -q -y --no-install-recommends install build-essential dpkg-dev' >"$root.log" 2>&1; then
        tail -n 40 "$root.log" >&2
        echo "clean-chroot.sh: could not add build-essential to $release" >&2
        exit 1
    fi
    umount "$root/var/cache/apt/archives" "$root/dev" "$root/proc"
    rm -f -- "$root/etc/dpkg/dpkg.cfg.d/lork-unsafe-io"
    pack "$root" "$with_build"
fi
echo "$wanted"
