// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Enlarging the handles' small pictures for scaled screens.
#pragma once

#include <QImage>

namespace lork {

// The picture at size (in device pixels), every source pixel the same size. Enlarged by
// the next whole factor pixel for pixel, then reduced smoothly to the size: at 125 % plain
// pixel doubling would make some source pixels one device pixel wide and some two, and
// the handles' outlines lopsided.
QImage scalePixelArt(const QImage &picture, const QSize &size);

} // namespace lork
