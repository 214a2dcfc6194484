// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What went wrong with one of the game's files, worded for the player.
#pragma once

#include <QString>

namespace lork {

struct GameError {
    enum class Kind {
        BoardUnreadable, // the board file is missing or cannot be opened
        BoardMalformed,  // the board file holds something that is not a board
        BoardUnwritable, // the board could not be saved
        // Where the board is saved (path) stands a file that holds no board (reason): it is
        // left as it is, and nothing is saved.
        NotABoard,
        PictureUnreadable,
        FolderInUse, // another copy of the game plays in the folder (path)
        // The folder's claim file (path) names another computer (reason), and whether the
        // game still runs there cannot be known from here.
        FolderClaimedElsewhere,
        // The claim file (path) cannot be made or used (reason), so the folder cannot be
        // held against a second window, and nothing is saved.
        FolderUnclaimable,
        // The player may not make files in the folder (path) at all (reason, in plain words),
        // so the game cannot play there.
        FolderUnwritable,
        // The claim file (path) this window held is gone or is another file now: someone
        // removed it, and another window may have claimed the folder since.
        FolderClaimLost,
    };

    Kind kind;
    QString path; // as the game opens it; the message names it with its whole folder
    QString reason; // in Russian, without a full stop
    // What the failure left behind, told in place of "Ничего не изменилось" where something
    // did change: a reverse deal that stopped after some of its turns says how far it got.
    QString outcome = {};

    // The whole text shown to the player: the file, the reason and how to go on.
    QString message() const;
};

} // namespace lork
