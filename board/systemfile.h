// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game's one way to the system for its files: the board file, the pictures and the
// folder claim ask the system for everything through here. Each system has one file that
// does it (systemfile_posix.cpp, systemfile_windows.cpp, and systemfile_web.cpp in a web
// browser), and the build picks the one for the system it builds for, so nothing else in
// the game knows where it runs.
//
// Paths are the game's own, relative to the working folder or absolute, with '/' between
// names; they are handed to the system exactly as the system gave them, never rebuilt from
// a decoded working folder. Whatever can fail returns a SystemError, and nothing waits for
// another program.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <optional>

namespace lork {

// What went wrong, as the game tells it, whatever the system called it.
enum class SystemFailure {
    NotFound,
    AlreadyExists,
    AccessDenied,
    NotPermitted,
    ReadOnlyDisk,
    DiskFull,
    QuotaExceeded,
    IsAFolder,
    NotAFolder,
    IsAPipe,   // a named pipe (FIFO), which would wait for a writer
    IsADevice, // a device, such as /dev/zero, which may never end
    IsASocket,
    NotARegularFile, // anything else that is no plain file
    TooManyLinks,
    InputOutput,
    NameTooLong,
    Unknown, // the system gave no code
    Other,   // a code the game has no words for
};

// A failed step: the system's own code and words, and what the game makes of them.
struct SystemError {
    // errno on Linux, GetLastError() on Windows; 0 where the game itself refused (a pipe).
    int code = 0;
    SystemFailure failure = SystemFailure::Unknown;
    // The system's own words for the code, in the language of the player's locale; empty
    // where the game itself refused.
    QString systemText = {};

    // The reason for the player, in Russian, without a full stop: the game's words, and
    // the system's own in brackets after them.
    QString reason() const;
};

// The failure that the system's code stands for (errno here).
SystemError systemError(int code);

// The reason for a failed system call, chosen by the system's code: "на диске нет места
// (No space left on device)".
QString describeSystemError(int code);

// An open file, closed when it goes. The system's handle inside is of no use outside
// this layer.
class SystemFile
{
public:
    SystemFile() = default;
    ~SystemFile();
    SystemFile(SystemFile &&other) noexcept;
    SystemFile &operator=(SystemFile &&other) noexcept;
    SystemFile(const SystemFile &) = delete;
    SystemFile &operator=(const SystemFile &) = delete;

    // Opens a file to read. Anything but a regular file (a folder, a pipe, a device, a
    // socket) is refused at once, and the open never waits for another program.
    [[nodiscard]] static std::optional<SystemError> openForReading(const QString &path,
                                                                   SystemFile &file);

    // Makes a new file at path to write, failing with AlreadyExists when anything at all
    // is there already (a link included). It gets the permissions of the file at model
    // when there is one, and is readable by all otherwise.
    [[nodiscard]] static std::optional<SystemError>
    createNew(const QString &path, const QString &model, SystemFile &file);

    // Opens the file at path to read and write, made if missing, and locks it for this
    // process without waiting: the lock lasts until the file is closed or the process
    // ends, however it ends. When another running process holds the lock, heldElsewhere
    // is set and an error is returned. A link or anything else that is no regular file at
    // path is refused.
    [[nodiscard]] static std::optional<SystemError>
    openLocked(const QString &path, SystemFile &file, bool &heldElsewhere);

    bool isOpen() const { return m_handle != kNoHandle; }

    // Reads from where the last read ended, until max bytes or the end of the file.
    [[nodiscard]] std::optional<SystemError> readUpTo(qint64 max, QByteArray &bytes);
    // Writes every byte, or says why not.
    [[nodiscard]] std::optional<SystemError> writeAll(const QByteArray &bytes);
    // Empties the file and writes bytes from its start.
    [[nodiscard]] std::optional<SystemError> rewrite(const QByteArray &bytes);
    // Returns once what was written is on the disk itself.
    [[nodiscard]] std::optional<SystemError> flushToDisk();
    // Closes the file; the close may be the first to tell of a failed write.
    std::optional<SystemError> close();

private:
    // A file descriptor or a HANDLE, whichever the system has.
    static constexpr std::intptr_t kNoHandle = -1;
    std::intptr_t m_handle = kNoHandle;
};

// Where a save of path must go: path itself when it is no link, or, when it is, the file
// the link points to, followed through every further link. The target may be missing (a
// link to a file not made yet, or no file at all).
[[nodiscard]] std::optional<SystemError> resolveLinks(const QString &path, QString &target);

// Whether a save may replace what is at target: anything there that is not a regular file
// (a folder, a pipe, a device) is refused, and so is a file the player may not write, as a
// plain write would be. regularFile says whether a regular file is there, refused or not.
[[nodiscard]] std::optional<SystemError> checkReplaceable(const QString &target,
                                                          bool &regularFile);

// Puts the file at from in place of target in one step: whoever looks finds either the
// old file or the new one at target, never none.
[[nodiscard]] std::optional<SystemError> replaceFile(const QString &from, const QString &target);

// Makes the names in the folder that holds path (a replace there) last through a power cut.
std::optional<SystemError> syncFolderOf(const QString &path);

std::optional<SystemError> removeFile(const QString &path);

// Whether a folder is at path (a link to a folder counts).
bool isFolder(const QString &path);

// The folder that holds path, as a path ("pict" for "pict/code.dat", "." for "code.dat").
QString folderOf(const QString &path);
// The last name of path ("code.dat" for "pict/code.dat").
QString fileNameOf(const QString &path);

// One name in a folder, as entriesBeside() finds it.
struct FolderEntry {
    QString name;
    QString path; // the folder's path and the name
    bool regularFile = false; // a plain file itself; a link is not one, whatever it points to
    qint64 size = 0;
};

// The names in the folder that holds path that begin with prefix. A folder that cannot be
// read gives none.
QList<FolderEntry> entriesBeside(const QString &path, const QString &prefix);

// A path as the player reads it in a message: with its whole folder from the root, in the
// system's own form. Bytes that are no text, and control characters, are written \xNN.
QString displayPath(const QString &path);

// From now on, when the system asks the program to end (SIGTERM, SIGHUP or SIGINT here:
// a log-out, a closed terminal, Ctrl+C), the application quits through its event loop as a
// closed window would make it, so that everything is put away on the way out. Needs the
// application object.
void quitOnEndRequests();

} // namespace lork
