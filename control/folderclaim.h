// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// One game folder, one game: a copy of the game claims its folder at its first turn or deal
// and keeps the claim until it ends, so that a second window on the same folder cannot
// play on a board the first one is saving.
#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

namespace lork {

class FolderClaim
{
public:
    // The claim is the lock file at path, made only when claim() is first called.
    explicit FolderClaim(QString path);
    ~FolderClaim();

    FolderClaim(const FolderClaim &) = delete;
    FolderClaim &operator=(const FolderClaim &) = delete;

    enum class Result {
        Held,        // this copy holds the folder
        HeldElsewhere, // another live copy holds it
        Unclaimable, // the lock file cannot be made here (no folder, no rights, full disk)
    };

    // Claims the folder unless this copy holds it already. A claim left by a copy that
    // crashed or was killed is taken over.
    Result claim();

    const QString &path() const { return m_path; }

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace lork
