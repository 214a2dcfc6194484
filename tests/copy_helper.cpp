// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The folder claim test's other copy of the game: a real game window (offscreen) on the
// folder it is given. It turns handle 8 with a click, so that it claims the folder, prints
// "claimed", and then obeys one command a line on its standard input:
//     turn N    clicks handle N and prints "counter C", C the counter after it
//     close     closes the window, which ends the program
// As the game does, it ends through its event loop on SIGTERM, SIGHUP and SIGINT.
//
//     copy_helper FOLDER
#include "form1.h"
#include "gamepaths.h"
#include "handlelabel.h"
#include "systemfile.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTest>

#include <cstdio>

#include <unistd.h>

namespace {

void say(const QByteArray &line)
{
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    lork::quitOnEndRequests();
    if (argc != 2) {
        std::fprintf(stderr, "usage: copy_helper FOLDER\n");
        return 2;
    }
    lork::Form1 window(lork::GamePaths::inFolder(QString::fromLocal8Bit(argv[1])));
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    const auto turn = [&](int n) {
        auto *handle = window.findChild<lork::HandleLabel *>(QStringLiteral("a%1").arg(n));
        QTest::mouseClick(handle, Qt::LeftButton);
    };
    turn(8);
    say("claimed");

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &window, [&] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            window.close();
            return;
        }
        pending.append(buffer, got);
        while (pending.contains('\n')) {
            const qsizetype end = pending.indexOf('\n');
            const QByteArray command = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (command.startsWith("turn ")) {
                turn(command.mid(5).toInt());
                say("counter " + window.counterText().toLatin1());
            } else if (command == "close") {
                window.close();
            }
        }
    });
    return app.exec();
}
