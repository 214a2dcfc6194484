// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader says after a turn or a deal: what was done, which handles stand now,
// and the attempt. A player who cannot see the lock learns the whole board from it without
// reading the sixteen handles again.
#pragma once

#include "handleboard.h"

#include <QString>

namespace lork {

enum class Deal { Random, Reverse };

// "Ручка 8 повёрнута. Стоят: 4, 5, 7, 10, 11, 12, 16. Попытка 1." for the turn of handle 8
// that left `board` and set the counter to `attempt`. Handle 0, a place where no handle
// stands, leaves the first sentence out.
QString turnAnnouncement(int handle, const Board &board, const QString &attempt);

// The same after a deal, which it names: "Случайная расстановка. Стоят: ... Попытка 1."
QString dealAnnouncement(Deal deal, const Board &board, const QString &attempt);

} // namespace lork
