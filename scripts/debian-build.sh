#!/bin/sh
# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the package as Debian builds it, for this machine's Debian release, and tries the
# built package every way Debian does, in build-debian/:
#   build        the source package (scripts/package.sh --source) built by pbuilder in a
#                clean chroot (scripts/clean-chroot.sh), as a user, without network, with
#                the test suite on
# then, side by side, as they wait on apt and the disk more than on the processor:
#   autopkgtest  debian/tests against the built .deb, in another fresh clean chroot
#   check        the .deb, its -dbgsym and lintian --pedantic on the whole upload
#                (packaging/tests/deb_package_test.sh)
#   piuparts     install, remove and purge of the same .deb (scripts/piuparts.sh)
# The chroots of the build and of the autopkgtests are on a tmpfs of their own each, so that
# they are unpacked and thrown away fast.
# Needs root, and the Debian mirror apt here uses.
# usage: scripts/debian-build.sh
set -eu
cd "$(dirname "$0")/.."
if [ $# -ne 0 ]; then
    echo "usage: scripts/debian-build.sh (it takes no arguments)" >&2
    exit 2
fi
if [ "$(id -u)" -ne 0 ]; then
    echo "debian-build.sh: pbuilder, chroots and piuparts need root" >&2
    exit 1
fi
# shellcheck disable=SC1091
release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
case $release in
bookworm | trixie) ;;
*)
    echo "debian-build.sh: this machine is Debian \"${release:-unknown}\", neither bookworm nor trixie" >&2
    exit 1
    ;;
esac
# Everything the stages below need, piuparts's too: they run side by side, and two of them
# must not both be waiting for apt.
scripts/install-deps.sh pbuilder autopkgtest lintian appstream binutils dpkg-dev util-linux \
    piuparts debootstrap
mirror=$(scripts/debian-mirror.sh)
cache=${LORK_CHROOT_CACHE:-/var/cache/lork/chroot}
debs=$cache/$release-debs
mkdir -p -- "$debs"

