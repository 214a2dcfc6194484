// "Обновить": every handle gets a random state and the game starts again from attempt 1.
#pragma once

#include "dealcontext.h"
#include "gameerror.h"

#include <optional>

namespace lork {

class Form2;

// The board is drawn and saved before anything on screen changes: when the pictures or
// the save fail, the window still shows the old board and the file still holds it.
[[nodiscard]] std::optional<GameError> randomDeal(const DealContext &context, Form2 &form2);

} // namespace lork
