// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Windows and the browser: the game has no question of its own to ask. On Windows Qt counts
// a reader once one has asked for the window's controls through UI Automation, and in the
// browser the page says the sentences and the boxes in their order itself.
#include "screenreaders.h"

namespace lork {

std::optional<bool> screenReaderListens()
{
    return std::nullopt;
}

} // namespace lork
