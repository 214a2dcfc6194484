// One handle of the lock: its picture, shown unscaled, and a click on it.
#pragma once

#include <QLabel>

namespace lork {

class HandleLabel : public QLabel
{
    Q_OBJECT

public:
    explicit HandleLabel(QWidget *parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_pressed = false;
};

} // namespace lork
