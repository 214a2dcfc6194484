#!/bin/sh
# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the game with its tests and runs every test, in eight stages:
#   suite       every test, built in build-test/
#   memcheck    a short game in the window under valgrind's memcheck (from build-test/)
#   sanitizers  the whole suite again under AddressSanitizer and UBSan, in build-asan/
#   assertions  the suite built as distributions build it, -O2 with the C++ library's own
#               checks (-D_GLIBCXX_ASSERTIONS), in build-assert/
#   fuzz        the board file fuzzer (clang): its corpus replayed, then a minute of
#               fuzzing (LORK_FUZZ_SECONDS), in build-fuzz/
#   reproducible  scripts/package.sh three times under reprotest, in other folders,
#               times, users, locales...: the same .deb and -dbgsym each time, in
#               build-repro/
#   windows     scripts/windows.sh --test: the Windows zip built with mingw-w64, its
#               suite under wine, the unpacked zip played under wine on Xvfb, in
#               build-windows/, on amd64 (scripts/windows.sh --can-test says why
#               not elsewhere; the first time it builds Qt for Windows, which
#               takes twenty to twenty-five minutes on two cores; then it is cached)
#   web         scripts/web.sh --test: the page built for WebAssembly with emscripten,
#               its window-free tests under node, and the page played in headless
#               Chromium, in build-web/ (on Debian 12 in a Debian 13 chroot, which needs
#               root: scripts/web.sh --can-test says why not; the first time it builds
#               Qt for WebAssembly, then it is cached)
# With --quick only the suite runs. In CI warnings are errors. LORK_SKIP_STAGES names
# stages to leave out: CI leaves out assertions, since its Debian build (scripts/
# debian-build.sh) builds the same suite -O2 with -D_GLIBCXX_ASSERTIONS and runs it, and
# runs the windows and web stages itself, last (.ci/run says why).
set -eu
cd "$(dirname "$0")/.."

quick=false
for argument in "$@"; do
    case $argument in
    --quick) quick=true ;;
    -h | --help)
        sed -n '4,28p' "$0" | cut -c3-
        echo "usage: scripts/test.sh [--quick]"
        exit 0
        ;;
    *)
        echo "scripts/test.sh: unknown argument $argument (usage: scripts/test.sh [--quick])" >&2
        exit 2
        ;;
    esac
done

# mount (util-linux) for the disk tests, locales and libc-l10n for their Russian-locale
# cases, the validators, man and dpkg/lintian for the install tests; the styles, the GTK
# theme and the X server (for GTK) that the window is tried under, where this Debian has them;
# python3-debian for the test that reads debian/copyright.
packages="util-linux locales libc-l10n desktop-file-utils appstream man-db dpkg-dev lintian file
          xvfb xauth adwaita-qt6? qt6-gtk-platformtheme? python3-debian"
# Qt's platform headers, for the window tests that listen as a screen reader does; D-Bus, the
# accessibility bus and pyatspi, for the game played through a screen reader's own calls.
packages="$packages qt6-base-private-dev dbus-daemon at-spi2-core python3-pyatspi"
set -f # "name?" is no file pattern
if $quick; then
    scripts/install-deps.sh $packages
else
    # libclang-rt-dev holds libFuzzer and clang's sanitizer runtimes for the default clang.
    scripts/install-deps.sh $packages valgrind clang libclang-rt-dev
fi
set +f
if ! $quick; then
    # reprotest varies the builds of the package; diffoscope says how two differ.
    scripts/install-deps.sh reprotest diffoscope-minimal disorderfs faketime locales-all \
        sudo git
fi

werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
jobs=$(nproc)
summary=""
started=0

begin() {
    echo
    echo "=== $1 ==="
    stage=$1
    started=$(date +%s)
}
skipped() {
    case " ${LORK_SKIP_STAGES:-} " in
    *" $1 "*)
        echo
        echo "=== $1: left out (LORK_SKIP_STAGES) ==="
        summary="$summary
  $1: left out"
        return 0
        ;;
    esac
    return 1
}
end() {
    summary="$summary
  $stage: passed in $(($(date +%s) - started)) s"
}

begin suite
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DLORK_WERROR="$werror"
cmake --build build-test -j"$jobs"
ctest --test-dir build-test --output-on-failure -j"$jobs" --label-exclude memcheck
end

if ! $quick; then
    if ! skipped memcheck; then
        begin memcheck
        ctest --test-dir build-test --output-on-failure --label-regex memcheck --no-tests=error
        end
    fi

    if ! skipped sanitizers; then
        begin sanitizers
        cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DLORK_WERROR="$werror" -DLORK_SANITIZE=ON
        cmake --build build-asan -j"$jobs"
        ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1 \
            UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1 \
            ctest --test-dir build-asan --output-on-failure -j"$jobs"
        end
    fi

    if ! skipped assertions; then
        begin assertions
        # Optimised as Debian builds (its build type None), with the checks that make an
        # empty std::optional read or an index out of range abort at once instead of
        # passing by chance, as they may in a Debug build.
        cmake -S . -B build-assert -DCMAKE_BUILD_TYPE=None -DLORK_WERROR="$werror" \
            -DCMAKE_CXX_FLAGS="-O2 -D_GLIBCXX_ASSERTIONS"
        cmake --build build-assert -j"$jobs"
        ctest --test-dir build-assert --output-on-failure -j"$jobs" --label-exclude memcheck
        end
    fi

    if ! skipped fuzz; then
        begin fuzz
        CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DBUILD_TESTING=OFF -DLORK_FUZZ=ON -DLORK_WERROR="$werror"
        cmake --build build-fuzz -j"$jobs" --target board_fuzzer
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
        end
    fi

    if ! skipped reproducible; then
        begin reproducible
        packaging/tests/reproducible_test.sh . build-repro
        end
    fi

    if skipped windows; then
        :
    elif ! why=$(scripts/windows.sh --can-test); then
        echo
        echo "=== windows: skipped: $why ==="
        summary="$summary
  windows: skipped ($why)"
    else
        begin windows
        scripts/windows.sh --test
        end
    fi

    if skipped web; then
        :
    elif ! why=$(scripts/web.sh --can-test); then
        echo
        echo "=== web: skipped: $why ==="
        summary="$summary
  web: skipped ($why)"
    else
        begin web
        scripts/web.sh --test
        end
    fi
fi

echo
echo "All stages passed:$summary"
