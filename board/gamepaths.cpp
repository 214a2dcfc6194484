// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gamepaths.h"

namespace lork {

GamePaths GamePaths::inFolder(const QString &folder)
{
    const QString prefix = folder + u'/';
    GamePaths paths;
    paths.boardFile.prepend(prefix);
    paths.standingPicture.prepend(prefix);
    paths.lyingPicture.prepend(prefix);
    paths.folderClaim.prepend(prefix);
    return paths;
}

} // namespace lork
