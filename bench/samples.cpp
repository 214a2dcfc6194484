// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "samples.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace lork {

// Can be const because the values and the flag are mutable; repeated percentiles sort once until
// add() clears the flag.
void Samples::sort() const
{
    if (!m_sorted) {
        std::sort(m_values.begin(), m_values.end());
        m_sorted = true;
    }
}

qint64 Samples::percentile(double share) const
{
    if (m_values.isEmpty())
        return 0;
    sort();
    // Ranks count from 1: for five values, 0.5 gives ceil(2.5) = 3, index 2. The clamp keeps share
    // 0 at the first value.
    const auto rank = static_cast<qsizetype>(std::ceil(share * double(m_values.size())));
    return m_values.at(std::clamp<qsizetype>(rank, 1, m_values.size()) - 1);
}

double Samples::mean() const
{
    if (m_values.isEmpty())
        return 0;
    return std::accumulate(m_values.cbegin(), m_values.cend(), 0.0) / double(m_values.size());
}

QString millis(double nanos)
{
    return QString::number(nanos / 1e6, 'f', 3);
}

} // namespace lork
