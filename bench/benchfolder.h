// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A working folder of the game's own for one benchmark run: pict/ with the two handle
// pictures, on the disk below a given folder, so that every save really reaches the disk.
#pragma once

#include "gamepaths.h"

#include <QString>
#include <QTemporaryDir>

namespace lork {

class BenchFolder
{
public:
    // Copies the pictures from picturesFolder into a new folder below base.
    BenchFolder(const QString &base, const QString &picturesFolder);

    // Empty when the folder is ready, otherwise why it is not.
    const QString &error() const { return m_error; }
    QString path() const { return m_dir.path(); }
    GamePaths paths() const { return GamePaths::inFolder(m_dir.path()); }
    // The kind of file system the folder lies on, as statfs names it ("ext4", "tmpfs", ...).
    QString fileSystem() const;
    bool inMemory() const;

private:
    QTemporaryDir m_dir;
    QString m_error;
};

} // namespace lork
