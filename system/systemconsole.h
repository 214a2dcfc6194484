// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game's few words outside its window (its help, its version, a command line it does
// not take), said where the player who typed the command reads them. Needs no application
// object, and no display where the system's terminal is enough.
#pragma once

#include <QString>

namespace lork {

enum class ConsoleStream { Output, Error };

// Writes text to the program's standard output or error, in the terminal's encoding. A
// program with no terminal and no output file (a Windows program started from Explorer or
// a shortcut) shows the text in a message box instead, so that it is never lost. Returns
// an empty string once the whole text is written, or else the reason in Russian (a full
// disk, a pipe that takes no more, a closed output), so that the caller can say it failed.
[[nodiscard]] QString tellOnConsole(const QString &text, ConsoleStream stream);

// Text that another program of the system (a shell script, the system's own tools) wrote
// in the encoding of the player's locale, as the game shows it.
QString fromConsoleEncoding(const QByteArray &bytes);

} // namespace lork
