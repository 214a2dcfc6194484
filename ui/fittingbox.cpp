// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "fittingbox.h"

#include <QFontMetrics>
#include <QLayout>
#include <QScreen>
#include <QWindow>

namespace lork {

namespace {

constexpr QChar kBreak(0x200B);

} // namespace

QString breakableText(const QString &text, const QFontMetrics &metrics, int room)
{
    QString out;
    out.reserve(text.size());
    qsizetype start = 0;
    while (start < text.size()) {
        if (text.at(start).isSpace()) {
            out += text.at(start++);
            continue;
        }
        qsizetype end = start;
        while (end < text.size() && !text.at(end).isSpace())
            ++end;
        const QString stretch = text.mid(start, end - start);
        if (metrics.horizontalAdvance(stretch) <= room) {
            out += stretch;
        } else {
            for (qsizetype i = 0; i < stretch.size(); ++i) {
                out += stretch.at(i);
                // Never between the two halves of a character outside the BMP.
                if (i + 1 < stretch.size() && !stretch.at(i).isHighSurrogate())
                    out += kBreak;
            }
        }
        start = end;
    }
    return out;
}

void FittingBox::showEvent(QShowEvent *event)
{
    QScreen *on = screen();
    const QRect free = on ? on->availableGeometry() : QRect();
    // Qt's box wraps its text at about half the screen's width, but only between words.
    if (!free.isEmpty()) {
        const QString broken = breakableText(text(), fontMetrics(), free.width() / 3);
        if (broken != text())
            setText(broken);
    }
    QMessageBox::showEvent(event);
    if (free.isEmpty())
        return;
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const int widest = free.width() - frame.left() - frame.right();
    const int tallest = free.height() - frame.top() - frame.bottom();
    const auto heightAt = [this](int width) {
        return layout() && layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                         : this->height();
    };
    int width = qMin(this->width(), widest);
    int height = width == this->width() ? this->height() : heightAt(width);
    // A text too long for the box's height gets the screen's whole width before it is cut.
    if (height > tallest && width < widest) {
        width = widest;
        height = heightAt(width);
    }
    height = qMin(height, tallest);
    if (QSize(width, height) != size())
        setFixedSize(width, height);
    // Placed over the window, a box by the screen's edge may stand partly past it.
    QRect placed(pos(), QSize(width + frame.left() + frame.right(),
                              height + frame.top() + frame.bottom()));
    placed.moveRight(qMin(placed.right(), free.right()));
    placed.moveBottom(qMin(placed.bottom(), free.bottom()));
    placed.moveLeft(qMax(placed.left(), free.left()));
    placed.moveTop(qMax(placed.top(), free.top()));
    if (placed.topLeft() != pos())
        move(placed.topLeft());
}

} // namespace lork
