#include "gamepaths.h"

namespace lork {

GamePaths GamePaths::inFolder(const QString &folder)
{
    const QString prefix = folder + u'/';
    return {prefix + kBoardFilePath, prefix + kStandingPicturePath, prefix + kLyingPicturePath};
}

} // namespace lork
