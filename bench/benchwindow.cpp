// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "benchwindow.h"

#include "form1.h"

namespace lork {

// Only a reference is kept, so the form must outlive this object.
BenchWindow::BenchWindow(Form1 &form)
    : m_form(form)
{
}

QPointF BenchWindow::handlePosition(int handle) const
{
    return m_form.handlePosition(handle);
}

void BenchWindow::showState(int handle, HandleState state, const QImage &picture)
{
    m_form.showState(handle, state, picture);
}

QString BenchWindow::counterText() const
{
    return m_form.counterText();
}

void BenchWindow::setCounterText(const QString &text)
{
    m_form.setCounterText(text);
}

// The text is dropped and nothing blocks. The count is never reset, so a caller wanting the
// messages of one phase subtracts an earlier reading.
void BenchWindow::showMessage(const QString &)
{
    ++m_messages;
}

void BenchWindow::announce(const QString &text)
{
    m_form.announce(text);
}

} // namespace lork
