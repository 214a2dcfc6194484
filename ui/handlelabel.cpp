// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "handlelabel.h"

#include "pixelart.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace lork {

namespace {

// What a screen reader finds on a handle: a button with its name ("Ручка 8: стоит") and
// one action, the press. Nothing else: no focus to set, no key.
class HandleAccessible : public QAccessibleWidget
{
public:
    explicit HandleAccessible(HandleLabel *handle)
        : QAccessibleWidget(handle, QAccessible::Button)
    {
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &action) override
    {
        if (action == pressAction())
            static_cast<HandleLabel *>(widget())->press();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }
};

QAccessibleInterface *handleAccessible(const QString &, QObject *object)
{
    if (auto *handle = qobject_cast<HandleLabel *>(object))
        return new HandleAccessible(handle);
    return nullptr;
}

} // namespace

HandleLabel::HandleLabel(QWidget *parent)
    : QLabel(parent)
{
    // Before the first handle is made, so that no handle is ever told as a plain label.
    static const bool installed = [] {
        QAccessible::installFactory(handleAccessible);
        return true;
    }();
    (void)installed;
    setFocusPolicy(Qt::NoFocus);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setScaledContents(false);
}

void HandleLabel::setPicture(const QImage &picture)
{
    m_picture = picture;
    m_devicePicture = QImage();
    update();
}

// Drawn by hand rather than by QLabel, which smooths a picture on a scaled screen. At a
// whole scale every pixel becomes a solid block; at 125 %, 150 % or 175 % the picture is
// prepared at the device size so that every pixel comes out the same size.
void HandleLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const qreal ratio = devicePixelRatioF();
    if (ratio == std::floor(ratio)) {
        painter.drawImage(QRect(QPoint(0, 0), m_picture.size()), m_picture);
        return;
    }
    // Prepared once for each picture and scale, not at every repaint. Whole device pixels
    // only: a last row that the handle covers only in part is cut off.
    if (m_devicePicture.isNull() || m_devicePicture.devicePixelRatio() != ratio) {
        const QSize device(int(std::floor(m_picture.width() * ratio)),
                           int(std::floor(m_picture.height() * ratio)));
        m_devicePicture = scalePixelArt(m_picture, device);
        m_devicePicture.setDevicePixelRatio(ratio);
    }
    painter.drawImage(QPointF(0, 0), m_devicePicture);
}

void HandleLabel::press()
{
    QMetaObject::invokeMethod(this, &HandleLabel::pressNow, Qt::QueuedConnection);
}

void HandleLabel::pressNow()
{
    // A box's own event loop runs this as well; the mouse cannot reach the window then, and
    // the press waits for the box to go as the player would.
    if (QWidget *box = QApplication::activeModalWidget()) {
        connect(box, &QObject::destroyed, this, &HandleLabel::press, Qt::SingleShotConnection);
        return;
    }
    emit clicked();
}

// A click is a press and a release on the handle. The second press of a double click
// comes here as well (QWidget forwards it), so a double click turns the handle twice.
void HandleLabel::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void HandleLabel::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton
        && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click)
        emit clicked();
}

} // namespace lork
