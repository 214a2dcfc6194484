// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal's encoding in the browser: its console, which reads the program's output
// as UTF-8 whatever the page's language, and gives it UTF-8. Nothing is converted, and
// the C library's conversion tables stay out of the page.
#include "systemconsole.h"
#include "systemconsole_p.h"

namespace lork {

QByteArray consoleBytes(const QString &text)
{
    return text.toUtf8();
}

QString fromConsoleEncoding(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes);
}

} // namespace lork
