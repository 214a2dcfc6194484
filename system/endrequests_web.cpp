// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The requests to end in a web browser: there are none.
#include "endrequests.h"

namespace lork {

void quitOnEndRequests()
{
    // A browser sends no signals: a tab is closed with its page, and its claim goes with it.
}

} // namespace lork
