#!/bin/sh
# Packs the build into a .deb with CPack and checks it: its files, the dependencies that
# dpkg-shlibdeps filled in, and lintian with no error.
# Usage: deb_package_test.sh CPACK CPACK_CONFIG OUT_DIR
set -eu
cpack=$1 config=$2 out=$3

for tool in dpkg-deb dpkg-shlibdeps lintian; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "FAIL: $tool is missing; scripts/install-deps.sh installs it" >&2
        exit 1
    fi
done

rm -rf -- "$out"
"$cpack" -G DEB --config "$config" -B "$out" >"$out.log" 2>&1 || {
    cat "$out.log" >&2
    echo "FAIL: cpack" >&2
    exit 1
}
deb=$(find "$out" -maxdepth 1 -name 'lork_*.deb')
if [ -z "$deb" ] || [ "$(printf '%s\n' "$deb" | wc -l)" -ne 1 ]; then
    echo "FAIL: cpack made no single lork .deb in $out" >&2
    exit 1
fi

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "the section is not games"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6core6 libqt6gui6 libqt6widgets6 libc6; do
    case ", $depends" in
        *", $library "* | *", $library,"* | *", $library") ;;
        *) fail "Depends lacks $library: $depends" ;;
    esac
done
contents=$(dpkg-deb -c "$deb")
for path in ./usr/games/lork ./usr/libexec/lork/lork ./usr/share/lork/pict/kol1.bmp \
    ./usr/share/lork/pict/kol2.bmp ./usr/share/applications/org.lork.Lork.desktop \
    ./usr/share/metainfo/org.lork.Lork.metainfo.xml \
    ./usr/share/icons/hicolor/32x32/apps/org.lork.Lork.png \
    ./usr/share/doc/lork/copyright ./usr/share/doc/lork/changelog.gz; do
    printf '%s\n' "$contents" | grep -q " $path\$" || fail "the package lacks $path"
done

# lintian says it is not meant to run as root, and CI runs as root; it works all the same.
# It leaves a cache file in TMPDIR after every run, so that goes in here too.
mkdir -p -- "$out/tmp"
if ! TMPDIR=$out/tmp lintian --fail-on error "$deb" >"$out/lintian.log" 2>&1; then
    fail "lintian found errors:"
    cat "$out/lintian.log" >&2
fi
grep -q '^E:' "$out/lintian.log" && fail "lintian reported an error"
cat "$out/lintian.log"

if [ "$failures" -ne 0 ]; then
    echo "$failures failures" >&2
    exit 1
fi
echo "package $deb: all as expected"
