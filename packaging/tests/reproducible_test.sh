#!/bin/sh
# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the .deb with scripts/package.sh under reprotest three times and checks that all
# three are the same bytes. The first build is the reference; the second runs in another
# folder, at another time (faketime), with another umask, locale, time zone, HOME, PATH,
# kernel name and number of cores, with the address space randomised and, where this
# machine allows it, the folders read in shuffled order (disorderfs) and under another
# host name; the third varies the same as another user, where this runs as root (nobody
# may not open /dev/fuse, so that one reads folders in their own order). When two differ,
# diffoscope prints what differs. The stripped game must carry a GNU build ID, the same
# in every package.
# Usage: reproducible_test.sh SOURCE_DIR WORK_DIR
# The package is built from a snapshot of SOURCE_DIR's files as they are (changes not yet
# committed included). Of a git checkout, the snapshot is made a git repository with one
# commit at the time of the checkout's last commit, so the package script takes its time
# stamps from git as in the checkout.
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
    (
        cd "$snapshot"
        git init -q
        git add -A
        GIT_AUTHOR_DATE="@$epoch +0000" GIT_COMMITTER_DATE="@$epoch +0000" \
            git -c user.name=lork -c user.email=lork@lork.invalid commit -q -m snapshot
    )
else
    # An unpacked source: the package script takes its time from packaging/changelog.
    tar -C "$source_dir" --exclude='./build*' -cf - . | tar -C "$snapshot" -xf -
fi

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

# reprotest keeps only the first build's package when the others match it, so every
# build leaves a copy of its own in a folder that nobody can write to as well.
debs=$(mktemp -d)
trap 'rm -rf -- "$debs"' EXIT
chmod 1777 "$debs"
# Two cores at least, so the first build is not slow; each other build takes a random
# number between that and all of them.
status=0
reprotest --verbosity 1 --min-cpus 2 --store-dir "$work/artifacts" \
    --variations "$variations" "$@" --source-root "$snapshot" \
    "scripts/package.sh && cp build-pkg/lork_1.0_amd64.deb \"\$(mktemp -p $debs --suffix=.deb lork-XXXXXX)\"" \
    'build-pkg/lork_*.deb' || status=$?
mkdir -p -- "$work/packages"
find "$debs" -name 'lork-*.deb' -exec mv -- {} "$work/packages/" \;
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
ids="" sums=""
for deb in "$work"/packages/lork-*.deb; do
    [ -e "$deb" ] || break
    name=${deb##*/}
    sum=$(sha256sum "$deb" | cut -d' ' -f1)
    echo "$sum  $name"
    sums="$sums $sum"
    dpkg-deb -x "$deb" "$work/unpacked-$name"
    program=$work/unpacked-$name/usr/libexec/lork/lork
    readelf --wide --sections "$program" | grep -q '[.]debug_info' &&
        fail "the game in $name is not stripped"
    id=$(readelf --wide --notes "$program" | sed -n 's/.*Build ID: *\([0-9a-f]*\).*/\1/p')
    echo "  build ID of usr/libexec/lork/lork: ${id:-none}"
    [ -n "$id" ] || fail "the game in $name has no build ID"
    ids="$ids $id"
done
# shellcheck disable=SC2086
set -- $sums
[ $# -ge 2 ] || fail "fewer than two packages to compare in $work/packages"
for sum in "$@"; do
    [ "$sum" = "$1" ] || fail "the SHA-256 sums are not all the same:$sums"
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
echo "All $# builds gave the same package"
