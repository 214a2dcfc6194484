// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The three check boxes "Легко!", "Сложно" and "Очень сложно" choose the difficulty level,
// and the level says how much of the move record counts.
#pragma once

#include <QString>

namespace lork {

// What the difficulty choice needs of the window.
class DifficultyBoxes
{
public:
    virtual ~DifficultyBoxes() = default;
    // Clears box 1, 2 or 3 without running its click handler.
    virtual void clearBox(int box) = 0;
};

// How many turns of the move record the level covers: 2, 5 or 10.
int slotsForLevel(const QString &che);

} // namespace lork
