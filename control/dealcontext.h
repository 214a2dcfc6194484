// What a deal works with: the window, the game's files and its chance.
#pragma once

#include "gamepaths.h"
#include "lockwindow.h"
#include "randomness.h"

namespace lork {

struct DealContext {
    LockWindow &window;
    GamePaths paths;
    RandomSource &random;
    const Clock &clock;
};

} // namespace lork
