// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game's files in a web browser, where they differ from Linux's: the claim, the
// browser's storage, the names of paths and rights. The rest is in systemfile_posix.cpp.
//
// The game runs as WebAssembly (emscripten), whose C library keeps a file system of its
// own in the page's memory, and its working folder is its root. The board folder, /pict,
// is a folder of the browser's own storage for this site (IndexedDB, through emscripten's
// IDBFS): systemfile_web.js fills it from that storage before the game starts, and every
// save writes it back there (replaceFile) before the turn is done: that write is the save
// itself, and its failure the save's. Paths are text there,
// always UTF-8.
//
// A second tab of the game on the same site shares that storage, but not the page's
// memory, and the C library's flock() always succeeds: so the folder is claimed through
// the browser's Web Locks instead, which the browser gives up itself when the tab is
// closed or crashes.
#include "systemfile_posix_p.h"

#include <QLoggingCategory>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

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

using namespace posix;

namespace {

// What the system layer passes over on purpose leaves a trace here for a developer,
// silent unless QT_LOGGING_RULES asks for it ("lork.system=true").
Q_LOGGING_CATEGORY(lcSystem, "lork.system", QtCriticalMsg)

} // namespace

// The C library speaks UTF-8 alone.
QString posix::systemWords(const char *words)
{
    return QString::fromUtf8(words);
}

// The page's files all belong to the one player of the page.
std::optional<SystemError> posix::refusalOfLink(const struct stat &)
{
    return std::nullopt;
}

std::optional<SystemError> checkOwnFile(const QString &)
{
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
    // The page's storage keeps the bits but nobody else reads them: a save does not fail
    // for them.
    if (::fchmod(handle, mode) != 0)
        qCWarning(lcSystem).noquote() << "the permissions of" << path << "were not set:"
                                      << lastError()->reason();
    return std::nullopt;
}

std::optional<SystemError> SystemFile::openAndLock(const QString &path, SystemFile &file,
                                                   bool &heldElsewhere)
{
    const QByteArray name = native(path);
    const int handle = ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    struct stat opened;
    if (auto refused = refusalOfNoFollowOpen(handle, errno, name, opened))
        return refused;
    file.m_handle = handle;
    if (auto refused = refusalOfOtherNames(opened)) {
        file.close();
        return refused;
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

std::optional<SystemError> SystemFile::flushToDisk()
{
    // The file is in the page's memory: it reaches the browser's storage with its folder,
    // once it is in place (replaceFile).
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

namespace {

// What a file holds, read whole; nullopt where there is no file.
std::optional<QByteArray> contentsOf(const QByteArray &name)
{
    const int handle = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (handle < 0)
        return std::nullopt;
    QByteArray bytes;
    char part[4096];
    for (ssize_t read; (read = ::read(handle, part, sizeof part)) > 0;)
        bytes.append(part, read);
    ::close(handle);
    return bytes;
}

// Puts back what a file held (the page's memory, which does not fail), or no file.
void putBack(const QByteArray &name, const std::optional<QByteArray> &bytes)
{
    if (!bytes) {
        ::unlink(name.constData());
        return;
    }
    const int handle = ::open(name.constData(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (handle < 0)
        return;
    for (qsizetype done = 0; done < bytes->size();) {
        const ssize_t written = ::write(handle, bytes->constData() + done, bytes->size() - done);
        if (written <= 0)
            break;
        done += written;
    }
    ::close(handle);
}

} // namespace

std::optional<SystemError> replaceFile(const QString &from, const QString &target)
{
    // In the page's memory a rename cannot fail halfway; the board is kept only once its
    // folder is back in the browser's storage, as one write of IndexedDB. Where that write
    // fails, the storage keeps the old board, and so does the page: the old file is put back,
    // and the save fails with the browser's reason.
    const QByteArray name = native(target);
    const std::optional<QByteArray> old = contentsOf(name);
    if (::rename(native(from).constData(), name.constData()) != 0)
        return lastError();
    const int result = lorkWriteBack();
    if (result == 0)
        return std::nullopt;
    putBack(name, old);
    SystemError error;
    error.code = result;
    error.failure = result == 1 ? SystemFailure::QuotaExceeded : SystemFailure::InputOutput;
    char *words = lorkWriteBackError();
    error.systemText = QString::fromUtf8(words);
    std::free(words);
    return error;
}

std::optional<SystemError> syncFolderOf(const QString &)
{
    // The folder went to the browser's storage with the save itself (replaceFile).
    return std::nullopt;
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

QString ownFolderAdvice()
{
    return QStringLiteral("Откройте игру в обычном, не приватном окне браузера и разрешите "
                          "этому сайту хранить данные.");
}

void rememberWorkingFolder()
{
    // The working folder is the page's root, which cannot be removed.
}

} // namespace lork
