#!/bin/sh
# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Plays the game through a screen reader's calls (screenreader_session.py) in a D-Bus session
# of its own, whose accessibility bus at-spi2-core starts on demand, and ends it all after
# LORK_SCREENREADER_SECONDS (150) whatever happens. Where it cannot run, it says why and
# exits 77, which CTest counts as skipped.
#
# usage: screenreader_session.sh QT_VERSION GAME PICTURES_FOLDER
set -eu
qt=$1
shift
skip() {
    echo "SKIP: $*"
    exit 77
}
case $1 in
*.exe)
    skip "$1 is a Windows program: a screen reader on Windows reaches it through UI" \
        "Automation, which this session, a Linux screen reader's calls over AT-SPI, cannot make"
    ;;
esac
case $qt in
6.[0-7].*)
    skip "Qt $qt has no accessibility announcements (they came with Qt 6.8), so the game" \
        "played through a screen reader is tried only where Qt is 6.8 or later, as on Debian 13"
    ;;
esac
for tool in Xvfb dbus-run-session timeout; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is missing; scripts/test.sh installs it"
done
[ -x /usr/libexec/at-spi-bus-launcher ] ||
    skip "at-spi2-core's accessibility bus is missing; scripts/test.sh installs it"
# Debian's own Python, which has Debian's pyatspi, whatever python3 comes first on PATH.
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null ||
    skip "python3-pyatspi is missing; scripts/test.sh installs it"

exec timeout -k 10 "${LORK_SCREENREADER_SECONDS:-150}" \
    dbus-run-session -- /usr/bin/python3 "$(dirname "$0")/screenreader_session.py" "$@"
