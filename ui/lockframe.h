// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The frame around the lock's handles.
#pragma once

#include <QFrame>

namespace lork {

// Draws its sunken line itself: some styles (Adwaita) draw nothing for a sunken box, and
// the lock must not float without its frame.
class LockFrame : public QFrame
{
    Q_OBJECT

public:
    explicit LockFrame(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace lork
