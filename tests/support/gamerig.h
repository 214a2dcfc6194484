// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game without its window: a fake lock window and difficulty boxes that record what the
// game does to them, chance that hands out the test's values, a clock that stands still,
// and the game over them all.
#pragma once

#include "game.h"
#include "gamepaths.h"
#include "randomness.h"
#include "fakelockwindow.h"
#include "recordingboxes.h"
#include "scriptedrandom.h"

struct GameRig {
    FakeLockWindow window;
    RecordingBoxes boxes;
    ScriptedRandom random;
    FixedClock clock;
    lork::Game game;

    // The game in a folder of the test's, with the rig's chance and clock.
    explicit GameRig(const lork::GamePaths &paths)
        : game(window, boxes, paths, &random, &clock)
    {
    }

    // Chance and a clock the test shares between games; the rig's own go unused.
    GameRig(const lork::GamePaths &paths, lork::RandomSource &chance, const lork::Clock &time)
        : game(window, boxes, paths, &chance, &time)
    {
    }

    // The game as it is started: its files below the working folder, its own chance and the
    // time of day.
    GameRig()
        : game(window, boxes)
    {
    }
};
