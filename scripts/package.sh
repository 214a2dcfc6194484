#!/bin/sh
# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package afresh in build-pkg/; usage below says how.
set -eu
cd "$(dirname "$0")/.."
source_only=false
case ${1:-} in
"") ;;
--source) source_only=true ;;
-h | --help)
    cat <<'EOF'
usage: scripts/package.sh [--source]   (--source: the source package alone)
Builds the Debian package afresh in build-pkg/, as Debian builds it: the release tarball
of the last commit (scripts/release.sh) is the upstream tarball, the source package is
made from it and the commit's debian/, and dpkg-buildpackage builds the .deb and its
-dbgsym from that source. Prints their paths and SHA-256.
DEB_BUILD_OPTIONS is passed on: the suite runs under dh_auto_test unless it holds
nocheck (which then also sets the build profile nocheck, so the test-only build
dependencies are not needed). The same commit gives the same bytes wherever and whenever
it is built: every time stamp in the package is SOURCE_DATE_EPOCH, which
dpkg-buildpackage takes from the newest debian/changelog entry.
EOF
    exit 0
    ;;
*)
    echo "usage: scripts/package.sh [--source]" >&2
    exit 2
    ;;
esac
if [ ! -e .git ]; then
    echo "package.sh: the package is built from a commit, so this needs a git checkout;" \
        "in an unpacked release, run dpkg-buildpackage there" >&2
    exit 1
fi

case " ${DEB_BUILD_OPTIONS:-} " in
*" nocheck "*)
    case " ${DEB_BUILD_PROFILES:-} " in
    *" nocheck "*) ;;
    *) DEB_BUILD_PROFILES=${DEB_BUILD_PROFILES:+$DEB_BUILD_PROFILES }nocheck ;;
    esac
    export DEB_BUILD_PROFILES
    ;;
esac

# build-essential, dpkg-dev and debhelper build it, git and xz-utils make the tarball; then whatever else
# debian/control names for this build (the test-only packages too, unless nocheck).
scripts/install-deps.sh build-essential dpkg-dev debhelper git xz-utils
if ! $source_only; then
    # "Unmet build dependencies: a (>= 1) b:native | c" is turned into "a b" (Debian 13's
    # dpkg writes "unmet").
    # shellcheck disable=SC2046
    scripts/install-deps.sh $(dpkg-checkbuilddeps 2>&1 >/dev/null |
        sed -n 's/.*[Uu]nmet build dependencies: //p' |
        sed -e 's/([^)]*)//g' -e 's/ *| *[^ ,]*//g' -e 's/:[a-z0-9-]*//g' -e 's/<[^>]*>//g' -e 's/\[[^]]*\]//g' |
        tr -s ', ' '\n' | sort -u)
fi

# The install rules give every file its mode, but the build makes the folders above them
# with the umask: 022, as Debian builds with.
umask 022

build="build-pkg"
rm -rf "$build"
release=$(scripts/release.sh --output "$build")
printf '%s\n' "$release"
tarball=$(printf '%s\n' "$release" | sed -n 's/^Release: \([^ ]*\) .*/\1/p')
version=$(git show HEAD:debian/changelog | dpkg-parsechangelog -l- -SVersion)
upstream=${version%-*}
case $tarball in
*/lork-"$upstream".tar.xz) ;;
*)
    echo "package.sh: debian/changelog's version $version is not that of the release, $tarball" >&2
    exit 1
    ;;
esac
mv -- "$tarball" "$build/lork_$upstream.orig.tar.xz"
tar -C "$build" -xJf "$build/lork_$upstream.orig.tar.xz"
git archive --format=tar "$(git rev-parse HEAD)" debian | tar -C "$build/lork-$upstream" -xf -

if $source_only; then
    (cd "$build" && dpkg-source --build "lork-$upstream")
    set -- "$build"/*.dsc
else
    (cd "$build/lork-$upstream" && dpkg-buildpackage --unsigned-source --unsigned-changes \
        --jobs="$(nproc)")
    set -- "$build"/*.deb "$build"/*.changes
fi
echo
for file in "$@"; do
    [ -e "$file" ] || { echo "package.sh: dpkg-buildpackage made no $file" >&2; exit 1; }
    echo "Package: $file"
done
(cd "$build" && sha256sum -- *.deb *.dsc *.tar.xz 2>/dev/null) || true
