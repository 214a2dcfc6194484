// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game's message boxes, which fit the screen they are on: a message may name a file
// whose path is hundreds of letters long with no space in it, and a box as wide as that
// path would run off the screen.
#pragma once

#include <QMessageBox>

class QFontMetrics;

namespace lork {

// text with a break (a zero-width space) allowed between any two letters of each stretch
// without a space that is wider than room pixels in metrics' font, so that such a stretch
// can wrap; other stretches are left as they are.
QString breakableText(const QString &text, const QFontMetrics &metrics, int room);

// A QMessageBox that, when shown, lets long stretches of its text wrap and is made no
// wider or taller, frame and all, than the free part of its screen, and kept on it.
class FittingBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent *event) override;
};

} // namespace lork
