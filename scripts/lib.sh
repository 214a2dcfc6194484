# shellcheck shell=sh
# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Shell functions that more than one of the project's scripts needs, each written once.
# A script takes them with ". scripts/lib.sh" from the top of the source tree, or with
# . "$(dirname "$0")/lib.sh" from anywhere. Their own variables begin with "_" or
# "lork_", so that they leave a script's names alone.

# --- the source tree ---------------------------------------------------------------------

# lork_enter_tree: goes to the top of the source tree, the folder above the running
# script's own, and sets lork_tree to its real path (the one a chroot's bind mounts and
# a clone see), for a script that takes this file with . "$(dirname "$0")/lib.sh".
lork_enter_tree() {
    cd "$(dirname "$0")/.." || return 1
    # shellcheck disable=SC2034 # for the scripts
    lork_tree=$(pwd -P)
}

# --- this machine's release -------------------------------------------------------------

# lork_release: prints the code name of this machine's Debian release (bookworm, trixie)
# from /etc/os-release; fails, saying so, where it names none.
lork_release() {
    # shellcheck disable=SC1091
    _codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    if [ -z "$_codename" ]; then
        echo "/etc/os-release names no release" >&2
        return 1
    fi
    echo "$_codename"
}

# --- stages and their times -------------------------------------------------------------
# A script runs in stages: lork_stage_begin NAME before one, lork_stage_end after it. The
# heading of each stage and the summary line of the run begin with LORK_STAGE_PREFIX (say
# "windows: "), which the script sets before its first stage.

lork_stages=""
lork_stage=""
lork_stage_started=$(date +%s)
lork_run_started=$lork_stage_started

# lork_stage_begin NAME: prints the stage's heading and starts its clock.
lork_stage_begin() {
    lork_stage=$1
    lork_stage_started=$(date +%s)
    echo
    echo "=== ${LORK_STAGE_PREFIX:-}$1 ==="
}

# lork_stage_end: adds the stage that began last to the summary, with its time;
# lork_stage_end_note NOTE: the same with a note ("cached").
lork_stage_end() {
    lork_stage_end_note ""
}
lork_stage_end_note() {
    lork_stages="$lork_stages
  $lork_stage: passed in $(($(date +%s) - lork_stage_started)) s${1:+ ($1)}"
}

# lork_stage_skip NAME WHY: a stage left out, in the output and in the summary.
lork_stage_skip() {
    echo
    echo "=== ${LORK_STAGE_PREFIX:-}$1: left out: $2 ==="
    lork_stages="$lork_stages
  $1: left out ($2)"
}

# lork_stage_skipped NAME: true, after saying so, when LORK_SKIP_STAGES names the stage.
lork_stage_skipped() {
    case " ${LORK_SKIP_STAGES:-} " in
    *" $1 "*)
        lork_stage_skip "$1" LORK_SKIP_STAGES
        return 0
        ;;
    esac
    return 1
}

# lork_stage_report STATUS: the run's last words for its exit status: every stage with
# its time; or, on stderr, the stage that failed and the stages that passed before it.
# Made to be called from a trap on EXIT, as  trap 'lork_stage_report $?' EXIT.
lork_stage_report() {
    echo
    if [ "$1" -eq 0 ]; then
        echo "${LORK_STAGE_PREFIX:-}all passed in $(($(date +%s) - lork_run_started)) s:$lork_stages"
    else
        echo "${LORK_STAGE_PREFIX:-}FAILED in \"$lork_stage\" (exit status $1) after" \
            "$(($(date +%s) - lork_stage_started)) s$([ -z "$lork_stages" ] ||
                printf '; passed before it:%s' "$lork_stages")" >&2
    fi
}

# --- the game built for another system ---------------------------------------------------

# lork_cache NAME [FOLDER]: prints the real path of the cache folder FOLDER, where named,
# else /var/cache/lork/NAME, or for a user who cannot write there
# ~/.cache/lork/NAME; and makes it.
lork_cache() {
    if [ -n "${2:-}" ]; then
        _folder=$2
    elif mkdir -p "/var/cache/lork/$1" 2>/dev/null && [ -w "/var/cache/lork/$1" ]; then
        _folder=/var/cache/lork/$1
    else
        _folder=${XDG_CACHE_HOME:-$HOME/.cache}/lork/$1
    fi
    mkdir -p -- "$_folder" && (cd "$_folder" && pwd -P)
}

