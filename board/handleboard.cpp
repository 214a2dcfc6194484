#include "handleboard.h"

#include <algorithm>

namespace lork {

Board openingPattern()
{
    const auto s = kStanding;
    const auto l = kLying;
    return {l, l, s, s, l, l, s, s, s, l, l, s, l, s, l, s};
}

Board uniformBoard(const QString &state)
{
    Board board;
    board.fill(state);
    return board;
}

bool isOpen(const Board &board)
{
    return std::all_of(board.begin(), board.end(),
                       [&](const QString &state) { return state == board.front(); });
}

QString flipped(const QString &state)
{
    return state == kStanding ? kLying : kStanding;
}

} // namespace lork
