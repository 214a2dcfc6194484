// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game's files in a web browser.
//
// The game runs as WebAssembly (emscripten), whose C library keeps a file system of its
// own in the page's memory, and its working folder is its root. The board folder, /pict,
// is a folder of the browser's own storage for this site (IndexedDB, through emscripten's
// IDBFS): systemfile_web.js fills it from that storage before the game starts, and every
// save writes it back there (syncFolderOf) before the turn is done. Paths are text there,
// always UTF-8, so a path goes to the C library as it is.
//
// A second tab of the game on the same site shares that storage, but not the page's
// memory, and the C library's flock() always succeeds: so the folder is claimed through
// the browser's Web Locks instead, which the browser gives up itself when the tab is
// closed or crashes.
#include "systemfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <emscripten.h>

// Asks the browser for the lock named name without waiting for it; 1 when this tab has it
// now (until lorkReleaseLock(handle)), 0 when another tab holds it, -1 when the browser
// failed. Where there are no Web Locks (node runs one program alone), the lock is this
// program's.
EM_ASYNC_JS(int, lorkTakeLock, (const char *name, int handle), {
    if (typeof navigator === "undefined" || !navigator.locks)
        return 1;
    const key = UTF8ToString(name);
    return await new Promise(function(resolve) {
        navigator.locks.request(key, { ifAvailable: true }, function(lock) {
            if (!lock) {
                resolve(0);
                return undefined;
            }
            resolve(1);
            // The lock is held until this promise settles, or the tab goes.
            return new Promise(function(release) {
                Module.lorkLocks = Module.lorkLocks || {};
                Module.lorkLocks[handle] = release;
            });
        }).catch(function() { resolve(-1); });
    });
});

EM_JS(void, lorkReleaseLock, (int handle), {
    const release = Module.lorkLocks && Module.lorkLocks[handle];
    if (release) {
        delete Module.lorkLocks[handle];
        release();
    }
});

// Writes the board folder back to the browser's storage, after every write-back asked for
// before it (systemfile_web.js keeps them in order), and returns once it is there: 0, or
// 1 when the storage is full, 2 when it failed otherwise (its words in lorkWriteBackError).
EM_ASYNC_JS(int, lorkWriteBack, (), {
    if (!Module.lorkWriteBack)
        return 0;
    return await Module.lorkWriteBack();
});

EM_JS(char *, lorkWriteBackError, (), {
    return stringToNewUTF8(Module.lorkWriteBackError || "");
});

