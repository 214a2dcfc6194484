// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The tests' system on Linux and other POSIX systems, where it differs from the
// browser's; the rest is in testsystem_posix.cpp.
#include "testsystem_posix_p.h"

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

using namespace posix;

namespace {

// What forbidFileGrowth() found, for allowFileGrowth() to put back.
bool forbidden = false;
// Holds the soft and hard limit as getrlimit() read them. They mean something only while forbidden
// is true, as until then both are zero.
rlimit unlimited{};
void (*oldSignal)(int) = SIG_DFL;

} // namespace

QString whyNoMounts()
{
    // The effective user id counts here, and a null QString stands for "no reason", which callers
    // test with isEmpty().
    if (geteuid() != 0)
        return QStringLiteral("needs root to mount a small tmpfs and a read-only folder (CI runs as root)");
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
    // getpwnam() gives a pointer into storage that a later call may overwrite, so the numbers are
    // turned into text at once and the pointer is not kept.
    const passwd *nobody = ::getpwnam("nobody");
    if (!nobody) {
        why = QStringLiteral("this machine has no user nobody");
        return {};
    }
    // Supplementary groups pass on to a child, so without --clear-groups the new process would
    // keep root's groups and the access they give. There is no root check here: when setpriv may
    // not switch users, the command itself fails, and runAsOtherUser() reports that from its first
    // trial run.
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
    // Groups 4 and 27 become --groups=4,27. An empty list needs the other option, since it means
    // no further groups and not the caller's own.
    return {setpriv, QStringLiteral("--reuid=%1").arg(user), QStringLiteral("--regid=%1").arg(group),
            others.isEmpty() ? QStringLiteral("--clear-groups")
                             : QStringLiteral("--groups=%1").arg(others.join(u','))};
}

QString giveTo(const QString &path, unsigned owner, unsigned group)
{
    // lchown() changes a symbolic link itself, where chown() would change the file it points to.
    if (::lchown(QFile::encodeName(path).constData(), uid_t(owner), gid_t(group)) != 0)
        return QStringLiteral("lchown() failed: %1").arg(lastErrorText());
    return QString();
}

// umask() sets the new mask and returns the old one in a single call that cannot fail, so
// m_failure stays empty. The mask belongs to the whole process: objects that overlap must end in
// reverse order. With mask 077, a file asked for as 0666 comes out as 0600.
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

QString SpecialFile::whyNot(Kind)
{
    return QString();
}

SpecialFile::SpecialFile(Kind kind, const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    if (kind == Kind::Pipe) {
        // mkfifo() only makes the name and opens nothing, so m_socket stays -1 and the destructor
        // has nothing to close.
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
    // One byte is kept for the closing NUL, which memcpy() below does not copy but the zeroed
    // address supplies. Where sun_path has 108 bytes, a name of 107 bytes fits and one of 108 is
    // refused.
    if (name.size() >= qsizetype(sizeof address.sun_path)) {
        ::close(socket);
        m_failure = QStringLiteral("the path is too long for a socket: %1").arg(path);
        return;
    }
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    if (::bind(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        // The words are fetched before close(), which may change errno.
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
    // Whatever is neither LogOut nor TerminalClosed goes out as SIGINT, so a new EndRequest value
    // needs its own branch here.
    const int signal = request == EndRequest::LogOut ? SIGTERM
        : request == EndRequest::TerminalClosed      ? SIGHUP
                                                     : SIGINT;
    return ::kill(pid_t(process.processId()), signal) == 0;
}

QString forbidFileGrowth()
{
    // A second call must not read the limit again: it would store the lowered limit as the one to
    // put back.
    if (forbidden)
        return QString();
    if (getrlimit(RLIMIT_FSIZE, &unlimited) != 0)
        return QStringLiteral("getrlimit(RLIMIT_FSIZE) failed");
    // Past the limit a write fails with EFBIG, instead of the signal killing the process.
    oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    // Set before setrlimit() because the signal is already ignored by now: even if the limit
    // cannot be set, allowFileGrowth() then restores the handler.
    forbidden = true;
    rlimit none = unlimited;
    // Only the soft limit drops. A process without root's rights may raise it again up to the hard
    // limit, but could never raise a lowered hard limit.
    none.rlim_cur = 0;
    if (setrlimit(RLIMIT_FSIZE, &none) != 0)
        return QStringLiteral("setrlimit(RLIMIT_FSIZE) failed");
    return QString();
}

void allowFileGrowth()
{
    // Without a saved limit, unlimited is still all zeros, and setting it would lower the hard
    // limit to 0 as well.
    if (!forbidden)
        return;
    // The limit goes up before the old handler returns, so that no write in between can meet the
    // limit with the signal active.
    setrlimit(RLIMIT_FSIZE, &unlimited);
    std::signal(SIGXFSZ, oldSignal);
    forbidden = false;
}

QByteArray posix::oddFolderName()
{
    // These stay raw bytes because a decoded QString could not be turned back into them. In UTF-8,
    // c8 would need a continuation byte (80 to bf) after it, and e3 is none.
    return QByteArrayLiteral("\xc8\xe3\xf0\xfb");
}

QString posix::oddFolderShown()
{
    return QStringLiteral("\\xc8\\xe3\\xf0\\xfb");
}

} // namespace lork::test
