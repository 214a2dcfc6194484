// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// "Открыть": the turns of the last reverse deal that open the lock again, last turn first.
#pragma once

#include <QString>

namespace lork {

class Form2;

inline const QString kHintPrefix = QStringLiteral("For open press ");

// The prefix and the slots the difficulty level covers, from the highest down to slot 1,
// one space between them.
QString solutionHint(const Form2 &form2);

} // namespace lork
