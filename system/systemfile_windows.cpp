// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game's files on Windows.
//
// Windows names files in UTF-16, which QString holds as it is, so a path goes to the
// system with its separators turned into backslashes and nothing else changed. Every file
// is opened in binary mode (the system's own calls know no other), so the board file holds
// exactly the bytes the game wrote, CR LF and all.
#include "systemfile_p.h"

#include <QDir>

#include <algorithm>
#include <utility>

#include <windows.h>

namespace lork {

namespace {

std::wstring native(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

std::optional<SystemError> lastError()
{
    return systemError(int(GetLastError()));
}

// The game's own refusal, where the system has no code that says it.
SystemError refusal(SystemFailure failure)
{
    SystemError error;
    error.failure = failure;
    return error;
}

HANDLE handleOf(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

// Refuses what an open handle shows is no plain file: a console or printer port, a pipe,
// a folder, a link.
std::optional<SystemError> refusalOf(HANDLE handle)
{
    switch (GetFileType(handle)) {
    case FILE_TYPE_DISK: break;
    case FILE_TYPE_CHAR: return refusal(SystemFailure::IsADevice);
    case FILE_TYPE_PIPE: return refusal(SystemFailure::IsAPipe);
    default: return refusal(SystemFailure::NotARegularFile);
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info))
        return lastError();
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return refusal(SystemFailure::IsAFolder);
    if (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))
        return refusal(SystemFailure::NotARegularFile);
    return std::nullopt;
}

// The slash before a path's last name, or -1; "C:/" keeps its slash as the root's.
qsizetype lastSlash(const QString &path)
{
    return path.lastIndexOf(u'/');
}

// Nothing there is no failure where the caller goes on to make it.
std::optional<SystemError> unlessNotFound(DWORD code)
{
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
        return std::nullopt;
    return systemError(int(code));
}

// Not named in this mingw-w64's headers.
constexpr DWORD kDiskQuotaExceeded = 1295;

// How long a save waits for a file that another program holds, and how often it looks.
constexpr ULONGLONG kBusyRetryMs = 1500;
constexpr DWORD kBusyRetryStepMs = 50;

} // namespace

SystemError systemError(int code)
{
    SystemError error;
    error.code = code;
    if (code == 0)
        return error;
    // The system's words in the player's language; they end in a full stop and a line end.
    wchar_t *words = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                            | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, DWORD(code), 0, reinterpret_cast<LPWSTR>(&words),
                                        0, nullptr);
    if (length > 0 && words) {
        error.systemText = QString::fromWCharArray(words, int(length)).trimmed();
        if (error.systemText.endsWith(u'.'))
            error.systemText.chop(1);
    }
    if (words)
        LocalFree(words);
    if (error.systemText.isEmpty())
        error.systemText = QStringLiteral("код %1").arg(code);
    switch (DWORD(code)) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
        error.failure = SystemFailure::NotFound;
        break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        error.failure = SystemFailure::AlreadyExists;
        break;
    case ERROR_ACCESS_DENIED:
    case ERROR_NETWORK_ACCESS_DENIED:
        error.failure = SystemFailure::AccessDenied;
        break;
    case ERROR_PRIVILEGE_NOT_HELD: error.failure = SystemFailure::NotPermitted; break;
    case ERROR_WRITE_PROTECT: error.failure = SystemFailure::ReadOnlyDisk; break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        error.failure = SystemFailure::DiskFull;
        break;
    case kDiskQuotaExceeded: error.failure = SystemFailure::QuotaExceeded; break;
    case ERROR_DIRECTORY: error.failure = SystemFailure::NotAFolder; break;
    case ERROR_CANT_RESOLVE_FILENAME: error.failure = SystemFailure::TooManyLinks; break;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
        error.failure = SystemFailure::InputOutput;
        break;
    case ERROR_FILENAME_EXCED_RANGE: error.failure = SystemFailure::NameTooLong; break;
    case ERROR_SHARING_VIOLATION: error.failure = SystemFailure::Busy; break;
    default: error.failure = SystemFailure::Other; break;
    }
    return error;
}

