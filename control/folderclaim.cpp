// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "folderclaim.h"

#include <utility>

namespace lork {

FolderClaim::FolderClaim(QString path)
    : m_path(std::move(path))
{
}

// The lock file goes with the claim: QLockFile removes it.
FolderClaim::~FolderClaim() = default;

FolderClaim::Result FolderClaim::claim()
{
    if (m_lock && m_lock->isLocked())
        return Result::Held;
    if (!m_lock) {
        m_lock = std::make_unique<QLockFile>(m_path);
        // A claim is held for as long as the game runs, so it never goes stale by age; it
        // is stale only when the copy it names is no longer running.
        m_lock->setStaleLockTime(0);
    }
    if (m_lock->tryLock(0))
        return Result::Held;
    return m_lock->error() == QLockFile::LockFailedError ? Result::HeldElsewhere
                                                         : Result::Unclaimable;
}

} // namespace lork
