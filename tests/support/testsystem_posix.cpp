// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The tests' system on Linux and other POSIX systems.
#include "testsystem.h"

#include <csignal>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

namespace lork::test {

namespace {

// What forbidFileGrowth() found, for allowFileGrowth() to put back.
bool forbidden = false;
rlimit unlimited{};
void (*oldSignal)(int) = SIG_DFL;

} // namespace

QString whyNoMounts()
{
    if (geteuid() != 0)
        return QStringLiteral("needs root to mount a small tmpfs and a read-only folder (CI runs as root)");
    return QString();
}

QString whyNoReadOnlyFolders()
{
    return QString();
}

QString whyNoLinks()
{
    return QString();
}

bool isSuperUser()
{
    return geteuid() == 0;
}

bool killAtOnce(QProcess &process)
{
    return ::kill(pid_t(process.processId()), SIGKILL) == 0;
}

QString forbidFileGrowth()
{
    if (forbidden)
        return QString();
    if (getrlimit(RLIMIT_FSIZE, &unlimited) != 0)
        return QStringLiteral("getrlimit(RLIMIT_FSIZE) failed");
    // Past the limit a write fails with EFBIG, instead of the signal killing the process.
    oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    forbidden = true;
    rlimit none = unlimited;
    none.rlim_cur = 0;
    if (setrlimit(RLIMIT_FSIZE, &none) != 0)
        return QStringLiteral("setrlimit(RLIMIT_FSIZE) failed");
    return QString();
}

void allowFileGrowth()
{
    if (!forbidden)
        return;
    setrlimit(RLIMIT_FSIZE, &unlimited);
    std::signal(SIGXFSZ, oldSignal);
    forbidden = false;
}

void makeStandardOutputBinary() { }

QString deviceFile()
{
    return QStringLiteral("/dev/zero");
}

} // namespace lork::test
