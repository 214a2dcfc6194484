// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "randomness.h"

#include <QTime>

#include <algorithm>
#include <bit>
#include <cmath>

namespace lork {

void SeededRandom::reseed(float seed)
{
    m_engine.seed(std::bit_cast<std::uint32_t>(seed));
}

double SeededRandom::next()
{
    // The engine yields 0 to 4294967295, so dividing by 2^32 stays below 1.
    return m_engine() / 4294967296.0;
}

float SystemClock::secondsSinceMidnight() const
{
    return static_cast<float>(QTime::currentTime().msecsSinceStartOfDay() / 1000.0);
}

int drawDigit(RandomSource &random)
{
    // 0.57 becomes 5.7 and then 5; the clamp holds a source that returns 1.0 to 9, not 10.
    return std::clamp(static_cast<int>(std::floor(random.next() * 10)), 0, 9);
}

} // namespace lork
