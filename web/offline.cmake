# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Run at install, once every file of the page is in place: writes lork-sw.js, the worker
# that keeps the page's files in the browser, naming each file with its hash, and its
# release after them all. Takes LORK_SW_TEMPLATE and LORK_OFFLINE_NAMES.
set(page "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(entries "")
set(all "")
foreach(name IN LISTS LORK_OFFLINE_NAMES)
    file(SHA256 "${page}/${name}" hash)
    list(APPEND entries "\n    \"${name}\": \"${hash}\"")
    string(APPEND all "${name} ${hash}\n")
endforeach()
list(JOIN entries "," entries)
set(LORK_OFFLINE_FILES "{${entries}\n}")
string(SHA256 LORK_RELEASE "${all}")
string(SUBSTRING "${LORK_RELEASE}" 0 16 LORK_RELEASE)
configure_file("${LORK_SW_TEMPLATE}" "${page}/lork-sw.js" @ONLY)
