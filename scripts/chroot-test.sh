#!/bin/sh
# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Proves the README's commands on a fresh minimal Debian of the named release, as a new
# player would meet it: a debootstrap'd minbase system with git added and nothing else.
# A fresh clone of this repository is copied in, the play command builds the game and
# starts it (off screen), the test command runs every test as root (so the disk tests
# mount their tmpfs and read-only folder for real), and scripts/debian-build.sh builds the
# Debian package there as Debian does (pbuilder, in a clean chroot of the same release,
# tests on), then runs its autopkgtests, lintian and piuparts on it.
# The test command's windows stage builds Qt for Windows there from the release's own
# source, each time (the chroot has no cache of it).
#
# The minbase system is debootstrap'd once per release and kept as a tarball in
# /var/cache/lork/chroot/ (LORK_CHROOT_CACHE), with the packages apt fetched beside it, so
# later runs start from the tarball. Needs root, and the Debian mirror apt here uses.
#
# usage: scripts/chroot-test.sh RELEASE [--quick | --suite] [--refresh] [--keep]
#   RELEASE    bookworm or trixie
#   --quick    the test command's --quick (the suite alone), and no Debian build (what
#              CI proves of the release it does not run on, within its time)
#   --suite    the test command's --quick, then the Debian build
#   --refresh  debootstrap again instead of using the cached tarball
#   --keep     leave the chroot's folder in place afterwards (mounts are always undone)
set -eu
cd "$(dirname "$0")/.."
source_dir=$(pwd -P)

usage="usage: scripts/chroot-test.sh bookworm|trixie [--quick | --suite] [--refresh] [--keep]"
release="" quick=false debian=true refresh=false keep=false
for argument in "$@"; do
    case $argument in
    --quick) quick=true debian=false ;;
    --suite) quick=true ;;
    --refresh) refresh=true ;;
    --keep) keep=true ;;
    -h | --help)
        sed -n '2,24p' "$0" | cut -c3-
        exit 0
        ;;
    bookworm | trixie)
        [ -z "$release" ] || { echo "chroot-test.sh: one release only; $usage" >&2; exit 2; }
        release=$argument
        ;;
    *)
        echo "chroot-test.sh: unknown argument $argument; $usage" >&2
        exit 2
        ;;
    esac
done
[ -n "$release" ] || { echo "chroot-test.sh: which release? $usage" >&2; exit 2; }
if [ "$(id -u)" -ne 0 ]; then
    echo "chroot-test.sh: needs root (debootstrap, chroot and mounts)" >&2
    exit 1
fi

step="preparing"
summary=""
step_started=$(date +%s)
run_started=$step_started
root=""
player=""

begin() {
    step=$1
    step_started=$(date +%s)
    echo
    echo "=== chroot $release: $step ==="
}
end() {
    summary="$summary
  $step: $(($(date +%s) - step_started)) s"
}

# Every mount below the chroot, deepest first, including any a failed test left behind.
mounts_below() {
    awk -v root="$1" '{ gsub(/\\040/, " ", $5) } $5 == root || index($5, root "/") == 1 { print $5 }' \
        /proc/self/mountinfo | sort -r
}
# Processes whose root is the chroot or a chroot inside it (piuparts makes one): what this
# run started there and what those started.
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
# Stops them before anything is unmounted or removed under their feet: TERM, then KILL
# after ten seconds.
stop_processes_in() {
    pids=$(processes_in "$1")
    [ -n "$pids" ] || return 0
    # shellcheck disable=SC2086
    echo "chroot-test.sh: stopping what still runs in the chroot:" $pids >&2
    # shellcheck disable=SC2086
    kill -TERM $pids 2>/dev/null || true
    tries=0
    while [ -n "$(processes_in "$1")" ] && [ "$tries" -lt 10 ]; do
        sleep 1
        tries=$((tries + 1))
    done
    pids=$(processes_in "$1")
    # shellcheck disable=SC2086
    [ -z "$pids" ] || kill -KILL $pids 2>/dev/null || true
    sleep 1
}
unmount_below() {
    mounts_below "$1" | while IFS= read -r mount; do
        umount "$mount" 2>/dev/null || umount -l "$mount" || echo "chroot-test.sh: cannot unmount $mount" >&2
    done
}
cleanup() {
    status=$?
    trap - EXIT INT TERM HUP
    if [ -n "$player" ] && kill -0 "$player" 2>/dev/null; then
        kill "$player" 2>/dev/null || true
    fi
    if [ -n "$root" ]; then
        stop_processes_in "$root"
        unmount_below "$root"
        running=$(processes_in "$root")
        mounted=$(mounts_below "$root")
        if [ -n "$running$mounted" ]; then
            echo "chroot-test.sh: the chroot stays in $root; still running there: ${running:-nothing};" \
                "still mounted: ${mounted:-nothing}" >&2
            [ "$status" -ne 0 ] || status=1
        elif $keep; then
            echo "The chroot stays in $root"
        else
            rm -rf -- "$root"
        fi
    fi
    echo
    if [ "$status" -eq 0 ]; then
        echo "chroot $release: all passed in $(($(date +%s) - run_started)) s:$summary"
    else
        echo "chroot $release: FAILED in step \"$step\" (exit status $status) after $(($(date +%s) - step_started)) s$(
            [ -n "$summary" ] && printf '; passed before it:%s' "$summary")" >&2
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# The clone that goes in is the committed state; say so when the work tree holds more.
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
    echo "chroot-test.sh: note: uncommitted changes stay out; the chroot gets $(git rev-parse --short HEAD)"
fi

scripts/install-deps.sh debootstrap util-linux git
mirror=$(scripts/debian-mirror.sh)

