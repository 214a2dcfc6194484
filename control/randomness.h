// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Where the deals get their chance from. The game re-seeds from the time of day at every
// deal; tests put in their own source and clock so that a deal can be repeated.
#pragma once

#include <cstdint>
#include <random>

namespace lork {

class RandomSource
{
public:
    virtual ~RandomSource() = default;
    virtual void reseed(float seed) = 0;
    // The next value, uniform in [0, 1).
    virtual double next() = 0;
};

class Clock
{
public:
    virtual ~Clock() = default;
    // Seconds since midnight, fraction included.
    virtual float secondsSinceMidnight() const = 0;
};

// A Mersenne Twister seeded with the bits of the seed, so that equal seeds give equal deals.
class SeededRandom : public RandomSource
{
public:
    void reseed(float seed) override;
    double next() override;

private:
    std::mt19937 m_engine;
};

class SystemClock : public Clock
{
public:
    float secondsSinceMidnight() const override;
};

// A random digit 0 to 9 from one value of the source.
int drawDigit(RandomSource &random);

} // namespace lork
