#!/bin/sh
# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the game for the browser (WebAssembly) on Debian and packs it; usage below says how.
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/lib.sh"
lork_enter_tree

usage() {
    cat <<'EOF'
usage: scripts/web.sh [--test | --qt | --serve [PORT] | --can-test]
Builds the game for the browser (WebAssembly) on Debian and packs lork-VERSION-web.tar.xz,
from Debian's own packages only:
  qt      Qt's qtbase for WebAssembly, built once with Debian's emscripten from Debian's
          qt6-base source of the same version as the system's Qt (whose moc, rcc and uic
          serve as the host tools), and kept in the cache (below). Built again when the
          source version, the configure line or emscripten, clang or binaryen change.
  game    lork.js and lork.wasm, and the window-free tests, built in build-web/.
  pack    build-web/lork-VERSION-web.tar.xz: index.html and what it loads, for any
          static web server.
With --test, then also:
  node    the window-free Qt Test programs under node, through ctest
  browser the unpacked page played in headless Chromium through its DevTools protocol (at
          phone and desktop sizes, offline, on a slow network), in headless Firefox ESR
          through WebDriver BiDi, and again as a screen reader meets it, through
          Chromium's accessibility tree
With --qt, only the first. With --serve [PORT], the build and pack, then the page is
served on 127.0.0.1 (port 8024 unless named) until Ctrl+C. With --can-test, nothing is
built: it says why the tests cannot run here, if they cannot, and fails then.

emscripten 3.1.6 of Debian 12 is too old for Qt 6.8: on Debian 12 the work is done in a
Debian 13 chroot made from the cached debootstrap tarball (/var/cache/lork/chroot/,
LORK_CHROOT_CACHE), which needs root; on Debian 13 it runs here. The cache is
/var/cache/lork/web/ (LORK_WEB_CACHE), or ~/.cache/lork/web/ for a user who cannot write
there. One run at a time builds Qt there; another waits. LORK_JOBS caps the parallel jobs.
EOF
}
usage_line="usage: scripts/web.sh [--test | --qt | --serve [PORT] | --can-test]"
run_tests=false qt_only=false can_test=false serve=false port=8024
while [ $# -gt 0 ]; do
    case $1 in
    --test) run_tests=true ;;
    --qt) qt_only=true ;;
    --can-test) can_test=true ;;
    --serve)
        serve=true
        case ${2:-} in
        [0-9]*)
            port=$2
            shift
            ;;
        esac
        ;;
    -h | --help)
        usage
        exit 0
        ;;
    *)
        echo "web.sh: unknown argument $1; $usage_line" >&2
        exit 2
        ;;
    esac
    shift
done
if [ "$(($(echo "$run_tests $qt_only $serve" | grep -o true | wc -l)))" -gt 1 ]; then
    echo "web.sh: one of --test, --qt and --serve; $usage_line" >&2
    exit 2
fi

codename=$(lork_release)
in_chroot=false
case $codename in
bookworm) in_chroot=true ;;
esac
if $can_test; then
    if $in_chroot && [ "$(id -u)" -ne 0 ]; then
        echo "on Debian 12 the web build runs in a Debian 13 chroot, which needs root"
        exit 1
    fi
    exit 0
fi

