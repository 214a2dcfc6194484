// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The tests' system on Windows.
#include "testsystem.h"

#include <cstdio>

#include <fcntl.h>
#include <io.h>

namespace lork::test {

QString whyNoMounts()
{
    return QStringLiteral("Windows has no tmpfs or bind mount to make a full disk or a read-only "
                          "folder from");
}

QString whyNoReadOnlyFolders()
{
    return QStringLiteral("Windows takes a folder's read-only mark as a hint for Explorer, and "
                          "still lets files be made and replaced in it");
}

QString whyNoLinks()
{
    return QStringLiteral("QFile::link makes a Windows shortcut (.lnk), which the system's "
                          "own calls do not follow");
}

bool isSuperUser()
{
    return false;
}

bool killAtOnce(QProcess &process)
{
    // TerminateProcess: the process ends where it stands, as with SIGKILL.
    process.kill();
    return true;
}

QString forbidFileGrowth()
{
    return QStringLiteral("Windows has no limit on the size of the files a process writes "
                          "(RLIMIT_FSIZE), by which the test makes a save fail");
}

void allowFileGrowth() { }

void makeStandardOutputBinary()
{
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}

QString deviceFile()
{
    // NUL is Windows' one device that every program may open; it reads as empty, and the
    // game must refuse it as a device all the same.
    return QStringLiteral("NUL");
}

} // namespace lork::test
