// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a screen reader listens to the game, as the system tells it. Qt counts a window as
// listened to as soon as the desktop's accessibility is switched on, and on Linux that
// switch stays on once a reader has run; this asks who really listens. Each system has its
// own file (screenreaders_linux.cpp, screenreaders_other.cpp), which the build picks.
#pragma once

#include <optional>

namespace lork {

// True while some program other than the game takes the accessibility events of the
// desktop (on Linux: has asked the AT-SPI registry for some), false when none does, and
// nothing where the system cannot tell (no accessibility bus, no answer within a second, or
// a system with no such question), so that the caller goes by what Qt knows.
std::optional<bool> screenReaderListens();

} // namespace lork