cache=${LORK_CHROOT_CACHE:-/var/cache/lork/chroot}
mkdir -p -- "$cache"
tarball=$cache/$release-minbase.tar.gz
debs=$cache/$release-debs
mkdir -p -- "$debs/partial"

begin "base system"
# One run of a release at a time: they share the tarball and apt's package folder.
exec 9>"$cache/$release.lock"
if ! flock -n 9; then
    echo "waiting for another chroot run of $release to end"
    flock 9
fi
if $refresh || [ ! -s "$tarball" ]; then
    echo "debootstrap $release (minbase and git) from $mirror"
    # Made in the chroot's own folder, so that the clean-up covers a debootstrap cut short.
    root=$(mktemp -d /var/tmp/lork-debootstrap-"$release".XXXXXX)
    root=$(cd "$root" && pwd -P)
    chmod 755 "$root"
    if ! debootstrap --variant=minbase --include=git "$release" "$root" "$mirror" \
        >"$root.log" 2>&1; then
        tail -n 30 "$root.log" >&2
        [ -f "$root/debootstrap/debootstrap.log" ] && tail -n 30 "$root/debootstrap/debootstrap.log" >&2
        rm -f -- "$root.log"
        echo "chroot-test.sh: debootstrap of $release from $mirror failed" >&2
        exit 1
    fi
    rm -f -- "$root.log" "$root/var/cache/apt/archives/"*.deb
    unmount_below "$root"
    tar -C "$root" --numeric-owner -czf "$tarball.partial" .
    mv -f -- "$tarball.partial" "$tarball"
    rm -rf -- "$root"
    root=""
    echo "cached as $tarball"
else
    echo "from the cached $tarball ($(date -r "$tarball" '+%Y-%m-%d %H:%M'); --refresh makes it again)"
fi

root=$(mktemp -d /var/tmp/lork-chroot-"$release".XXXXXX)
# The mount table has the real path, which the clean-up compares with.
root=$(cd "$root" && pwd -P)
tar -C "$root" --numeric-owner -xzf "$tarball"
# The chroot's / is the folder mktemp made for it; other users must get through it, as
# through the / of any system (the tests build as nobody, too).
chmod 755 "$root"
# What an installed system has: the name servers, and its own host name in /etc/hosts
# (sudo looks it up). The chroot shares this machine's host name.
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
hostname=$(uname -n)
printf '%s\n' "$hostname" >"$root/etc/hostname"
printf '127.0.0.1\tlocalhost\n127.0.1.1\t%s\n::1\t\tlocalhost ip6-localhost ip6-loopback\n' \
    "$hostname" >"$root/etc/hosts"
# Nothing runs services in a chroot; tell the packages' scripts so.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
# The chroot is a private mount of its own, and so is every bind into it, so that nothing
# mounted in it (its /dev/shm, what the tests mount) shows up on this machine's side, even
# where this machine's mounts are shared, as under systemd.
mount --bind "$root" "$root"
mount --make-private "$root"
mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
mount --bind /dev "$root/dev"
mount --make-private "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
mount --make-private "$root/dev/pts"
# Shared memory and POSIX semaphores (faketime needs them), the chroot's own.
mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$root/dev/shm"
# The packages apt downloads are kept between runs; the system they go into is new. So is
# piuparts's clean chroot, kept beside the base tarballs.
mount --bind "$debs" "$root/var/cache/apt/archives"
mount --make-private "$root/var/cache/apt/archives"
mkdir -p -- "$root/var/cache/lork/chroot"
mount --bind "$cache" "$root/var/cache/lork/chroot"
mount --make-private "$root/var/cache/lork/chroot"
end

begin "clone"
git clone --quiet --no-hardlinks "$source_dir" "$root/root/lork"
git -C "$root/root/lork" log -1 --format='%h %s'
end

# in_chroot COMMAND...: runs a command in the clone as root with the environment of a
# fresh machine's root shell, which has no locale set at all: whatever needs one sets it
# itself (with chroot_exec=exec, in place of the calling shell). Only the terminal's type
# and the test command's own settings are passed on.
chroot_exec=""
in_chroot() {
    $chroot_exec chroot "$root" /usr/bin/env -i HOME=/root TERM="${TERM:-dumb}" \
        PATH=/usr/sbin:/usr/bin:/sbin:/bin \
        CI="${CI:-}" LORK_FUZZ_SECONDS="${LORK_FUZZ_SECONDS:-60}" \
        LORK_SKIP_STAGES="${LORK_SKIP_STAGES:-}" \
        sh -c 'cd /root/lork && exec "$@"' sh "$@"
}

begin "play command (scripts/play.sh)"
# It builds the game and then becomes it; the game must come up and keep running.
(
    chroot_exec="exec"
    in_chroot env QT_QPA_PLATFORM=offscreen scripts/play.sh
) &
player=$!
game="$root/root/lork/build/lork"
running=false
while kill -0 "$player" 2>/dev/null; do
    if [ "$(readlink "/proc/$player/exe" 2>/dev/null)" = "$game" ]; then
        sleep 3
        kill -0 "$player" 2>/dev/null && running=true
        break
    fi
    sleep 1
done
if $running; then
    kill "$player"
    wait "$player" || true
    player=""
    echo "the game was built and ran for 3 s"
else
    wait "$player" && status=0 || status=$?
    player=""
    echo "chroot-test.sh: scripts/play.sh ended with status $status before the game was running" >&2
    exit 1
fi
end

if $quick; then
    begin "test command (scripts/test.sh --quick)"
    in_chroot scripts/test.sh --quick
else
    begin "test command (scripts/test.sh)"
    in_chroot scripts/test.sh
fi
end

if $debian; then
    begin "Debian build (scripts/debian-build.sh)"
    in_chroot scripts/debian-build.sh
    end
fi
