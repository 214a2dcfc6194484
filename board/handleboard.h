// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The lock: sixteen handles on a four-by-four grid, their two states and the pattern they
// show when the game starts.
#pragma once

#include <array>

namespace lork {

inline constexpr int kHandleCount = 16;

// A handle stands upright or lies flat, and a third state cannot be written down: so a
// turn always flips a handle into the other state, and showing a state always sets one of
// the two pictures. The board file keeps the two as the lines "1" and "2" (BoardFile), and
// a file with any other line is refused before it reaches a board.
enum class HandleState { Standing, Lying };

// Entry N - 1 is the state of handle N.
using Board = std::array<HandleState, kHandleCount>;

// Where a handle stands inside the lock's frame, in twips (15 twips to a pixel). A handle's
// column is the handles with its left, its row the handles with its top.
struct GridPlace {
    int left;
    int top;
};

// Where each handle stands, entry N - 1 for handle N.
using GridPlaces = std::array<GridPlace, kHandleCount>;

// Handle numbers run up the first column from the bottom, along the top row, then down the
// other three columns from the second row.
inline constexpr GridPlaces kGrid = {{
    {600, 2880}, {600, 2160}, {600, 1440}, {600, 720},
    {1320, 720}, {2160, 720}, {3000, 720},
    {1320, 1440}, {1320, 2160}, {1320, 2880},
    {2160, 1440}, {2160, 2160}, {2160, 2880},
    {3000, 1440}, {3000, 2160}, {3000, 2880},
}};

inline constexpr int kHandleWidthTwips = 435;
inline constexpr int kHandleHeightTwips = 345;
inline constexpr int kTwipsPerPixel = 15;

// The lock as it stands when the game starts; a turn uses it while the counter reads "0".
Board openingPattern();

// A board of sixteen handles in one state.
Board uniformBoard(HandleState state);

// The lock is open when all sixteen handles agree.
bool isOpen(const Board &board);

// Standing becomes lying and lying standing.
HandleState flipped(HandleState state);

// The move of the puzzle, on the board alone: the turn at a grid place flips every handle
// whose left or whose top is the place's, each once, so the handle standing there flips
// once too. It goes by where the handles stand (places), not by their numbers: a place
// where no handle stands flips the column or the row it lies on, if any.
Board turned(Board board, GridPlace at, const GridPlaces &places = kGrid);

} // namespace lork
