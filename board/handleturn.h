// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The move of the puzzle: turning the handle at a grid place flips its column and its row.
#pragma once

#include "gameerror.h"
#include "gamepaths.h"
#include "lockwindow.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace lork {

// What the turn says when it has opened the lock.
inline const QString kWinMessage = QStringLiteral("CONGRATULATION, YOU OPENED IT");

class HandleTurn
{
public:
    // What is asked right before the board is saved: an error there ends the turn with
    // nothing changed (the game checks that it still holds its folder).
    using SaveCheck = std::function<std::optional<GameError>()>;

    HandleTurn(LockWindow &window, GamePaths paths, SaveCheck beforeSave = {});

    // Turns the handle whose left is x and whose top is y (twips). Every handle with that
    // left flips, then every other handle with that top; the board is saved, all sixteen
    // handles show it, the counter steps on, a screen reader is told the new board, and an
    // open lock is announced.
    //
    // A turn happens whole or not at all: the board, the pictures and the save come first,
    // and only then does the window change. On an error nothing has changed.
    [[nodiscard]] std::optional<GameError> main(double x, double y);

    // What a turn that says nothing of itself says before its win box, from the board it
    // left and the counter it set.
    using OpenSentence = std::function<QString(const Board &board, const QString &counter)>;

    // The same turn with nothing said of it: a recorded turn of the reverse deal, which says
    // once what it dealt when its turns are done, since a recorded turn said aloud would give
    // the hint away. An open lock still brings up the win box, after the sentence that
    // whenOpen makes: a screen reader then hears the lock before the box, as after a turn of
    // the player's. After a turn that went through, left is the board it saved and shows.
    [[nodiscard]] std::optional<GameError> unsaid(double x, double y, Board &left,
                                                  const OpenSentence &whenOpen);

private:
    [[nodiscard]] std::optional<GameError> make(double x, double y, const OpenSentence *whenOpen,
                                                Board &left);

    LockWindow &m_window;
    GamePaths m_paths;
    SaveCheck m_beforeSave;
};

// Grid places are compared as whole twips in 16 bits, rounded to the nearest.
qint16 toGridCoordinate(double twips);

} // namespace lork
