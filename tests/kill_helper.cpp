// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The kill test's helper: turns random handles in the game folder it is given until it is
// killed, as a click would (the game claims the folder at its first turn; each turn reads
// the board from the file, turns it and saves it). It prints "ready" once it is set up and
// then, after every turn, the sixteen digits of the board it saved, one line each, so the
// test knows what the file may hold. The board file must be there when it starts.
//
//     kill_helper FOLDER SEED
#include "boardfile.h"
#include "game.h"
#include "gamepaths.h"
#include "handleboard.h"
#include "support/boarddigits.h"
#include "support/fakelockwindow.h"
#include "support/recordingboxes.h"
#include "support/testsystem.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <random>

#include <unistd.h>

namespace {

// One write for each line, so that a kill never leaves half a line in the pipe.
bool say(const QByteArray &line)
{
    return ::write(STDOUT_FILENO, line.constData(), size_t(line.size())) == line.size();
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: kill_helper FOLDER SEED\n");
        return 2;
    }
    // One board a line, "\n" and nothing else, on every system.
    lork::test::makeStandardOutputBinary();
    const QString folder = QString::fromLocal8Bit(argv[1]);
    std::mt19937 chance(static_cast<std::mt19937::result_type>(std::strtoul(argv[2], nullptr, 10)));
    const lork::GamePaths paths = lork::GamePaths::inFolder(folder);
    // The window shows the board the file holds, and from then on what the turns show it.
    // Its counter never reads "0", so every turn reads the board from the file.
    FakeLockWindow window;
    window.counter = QStringLiteral("1");
    if (const auto error = lork::BoardFile(paths.boardFile).read(window.showing)) {
        std::fprintf(stderr, "%s\n", qPrintable(error->message()));
        return 1;
    }
    RecordingBoxes boxes;
    lork::Game game(window, boxes, paths);
    if (!say("ready\n"))
        return 1;
    for (;;) {
        const lork::GridPlace place = lork::kGrid[chance() % lork::kHandleCount];
        if (const auto error = game.turnHandle(place.left, place.top)) {
            std::fprintf(stderr, "%s\n", qPrintable(error->message()));
            return 1;
        }
        // Only what the turn showed last matters; the fake would keep every picture.
        window.shown.clear();
        window.messages.clear();
        window.countersAtMessages.clear();
        window.boardsAtMessages.clear();
        if (!say(digitsOf(window.showing).toLatin1() + '\n'))
            return 1;
    }
}
