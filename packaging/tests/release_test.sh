#!/bin/sh
# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the release tarball of the checkout's last commit twice with scripts/release.sh:
# once from the checkout, once from a fresh clone in another folder, with another umask,
# time zone and locale, and a git configuration that asks for other modes and line ends.
# The two must be the same bytes, and the tarball must hold exactly the commit's files but
# debian/ under lork-VERSION/, each with the commit's time and the mode git keeps.
# Usage: release_test.sh SOURCE_DIR VERSION WORK_DIR
set -eu
source_dir=$1 version=$2 work=$3

rm -rf -- "$work"
mkdir -p -- "$work"
work=$(cd "$work" && pwd)
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

"$source_dir/scripts/release.sh" --output "$work/first" HEAD >"$work/first.log" 2>&1 || {
    cat "$work/first.log" >&2
    echo "FAIL: scripts/release.sh" >&2
    exit 1
}
first=$work/first/lork-$version.tar.xz
[ -f "$first" ] || { echo "FAIL: no $first" >&2; exit 1; }

commit=$(git -C "$source_dir" rev-parse HEAD)
git clone --quiet --no-hardlinks "$source_dir" "$work/other clone"
git -C "$work/other clone" checkout --quiet "$commit"
# The release script as it stands in the checkout, committed or not.
mkdir -p -- "$work/other clone/scripts"
cp -- "$source_dir/scripts/release.sh" "$work/other clone/scripts/release.sh"
cat >"$work/gitconfig" <<'CONFIG'
[tar]
	umask = 0
[core]
	autocrlf = true
CONFIG
(
    cd "$work/other clone"
    umask 077
    GIT_CONFIG_GLOBAL=$work/gitconfig TZ=Asia/Kamchatka LC_ALL=C.UTF-8 \
        scripts/release.sh --output "$work/second" >"$work/second.log" 2>&1
) || {
    cat "$work/second.log" >&2
    echo "FAIL: scripts/release.sh in the other clone" >&2
    exit 1
}
second=$work/second/lork-$version.tar.xz
if cmp -s "$first" "$second"; then
    echo "the same bytes twice: $(sha256sum "$first" | cut -d' ' -f1)"
else
    fail "two releases of commit $commit differ: $(sha256sum "$first" "$second")"
fi

xz -t "$first" || fail "$first is not a whole xz file"
listed=$(tar -tJf "$first" | grep -v '/$' | sort)
expected=$(git -C "$source_dir" ls-tree -r --name-only "$commit" | grep -v '^debian/' |
    sed "s|^|lork-$version/|" | sort)
if [ "$listed" != "$expected" ]; then
    printf '%s\n' "$expected" >"$work/expected"
    printf '%s\n' "$listed" >"$work/listed"
    fail "the tarball does not hold exactly the commit's files (- commit, + tarball):"
    diff -u "$work/expected" "$work/listed" | tail -n +3 >&2 || true
fi
tar -tJf "$first" | grep -v "^lork-$version/" | sed 's/^/outside the top folder: /' >"$work/outside"
[ ! -s "$work/outside" ] || fail "$(cat "$work/outside")"

# Every entry with the commit's time; files 644 or 755, folders 755, owned by root.
epoch=$(git -C "$source_dir" log -1 --format=%ct "$commit")
mkdir -p -- "$work/unpacked"
tar -C "$work/unpacked" -xJf "$first"
odd=$(find "$work/unpacked/lork-$version" \( -type f ! -perm 644 ! -perm 755 \) -o \
    \( -type d ! -perm 755 \) -o ! -newermt "@$((epoch - 1))" -o -newermt "@$epoch")
[ -z "$odd" ] || fail "entries with another mode or time than the commit's: $odd"
tar --numeric-owner -tvJf "$first" | awk '$2 != "0/0" { print }' >"$work/owners"
[ ! -s "$work/owners" ] || fail "entries not owned by 0/0: $(head -n 3 "$work/owners")"

if [ "$failures" -ne 0 ]; then
    echo "$failures failures" >&2
    exit 1
fi
rm -rf -- "$work"
echo "release lork-$version.tar.xz of $commit: the same bytes from two clones, the commit's files"
