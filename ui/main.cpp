// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandline.h"
#include "endrequests.h"
#include "form1.h"
#include "launchererror.h"
#include "systemconsole.h"

#include <QApplication>
#include <QByteArray>
#include <QList>

#include <cstdlib>

namespace {

// What Qt says while it opens the screen, held back until it is known to have opened it.
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};
QList<HeldMessage> heldMessages;
QtMessageHandler qtsHandler = nullptr;

// With no screen to open (no X server, no Wayland, a platform that cannot start) Qt ends
// the program at once, in English, with a core dump. The only end it comes to while the
// application object is made is that one, so the player is told it in Russian, and the
// game ends as a program ends that cannot do what it was asked, before it has touched
// any file.
void whileOpeningTheScreen(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg) {
        (void)lork::tellOnConsole(
            QStringLiteral("lork: игре негде открыть окно: нет экрана, к которому можно "
                           "подключиться (ни DISPLAY, ни WAYLAND_DISPLAY не ведут к работающему "
                           "экрану, или его платформа не запускается)\n"),
            lork::ConsoleStream::Error);
        std::_Exit(1);
    }
    heldMessages.append({type, QByteArray(context.category), text});
}

} // namespace

int main(int argc, char *argv[])
{
    // --help, --version and what the game does not take are answered before Qt starts, so
    // they need no window and no display.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments += QString::fromLocal8Bit(argv[i]);
    const lork::CommandLine line = lork::readCommandLine(
        arguments, lork::fromConsoleEncoding(qgetenv(lork::kPlayerFolderVariable)));
    if (qEnvironmentVariableIsSet(lork::kCheckCommandLineVariable))
        return line.action == lork::CommandLineAction::Play ? 0 : 1;
    if (line.action == lork::CommandLineAction::Tell) {
        // Text that never reached its reader is a failure, told where it still may be read.
        const QString failure = lork::tellOnConsole(line.text, lork::ConsoleStream::Output);
        if (failure.isEmpty())
            return line.exitStatus;
        (void)lork::tellOnConsole(
            QStringLiteral("lork: ответ не записан в стандартный вывод: %1\n").arg(failure),
            lork::ConsoleStream::Error);
        return 1;
    }
    if (line.action == lork::CommandLineAction::Refuse) {
        (void)lork::tellOnConsole(line.text, lork::ConsoleStream::Error);
        return line.exitStatus;
    }

    qtsHandler = qInstallMessageHandler(whileOpeningTheScreen);
    QApplication app(argc, argv);
    qInstallMessageHandler(qtsHandler);
    for (const HeldMessage &held : std::as_const(heldMessages)) {
        const QMessageLogContext context(nullptr, 0, nullptr,
                                         held.category.isEmpty() ? nullptr : held.category.constData());
        qt_message_output(held.type, context, held.text);
    }
    heldMessages.clear();

    // The menu's launcher found no folder to play in, and says why through the game, in
    // the locale's encoding, as the system's tools gave it the reason.
    if (lork::showLauncherError(lork::fromConsoleEncoding(qgetenv(lork::kLauncherErrorVariable))))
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
