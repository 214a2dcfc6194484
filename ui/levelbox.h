// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A difficulty check box: only its tick square shows, in a place of 17 x 17 pixels. A screen
// reader's toggle is a click on it, as the mouse's is.
#pragma once

#include <QCheckBox>

namespace lork {

// Where the style's tick square is larger than the place (Adwaita's is 22 x 22), the box
// draws the style's square at its own size and shrinks the picture to fit, instead of
// letting the place cut its right and bottom edges off.
class LevelBox : public QCheckBox
{
    Q_OBJECT

public:
    explicit LevelBox(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &position) const override;
};

} // namespace lork
