// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "captionfit.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <cmath>

namespace lork {

namespace {

// A button keeps a pixel free between its caption and its frame on either side.
constexpr int kButtonSpare = 1;

bool fits(const QFont &font, const QString &text, int room)
{
    // The advance ignores how far the last letter's ink reaches beyond it; the bounding
    // rectangle ignores the space after it. The text needs the larger of the two.
    const QFontMetricsF metrics(font);
    const qreal width = std::max(metrics.horizontalAdvance(text), metrics.boundingRect(text).right());
    return std::ceil(width) <= room;
}

} // namespace

QFont fittedFont(const QFont &base, const QString &text, int room)
{
    QFont font = base;
    if (base.pixelSize() <= 0)
        return font;
    for (int pixels = base.pixelSize(); pixels > kSmallestCaptionPixels; --pixels) {
        font.setPixelSize(pixels);
        if (fits(font, text, room))
            return font;
    }
    font.setPixelSize(std::min(base.pixelSize(), kSmallestCaptionPixels));
    return font;
}

namespace {

QFont fittedFontOf(QLabel *label, const QFont &base)
{
    return fittedFont(base, label->text(), label->contentsRect().width());
}

QFont fittedFontOf(QPushButton *button, const QFont &base)
{
    // The style draws the caption centred in the button's contents, inside its frame.
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    return fittedFont(base, button->text(), contents.width() - 2 * kButtonSpare);
}

template<typename Control>
void fitTogether(const QList<Control *> &controls, const QFont &base)
{
    QFont font = base;
    for (Control *control : controls) {
        const QFont fitted = fittedFontOf(control, base);
        if (fitted.pixelSize() < font.pixelSize())
            font = fitted;
    }
    for (Control *control : controls)
        control->setFont(font);
}

} // namespace

void fitCaption(QLabel *label, const QFont &base)
{
    fitCaptions({label}, base);
}

void fitCaptions(const QList<QLabel *> &labels, const QFont &base)
{
    for (QLabel *label : labels)
        label->setWordWrap(false);
    fitTogether(labels, base);
}

void fitCaptions(const QList<QPushButton *> &buttons, const QFont &base)
{
    fitTogether(buttons, base);
}

} // namespace lork
