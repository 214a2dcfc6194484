// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The tests' system on Linux and other POSIX systems.
#include "testsystem.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace lork::test {

namespace {

// What forbidFileGrowth() found, for allowFileGrowth() to put back.
bool forbidden = false;
rlimit unlimited{};
void (*oldSignal)(int) = SIG_DFL;

QString lastErrorText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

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

bool isSuperUser()
{
    return geteuid() == 0;
}

QStringList asNobody(QString &why)
{
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty()) {
        why = QStringLiteral("setpriv is missing (Debian package util-linux)");
        return {};
    }
    const passwd *nobody = ::getpwnam("nobody");
    if (!nobody) {
        why = QStringLiteral("this machine has no user nobody");
        return {};
    }
    return {setpriv, QStringLiteral("--reuid=%1").arg(nobody->pw_uid),
            QStringLiteral("--regid=%1").arg(nobody->pw_gid), QStringLiteral("--clear-groups")};
}

QStringList asUser(unsigned user, unsigned group, const QList<unsigned> &groups, QString &why)
{
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty()) {
        why = QStringLiteral("setpriv is missing (Debian package util-linux)");
        return {};
    }
    if (geteuid() != 0) {
        why = QStringLiteral("only root may become another user (CI runs as root)");
        return {};
    }
    QStringList others;
    for (const unsigned other : groups)
        others << QString::number(other);
    return {setpriv, QStringLiteral("--reuid=%1").arg(user), QStringLiteral("--regid=%1").arg(group),
            others.isEmpty() ? QStringLiteral("--clear-groups")
                             : QStringLiteral("--groups=%1").arg(others.join(u','))};
}

QString giveTo(const QString &path, unsigned owner, unsigned group)
{
    if (::lchown(QFile::encodeName(path).constData(), uid_t(owner), gid_t(group)) != 0)
        return QStringLiteral("lchown() failed: %1").arg(lastErrorText());
    return QString();
}

QString makeHardLink(const QString &target, const QString &link)
{
    if (::link(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) != 0)
        return QStringLiteral("link() failed: %1").arg(lastErrorText());
    return QString();
}

FileCreationMask::FileCreationMask(int mask)
    : m_old(int(::umask(mode_t(mask))))
{
}

FileCreationMask::~FileCreationMask()
{
    ::umask(mode_t(m_old));
}

QString whyNoRemovedWorkingFolder()
{
    return QString();
}

QString whyNoLocaleEncodings()
{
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

QString SpecialFile::whyNot(Kind)
{
    return QString();
}

SpecialFile::SpecialFile(Kind kind, const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    if (kind == Kind::Pipe) {
        if (::mkfifo(name.constData(), 0644) != 0)
            m_failure = QStringLiteral("mkfifo() failed: %1").arg(lastErrorText());
        return;
    }
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (socket < 0) {
        m_failure = QStringLiteral("socket() failed: %1").arg(lastErrorText());
        return;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (name.size() >= qsizetype(sizeof address.sun_path)) {
        ::close(socket);
        m_failure = QStringLiteral("the path is too long for a socket: %1").arg(path);
        return;
    }
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    if (::bind(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        m_failure = QStringLiteral("bind() failed: %1").arg(lastErrorText());
        ::close(socket);
        return;
    }
    m_socket = socket;
}

QString HeldFile::whyNot()
{
    return QStringLiteral("Linux has no share modes: a rename replaces a file that any "
                          "program holds open");
}

HeldFile::HeldFile(const QString &path)
    : m_failure(whyNot())
{
    Q_UNUSED(path);
}

HeldFile::~HeldFile() = default;

void HeldFile::release() { }

SpecialFile::~SpecialFile()
{
    if (m_socket >= 0)
        ::close(int(m_socket));
}

bool killAtOnce(QProcess &process)
{
    return ::kill(pid_t(process.processId()), SIGKILL) == 0;
}

QString whyCannotAskToEnd(EndRequest)
{
    return QString();
}

bool askToEnd(QProcess &process, EndRequest request)
{
    const int signal = request == EndRequest::LogOut ? SIGTERM
        : request == EndRequest::TerminalClosed      ? SIGHUP
                                                     : SIGINT;
    return ::kill(pid_t(process.processId()), signal) == 0;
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
    return QString::fromLocal8Bit(std::strerror(code));
}

OddWorkingFolder::OddWorkingFolder(const QString &parent)
    : m_parent(parent)
    , m_path(QFile::encodeName(parent) + "/\xc8\xe3\xf0\xfb")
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
    // QTemporaryDir could not remove a name that is no UTF-8: Qt would rebuild the names
    // inside from the decoded working folder. So they go here, by relative names.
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
    return m_parent + QStringLiteral("/\\xc8\\xe3\\xf0\\xfb/") + relative;
}

} // namespace lork::test
