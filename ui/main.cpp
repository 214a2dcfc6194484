// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandline.h"
#include "endrequests.h"
#include "form1.h"
#include "launchererror.h"
#include "systemconsole.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // --help, --version and what the game does not take are answered before Qt starts, so
    // they need no window and no display.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments += QString::fromLocal8Bit(argv[i]);
    const lork::CommandLine line = lork::readCommandLine(arguments);
    if (line.action != lork::CommandLineAction::Play) {
        lork::tellOnConsole(line.text, line.action == lork::CommandLineAction::Tell
                                           ? lork::ConsoleStream::Output
                                           : lork::ConsoleStream::Error);
        return line.exitStatus;
    }

    QApplication app(argc, argv);
    // The menu's launcher found no folder to play in, and says why through the game.
    if (lork::showLauncherError(qEnvironmentVariable(lork::kLauncherErrorVariable)))
        return 1;
    // A log-out ends the game as closing its window does, and so frees its folder.
    lork::quitOnEndRequests();
    // Lets a Wayland desktop match the window to the installed desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.lork.Lork"));
    lork::Form1 window;
    app.setWindowIcon(window.windowIcon());
    window.show();
    return app.exec();
}