cache=$(lork_cache web "${LORK_WEB_CACHE:-}")
version=$(sed -n 's/^project(lork VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
build="build-web"
name=lork-$version-web

# serve FOLDER: the page on 127.0.0.1 until Ctrl+C.
serve() {
    echo "The game is at http://127.0.0.1:$port/ (Ctrl+C ends it)"
    exec python3 web/serve.py --port "$port" "$1"
}

# --- Debian 12: the same command in a Debian 13 chroot ---------------------------------
if $in_chroot; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "web.sh: on Debian 12 the web build runs in a Debian 13 chroot, which needs root" >&2
        exit 1
    fi
    chroot_cache=${LORK_CHROOT_CACHE:-/var/cache/lork/chroot}
    [ -s "$chroot_cache/trixie-minbase.tar.gz" ] || scripts/install-deps.sh debootstrap
    mirror=$(scripts/debian-mirror.sh)
    tarball=$(lork_minbase_tarball "$chroot_cache" trixie "$mirror")
    root=$(mktemp -d /var/tmp/lork-web-trixie.XXXXXX)
    root=$(cd "$root" && pwd -P)
    # shellcheck disable=SC2317 # called by the trap
    leave_chroot() {
        status=$?
        trap - EXIT INT TERM HUP
        if lork_chroot_release "$root"; then
            rm -rf -- "$root"
        fi
        exit "$status"
    }
    trap leave_chroot EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    trap 'exit 129' HUP
    lork_chroot_unpack "$tarball" "$root"
    # Debian 13 from the same mirror, with its updates; and its security updates (Chromium
    # comes from there) where this machine takes its own from a mirror of them.
    security=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources \
        2>/dev/null | sed 's/#.*//' | grep -oE 'https?://[^ ]*/debian-security' | head -n 1 || true)
    {
        printf 'deb %s trixie main\ndeb %s trixie-updates main\n' "$mirror" "$mirror"
        [ -z "$security" ] || printf 'deb %s trixie-security main\n' "$security"
    } >"$root/etc/apt/sources.list"
    # The packages apt fetches are kept between runs; the system they go into is new.
    mkdir -p -- "$cache/debs/partial"
    lork_chroot_bind "$root" "$cache/debs" /var/cache/apt/archives
    lork_chroot_bind "$root" "$cache"
    lork_chroot_bind "$root" "$lork_tree"
    # The chroot has no git of this tree: the release tarball, the commit and its time are
    # made here, for the page to carry.
    $qt_only || lork_source_release "$build" "the page"
    if ! $qt_only && [ -n "$lork_commit" ]; then
        printf '%s\n' "$lork_commit" >"$build/source/commit"
        git log -1 --format=%ct >"$build/source/stamp"
    fi
    set --
    $run_tests && set -- --test
    $qt_only && set -- --qt
    # shellcheck disable=SC2016 # the inner shell expands them
    chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        CI="${CI:-}" LORK_WEB_CACHE="$cache" LORK_JOBS="${LORK_JOBS:-}" \
        LORK_WEB_STAGE_PREFIX="trixie chroot: " \
        sh -c 'cd "$1" && shift && exec scripts/web.sh "$@"' sh "$lork_tree" "$@"
    if $serve; then
        lork_chroot_release "$root" && rm -rf -- "$root"
        trap - EXIT
        serve "$build/page/$name"
    fi
    exit 0
fi

# --- Debian 13 --------------------------------------------------------------------------
packages="emscripten cmake ninja-build dpkg-dev qt6-base-dev qt6-base-dev-tools python3 xz-utils
    fonttools brotli"
if $run_tests; then
    packages="$packages chromium firefox-esr python3-websocket fonts-dejavu-core"
fi
# shellcheck disable=SC2086
scripts/install-deps.sh $packages

jobs=$(lork_jobs)
LORK_STAGE_PREFIX="${LORK_WEB_STAGE_PREFIX:-}web: "

# Debian's emscripten keeps its own tree here, and its configuration names no root of it:
# Qt's configure and every build against that Qt find emscripten through EMSDK.
export EMSDK=/usr/share/emscripten

# --- qt ---------------------------------------------------------------------------------
qt_source_version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)
host_cmake_dir=$(dirname "$(dirname "$(dpkg -L qt6-base-dev | grep '/cmake/Qt6/Qt6Config.cmake$')")")
compiler="$(dpkg-query -W -f='${db:Status-Abbrev} ${Package} ${Version}\n' emscripten binaryen \
    nodejs 'clang-[0-9]*' 'lld-[0-9]*' 'llvm-[0-9]*' 2>/dev/null | sed -n 's/^ii  *//p')
$(emcc --version 2>/dev/null | head -n 1)"

# As small a Qt as the game allows, as for Windows: Core, Gui, Widgets and Test, static
# (the browser loads one program), without threads (which would need the page to be
# served cross-origin isolated), optimised for size, with Qt's own zlib, libpng, FreeType,
# PCRE2 and double-conversion, and without HarfBuzz. OpenGL stays: the WebAssembly
# platform does not build without it, though the window is drawn on a 2D canvas.
# Besides, what the game never uses in the browser: item models and views, the settings,
# MIME types, translations, the XML and HTML parsers, and the widgets and dialogs it has
# none of (a box's right-click menu keeps the menu and the clipboard), the animations and
# their easing curves, which nothing in the window has, the "What's This?" help, and the
# loading of libraries at run time (the page is one program, its plugins built in). Drag
# and drop, and so the XPM pictures it needs, stay: the WebAssembly platform does not build
# without them.
features_off="dbus network sql xml printsupport concurrent vulkan $lork_qt_features_off
    itemmodel proxymodel sortfilterproxymodel identityproxymodel transposeproxymodel
    concatenatetablesproxymodel stringlistmodel standarditemmodel mimetype mimetype_database
    settings translation gestures commandlineparser permissions sha3_fast datetimeparser
    filesystemwatcher xmlstream xmlstreamreader xmlstreamwriter texthtmlparser cssparser
    picture desktopservices validator imageformat_ppm imageformat_xbm image_text
    imageio_text_loading image_heuristic_mask effects itemviews treewidget listwidget
    tablewidget listview tableview treeview columnview datetimeedit calendarwidget
    stackedwidget formlayout lineedit spinbox tabbar tabwidget combobox fontcombobox
    toolbutton toolbar groupbox mainwindow resizehandler menubar abstractslider slider
    scrollbar scrollarea textedit rubberband statustip colordialog filedialog fontdialog
    inputdialog fscompleter undoview animation easingcurve whatsthis library"
