// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game's files where the C library is a POSIX one: on Linux and other POSIX systems,
// and in a web browser, whose emscripten C library is one too. What the two do alike is
// here; what each does its own way is in systemfile_linux.cpp and systemfile_web.cpp.
//
// A file name here is bytes, and nothing makes them UTF-8: a folder unpacked from a
// Windows archive may be named in CP1251. So a path the game hands in is turned into the
// very bytes it came from, and a name the system gives back (a link's target, the working
// folder) keeps every byte: a byte that is no part of UTF-8 text travels as one of the
// code points U+DC80 to U+DCFF, which no text holds alone, and becomes that byte again on
// its way back to the system. In a browser every name is UTF-8, and goes as it is.
#include "systemfile_p.h"
#include "systemfile_posix_p.h"

#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lork {

namespace {

constexpr char16_t kEscapedByte = 0xdc00;

bool isEscapedByte(QChar c)
{
    return c.unicode() >= kEscapedByte + 0x80 && c.unicode() <= kEscapedByte + 0xff;
}

} // namespace

namespace posix {

QByteArray native(const QString &path)
{
    if (std::none_of(path.begin(), path.end(), isEscapedByte))
        return path.toUtf8();
    QByteArray bytes;
    qsizetype run = 0;
    for (qsizetype k = 0; k <= path.size(); ++k) {
        if (k < path.size() && !isEscapedByte(path[k]))
            continue;
        bytes += QStringView(path).mid(run, k - run).toUtf8();
        if (k < path.size())
            bytes += char(path[k].unicode() - kEscapedByte);
        run = k + 1;
    }
    return bytes;
}

QString decoded(QByteArrayView bytes, void (*escape)(QString &text, unsigned char byte))
{
    // A U+FEFF at the start of a piece is a character of the name, not a byte order mark.
    QStringDecoder toText(QStringDecoder::Utf8,
                          QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    if (bytes.isValidUtf8())
        return toText(bytes);
    QString text;
    text.reserve(bytes.size());
    qsizetype run = 0; // where the bytes not yet decoded begin
    for (qsizetype k = 0; k < bytes.size();) {
        // A character is the shortest piece from k that is UTF-8 by itself, at most four
        // bytes long; where there is none, the byte at k is no part of any.
        qsizetype length = 1;
        while (length <= 4 && k + length <= bytes.size() && !bytes.sliced(k, length).isValidUtf8())
            ++length;
        if (length <= 4 && k + length <= bytes.size()) {
            k += length;
            continue;
        }
        text += QString(toText(bytes.sliced(run, k - run)));
        escape(text, static_cast<unsigned char>(bytes[k]));
        run = ++k;
    }
    text += QString(toText(bytes.sliced(run)));
    return text;
}

QString fromNative(const QByteArray &bytes)
{
    const QString text = QString::fromUtf8(bytes);
    if (!text.contains(QChar::ReplacementCharacter))
        return text;
    return decoded(bytes, [](QString &out, unsigned char byte) { out += QChar(kEscapedByte + byte); });
}

std::optional<SystemError> lastError()
{
    return systemError(errno);
}

std::optional<SystemError> refusalOfOpened(int handle, struct stat &opened)
{
    if (::fstat(handle, &opened) != 0)
        return lastError();
    return refusalOf(opened.st_mode);
}

std::optional<SystemError> refusalOfOtherNames(const struct stat &opened)
{
    if (opened.st_nlink <= 1)
        return std::nullopt;
    SystemError error;
    error.failure = SystemFailure::HasOtherNames;
    return error;
}

std::optional<SystemError> refusalOfNoFollowOpen(int handle, int code, const QByteArray &name,
                                                 struct stat &opened)
{
    if (handle < 0) {
        struct stat info;
        if (code == ELOOP && ::lstat(name.constData(), &info) == 0 && S_ISLNK(info.st_mode)) {
            SystemError error;
            error.failure = SystemFailure::IsALink;
            return error;
        }
        return systemError(code);
    }
    auto refused = refusalOfOpened(handle, opened);
    if (refused)
        ::close(handle);
    return refused;
}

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

QByteArray workingFolder()
{
    QByteArray buffer(256, '\0');
    for (;;) {
        if (::getcwd(buffer.data(), size_t(buffer.size())))
            return QByteArray(buffer.constData());
        if (errno != ERANGE || buffer.size() > (1 << 20))
            return QByteArray();
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace posix

using namespace posix;

namespace detail {

std::optional<SystemError> readOnce(std::intptr_t handle, char *to, qint64 max, qint64 &got)
{
    for (;;) {
        const ssize_t part = ::read(descriptor(handle), to, size_t(max));
        if (part < 0 && errno == EINTR)
            continue;
        if (part < 0)
            return lastError();
        got = part;
        return std::nullopt;
    }
}

std::optional<SystemError> writeOnce(std::intptr_t handle, const char *from, qint64 size,
                                     qint64 &written)
{
    for (;;) {
        const ssize_t part = ::write(descriptor(handle), from, size_t(size));
        if (part < 0 && errno == EINTR)
            continue;
        if (part < 0)
            return lastError();
        if (part == 0)
            return systemError(EIO);
        written = part;
        return std::nullopt;
    }
}

} // namespace detail

SystemError systemError(int code)
{
    SystemError error;
    error.code = code;
    if (code == 0)
        return error;
    error.systemText = systemWords(std::strerror(code));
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
    // Without O_NONBLOCK, opening a pipe waits until something opens it for writing.
    const QByteArray name = native(path);
    const int handle = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (handle < 0) {
        // A socket, or a device with nothing behind it, cannot be opened at all; the player
        // learns what it is rather than the system's "no such device".
        const int code = errno;
        struct stat info;
        if ((code == ENXIO || code == ENODEV) && ::stat(name.constData(), &info) == 0)
            if (auto refused = refusalOf(info.st_mode))
                return refused;
        return systemError(code);
    }
    file.m_handle = handle;
    struct stat opened;
    if (auto refused = refusalOfOpened(handle, opened)) {
        file.close();
        return refused;
    }
    return std::nullopt;
}

bool SystemFile::isStillAt(const QString &path) const
{
    if (!isOpen())
        return false;
    struct stat opened;
    struct stat named;
    return ::fstat(descriptor(m_handle), &opened) == 0
        && ::lstat(native(path).constData(), &named) == 0 && named.st_dev == opened.st_dev
        && named.st_ino == opened.st_ino;
}

std::optional<SystemError> SystemFile::removeIfStillAt(const QString &path) const
{
    if (!isStillAt(path))
        return std::nullopt;
    if (::unlink(native(path).constData()) != 0)
        return lastError();
    return std::nullopt;
}

std::optional<SystemError> SystemFile::rewrite(const QByteArray &bytes)
{
    if (::ftruncate(descriptor(m_handle), 0) != 0 || ::lseek(descriptor(m_handle), 0, SEEK_SET) != 0)
        return lastError();
    return writeAll(bytes);
}

std::optional<SystemError> resolveLinks(const QString &path, QString &target)
{
    QByteArray current = native(path);
    // As many links as the system itself follows in one path.
    for (int hops = 0; hops <= 40; ++hops) {
        struct stat info;
        if (::lstat(current.constData(), &info) != 0) {
            if (errno != ENOENT)
                return lastError();
            target = fromNative(current);
            return std::nullopt;
        }
        if (!S_ISLNK(info.st_mode)) {
            target = fromNative(current);
            return std::nullopt;
        }
        if (auto refused = refusalOfLink(info)) {
            target = fromNative(current);
            return refused;
        }
        QByteArray link(info.st_size > 0 ? info.st_size + 1 : 256, '\0');
        for (;;) {
            const ssize_t length = ::readlink(current.constData(), link.data(), size_t(link.size()));
            if (length < 0)
                return lastError();
            if (length < link.size()) {
                link.truncate(length);
                break;
            }
            link.resize(link.size() * 2);
        }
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
    // A rename needs only the folder's permission, so it would replace a file the player
    // made read-only; a plain write would be refused, and so is this save.
    if (::access(name.constData(), W_OK) != 0)
        return lastError();
    return std::nullopt;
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
    return fromNative(folderBytes(native(path)));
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
        found.name = fromNative(name);
        found.path = fromNative(full);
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

} // namespace lork
