// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Difficulty boxes without a window: they record which boxes the game clears, in order.
#pragma once

#include "difficultychoice.h"

#include <QList>

struct RecordingBoxes : lork::DifficultyBoxes {
    QList<int> cleared;
    void clearBox(int box) override { cleared << box; }
};
