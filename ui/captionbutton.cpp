// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "captionbutton.h"

#include <QFontMetricsF>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>
#include <cmath>

namespace lork {

QRect captionRoom(const QRect &contents, const QRect &inside, qreal lineHeight)
{
    const int wanted = static_cast<int>(std::ceil(lineHeight));
    if (contents.height() >= wanted)
        return contents;
    const int grow = wanted - contents.height();
    const int top = std::max(contents.top() - grow / 2, inside.top());
    const int bottom = std::min(contents.bottom() + (grow - grow / 2), inside.bottom());
    return QRect(QPoint(contents.left(), top), QPoint(contents.right(), bottom));
}

void CaptionButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The frame and the focus as the style draws any button, with no caption in it...
    QStyleOptionButton frame = option;
    frame.text.clear();
    painter.drawControl(QStyle::CE_PushButton, frame);
    // ...and the caption in room where none of it is cut.
    const int border = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    option.rect = captionRoom(style()->subElementRect(QStyle::SE_PushButtonContents, &option, this),
                              rect().adjusted(border, border, -border, -border),
                              QFontMetricsF(font()).height());
    painter.drawControl(QStyle::CE_PushButtonLabel, option);
}

} // namespace lork
