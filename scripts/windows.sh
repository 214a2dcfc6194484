#!/bin/sh
# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the game for 64-bit Windows on Debian and packs its zip; usage below says how.
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/lib.sh"
lork_enter_tree

usage() {
    cat <<'EOF'
usage: scripts/windows.sh [--test | --qt | --can-test]
Builds the game for 64-bit Windows on Debian and packs lork-VERSION-windows-x86_64.zip,
from Debian's own packages only:
  qt      Qt's qtbase for x86_64-w64-mingw32, built once from Debian's qt6-base source of
          the same version as this machine's Qt (its moc, rcc and uic serve as the host
          tools), and kept in the cache (below). Built again when the source version,
          the configure line or the compiler changes.
  game    lork.exe and its tests, built in build-windows/ against that Qt (the preset
          windows of CMakePresets.json, with LORK_WINDOWS_QT naming that Qt).
  zip     build-windows/lork-VERSION-windows-x86_64.zip: lork.exe, Qt's DLLs with the
          platform and style plugins, the compiler's runtime DLLs, pict/, a how-to-play
          text in Russian, the game's licence and those of Qt and the runtime; and
          beside it lork-VERSION-windows-x86_64-sources.zip: the game's release tarball
          and Debian's source packages of Qt and of the compiler's runtime, whole.
          The same commit gives the same bytes, from git or from the tarball alone.
  installer  lork-VERSION-windows-x86_64-setup.exe (Debian's nsis): the same folder
          installed for the player alone, with a Start-menu entry and an uninstaller;
          and SHA256SUMS of all three.
With --test, then also:
  wine    the Qt Test suite under wine, through ctest
  e2e     the unpacked zip under wine on Xvfb: the window comes up with no console, a
          click turns its handles and the board file is saved, twice, and the end of
          the session ends the game and frees its folder
  setup   the installer under wine, silently: installed, the game started through its
          Start-menu entry plays a turn, uninstalled, keeping the board or not
          (windows/setup_test.py)
  same    the zips and the installer built again from another clone and from the
          sources alone, against a copy of Qt in another cache folder: the same bytes
          (windows/same_zip_test.sh)
With --qt, only the first: Qt is built into the cache, or found there.
With --can-test, nothing is built: it says why the tests cannot pass here, if they
cannot, and fails then.

The cache is /var/cache/lork/windows/ (LORK_WINDOWS_CACHE), or ~/.cache/lork/windows/
for a user who cannot write there. One run at a time builds Qt there; another waits.
LORK_JOBS caps the parallel jobs.
EOF
}
run_tests=false qt_only=false can_test=false
for argument in "$@"; do
    case $argument in
    --test) run_tests=true ;;
    --qt) qt_only=true ;;
    --can-test) can_test=true ;;
    -h | --help)
        usage
        exit 0
        ;;
    *)
        echo "windows.sh: unknown argument $argument; usage: scripts/windows.sh [--test | --qt | --can-test]" >&2
        exit 2
        ;;
    esac
done
if $run_tests && $qt_only; then
    echo "windows.sh: --test or --qt, not both; usage: scripts/windows.sh [--test | --qt | --can-test]" >&2
    exit 2
fi

# The tests run where wine runs 64-bit Windows programs: on amd64.
if $can_test; then
    if [ "$(dpkg --print-architecture)" != amd64 ]; then
        echo "wine runs 64-bit Windows programs on amd64 only"
        exit 1
    fi
    exit 0
fi

target=x86_64-w64-mingw32
# dpkg-dev unpacks and patches the source; ninja builds Qt; zip packs; git and xz make the
# game's source tarball; nsis makes the installer.
packages="g++-mingw-w64-x86-64-posix qt6-base-dev-tools dpkg-dev ninja-build zip unzip
          python3 git xz-utils nsis"
if $run_tests; then
    packages="$packages wine wine64? xvfb xauth xdotool x11-apps fonts-liberation2 fonts-dejavu-core"