out=build-debian
rm -rf -- "$out"
mkdir -p -- "$out"
out=$(cd "$out" && pwd -P)
summary=""
stage=""
started=$(date +%s)
begin() {
    stage=$1
    started=$(date +%s)
    echo
    echo "=== debian-build $release: $stage ==="
}
end() {
    summary="$summary
  $stage: passed in $(($(date +%s) - started)) s"
}
testbed="" place=""
# Processes whose root is the testbed: what the tests started and left.
processes_in() {
    for link in /proc/[0-9]*/root; do
        target=$(readlink "$link" 2>/dev/null) || continue
        case $target in
        "$1" | "$1"/*)
            pid=${link#/proc/}
            echo "${pid%/root}"
            ;;
        esac
    done
}
cleanup() {
    status=$?
    trap - EXIT INT TERM HUP
    if [ -n "$place" ] && mountpoint -q "$place"; then
        umount "$place" 2>/dev/null || umount -l "$place" || true
    fi
    [ -z "$place" ] || rmdir -- "$place" 2>/dev/null || true
    if [ -n "$testbed" ]; then
        pids=$(processes_in "$testbed")
        # shellcheck disable=SC2086
        [ -z "$pids" ] || { kill -KILL $pids 2>/dev/null || true; sleep 1; }
        awk -v root="$testbed" '$5 == root || index($5, root "/") == 1 { print $5 }' \
            /proc/self/mountinfo | sort -r | while IFS= read -r mount; do
            umount "$mount" 2>/dev/null || umount -l "$mount" || true
        done
        if awk -v root="$testbed" 'index($5, root) == 1 { found = 1 } END { exit !found }' \
            /proc/self/mountinfo; then
            echo "debian-build.sh: the testbed $testbed is still mounted; it stays" >&2
        else
            rm -rf --one-file-system -- "$testbed"
        fi
    fi
    echo
    if [ "$status" -eq 0 ]; then
        echo "debian-build $release: all passed:$summary"
    else
        echo "debian-build $release: FAILED in \"$stage\" (exit status $status)$(
            [ -n "$summary" ] && printf '; passed before it:%s' "$summary")" >&2
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

begin "source package"
scripts/package.sh --source
dsc=$(find build-pkg -maxdepth 1 -name 'lork_*.dsc')
clean=$(scripts/clean-chroot.sh "$release")
buildbase=$(scripts/clean-chroot.sh "$release" --build)
end

begin "build in a clean chroot (pbuilder)"
# The clean chroot may be older than the mirror: its package lists are fetched afresh.
# dpkg is told not to sync every file it unpacks, and man-db not to index every manual
# page (the chroot is thrown away).
hooks=$out/hooks
mkdir -p -- "$hooks"
cat >"$hooks/D10fresh-lists" <<'HOOK'
#!/bin/sh
set -e
echo force-unsafe-io >/etc/dpkg/dpkg.cfg.d/lork-unsafe-io
echo 'man-db man-db/auto-update boolean false' | debconf-set-selections
apt-get -q update
HOOK
chmod 755 "$hooks/D10fresh-lists"
place=$(mktemp -d /var/tmp/lork-pbuilder-"$release".XXXXXX)
mount -t tmpfs -o size=12g,mode=755 tmpfs "$place"
# A configuration of its own, so that nothing in ~/.pbuilderrc changes the build. The
# build runs as the user pbuilder, without network.
cat >"$out/pbuilderrc" <<CONFIG
BASETGZ="$buildbase"
DISTRIBUTION="$release"
MIRRORSITE="$mirror"
BUILDRESULT="$out"
APTCACHE="$debs"
APTCACHEHARDLINK=no
HOOKDIR="$hooks"
BUILDPLACE="$place"
USENETWORK=no
# apt resolves the build dependencies, as on Debian's build daemons.
PBUILDERSATISFYDEPENDSCMD=/usr/lib/pbuilder/pbuilder-satisfydepends-apt
BUILDUSERID=1234
BUILDUSERNAME=pbuilder
CONFIG
if ! pbuilder build --configfile "$out/pbuilderrc" --debbuildopts "--jobs=$(nproc)" \
    "$dsc" >"$out/build.log" 2>&1; then
    tail -n 150 "$out/build.log" >&2
    echo "debian-build.sh: pbuilder could not build $dsc (its log: $out/build.log)" >&2
    exit 1
fi
grep -E '^([0-9]+% tests passed|Total Test time)' "$out/build.log" || true
changes=$(find "$out" -maxdepth 1 -name 'lork_*_*.changes' ! -name '*_source.changes')
deb=$(find "$out" -maxdepth 1 -name 'lork_*.deb')
[ -n "$changes" ] && [ -n "$deb" ] || { echo "debian-build.sh: pbuilder made no .changes and .deb in $out" >&2; exit 1; }
(cd "$out" && sha256sum -- *.deb)
umount "$place"
rmdir -- "$place"
place=""
end

begin "autopkgtest, package check and lintian, piuparts"
# A fresh clean chroot of its own, so that the package brings everything the game needs.
testbed=$(mktemp -d /var/tmp/lork-autopkgtest-"$release".XXXXXX)
testbed=$(cd "$testbed" && pwd -P)
mount -t tmpfs -o size=12g,mode=755 tmpfs "$testbed"
mount --make-private "$testbed"
tar -C "$testbed" --numeric-owner -xzf "$clean"
cp -L /etc/resolv.conf "$testbed/etc/resolv.conf"
printf '#!/bin/sh\nexit 101\n' >"$testbed/usr/sbin/policy-rc.d"
chmod 755 "$testbed/usr/sbin/policy-rc.d"
echo force-unsafe-io >"$testbed/etc/dpkg/dpkg.cfg.d/lork-unsafe-io"
echo 'man-db man-db/auto-update boolean false' | chroot "$testbed" debconf-set-selections
mount -t proc proc "$testbed/proc"
mount -t sysfs sysfs "$testbed/sys"
mount --bind /dev "$testbed/dev"
mount --make-private "$testbed/dev"
mount --bind /dev/pts "$testbed/dev/pts"
mount --make-private "$testbed/dev/pts"
mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$testbed/dev/shm"
# The packages fetched so far, copied in: a folder of apt's own, not one shared with
# another apt, which might hold its lock just then.
find "$debs" -maxdepth 1 -name '*.deb' -exec cp -t "$testbed/var/cache/apt/archives/" {} +
version=${dsc##*/lork_}
version=${version%.dsc}

# side NAME COMMAND...: runs a command in the background, its output in build-debian/NAME.log
side() {
    name=$1
    shift
    (
        began=$(date +%s)
        status=0
        "$@" >"$out/$name.log" 2>&1 || status=$?
        echo "$status $(($(date +%s) - began))" >"$out/$name.status"
    ) &
}
autopkgtests() {
    chroot "$testbed" apt-get -q update
    # The tests come from the source tree that was built; the binaries are the built ones.
    autopkgtest --output-dir "$out/autopkgtest" "$deb" "build-pkg/lork-${version%-*}/" \
        -- chroot "$testbed"
}
side autopkgtest autopkgtests
side check sh packaging/tests/deb_package_test.sh "$changes" "$out/check"
side piuparts scripts/piuparts.sh "$deb"
wait
failed=""
for name in autopkgtest check piuparts; do
    read -r status seconds <"$out/$name.status" || { status=1 seconds=0; }
    echo
    echo "--- $name: $([ "$status" -eq 0 ] && echo passed || echo "FAILED ($status)") in $seconds s"
    case $name in
    autopkgtest) cat "$out/autopkgtest/summary" 2>/dev/null || true ;;
    check) sed -n '/^running with root/,$p' "$out/check.log" ;;
    piuparts) tail -n 3 "$out/piuparts.log" ;;
    esac
    if [ "$status" -ne 0 ]; then
        tail -n 80 "$out/$name.log" >&2
        failed="$failed $name"
    fi
done
if [ -n "$failed" ]; then
    echo "debian-build.sh: failed:$failed (their logs are in $out/)" >&2
    exit 1
fi
end
