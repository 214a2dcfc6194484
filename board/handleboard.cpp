// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "handleboard.h"

#include <algorithm>

namespace lork {

Board openingPattern()
{
    constexpr auto s = HandleState::Standing;
    constexpr auto l = HandleState::Lying;
    return {l, l, s, s, l, l, s, s, s, l, l, s, l, s, l, s};
}

Board uniformBoard(HandleState state)
{
    Board board;
    board.fill(state);
    return board;
}

bool isOpen(const Board &board)
{
    // Comparing with the first handle covers both open boards, all standing and all lying.
    return std::all_of(board.begin(), board.end(),
                       [&](HandleState state) { return state == board.front(); });
}

HandleState flipped(HandleState state)
{
    return state == HandleState::Standing ? HandleState::Lying : HandleState::Standing;
}

Board turned(Board board, GridPlace at, const GridPlaces &places)
{
    for (int n = 1; n <= kHandleCount; ++n) {
        const GridPlace place = places[n - 1];
        // One test with "or" flips the crossing handle once; separate column and row passes would
        // flip it back. Handle 8 flips 3, 5, 8, 9, 10, 11 and 14, so the opening pattern becomes
        // 4, 5, 7, 10, 11, 12 and 16 standing.
        if (place.left == at.left || place.top == at.top)
            board[n - 1] = flipped(board[n - 1]);
    }
    return board;
}

} // namespace lork
