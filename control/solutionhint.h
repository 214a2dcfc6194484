// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// "Открыть": the turns of the last reverse deal that open the lock again, last turn first.
#pragma once

#include "form2.h"

#include <QString>

namespace lork {

inline const QString kHintPrefix = QStringLiteral("For open press ");

// The prefix and the slots the difficulty level covers, from the highest down to slot 1,
// one space between them. A reverse deal that stopped at a failed turn made only the turns
// of its first slots: no more than madeSlots of them are listed then, since the others
// were never turned and turning them would not open the lock.
QString solutionHint(const Form2 &form2, int madeSlots = Form2::kSlotCount);

} // namespace lork
