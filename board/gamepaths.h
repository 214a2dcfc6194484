// Where the game finds its pictures and keeps its board.
#pragma once

#include "handleboard.h"

#include <QString>

namespace lork {

struct GamePaths {
    QString boardFile = kBoardFilePath;
    QString standingPicture = kStandingPicturePath;
    QString lyingPicture = kLyingPicturePath;

    // The same files below another folder than the working one; tests use it.
    static GamePaths inFolder(const QString &folder);
};

} // namespace lork
