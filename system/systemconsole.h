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
// a shortcut) shows the text in a message box instead, so that it is never lost.
void tellOnConsole(const QString &text, ConsoleStream stream);

} // namespace lork
