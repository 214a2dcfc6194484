// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// One game folder, one game: a copy of the game claims its folder at its first turn or deal
// and keeps the claim until it ends, so that a second window on the same folder cannot
// play on a board the first one is saving.
#pragma once

#include "systemfile.h"

#include <QString>

#include <optional>

namespace lork {

class FolderClaim
{
public:
    // The claim is the file at path, made only when claim() is first called.
    explicit FolderClaim(QString path);
    // Gives the claim up: the file goes, and the folder is free for the next copy.
    ~FolderClaim();

    FolderClaim(const FolderClaim &) = delete;
    FolderClaim &operator=(const FolderClaim &) = delete;

    enum class Result {
        Held,          // this copy holds the folder
        HeldElsewhere, // another running copy on this computer holds it
        // The claim file names another computer, where the game may still be running on a
        // shared folder: nothing here can tell, so it is not taken (see otherComputer()).
        HeldByAnotherComputer,
        // The claim file cannot be made or used here (no folder, no rights, a full disk, a
        // link or a file with other names in its place): see failure().
        Unclaimable,
    };

    // Claims the folder unless this copy holds it already. The claim is the system's lock
    // on the file, which ends with the process however it ends: a claim left by a copy
    // that crashed or was killed is free, and is taken over, and so is one the copy never
    // got to write (an empty file after a power cut) or one that cannot be read.
    Result claim();
    bool isHeld() const { return m_file.isOpen(); }
    // Whether the claim this copy holds is still the file at path(): not once someone has
    // removed it, or put another file in its place, which another copy may hold now.
    bool isStillHeld() const { return m_file.isStillAt(m_path); }
    // Why the last claim() found the folder unclaimable, in plain words, where the player
    // may not make files in it at all (a folder the game was put in for every user, a
    // read-only disk) and no other window is to blame; empty otherwise.
    QString whyFolderUnwritable() const;

    const QString &path() const { return m_path; }
    // The computer named by the claim that the last claim() did not take.
    const QString &otherComputer() const { return m_otherComputer; }
    // Why the last claim() found the folder unclaimable, for the player: the reason, with
    // the folder named where it is missing.
    QString failure() const;

    // What a claim file says: the process, the program and the computer, one a line.
    static QByteArray contents(qint64 pid, const QString &computer);

    // The computer a claim file names when that is not here, the computer named as this
    // one is; empty when it names this one, or when it is empty or no claim at all.
    static QString otherComputerIn(const QByteArray &claim, const QString &here);

private:
    QString m_path;
    SystemFile m_file;
    QString m_otherComputer;
    std::optional<SystemError> m_failure;
};

} // namespace lork
