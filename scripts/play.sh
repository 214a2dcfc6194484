#!/bin/sh
# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the game and starts it in the build folder, beside its pict folder.
set -eu
case ${1:-} in
"") ;;
-h | --help)
    cat <<'EOF'
usage: scripts/play.sh
Installs the Debian packages the game needs, where they are missing, builds it in build/
and starts it there, beside its pict folder.
EOF
    exit 0
    ;;
*)
    echo "usage: scripts/play.sh (it takes no arguments)" >&2
    exit 2
    ;;
esac
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
cmake --build build -j"$(nproc)"
cd build
exec ./lork