# lork_jobs: prints how many jobs a build runs at once: LORK_JOBS, or one a processor.
lork_jobs() {
    echo "${LORK_JOBS:-$(nproc)}"
}

# lork_werror: prints ON where the compiler's warnings are to be errors, as in CI
# (CI=true), else LORK_WERROR, or OFF.
lork_werror() {
    if [ "${CI:-}" = "true" ]; then
        echo ON
    else
        echo "${LORK_WERROR:-OFF}"
    fi
}

# lork_game_stage BUILD QT_PREFIX: the stage "game" of a build into BUILD against the Qt
# in QT_PREFIX begins. A build folder set up with another Qt starts afresh: CMake keeps
# the Qt it found first.
lork_game_stage() {
    lork_stage_begin game
    if [ -f "$1/CMakeCache.txt" ] && ! grep -q "^Qt6_DIR:PATH=$2/" "$1/CMakeCache.txt"; then
        rm -rf -- "$1"
    fi
}

# lork_source_release BUILD WHAT: the game's source for WHAT ("the zip") to carry, as the
# GPL asks of whoever passes the game on: the release tarball of this checkout's commit
# in BUILD/source/ (scripts/release.sh), lork_commit set to that commit, with a note
# where the tree has changes not committed, which the tarball leaves out, and
# lork_commit_time to the commit's time. Where this tree is no git checkout of its own
# but an unpacked release tarball, the commit and its time come from its RELEASE, and
# the tarball is the one it was unpacked from: LORK_SOURCE_TARBALL, or
# lork-VERSION.tar.xz beside the tree (as the zip of sources holds it), taken only when
# its RELEASE is this tree's. Where there is neither, both are empty and nothing is made.
lork_source_release() {
    lork_commit="" lork_commit_time=""
    if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
        lork_commit=$(git rev-parse --short=12 HEAD)
        lork_commit_time=$(git log -1 --format=%ct)
        scripts/release.sh --output "$1/source" >/dev/null
        if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
            echo "${0##*/}: note: the tree has uncommitted changes; $2's source is commit $lork_commit without them"
            lork_commit="$lork_commit (and changes not committed, which source/ leaves out)"
        fi
        return 0
    fi
    _commit=$(sed -n 's/^commit=\([0-9a-f]\{40\}\)$/\1/p' RELEASE 2>/dev/null)
    _time=$(sed -n 's/^time=\([0-9][0-9]*\)$/\1/p' RELEASE 2>/dev/null)
    [ -n "$_commit" ] && [ -n "$_time" ] || return 0
    lork_commit=$(echo "$_commit" | cut -c1-12) lork_commit_time=$_time
    _version=$(sed -n 's/^project(lork VERSION \([0-9][0-9.]*\)[ )].*/\1/p' CMakeLists.txt)
    _tarball=${LORK_SOURCE_TARBALL:-../lork-$_version.tar.xz}
    rm -f -- "$1/source/lork-$_version.tar.xz"
    if [ -f "$_tarball" ] && tar -xJOf "$_tarball" "lork-$_version/RELEASE" 2>/dev/null | cmp -s - RELEASE; then
        mkdir -p -- "$1/source"
        cp -- "$_tarball" "$1/source/lork-$_version.tar.xz"
    else
        echo "${0##*/}: note: $_tarball is not the release tarball of this tree (commit $lork_commit), so $2 holds no source tarball"
    fi
}

# --- chroots ----------------------------------------------------------------------------

