#!/bin/sh
# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the game with its tests and runs every test, in stages (usage below says which).
# The stages that CMake builds and tests are the workflow presets of CMakePresets.json, so
# that "cmake --workflow --preset NAME" runs one of them alone; this installs what they
# need first.
set -eu
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib.sh
. scripts/lib.sh

usage() {
    cat <<'EOF'
usage: scripts/test.sh [--quick]
Builds the game with its tests and runs every test, in eight stages:
  suite       every test, built in build-test/ (cmake --workflow --preset suite)
  memcheck    a short game in the window under valgrind's memcheck, from build-test/
              (the preset memcheck)
  sanitizers  the whole suite again under AddressSanitizer and UBSan, in build-asan/
              (the preset sanitizers)
  assertions  the suite built as distributions build it, -O2 with the C++ library's own
              checks (-D_GLIBCXX_ASSERTIONS), in build-assert/ (the preset assertions)
  fuzz        the board file fuzzer (clang), built in build-fuzz/ (the preset fuzz): its
              corpus replayed, then a minute of fuzzing (LORK_FUZZ_SECONDS)
  reproducible  scripts/package.sh three times under reprotest, in other folders,
              times, users, locales...: the same .deb and -dbgsym each time, in
              build-repro/
  windows     scripts/windows.sh --test: the Windows zip and installer built with
              mingw-w64 and nsis, its suite under wine, the unpacked zip played under
              wine on Xvfb, the installer installed, played and uninstalled there, the
              zips and installer built again to the same bytes from a clone and from
              the sources alone, in build-windows/, on amd64 (scripts/
              windows.sh --can-test says why not elsewhere; the first time it builds Qt
              for Windows, which takes twenty to twenty-five minutes on two cores; then
              it is cached)
  web         scripts/web.sh --test: the page built for WebAssembly with emscripten,
              its window-free tests under node, and the page played in headless
              Chromium, in build-web/ (on Debian 12 in a Debian 13 chroot, which needs
              root: scripts/web.sh --can-test says why not; the first time it builds
              Qt for WebAssembly, then it is cached)
With --quick only the suite runs. In CI (CI=true) warnings are errors: LORK_WERROR=ON,
which the presets take from the environment. LORK_SKIP_STAGES names stages to leave out:
CI leaves out assertions, since its Debian build builds the same suite -O2 with
-D_GLIBCXX_ASSERTIONS and runs it, and runs the windows and web stages itself, last
(.ci/run says why).
EOF
}

quick=false
for argument in "$@"; do
    case $argument in
    --quick) quick=true ;;
    -h | --help)
        usage
        exit 0
        ;;
    *)
        echo "scripts/test.sh: unknown argument $argument (usage: scripts/test.sh [--quick])" >&2
        exit 2
        ;;
    esac
done

# mount (util-linux) for the disk tests, locales and libc-l10n for their Russian-locale
# cases, the validators, a software centre's composer, man and dpkg/lintian for the install
# tests; the styles, the GTK theme and the X server (for GTK) that the window is tried
# under, where this Debian has them; python3-debian for the test that reads debian/copyright.
packages="util-linux locales libc-l10n desktop-file-utils appstream appstream-compose man-db
          dpkg-dev lintian file xvfb xauth adwaita-qt6? qt6-gtk-platformtheme? python3-debian"
# Qt's platform headers, for the window tests that listen as a screen reader does; D-Bus, the
# accessibility bus and pyatspi, for the game played through a screen reader's own calls.
packages="$packages qt6-base-private-dev dbus-daemon at-spi2-core python3-pyatspi"
set -f # "name?" is no file pattern
if $quick; then
    # shellcheck disable=SC2086
    scripts/install-deps.sh $packages
else
    # libclang-rt-dev holds libFuzzer and clang's sanitizer runtimes for the default clang.
    # shellcheck disable=SC2086
    scripts/install-deps.sh $packages valgrind clang libclang-rt-dev
fi
set +f
if ! $quick; then
    # reprotest varies the builds of the package; diffoscope says how two differ.
    scripts/install-deps.sh reprotest diffoscope-minimal disorderfs faketime locales-all \
        sudo git
fi

# workflow NAME: the stage's workflow preset, with what the presets leave to the
# environment: -Werror in CI, and as many jobs as there are processors for the build and
# for the tests.
workflow() {
    LORK_WERROR=$(lork_werror) CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)} \
        CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)} cmake --workflow --preset "$1"
}
trap 'lork_stage_report $?' EXIT

lork_stage_begin suite
workflow suite
lork_stage_end

if ! $quick; then
    # The suite's build is there already: memcheck's workflow finds nothing to build.
    for stage in memcheck sanitizers assertions; do
        if ! lork_stage_skipped $stage; then
            lork_stage_begin $stage
            workflow $stage
            lork_stage_end
        fi
    done

    if ! lork_stage_skipped fuzz; then
        lork_stage_begin fuzz
        workflow fuzz
        export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
        export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1
        fuzzer=build-fuzz/fuzz/board_fuzzer
        echo "Replaying fuzz/corpus/"
        "$fuzzer" fuzz/corpus/* >build-fuzz/replay.log 2>&1 || {
            cat build-fuzz/replay.log
            exit 1
        }
        grep -c '^Executed ' build-fuzz/replay.log | sed 's/$/ corpus files replayed/'
        # New inputs go to build-fuzz/corpus/, a crash to build-fuzz/crash-*.
        seconds=${LORK_FUZZ_SECONDS:-60}
        echo "Fuzzing for $seconds s (log in build-fuzz/fuzz.log)"
        mkdir -p build-fuzz/corpus
        "$fuzzer" -max_total_time="$seconds" -max_len=2048 -print_final_stats=1 \
            -artifact_prefix=build-fuzz/ build-fuzz/corpus fuzz/corpus >build-fuzz/fuzz.log 2>&1 || {
            tail -n 60 build-fuzz/fuzz.log
            exit 1
        }
        grep -E '^(Done|stat::)' build-fuzz/fuzz.log
        lork_stage_end
    fi

    if ! lork_stage_skipped reproducible; then
        lork_stage_begin reproducible
        packaging/tests/reproducible_test.sh . build-repro
        lork_stage_end
    fi

    for stage in windows web; do
        if lork_stage_skipped $stage; then
            :
        elif ! why=$(scripts/$stage.sh --can-test); then
            lork_stage_skip $stage "$why"
        else
            lork_stage_begin $stage
            scripts/$stage.sh --test
            lork_stage_end
        fi
    done
fi
