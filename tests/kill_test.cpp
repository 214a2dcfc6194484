// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A process that keeps turning handles, and so saving the board, is killed with SIGKILL at
// random moments. After every kill the board file is a whole 48-byte board: the last one
// the process reported, or the one a turn after it, never anything in between. A kill
// between a save's first write and its rename leaves the save's own file beside the board;
// the next save removes every such leftover.
//
// The folder is on the build's own disk, not a tmpfs, so that the saves' fsyncs are real.
// LORK_KILL_ROUNDS sets the number of kills (200 unless told).
#include "boardfile.h"
#include "support/testfolder.h"
#include "support/turnrule.h"

#include <QDir>
#include <QProcess>
#include <QTest>

#include <chrono>
#include <random>
#include <thread>

#include <signal.h>

using namespace lork;

namespace {

constexpr int kDefaultRounds = 200;

bool oneTurnApart(const Board &from, const Board &to)
{
    for (int handle = 1; handle <= kHandleCount; ++handle) {
        if (turnedAt(from, handle) == to)
            return true;
    }
    return false;
}

} // namespace

class KillTest : public QObject
{
    Q_OBJECT

private slots:
    void killedWhileSavingLeavesAWholeBoard();
};

void KillTest::killedWhileSavingLeavesAWholeBoard()
{
    bool ok = false;
    int rounds = qEnvironmentVariableIntValue("LORK_KILL_ROUNDS", &ok);
    if (!ok || rounds <= 0)
        rounds = kDefaultRounds;
    TestFolder folder(true, QStringLiteral(LORK_KILL_FOLDER));
    QVERIFY(!BoardFile(folder.boardPath()).write(openingPattern()));
    Board last = openingPattern();

    std::mt19937 chance(20261220);
    std::uniform_int_distribution<int> delay(1, 30);
    const QDir pict(folder.path() + QStringLiteral("/pict"));
    const QStringList leftoverPattern = {QStringLiteral("code.dat") + BoardFile::kSavingInfix + u'*'};
    int turns = 0, aheadOfReport = 0, idleRounds = 0, leftovers = 0;
    for (int round = 1; round <= rounds; ++round) {
        QProcess helper;
        helper.setProcessChannelMode(QProcess::SeparateChannels);
        helper.start(QStringLiteral(LORK_KILL_HELPER),
                     {folder.path(), QString::number(chance())});
        QVERIFY2(helper.waitForStarted(10000), qPrintable(helper.errorString()));
        // From the moment it starts turning.
        while (!helper.canReadLine() && helper.state() == QProcess::Running)
            helper.waitForReadyRead(10000);
        QVERIFY2(helper.readLine() == "ready\n", helper.readAllStandardError().constData());
        std::this_thread::sleep_for(std::chrono::milliseconds(delay(chance)));
        QVERIFY2(helper.state() == QProcess::Running, helper.readAllStandardError().constData());
        QCOMPARE(::kill(pid_t(helper.processId()), SIGKILL), 0);
        QVERIFY(helper.waitForFinished(10000));
        QCOMPARE(helper.exitStatus(), QProcess::CrashExit);

        // The boards the helper reported saving, in order.
        const QList<QByteArray> lines = helper.readAllStandardOutput().split('\n');
        int reported = 0;
        for (const QByteArray &line : lines) {
            if (line.isEmpty())
                continue;
            QCOMPARE(line.size(), kHandleCount);
            last = boardOf(line.constData());
            ++reported;
        }
        turns += reported;
        // The next round's first save removes it, so there is never more than one.
        const int left = int(pict.entryList(leftoverPattern, QDir::Files).size());
        QVERIFY2(left <= 1, qPrintable(QStringLiteral("round %1: %2 leftovers").arg(round).arg(left)));
        leftovers += left;
        idleRounds += reported == 0;

        const QByteArray bytes = folder.boardBytes();
        QVERIFY2(bytes.size() == 48, qPrintable(QStringLiteral("round %1: the board file has %2 bytes")
                                                     .arg(round).arg(bytes.size())));
        Board saved;
        const auto error = BoardFile(folder.boardPath()).read(saved);
        // QVERIFY2 builds its message even when the check holds, so the message is made only
        // once there is an error to read it from.
        if (error)
            QFAIL(qPrintable(QStringLiteral("round %1: %2").arg(round).arg(error->message())));
        QCOMPARE(bytes, BoardFile::encode(saved));
        if (saved != last) {
            // Killed after the rename and before it could say so.
            QVERIFY2(oneTurnApart(last, saved),
                     qPrintable(QStringLiteral("round %1: the file holds %2, last reported %3")
                                    .arg(round).arg(digitsOf(saved), digitsOf(last))));
            ++aheadOfReport;
            last = saved;
        }
    }
    qInfo("%d kills after %d turns in all (%d kills before any turn); the file was a turn "
          "ahead of the last report %d times; %d kills left a save's own file behind",
          rounds, turns, idleRounds, aheadOfReport, leftovers);
    // Only the board file and the two pictures may be there after the next save.
    QVERIFY(!BoardFile(folder.boardPath()).write(last));
    QCOMPARE(pict.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDir::Name),
             QStringList({"code.dat", "kol1.bmp", "kol2.bmp"}));
    // Kills came while it was turning, not only before its first save (a slow disk may
    // make many rounds end before one, so no more is asked).
    QVERIFY(idleRounds < rounds);
}

QTEST_GUILESS_MAIN(KillTest)
#include "kill_test.moc"
