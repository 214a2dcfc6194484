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
int handleAt(const GridPlaces &places, GridPlace at)
{
    for (int n = 1; n <= kHandleCount; ++n) {
        if (places[n - 1].left == at.left && places[n - 1].top == at.top)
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

HandleTurn::HandleTurn(LockWindow &window, GamePaths paths, SaveCheck beforeSave)
    : m_window(window)
    , m_paths(std::move(paths))
    , m_beforeSave(std::move(beforeSave))
{
}

std::optional<GameError> HandleTurn::main(double x, double y)
{
    Board left;
    return make(x, y, nullptr, left);
}

std::optional<GameError> HandleTurn::unsaid(double x, double y, Board &left,
                                            const OpenSentence &whenOpen)
{
    return make(x, y, &whenOpen, left);
}

std::optional<GameError> HandleTurn::make(double x, double y, const OpenSentence *whenOpen,
                                          Board &left)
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

    // The handles are found where the window shows them, compared as whole twips.
    GridPlaces places;
    for (int n = 1; n <= kHandleCount; ++n) {
        const QPointF place = m_window.handlePosition(n);
        places[n - 1] = {toGridCoordinate(place.x()), toGridCoordinate(place.y())};
    }
    const GridPlace at{toGridCoordinate(x), toGridCoordinate(y)};
    board = turned(board, at, places);
    const QString counter = QString::number(m_window.counterText().toLongLong() + 1);

    if (m_beforeSave)
        if (auto error = m_beforeSave())
            return error;
    if (auto error = BoardFile(m_paths.boardFile).write(board))
        return error;

    // All sixteen handles show the board just saved, each once: the file may have been
    // changed since the last turn (by hand, by a sync tool), and the lock must not go on
    // showing handles the file no longer holds.
    for (int n = 1; n <= kHandleCount; ++n)
        m_window.showState(n, board[n - 1], pictures.forState(board[n - 1]));
    m_window.setCounterText(counter);
    left = board;
    // Said before the win box comes up, which the window holds back until a screen reader
    // has had time to take the sentence.
    const bool open = isOpen(board);
    if (!whenOpen)
        m_window.announce(turnAnnouncement(handleAt(places, at), board, counter));
    else if (open && *whenOpen)
        m_window.announce((*whenOpen)(board, counter));
    if (open)
        m_window.showMessage(kWinMessage);
    return std::nullopt;
}

} // namespace lork
