// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game's window: the lock with its sixteen handles, the attempt counter, the three
// buttons and the difficulty boxes, each at its fixed place.
#pragma once

#include "difficultychoice.h"
#include "game.h"
#include "gameerror.h"
#include "gamepaths.h"
#include "lockwindow.h"
#include "randomness.h"

#include <QMessageBox>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;

namespace lork {

class HandleLabel;

// The caption of the game's message boxes.
inline const QString kProgramTitle = QStringLiteral("lork1.0");

class Form1 : public QWidget, public LockWindow, public DifficultyBoxes
{
    Q_OBJECT

public:
    // The folder, chance and clock go to the game (see Game).
    explicit Form1(GamePaths paths = {}, RandomSource *random = nullptr,
                   const Clock *clock = nullptr, QWidget *parent = nullptr);
    ~Form1() override;

    // What every click of the window goes to.
    const Game &game() const { return m_game; }

    QPointF handlePosition(int handle) const override;
    void showState(int handle, HandleState state, const QImage &picture) override;
    QString counterText() const override;
    void setCounterText(const QString &text) override;
    void showMessage(const QString &text) override;
    void announce(const QString &text) override;
    void clearBox(int box) override;

private:
    void buildControls();
    void sizeCaptions();
    void buildHandles();
    void connectEvents();
    void whenNoBoxIsOpen(std::function<void()> action);
    void report(const std::optional<GameError> &error);
    void showBox(QMessageBox::Icon icon, const QString &text);

    Game m_game;

    std::array<HandleLabel *, 16> m_handles{};
    std::array<QCheckBox *, 3> m_boxes{};
    QFrame *Frame1 = nullptr;
    QLabel *ca = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;
    QPushButton *Command3 = nullptr;
    // A box made and about to be shown, while it waits for a screen reader (see showBox).
    QWidget *m_comingBox = nullptr;
};

} // namespace lork
