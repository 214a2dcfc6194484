// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "solutionhint.h"

#include "difficultychoice.h"
#include "form2.h"

#include <QStringList>

namespace lork {

QString solutionHint(const Form2 &form2)
{
    QStringList turns;
    for (int slot = slotsForLevel(form2.che()); slot >= 1; --slot)
        turns << form2.cif(slot);
    return kHintPrefix + turns.join(u' ');
}

} // namespace lork
