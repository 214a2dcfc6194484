#!/bin/sh
# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the benchmarks in build-bench/ and runs them; usage below says what they are.
set -eu
case ${1:-} in
"") ;;
-h | --help)
    cat <<'EOF'
usage: scripts/bench.sh
Builds the benchmarks in build-bench/ as a Release build and runs them: single handle
turns and level-3 reverse deals saved to the disk, the same under QBENCHMARK, and the
game's start-up against a bare Qt window with the same widgets under Xvfb.
The tests never build or run any of this.
LORK_BENCH_TURNS, LORK_BENCH_DEALS and LORK_BENCH_STARTS set how many of each (2000,
500 and 41 unless set).
EOF
    exit 0
    ;;
*)
    echo "usage: scripts/bench.sh (it takes no arguments)" >&2
    exit 2
    ;;
esac
cd "$(dirname "$0")/.."
scripts/install-deps.sh xvfb libxcb-damage0-dev pkg-config
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DLORK_BUILD_BENCH=ON
cmake --build build-bench -j"$(nproc)"

if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    XDG_RUNTIME_DIR=$(mktemp -d)
    export XDG_RUNTIME_DIR
    trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi
# The board is saved below build-bench, on the disk that holds the work tree, so that every
# sync really waits for it (/tmp may be a tmpfs).
run=build-bench/run
mkdir -p "$run"

echo "== machine"
echo "cores: $(nproc)"
grep -m1 'model name' /proc/cpuinfo || true
grep MemTotal /proc/meminfo
echo "kernel: $(uname -r)"
df -hT "$run" | tail -n 1
echo "compiler: $(c++ --version | head -n 1)"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"

echo
echo "== handle turns and reverse deals"
QT_QPA_PLATFORM=offscreen build-bench/bench/lork_turnbench --folder "$run" \
    --turns "${LORK_BENCH_TURNS:-2000}" --deals "${LORK_BENCH_DEALS:-500}"

echo
echo "== the same under QBENCHMARK (means)"
LORK_BENCH_FOLDER="$run" QT_QPA_PLATFORM=offscreen build-bench/bench/lork_turnqbench

echo
echo "== start-up"
build-bench/bench/lork_startupbench build-bench/lork build-bench/bench/lork_barewindow \
    build-bench "${LORK_BENCH_STARTS:-41}"
