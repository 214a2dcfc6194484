// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The rule of a turn, written out plainly for the tests to check the game against: the
// turn at (x, y) flips every handle whose left is x or whose top is y, each handle once.
#pragma once

#include "handleboard.h"

#include <QSet>

inline bool turnFlips(int handle, int x, int y)
{
    const lork::GridPlace place = lork::kGrid[handle - 1];
    return place.left == x || place.top == y;
}

// The handles in the column and in the row of handle h, h itself included.
inline QSet<int> crossOf(int h)
{
    QSet<int> cross;
    for (int n = 1; n <= lork::kHandleCount; ++n) {
        if (turnFlips(n, lork::kGrid[h - 1].left, lork::kGrid[h - 1].top))
            cross.insert(n);
    }
    return cross;
}

// Where the turn at (x, y) leaves a board.
inline lork::Board turned(lork::Board board, int x, int y)
{
    for (int n = 1; n <= lork::kHandleCount; ++n) {
        if (turnFlips(n, x, y))
            board[n - 1] = lork::flipped(board[n - 1]);
    }
    return board;
}

inline lork::Board turnedAt(const lork::Board &board, int handle)
{
    return turned(board, lork::kGrid[handle - 1].left, lork::kGrid[handle - 1].top);
}
