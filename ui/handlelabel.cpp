#include "handlelabel.h"

#include <QMouseEvent>
#include <QPainter>

namespace lork {

HandleLabel::HandleLabel(QWidget *parent)
    : QLabel(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setScaledContents(false);
}

void HandleLabel::setPicture(const QImage &picture)
{
    m_picture = picture;
    update();
}

// Drawn by hand rather than by QLabel, which smooths a picture on a scaled screen: the
// handles stay sharp at any scale, each pixel a solid block.
void HandleLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRect(QPoint(0, 0), m_picture.size()), m_picture);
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
