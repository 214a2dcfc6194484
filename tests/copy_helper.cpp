// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The folder claim test's other copy of the game: a real game window (offscreen) on the
// folder it is given. It turns handle 8 with a click, so that it claims the folder, prints
// "claimed", and then obeys one command a line on its standard input:
//     turn N    clicks handle N and prints "counter C", C the counter after it
//     close     closes the window, which ends the program
// As the game does, it ends through its event loop when the system asks it to end (SIGTERM,
// SIGHUP and SIGINT on Linux; Ctrl+C on Windows).
//
//     copy_helper FOLDER
#include "endrequests.h"
#include "form1.h"
#include "gamepaths.h"
#include "handlelabel.h"

#include <QApplication>
#include <QMetaObject>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

void say(const QByteArray &line)
{
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The game's window and its event loop; everything in it is put away when it returns, the
// claim of the folder with it.
int play(int argc, char *argv[])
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

    // The commands are read on a thread of their own, which hands each line to the window's
    // thread: the same on every system, where a socket notifier on standard input would
    // work on Linux only. At the end of the input the window closes. The lines go through
    // a relay that is never deleted, since the reader may outlive the window; the window's
    // loop is the only place they are carried out, so the window is there for them.
    const auto obey = [&](const QByteArray &command) {
        if (command.startsWith("turn ")) {
            turn(command.mid(5).toInt());
            say("counter " + window.counterText().toLatin1());
        } else if (command == "close") {
            window.close();
        }
    };
    auto *relay = new QObject;
    std::thread reader([relay, obey, &window] {
        char line[256];
        while (std::fgets(line, sizeof line, stdin)) {
            const QByteArray command = QByteArray(line).trimmed();
            QMetaObject::invokeMethod(relay, [obey, command] { obey(command); },
                                      Qt::QueuedConnection);
        }
        QMetaObject::invokeMethod(relay, [&window] { window.close(); }, Qt::QueuedConnection);
    });
    reader.detach();
    return app.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    const int status = play(argc, argv);
    // The reader may still wait for a line in fgets(), holding standard input's lock, and
    // the C library's exit takes the lock of every stream to flush it (glibc 2.41 does), so
    // a plain return would never end. The game has been put away already; only the output
    // is left to flush.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}
