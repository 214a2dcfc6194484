#include "lockframe.h"

#include <QPainter>
#include <qdrawutil.h>

namespace lork {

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
    qDrawShadeRect(&painter, rect(), palette(), true, lineWidth(), midLineWidth());
}

} // namespace lork