std::optional<SystemError> SystemFile::openForReading(const QString &path, SystemFile &file)
{
    file.close();
    // A folder cannot be opened as a file at all (the system says only "access denied"),
    // so it is told apart first.
    const DWORD attributes = GetFileAttributesW(native(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return refusal(SystemFailure::IsAFolder);
    // Others may go on reading, writing or replacing the file while the game reads it.
    const HANDLE handle = CreateFileW(native(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return lastError();
    file.m_handle = reinterpret_cast<std::intptr_t>(handle);
    if (auto refused = refusalOf(handle)) {
        file.close();
        return refused;
    }
    return std::nullopt;
}

std::optional<SystemError> SystemFile::createNew(const QString &path, const QString &model,
                                                 SystemFile &file)
{
    // A new file takes its permissions from its folder, as every file there does, and the
    // replace keeps the folder's too; Windows has no owner and group to keep as Linux has,
    // so the model has nothing to hand on here.
    Q_UNUSED(model);
    file.close();
    // Shared for reading only: nobody writes into a save in the making.
    const HANDLE handle = CreateFileW(native(path).c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return lastError();
    file.m_handle = reinterpret_cast<std::intptr_t>(handle);
    return std::nullopt;
}

std::optional<SystemError> SystemFile::openAndLock(const QString &path, SystemFile &file,
                                                   bool &heldElsewhere)
{
    // A link is opened as itself, and refused below.
    const HANDLE handle = CreateFileW(native(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return lastError();
    file.m_handle = reinterpret_cast<std::intptr_t>(handle);
    if (auto refused = refusalOf(handle)) {
        const DWORD attributes = GetFileAttributesW(native(path).c_str());
        file.close();
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            return refusal(SystemFailure::IsALink);
        return refused;
    }
    // Windows locks byte ranges, and a locked range cannot be read through any other
    // handle: the lock is on one byte far past anything the file holds, so that anyone may
    // still read who holds the claim. The system lets it go when the handle is closed or
    // the process ends, however it ends.
    OVERLAPPED place = {};
    place.Offset = 0;
    place.OffsetHigh = 0x7fffffff;
    if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &place)) {
        const DWORD code = GetLastError();
        heldElsewhere = code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING;
        file.close();
        return systemError(int(code));
    }
    // A holder removes its file while it still holds the lock, and Windows keeps a
    // removed file until its last handle is closed: a lock on such a file is no claim, and
    // the name no longer leads to it.
    FILE_STANDARD_INFO standard;
    if (GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard)
        && standard.DeletePending) {
        file.close();
        heldElsewhere = true;
        return systemError(ERROR_LOCK_VIOLATION);
    }
    // A write into a file with other names (hard links) would change what they hold too.
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info)) {
        const auto error = lastError();
        file.close();
        return error;
    }
    if (info.nNumberOfLinks > 1) {
        file.close();
        return refusal(SystemFailure::HasOtherNames);
    }
    return std::nullopt;
}

bool SystemFile::isStillAt(const QString &path) const
{
    if (!isOpen())
        return false;
    // The file the name leads to now, opened for its identity alone.
    const HANDLE named = CreateFileW(native(path).c_str(), FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING,
                                     FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                     nullptr);
    if (named == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION there;
    BY_HANDLE_FILE_INFORMATION mine;
    const bool known = GetFileInformationByHandle(named, &there)
        && GetFileInformationByHandle(handleOf(m_handle), &mine);
    CloseHandle(named);
    // A file removed while this handle holds it stays until the handle is closed, but the
    // name no longer leads to it.
    FILE_STANDARD_INFO standard;
    if (GetFileInformationByHandleEx(handleOf(m_handle), FileStandardInfo, &standard,
                                     sizeof standard)
        && standard.DeletePending)
        return false;
    return known && there.dwVolumeSerialNumber == mine.dwVolumeSerialNumber
        && there.nFileIndexHigh == mine.nFileIndexHigh && there.nFileIndexLow == mine.nFileIndexLow;
}

std::optional<SystemError> SystemFile::removeIfStillAt(const QString &path) const
{
    if (!isStillAt(path))
        return std::nullopt;
    if (!DeleteFileW(native(path).c_str()))
        return lastError();
    return std::nullopt;
}

namespace detail {

std::optional<SystemError> readOnce(std::intptr_t handle, char *to, qint64 max, qint64 &got)
{
    DWORD part = 0;
    if (!ReadFile(handleOf(handle), to, DWORD(std::min<qint64>(max, 1 << 20)), &part, nullptr))
        return lastError();
    got = part;
    return std::nullopt;
}

std::optional<SystemError> writeOnce(std::intptr_t handle, const char *from, qint64 size,
                                     qint64 &written)
{
    DWORD part = 0;
    if (!WriteFile(handleOf(handle), from, DWORD(std::min<qint64>(size, 1 << 20)), &part, nullptr))
        return lastError();
    if (part == 0)
        return systemError(ERROR_WRITE_FAULT);
    written = part;
    return std::nullopt;
}

} // namespace detail

std::optional<SystemError> SystemFile::rewrite(const QByteArray &bytes)
{
    LARGE_INTEGER start = {};
    if (!SetFilePointerEx(handleOf(m_handle), start, nullptr, FILE_BEGIN)
        || !SetEndOfFile(handleOf(m_handle)))
        return lastError();
    return writeAll(bytes);
}

std::optional<SystemError> SystemFile::flushToDisk()
{
    if (!FlushFileBuffers(handleOf(m_handle)))
        return lastError();
    return std::nullopt;
}

std::optional<SystemError> SystemFile::close()
{
    if (m_handle == kNoHandle)
        return std::nullopt;
    if (!CloseHandle(handleOf(std::exchange(m_handle, kNoHandle))))
        return lastError();
    return std::nullopt;
}

std::optional<SystemError> resolveLinks(const QString &path, QString &target)
{
    target = path;
    const DWORD attributes = GetFileAttributesW(native(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        return unlessNotFound(code);
    }
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return std::nullopt;
    // A link (rare on Windows, where making one needs a privilege): the system follows it
    // to the end and names the file it reaches. A link to nothing is replaced itself.
    const HANDLE handle = CreateFileW(native(path).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        return unlessNotFound(code);
    }
    std::wstring final(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(handle, final.data(), DWORD(final.size()), 0);
    if (length >= final.size()) {
        final.resize(length + 1);
        length = GetFinalPathNameByHandleW(handle, final.data(), DWORD(final.size()), 0);
    }
    const DWORD code = GetLastError();
    CloseHandle(handle);
    if (length == 0 || length >= final.size())
        return systemError(int(code));
    final.resize(length);
    // The system names it in its long form, \\?\C:\... or \\?\UNC\server\...
    QString named = QString::fromStdWString(final);
    if (named.startsWith(QLatin1String("\\\\?\\UNC\\")))
        named = QLatin1String("\\\\") + named.mid(8);
    else if (named.startsWith(QLatin1String("\\\\?\\")))
        named = named.mid(4);
    target = QDir::fromNativeSeparators(named);
    return std::nullopt;
}

std::optional<SystemError> checkOwnFile(const QString &)
{
    // Making a link on Windows takes a privilege that a player seldom has, and the files
    // beside a board are the player's folder's: nothing here asks who made them.
    return std::nullopt;
}

std::optional<SystemError> checkReplaceable(const QString &target, bool &regularFile)
{
    regularFile = false;
    const DWORD attributes = GetFileAttributesW(native(target).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        return unlessNotFound(code);
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return refusal(SystemFailure::IsAFolder);
    if (attributes & FILE_ATTRIBUTE_DEVICE)
        return refusal(SystemFailure::IsADevice);
    regularFile = true;
    // The replace would go through for a file the player made read-only, which a plain
    // write would not; so the save is refused as the write would be.
    if (attributes & FILE_ATTRIBUTE_READONLY)
        return systemError(ERROR_ACCESS_DENIED);
    // And for a file the player's rights let no one write.
    const HANDLE handle = CreateFileW(native(target).c_str(), FILE_WRITE_DATA,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_ACCESS_DENIED)
            return systemError(int(code));
        return std::nullopt;
    }
    if (auto refused = refusalOf(handle)) {
        regularFile = false;
        CloseHandle(handle);
        return refused;
    }
    CloseHandle(handle);
    return std::nullopt;
}

std::optional<SystemError> replaceFile(const QString &from, const QString &target)
{
    // One step, as rename() is on Linux: the old file is there until the new one is.
    // Write-through returns only once the move is on the disk.
    // A sync client, a backup or a virus scanner may hold the board for a moment without
    // letting it be replaced; Windows then says the file is in use, or only that access is
    // denied, though the player may write the file (checkReplaceable() saw to that, and
    // refused a read-only one). So the replace is tried again for a while before the game
    // gives up on this turn and says that the file is busy.
    const std::wstring source = native(from);
    const std::wstring destination = native(target);
    const ULONGLONG deadline = GetTickCount64() + kBusyRetryMs;
    for (;;) {
        if (MoveFileExW(source.c_str(), destination.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return std::nullopt;
        const DWORD code = GetLastError();
        if (code != ERROR_SHARING_VIOLATION && code != ERROR_ACCESS_DENIED)
            return systemError(int(code));
        const DWORD attributes = GetFileAttributesW(destination.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES
            || (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
            return systemError(int(code));
        if (GetTickCount64() >= deadline) {
            SystemError busy = systemError(int(code));
            busy.failure = SystemFailure::Busy;
            return busy;
        }
        Sleep(kBusyRetryStepMs);
    }
}

std::optional<SystemError> syncFolderOf(const QString &path)
{
    // Windows has no way to flush a folder; the replace above was written through.
    Q_UNUSED(path);
    return std::nullopt;
}

std::optional<SystemError> removeFile(const QString &path)
{
    if (!DeleteFileW(native(path).c_str()))
        return lastError();
    return std::nullopt;
}

bool isFolder(const QString &path)
{
    const DWORD attributes = GetFileAttributesW(native(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

QString folderOf(const QString &path)
{
    const QString portable = QDir::fromNativeSeparators(path);
    const qsizetype slash = lastSlash(portable);
    if (slash < 0)
        return portable.size() == 2 && portable.endsWith(u':') ? portable : QStringLiteral(".");
    if (slash == 0)
        return QStringLiteral("/");
    // The folder of "C:/code.dat" is the root "C:/"; "C:" alone would be the working
    // folder on C:.
    if (slash == 2 && portable[1] == u':')
        return portable.left(3);
    return portable.left(slash);
}

QString fileNameOf(const QString &path)
{
    const QString portable = QDir::fromNativeSeparators(path);
    return portable.mid(lastSlash(portable) + 1);
}

QList<FolderEntry> entriesBeside(const QString &path, const QString &prefix)
{
    QList<FolderEntry> entries;
    const QString folder = folderOf(path);
    const QString joined = folder.endsWith(u'/') ? folder : folder + u'/';
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileExW(native(joined + u'*').c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return entries;
    do {
        // Matched here rather than by the system, whose patterns also match the short
        // 8.3 names.
        const QString name = QString::fromWCharArray(found.cFileName);
        if (!name.startsWith(prefix))
            continue;
        FolderEntry entry;
        entry.name = name;
        entry.path = joined + name;
        entry.regularFile = !(found.dwFileAttributes
                              & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT
                                 | FILE_ATTRIBUTE_DEVICE));
        entry.size = (qint64(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
        entries.append(entry);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return entries;
}

QString folderBarring(const QString &)
{
    // Windows lets everyone through a folder they may not open ("bypass traverse checking"
    // is every user's right), so no folder on the way bars a file below it.
    return QString();
}

bool mayWriteInFolder(const QString &folder)
{
    // The folder opened with the right to add a file in it, which its access list grants
    // or refuses.
    const HANDLE handle = CreateFileW(native(folder).c_str(), FILE_ADD_FILE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return GetLastError() != ERROR_ACCESS_DENIED;
    CloseHandle(handle);
    return true;
}

QString ownFolderAdvice()
{
    return QStringLiteral("Поставьте игру программой установки: она ставит игру только для "
                          "вас, в вашу папку. Или скопируйте папку игры в свою папку, например "
                          "в «Документы», и запускайте игру оттуда.");
}

void rememberWorkingFolder()
{
    // Windows keeps a folder from being removed while a program works in it, so the
    // system can always tell the working folder.
}

QString displayPath(const QString &path)
{
    // The whole path from its drive, with backslashes, as Explorer shows it.
    const std::wstring name = native(path);
    QString text = QDir::toNativeSeparators(path);
    const DWORD length = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (length > 0) {
        std::wstring full(length, L'\0');
        const DWORD written = GetFullPathNameW(name.c_str(), length, full.data(), nullptr);
        if (written > 0 && written < length) {
            full.resize(written);
            text = QString::fromStdWString(full);
        }
    }
    return displayText(text);
}

} // namespace lork
