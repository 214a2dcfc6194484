// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The system's requests that the game end (a log-out, a closed terminal, Ctrl+C), which the
// game answers as a closed window, so that its folder is freed on the way out. Each system
// hears them its own way (endrequests_linux.cpp, endrequests_windows.cpp; a browser sends
// none, endrequests_web.cpp), and the build picks the one it builds for.
#pragma once

namespace lork {

// From now on, when the system asks the program to end (SIGTERM, SIGHUP or SIGINT on
// Linux: a log-out, a closed terminal, Ctrl+C; on Windows the end of the session and
// Ctrl+C), the application quits through its event loop as a closed window would make it,
// so that everything is put away on the way out. Needs the application object.
void quitOnEndRequests();

} // namespace lork
