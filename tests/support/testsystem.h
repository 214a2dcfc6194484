// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What the tests ask of the system beyond Qt, done once for each system
// (testsystem_posix.cpp, testsystem_windows.cpp; tests/CMakeLists.txt picks one). Where a
// system cannot do a thing, it says why, and the test that needs it is skipped with that
// reason.
#pragma once

#include <QProcess>
#include <QString>

namespace lork::test {

// Why the disk tests cannot mount a small tmpfs and a read-only folder here; empty where
// they can.
QString whyNoMounts();

// Why a test cannot make a folder read-only for the game here; empty where it can.
QString whyNoReadOnlyFolders();

// Whether the tests run as the system's superuser, who writes into any folder.
bool isSuperUser();

// Why a test cannot make a symbolic link to a file with QFile::link here; empty where it
// can.
QString whyNoLinks();

// Ends a running process at once, leaving it no moment to finish what it does: SIGKILL on
// Linux, TerminateProcess on Windows. True when the system took the order.
bool killAtOnce(QProcess &process);

// From now on, until allowFileGrowth(), no file of this process may grow: a write that
// would make one larger fails (RLIMIT_FSIZE on Linux). Returns why not where the system
// cannot do it, and empty where it did.
QString forbidFileGrowth();
void allowFileGrowth();

// Standard output as plain bytes: on Windows, every "\n" would go out as CR LF.
void makeStandardOutputBinary();

// A device among the files, which the game must refuse to read as a board: /dev/zero,
// which never ends, on Linux; NUL on Windows.
QString deviceFile();

} // namespace lork::test