# lork_minbase_tarball CACHE RELEASE MIRROR [--refresh]: prints the path of the cached
# tarball of a debootstrap'd minbase system of RELEASE with git, CACHE/RELEASE-minbase.tar.gz,
# and makes it first when it is not there, or with --refresh. debootstrap keeps the
# packages it fetched in CACHE/RELEASE-debs/ for the next time. The tarball is written
# under another name and moved into place, so a tarball that is there is whole and is used
# as it is; its making takes the release's lock, CACHE/RELEASE.lock, as other runs may be
# making it. A run that holds that lock must take the tarball before.
lork_minbase_tarball() {
    mkdir -p -- "$1/$2-debs"
    _cache=$(cd "$1" && pwd -P) _release=$2 _mirror=$3 _refresh=${4:-}
    _tarball=$_cache/$_release-minbase.tar.gz
    if [ -n "$_refresh" ] || [ ! -s "$_tarball" ]; then
        exec 6>>"$_cache/$_release.lock"
        if [ -n "$_refresh" ]; then
            # A new tarball: whoever holds the lock is using the old one, so it waits.
            flock -n 6 || { echo "waiting for another run of $_release to end" >&2 && flock 6; }
            rm -f -- "$_tarball"
        else
            # Whoever holds the lock may hold it for a whole run, the tarball made long
            # before: the tarball coming is as good as the lock.
            while [ ! -s "$_tarball" ] && ! flock -n 6; do
                sleep 5
            done
        fi
        if [ ! -s "$_tarball" ]; then
            echo "debootstrap $_release (minbase and git) from $_mirror" >&2
            _work=$(mktemp -d /var/tmp/lork-debootstrap-"$_release".XXXXXX)
            _work=$(cd "$_work" && pwd -P)
            # The tarball's / is this folder; every user must get through it.
            chmod 755 "$_work"
            if ! debootstrap --variant=minbase --include=git --cache-dir="$_cache/$_release-debs" \
                "$_release" "$_work" "$_mirror" >"$_work.log" 2>&1; then
                tail -n 30 "$_work.log" >&2
                [ ! -f "$_work/debootstrap/debootstrap.log" ] ||
                    tail -n 30 "$_work/debootstrap/debootstrap.log" >&2
                lork_chroot_release "$_work" && rm -rf --one-file-system -- "$_work"
                rm -f -- "$_work.log"
                echo "debootstrap of $_release from $_mirror failed" >&2
                exec 6>&-
                return 1
            fi
            # What debootstrap may have left mounted would go into the tarball.
            lork_chroot_release "$_work" || { exec 6>&- && return 1; }
            rm -f -- "$_work.log" "$_work/var/cache/apt/archives/"*.deb
            tar -C "$_work" --numeric-owner -czf "$_tarball.partial" .
            mv -f -- "$_tarball.partial" "$_tarball"
            rm -rf --one-file-system -- "$_work"
            echo "cached as $_tarball" >&2
        fi
        exec 6>&-
    fi
    echo "$_tarball"
}

# lork_chroot_unpack TARBALL ROOT: unpacks the tarball into the empty folder ROOT (a real
# path, as the mount table has it) and mounts what a running system has there: /proc,
# /sys, /dev with its pts, and a /dev/shm of its own (faketime's semaphores live there).
# The chroot is a private mount, and so is every bind into it, so that nothing mounted
# there shows on this machine's side, even where this machine's mounts are shared, as
# under systemd. It gets the name servers, its host name (this machine's) in /etc/hosts,
# as sudo looks it up, and a policy-rc.d that keeps packages from starting services.
# lork_chroot_release undoes it.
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

# lork_mounts_below ROOT: every mount at or below ROOT, deepest first, including any that
# a failed test left behind.
lork_mounts_below() {
    awk -v root="$1" '{ gsub(/\\040/, " ", $5) } $5 == root || index($5, root "/") == 1 { print $5 }' \
        /proc/self/mountinfo | sort -r
}

