// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "fittingbox.h"

#include <QLabel>
#include <QEvent>
#include <QScreen>
#include <QTextDocument>
#include <QTextOption>
#include <QWindow>

namespace lork {

void FittingBox::showEvent(QShowEvent *event)
{
    // The message is selectable, so that a player can copy a path out of it; that also
    // gives its label the text document whose wrapping fit() sets.
    if (auto *label = findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QMessageBox::showEvent(event);
    fit();
}

bool FittingBox::event(QEvent *event)
{
    // Qt's box sizes itself again whenever its layout asks, and then fits its own way.
    const bool done = QMessageBox::event(event);
    if (event->type() == QEvent::LayoutRequest && isVisible())
        fit();
    return done;
}

void FittingBox::fit()
{
    QScreen *on = screen();
    const QRect free = on ? on->availableGeometry() : QRect();
    auto *label = findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    if (free.isEmpty() || !label)
        return;
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const int widest = free.width() - frame.left() - frame.right();
    const int tallest = free.height() - frame.top() - frame.bottom();
    // Qt's box wraps its text between words; a stretch with no space in it (a long path)
    // may also break between any two letters, where it would not fit otherwise.
    if (label->wordWrap()) {
        if (auto *document = label->findChild<QTextDocument *>()) {
            QTextOption option = document->defaultTextOption();
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            document->setDefaultTextOption(option);
        }
    }
    // The label takes what the box gains or loses in width, and its height follows.
    const auto heightAt = [&](int width) {
        const int labelWidth = label->width() + width - this->width();
        return label->wordWrap() ? this->height() - label->height() + label->heightForWidth(labelWidth)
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
