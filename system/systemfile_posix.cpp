// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game's files on Linux and other POSIX systems.
//
// A file name here is bytes, and nothing makes them UTF-8: a folder unpacked from a
// Windows archive may be named in CP1251. So a path the game hands in is turned into the
// very bytes it came from, and a name the system gives back (a link's target, the working
// folder) keeps every byte: a byte that is no part of UTF-8 text travels as one of the
// code points U+DC80 to U+DCFF, which no text holds alone, and becomes that byte again on
// its way back to the system.
#include "systemfile.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <langinfo.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lork {

namespace {

constexpr char16_t kEscapedByte = 0xdc00;

bool isEscapedByte(QChar c)
{
    return c.unicode() >= kEscapedByte + 0x80 && c.unicode() <= kEscapedByte + 0xff;
}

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

// Decodes UTF-8 and hands each byte that is no part of it to escape.
template<typename Escape>
QString decoded(const QByteArray &bytes, Escape escape)
{
    QString text;
    text.reserve(bytes.size());
    const qsizetype size = bytes.size();
    for (qsizetype k = 0; k < size;) {
        const auto lead = static_cast<unsigned char>(bytes[k]);
        int length = 0;
        char32_t code = 0;
        char32_t least = 0;
        if (lead < 0x80) {
            length = 1;
            code = lead;
        } else if ((lead & 0xe0) == 0xc0) {
            length = 2;
            code = lead & 0x1f;
            least = 0x80;
        } else if ((lead & 0xf0) == 0xe0) {
            length = 3;
            code = lead & 0x0f;
            least = 0x800;
        } else if ((lead & 0xf8) == 0xf0) {
            length = 4;
            code = lead & 0x07;
            least = 0x10000;
        }
        bool good = length > 0 && k + length <= size;
        for (int n = 1; good && n < length; ++n) {
            const auto next = static_cast<unsigned char>(bytes[k + n]);
            good = (next & 0xc0) == 0x80;
            code = (code << 6) | (next & 0x3f);
        }
        good = good && code >= least && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
        if (!good) {
            escape(text, lead);
            ++k;
            continue;
        }
        // Not by QString::fromUcs4, which would drop a U+FEFF as a byte order mark.
        text += QStringView(QChar::fromUcs4(code));
        k += length;
    }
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

// The working folder as rememberWorkingFolder() found it.
QByteArray rememberedWorkingFolder;

// The system's words for an error, in the encoding of the player's locale: Qt takes every
// 8-bit text on Linux for UTF-8, and under ru_RU.CP1251 or ru_RU.KOI8-R they are not.
QString systemWords(const char *words)
{
    QStringDecoder decoder(::nl_langinfo(CODESET));
    if (!decoder.isValid())
        return QString::fromLocal8Bit(words);
    return decoder.decode(QByteArrayView(words));
}

// Whether the player is refused what mode asks of path (X_OK, W_OK) for lack of rights; a
// path that fails for any other reason is not refused here.
bool refusedRights(const QByteArray &path, int mode)
{
    return ::faccessat(AT_FDCWD, path.constData(), mode, AT_EACCESS) != 0
        && (errno == EACCES || errno == EPERM);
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
std::optional<SystemError> keepAccess(int handle, const struct stat &old)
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
    }
    if ((made.st_mode & 0777) != (old.st_mode & 0777) && ::fchmod(handle, old.st_mode & 0777) != 0)
        return systemError(errno);
    return std::nullopt;
}

int endRequests[2] = {-1, -1};

extern "C" void requestEnd(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(endRequests[1], &byte, 1);
    errno = saved;
}

} // namespace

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
        if (auto error = keepAccess(handle, old)) {
            file.close();
            ::unlink(name.constData());
            return error;
        }
    }
    return std::nullopt;
}

std::optional<SystemError> SystemFile::openLocked(const QString &path, SystemFile &file,
                                                  bool &heldElsewhere)
{
    heldElsewhere = false;
    file.close();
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
        if (handle < 0) {
            // O_NOFOLLOW says only "too many links" of a link.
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
            if (opened.st_nlink > 1) {
                file.close();
                SystemError error;
                error.failure = SystemFailure::HasOtherNames;
                return error;
            }
            return std::nullopt;
        }
        file.close();
    }
    heldElsewhere = true;
    return systemError(EWOULDBLOCK);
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
    // Room grows with what comes, so that a generous limit costs nothing for a small file.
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

void quitOnEndRequests()
{
    auto *application = QCoreApplication::instance();
    if (!application || endRequests[0] >= 0)
        return;
    // The handler only writes a byte to a socket; the event loop reads it and quits, so
    // that nothing but a write runs inside the signal.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, endRequests) != 0)
        return;
    auto *notifier = new QSocketNotifier(endRequests[0], QSocketNotifier::Read, application);
    QObject::connect(notifier, &QSocketNotifier::activated, application, [] {
        char bytes[16];
        while (::read(endRequests[0], bytes, sizeof bytes) > 0) { }
        QCoreApplication::quit();
    });
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = requestEnd;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(signal, &action, nullptr);
}

} // namespace lork
