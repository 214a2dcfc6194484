// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The requests to end on Linux (and other Unix systems): the signals of a log-out, a closed
// terminal and Ctrl+C.
#include "endrequests.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <sys/socket.h>
#include <unistd.h>

namespace lork {

namespace {

int endRequests[2] = {-1, -1};

extern "C" void requestEnd(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(endRequests[1], &byte, 1);
    errno = saved;
}

} // namespace

void quitOnEndRequests()
{
    auto *application = QCoreApplication::instance();
    if (!application || endRequests[0] >= 0)
        return;
    // The handler only writes a byte to a socket; the event loop reads it and quits, so
    // that nothing but a write runs inside the signal.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, endRequests) != 0)
        return;
    auto *notifier = new QSocketNotifier(endRequests[0], QSocketNotifier::Read, application);
    QObject::connect(notifier, &QSocketNotifier::activated, application, [] {
        char bytes[16];
        while (::read(endRequests[0], bytes, sizeof bytes) > 0) { }
        QCoreApplication::quit();
    });
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = requestEnd;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(signal, &action, nullptr);
}

} // namespace lork
