// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What the lock's logic needs of the window that shows it. The game window implements it;
// tests use a fake that records every call.
#pragma once

#include "handleboard.h"

#include <QImage>
#include <QPointF>
#include <QString>

namespace lork {

class LockWindow
{
public:
    virtual ~LockWindow() = default;

    // The left and top of handle N (1 to 16) inside the frame, in twips.
    virtual QPointF handlePosition(int handle) const = 0;
    // Shows the picture of a state on handle N.
    virtual void showState(int handle, HandleState state, const QImage &picture) = 0;
    virtual QString counterText() const = 0;
    virtual void setCounterText(const QString &text) = 0;
    // A modal message with a single OK button; returns once the player has closed it.
    virtual void showMessage(const QString &text) = 0;
    // Has the player's screen reader, if one listens, say a sentence after what it is
    // saying; nothing shows on the screen.
    virtual void announce(const QString &text) = 0;
};

} // namespace lork
