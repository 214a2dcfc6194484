// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game behind the window: every click the window takes reaches the game through one
// call here. The game keeps what outlives a click (the register, its files, its chance and
// clock) and works on the window only through LockWindow and DifficultyBoxes. From its first
// turn or deal until it ends, it holds its folder against other copies of the game.
#pragma once

#include "difficultychoice.h"
#include "folderclaim.h"
#include "form2.h"
#include "gameerror.h"
#include "gamepaths.h"
#include "handleturn.h"
#include "lockwindow.h"
#include "randomness.h"

#include <memory>
#include <optional>

namespace lork {

class Game
{
public:
    // Tests hand in their own folder, chance and clock; the game uses the working folder,
    // a seeded generator and the time of day.
    Game(LockWindow &window, DifficultyBoxes &boxes, GamePaths paths = {},
         RandomSource *random = nullptr, const Clock *clock = nullptr);
    ~Game();

    Game(const Game &) = delete;
    Game &operator=(const Game &) = delete;

    // While another running copy of the game holds the folder, a turn or a deal changes
    // nothing and says so (GameError::Kind::FolderInUse), and so it does while the folder
    // cannot be claimed at all (GameError::Kind::FolderUnclaimable). The claim is made
    // beside the file the board is saved into: where the board file is a link, beside the
    // file it leads to, so that two folders linked to one board are one folder here; but
    // only where that file is the player's own and nothing or a board. Right before every
    // save the claim's file is looked at again: once it has been removed or replaced, the
    // save is not made (GameError::Kind::FolderClaimLost) and the claim is given up.

    // A turn or a deal that has gone through tells a screen reader the board it left (see
    // announcement.h); one that failed says no more than its error.

    // A click on the handle at a grid place (twips): the handle turn there.
    [[nodiscard]] std::optional<GameError> turnHandle(double x, double y);

    // "Обновить": every handle gets a random state and the game starts again from
    // attempt 1. The board is drawn and saved before anything on screen changes: when the
    // pictures or the save fail, the window still shows the old board and the file still
    // holds it.
    [[nodiscard]] std::optional<GameError> randomDeal();

    // "Обратное": opens the lock, then turns it by 2, 5 or 10 recorded random turns, so
    // that turning the same handles again opens it. Each recorded turn is a whole handle
    // turn, as a click would make it, so the lock may announce itself open in the middle
    // of the deal. Both pictures are loaded and the open lock saved before anything on
    // screen or in the register changes, so a deal that fails there changes nothing. A turn
    // that fails ends the deal, the turns before it stay, and the error says how far the
    // deal got. The recorded turns are not said aloud, only the board the deal leaves.
    [[nodiscard]] std::optional<GameError> reverseDeal();

    // "Открыть": shows the turns of the last reverse deal that open the lock again; after a
    // deal that stopped at a failed turn, only the turns it made.
    void showHint();

    // The click on box `level` (1 to 3): clears the other two and makes `level` the
    // difficulty level. The clicked box keeps whatever tick the click gave it, so clicking
    // the ticked box clears it and still chooses its level.
    void chooseDifficulty(int level);

    // The register comes into being the first time a deal, the hint or a box needs it:
    // until then existingForm2() gives nothing, and form2() makes it.
    const Form2 *existingForm2() const { return m_form2.get(); }
    Form2 &form2();

private:
    [[nodiscard]] std::optional<GameError> claimFolder();
    // Checked right before every save: the claim's file is still the one this copy holds
    // (GameError::Kind::FolderClaimLost where it is not).
    [[nodiscard]] std::optional<GameError> claimStillHeld();
    // A turn as this game makes it, which checks the claim before it saves.
    HandleTurn handleTurn();

    LockWindow &m_window;
    DifficultyBoxes &m_boxes;
    GamePaths m_paths;
    SeededRandom m_ownRandom;
    SystemClock m_ownClock;
    RandomSource &m_random;
    const Clock &m_clock;
    std::unique_ptr<Form2> m_form2;
    // The slots of the move record whose turns the last reverse deal made: all of them,
    // unless it stopped at a failed turn.
    int m_madeSlots = Form2::kSlotCount;
    // The claim this copy holds, once it has one.
    std::unique_ptr<FolderClaim> m_claim;
};

} // namespace lork
