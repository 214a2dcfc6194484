#!/bin/sh
# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Prints the Debian mirror that apt on this machine uses for its own release, read from
# /etc/apt/sources.list and /etc/apt/sources.list.d/ (one-line and deb822 entries), so that
# chroots of other releases come from the same place. LORK_DEBIAN_MIRROR overrides it.
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/lib.sh"

case ${1:-} in
"") ;;
-h | --help)
    cat <<'EOF'
usage: scripts/debian-mirror.sh
Prints the Debian mirror that apt on this machine uses for its own release, read from
/etc/apt/sources.list and /etc/apt/sources.list.d/ (one-line and deb822 entries), so that
chroots of other releases come from the same place. LORK_DEBIAN_MIRROR overrides it.
EOF
    exit 0
    ;;
*)
    echo "usage: scripts/debian-mirror.sh (it takes no arguments)" >&2
    exit 2
    ;;
esac

if [ -n "${LORK_DEBIAN_MIRROR:-}" ]; then
    echo "$LORK_DEBIAN_MIRROR"
    exit 0
fi

if ! codename=$(lork_release 2>/dev/null); then
    echo "debian-mirror.sh: /etc/os-release names no release; set LORK_DEBIAN_MIRROR" >&2
    exit 1
fi

mirror=$(
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        # deb [options] URI SUITE COMPONENT...
        sed -e 's/#.*//' -e 's/\[[^]]*\]//' "$file" |
            awk -v suite="$codename" '$1 == "deb" && $3 == suite { print $2 }'
    done
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        awk -v suite="$codename" '
            function flush() {
                if (types ~ /(^| )deb( |$)/ && enabled != "no" && (" " suites " ") ~ (" " suite " "))
                    print uri
                types = ""; uri = ""; suites = ""; enabled = ""
            }
            /^[ \t]*#/ { next }
            /^[ \t]*$/ { flush(); next }
            tolower($1) == "types:" { $1 = ""; types = $0 }
            tolower($1) == "uris:" { uri = $2 }
            tolower($1) == "suites:" { $1 = ""; suites = $0 }
            tolower($1) == "enabled:" { enabled = tolower($2) }
            END { flush() }
        ' "$file"
    done | head -n 1
)
if [ -z "$mirror" ]; then
    echo "debian-mirror.sh: no apt source for $codename in /etc/apt; set LORK_DEBIAN_MIRROR" >&2
    exit 1
fi
echo "$mirror"
