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
        PictureUnreadable,
        FolderInUse, // another copy of the game plays in the folder (path)
        // The folder's claim file (path) names another computer (reason), and whether the
        // game still runs there cannot be known from here.
        FolderClaimedElsewhere,
        // The claim file (path) cannot be made or used (reason), so the folder cannot be
        // held against a second window, and nothing is saved.
        FolderUnclaimable,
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
