#!/bin/sh
# Debian's own install test for the game's .deb: piuparts installs it with its
# dependencies into a clean chroot of the named release, removes and purges it, and fails
# when anything is left behind or changed. The clean chroot is kept as a tarball in
# /var/cache/lork/chroot/ (LORK_CHROOT_CACHE) so that later runs skip debootstrap.
# Needs root, and the Debian mirror apt here uses.
# usage: scripts/piuparts.sh RELEASE DEB
set -eu
cd "$(dirname "$0")/.."
if [ $# -ne 2 ]; then
    echo "usage: scripts/piuparts.sh bookworm|trixie DEB" >&2
    exit 2
fi
release=$1 deb=$2
[ -f "$deb" ] || { echo "piuparts.sh: no such package: $deb" >&2; exit 2; }
if [ "$(id -u)" -ne 0 ]; then
    echo "piuparts.sh: piuparts needs root" >&2
    exit 1
fi
scripts/install-deps.sh piuparts debootstrap
mirror=$(scripts/debian-mirror.sh)

cache=${LORK_CHROOT_CACHE:-/var/cache/lork/chroot}
mkdir -p -- "$cache"
base=$cache/$release-piuparts.tar.gz
log=$(mktemp /var/tmp/lork-piuparts.XXXXXX)
trap 'rm -f -- "$log"' EXIT

# One run at a time makes the clean chroot; the others wait and then use it.
exec 9>"$cache/$release-piuparts.lock"
flock 9
if [ -s "$base" ]; then
    from="--basetgz=$base"
    flock -u 9
else
    from="--save=$base"
fi
# lork is not in Debian, so there is no older version to upgrade from.
if piuparts --distribution="$release" --mirror="$mirror main" "$from" \
    --no-upgrade-test --pedantic-purge-test --log-file="$log" "$deb" >/dev/null 2>&1; then
    grep -E 'PASS' "$log" | tail -n 3
    echo "piuparts $release: $(basename "$deb") installs, purges and leaves nothing behind"
else
    tail -n 60 "$log" >&2
    echo "piuparts $release: FAILED for $deb (the whole log is above, last 60 lines)" >&2
    exit 1
fi
