// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Other programs run by the tests, where the system starts them (Linux and Windows alike).
#include "testsystem.h"

#include <QProcess>

namespace lork::test {

bool runToEnd(const QString &program, const QStringList &arguments, int timeoutMs,
              QByteArray *output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(timeoutMs);
    if (output)
        *output = process.readAll();
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace lork::test
