// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The tests' system on Windows.
#include "testsystem.h"

#include <QDir>
#include <QList>

#include <cstdio>
#include <string>
#include <utility>

#include <fcntl.h>
#include <io.h>

// Winsock wants to come before windows.h.
#include <winsock2.h>
#include <afunix.h>
#include <windows.h>

namespace lork::test {

namespace {

std::wstring native(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

// A code with the system's words for it, where it has any.
QString codeText(int code)
{
    const QString words = systemWords(code);
    if (words.isEmpty())
        return QStringLiteral("error %1").arg(code);
    return QStringLiteral("%1 (%2)").arg(words).arg(code);
}

QString lastErrorText()
{
    return codeText(int(GetLastError()));
}

// Winsock is started once for the whole test program, and never stopped.
bool startWinsock()
{
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

QString lastSocketErrorText()
{
    return codeText(WSAGetLastError());
}

// The test's own share of a Ctrl+C that it sends to a copy of the game: it goes to every
// program on the console, this one included while it is there.
BOOL WINAPI ignoreInterrupt(DWORD event)
{
    return event == CTRL_C_EVENT;
}

} // namespace

QString whyNoMounts()
{
    return QStringLiteral("Windows has no tmpfs or bind mount to make a full disk or a read-only "
                          "folder from");
}

QString whyNoReadOnlyFolders()
{
    return QStringLiteral("Windows takes a folder's read-only mark as a hint for Explorer, and "
                          "still lets files be made and replaced in it");
}

bool isSuperUser()
{
    return false;
}

QStringList asNobody(QString &why)
{
    why = QStringLiteral("Windows has no user nobody to become");
    return {};
}

QStringList asUser(unsigned, unsigned, const QList<unsigned> &, QString &why)
{
    why = QStringLiteral("a test on Windows cannot become another user");
    return {};
}

QString giveTo(const QString &, unsigned, unsigned)
{
    return QStringLiteral("Windows has no owner and group by number to give a file to");
}

QString makeHardLink(const QString &target, const QString &link)
{
    if (!CreateHardLinkW(native(link).c_str(), native(target).c_str(), nullptr))
        return QStringLiteral("CreateHardLinkW failed: %1").arg(lastErrorText());
    return QString();
}

// A new file takes its permissions from its folder.
FileCreationMask::FileCreationMask(int)
    : m_failure(QStringLiteral("Windows has no umask: a new file takes its folder's permissions"))
{
}

FileCreationMask::~FileCreationMask() = default;

QString whyNoLinks()
{
    // Tried once, on a link of the test's own that leads nowhere.
    static const QString why = [] {
        const QString link = QDir::tempPath() + QStringLiteral("/lork-link-%1").arg(GetCurrentProcessId());
        const QString failure = makeLink(QStringLiteral("nowhere.dat"), link);
        DeleteFileW(native(link).c_str());
        return failure;
    }();
    return why;
}

QString makeLink(const QString &target, const QString &link)
{
    // Without the privilege to make links, Windows makes one in its developer mode only.
    if (!CreateSymbolicLinkW(native(link).c_str(), native(target).c_str(),
                             SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
        return QStringLiteral("CreateSymbolicLinkW failed: %1").arg(lastErrorText());
    const DWORD attributes = GetFileAttributesW(native(link).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return QStringLiteral("CreateSymbolicLinkW reports a link made, yet none is there (wine "
                              "8 makes none)");
    return QString();
}

QString whyNoRemovedWorkingFolder()
{
    return QStringLiteral("Windows keeps a folder from being removed while a program works in it");
}

QString whyNoLocaleEncodings()
{
    return QStringLiteral("Windows gives its words for an error in UTF-16 (FormatMessageW), "
                          "whatever the locale");
}

QString whyNotInAName(const QString &name)
{
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || QStringLiteral("<>:\"/\\|?*").contains(c))
            return QStringLiteral("Windows allows no control character below U+0020, and none "
                                  "of <>:\"/\\|?*, in a file's name");
    }
    return QString();
}

QString whyNoPermissionBits()
{
    return QStringLiteral("Windows keeps who may read and write a file in its access list, which "
                          "a new file takes from its folder; Qt shows only the read-only mark as "
                          "its permissions");
}

EntryType typeAt(const QString &path)
{
    const std::wstring name = native(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return EntryType::Missing;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // The kind of a reparse point is its tag, which a search shows without following it.
        WIN32_FIND_DATAW found;
        const HANDLE search = FindFirstFileW(name.c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            return EntryType::Other;
        FindClose(search);
        if (found.dwReserved0 == IO_REPARSE_TAG_SYMLINK)
            return EntryType::Link;
        if (found.dwReserved0 == IO_REPARSE_TAG_AF_UNIX)
            return EntryType::Socket;
        return EntryType::Other;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return EntryType::Folder;
    // A device such as NUL has the attributes of a plain file; its handle tells it apart.
    const HANDLE handle = CreateFileW(name.c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return EntryType::Other;
    const DWORD type = GetFileType(handle);
    CloseHandle(handle);
    switch (type) {
    case FILE_TYPE_DISK: return EntryType::RegularFile;
    case FILE_TYPE_CHAR: return EntryType::Device;
    case FILE_TYPE_PIPE: return EntryType::Pipe;
    default: return EntryType::Other;
    }
}

QString SpecialFile::whyNot(Kind kind)
{
    if (kind == Kind::Pipe)
        return QStringLiteral("a named pipe on Windows lives in \\\\.\\pipe\\, never among a "
                              "folder's files, so none can stand where the game looks for one");
    if (!startWinsock())
        return QStringLiteral("Winsock did not start: %1").arg(lastSocketErrorText());
    const SOCKET probe = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (probe == INVALID_SOCKET && WSAGetLastError() == WSAEAFNOSUPPORT)
        return QStringLiteral("this system has no Unix-domain sockets: socket(AF_UNIX) fails with "
                              "WSAEAFNOSUPPORT (wine 8 has none)");
    if (probe == INVALID_SOCKET)
        return QStringLiteral("socket(AF_UNIX) failed: %1").arg(lastSocketErrorText());
    ::closesocket(probe);
    return QString();
}

SpecialFile::SpecialFile(Kind kind, const QString &path)
{
    m_failure = whyNot(kind);
    if (!m_failure.isEmpty())
        return;
    const SOCKET socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (socket == INVALID_SOCKET) {
        m_failure = QStringLiteral("socket() failed: %1").arg(lastSocketErrorText());
        return;
    }
    const QByteArray name = QDir::toNativeSeparators(path).toLocal8Bit();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (name.size() >= qsizetype(sizeof address.sun_path)) {
        ::closesocket(socket);
        m_failure = QStringLiteral("the path is too long for a socket: %1").arg(path);
        return;
    }
    memcpy(address.sun_path, name.constData(), size_t(name.size()));
    if (::bind(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        m_failure = QStringLiteral("bind() failed: %1").arg(lastSocketErrorText());
        ::closesocket(socket);
        return;
    }
    m_socket = std::intptr_t(socket);
}

QString HeldFile::whyNot()
{
    return QString();
}

HeldFile::HeldFile(const QString &path)
{
    // Shared for reading and writing, not for deleting: a replace of it is refused.
    const HANDLE handle = CreateFileW(native(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        m_failure = QStringLiteral("CreateFileW failed: %1").arg(lastErrorText());
    else
        m_handle = reinterpret_cast<std::intptr_t>(handle);
}

HeldFile::~HeldFile()
{
    release();
}

void HeldFile::release()
{
    const auto handle = std::exchange(m_handle, std::intptr_t(-1));
    if (handle != -1)
        CloseHandle(reinterpret_cast<HANDLE>(handle));
}

SpecialFile::~SpecialFile()
{
    if (m_socket != -1)
        ::closesocket(SOCKET(m_socket));
}

bool killAtOnce(QProcess &process)
{
    // TerminateProcess: the process ends where it stands, as with SIGKILL.
    process.kill();
    return true;
}

QString whyCannotAskToEnd(EndRequest request)
{
    switch (request) {
    case EndRequest::LogOut: break;
    case EndRequest::TerminalClosed:
        return QStringLiteral("Windows tells a program that its console went (CTRL_CLOSE_EVENT) "
                              "only when the console window itself is closed, which no program "
                              "can ask for");
    case EndRequest::Interrupt: break;
    }
    return QString();
}

namespace {

// The top-level windows of a process, shown or not.
QList<HWND> windowsOf(DWORD processId)
{
    struct Search {
        DWORD processId;
        QList<HWND> found;
    } search{processId, {}};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto *search = reinterpret_cast<Search *>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == search->processId)
                search->found.append(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A log-out as Windows makes it: every top-level window of the program is asked whether
// the session may end and then told that it ends, and once they have all answered the
// program is ended where it stands, whatever it was doing.
bool endSession(QProcess &process)
{
    const DWORD processId = DWORD(process.processId());
    const QList<HWND> windows = windowsOf(processId);
    if (windows.isEmpty())
        return false;
    for (const HWND window : windows) {
        DWORD_PTR mayEnd = 0;
        if (!SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF,
                                 SMTO_ABORTIFHUNG, 5000, &mayEnd)
            || !mayEnd)
            return false;
    }
    // A window whose thread ends while it answers answers so too.
    for (const HWND window : windows)
        SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG,
                            20000, nullptr);
    // Ended with the code a program gives when all is well, so that what is checked
    // afterwards is what the program left behind.
    if (const HANDLE handle = OpenProcess(PROCESS_TERMINATE, FALSE, processId)) {
        TerminateProcess(handle, 0);
        CloseHandle(handle);
    }
    return true;
}

} // namespace

bool askToEnd(QProcess &process, EndRequest request)
{
    if (request == EndRequest::LogOut)
        return endSession(process);
    if (request != EndRequest::Interrupt)
        return false;
    // Ctrl+C goes to a console, not to a program: to every program on it. A test with a
    // console window shares it with the copy; one without (under ctest) joins the copy's
    // own console for the moment it takes. The handler stays for the rest of the test
    // program, since the test's share of the event may come after the test has left.
    static const bool ignoring = SetConsoleCtrlHandler(ignoreInterrupt, TRUE);
    if (!ignoring)
        return false;
    const bool shared = GetConsoleWindow() != nullptr;
    if (!shared) {
        FreeConsole();
        if (!AttachConsole(DWORD(process.processId())))
            return false;
    }
    const bool sent = GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    if (!shared)
        FreeConsole();
    return sent;
}

QString forbidFileGrowth()
{
    return QStringLiteral("Windows has no limit on the size of the files a process writes "
                          "(RLIMIT_FSIZE), by which the test makes a save fail");
}

void allowFileGrowth() { }

void makeStandardOutputBinary()
{
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}

QString deviceFile()
{
    // NUL is Windows' one device that every program may open; it reads as empty, and the
    // game must refuse it as a device all the same.
    return QStringLiteral("NUL");
}

lork::SystemError expectedError(Failing failing)
{
    switch (failing) {
    case Failing::FolderAsFile: {
        // The system says only "access denied" of a folder opened as a file, so the game
        // looks first and refuses it itself.
        lork::SystemError refusal;
        refusal.failure = lork::SystemFailure::IsAFolder;
        return refusal;
    }
    case Failing::PathThroughFile: return lork::systemError(ERROR_PATH_NOT_FOUND);
    case Failing::MissingFile: return lork::systemError(ERROR_FILE_NOT_FOUND);
    case Failing::ReadOnlyFile: return lork::systemError(ERROR_ACCESS_DENIED);
    case Failing::LinkLoop: return lork::systemError(ERROR_CANT_RESOLVE_FILENAME);
    case Failing::FullDisk: return lork::systemError(ERROR_DISK_FULL);
    case Failing::UnnamedCode: return lork::systemError(ERROR_NETNAME_DELETED);
    }
    return {};
}

QString systemWords(int code)
{
    wchar_t words[512] = {};
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, DWORD(code), 0, words, DWORD(std::size(words)),
                                        nullptr);
    QString text = QString::fromWCharArray(words, int(length)).trimmed();
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

OddWorkingFolder::OddWorkingFolder(const QString &parent)
    : m_parent(parent)
    , m_path((parent + QStringLiteral("/Игры")).toUtf8())
{
    const std::wstring path = native(QString::fromUtf8(m_path));
    m_made = CreateDirectoryW(path.c_str(), nullptr);
    if (!m_made) {
        m_failure = QStringLiteral("CreateDirectoryW failed: %1").arg(lastErrorText());
        return;
    }
    m_back = QDir::currentPath().toUtf8();
    m_entered = SetCurrentDirectoryW(path.c_str());
    if (!m_entered)
        m_failure = QStringLiteral("SetCurrentDirectoryW failed: %1").arg(lastErrorText());
}

OddWorkingFolder::~OddWorkingFolder()
{
    // A working folder cannot be removed: the old one comes back first.
    if (m_entered)
        SetCurrentDirectoryW(native(QString::fromUtf8(m_back)).c_str());
    if (m_made)
        QDir(QString::fromUtf8(m_path)).removeRecursively();
}

QString OddWorkingFolder::shown(const QString &relative) const
{
    return QDir::toNativeSeparators(m_parent + QStringLiteral("/Игры/") + relative);
}

} // namespace lork::test
