// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What the tests ask of the system beyond Qt, done once for each system
// (testsystem_linux.cpp, testsystem_web.cpp and testsystem_windows.cpp, the first two
// sharing testsystem_posix.cpp; tests/CMakeLists.txt picks them). Where a system cannot do
// a thing, it says why, and the test that needs it is skipped with that reason.
#pragma once

#include "systemfile.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdint>

// Qt built without processes (for the browser) has the header but no class: the
// declarations below only name it.
class QProcess;

namespace lork::test {

// Why the disk tests cannot mount a small tmpfs and a read-only folder here; empty where
// they can.
QString whyNoMounts();

// Why a test cannot make a folder read-only for the game here; empty where it can.
QString whyNoReadOnlyFolders();

// Whether the tests run as the system's superuser, who writes into any folder.
bool isSuperUser();

// The command that runs a program as the user nobody, who has none of the superuser's
// rights: the program and its arguments go after it. Empty where there is no such user or
// no way to become it, and why says why.
QStringList asNobody(QString &why);

// The command that runs a program as another user, who need not exist on this machine:
// user and group by number, with the further groups given (none where empty). Empty where
// there is no way to become another user, and why says why.
QStringList asUser(unsigned user, unsigned group, const QList<unsigned> &groups, QString &why);

// Gives the file at path to the owner and the group, by number. Returns why it failed, and
// empty where it did.
QString giveTo(const QString &path, unsigned owner, unsigned group);

// Makes a second name, link, for the file at target (a hard link). Returns why it failed,
// and empty where it made the name.
QString makeHardLink(const QString &target, const QString &link);

// From its making to its end, files made by this process take the permissions mask given
// (the umask on Linux).
class FileCreationMask
{
public:
    explicit FileCreationMask(int mask);
    ~FileCreationMask();
    FileCreationMask(const FileCreationMask &) = delete;
    FileCreationMask &operator=(const FileCreationMask &) = delete;

    // Why there is no such mask here; empty where it is set.
    QString failure() const { return m_failure; }

private:
    QString m_failure;
    int m_old = 0;
};

// Why a test cannot remove the working folder while it is in it here; empty where it can.
QString whyNoRemovedWorkingFolder();

// Why this system's words for an error do not depend on the locale's encoding here (they
// come as UTF-16 on Windows); empty where they come in it.
QString whyNoLocaleEncodings();

// Why a file's name cannot hold every character of name here; empty where it can.
QString whyNotInAName(const QString &name);

// Why a test cannot make a symbolic link to a file here (QFile::link makes a shortcut on
// Windows, which the system's own calls do not follow); empty where it can.
QString whyNoLinks();

// Makes a symbolic link at link that points to target, as the system itself follows it;
// target is taken as it is, relative to the link's folder or absolute. Returns why it
// failed, and empty where it made the link.
QString makeLink(const QString &target, const QString &link);

// Why a file here has no permission bits of its own for its owner, its group and others,
// as QFile::permissions() shows them; empty where it has them.
QString whyNoPermissionBits();

// What stands at a path, looked at without following a link.
enum class EntryType { Missing, RegularFile, Folder, Link, Pipe, Socket, Device, Other };
EntryType typeAt(const QString &path);

// A named pipe or a socket at a path, where the game looks for a file; a socket stands
// there only while it is open, until the object goes.
class SpecialFile
{
public:
    enum class Kind { Pipe, Socket };

    // Why this system cannot have one of kind among a folder's files; empty where it can.
    static QString whyNot(Kind kind);

    SpecialFile(Kind kind, const QString &path);
    ~SpecialFile();
    SpecialFile(const SpecialFile &) = delete;
    SpecialFile &operator=(const SpecialFile &) = delete;

    // Why it could not be made; empty once it stands at the path.
    QString failure() const { return m_failure; }

private:
    QString m_failure;
    std::intptr_t m_socket = -1;
};

// A file held open as a sync client, a backup or a virus scanner holds it for a moment:
// others may read and write it, but none may remove or replace it (Windows' share modes).
// Share modes belong to each open handle, so a hold in the test's own process keeps the
// game out as another program's would. It lasts until release() or until the object goes.
class HeldFile
{
public:
    // Why no file can be held so here; empty where it can.
    static QString whyNot();