fi
set -f # "name?" is no file pattern
# shellcheck disable=SC2086
scripts/install-deps.sh $packages
set +f

cache=$(lork_cache windows "${LORK_WINDOWS_CACHE:-}")

jobs=$(lork_jobs)
LORK_STAGE_PREFIX="windows: "

# --- qt ---------------------------------------------------------------------------------
# The host tools (moc, rcc, uic...) are this machine's, so the Windows Qt must be the
# same version: Debian's source of the installed qt6-base, with Debian's patches.
qt_source_version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)
host_cmake_dir=$(dirname "$(dirname "$(dpkg -L qt6-base-dev | grep '/cmake/Qt6/Qt6Config.cmake$')")")
compiler="$(dpkg-query -W -f='${Package} ${Version}\n' g++-mingw-w64-x86-64-posix \
    mingw-w64-x86-64-dev binutils-mingw-w64-x86-64)
$($target-g++-posix --version | head -n 1)"

# The CMake toolchain for the compiler: the posix-thread flavour of mingw-w64, so that
# std::thread and friends are there.
toolchain="set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $target-gcc-posix)
set(CMAKE_CXX_COMPILER $target-g++-posix)
set(CMAKE_RC_COMPILER $target-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$target)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)"

# As small a Qt as the game allows: Core, Gui, Widgets and Test, the windows, offscreen
# and minimal platforms and the windowsvista style, optimised for size, with its own
# copies of zlib, libpng, FreeType, PCRE2 and double-conversion. The window uses labels,
# push buttons, check boxes and message boxes; what else is built is what Qt's own code
# needs (the windowsvista style wants spin boxes, combo boxes, tabs, list, tree and table
# views), and the rest of the widgets (docks, style sheets, most dialogs) is
# left out. Without HarfBuzz, Qt places letters by the font's own advances and kerning,
# which is all that Russian and Latin text needs, and a fifth of the build is saved.
# Debian's source has no wintab folder (tabletevent), and Direct2D with DirectWrite 3 do
# not link with this mingw-w64, so those are off too. The DLLs carry no link time, and
# Qt Core's copy of the MIME database is packed by Qt's Perl script (dpkg-dev brings
# Perl), which writes no time into its gzip header as CMake's own packing does, so that
# one Qt builds to the same bytes whenever and wherever it is built.
features_off="dbus network sql xml printsupport concurrent opengl dynamicgl vulkan
    tabletevent direct2d direct2d1_1 directwrite3 $lork_qt_features_off"
qt_options="-GNinja -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DFEATURE_optimize_size=ON
    -DQT_QMAKE_TARGET_MKSPEC=win32-g++ -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=$host_cmake_dir
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_freetype=OFF
    -DFEATURE_system_pcre2=OFF -DFEATURE_system_doubleconversion=OFF
    -DFEATURE_freetype=ON -DFEATURE_png=ON -DINPUT_harfbuzz=no
    -DCMAKE_SHARED_LINKER_FLAGS=-Wl,--no-insert-timestamp
    -DCMAKE_MODULE_LINKER_FLAGS=-Wl,--no-insert-timestamp
    -DCMAKE_EXE_LINKER_FLAGS=-Wl,--no-insert-timestamp -DQT_AVOID_CMAKE_ARCHIVING_API=ON"
# From Qt 6.8 on, Qt's DirectWrite font code, which it needs, builds only together with
# Direct2D, and its windows11 style, which comes in one plugin with windowsvista, draws
# shadows with graphics effects (which come with the graphics view), styles command link
# buttons and asks for the application's style sheet.
if dpkg --compare-versions "$qt_source_version" ge 6.8~; then
    needed="direct2d graphicsview graphicseffect commandlinkbutton style-stylesheet" kept=""
    for feature in $features_off; do
        case " $needed " in
        *" $feature "*) ;;
        *) kept="$kept $feature" ;;
        esac
    done
    features_off=$kept
