// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The tests' system in the browser's build, run under node: emscripten's C library works
// on the machine's own files there (NODERAWFS), with the rights of the user node runs as.
// A WebAssembly program starts no other programs and has no signals, mounts, named pipes
// or sockets among its files, and no limit on a file's size; the tests that need one of
// those are skipped, saying so. The rest, which Linux does alike, is in testsystem_posix.cpp.
#include "testsystem_posix_p.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include <emscripten.h>

EM_JS(int, lorkTestRunsAsRoot, (), {
    return typeof process !== "undefined" && process.getuid && process.getuid() === 0 ? 1 : 0;
});

namespace lork::test {

using namespace posix;

QString whyNoMounts()
{
    return QStringLiteral("a WebAssembly program cannot mount a file system");
}

bool isSuperUser()
{
    return lorkTestRunsAsRoot() != 0;
}

QStringList asNobody(QString &why)
{
    why = QStringLiteral("a WebAssembly program cannot start another program");
    return {};
}

QStringList asUser(unsigned, unsigned, const QList<unsigned> &, QString &why)
{
    why = QStringLiteral("a WebAssembly program cannot start another program");
    return {};
}

QString giveTo(const QString &, unsigned, unsigned)
{
    return QStringLiteral("a WebAssembly program gives no file to another owner");
}

// The files a test makes under node take node's own permissions, not this umask.
FileCreationMask::FileCreationMask(int)
    : m_failure(QStringLiteral("a WebAssembly program's umask does not reach the files node makes"))
{
}

FileCreationMask::~FileCreationMask() = default;

QString whyNoRemovedWorkingFolder()
{
    return QStringLiteral("a WebAssembly program's working folder is its own root, which stays");
}

QString whyNoLocaleEncodings()
{
    return QStringLiteral("a WebAssembly program's C library speaks UTF-8 alone");
}

QString HeldFile::whyNot()
{
    return QStringLiteral("no other program holds a file in a WebAssembly program's folders");
}

HeldFile::HeldFile(const QString &)
    : m_failure(whyNot())
{
}

HeldFile::~HeldFile() = default;

void HeldFile::release() { }

QString SpecialFile::whyNot(Kind kind)
{
    return kind == Kind::Pipe
        ? QStringLiteral("emscripten's C library cannot make a named pipe among the files")
        : QStringLiteral("emscripten's C library cannot bind a socket to a file");
}

SpecialFile::SpecialFile(Kind kind, const QString &)
    : m_failure(whyNot(kind))
{
}

SpecialFile::~SpecialFile() = default;

bool runToEnd(const QString &, const QStringList &, int, QByteArray *output)
{
    if (output)
        *output = "a WebAssembly program starts no other program";
    return false;
}

bool killAtOnce(QProcess &)
{
    return false;
}

QString whyCannotAskToEnd(EndRequest)
{
    return QStringLiteral("a WebAssembly program has no signals, and starts no other program");
}

bool askToEnd(QProcess &, EndRequest)
{
    return false;
}

QString forbidFileGrowth()
{
    return QStringLiteral("a WebAssembly program has no limit on a file's size to set");
}

void allowFileGrowth() { }

// Names in emscripten's file system are text: the folder is "Игры" in UTF-8, as on
// Windows in UTF-16.
QByteArray posix::oddFolderName()
{
    return QStringLiteral("Игры").toUtf8();
}

QString posix::oddFolderShown()
{
    return QStringLiteral("Игры");
}

} // namespace lork::test
