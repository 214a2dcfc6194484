# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Run by the install: fills in the manual page with the folders of this install, packs it
# and installs it. CMAKE_INSTALL_PREFIX is the prefix of the install under way; the
# caller sets the rest.
foreach(kind DATADIR MANDIR)
    if(IS_ABSOLUTE "${LORK_INSTALL_${kind}}")
        set(LORK_INSTALL_FULL_${kind} "${LORK_INSTALL_${kind}}")
    else()
        set(LORK_INSTALL_FULL_${kind} "${CMAKE_INSTALL_PREFIX}/${LORK_INSTALL_${kind}}")
    endif()
endforeach()
# The page is read by man, not by CMake: nothing but @NAME@ is replaced.
configure_file("${LORK_MANPAGE_SOURCE}" "${LORK_MANPAGE_WORK}/lork.6" @ONLY)
execute_process(
    COMMAND gzip -9nf "${LORK_MANPAGE_WORK}/lork.6"
    RESULT_VARIABLE status
)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip could not pack ${LORK_MANPAGE_WORK}/lork.6: ${status}")
endif()
file(INSTALL DESTINATION "${LORK_INSTALL_FULL_MANDIR}/man6" TYPE FILE
     FILES "${LORK_MANPAGE_WORK}/lork.6.gz")
