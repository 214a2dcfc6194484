// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game's message boxes, which fit the screen they are on: a message may name a file
// whose path is hundreds of letters long with no space in it, and a box as wide as that
// path would run off the screen.
#pragma once

#include <QMessageBox>

namespace lork {

// A QMessageBox that, when shown, lets a long stretch of its text with no space in it
// wrap, and is made no wider or taller, frame and all, than the free part of its screen,
// and kept on it. Its text stays as it was given.
class FittingBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    void fit();
};

} // namespace lork
