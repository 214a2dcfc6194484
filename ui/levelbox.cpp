// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "levelbox.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace lork {

namespace {

// What a screen reader finds on a level box: a check box whose toggle is a click, as the
// player's own is. Qt's own toggle sets the tick alone, without a click, so the level would
// not follow it and two boxes could stand ticked.
class LevelBoxAccessible : public QAccessibleWidget
{
public:
    explicit LevelBoxAccessible(LevelBox *box)
        : QAccessibleWidget(box, QAccessible::CheckBox)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = box()->isChecked();
        state.pressed = box()->isDown();
        return state;
    }
    QStringList actionNames() const override
    {
        return QStringList{toggleAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &action) override
    {
        if (action != toggleAction())
            QAccessibleWidget::doAction(action);
        else if (box()->isEnabled())
            box()->animateClick(); // a click once the reader's call has returned
    }

private:
    LevelBox *box() const { return static_cast<LevelBox *>(widget()); }
};

QAccessibleInterface *levelBoxAccessible(const QString &, QObject *object)
{
    if (auto *box = qobject_cast<LevelBox *>(object))
        return new LevelBoxAccessible(box);
    return nullptr;
}

} // namespace

LevelBox::LevelBox(QWidget *parent)
    : QCheckBox(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(levelBoxAccessible);
        return true;
    }();
    (void)installed;
}

void LevelBox::paintEvent(QPaintEvent *event)
{
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect square = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
    if (rect().contains(square)) {
        QCheckBox::paintEvent(event);
        return;
    }

    // One pixel stays free around the square, as the styles whose square fits leave it.
    const QRect room = rect().adjusted(1, 1, -1, -1);
    QRect target(QPoint(0, 0), square.size().scaled(room.size(), Qt::KeepAspectRatio));
    target.moveCenter(room.center());

    const qreal ratio = devicePixelRatioF();
    QImage drawn(square.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    drawn.setDevicePixelRatio(ratio);
    drawn.fill(Qt::transparent);
    {
        QPainter painter(&drawn);
        option.rect = QRect(QPoint(0, 0), square.size());
        style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, this);
    }
    QImage shrunk = drawn.scaled((QSizeF(target.size()) * ratio).toSize(), Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation);
    shrunk.setDevicePixelRatio(ratio);
    QPainter painter(this);
    painter.drawImage(target.topLeft(), shrunk);
    // The style would ring the square for keyboard focus; here the ring is the place's edge.
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        focus.rect = rect();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

// The whole place answers a click, whatever size the style gives its square.
bool LevelBox::hitButton(const QPoint &position) const
{
    return rect().contains(position);
}

} // namespace lork
