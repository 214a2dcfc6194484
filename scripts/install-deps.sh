#!/bin/sh
# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that building and playing need; usage below says how.
set -eu

case ${1:-} in
-h | --help)
    cat <<'EOF'
usage: scripts/install-deps.sh [PACKAGE...]
Installs the Debian packages that building and playing the game need, and any more
named as arguments. Does nothing when they are all there already. A name ending in "?"
is installed where this Debian release has that package, and passed over where not.
EOF
    exit 0
    ;;
esac

# What building and playing need; scripts that need more name it as arguments.
packages="g++ make cmake qt6-base-dev qt6-qpa-plugins fonts-liberation2 fonts-dejavu-core $*"

installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}
known() {
    apt-cache show "$1" >/dev/null 2>&1
}

missing=""
optional=""
set -f # "name?" is no file pattern
for package in $packages; do
    case $package in
    *\?) installed "${package%?}" || optional="$optional ${package%?}" ;;
    *) installed "$package" || missing="$missing $package" ;;
    esac
done
set +f
[ -z "$missing$optional" ] && exit 0

# Package lists are fetched only when something needed is missing, or when they are
# not there at all.
if [ -n "$missing" ] || ! ls /var/lib/apt/lists/*_Packages* >/dev/null 2>&1; then
    refresh=true
else
    refresh=false
fi

if [ "$(id -u)" -eq 0 ]; then
    sudo=""
elif command -v sudo >/dev/null 2>&1; then
    sudo="sudo"
elif [ -z "$missing" ]; then
    echo "Not installed, and installing needs root:$optional (what needs them is skipped)" >&2
    exit 0
else
    echo "These Debian packages are missing and installing them needs root:$missing" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
# Two of the project's scripts may install at once (CI builds Qt for Windows beside the
# other stages): one waits for the other here rather than failing on apt's own locks.
lock=/run/lock/lork-install-deps.lock
[ -w /run/lock ] || lock=${TMPDIR:-/tmp}/lork-install-deps-$(id -u).lock
exec 7>>"$lock"
flock 7
$refresh && $sudo apt-get update
for package in $optional; do
    if known "$package"; then
        missing="$missing $package"
    else
        echo "This Debian has no package $package; what needs it is skipped"
    fi
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
# shellcheck disable=SC2086
$sudo apt-get install -y --no-install-recommends $missing
