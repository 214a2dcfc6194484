#!/bin/sh
# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
# No program the build makes has an empty entry in its RUNPATH or RPATH: the loader takes
# one for the current folder and looks there for every library first.
#
#     runpath_test.sh BUILD_FOLDER
set -eu
build=$1
checked=0
bad=0
list=$(mktemp)
trap 'rm -f "$list"' EXIT
# The install tests' scratch copies come and go while this runs; they are the same programs.
# Their folders are pruned, not only left out of the list: find would still walk into them
# and fail on an entry removed under it.
find "$build" \( -path '*/CMakeFiles' -o -path '*/packaging/tests' \) -prune -o \
    -type f -perm -u+x -print >"$list"
while IFS= read -r file; do
    # Only ELF files: the build also holds executable scripts.
    [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = "177ELF" ] || continue
    checked=$((checked + 1))
    path=$(readelf -d "$file" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]$/\2/p')
    [ -n "$path" ] || continue
    case ":$path:" in
    *::*)
        echo "$file: an empty entry in its library search path [$path]"
        bad=$((bad + 1))
        ;;
    esac
done <"$list"
echo "$checked programs checked, $bad with an empty entry in their library search path"
[ "$checked" -gt 0 ] && [ "$bad" -eq 0 ]
