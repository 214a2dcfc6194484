#!/bin/sh
# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package with scripts/package.sh (without its tests: DEB_BUILD_OPTIONS
# nocheck) under reprotest three times and checks that the three builds give the same
# bytes, the .deb and its -dbgsym. The first build is the reference; the second runs in
# another folder, at another time (faketime), with another umask, locale, time zone, HOME,
# PATH, kernel name and number of cores, with the address space randomised and, where this
# machine allows it, the folders read in shuffled order (disorderfs) and under another
# host name; the third varies the same as another user, where this runs as root (nobody
# may not open /dev/fuse, so that one reads folders in their own order). When two differ,
# diffoscope prints what differs. The stripped game must carry a GNU build ID, the same
# in every package, and the -dbgsym its debug file.
# Usage: reproducible_test.sh SOURCE_DIR WORK_DIR
# The package is built from a snapshot of SOURCE_DIR's files as they are (changes not yet
# committed included), made a git repository with one commit, since the package script
# builds from the last commit. The commit has the time of the checkout's last commit.
set -eu
source_dir=$1 work=$2

for tool in reprotest diffoscope faketime dpkg-deb readelf; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "FAIL: $tool is missing; scripts/test.sh installs it" >&2
        exit 1
    fi
done
rm -rf -- "$work"
mkdir -p -- "$work/source"
work=$(cd "$work" && pwd)
snapshot=$work/source

if [ -e "$source_dir/.git" ]; then
    # Every file git knows or would pick up, as it stands in the working tree.
    git -C "$source_dir" ls-files --cached --others --exclude-standard |
        (cd "$source_dir" && while IFS= read -r path; do
            [ -e "$path" ] && printf '%s\n' "$path"
        done) |
        tar -C "$source_dir" -cf - --no-recursion -T - | tar -C "$snapshot" -xf -
    epoch=$(git -C "$source_dir" log -1 --format=%ct)
else
    # An unpacked source.
    tar -C "$source_dir" --exclude='./build*' -cf - . | tar -C "$snapshot" -xf -
    epoch=$(dpkg-parsechangelog -l "$snapshot/debian/changelog" -STimestamp)
fi
(
    cd "$snapshot"
    git init -q
    git add -A
    GIT_AUTHOR_DATE="@$epoch +0000" GIT_COMMITTER_DATE="@$epoch +0000" \
        git -c user.name=lork -c user.email=lork@lork.invalid commit -q -m snapshot
)

# What this machine lets reprotest vary; what it cannot is named and left out.
variations=+all,-user_group
left_out=""
leave_out() {
    variations="$variations,-$1"
    left_out="$left_out $1 ($2)"
}
# reprotest runs "sudo -h localhost ...", which sudo 1.9.13 and later refuse ("a remote
# host may only be specified when listing privileges"); this sudo, first on its PATH,
# leaves the host out.
mkdir -p -- "$work/bin"
cat >"$work/bin/sudo" <<'EOF'
#!/bin/sh
[ "${1:-}" = -h ] && [ "${2:-}" = localhost ] && shift 2
exec /usr/bin/sudo "$@"
EOF
chmod +x "$work/bin/sudo"
PATH=$work/bin:$PATH
root=false
[ "$(id -u)" -eq 0 ] && [ -x /usr/bin/sudo ] && root=true

probe=$work/probe
mkdir -p -- "$probe/under" "$probe/over"
if command -v disorderfs >/dev/null 2>&1 &&
    disorderfs -q "$probe/under" "$probe/over" >/dev/null 2>&1; then
    fusermount -u "$probe/over"
else
    leave_out fileordering "disorderfs cannot mount here"
fi
rm -rf -- "$probe"
if $root; then
    # Through sudo, so that the build as another user below can enter the namespace too.
    if unshare --uts true 2>/dev/null; then
        variations="$variations,domain_host.use_sudo=1"
    else
        leave_out domain_host "no UTS namespace here"
    fi
else
    unshare -r --uts true 2>/dev/null || leave_out domain_host "no user namespace here"
