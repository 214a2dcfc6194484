// "Обратное": opens the lock, then turns it by 2, 5 or 10 recorded random turns, so that
// turning the same handles again opens it.
#pragma once

#include "dealcontext.h"
#include "gameerror.h"

#include <optional>

namespace lork {

class Form2;

// Each recorded turn is a whole handle turn, as a click would make it, so the lock may
// announce itself open in the middle of the deal. Until the first turn the deal changes
// nothing when it fails; a turn that fails ends the deal, and the turns before it stay.
[[nodiscard]] std::optional<GameError> reverseDeal(const DealContext &context, Form2 &form2);

} // namespace lork