fi
# shellcheck disable=SC2086
qt_options="$qt_options$(lork_qt_off_options $features_off)"
# Hardening, for Qt as for the game (the preset windows sets the same for the game): the
# stack protector on every function with arrays or addresses taken, and the checked
# string and memory calls of _FORTIFY_SOURCE, which mingw-w64 has; both call into GCC's
# libssp-0.dll, which goes into the zip. Control-flow guard cannot be had: GCC 12 has no
# -mguard=cf and GNU ld writes no guard tables (only LLVM's toolchain for mingw-w64 has
# both). ASLR, high-entropy ASLR and NX are binutils' defaults for 64-bit programs.
hardening="-fstack-protector-strong -D_FORTIFY_SOURCE=2"
# What the cache folder holds besides Qt; a change to it builds Qt again. source/ holds
# the source packages whole: Qt's and the compiler's.
layout="licenses/ source/ source-version compiler mingw-w64-toolchain.cmake compiler-sources missing-sources"

key=$(printf '%s\n' "$qt_source_version" "$qt_options" "$hardening" "$compiler" "$toolchain" "$layout" |
    sha256sum | cut -c1-16)
qt_prefix=$cache/qt-$qt_source_version-$key

# build_qt WORK: Qt built and installed in the cache, for lork_qt_stage. Qt's source
# package is kept with the Qt built from it, for the zip of sources that goes beside the
# game's zip; so are the compiler's source packages, whole: gcc-mingw-w64 (Debian's
# packaging of the cross compiler), the GCC it builds from (libstdc++, libgcc and libssp
# come from there) and mingw-w64 (winpthreads, the C runtime's start-up code and import
# libraries, linked into every program).
build_qt() {
    work=$1
    # The binary packages' versions say which GCC they were built from: 12.2.0-14+deb12u1
    # in 12.2.0-14+deb12u1+25.2, where 25.2 is gcc-mingw-w64's own.
    gcc_binary_version=$(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix)
    gcc_source_version=$(dpkg-query -W -f='${source:Version}' g++-mingw-w64-x86-64-posix)
    gcc_version=${gcc_binary_version%%+"$gcc_source_version"*}
    mingw_source_version=$(dpkg-query -W -f='${source:Version}' mingw-w64-x86-64-dev)
    printf '%s\n' "$toolchain" >"$qt_prefix/mingw-w64-toolchain.cmake"
    # The build folder's path, which names the cache, stays out of the DLLs (a few of
    # Qt's messages name their source file).
    prefix_map="-ffile-prefix-map=$work/=/"
    # shellcheck disable=SC2086
    lork_qt_build "$work" "$work/qtbase" "$qt_prefix" "$jobs" $qt_options \
        -DCMAKE_C_FLAGS="$prefix_map $hardening" -DCMAKE_CXX_FLAGS="$prefix_map $hardening" \
        -DCMAKE_TOOLCHAIN_FILE="$qt_prefix/mingw-w64-toolchain.cmake"
    # A mirror need not hold every source package whole (one seen here had no mingw-w64
    # source for Debian 13, and Debian 12's has the .dsc of gcc-mingw-w64 25.2 but not its
    # tarball): what it lacks is listed in missing-sources, and SOURCES.txt names it by
    # name and version, saying that it is not whole in the zip of sources. A .dsc that
    # came stays, as it names the tarballs and their checksums.
    : >"$qt_prefix/missing-sources"
    printf '%s\n' "gcc-mingw-w64=$gcc_source_version" "mingw-w64=$mingw_source_version" \
        "gcc-${gcc_version%%.*}=$gcc_version" >"$qt_prefix/compiler-sources"
    for compiler_source in "gcc-mingw-w64=$gcc_source_version" "mingw-w64=$mingw_source_version" \
        "gcc-${gcc_version%%.*}=$gcc_version"; do
        lork_source_download "$work" "$work/source" "$compiler_source" || {
            echo "windows.sh: note: no source of $compiler_source in the mirror"
            printf '%s\n' "$compiler_source" >>"$qt_prefix/missing-sources"
        }
    done
    # What the zip needs to say of Qt's configure line, kept with the Qt it is about.
    # shellcheck disable=SC2086
    printf '%s\n' $qt_options -DCMAKE_TOOLCHAIN_FILE=mingw-w64-toolchain.cmake \
        "-DCMAKE_C_FLAGS=-ffile-prefix-map=BUILD/=/ $hardening" "-DCMAKE_CXX_FLAGS=-ffile-prefix-map=BUILD/=/ $hardening" \
        "(BUILD: the folder that holds the unpacked source, qtbase/, and the build, build/)" \
        >"$qt_prefix/licenses/configure-line.txt"
    cp "$qt_prefix/mingw-w64-toolchain.cmake" "$qt_prefix/licenses/"
    printf '%s\n' "$compiler" >"$qt_prefix/compiler"
    mv -- "$work/source" "$qt_prefix/source"
}
lork_qt_stage "$cache" "$qt_prefix" "$qt_source_version" "$key" Windows build_qt
if $qt_only; then
    lork_stage_report 0
    exit 0