fi
# One more build as nobody, whom /dev/fuse usually lets in only as root: so without
# disorderfs, which the build above has tried.
set --
if $root && id nobody >/dev/null 2>&1; then
    set -- --extra-build "+user_group,user_group.available+=nobody:nogroup,-fileordering"
else
    left_out="$left_out user_group (needs root and sudo)"
fi
[ -n "$left_out" ] && echo "Not varied:$left_out"

# reprotest keeps only the first build's packages when the others match them, so every
# build leaves a copy of its own in a folder that nobody can write to as well.
debs=$(mktemp -d)
trap 'rm -rf -- "$debs"' EXIT
chmod 1777 "$debs"
# Two cores at least, so the first build is not slow; each other build takes a random
# number between that and all of them.
status=0
reprotest --verbosity 1 --min-cpus 2 --store-dir "$work/artifacts" \
    --variations "$variations" "$@" --source-root "$snapshot" \
    "DEB_BUILD_OPTIONS=nocheck scripts/package.sh && cp build-pkg/*.deb \"\$(mktemp -d -p $debs build-XXXXXX)\"" \
    'build-pkg/*.deb' || status=$?
mkdir -p -- "$work/packages"
find "$debs" -mindepth 1 -maxdepth 1 -name 'build-*' -exec mv -- {} "$work/packages/" \;
case $status in
0) ;;
1)
    echo "FAIL: builds of one source gave different packages (diffoscope above)" >&2
    exit 1
    ;;
*)
    echo "FAIL: reprotest could not build all the packages (exit status $status)" >&2
    exit 1
    ;;
esac

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
ids="" builds=0
for build in "$work"/packages/build-*; do
    [ -d "$build" ] || break
    builds=$((builds + 1))
    echo "${build##*/}:"
    (cd "$build" && sha256sum -- *.deb | sed 's/^/  /')
    deb=$(find "$build" -name 'lork_*.deb')
    dbgsym=$(find "$build" -name 'lork-dbgsym_*.deb')
    if [ -z "$deb" ] || [ -z "$dbgsym" ]; then
        fail "${build##*/} has no lork and lork-dbgsym .deb"
        continue
    fi
    dpkg-deb -x "$deb" "$build/unpacked"
    program=$build/unpacked/usr/libexec/lork/lork
    readelf --wide --sections "$program" | grep -q '[.]debug_info' &&
        fail "the game in ${build##*/} is not stripped"
    id=$(readelf --wide --notes "$program" | sed -n 's/.*Build ID: *\([0-9a-f]*\).*/\1/p')
    echo "  build ID of usr/libexec/lork/lork: ${id:-none}"
    [ -n "$id" ] || fail "the game in ${build##*/} has no build ID"
    rest=${id#??}
    dpkg-deb -c "$dbgsym" | grep " ./usr/lib/debug/.build-id/${id%"$rest"}/$rest.debug\$" >/dev/null ||
        fail "the -dbgsym of ${build##*/} has no debug file for build ID $id"
    ids="$ids $id"
    rm -rf -- "$build/unpacked"
done
[ "$builds" -ge 2 ] || fail "fewer than two builds to compare in $work/packages"
first=$(find "$work"/packages/build-* -maxdepth 0 -type d | head -n 1)
for build in "$work"/packages/build-*; do
    [ "$build" = "$first" ] && continue
    for deb in "$first"/*.deb; do
        cmp -s "$deb" "$build/${deb##*/}" || fail "${deb##*/} of ${build##*/} is not that of ${first##*/}"
    done
    [ "$(cd "$build" && ls -- *.deb)" = "$(cd "$first" && ls -- *.deb)" ] ||
        fail "${build##*/} made other packages than ${first##*/}"
done
# shellcheck disable=SC2086
set -- $ids
for id in "$@"; do
    [ "$id" = "$1" ] || fail "the build IDs are not all the same:$ids"
done

if [ "$failures" -ne 0 ]; then
    echo "$failures failures" >&2
    exit 1
fi
echo "All $builds builds gave the same packages"
