// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// One handle of the lock: its picture, shown unscaled, and a click on it, from the mouse or
// from a screen reader's press.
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

    // A screen reader's press: one click, made once the reader's call has returned, so that
    // a box the turn opens never runs inside that call. While a box is open the window
    // takes no click, so the press waits until the box has closed. The handle takes no focus
    // for it, and no key presses it.
    void press();

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void pressNow();

    QImage m_picture;
    // m_picture at the device size of a fractional scale, made at the first paint there.
    QImage m_devicePicture;
    bool m_pressed = false;
};

} // namespace lork
