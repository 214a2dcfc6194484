// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game's icon, drawn for each of its sizes (ui/icons/lork-N.png), as a QIcon that reads
// a size's picture only when that size is asked for and keeps none: the window's start
// decodes only what the system asks of it, once.
#pragma once

#include <QIcon>
#include <QList>

namespace lork {

// The icon drawn at each of sizes (pixels), from the resources :/icons/lork-N.png. Every
// drawn size is given as drawn when asked for; the icon lists (availableSizes(), what a
// window system takes into a window's own icon) only those up to largestListed.
QIcon drawnIcon(const QList<int> &sizes, int largestListed);

} // namespace lork
