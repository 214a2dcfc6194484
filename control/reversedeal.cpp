/*
 * Saves and shows a board with every handle standing, then scrambles it with random handle turns.
 * Form2 carries the turns: its slots are filled first, and the level then decides how many are
 * played, from slot 1 up. A failure ends the deal at once.
 */
#include "reversedeal.h"

#include "boardfile.h"
#include "difficultychoice.h"
#include "form2.h"
#include "handleboard.h"
#include "handlepictures.h"
#include "handleturn.h"

namespace lork {

std::optional<GameError> reverseDeal(const DealContext &context, Form2 &form2)
{
    LockWindow &window = context.window;
    context.random.reseed(context.clock.secondsSinceMidnight());

    QImage standing;
    // Loaded before the save, so that a picture that fails leaves the board file alone.
    if (auto error = loadPicture(context.paths.standingPicture, standing))
        return error;
    if (auto error = BoardFile(context.paths.boardFile).write(uniformBoard(kStanding)))
        return error;

    window.setCounterText(QStringLiteral("1"));
    for (int n = 1; n <= kHandleCount; ++n)
        window.showState(n, kStanding, standing);

    // Turns name handles 1 to 9 only, with a drawn 0 taken as 1.
    for (int slot = 1; slot <= Form2::kSlotCount; ++slot) {
        const int digit = drawDigit(context.random);
        form2.setCif(slot, QString::number(digit == 0 ? 1 : digit));
    }

    HandleTurn turn(window, context.paths);
    const int turns = slotsForLevel(form2.che());
    for (int slot = 1; slot <= turns; ++slot) {
        // Text that is not a number gives 0, which the range check skips.
        const int handle = form2.cif(slot).toInt();
        if (handle < 1 || handle > kHandleCount)
            continue;
        // Positions travel as single precision; the turn rounds them to whole twips.
        const QPointF place = window.handlePosition(handle);
        if (auto error = turn.main(static_cast<float>(place.x()), static_cast<float>(place.y())))
            return error;
    }

    // Set again so that the deal ends at 1 whatever the turns did.
    window.setCounterText(QStringLiteral("1"));
    return std::nullopt;
}

} // namespace lork
