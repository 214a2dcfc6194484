// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game's files on Linux and other POSIX systems, where they differ from a browser's:
// the owners, groups and rights of a file, the lock on the claim, the locale's encoding,
// and the disk itself. The rest is in systemfile_posix.cpp.
#include "systemfile_posix_p.h"

#include <QLoggingCategory>
#include <QStringDecoder>

#include <cerrno>
#include <cstdio>
#include <utility>

#include <fcntl.h>
#include <grp.h>
#include <langinfo.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lork {

using namespace posix;

// The system's words for an error, in the encoding of the player's locale: Qt takes every
// 8-bit text on Linux for UTF-8, and under ru_RU.CP1251 or ru_RU.KOI8-R they are not.
QString posix::systemWords(const char *words)
{
    QStringDecoder decoder(::nl_langinfo(CODESET));
    if (!decoder.isValid())
        return QString::fromLocal8Bit(words);
    return decoder.decode(QByteArrayView(words));
}

namespace {

// What the system layer passes over on purpose leaves a trace here for a developer,
// silent unless QT_LOGGING_RULES asks for it ("lork.system=true").
Q_LOGGING_CATEGORY(lcSystem, "lork.system", QtCriticalMsg)

// The working folder as rememberWorkingFolder() found it.
QByteArray rememberedWorkingFolder;

// Whether the player is refused what mode asks of path (X_OK, W_OK) for lack of rights; a
// path that fails for any other reason is not refused here.
bool refusedRights(const QByteArray &path, int mode)
{
    return ::faccessat(AT_FDCWD, path.constData(), mode, AT_EACCESS) != 0
        && (errno == EACCES || errno == EPERM);
}

// A user's or group's name as a message shows it, or its number where it has none here.
QString shownName(const char *name, unsigned number)
{
    QString shown;
    if (name)
        for (const QChar c : QString::fromUtf8(name).left(255))
            if (c.isPrint())
                shown += c;
    return shown.isEmpty() ? QString::number(number) : shown;
}

QString groupName(gid_t group)
{
    const struct group *entry = ::getgrgid(group);
    return shownName(entry ? entry->gr_name : nullptr, group);
}

QString userName(uid_t user)
{
    const struct passwd *entry = ::getpwuid(user);
    return shownName(entry ? entry->pw_name : nullptr, user);
}

// Gives the new file at handle what the old one had, so that a save locks nobody out: its
// group, its owner where root saves (a player's own file under sudo stays the player's),
// and its permissions. Only what differs is changed, so that a disk that has no owners or
// permissions of its own (FAT) takes the save as before.
std::optional<SystemError> keepAccess(int handle, const struct stat &old, const QString &path)
{
    struct stat made;
    if (::fstat(handle, &made) != 0)
        return systemError(errno);
    const bool root = ::geteuid() == 0;
    const bool owner = root && made.st_uid != old.st_uid;
    const bool group = made.st_gid != old.st_gid;
    if ((owner || group)
        && ::fchown(handle, owner ? old.st_uid : uid_t(-1), group ? old.st_gid : gid_t(-1)) != 0) {
        SystemError error = systemError(errno);
        if (owner) {
            error.failure = SystemFailure::OwnerNotKept;
            error.subject = userName(old.st_uid);
            return error;
        }
        // Only a member of a group may give a file to it. Without the group nobody loses
        // anything when the group may do no more than everyone else.
        const mode_t groupBits = (old.st_mode >> 3) & 07;
        if (groupBits & ~(old.st_mode & 07)) {
            error.failure = SystemFailure::GroupNotKept;
            error.subject = groupName(old.st_gid);
            return error;
        }
        qCWarning(lcSystem).noquote() << "the group" << groupName(old.st_gid) << "of" << path
                                      << "was not kept; it may do no more than everyone else:"
                                      << error.reason();
    }
    if ((made.st_mode & 0777) != (old.st_mode & 0777) && ::fchmod(handle, old.st_mode & 0777) != 0)
        return systemError(errno);
    return std::nullopt;
}

// Nothing when the player owns it; otherwise the failure, naming its owner.
std::optional<SystemError> refusalOfOwner(uid_t owner, SystemFailure failure)
{
    if (owner == ::geteuid())
        return std::nullopt;
    SystemError error;
    error.failure = failure;
    error.subject = userName(owner);
    return error;
}

} // namespace

std::optional<SystemError> posix::refusalOfLink(const struct stat &info)
{
    // Stricter than the system's own rule for folders open to all, which also follows a
    // link of the folder's owner: another user's link may lead anywhere the player may
    // write, and a save through it would replace that file.
    return refusalOfOwner(info.st_uid, SystemFailure::LinkOfAnother);
}

std::optional<SystemError> checkOwnFile(const QString &path)
{
    struct stat info;
    if (::lstat(native(path).constData(), &info) != 0)
        return errno == ENOENT ? std::nullopt : lastError();
    return refusalOfOwner(info.st_uid, SystemFailure::FileOfAnother);
}

