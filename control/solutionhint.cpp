// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "solutionhint.h"

#include "difficultychoice.h"
#include "form2.h"

#include <QStringList>

#include <algorithm>

namespace lork {

QString solutionHint(const Form2 &form2, int madeSlots)
{
    QStringList turns;
    for (int slot = std::min(slotsForLevel(form2.che()), madeSlots); slot >= 1; --slot)
        turns << form2.cif(slot);
    // A deal stopped at its first turn left the lock open, and there is nothing to turn.
    if (turns.isEmpty())
        return kHintPrefix.trimmed();
    return kHintPrefix + turns.join(u' ');
}

} // namespace lork
