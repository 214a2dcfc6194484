// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "handleturn.h"

#include "announcement.h"
#include "boardfile.h"
#include "handlepictures.h"

#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace lork {

namespace {

// The handle standing at a grid place, or 0 where none does.
int handleAt(const std::array<qint16, kHandleCount> &lefts,
             const std::array<qint16, kHandleCount> &tops, qint16 left, qint16 top)
{
    for (int n = 1; n <= kHandleCount; ++n) {
        if (lefts[n - 1] == left && tops[n - 1] == top)
            return n;
    }
    return 0;
}

} // namespace

qint16 toGridCoordinate(double twips)
{
    // Far-off values clamp to the ends of the range, where no handle stands.
    constexpr double low = std::numeric_limits<qint16>::min();
    constexpr double high = std::numeric_limits<qint16>::max();
    if (!(twips > low))
        return std::numeric_limits<qint16>::min();
    if (!(twips < high))
        return std::numeric_limits<qint16>::max();
    return static_cast<qint16>(std::lround(twips));
}

HandleTurn::HandleTurn(LockWindow &window, GamePaths paths)
    : m_window(window)
    , m_paths(std::move(paths))
{
}

std::optional<GameError> HandleTurn::main(double x, double y)
{
    // While the counter reads "0" no move has been made yet and the lock shows the
    // opening pattern, whatever an earlier game left in the file.
    Board board;
    if (m_window.counterText() == QLatin1String("0")) {
        board = openingPattern();
    } else if (auto error = BoardFile(m_paths.boardFile).read(board)) {
        return error;
    }

    HandlePictures pictures;
    if (auto error = pictures.load(m_paths))
        return error;

    std::array<qint16, kHandleCount> lefts;
    std::array<qint16, kHandleCount> tops;
    for (int n = 1; n <= kHandleCount; ++n) {
        const QPointF place = m_window.handlePosition(n);
        lefts[n - 1] = toGridCoordinate(place.x());
        tops[n - 1] = toGridCoordinate(place.y());
    }

    const qint16 column = toGridCoordinate(x);
    const qint16 row = toGridCoordinate(y);
    // The column flips, then the rest of the row, so the turned handle flips once.
    for (int n = 1; n <= kHandleCount; ++n) {
        if (lefts[n - 1] == column)
            board[n - 1] = flipped(board[n - 1]);
    }
    for (int n = 1; n <= kHandleCount; ++n) {
        if (tops[n - 1] == row && lefts[n - 1] != column)
            board[n - 1] = flipped(board[n - 1]);
    }
    const QString counter = QString::number(m_window.counterText().toLongLong() + 1);

    if (auto error = BoardFile(m_paths.boardFile).write(board))
        return error;

    // All sixteen handles show the board just saved, each once: the file may have been
    // changed since the last turn (by hand, by a sync tool), and the lock must not go on
    // showing handles the file no longer holds.
    for (int n = 1; n <= kHandleCount; ++n)
        m_window.showState(n, board[n - 1], pictures.forState(board[n - 1]));
    m_window.setCounterText(counter);
    // Said before the win box comes up, which the window holds back until a screen reader
    // has had time to take the sentence.
    m_window.announce(turnAnnouncement(handleAt(lefts, tops, column, row), board, counter));
    if (isOpen(board))
        m_window.showMessage(kWinMessage);
    return std::nullopt;
}

} // namespace lork
