// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game's one way to the system for its files: the board file, the pictures and the
// folder claim ask the system for everything through here. What every system does alike
// is in systemfile.cpp, and each system has its own file for the calls that differ
// (systemfile_linux.cpp, systemfile_web.cpp in a web browser, and systemfile_windows.cpp;
// the first two share systemfile_posix.cpp, as both have a POSIX C library); the build
// picks the ones for the system it builds for, so nothing else in the game knows where it
// runs.
//
// Paths are the game's own, relative to the working folder or absolute, with '/' between
// names; they are handed to the system exactly as the system gave them, never rebuilt from
// a decoded working folder. Whatever can fail returns a SystemError, and nothing waits for
// another program longer than a moment.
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
    IsALink,         // a symbolic link where the game wants the file itself
    HasOtherNames,   // a file with hard links, which a write would change under every name
    // A symbolic link made by another user (named in subject), which the game does not
    // follow: it could lead a save onto any file of the player's.
    LinkOfAnother,
    // A file of another user's (named in subject), beside which the game makes no file.
    FileOfAnother,
    // A save would take the board file from the group or owner named in subject, who
    // could then no longer use it as before.
    GroupNotKept,
    OwnerNotKept,
    TooManyLinks,
    InputOutput,
    NameTooLong,
    Busy, // held by another program that lets no one replace it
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
    // The group or user the failure is about, where the words name one.
    QString subject = {};

    // The reason for the player, in Russian, without a full stop: the game's words, and
    // the system's own in brackets after them.
    QString reason() const;
};

// The failure that the system's code stands for (errno here).
SystemError systemError(int code);

// The reason for a failed system call, chosen by the system's code: "на диске нет места
// (No space left on device)".
QString describeSystemError(int code);

// What a failed step wanted of a file: to read it, or to make or replace it in its folder.
enum class FileUse { Reading, Writing };

// The reason for a failed step on the file at path, naming the folder where the folder and
// not the file is at fault: one that is missing, one on the way that the player may not
// enter, or, for a write, the file's own folder when the player may not make files in it.
QString reasonAt(const SystemError &error, const QString &path, FileUse use);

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
    // is there already (a link included). Where a file is at model, the new one gets its
    // permissions and its group, and its owner too when the game runs as root, so that
    // everyone who could use the old file can use the new one; where that cannot be, the
    // new file is removed again and the error says whose access would be lost. Without a
    // model it is made as any new file is (0666 less the umask on Linux).
    [[nodiscard]] static std::optional<SystemError>
    createNew(const QString &path, const QString &model, SystemFile &file);

    // Opens the file at path to read and write, made if missing, and locks it for this
    // process without waiting: the lock lasts until the file is closed or the process
    // ends, however it ends. When another running process holds the lock, heldElsewhere
    // is set and an error is returned. A link or anything else that is no regular file at
    // path is refused, and so is a file with other names (hard links), which a write
    // would change under them all. A file that may be read but not written (another
    // user's, in a shared folder) is locked all the same and only read.
    [[nodiscard]] static std::optional<SystemError>
    openLocked(const QString &path, SystemFile &file, bool &heldElsewhere);

    bool isOpen() const { return m_handle != kNoHandle; }

    // Whether the name path still leads to this open file: not once someone has removed
    // it, nor once another file has been made or put in its place.
    bool isStillAt(const QString &path) const;

    // Removes the name path, but only while it still leads to this open file: once the
    // file has been removed by someone else and another made in its place, that one stays.
    std::optional<SystemError> removeIfStillAt(const QString &path) const;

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
    // The system's own part of openLocked(), which has closed file and cleared
    // heldElsewhere before.
    [[nodiscard]] static std::optional<SystemError>
    openAndLock(const QString &path, SystemFile &file, bool &heldElsewhere);

    // A file descriptor or a HANDLE, whichever the system has.
    static constexpr std::intptr_t kNoHandle = -1;
    std::intptr_t m_handle = kNoHandle;
};

// Where a save of path must go: path itself when it is no link, or, when it is, the file
// the link points to, followed through every further link. The target may be missing (a
// link to a file not made yet, or no file at all). Only the player's own links are
// followed (root's, when the game runs as root), as the system itself follows links in a
// folder open to all: a link made by another user is refused as LinkOfAnother, with its
// owner in subject, and target is then that link.
[[nodiscard]] std::optional<SystemError> resolveLinks(const QString &path, QString &target);

// Whether what stands at path (a link not followed) is the player's own, or nothing at
// all: a file of another user's is refused as FileOfAnother, with its owner in subject.
[[nodiscard]] std::optional<SystemError> checkOwnFile(const QString &path);

// Whether a save may replace what is at target: anything there that is not a regular file
// (a folder, a pipe, a device) is refused, and so is a file the player may not write, as a
// plain write would be. regularFile says whether a regular file is there, refused or not.
[[nodiscard]] std::optional<SystemError> checkReplaceable(const QString &target,
                                                          bool &regularFile);

// Puts the file at from in place of target in one step: whoever looks finds either the
// old file or the new one at target, never none. Where another program holds target and
// lets no one replace it for the moment (Windows), it is tried again for a second or two,
// and then refused as Busy with nothing changed.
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

// The first folder on the way to path that the player may not enter, so that nothing
// below it can be reached; empty where every folder on the way lets the player through.
QString folderBarring(const QString &path);

// Whether the player may make and replace files in folder.
bool mayWriteInFolder(const QString &folder);

// What a player can do who may not write in the game's folder, in Russian, as whole
// sentences: where to put a copy of the game of one's own on this system.
QString ownFolderAdvice();

// A path as the player reads it in a message: with its whole folder from the root, in the
// system's own form. Bytes that are no text are written \xNN, and characters that do not
// print as displayText() writes them.
QString displayPath(const QString &path);

// Remembers the working folder as it is now, so that a message can still name a file with
// its whole folder once the system cannot tell it any more (a working folder deleted while
// the game runs). The game calls it when it starts.
void rememberWorkingFolder();

// Text from outside (a file's name, a computer's name) as a message shows it: a character
// that would not show as itself, but break the message's line, reverse what follows it or
// vanish (the control, format and separator characters, among them the bidirectional
// controls), is written \x{NNNN}, its code point in hex: U+202E as \x{202E}.
QString displayText(const QString &text);

} // namespace lork
