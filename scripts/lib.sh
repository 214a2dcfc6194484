# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Shell functions that more than one of the project's scripts needs, each written once.
# A script takes them with ". scripts/lib.sh" from the top of the source tree.

# lork_minbase_tarball CACHE RELEASE MIRROR: prints the path of the cached tarball of a
# debootstrap'd minbase system of RELEASE (with git), CACHE/RELEASE-minbase.tar.gz, and
# makes it first when it is not there. The tarball is written under another name and
# moved into place, so a tarball that is there is whole, and is used as it is; only its
# making takes the release's lock (CACHE/RELEASE.lock), as other runs may be making it.
lork_minbase_tarball() {
    _cache=$1 _release=$2 _mirror=$3
    _tarball=$_cache/$_release-minbase.tar.gz
    mkdir -p -- "$_cache"
    if [ ! -s "$_tarball" ]; then
        exec 6>"$_cache/$_release.lock"
        # Whoever holds the lock may hold it for a whole run, the tarball made long before:
        # the tarball coming is as good as the lock.
        while [ ! -s "$_tarball" ] && ! flock -n 6; do
            sleep 5
        done
        if [ ! -s "$_tarball" ]; then
            echo "debootstrap $_release (minbase and git) from $_mirror" >&2
            _work=$(mktemp -d /var/tmp/lork-debootstrap-"$_release".XXXXXX)
            chmod 755 "$_work"
            if ! debootstrap --variant=minbase --include=git "$_release" "$_work" "$_mirror" \
                >"$_work.log" 2>&1; then
                tail -n 30 "$_work.log" >&2
                rm -rf -- "$_work" "$_work.log"
                echo "debootstrap of $_release from $_mirror failed" >&2
                exec 6>&-
                return 1
            fi
            rm -f -- "$_work.log" "$_work/var/cache/apt/archives/"*.deb
            tar -C "$_work" --numeric-owner -czf "$_tarball.partial" .
            mv -f -- "$_tarball.partial" "$_tarball"
            rm -rf -- "$_work"
        fi
        exec 6>&-
    fi
    echo "$_tarball"
}

# lork_chroot_unpack TARBALL ROOT: unpacks the tarball into the empty folder ROOT and
# mounts what a running system has there: /proc, /sys, /dev with its pts, and a /dev/shm
# of its own. The chroot is a private mount, and so is every bind into it, so that nothing
# mounted there shows on this machine's side. It gets the name servers, its host name in
# /etc/hosts, and a policy-rc.d that keeps packages from starting services.
lork_chroot_unpack() {
    _root=$2
    tar -C "$_root" --numeric-owner -xzf "$1" || return 1
    chmod 755 "$_root"
    cp -L /etc/resolv.conf "$_root/etc/resolv.conf"
    _hostname=$(uname -n)
    printf '%s\n' "$_hostname" >"$_root/etc/hostname"
    printf '127.0.0.1\tlocalhost\n127.0.1.1\t%s\n::1\t\tlocalhost ip6-localhost ip6-loopback\n' \
        "$_hostname" >"$_root/etc/hosts"
    printf '#!/bin/sh\nexit 101\n' >"$_root/usr/sbin/policy-rc.d"
    chmod 755 "$_root/usr/sbin/policy-rc.d"
    mount --bind "$_root" "$_root"
    mount --make-private "$_root"
    mount -t proc proc "$_root/proc"
    mount -t sysfs sysfs "$_root/sys"
    mount --bind /dev "$_root/dev"
    mount --make-private "$_root/dev"
    mount --bind /dev/pts "$_root/dev/pts"
    mount --make-private "$_root/dev/pts"
    mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$_root/dev/shm"
}

# lork_chroot_bind ROOT FOLDER [INSIDE]: this machine's FOLDER, at INSIDE in the chroot (at
# the same path unless named), as a private mount.
lork_chroot_bind() {
    _inside=$1${3:-$2}
    mkdir -p -- "$_inside"
    mount --bind "$2" "$_inside"
    mount --make-private "$_inside"
}

# Every mount below ROOT, deepest first.
lork_mounts_below() {
    awk -v root="$1" '{ gsub(/\\040/, " ", $5) } $5 == root || index($5, root "/") == 1 { print $5 }' \
        /proc/self/mountinfo | sort -r
}
# The processes whose root is ROOT or a chroot inside it.
lork_processes_in() {
    for _link in /proc/[0-9]*/root; do
        _target=$(readlink "$_link" 2>/dev/null) || continue
        case $_target in
        "$1" | "$1"/*)
            _pid=${_link#/proc/}
            echo "${_pid%/root}"
            ;;
        esac
    done
}

# lork_chroot_release ROOT: stops what still runs in the chroot (TERM, then KILL after ten
# seconds) and undoes every mount below it. Fails, saying what is left, when something
# still runs or stays mounted; ROOT is then left in place.
lork_chroot_release() {
    _pids=$(lork_processes_in "$1")
    if [ -n "$_pids" ]; then
        # shellcheck disable=SC2086
        kill -TERM $_pids 2>/dev/null || true
        _tries=0
        while [ -n "$(lork_processes_in "$1")" ] && [ "$_tries" -lt 10 ]; do
            sleep 1
            _tries=$((_tries + 1))
        done
        _pids=$(lork_processes_in "$1")
        # shellcheck disable=SC2086
        [ -z "$_pids" ] || kill -KILL $_pids 2>/dev/null || true
        sleep 1
    fi
    lork_mounts_below "$1" | while IFS= read -r _mount; do
        umount "$_mount" 2>/dev/null || umount -l "$_mount" || echo "cannot unmount $_mount" >&2
    done
    _running=$(lork_processes_in "$1")
    _mounted=$(lork_mounts_below "$1")
    if [ -n "$_running$_mounted" ]; then
        echo "the chroot stays in $1; still running there: ${_running:-nothing};" \
            "still mounted: ${_mounted:-nothing}" >&2
        return 1
    fi
}

# lork_debian_source WORK PACKAGE VERSION: Debian's source of PACKAGE at VERSION, with
# Debian's patches, unpacked into WORK/PACKAGE. It comes through apt from the mirror this
# system already uses, with a deb-src line and package lists of its own in WORK/apt, so
# /etc/apt is left as it is.
lork_debian_source() {
    _work=$1 _package=$2 _version=$3
    mkdir -p -- "$_work/apt/lists/partial" "$_work/apt/cache/archives/partial"
    _mirror=$(scripts/debian-mirror.sh) || return 1
    # shellcheck disable=SC1091
    _codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    printf 'deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] %s %s main\n' \
        "$_mirror" "$_codename" "$_mirror" "$_codename-updates" >"$_work/apt/sources.list"
    set -- -o Dir::Etc::SourceList="$_work/apt/sources.list" -o Dir::Etc::SourceParts=/nonexistent \
        -o Dir::State::Lists="$_work/apt/lists" -o Dir::Cache="$_work/apt/cache"
    apt-get "$@" -q update || return 1
    (cd "$_work" && apt-get "$@" -q source --download-only "$_package=$_version") || return 1
    dpkg-source -x "$_work/${_package}_"*.dsc "$_work/$_package" >"$_work/unpack.log" 2>&1 || {
        cat "$_work/unpack.log" >&2
        return 1
    }
}
