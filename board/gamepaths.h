// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Where the game finds its pictures and keeps its board.
#pragma once

#include <QString>

namespace lork {

// The game's own files lie in pict/ below the working folder.
struct GamePaths {
    QString boardFile = QStringLiteral("pict/code.dat");
    QString standingPicture = QStringLiteral("pict/kol1.bmp");
    QString lyingPicture = QStringLiteral("pict/kol2.bmp");
    // The lock file by which one running copy of the game claims the folder.
    QString folderClaim = QStringLiteral("pict/code.dat.lock");

    // The same files below another folder than the working one; tests use it.
    static GamePaths inFolder(const QString &folder);
};

} // namespace lork