std::optional<SystemError> SystemFile::createNew(const QString &path, const QString &model,
                                                 SystemFile &file)
{
    file.close();
    const QByteArray name = native(path);
    struct stat old;
    const bool hasModel = ::stat(native(model).constData(), &old) == 0 && S_ISREG(old.st_mode);
    // Made as any new file is, 0666 less the umask (or as the folder's default ACL says),
    // and given the old file's access below when there is one.
    const int handle = ::open(name.constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (handle < 0)
        return lastError();
    file.m_handle = handle;
    if (hasModel) {
        if (auto error = keepAccess(handle, old, path)) {
            file.close();
            ::unlink(name.constData());
            return error;
        }
    }
    return std::nullopt;
}

std::optional<SystemError> SystemFile::openAndLock(const QString &path, SystemFile &file,
                                                   bool &heldElsewhere)
{
    const QByteArray name = native(path);
    // A lock on a file that its holder has just removed locks nothing anyone else can see:
    // the lock counts only when the name still leads to the locked file. A few tries, so
    // that a holder that keeps coming and going cannot keep this one busy for ever.
    for (int attempt = 0; attempt < 10; ++attempt) {
        constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        int handle = ::open(name.constData(), O_RDWR | O_CREAT | kFlags, 0666);
        const int code = handle < 0 ? errno : 0;
        // Another player's claim in a shared folder may be theirs to write alone; a lock
        // needs no more than reading, and a copy that holds it this way only reads it.
        if (code == EACCES)
            handle = ::open(name.constData(), O_RDONLY | kFlags);
        struct stat opened;
        if (auto refused = refusalOfNoFollowOpen(handle, code, name, opened))
            return refused;
        file.m_handle = handle;
        int locked;
        do {
            locked = ::flock(handle, LOCK_EX | LOCK_NB);
        } while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            heldElsewhere = errno == EWOULDBLOCK;
            const auto error = lastError();
            file.close();
            return error;
        }
        struct stat named;
        if (::stat(name.constData(), &named) == 0 && named.st_dev == opened.st_dev
            && named.st_ino == opened.st_ino) {
            // Looked at under the lock: a write into a file with other names would change
            // what they hold too (ln notes.txt pict/code.dat.lock).
            if (::fstat(handle, &opened) != 0) {
                const auto error = lastError();
                file.close();
                return error;
            }
            auto refused = refusalOfOtherNames(opened);
            if (refused)
                file.close();
            return refused;
        }
        file.close();
    }
    heldElsewhere = true;
    return systemError(EWOULDBLOCK);
}

std::optional<SystemError> SystemFile::flushToDisk()
{
    if (::fsync(descriptor(m_handle)) != 0)
        return lastError();
    return std::nullopt;
}

std::optional<SystemError> SystemFile::close()
{
    if (m_handle == kNoHandle)
        return std::nullopt;
    // The descriptor is gone after close() whatever it says, even on EINTR.
    const int closed = ::close(descriptor(std::exchange(m_handle, kNoHandle)));
    if (closed != 0 && errno != EINTR)
        return lastError();
    return std::nullopt;
}

std::optional<SystemError> replaceFile(const QString &from, const QString &target)
{
    if (::rename(native(from).constData(), native(target).constData()) != 0)
        return lastError();
    return std::nullopt;
}

std::optional<SystemError> syncFolderOf(const QString &path)
{
    const int handle = ::open(folderBytes(native(path)).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0)
        return lastError();
    std::optional<SystemError> error;
    if (::fsync(handle) != 0)
        error = lastError();
    ::close(handle);
    return error;
}

QString folderBarring(const QString &path)
{
    // Walked from the top, since a folder the player may not enter hides every folder
    // below it, and each of them would be refused as well.
    const QByteArray bytes = native(path);
    QByteArray folder = bytes.startsWith('/') ? QByteArrayLiteral("/") : QByteArrayLiteral(".");
    if (refusedRights(folder, X_OK))
        return fromNative(folder);
    for (qsizetype slash = bytes.indexOf('/', 1); slash > 0; slash = bytes.indexOf('/', slash + 1)) {
        folder = bytes.left(slash);
        if (refusedRights(folder, X_OK))
            return fromNative(folder);
    }
    return QString();
}

bool mayWriteInFolder(const QString &folder)
{
    return !refusedRights(native(folder), W_OK | X_OK);
}

QString ownFolderAdvice()
{
    return QStringLiteral("Скопируйте папку игры в свою папку, например в домашнюю, и "
                          "запускайте игру оттуда.");
}

void rememberWorkingFolder()
{
    if (const QByteArray folder = workingFolder(); !folder.isEmpty())
        rememberedWorkingFolder = folder;
}

QString displayPath(const QString &path)
{
    QByteArray bytes = native(path);
    if (!bytes.startsWith('/')) {
        // Once the working folder is deleted the system no longer names it, though the game
        // still plays there; the one the game started in is the one it was.
        QByteArray folder = workingFolder();
        if (folder.isEmpty())
            folder = rememberedWorkingFolder;
        if (!folder.isEmpty()) {
            while (bytes.startsWith("./"))
                bytes.remove(0, 2);
            bytes = (folder.endsWith('/') ? folder : folder + '/') + (bytes == "." ? QByteArray() : bytes);
            if (bytes.size() > 1 && bytes.endsWith('/'))
                bytes.chop(1);
        }
    }
    const auto hex = [](QString &out, unsigned char byte) {
        out += QStringLiteral("\\x%1").arg(byte, 2, 16, QLatin1Char('0'));
    };
    return displayText(decoded(bytes, hex));
}

} // namespace lork
