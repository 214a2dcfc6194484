// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// One handle of the lock: its picture, shown unscaled, and a click on it.
#pragma once

#include <QImage>
#include <QLabel>

namespace lork {

class HandleLabel : public QLabel
{
    Q_OBJECT

public:
    explicit HandleLabel(QWidget *parent = nullptr);

    void setPicture(const QImage &picture);
    const QImage &picture() const { return m_picture; }
    QSize sizeHint() const override { return m_picture.size(); }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QImage m_picture;
    // m_picture at the device size of a fractional scale, made at the first paint there.
    QImage m_devicePicture;
    bool m_pressed = false;
};

} // namespace lork