# lork_processes_in ROOT: the processes whose root is ROOT or a chroot inside it (piuparts
# makes one): what a run started there and what those started.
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
# seconds), before anything is unmounted under its feet, and undoes every mount below it.
# Fails, saying what is left, when something still runs or stays mounted; the caller then
# leaves ROOT in place.
lork_chroot_release() {
    _pids=$(lork_processes_in "$1")
    if [ -n "$_pids" ]; then
        # shellcheck disable=SC2086
        echo "stopping what still runs in $1:" $_pids >&2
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

# --- Debian's sources -------------------------------------------------------------------
# Source packages come through apt from the mirror this machine already uses, with a
# deb-src line and package lists of their own in WORK/apt, so /etc/apt is left as it is.

# lork_source_lists WORK: writes WORK/apt/sources.list for this release and its updates,
# and fetches its package lists.
lork_source_lists() {
    mkdir -p -- "$1/apt/lists/partial" "$1/apt/cache/archives/partial"
    _mirror=$(scripts/debian-mirror.sh) || return 1
    _codename=$(lork_release) || return 1
    printf 'deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] %s %s main\n' \
        "$_mirror" "$_codename" "$_mirror" "$_codename-updates" >"$1/apt/sources.list"
    lork_source_apt "$1" update
}

# lork_source_apt WORK ARGUMENT...: apt-get with the sources and lists of WORK/apt.
lork_source_apt() {
    _apt=$1
    shift
    apt-get -o Dir::Etc::SourceList="$_apt/apt/sources.list" -o Dir::Etc::SourceParts=/nonexistent \
        -o Dir::State::Lists="$_apt/apt/lists" -o Dir::Cache="$_apt/apt/cache" -q "$@"
}

# lork_source_download WORK FOLDER PACKAGE=VERSION [OPTION...]: the source package's
# files (its .dsc and tarballs; only the .dsc with --dsc-only) into FOLDER, after
# lork_source_lists WORK.
lork_source_download() {
    _apt=$1 _folder=$2
    shift 2
    mkdir -p -- "$_folder"
    _apt=$(cd "$_apt" && pwd -P)
    (cd "$_folder" && lork_source_apt "$_apt" source --download-only "$@")
}

# lork_qt_source WORK FOLDER VERSION: Debian's qt6-base source at VERSION, with Debian's
# patches, unpacked into FOLDER; the source package's files stay in WORK/source.
lork_qt_source() {
    lork_source_lists "$1" || return 1
    lork_source_download "$1" "$1/source" "qt6-base=$3" || return 1
    dpkg-source -x "$1"/source/qt6-base_*.dsc "$2" >"$1/unpack.log" 2>&1 || {
        cat "$1/unpack.log" >&2
        return 1
    }
}

# --- Qt from Debian's source ------------------------------------------------------------
# The Windows Qt and the browser's are each built once from Debian's qt6-base source and
# kept in a cache folder as CACHE/qt-VERSION-KEY, where KEY is a hash of all that makes
# that Qt what it is (the source version, the configure line, the compiler); a change to
# any of it gives another key, and so another build.

# lork_qt_features_off: the features of Qt that neither Qt has, besides those that each
# script leaves out of its own. The window uses labels, push buttons, check boxes and
# message boxes, and reads PNG pictures; what else is built is what Qt's own code needs.
# shellcheck disable=SC2034 # for the scripts
lork_qt_features_off="zstd icu glib harfbuzz
    gif jpeg ico pdf textodfwriter textmarkdownreader textmarkdownwriter movie
    sessionmanager systemtrayicon undocommand undostack undogroup sharedmemory
    systemsemaphore filesystemmodel
    style-stylesheet completer datawidgetmapper
    dockwidget mdiarea progressbar
    splitter toolbox sizegrip dial lcdnumber keysequenceedit splashscreen
    syntaxhighlighter textbrowser graphicsview graphicseffect commandlinkbutton
    statusbar scroller wizard errormessage progressdialog
    jalalicalendar hijricalendar islamiccivilcalendar"

# lork_qt_off_options FEATURE...: prints the CMake options that turn those features off,
# each after a space: " -DFEATURE_gif=OFF -DFEATURE_style_stylesheet=OFF".
lork_qt_off_options() {
    for _feature in "$@"; do
        printf ' -DFEATURE_%s=OFF' "$(echo "$_feature" | tr - _)"
    done
}

# lork_cpu_seconds FILE: writes to FILE the processor time, in whole seconds, of all that
# this shell has run and waited for. It is "times" in this very shell, through a file: a
# command substitution would count its own children, none.
lork_cpu_seconds() {
    times >"$1.times"
    sed -n 2p "$1.times" | awk '{
        total = 0
        for (k = 1; k <= 2; k++) { split($k, part, "m"); total += part[1] * 60 + part[2] }
        printf "%d\n", total }' >"$1"
    rm -f -- "$1.times"
}

