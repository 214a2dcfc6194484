#include "randomdeal.h"

#include "boardfile.h"
#include "form2.h"
#include "handleboard.h"
#include "handlepictures.h"

namespace lork {

std::optional<GameError> randomDeal(const DealContext &context, Form2 &form2)
{
    context.random.reseed(context.clock.secondsSinceMidnight());

    HandlePictures pictures;
    if (auto error = pictures.load(context.paths))
        return error;

    Board board;
    for (QString &state : board) {
        // The digit goes through the register and is read back from it as text;
        // "5" and above lie, below stand, so either state comes with equal chance.
        form2.setNumerok(QString::number(drawDigit(context.random)));
        state = form2.numerok() >= QLatin1String("5") ? kLying : kStanding;
    }

    if (auto error = BoardFile(context.paths.boardFile).write(board))
        return error;

    context.window.setCounterText(QStringLiteral("1"));
    for (int n = 1; n <= kHandleCount; ++n)
        context.window.showState(n, board[n - 1], pictures.forState(board[n - 1]));
    return std::nullopt;
}

} // namespace lork
