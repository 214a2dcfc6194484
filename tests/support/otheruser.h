// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Runs one case of the test program again as the user nobody: root may write any file
// whatever its permissions, so a case about permissions would pass as root for the wrong
// reason. The test command runs as root in CI.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <QTest>

#include <optional>

#include "testsystem.h"

// Runs "function:row" of this program as the user that the command asOther makes it (see
// testsystem.h), and fails the current test if that run does not pass. Gives the reason
// instead when it cannot be run at all, or when that user may not read the files in reads
// that the case needs (a clone below root's own home, which only root may enter).
inline std::optional<QString> runAsOtherUser(const QStringList &asOther, const QString &testCase,
                                             const QStringList &reads = {})
{
    const QString program = asOther.first();
    const QStringList become = asOther.mid(1);
    const auto run = [&](const QStringList &arguments, QByteArray &output) {
        return lork::test::runToEnd(
            program, become + QStringList{QCoreApplication::applicationFilePath()} + arguments,
            60000, &output);
    };
    // Whether that user may run this program at all (a build folder only root can enter).
    QByteArray output;
    if (!run({QStringLiteral("-functions")}, output))
        return QStringLiteral("%1 cannot run this test program: %2").arg(become.join(u' '))
            .arg(QString::fromLocal8Bit(output.trimmed()));
    // setpriv finds the program as root, so that it may run while what it reads is shut.
    for (const QString &path : reads) {
        if (!lork::test::runToEnd(program,
                                  become + QStringList{QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                                                       QStringLiteral("test -r \"$1\""),
                                                       QStringLiteral("sh"), path},
                                  60000))
            return QStringLiteral("%1 may not read %2").arg(become.join(u' '), path);
    }
    const bool passed = run({testCase}, output);
    // The case itself must have run and passed there, not been skipped.
    const QByteArray name = "::" + QByteArray(QTest::currentTestFunction()) + '('
        + QTest::currentDataTag() + ')';
    bool ran = false;
    for (const QByteArray &line : output.split('\n'))
        ran = ran || (line.startsWith("PASS   : ") && line.trimmed().endsWith(name));
    if (!passed || !ran)
        qWarning("%s", output.constData());
    [&] {
        QVERIFY2(passed, qPrintable(QStringLiteral("%1 failed as %2").arg(testCase, become.join(u' '))));
        QVERIFY2(ran, qPrintable(QStringLiteral("%1 did not pass as %2").arg(testCase, become.join(u' '))));
    }();
    return std::nullopt;
}

// The same as the user nobody, who has none of the superuser's rights.
inline std::optional<QString> runAsNobody(const QString &testCase, const QStringList &reads = {})
{
    QString why;
    const QStringList asNobody = lork::test::asNobody(why);
    if (asNobody.isEmpty())
        return why;
    return runAsOtherUser(asNobody, testCase, reads);
}