fi

# --- game and zip -----------------------------------------------------------------------
version=$(sed -n 's/^project(lork VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
build="build-windows"
lork_game_stage "$build" "$qt_prefix"
lork_source_release "$build" "the zip"
commit=$lork_commit tarball=""
if [ -n "$commit" ] && [ -f "$build/source/lork-$version.tar.xz" ]; then
    tarball=$lork_tree/$build/source/lork-$version.tar.xz
else
    echo "windows.sh: note: neither a git checkout nor an unpacked release tarball beside its own tarball, so the zip holds no source tarball"
fi
name=lork-$version-windows-x86_64
# The same commit gives the same zips: every time stamp the build makes, strip's in the
# programs' headers among them, is the commit's, and the linker writes none of its own;
# the clone's path and the Qt cache's stay out of the programs (Qt 6.8's headers put
# their own file names into the game, as a failed check would name them).
# From an unpacked release tarball that time is the one its RELEASE records.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-${lork_commit_time:-$(date +%s)}}
export SOURCE_DATE_EPOCH
# The preset holds the rest: Ninja, Release, the toolchain of that Qt, no link time, and
# the clone's and the Qt cache's paths mapped away.
LORK_WINDOWS_QT=$qt_prefix LORK_WERROR=$(lork_werror) cmake --preset windows \
    -DLORK_SOURCE_COMMIT="$commit" -DLORK_SOURCE_TARBALL="$tarball" \
    -DLORK_SOURCES_ZIP="$name-sources.zip" >"$build-configure.log" 2>&1 || {
    cat "$build-configure.log"
    exit 1
}
rm -f -- "$build-configure.log"
# The resources compiled into the game carry that time too (rcc takes it), so they are
# made again when it is another than last time; nothing else would make them again.
if [ "$(cat "$build/source-date-epoch" 2>/dev/null)" != "$SOURCE_DATE_EPOCH" ]; then
    find "$build" -path "$build/same" -prune -o -path '*/.rcc/qrc_*.cpp' -exec rm -f -- {} +
fi
cmake --build --preset windows --parallel "$jobs"
printf '%s\n' "$SOURCE_DATE_EPOCH" >"$build/source-date-epoch"
lork_stage_end

lork_stage_begin zip
packed=$build/zip
rm -rf -- "$packed" "$build/$name.zip" "$build/$name-sources.zip" "$build/SHA256SUMS"
cmake --install "$build" --prefix "$packed/$name" >/dev/null
$target-strip "$packed/$name"/*.exe "$packed/$name"/*.dll "$packed/$name"/*/*.dll
# The sources beside it: the game's release tarball, Qt's source package as it was built,
# and the descriptions of the compiler's source packages.
mkdir -p -- "$packed/$name-sources"
[ -z "$tarball" ] || cp -- "$tarball" "$packed/$name-sources/"
cp -- "$qt_prefix/source/"* "$packed/$name/licenses/SOURCES.txt" "$packed/$name-sources/"
# The same commit gives the same zips: the files in a fixed order, with the same modes
# whatever the umask, all of one time, the commit's (zip writes it in local time, so the
# time zone is fixed), and no Unix owners or extra fields.
zip_folder() {
    chmod -R u=rwX,go=rX -- "$packed/$1"
    find "$packed/$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
    (cd "$packed" && find "$1" -print | LC_ALL=C sort | TZ=UTC0 zip -q -X -D -@ "../$1.zip")
    echo "$build/$1.zip: $(du -k "$build/$1.zip" | cut -f1) KB, $(unzip -Z1 "$build/$1.zip" | wc -l) files"
}
zip_folder "$name"
zip_folder "$name-sources"
zip=$build/$name.zip
lork_stage_end

lork_stage_begin installer
# The installer holds the same folder as the zip. makensis takes it file by file from an
# include made here, so that the uninstaller removes what was installed and nothing
# else: the player's board file stays unless asked for. Each file keeps the commit's
# time, which makensis stores.
setup=$build/$name-setup.exe
files=$build/installer-files.nsh
(
    cd "$packed/$name"
    echo '!macro LORK_INSTALL_FILES'
    find . -type f -print | sed 's|^\./||' | LC_ALL=C sort | while IFS= read -r file; do
        folder=$(dirname "$file")
        if [ "$folder" != "${last:-}" ]; then
            if [ "$folder" = . ]; then
                echo '    SetOutPath "$INSTDIR"'
            else
                echo "    SetOutPath \"\$INSTDIR\\$(echo "$folder" | tr / '\\')\""
            fi
            last=$folder
        fi
        echo "    File \"$(pwd -P)/$file\""
    done
    echo '!macroend'
    echo '!macro LORK_REMOVE_FILES'
    find . -type f -print | sed 's|^\./||' | LC_ALL=C sort | tr / '\\' |
        sed 's|^\(.*\)$|    Delete "$INSTDIR\\\1"|'
    echo '!macroend'
    echo '!macro LORK_REMOVE_FOLDERS'
    find . -mindepth 1 -type d -print | sed 's|^\./||' | LC_ALL=C sort -r | tr / '\\' |
        sed 's|^\(.*\)$|    RMDir "$INSTDIR\\\1"|'
    echo '!macroend'
) >"$files"
rm -f -- "$setup"
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DVERSION4="$version$(echo "$version" |
    awk -F. '{ for (k = NF; k < 4; k++) printf ".0" }')" -DGAME="$lork_tree/$packed/$name" \
    -DICON="$lork_tree/ui/icons/lork.ico" -DFILES="$lork_tree/$files" \
    -DOUTFILE="$lork_tree/$setup" windows/installer.nsi
echo "$setup: $(du -k "$setup" | cut -f1) KB"
# The checksums of all three beside them, for whoever hands them out or takes them.
(cd "$build" && sha256sum "$name.zip" "$name-sources.zip" "$name-setup.exe" >SHA256SUMS)
lork_stage_end

if $run_tests; then
    lork_stage_begin wine
    # The wine folder is made once by the first test; the server is ended afterwards.
    status=0
    LORK_WINDOWS_QT=$qt_prefix ctest --preset windows -j"$jobs" || status=$?
    WINEPREFIX=$lork_tree/$build/tests/wine wineserver -k 2>/dev/null || true
    [ "$status" -eq 0 ] || exit "$status"
    lork_stage_end

    lork_stage_begin e2e
    xvfb-run -a -s "-screen 0 1024x768x24" python3 windows/zip_test.py "$zip"
    lork_stage_end

    lork_stage_begin setup
    xvfb-run -a -s "-screen 0 1024x768x24" python3 windows/setup_test.py "$setup" "$zip"
    lork_stage_end

    lork_stage_begin same
    windows/same_zip_test.sh "$build" "$qt_prefix"
    lork_stage_end
fi

lork_stage_report 0
