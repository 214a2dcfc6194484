// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Times of single runs, in nanoseconds, and the figures the benchmarks print of them.
#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

namespace lork {

class Samples
{
public:
    void add(qint64 value) { m_values.append(value); m_sorted = false; }
    qsizetype count() const { return m_values.size(); }

    // The nearest-rank percentile: the smallest value that at least share of the runs
    // do not exceed (0.5 the median, 0.99 the 99th percentile).
    qint64 percentile(double share) const;
    qint64 median() const { return percentile(0.5); }
    qint64 maximum() const { return percentile(1.0); }
    double mean() const;

private:
    void sort() const;

    mutable QList<qint64> m_values;
    mutable bool m_sorted = true;
};

// Nanoseconds as milliseconds with three decimals.
QString millis(double nanos);

} // namespace lork
