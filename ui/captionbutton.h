// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A push button whose caption is never cut at its top or bottom.
#pragma once

#include <QPushButton>
#include <QRect>

namespace lork {

// The room a caption of lineHeight pixels is laid out in: the style's contents rectangle,
// grown about its middle to a whole line where it is lower than that, but never over the
// button's frame, inside.
QRect captionRoom(const QRect &contents, const QRect &inside, qreal lineHeight);

// The window's buttons are 17 pixels high, and Windows' style (under wine's theme, at every
// scale) leaves a contents rectangle 9 pixels high inside them, lower than a line of the
// caption's font; Qt clips a caption that does not fit its rectangle, and the tails of «р»
// in «Обратное» and «Открыть» were cut off. This button has the style draw its frame and
// focus as for any button, and the caption in captionRoom of that rectangle.
class CaptionButton : public QPushButton
{
    Q_OBJECT

public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace lork
