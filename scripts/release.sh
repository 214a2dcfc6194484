#!/bin/sh
# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the release tarball of a commit; usage below says how.
set -eu
cd "$(dirname "$0")/.."
usage="usage: scripts/release.sh [--output DIR] [COMMIT]"
help() {
    cat <<'EOF'
usage: scripts/release.sh [--output DIR] [COMMIT]   (DIR is build-release/ unless given)
Makes the release tarball lork-VERSION.tar.xz of a commit (HEAD unless named), from the
committed tree only, and prints its path and SHA-256. VERSION is the one in that
commit's CMakeLists.txt. The Debian packaging, debian/, stays out, as Debian wants of an
upstream tarball: the Debian source package brings it (scripts/package.sh). The same
commit gives the same bytes on the same Debian release, whoever makes it, wherever and
whenever: git archive gives every entry the commit's time and the modes git keeps (with
the umask fixed here, whatever the user's git says), and xz packs it on one thread with
fixed settings.
EOF
}

output=build-release commit=""
while [ $# -gt 0 ]; do
    case $1 in
    --output)
        [ $# -ge 2 ] || { echo "release.sh: --output needs a folder; $usage" >&2; exit 2; }
        output=$2
        shift 2
        ;;
    -h | --help)
        help
        exit 0
        ;;
    -*)
        echo "release.sh: unknown option $1; $usage" >&2
        exit 2
        ;;
    *)
        [ -z "$commit" ] || { echo "release.sh: one commit only; $usage" >&2; exit 2; }
        commit=$1
        shift
        ;;
    esac
done
commit=${commit:-HEAD}

for tool in git xz; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "release.sh: $tool is missing (Debian packages git and xz-utils)" >&2
        exit 1
    fi
done
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "release.sh: this is no git checkout; a release is made from a commit" >&2
    exit 1
fi
id=$(git rev-parse --verify --quiet "$commit^{commit}") || {
    echo "release.sh: $commit is no commit" >&2
    exit 1
}
version=$(git show "$id:CMakeLists.txt" | sed -n 's/^project(lork VERSION \([0-9][0-9.]*\)[ )].*/\1/p')
[ -n "$version" ] || { echo "release.sh: no project(lork VERSION ...) in CMakeLists.txt of $commit" >&2; exit 1; }
if [ "$commit" = HEAD ] && [ -n "$(git status --porcelain --untracked-files=no)" ]; then
    echo "release.sh: note: uncommitted changes stay out; the tarball is $(git rev-parse --short HEAD)"
fi

mkdir -p -- "$output"
tarball=$output/lork-$version.tar.xz
# Settings that would change the bytes are set here for this command alone: the modes
# (tar.umask), line ends (core.autocrlf) and the attributes of the work tree, which only
# the commit's own .gitattributes may set.
git -c tar.umask=0022 -c core.autocrlf=false -c core.attributesFile=/dev/null \
    archive --format=tar --prefix="lork-$version/" "$id" -- . ':(exclude)debian' |
    xz --format=xz --check=crc64 -6 --threads=1 -c >"$tarball.partial"
mv -f -- "$tarball.partial" "$tarball"
echo "Release: $tarball (lork $version, commit $(git rev-parse --short "$id"))"
sha256sum "$tarball"
