// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The tests' system where the C library is a POSIX one: what Linux and the browser's build
// under node do alike. What each does its own way is in testsystem_linux.cpp and
// testsystem_web.cpp.
#include "testsystem_posix_p.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace lork::test {

// Call this straight after the failed call, before anything else can change errno. The words come
// in the locale's encoding, hence fromLocal8Bit().
QString posix::lastErrorText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

using namespace posix;

QString whyNoReadOnlyFolders()
{
    // ReadOnlyFolder goes on from this empty answer to choose by isSuperUser() between a bind
    // mount and changed permissions.
    return QString();
}

QString makeHardLink(const QString &target, const QString &link)
{
    // link() never replaces an existing name: it fails with EEXIST.
    if (::link(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) != 0)
        return QStringLiteral("link() failed: %1").arg(lastErrorText());
    return QString();
}

QString whyNotInAName(const QString &name)
{
    if (name.contains(u'/') || name.contains(QChar(0)))
        return QStringLiteral("a name holds no '/' and no NUL");
    return QString();
}

QString whyNoLinks()
{
    return QString();
}

QString makeLink(const QString &target, const QString &link)
{
    // The target is not looked up, so a link to a missing file, or one that leads back to itself,
    // can be made too.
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
    // Any failure of lstat() counts as Missing, not only ENOENT.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return EntryType::Missing;
    // The mask strips the permission bits: a mode of 0100644 leaves 0100000, which is S_IFREG.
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

void makeStandardOutputBinary() { }

QString deviceFile()
{
    return QStringLiteral("/dev/zero");
}

lork::SystemError expectedError(Failing failing)
{
    // With no default, a compiler can warn when a new Failing value has no case; the empty error
    // at the end is left for values outside the enum.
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
    return QString::fromLocal8Bit(std::strerror(code));
}

// The path is joined as bytes, since the odd name may not survive a QString. m_made and m_entered
// record how far the steps got, and the destructor undoes just those.
OddWorkingFolder::OddWorkingFolder(const QString &parent)
    : m_parent(parent)
    , m_path(QFile::encodeName(parent) + '/' + oddFolderName())
{
    // An existing folder of that name makes mkdir() fail, which leaves m_made false, so the
    // destructor does not touch it.
    m_made = ::mkdir(m_path.constData(), 0755) == 0;
    if (!m_made) {
        m_failure = QStringLiteral("mkdir() failed: %1").arg(lastErrorText());
        return;
    }
    QByteArray back(4096, '\0');
    // This must come before chdir(), or the way back is lost. A path that does not fit in the
    // buffer fails here, before the folder is entered.
    if (!::getcwd(back.data(), size_t(back.size()))) {
        m_failure = QStringLiteral("getcwd() failed: %1").arg(lastErrorText());
        return;
    }
    // constData() is read as a C string, so m_back ends at the first NUL and not after all 4096
    // bytes.
    m_back = back.constData();
    m_entered = ::chdir(m_path.constData()) == 0;
    if (!m_entered)
        m_failure = QStringLiteral("chdir() failed: %1").arg(lastErrorText());
}

OddWorkingFolder::~OddWorkingFolder()
{
    // QTemporaryDir could not remove a name that is no UTF-8: Qt would rebuild the names
    // inside from the decoded working folder. So they go here, by relative names.
    if (m_entered) {
        // The relative names work only while the odd folder is still the working folder.
        // QDir::System adds pipes, sockets and broken links, which a plain listing leaves out and
        // which would keep rmdir() from removing pict.
        const QStringList files = QDir(QStringLiteral("pict")).entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString &file : files)
            ::unlink(QFile::encodeName(QStringLiteral("pict/") + file).constData());
        ::rmdir("pict");
        // Going back comes before the last rmdir(), because m_path may be relative to the old
        // working folder.
        [[maybe_unused]] const int back = ::chdir(m_back.constData());
    }
    if (m_made)
        ::rmdir(m_path.constData());
}

QString OddWorkingFolder::shown(const QString &relative) const
{
    // For parent /tmp/a and relative pict/x, Linux gives /tmp/a/\xc8\xe3\xf0\xfb/pict/x, with the
    // backslashes as real characters.
    return m_parent + u'/' + oddFolderShown() + u'/' + relative;
}

} // namespace lork::test
