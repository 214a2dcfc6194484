// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Chance for tests: a source that hands out given values, and a clock that stands still.
#pragma once

#include "randomness.h"

#include <QList>
#include <QTest>

struct ScriptedRandom : lork::RandomSource {
    QList<double> values;
    QList<float> seeds;
    qsizetype nextIndex = 0;

    void reseed(float seed) override { seeds << seed; }
    double next() override
    {
        if (nextIndex >= values.size()) {
            qWarning("the script ran out of values");
            return 0;
        }
        return values.at(nextIndex++);
    }
};

struct FixedClock : lork::Clock {
    float seconds = 0;
    float secondsSinceMidnight() const override { return seconds; }
};
