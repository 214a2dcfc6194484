// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A process that keeps turning handles, and so saving the board, is killed with SIGKILL at
// random moments. After every kill the board file is a whole 48-byte board: the last one
// the process reported, or the one a turn after it, never anything in between. A kill
// between a save's first write and its rename leaves the save's own file beside the board;
// the next copy of the game to claim the folder removes every such leftover, at once, and
// so the folder never holds more than one.
//
// The folder is on the build's own disk, not a tmpfs, so that the saves' fsyncs are real.
// LORK_KILL_ROUNDS sets the number of kills (200 unless told).
#include "boardfile.h"
#include "game.h"
#include "support/fakelockwindow.h"
#include "support/recordingboxes.h"
#include "support/testfolder.h"
#include "support/testsystem.h"
#include "support/turnrule.h"

#include <QDir>
#include <QProcess>
#include <QTest>

#include <chrono>
#include <random>
#include <thread>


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
    // Leftovers that a claim has not yet had the chance to remove.
    QStringList unclaimed;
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
        QVERIFY(lork::test::killAtOnce(helper));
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
        // A helper that saved had claimed the folder first, and the claim removed what
        // the kills before had left; so there is never more than one.
        const QStringList left = pict.entryList(leftoverPattern, QDir::Files);
        if (reported > 0) {
            for (const QString &name : unclaimed)
                QVERIFY2(!left.contains(name),
                         qPrintable(QStringLiteral("round %1: %2 outlived the claim").arg(round).arg(name)));
            unclaimed.clear();
        }
        unclaimed += left;
        unclaimed.removeDuplicates();
        QVERIFY2(left.size() <= 1, qPrintable(QStringLiteral("round %1: %2 leftovers").arg(round).arg(left.size())));
        leftovers += int(left.size());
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
    // After the next claim and its turn, only the board file, the claim and the two
    // pictures are there; and once that copy ends, its claim goes too.
    const auto entries = [&] {
        return pict.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                              QDir::Name);
    };
    {
        FakeLockWindow window;
        window.counter = QStringLiteral("1");
        RecordingBoxes boxes;
        Game game(window, boxes, folder.paths());
        QVERIFY(!game.turnHandle(kGrid[0].left, kGrid[0].top));
        QCOMPARE(folder.savedBoard(), turnedAt(last, 1));
        QCOMPARE(entries(), QStringList({"code.dat", "code.dat.lock", "kol1.bmp", "kol2.bmp"}));
    }
    QCOMPARE(entries(), QStringList({"code.dat", "kol1.bmp", "kol2.bmp"}));
    // Kills came while it was turning, not only before its first save (a slow disk may
    // make many rounds end before one, so no more is asked).
    QVERIFY(idleRounds < rounds);
}

QTEST_GUILESS_MAIN(KillTest)
#include "kill_test.moc"
