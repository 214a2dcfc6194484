// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The faces of the window's captions and of its title, on Linux and Windows alike: each is
// a list of families, and the first one the system has is used.
#pragma once

#include <QFont>

namespace lork {

// Every caption but the title, 11 pixels high.
QFont captionFont();
// The title "ЛОРК", 18 pixels high and bold.
QFont titleFont();

} // namespace lork
