#!/bin/sh
# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package built and proved with Debian's own tools; --help says what it does
# and why this script is kept.
set -eu
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib.sh
. scripts/lib.sh

usage="usage: scripts/debian-build.sh [bookworm|trixie]   (this machine's release by default)"
own=$(lork_release)
release=$own
case $# in
0) ;;
1)
    case $1 in
    -h | --help)
        cat <<EOF
Builds the package as Debian builds it and proves it as Debian does, with Debian's own
tools, in build-debian/. They do the work; this script is kept for what none of them
does: it picks the chroot mode this machine allows, keeps their chroot tarballs
(mmdebstrap makes them), hands the source package to sbuild with a configuration of its
own, and checks what the .deb holds, which no Debian tool knows about.
  build        sbuild builds the source package (scripts/package.sh --source) in a fresh
               chroot of the release unpacked from an mmdebstrap buildd tarball, as a
               user, with the test suite on (-O2 with _GLIBCXX_ASSERTIONS, as
               debian/rules builds the game), and without network where it unshares
  lintian      sbuild runs the release's own lintian --pedantic on the upload in that
               chroot: no error and no warning (but initial-upload-closes-no-bugs: there
               is no bug number for the first upload yet)
  piuparts     sbuild has piuparts install, remove and purge the packages in a clean
               minimal chroot of the release (an mmdebstrap minbase tarball)
  autopkgtest  sbuild runs debian/tests against the built packages in another chroot
               made from the minimal tarball, so that the package brings all it needs
  check        the .deb, its -dbgsym and lintian again, from this machine's side
               (packaging/tests/deb_package_test.sh); it reads the libraries installed
               here, so it runs only for this machine's own release
sbuild and autopkgtest unshare their chroots (--chroot-mode=unshare) where Linux lets
them make a user namespace: on a machine or in a container. Linux lets none be made in a
chroot, and CI may run in one: there schroot makes their chroots from the same tarballs.
The tarballs are kept in /var/cache/lork/sbuild/ (LORK_SBUILD_CACHE), named after the
release, the variant and what mmdebstrap is asked for, so a change there makes new ones.
Needs root, and the Debian mirror apt here uses.
$usage
EOF
        exit 0
        ;;
    esac
    release=$1
    ;;
*)
    echo "$usage" >&2
    exit 2
    ;;
esac
case $release in
bookworm | trixie) ;;
*)
    echo "debian-build.sh: \"${release:-unknown}\" is neither bookworm nor trixie; $usage" >&2
    exit 1
    ;;
esac
if [ "$(id -u)" -ne 0 ]; then
    echo "debian-build.sh: piuparts needs root, and CI runs this as root" >&2
    exit 1
fi
scripts/install-deps.sh sbuild mmdebstrap uidmap piuparts autopkgtest lintian appstream \
    binutils dpkg-dev debian-archive-keyring
# sbuild run as root unshares its chroots with root's subordinate ids; a fresh machine has
# none, and sbuild then says no more than "Error creating chroot session".
for file in /etc/subuid /etc/subgid; do
    grep -q '^root:' "$file" 2>/dev/null || echo 'root:100000:65536' >>"$file"
done
# In a chroot, schroot's sessions have no network namespace: the build keeps the network.
if unshare --user --map-root-user true 2>/dev/null; then
    mode=unshare
else
    mode=schroot
    scripts/install-deps.sh schroot
    echo "debian-build.sh: no user namespace can be made here (a chroot?): sbuild and" \
        "autopkgtest take their chroots from schroot"
fi
mirror=$(scripts/debian-mirror.sh)
cache=${LORK_SBUILD_CACHE:-/var/cache/lork/sbuild}
mkdir -p -- "$cache"

out=build-debian
rm -rf -- "$out"
mkdir -p -- "$out"
out=$(cd "$out" && pwd -P)
LORK_STAGE_PREFIX="debian-build $release: "
trap 'lork_stage_report $?' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# tarball VARIANT [MMDEBSTRAP OPTION...]: prints the path of the release's mmdebstrap
# tarball of that variant, made first when it is not there. It is written beside its final
# name and moved there, so a tarball that is there is whole; one run makes it at a time.
# dpkg is told not to sync every file it unpacks and man-db not to index every manual page:
# the chroots are thrown away.
tarball() {
    variant=$1
    shift
    # shellcheck disable=SC2016 # "$1" is the chroot, for mmdebstrap's hook to expand
    set -- --variant="$variant" --dpkgopt=force-unsafe-io \
        --customize-hook='echo "man-db man-db/auto-update boolean false" | chroot "$1" debconf-set-selections' \
        "$@"
    key=$(printf '%s\n' "$@" | sha256sum | cut -c1-12)
    path=$cache/$release-$variant-$key.tar.gz
    if [ ! -s "$path" ]; then
        exec 8>"$path.lock"
        flock 8
        if [ ! -s "$path" ]; then
            echo "mmdebstrap $release ($variant) from $mirror" >&2
            work=$(mktemp -d "$cache/.$release-$variant.XXXXXX")
            if ! mmdebstrap "$@" "$release" "$work/chroot.tar.gz" "$mirror" >"$work.log" 2>&1; then
                tail -n 30 "$work.log" >&2
                rm -rf -- "$work" "$work.log"
                echo "debian-build.sh: mmdebstrap of $release ($variant) from $mirror failed" >&2
                return 1
            fi
            mv -f -- "$work/chroot.tar.gz" "$path"
            rm -rf -- "$work" "$work.log"
        fi
        exec 8>&-
        rm -f -- "$path.lock"
    fi
    echo "$path"
}

