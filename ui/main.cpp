// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "form1.h"
#include "systemfile.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // A log-out ends the game as closing its window does, and so frees its folder.
    lork::quitOnEndRequests();
    // Lets a Wayland desktop match the window to the installed desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.lork.Lork"));
    lork::Form1 window;
    app.setWindowIcon(window.windowIcon());
    window.show();
    return app.exec();
}