# Qt embeds two fonts for the browser, which has none of its own to give it; the game shows
# Russian and plain Latin text (its captions and messages, Qt's own words in a box's menu,
# and the system's reasons, which the browser's C library gives in English), so the fonts
# keep the Latin-1 letters and signs, the Russian alphabet, the general punctuation (the
# dash, the ellipsis), the numero sign and the replacement mark.
font_ranges="U+0000-00FF,U+0400-045F,U+2000-206F,U+2116,U+FFFD"
mono_ranges="U+0020-007E"
# cut_fonts SOURCE: Qt loads both fonts by name and stops at the first missing one: they are
# cut, not dropped, keeping their layout features, kerning and names.
cut_fonts() {
    for font in DejaVuSans:"$font_ranges" DejaVuSansMono:"$mono_ranges"; do
        file=$1/src/3rdparty/wasm/${font%%:*}.ttf
        pyftsubset "$file" --unicodes="${font#*:}" --layout-features='*' --name-IDs='*' \
            --notdef-outline --output-file="$file.cut" 2>&1 | grep -v 'FFTM NOT subset' || true
        [ -s "$file.cut" ] || return 1
        mv -- "$file.cut" "$file"
    done
}
# Of the styles' pictures the game shows only the warning sign of its boxes (at the sizes a
# box picks for the screen's pixels): the Fusion style draws the boxes, the check marks and
# the menus itself. The others (the file dialog's, the dock widgets' and title bars', the
# Mac style's) are left out of Qt's resources, where they would weigh as much as a font.
style_images="warning-16.png warning-32.png warning-128.png"
# cut_style_images SOURCE: Qt's common style keeps only those pictures; the Mac and Fusion
# styles' lists of their own go.
cut_style_images() {
    list=$1/src/widgets/CMakeLists.txt
    awk -v kept="$style_images" '
        /^set\(qstyle_resource_files$/ {
            print
            n = split(kept, image, " ")
            for (k = 1; k <= n; k++) printf "    \"styles/images/%s\"\n", image[k]
            skip = "list"
            next
        }
        /^qt_internal_add_resource\(Widgets "qstyle(1|_fusion)"$/ { skip = "resource"; next }
        skip != "" && /^\)$/ { if (skip == "list") print; skip = ""; next }
        skip == "list" && /"styles\/images\// { next }
        skip == "resource" { next }
        { print }' "$list" >"$list.cut"
    mv -- "$list.cut" "$list"
    [ "$(sed -n '/^set(qstyle_resource_files$/,/^)$/p' "$list" | grep -c 'styles/images/')" \
        -eq "$(echo "$style_images" | wc -w)" ] || return 1
    ! grep -q 'qt_internal_add_resource(Widgets "qstyle\(1\|_fusion\)"' "$list"
}
# Of FreeType's font drivers the game needs only the TrueType one, for the two fonts above,
# with the tables' reader, the auto-hinter and the two renderers: the drivers of the other
# kinds of font (PostScript, CFF, bitmap and Windows fonts), their helpers and the glyph
# names' list are left out of FreeType's list of modules, and so out of the page.
freetype_modules="autofit_module_class tt_driver_class sfnt_module_class ft_smooth_renderer_class
    ft_raster1_renderer_class"
# cut_freetype SOURCE: FreeType's list of modules keeps only those.
cut_freetype() {
    list=$1/src/3rdparty/freetype/include/freetype/config/ftmodule.h
    kept=$(echo $freetype_modules | sed 's/ /|/g')
    sed -i -E "/^FT_USE_MODULE\( *[A-Za-z_]+, *($kept) *\)/!{/^FT_USE_MODULE/d}" "$list"
    [ "$(grep -c '^FT_USE_MODULE' "$list")" -eq "$(echo $freetype_modules | wc -w)" ]
}
# prepare_qt SOURCE: the fonts, the styles' pictures and FreeType cut to what the game shows.
prepare_qt() {
    cut_fonts "$1" && cut_style_images "$1" && cut_freetype "$1"
}
qt_options="-GNinja -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DFEATURE_optimize_size=ON
    -DQT_QMAKE_TARGET_MKSPEC=wasm-emscripten -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=$host_cmake_dir
    -DCMAKE_TOOLCHAIN_FILE=$EMSDK/cmake/Modules/Platform/Emscripten.cmake
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF -DFEATURE_thread=OFF
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_freetype=OFF
    -DFEATURE_system_pcre2=OFF -DFEATURE_system_doubleconversion=OFF
    -DFEATURE_freetype=ON -DFEATURE_png=ON -DINPUT_harfbuzz=no
    -DQT_DISABLE_DEPRECATED_UP_TO=0x060800"
# shellcheck disable=SC2086
qt_options="$qt_options$(lork_qt_off_options $features_off)"
layout="licenses/ source-version compiler"
# qt_key OPTIONS...: the name of the Qt built with these configure options, in its cache.
qt_key() {
    printf '%s\n' "$qt_source_version" "$*" "$compiler" "$layout" "$font_ranges" "$mono_ranges" "$style_images" \
        "$freetype_modules" | sha256sum | cut -c1-16
}
key=$(qt_key "$qt_options")
qt_prefix=$cache/qt-$qt_source_version-$key

# build_qt WORK: Qt built and installed in the cache, for lork_qt_stage: building_options
# into building_prefix.
build_qt() {
    # shellcheck disable=SC2086
    lork_qt_build "$1" "$1/qt6-base" "$building_prefix" "$jobs" $building_options
    # shellcheck disable=SC2086
    printf '%s\n' $building_options | sed "s|$host_cmake_dir|HOST_CMAKE_DIR|" \
        >"$building_prefix/licenses/configure-line.txt"
    printf '%s\n' "$compiler" >"$building_prefix/compiler"
}
building_options=$qt_options building_prefix=$qt_prefix
lork_qt_prepare=prepare_qt
lork_qt_stage "$cache" "$qt_prefix" "$qt_source_version" "$key" WebAssembly build_qt

# The same Qt again for the game that pauses by the browser's own stack switching (JSPI),
# in a folder of its own (the cache keeps one Qt a folder). Its exceptions are
# WebAssembly's own: emscripten's others go through JavaScript, and the browser cannot
# pause a stack with JavaScript in it. Qt 6.8.2 looks for the stack switching under its
# first, withdrawn name (WebAssembly.Function) only: web/qt-wasm-suspending.patch lets it
# find today's (WebAssembly.Suspending), and lets the browser's events and the window's
# accessible buttons enter the game in a way that may pause it (a box waiting for the
# player). The asyncify Qt above needs none of it.
qt_patch=$lork_tree/web/qt-wasm-suspending.patch
jspi_cache=$cache/jspi
mkdir -p -- "$jspi_cache"
jspi_options="$qt_options -DFEATURE_wasm_exceptions=ON"
jspi_key=$(qt_key "$jspi_options" "$(cat "$qt_patch")")
jspi_prefix=$jspi_cache/qt-$qt_source_version-$jspi_key
prepare_jspi_qt() {
    patch -d "$1" -p1 --forward --batch <"$qt_patch" >/dev/null && prepare_qt "$1"
}
building_options=$jspi_options building_prefix=$jspi_prefix
lork_qt_prepare=prepare_jspi_qt
lork_qt_stage "$jspi_cache" "$jspi_prefix" "$qt_source_version" "$jspi_key" "WebAssembly with JSPI" build_qt
if $qt_only; then
    lork_stage_report 0
    exit 0
fi

# --- game and pack ----------------------------------------------------------------------
# configure_game BUILD QT_PREFIX CMAKE_OPTION...: the game for size, as its Qt is: -Oz when
# compiling, and for binaryen's passes at the link.
configure_game() {
    _cg_build=$1 _cg_qt=$2
    shift 2
    cmake -S . -B "$_cg_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLORK_WERROR="$(lork_werror)" \
        -DCMAKE_CXX_FLAGS_RELEASE="-Oz -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-Oz -DNDEBUG" \
        -DCMAKE_TOOLCHAIN_FILE="$_cg_qt/lib/cmake/Qt6/qt.toolchain.cmake" "$@" >"$_cg_build-configure.log" 2>&1 || {
        cat "$_cg_build-configure.log"
        exit 1
    }
    rm -f -- "$_cg_build-configure.log"
}
# lork.js and lork.wasm, for a browser with JSPI, against the second Qt; then the game
# for the others (lork-asyncify.js and .wasm), its tests, and the page, which takes both.
lork_game_stage "$build-jspi" "$jspi_prefix"
configure_game "$build-jspi" "$jspi_prefix" -DLORK_JSPI=ON -DBUILD_TESTING=OFF
cmake --build "$build-jspi" --parallel "$jobs" --target lork
lork_stage_end
lork_game_stage "$build" "$qt_prefix"
# In the chroot there is no git of this tree: the release tarball and the commit are made
# on this machine's side (see above).
lork_source_release "$build" "the page"
commit=$lork_commit tarball=""
if [ -f "$build/source/lork-$version.tar.xz" ]; then
    tarball=$lork_tree/$build/source/lork-$version.tar.xz
    [ -n "$commit" ] || commit=$(cat "$build/source/commit" 2>/dev/null || true)
