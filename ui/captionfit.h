// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Captions that fit their fixed places with whatever sans font the desktop has.
#pragma once

#include <QFont>
#include <QList>

class QLabel;
class QPushButton;
class QString;

namespace lork {

// Below this a caption would be hard to read; a text that does not fit even so is shown
// at this size.
inline constexpr int kSmallestCaptionPixels = 9;

// The font at the largest pixel size, from base's own size down to the smallest, at which
// text takes no more than room pixels on one line.
QFont fittedFont(const QFont &base, const QString &text, int room);

// Sets the label's font to base, or smaller where its caption would not fit on one line
// inside the label otherwise.
void fitCaption(QLabel *label, const QFont &base);

// The same for captions that stand together (the buttons, the level labels): all of them
// take the size that the longest needs, so that one row does not mix sizes.
void fitCaptions(const QList<QLabel *> &labels, const QFont &base);
void fitCaptions(const QList<QPushButton *> &buttons, const QFont &base);

} // namespace lork
