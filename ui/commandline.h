// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What the game makes of its command line, before Qt starts: --help and --version are
// answered without a window (and so without a display), and anything it does not take is
// refused as command-line programs refuse it. The options Qt itself reads are let through.
#pragma once

#include <QString>
#include <QStringList>

namespace lork {

enum class CommandLineAction {
    Play, // start the window
    Tell, // print the text and exit with the status, playing nothing
    Refuse, // say the text as an error and exit with the status
};

struct CommandLine {
    CommandLineAction action = CommandLineAction::Play;
    QString text;
    int exitStatus = 0;
};

// The status of a command line the game does not take, as command-line programs give it.
inline constexpr int kUsageExitStatus = 2;

// arguments are the program's arguments without its own name. Where playerFolder is not
// empty (the menu's launcher gives each player a folder), the help says the game plays there.
CommandLine readCommandLine(const QStringList &arguments, const QString &playerFolder = {});

} // namespace lork