fi
configure_game "$build" "$qt_prefix" -DBUILD_TESTING="$run_tests" -DLORK_WEB_JSPI_BUILD="$lork_tree/$build-jspi" \
    -DLORK_SOURCE_COMMIT="$commit" -DLORK_SOURCE_TARBALL="$tarball"
cmake --build "$build" --parallel "$jobs"
lork_stage_end

lork_stage_begin pack
page=$build/page
rm -rf -- "$page" "$build/$name.tar.xz"
cmake --install "$build" --prefix "$page/$name" >/dev/null
# Each file the page loads that is larger than a network packet goes compressed beside it,
# for a server to send the browser that takes it (web/serve.py does): lork.wasm.br and
# lork.wasm.gz beside lork.wasm. The source tarball and the icons are compressed already.
# What the page loads is counted for a browser with JSPI (lork.wasm) and without
# (lork-asyncify.wasm): each loads one of the two builds.
loaded_raw=0 loaded_gzip=0 loaded_brotli=0 other_raw=0 other_gzip=0 other_brotli=0
for file in $(cd "$page/$name" && find . -type f ! -name '*.xz' ! -name '*.png' -size +1400c | LC_ALL=C sort); do
    file=$page/$name/${file#./}
    gzip -9 -n -k -- "$file"
    brotli -q 11 -k -- "$file"
    case $file in
    */source/* | */licenses/* | */COPYING.txt | */SOURCES.txt) ;;
    *)
        raw=$(wc -c <"$file") zipped=$(wc -c <"$file.gz") brotli=$(wc -c <"$file.br")
        case $file in
        */lork-asyncify.*) ;;
        *)
            loaded_raw=$((loaded_raw + raw)) loaded_gzip=$((loaded_gzip + zipped))
            loaded_brotli=$((loaded_brotli + brotli))
            ;;
        esac
        case $file in
        */lork.js | */lork.wasm) ;;
        *)
            other_raw=$((other_raw + raw)) other_gzip=$((other_gzip + zipped))
            other_brotli=$((other_brotli + brotli))
            ;;
        esac
        ;;
    esac
