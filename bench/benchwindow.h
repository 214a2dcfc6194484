// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game window as the benchmarks drive it: handle places, pictures and the counter go to
// the real Form1, and so do the sentences for a screen reader. A message is only counted: in
// the game its box waits for the player, and that wait is no part of the game's own time.
#pragma once

#include "lockwindow.h"

namespace lork {

class Form1;

class BenchWindow : public LockWindow
{
public:
    explicit BenchWindow(Form1 &form);

    QPointF handlePosition(int handle) const override;
    void showState(int handle, HandleState state, const QImage &picture) override;
    QString counterText() const override;
    void setCounterText(const QString &text) override;
    void showMessage(const QString &text) override;
    void announce(const QString &text) override;

    int messages() const { return m_messages; }

private:
    Form1 &m_form;
    int m_messages = 0;
};

} // namespace lork
