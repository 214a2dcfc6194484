#!/bin/sh
# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The launcher refreshes a player's picture only when it is one the game itself shipped,
# by packaging/pictures.sha256. Every drawing of each picture the repository has ever held,
# and the one in the working tree, must be listed there, or an upgrade would leave a player
# with the old picture for good.
# Usage: pictures_list_test.sh SOURCE_DIR
set -eu
source=$1
list=$source/packaging/pictures.sha256
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

for picture in kol1.bmp kol2.bmp; do
    sum=$(sha256sum <"$source/pict/$picture")
    grep -qx "${sum%% *}  $picture" "$list" || fail "pict/$picture as it is now is not listed"
    for commit in $(git -C "$source" log --format=%H -- "pict/$picture"); do
        git -C "$source" cat-file -e "$commit:pict/$picture" 2>/dev/null || continue
        sum=$(git -C "$source" show "$commit:pict/$picture" | sha256sum)
        grep -qx "${sum%% *}  $picture" "$list" ||
            fail "pict/$picture of commit $commit is not listed"
    done
done

if [ "$failures" -ne 0 ]; then
    echo "$failures failures" >&2
    exit 1
fi
echo "every drawing of the pictures is in packaging/pictures.sha256"