namespace lork {

namespace {

QByteArray native(const QString &path)
{
    return path.toUtf8();
}

std::optional<SystemError> lastError()
{
    return systemError(errno);
}

// The game's own refusal of what stands at a path, by its type.
std::optional<SystemError> refusalOf(mode_t mode)
{
    if (S_ISREG(mode))
        return std::nullopt;
    if (S_ISDIR(mode))
        return systemError(EISDIR);
    SystemError error;
    if (S_ISFIFO(mode))
        error.failure = SystemFailure::IsAPipe;
    else if (S_ISCHR(mode) || S_ISBLK(mode))
        error.failure = SystemFailure::IsADevice;
    else if (S_ISSOCK(mode))
        error.failure = SystemFailure::IsASocket;
    else
        error.failure = SystemFailure::NotARegularFile;
    return error;
}

int descriptor(std::intptr_t handle)
{
    return static_cast<int>(handle);
}

QByteArray folderBytes(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return path.left(slash);
}

} // namespace

SystemError systemError(int code)
{
    SystemError error;
    error.code = code;
    if (code == 0)
        return error;
    error.systemText = QString::fromUtf8(std::strerror(code));
    switch (code) {
    case ENOENT: error.failure = SystemFailure::NotFound; break;
    case EEXIST: error.failure = SystemFailure::AlreadyExists; break;
    case EACCES: error.failure = SystemFailure::AccessDenied; break;
    case EPERM: error.failure = SystemFailure::NotPermitted; break;
    case EROFS: error.failure = SystemFailure::ReadOnlyDisk; break;
    case ENOSPC: error.failure = SystemFailure::DiskFull; break;
    case EDQUOT: error.failure = SystemFailure::QuotaExceeded; break;
    case EISDIR: error.failure = SystemFailure::IsAFolder; break;
    case ENOTDIR: error.failure = SystemFailure::NotAFolder; break;
    case ELOOP: error.failure = SystemFailure::TooManyLinks; break;
    case EIO: error.failure = SystemFailure::InputOutput; break;
    case ENAMETOOLONG: error.failure = SystemFailure::NameTooLong; break;
    default: error.failure = SystemFailure::Other; break;
    }
    return error;
}

std::optional<SystemError> SystemFile::openForReading(const QString &path, SystemFile &file)
{
    file.close();
    const int handle = ::open(native(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0)
        return lastError();
    file.m_handle = handle;
    struct stat info;
    if (::fstat(handle, &info) != 0) {
        const auto error = lastError();
        file.close();
        return error;
    }
    if (auto refused = refusalOf(info.st_mode)) {
        file.close();
        return refused;
    }
    return std::nullopt;
}

std::optional<SystemError> SystemFile::createNew(const QString &path, const QString &model,
                                                 SystemFile &file)
{
    file.close();
    const int handle = ::open(native(path).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (handle < 0)
        return lastError();
    file.m_handle = handle;
    struct stat old;
    const mode_t mode = ::stat(native(model).constData(), &old) == 0 ? old.st_mode & 0777 : 0644;
    ::fchmod(handle, mode);
    return std::nullopt;
}

std::optional<SystemError> SystemFile::openLocked(const QString &path, SystemFile &file,
                                                  bool &heldElsewhere)
{
    heldElsewhere = false;
    file.close();
    const QByteArray name = native(path);
    const int handle = ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (handle < 0) {
        // O_NOFOLLOW says only "too many links" of a link.
        const int code = errno;
        struct stat info;
        if (code == ELOOP && ::lstat(name.constData(), &info) == 0 && S_ISLNK(info.st_mode)) {
            SystemError error;
            error.failure = SystemFailure::IsALink;
            return error;
        }
        return systemError(code);
    }
    file.m_handle = handle;
    struct stat opened;
    if (::fstat(handle, &opened) != 0) {
        const auto error = lastError();
        file.close();
        return error;
    }
    if (auto refused = refusalOf(opened.st_mode)) {
        file.close();
        return refused;
    }
    // A write into a file with other names would change what they hold too.
    if (opened.st_nlink > 1) {
        file.close();
        SystemError error;
        error.failure = SystemFailure::HasOtherNames;
        return error;
    }
    // The lock is named after the file's whole path, as every tab of this site sees it.
    QByteArray full = name;
    if (!full.startsWith('/')) {
        char folder[4096];
        if (::getcwd(folder, sizeof folder))
            full = QByteArray(folder) + (QByteArray(folder).endsWith('/') ? "" : "/") + full;
    }
    const int taken = lorkTakeLock(("lork " + full).constData(), handle);
    if (taken == 1)
        return std::nullopt;
    file.close();
    heldElsewhere = taken == 0;
    return systemError(heldElsewhere ? EWOULDBLOCK : EIO);
}

std::optional<SystemError> SystemFile::removeIfStillAt(const QString &path) const
{
    if (!isOpen())
        return std::nullopt;
    const QByteArray name = native(path);
    struct stat opened;
    struct stat named;
    if (::fstat(descriptor(m_handle), &opened) != 0 || ::lstat(name.constData(), &named) != 0)
        return lastError();
    if (named.st_dev != opened.st_dev || named.st_ino != opened.st_ino)
        return std::nullopt;
    if (::unlink(name.constData()) != 0)
        return lastError();
    return std::nullopt;
}

std::optional<SystemError> SystemFile::readUpTo(qint64 max, QByteArray &bytes)
{
    bytes.resize(std::min<qint64>(max, 64 * 1024));
    qint64 got = 0;
    while (got < max) {
        if (got == bytes.size())
            bytes.resize(std::min<qint64>(max, bytes.size() * 2));
        const ssize_t part = ::read(descriptor(m_handle), bytes.data() + got, size_t(bytes.size() - got));
        if (part < 0 && errno == EINTR)
            continue;
        if (part < 0) {
            const auto error = lastError();
            bytes.clear();
            return error;
        }
        if (part == 0)
            break;
        got += part;
    }
    bytes.truncate(got);
    return std::nullopt;
}

std::optional<SystemError> SystemFile::writeAll(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written =
            ::write(descriptor(m_handle), bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return lastError();
        if (written == 0)
            return systemError(EIO);
        done += written;
    }
    return std::nullopt;
}

std::optional<SystemError> SystemFile::rewrite(const QByteArray &bytes)
{
    if (::ftruncate(descriptor(m_handle), 0) != 0 || ::lseek(descriptor(m_handle), 0, SEEK_SET) != 0)
        return lastError();
    return writeAll(bytes);
}

std::optional<SystemError> SystemFile::flushToDisk()
{
    // The file is in the page's memory: it reaches the browser's storage with its folder,
    // once it is in place (syncFolderOf).
    return std::nullopt;
}

std::optional<SystemError> SystemFile::close()
{
    if (m_handle == kNoHandle)
        return std::nullopt;
    const int handle = descriptor(std::exchange(m_handle, kNoHandle));
    lorkReleaseLock(handle);
    if (::close(handle) != 0)
        return lastError();
    return std::nullopt;
}

std::optional<SystemError> resolveLinks(const QString &path, QString &target)
{
    QByteArray current = native(path);
    for (int hops = 0; hops <= 40; ++hops) {
        struct stat info;
        if (::lstat(current.constData(), &info) != 0) {
            if (errno != ENOENT)
                return lastError();
            target = QString::fromUtf8(current);
            return std::nullopt;
        }
        if (!S_ISLNK(info.st_mode)) {
            target = QString::fromUtf8(current);
            return std::nullopt;
        }
        QByteArray link(4096, '\0');
        const ssize_t length = ::readlink(current.constData(), link.data(), size_t(link.size()));
        if (length < 0)
            return lastError();
        link.truncate(length);
        current = link.startsWith('/') ? link : folderBytes(current) + '/' + link;
    }
    return systemError(ELOOP);
}

std::optional<SystemError> checkReplaceable(const QString &target, bool &regularFile)
{
    regularFile = false;
    const QByteArray name = native(target);
    struct stat info;
    if (::stat(name.constData(), &info) != 0)
        return errno == ENOENT ? std::nullopt : lastError();
    if (auto refused = refusalOf(info.st_mode))
        return refused;
    regularFile = true;
    if (::access(name.constData(), W_OK) != 0)
        return lastError();
    return std::nullopt;
}

std::optional<SystemError> replaceFile(const QString &from, const QString &target)
{
    if (::rename(native(from).constData(), native(target).constData()) != 0)
        return lastError();
    return std::nullopt;
}

std::optional<SystemError> syncFolderOf(const QString &)
{
    // The whole board folder goes back to the browser's storage at once, as one write of
    // IndexedDB; a tab closed after that has its board kept.
    const int result = lorkWriteBack();
    if (result == 0)
        return std::nullopt;
    SystemError error;
    error.code = result;
    error.failure = result == 1 ? SystemFailure::QuotaExceeded : SystemFailure::InputOutput;
    char *words = lorkWriteBackError();
    error.systemText = QString::fromUtf8(words);
    std::free(words);
    return error;
}

std::optional<SystemError> removeFile(const QString &path)
{
    if (::unlink(native(path).constData()) != 0)
        return lastError();
    return std::nullopt;
}

bool isFolder(const QString &path)
{
    struct stat info;
    return ::stat(native(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

QString folderOf(const QString &path)
{
    // Cut from the text itself, so that a name comes back whole, whatever it holds.
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return QStringLiteral(".");
    if (slash == 0)
        return QStringLiteral("/");
    return path.left(slash);
}

QString fileNameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QList<FolderEntry> entriesBeside(const QString &path, const QString &prefix)
{
    QList<FolderEntry> entries;
    const QByteArray folder = folderBytes(native(path));
    const QByteArray start = native(prefix);
    DIR *listing = ::opendir(folder.constData());
    if (!listing)
        return entries;
    while (const dirent *entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (!name.startsWith(start))
            continue;
        const QByteArray full = folder + '/' + name;
        FolderEntry found;
        found.name = QString::fromUtf8(name);
        found.path = QString::fromUtf8(full);
        struct stat info;
        if (::lstat(full.constData(), &info) == 0) {
            found.regularFile = S_ISREG(info.st_mode);
            found.size = info.st_size;
        }
        entries.append(found);
    }
    ::closedir(listing);
    return entries;
}

QString displayPath(const QString &path)
{
    // The whole path from the root: in a page, the board folder /pict is this site's
    // storage in the browser, which a player has no folder to look in for, so it is named
    // as that; anywhere else (the tests under node work on the machine's own files) a
    // path is the machine's own.
    QString full = path;
    while (full.startsWith(QLatin1String("./")))
        full.remove(0, 2);
    if (!full.startsWith(u'/')) {
        char folder[4096];
        const QString working = ::getcwd(folder, sizeof folder) ? QString::fromUtf8(folder)
                                                               : QStringLiteral("/");
        full = (working.endsWith(u'/') ? working : working + u'/') + (full == u'.' ? QString() : full);
        if (full.size() > 1 && full.endsWith(u'/'))
            full.chop(1);
    }
    const QString shown = displayText(full);
    if (shown == QLatin1String("/pict") || shown.startsWith(QLatin1String("/pict/")))
        return QStringLiteral("%1 в хранилище браузера").arg(shown.mid(1));
    return shown;
}

QString folderBarring(const QString &)
{
    // The page's folders have no rights of their own: every folder may be entered.
    return QString();
}

bool mayWriteInFolder(const QString &folder)
{
    return ::access(native(folder).constData(), W_OK) == 0;
}

void rememberWorkingFolder()
{
    // The working folder is the page's root, which cannot be removed.
}

void quitOnEndRequests()
{
    // A browser sends no signals: a tab is closed with its page, and its claim goes with it.
}

} // namespace lork
