#include "handlelabel.h"

#include <QMouseEvent>

namespace lork {

HandleLabel::HandleLabel(QWidget *parent)
    : QLabel(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setScaledContents(false);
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