    explicit HeldFile(const QString &path);
    ~HeldFile();
    HeldFile(const HeldFile &) = delete;
    HeldFile &operator=(const HeldFile &) = delete;

    // Lets the file go; another thread may call it while the game waits for the file.
    void release();
    // Why it could not be held; empty while it is.
    QString failure() const { return m_failure; }

private:
    QString m_failure;
    std::intptr_t m_handle = -1;
};

// Runs program with arguments to its end, at most timeoutMs: true when it ran and ended
// well (exit code 0). What it wrote, on either channel, goes into output where one is
// given. False where no program can be started here (the browser).
bool runToEnd(const QString &program, const QStringList &arguments, int timeoutMs,
              QByteArray *output = nullptr);

// Ends a running process at once, leaving it no moment to finish what it does: SIGKILL on
// Linux, TerminateProcess on Windows. True when the system took the order.
bool killAtOnce(QProcess &process);

// The ways the system asks a running program to end, which the game answers as a closed
// window.
enum class EndRequest {
    LogOut,         // SIGTERM on Linux; WM_QUERYENDSESSION and WM_ENDSESSION on Windows
    TerminalClosed, // SIGHUP on Linux
    Interrupt,      // Ctrl+C: SIGINT on Linux, CTRL_C_EVENT on Windows
};

// Why a test cannot ask a program to end so here; empty where it can.
QString whyCannotAskToEnd(EndRequest request);

// Asks the running process to end so, as the system would. True when the system took it.
bool askToEnd(QProcess &process, EndRequest request);

// From now on, until allowFileGrowth(), no file of this process may grow: a write that
// would make one larger fails (RLIMIT_FSIZE on Linux). Returns why not where the system
// cannot do it, and empty where it did.
QString forbidFileGrowth();
void allowFileGrowth();

// Standard output as plain bytes: on Windows, every "\n" would go out as CR LF.
void makeStandardOutputBinary();

// A device among the files, which the game must refuse to read as a board: /dev/zero,
// which never ends, on Linux; NUL on Windows.
QString deviceFile();

// Failures the tests bring about on purpose.
enum class Failing {
    FolderAsFile,    // a folder read or saved as a file
    PathThroughFile, // a path that goes on through a file as if it were a folder
    MissingFile,
    ReadOnlyFile, // a save onto a file the player made read-only
    LinkLoop,     // a link that leads back to itself
    FullDisk,
    UnnamedCode, // a code the game has no words for
};

// What the game's system layer gives for a failure on this system: the system's own code
// where the system has one for it, or the game's refusal alone where it has none (a folder
// opened as a file on Windows).
lork::SystemError expectedError(Failing failing);

// The system's own words for its code, as the game shows them: strerror() on Linux;
// FormatMessage() on Windows, without its full stop.
QString systemWords(int code);

// For one test, the working folder is a new folder in parent whose name the system's
// narrow encoding cannot hold: "Игры" in CP1251 on Linux (the bytes c8 e3 f0 fb, which are
// no UTF-8), as an archive unpacked from Windows often names a folder; "Игры" itself on
// Windows, whose names are UTF-16 and whose code page for narrow names may have no Russian
// letters. The working folder it was comes back at the end, and the folder goes with all
// that the test put in it.
class OddWorkingFolder
{
public:
    explicit OddWorkingFolder(const QString &parent);
    ~OddWorkingFolder();
    OddWorkingFolder(const OddWorkingFolder &) = delete;
    OddWorkingFolder &operator=(const OddWorkingFolder &) = delete;

    // Why it could not be made or entered; empty once it is the working folder.
    QString failure() const { return m_failure; }

    // How a message names the file at relative inside it: with the whole folder, in the
    // system's own form.
    QString shown(const QString &relative) const;

private:
    QString m_parent;
    QByteArray m_path; // the folder's name as the system takes it
    QByteArray m_back; // the working folder before
    QString m_failure;
    bool m_made = false;
    bool m_entered = false;
};

} // namespace lork::test
