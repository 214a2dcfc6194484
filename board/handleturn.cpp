// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "handleturn.h"

#include "announcement.h"
#include "boardfile.h"
#include "handlepictures.h"

#include <QVarLengthArray>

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
    // Handles whose picture is set, in order: the column, then the whole row, so the
    // turned handle itself is drawn twice but flipped once.
    QVarLengthArray<int, 8> shown;
    for (int n = 1; n <= kHandleCount; ++n) {
        if (lefts[n - 1] == column) {
            board[n - 1] = flipped(board[n - 1]);
            shown.append(n);
        }
    }
    for (int n = 1; n <= kHandleCount; ++n) {
        if (tops[n - 1] == row) {
            if (lefts[n - 1] != column)
                board[n - 1] = flipped(board[n - 1]);
            shown.append(n);
        }
    }
    const QString counter = QString::number(m_window.counterText().toLongLong() + 1);

    if (auto error = BoardFile(m_paths.boardFile).write(board))
        return error;

    for (const int n : shown)
        m_window.showState(n, board[n - 1], pictures.forState(board[n - 1]));
    m_window.setCounterText(counter);
    // Said before the win box comes up: a reader then reads the box after it.
    m_window.announce(turnAnnouncement(handleAt(lefts, tops, column, row), board, counter));
    if (isOpen(board))
        m_window.showMessage(kWinMessage);
    return std::nullopt;
}

} // namespace lork