done
# The same commit gives the same tarball: the files in a fixed order, all of one time, the
# commit's, owned by no one.
stamp=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || cat "$build/source/stamp" 2>/dev/null ||
    date +%s)}
find "$page/$name" -exec touch -h -d "@$stamp" {} +
(cd "$page" && find "$name" -print | LC_ALL=C sort |
    tar --no-recursion --numeric-owner --owner=0 --group=0 --mode=u+rwX,go+rX,go-w -T - -cf - |
    xz --format=xz --check=crc64 -9 --threads=1 -c >"../$name.tar.xz")
packed=$build/$name.tar.xz
echo "$packed: $(wc -c <"$packed") bytes"
for wasm in lork lork-asyncify; do
    wasm=$page/$name/$wasm.wasm
    echo "${wasm##*/} $(wc -c <"$wasm") bytes, $(wc -c <"$wasm.gz") with gzip, $(wc -c <"$wasm.br") with brotli"
done
echo "what the page loads with JSPI $loaded_raw bytes, $loaded_gzip with gzip, $loaded_brotli with brotli;" \
    "without $other_raw bytes, $other_gzip with gzip, $other_brotli with brotli"
lork_stage_end

if $run_tests; then
    lork_stage_begin node
    ctest --test-dir "$build" --output-on-failure -j"$jobs"
    lork_stage_end

    lork_stage_begin browser
    python3 web/browser_test.py "$page/$name"
    python3 web/accessibility_test.py "$page/$name"
    lork_stage_end
fi

lork_stage_report 0
if $serve; then
    serve "$page/$name"
fi