lork_stage_begin "source package and chroot tarballs"
scripts/package.sh --source
dsc=$(find build-pkg -maxdepth 1 -name 'lork_*.dsc')
[ -n "$dsc" ] || { echo "debian-build.sh: scripts/package.sh made no .dsc in build-pkg/" >&2; exit 1; }
version=${dsc##*/lork_}
version=${version%.dsc}
distribution=$(dpkg-parsechangelog -l "build-pkg/lork-${version%-*}/debian/changelog" -SDistribution)
# Side by side: making them waits on the mirror and on dpkg more than on the processor.
tarball buildd >"$out/buildd-tarball" &
making=$!
minbase=$(tarball minbase)
wait "$making" || exit 1
buildd=$(cat "$out/buildd-tarball")
echo "build chroot: $buildd"
echo "test chroot:  $minbase"
if [ "$mode" = unshare ]; then
    build_chroot=$buildd
    test_server="'unshare', '--tarball=$minbase'"
else
    # Each schroot session unpacks the tarball afresh and throws it away at its end.
    for variant in buildd minbase; do
        eval "file=\$$variant"
        cat >"/etc/schroot/chroot.d/lork-$release-$variant" <<SCHROOT
[lork-$release-$variant]
type=file
file=$file
profile=sbuild
root-users=root
SCHROOT
    done
    build_chroot=lork-$release-buildd
    test_server="'schroot', 'lork-$release-minbase'"
fi
lork_stage_end

lork_stage_begin "build, lintian, piuparts and autopkgtest (sbuild)"
# A configuration of sbuild's own, so that nothing in ~/.sbuildrc changes the build; sbuild
# reads it in Perl. The build runs as the user sbuild, not as root. Each check must pass
# for the build to pass: sbuild only notes a failed one by default. sbuild writes the
# distribution it is given into the .changes, and lintian warns when that is not
# debian/changelog's: so it is given that one, and the chroot is of the release.
cat >"$out/sbuild.conf" <<CONFIG
\$chroot_mode = '$mode';
\$distribution = '$distribution';
\$build_user = 'sbuild';
\$run_lintian = 1;
\$lintian_require_success = 1;
\$lintian_opts = ['--pedantic', '--display-info', '--fail-on', 'error,warning',
    '--suppress-tags', 'initial-upload-closes-no-bugs'];
\$run_piuparts = 1;
\$piuparts_require_success = 1;
# sbuild runs them with a PATH of its own, which lacks the sbin folders that piuparts needs.
\$piuparts_root_args = ['env', 'PATH=/usr/sbin:/usr/bin:/sbin:/bin'];
# lork is not in Debian, so there is no older version to upgrade from. The debconf of
# Debian 13 leaves a scratch folder of its own behind, which the piuparts of Debian 12 does
# not know yet (seen when this machine's Debian 12 proves Debian 13's package).
\$piuparts_opts = ['--distribution=$release', '--mirror=$mirror main', '--basetgz=$minbase',
    '--no-upgrade-test', '--pedantic-purge-test', '--ignore=/var/cache/debconf/tmp.ci/'];
\$run_autopkgtest = 1;
\$autopkgtest_require_success = 1;
\$autopkgtest_root_args = ['env', 'PATH=/usr/sbin:/usr/bin:/sbin:/bin'];
# The minimal tarball's package lists may be older than the mirror. Without a virt server
# here, sbuild would run the tests on this machine itself (autopkgtest's null server).
\$autopkgtest_opts = ['--setup-commands=apt-get -q update', '--output-dir=$out/autopkgtest',
    '--', $test_server];
1;
CONFIG
if ! SBUILD_CONFIG=$out/sbuild.conf sbuild --chroot="$build_chroot" \
    --build-dir="$out" --jobs="$(nproc)" "$dsc" >"$out/sbuild.log" 2>&1; then
    tail -n 150 "$out/sbuild.log" >&2
    echo "debian-build.sh: sbuild failed for $dsc (its log: $out/sbuild.log)" >&2
    exit 1
fi
# sbuild's own log of the build, beside the packages.
grep -E '^([0-9]+% tests passed|Total Test time)|^(Lintian|Piuparts|Autopkgtest|Status): ' \
    "$out/lork_${version}_$(dpkg --print-architecture).build" || true
cat "$out/autopkgtest/summary" 2>/dev/null || true
changes=$(find "$out" -maxdepth 1 -name 'lork_*_*.changes' ! -name '*_source.changes')
[ -n "$changes" ] || { echo "debian-build.sh: sbuild made no .changes in $out" >&2; exit 1; }
(cd "$out" && sha256sum -- *.deb)
lork_stage_end

if [ "$release" = "$own" ]; then
    lork_stage_begin "package check and lintian (packaging/tests/deb_package_test.sh)"
    if ! sh packaging/tests/deb_package_test.sh "$changes" "$out/check" >"$out/check.log" 2>&1; then
        tail -n 80 "$out/check.log" >&2
        exit 1
    fi
    sed -n '/^running with root/,$p' "$out/check.log"
    lork_stage_end
else
    echo
    echo "debian-build $release: the package check reads the libraries this machine has" \
        "installed, so it is left to a $release machine (scripts/chroot-test.sh $release)"
fi
