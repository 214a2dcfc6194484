// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The tests' system in the browser's build, run under node: emscripten's C library works
// on the machine's own files there (NODERAWFS), with the rights of the user node runs as.
// A WebAssembly program starts no other programs and has no signals, mounts, named pipes
// or sockets among its files, and no limit on a file's size; the tests that need one of
// those are skipped, saying so.
#include "testsystem.h"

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

namespace {

QString lastErrorText()
{
    return QString::fromUtf8(std::strerror(errno));
}

} // namespace

QString whyNoMounts()
{
    return QStringLiteral("a WebAssembly program cannot mount a file system");
}

QString whyNoReadOnlyFolders()
{
    return QString();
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

QString makeHardLink(const QString &target, const QString &link)
{
    if (::link(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) != 0)
        return QStringLiteral("link() failed: %1").arg(lastErrorText());
    return QString();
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

QString whyNotInAName(const QString &name)
{
    if (name.contains(u'/') || name.contains(QChar(0)))
        return QStringLiteral("a name holds no '/' and no NUL");
    return QString();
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

QString whyNoLinks()
{
    return QString();
}

QString makeLink(const QString &target, const QString &link)
{
    if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) != 0)
        return QStringLiteral("symlink() failed: %1").arg(lastErrorText());
    return QString();
}

QString whyNoPermissionBits()
{
    return QString();
}

EntryType typeAt(const QString &path)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return EntryType::Missing;
    switch (info.st_mode & S_IFMT) {
    case S_IFREG: return EntryType::RegularFile;
    case S_IFDIR: return EntryType::Folder;
    case S_IFLNK: return EntryType::Link;
    case S_IFIFO: return EntryType::Pipe;
    case S_IFSOCK: return EntryType::Socket;
    case S_IFCHR:
    case S_IFBLK: return EntryType::Device;
    default: return EntryType::Other;
    }
}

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

void makeStandardOutputBinary() { }

QString deviceFile()
{
    return QStringLiteral("/dev/zero");
}

lork::SystemError expectedError(Failing failing)
{
    switch (failing) {
    case Failing::FolderAsFile: return lork::systemError(EISDIR);
    case Failing::PathThroughFile: return lork::systemError(ENOTDIR);
    case Failing::MissingFile: return lork::systemError(ENOENT);
    case Failing::ReadOnlyFile: return lork::systemError(EACCES);
    case Failing::LinkLoop: return lork::systemError(ELOOP);
    case Failing::FullDisk: return lork::systemError(ENOSPC);
    case Failing::UnnamedCode: return lork::systemError(ECONNRESET);
    }
    return {};
}

QString systemWords(int code)
{
    return QString::fromUtf8(std::strerror(code));
}

// Names in emscripten's file system are text: the folder is "Игры" in UTF-8, as on
// Windows in UTF-16.
OddWorkingFolder::OddWorkingFolder(const QString &parent)
    : m_parent(parent)
    , m_path(QFile::encodeName(parent + QStringLiteral("/Игры")))
{
    m_made = ::mkdir(m_path.constData(), 0755) == 0;
    if (!m_made) {
        m_failure = QStringLiteral("mkdir() failed: %1").arg(lastErrorText());
        return;
    }
    QByteArray back(4096, '\0');
    if (!::getcwd(back.data(), size_t(back.size()))) {
        m_failure = QStringLiteral("getcwd() failed: %1").arg(lastErrorText());
        return;
    }
    m_back = back.constData();
    m_entered = ::chdir(m_path.constData()) == 0;
    if (!m_entered)
        m_failure = QStringLiteral("chdir() failed: %1").arg(lastErrorText());
}

OddWorkingFolder::~OddWorkingFolder()
{
    if (m_entered) {
        const QStringList files = QDir(QStringLiteral("pict")).entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString &file : files)
            ::unlink(QFile::encodeName(QStringLiteral("pict/") + file).constData());
        ::rmdir("pict");
        [[maybe_unused]] const int back = ::chdir(m_back.constData());
    }
    if (m_made)
        ::rmdir(m_path.constData());
}

QString OddWorkingFolder::shown(const QString &relative) const
{
    return m_parent + QStringLiteral("/Игры/") + relative;
}

} // namespace lork::test