# lork_qt_stage CACHE PREFIX VERSION KEY WHAT BUILD: the stage "qt": Qt VERSION for WHAT
# ("Windows") is found in PREFIX, CACHE/qt-VERSION-KEY, or built there. BUILD is the
# calling script's function that builds it: it is called with the work folder, the empty
# CACHE/build-KEY, and builds and installs Qt into PREFIX (lork_qt_build does the most of
# it) with whatever else the script keeps beside that Qt, after PREFIX/source-version
# says VERSION. Then the work folder goes,
# PREFIX gets the key in PREFIX/lork-qt-key, the mark of a whole Qt, and every other Qt
# in CACHE goes: built with an earlier configure line or compiler, it is of no more use.
# A failed build's work folder stays for a look at its logs until the next build. One
# run at a time builds in CACHE; another waits here, on CACHE/qt.lock.
lork_qt_stage() {
    _qt_cache=$1 _qt_prefix=$2 _qt_version=$3 _qt_key=$4 _qt_for=$5 _qt_build=$6
    lork_stage_begin qt
    exec 8>>"$_qt_cache/qt.lock"
    if ! flock -n 8; then
        echo "Another run builds Qt for $_qt_for in $_qt_cache; waiting for it"
        flock 8
    fi
    if [ -f "$_qt_prefix/lork-qt-key" ]; then
        echo "Qt $_qt_version for $_qt_for is in $_qt_prefix"
        lork_stage_end_note cached
    else
        echo "Building Qt $_qt_version for $_qt_for into $_qt_prefix"
        lork_cpu_seconds "$_qt_cache/cpu-before"
        _qt_work=$_qt_cache/build-$_qt_key
        rm -rf -- "$_qt_cache"/build-* "$_qt_prefix"
        mkdir -p -- "$_qt_work" "$_qt_prefix"
        printf '%s\n' "$_qt_version" >"$_qt_prefix/source-version"
        "$_qt_build" "$_qt_work"
        rm -rf -- "$_qt_work"
        printf '%s\n' "$_qt_key" >"$_qt_prefix/lork-qt-key"
        for _old in "$_qt_cache"/qt-*; do
            [ "$_old" = "$_qt_prefix" ] || rm -rf -- "$_old"
        done
        lork_cpu_seconds "$_qt_cache/cpu-after"
        lork_stage_end_note "built, $(($(cat "$_qt_cache/cpu-after") - $(cat "$_qt_cache/cpu-before"))) s of processor time"
        rm -f -- "$_qt_cache/cpu-before" "$_qt_cache/cpu-after"
    fi
    exec 8>&-
}

# lork_qt_build WORK SOURCE PREFIX JOBS OPTION...: in lork_qt_stage's BUILD, Debian's
# qt6-base source at the version in PREFIX/source-version unpacked into SOURCE
# (lork_qt_source, with WORK for its files), configured in WORK/build with the CMake
# options, compiled with JOBS jobs and installed into PREFIX, with Qt's licences (but the
# commercial one) and the source's Debian copyright file in PREFIX/licenses/. The logs stay in WORK:
# configure.log (of which the summary's main lines are shown), build.log, install.log.
lork_qt_build() {
    _qb_work=$1 _qb_source=$2 _qb_prefix=$3 _qb_jobs=$4
    shift 4
    lork_qt_source "$_qb_work" "$_qb_source" "$(cat "$_qb_prefix/source-version")" || return 1
    # A script may change Qt's source before it is configured: lork_qt_prepare names its
    # function, which is given the source folder.
    if [ -n "${lork_qt_prepare:-}" ]; then
        "$lork_qt_prepare" "$_qb_source" || return 1
    fi
    cmake -S "$_qb_source" -B "$_qb_work/build" "$@" \
        -DCMAKE_INSTALL_PREFIX="$_qb_prefix" >"$_qb_work/configure.log" 2>&1 || {
        tail -n 60 "$_qb_work/configure.log"
        return 1
    }
    sed -n '/Configure summary/,/^Qt Testlib/p' "$_qb_work/configure.log" |
        grep -E '^(Building|Compiler|  Building|Qt modules|  Qt [A-Z]|  Styles| +(FreeType|HarfBuzz|PNG))' || true
    # The compiler's warnings about Qt's own code fill thousands of lines: they go to the
    # log, and only the last step is shown.
    echo "Compiling (log in $_qb_work/build.log)"
    if ! cmake --build "$_qb_work/build" --parallel "$_qb_jobs" >"$_qb_work/build.log" 2>&1; then
        grep -E -A12 '^FAILED' "$_qb_work/build.log" | head -n 80
        return 1
    fi
    grep -E '^\[[0-9]+/[0-9]+\]' "$_qb_work/build.log" | tail -n 1
    cmake --install "$_qb_work/build" >"$_qb_work/install.log" || return 1
    mkdir -p -- "$_qb_prefix/licenses"
    # Qt's commercial licence is no licence of a Qt built from Debian's source, which
    # comes under the LGPL and the GPL only.
    for _text in "$_qb_source/LICENSES/"*.txt; do
        [ "${_text##*/}" = LicenseRef-Qt-Commercial.txt ] || cp -- "$_text" "$_qb_prefix/licenses/"
    done
    cp "$_qb_source/debian/copyright" "$_qb_prefix/licenses/debian-copyright"
}
