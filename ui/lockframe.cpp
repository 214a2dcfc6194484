// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "lockframe.h"

#include <QPainter>
#include <qdrawutil.h>

#include <algorithm>
#include <cmath>

namespace lork {

namespace {

// The frame's line must stand out from the window by at least this much (the ratio of the
// two colours' relative luminances, lighter over darker, as for text). A palette whose own
// shades are too close to the window's colour, as Qt 6.8's GTK theme gives with a dark GTK
// theme, would leave the lock without a visible frame.
constexpr double kFrameContrast = 1.5;

double luminance(const QColor &colour)
{
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF())
           + 0.0722 * channel(colour.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor mixed(const QColor &from, const QColor &to, double share)
{
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * share,
                            from.greenF() + (to.greenF() - from.greenF()) * share,
                            from.blueF() + (to.blueF() - from.blueF()) * share);
}

// The palette's own shades where either stands out; otherwise its dark shade moved towards
// the text colour, a tenth at a time, until it does.
QPalette framePalette(QPalette palette)
{
    const QColor ground = palette.color(QPalette::Window);
    const QColor dark = palette.color(QPalette::Dark);
    if (contrast(dark, ground) >= kFrameContrast
        || contrast(palette.color(QPalette::Light), ground) >= kFrameContrast)
        return palette;
    const QColor text = palette.color(QPalette::WindowText);
    QColor line = dark;
    for (int tenths = 1; tenths <= 10 && contrast(line, ground) < kFrameContrast; ++tenths)
        line = mixed(dark, text, tenths / 10.0);
    palette.setColor(QPalette::Dark, line);
    return palette;
}

} // namespace

LockFrame::LockFrame(QWidget *parent)
    : QFrame(parent)
{
    setFrameStyle(QFrame::Box | QFrame::Sunken);
}

// The same etched line the common styles draw for a sunken box, in the palette's dark and
// light shades, so it follows a dark palette too.
void LockFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    qDrawShadeRect(&painter, rect(), framePalette(palette()), true, lineWidth(), midLineWidth());
}

} // namespace lork
