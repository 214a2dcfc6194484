// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "difficultychoice.h"

#include <QtGlobal>

namespace lork {

int slotsForLevel(const QString &che)
{
    static constexpr int covered[] = {2, 5, 10};
    return covered[qBound(1, che.toInt(), 3) - 1];
}

} // namespace lork
