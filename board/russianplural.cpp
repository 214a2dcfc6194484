// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "russianplural.h"

#include <QtGlobal>

namespace lork {

// Picks the noun form from the last two digits of the count, sign ignored, and puts it after the
// count as given, so -21 takes `one`.
QString countOf(int count, const QString &one, const QString &few, const QString &many)
{
    const int lastTwo = qAbs(count) % 100;
    const int last = lastTwo % 10;
    // The teens must be tested first: 111 gives lastTwo 11 and last 1, which would otherwise
    // choose `one`.
    const QString &noun = (lastTwo >= 11 && lastTwo <= 14) ? many
        : last == 1                                       ? one
        : (last >= 2 && last <= 4)                        ? few
                                                          : many;
    return QStringLiteral("%1 %2").arg(count).arg(noun);
}

} // namespace lork
