// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "pixelart.h"

#include <algorithm>
#include <cmath>

namespace lork {

QImage scalePixelArt(const QImage &picture, const QSize &size)
{
    // A null picture's zero width would be a divisor below.
    if (picture.isNull() || size.isEmpty())
        return {};
    // The larger ratio, rounded up, covers both sides, so the last step never enlarges: 32 x 32 to
    // 40 x 40 gives 1.25, hence 2.
    const int factor = std::max(1, int(std::ceil(std::max(double(size.width()) / picture.width(),
                                                          double(size.height()) / picture.height()))));
    const QImage enlarged = picture.scaled(picture.size() * factor, Qt::IgnoreAspectRatio,
                                           Qt::FastTransformation);
    // A whole multiple is already exact and skips the smoothing.
    if (enlarged.size() == size)
        return enlarged;
    return enlarged.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace lork
