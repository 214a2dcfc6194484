#!/bin/sh
# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Proves the README's commands on a fresh minimal Debian; usage below says how.
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/lib.sh"
lork_enter_tree

usage() {
    cat <<'EOF'
usage: scripts/chroot-test.sh RELEASE [--quick | --suite] [--refresh] [--keep]
Proves the README's commands on a fresh minimal Debian of the named release, as a new
player would meet it: a debootstrap'd minbase system with git added and nothing else.
A fresh clone of this repository is copied in, the play command builds the game and
starts it (off screen), the test command runs every test as root (so the disk tests
mount their tmpfs and read-only folder for real), and scripts/debian-build.sh builds the
Debian package there with sbuild, in a clean chroot of the same release, tests on, with
lintian, piuparts and its autopkgtests (in a chroot, through schroot).
The test command's windows stage builds Qt for Windows there from the release's own
source, each time (the chroot has no cache of it).

The minbase system is debootstrap'd once per release and kept as a tarball in
/var/cache/lork/chroot/ (LORK_CHROOT_CACHE), with the packages apt fetched beside it, so
later runs start from the tarball. Needs root, and the Debian mirror apt here uses.

  RELEASE    bookworm or trixie
  --quick    the test command's --quick (the suite alone), and no Debian build (what
             CI proves of the release it does not run on, within its time)
  --suite    the test command's --quick, then the Debian build
  --refresh  debootstrap again instead of using the cached tarball
  --keep     leave the chroot's folder in place afterwards (mounts are always undone)
EOF
}
usage_line="usage: scripts/chroot-test.sh bookworm|trixie [--quick | --suite] [--refresh] [--keep]"
release="" quick=false debian=true refresh=false keep=false
for argument in "$@"; do
    case $argument in
    --quick) quick=true debian=false ;;
    --suite) quick=true ;;
    --refresh) refresh=true ;;
    --keep) keep=true ;;
    -h | --help)
        usage
        exit 0
        ;;
    bookworm | trixie)
        [ -z "$release" ] || { echo "chroot-test.sh: one release only; $usage_line" >&2; exit 2; }
        release=$argument
        ;;
    *)
        echo "chroot-test.sh: unknown argument $argument; $usage_line" >&2
        exit 2
        ;;
    esac
done
[ -n "$release" ] || { echo "chroot-test.sh: which release? $usage_line" >&2; exit 2; }
if [ "$(id -u)" -ne 0 ]; then
    echo "chroot-test.sh: needs root (debootstrap, chroot and mounts)" >&2
    exit 1
fi

LORK_STAGE_PREFIX="chroot $release: "
lork_stage="preparing"
root=""
player=""

cleanup() {
    status=$?
    trap - EXIT INT TERM HUP
    if [ -n "$player" ] && kill -0 "$player" 2>/dev/null; then
        kill "$player" 2>/dev/null || true
    fi
    if [ -n "$root" ]; then
        if ! lork_chroot_release "$root"; then
            [ "$status" -ne 0 ] || status=1
        elif $keep; then
            echo "The chroot stays in $root"
        else
            rm -rf --one-file-system -- "$root"
        fi
    fi
    lork_stage_report "$status"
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
cache=$(cd "$cache" && pwd -P)
debs=$cache/$release-debs
mkdir -p -- "$debs/partial"
sbuild_cache=${LORK_SBUILD_CACHE:-/var/cache/lork/sbuild}

lork_stage_begin "base system"
if $refresh; then
    tarball=$(lork_minbase_tarball "$cache" "$release" "$mirror" --refresh)
else
    [ ! -s "$cache/$release-minbase.tar.gz" ] ||
        echo "from the cached $cache/$release-minbase.tar.gz ($(date -r "$cache/$release-minbase.tar.gz" \
            '+%Y-%m-%d %H:%M'); --refresh makes it again)"
    tarball=$(lork_minbase_tarball "$cache" "$release" "$mirror")
fi
# One run of a release at a time from here on: they share apt's package folder.
exec 9>>"$cache/$release.lock"
if ! flock -n 9; then
    echo "waiting for another chroot run of $release to end"
    flock 9
fi

root=$(mktemp -d /var/tmp/lork-chroot-"$release".XXXXXX)
# The mount table has the real path, which the clean-up compares with.
root=$(cd "$root" && pwd -P)
lork_chroot_unpack "$tarball" "$root"
# The packages apt downloads are kept between runs; the system they go into is new. So are
# the chroot tarballs that sbuild's chroots are unpacked from.
lork_chroot_bind "$root" "$debs" /var/cache/apt/archives
lork_chroot_bind "$root" "$cache" /var/cache/lork/chroot
mkdir -p -- "$sbuild_cache"
sbuild_cache=$(cd "$sbuild_cache" && pwd -P)
lork_chroot_bind "$root" "$sbuild_cache" /var/cache/lork/sbuild
lork_stage_end

lork_stage_begin "clone"
git clone --quiet --no-hardlinks "$lork_tree" "$root/root/lork"
git -C "$root/root/lork" log -1 --format='%h %s'
lork_stage_end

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

lork_stage_begin "play command (scripts/play.sh)"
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
lork_stage_end

if $quick; then
    lork_stage_begin "test command (scripts/test.sh --quick)"
    in_chroot scripts/test.sh --quick
else
    lork_stage_begin "test command (scripts/test.sh)"
    in_chroot scripts/test.sh
fi
lork_stage_end

if $debian; then
    lork_stage_begin "Debian build (scripts/debian-build.sh)"
    in_chroot scripts/debian-build.sh
    lork_stage_end
fi
