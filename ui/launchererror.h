// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The menu's launcher (packaging/lork.in) could not give the player a folder to play in.
// A player who started the game from the menu reads no terminal, so the launcher starts
// the game all the same with the reason in an environment variable, and the game shows
// it in a box, plays nowhere and ends.
#pragma once

#include <QString>

namespace lork {

inline constexpr char kLauncherErrorVariable[] = "LORK_LAUNCHER_ERROR";
// Set by the launcher, before it makes any folder, to learn whether the command line is
// one to play with: the game then exits 0 if it would play and 1 if it would answer or
// refuse, and writes nothing.
inline constexpr char kCheckCommandLineVariable[] = "LORK_CHECK_COMMAND_LINE";
// The folder the launcher gives the player to play in, which the help then names.
inline constexpr char kPlayerFolderVariable[] = "LORK_PLAYER_FOLDER";

// Shows the launcher's reason (the variable's value) in a box and returns true once the
// player has closed it; returns false at once when there is none. Needs the application
// object.
bool showLauncherError(const QString &reason);

} // namespace lork
