#!/bin/sh
# Installs the Debian packages that building and playing the game need, and any more
# named as arguments. Does nothing when they are all there already.
set -eu

# What building and playing need; scripts that need more name it as arguments.
packages="g++ make cmake qt6-base-dev qt6-qpa-plugins fonts-liberation2 fonts-dejavu-core $*"

missing=""
for package in $packages; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $package"
    fi
done
[ -z "$missing" ] && exit 0

echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then
    sudo=""
elif command -v sudo >/dev/null 2>&1; then
    sudo="sudo"
else
    echo "These Debian packages are missing and installing them needs root:$missing" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
# shellcheck disable=SC2086
$sudo apt-get install -y --no-install-recommends $missing
