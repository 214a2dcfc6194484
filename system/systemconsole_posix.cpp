// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game's words on a terminal, on Linux and the other POSIX systems, and in the
// browser's console: written whole to the standard output or error.
#include "systemconsole.h"
#include "systemconsole_p.h"

#include "systemfile.h"

#include <QByteArray>

#include <cerrno>
#include <unistd.h>

namespace lork {

QString tellOnConsole(const QString &text, ConsoleStream stream)
{
    const int fd = stream == ConsoleStream::Output ? STDOUT_FILENO : STDERR_FILENO;
    const QByteArray bytes = consoleBytes(text);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        // A pipe that is full and set not to wait has lost the text as surely as a full
        // disk: that is told, not waited out.
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return QStringLiteral("канал полон, а читающая из него программа ждать не велит");
        if (written < 0)
            return describeSystemError(errno);
        if (written == 0)
            return describeSystemError(EIO);
        done += written;
    }
    return {};
}

} // namespace lork
