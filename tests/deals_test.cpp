// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The random deal and the reverse deal, with chance under the test's control; and the game
// in a folder whose name the system's narrow encoding cannot hold (no UTF-8 on Linux), in
// one whose name holds characters that do not print, and in one deleted while it plays.
#include "announcement.h"
#include "form2.h"
#include "game.h"
#include "handleturn.h"
#include "solutionhint.h"
#include "systemfile.h"
#include "support/gamerig.h"
#include "support/testfolder.h"
#include "support/testsystem.h"
#include "support/turnrule.h"

#include <QScopeGuard>
#include <QTest>

#include <cerrno>

using namespace lork;

namespace {

QList<double> valuesForDigits(const char *digits)
{
    QList<double> values;
    for (const char *d = digits; *d; ++d)
        values << (*d - '0') / 10.0 + 0.05;
    return values;
}

QStringList record(const Form2 &form2)
{
    QStringList moves;
    for (int slot = 1; slot <= Form2::kSlotCount; ++slot)
        moves << form2.cif(slot);
    return moves;
}

} // namespace

class DealsTest : public QObject
{
    Q_OBJECT

private slots:
    void randomDealFollowsTheDigits();
    void randomDealsAreReseededEachTime();
    void randomDealFailureChangesNothing_data();
    void randomDealFailureChangesNothing();
    void reverseDealAppliesTheLevelsTurns_data();
    void reverseDealAppliesTheLevelsTurns();
    void reverseDealIsHeardBeforeItsWinBoxes_data();
    void reverseDealIsHeardBeforeItsWinBoxes();
    void hintOpensTheReverseDeal_data();
    void hintOpensTheReverseDeal();
    void reverseDealFailureBeforeTheTurnsChangesNothing();
    void reverseDealStopsAtAFailedTurn_data();
    void reverseDealStopsAtAFailedTurn();
    void reverseDealTurnsFromTheFile_data();
    void reverseDealTurnsFromTheFile();
    void playsInAFolderNamedInAnotherEncoding();
    void messagesShowWhatDoesNotPrint_data();
    void messagesShowWhatDoesNotPrint();
    void messagesKeepTheWholePathOfADeletedWorkingFolder();
    void onlyABoardIsReplaced_data();
    void onlyABoardIsReplaced();
};

void DealsTest::randomDealFollowsTheDigits()
{
    TestFolder folder;
    GameRig rig(folder.paths());
    FakeLockWindow &window = rig.window;
    window.counter = QStringLiteral("12");
    rig.random.values = {0.0, 0.49, 0.5, 0.99, 0.45, 0.55, 0.3, 0.7,
                         0.1, 0.2, 0.6, 0.8, 0.4, 0.95, 0.05, 0.73};
    rig.clock.seconds = 45296.25f;
    Form2 &form2 = rig.game.form2();
    form2.setChe(QStringLiteral("2"));
    form2.setCif(4, QStringLiteral("7"));

    QVERIFY(!rig.game.randomDeal());

    QCOMPARE(rig.random.seeds, QList<float>{45296.25f});
    const QString dealt = QStringLiteral("1122121211221212");
    QCOMPARE(digitsOf(window.showing), dealt);
    QCOMPARE(digitsOf(folder.savedBoard()), dealt);
    QCOMPARE(window.shownHandles(),
             QList<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    QCOMPARE(window.counter, QStringLiteral("1"));
    QCOMPARE(form2.numerok(), QStringLiteral("7")); // the digit of handle 16
    QCOMPARE(form2.che(), QStringLiteral("2"));
    QCOMPARE(record(form2), QStringList({"0", "0", "0", "7", "0", "0", "0", "0", "0", "0"}));
    QVERIFY(window.messages.isEmpty());
    QCOMPARE(window.announcements,
             QStringList{"Случайная расстановка. Стоят: 1, 2, 5, 7, 9, 10, 13, 15. Попытка 1."});
}

void DealsTest::randomDealsAreReseededEachTime()
{
    // A folder for each game: one copy of the game holds its folder.
    TestFolder folder, secondFolder, laterFolder;
    // The games share one generator: each deal reseeds it, wherever the last one left it.
    SeededRandom random;
    FixedClock clock;
    GameRig first(folder.paths(), random, clock);
    GameRig second(secondFolder.paths(), random, clock);
    GameRig later(laterFolder.paths(), random, clock);
    clock.seconds = 3600.5f;
    QVERIFY(!first.game.randomDeal());
    QVERIFY(!second.game.randomDeal());
    QCOMPARE(second.window.showing, first.window.showing);

    // Deals a few seconds apart are not the same, and every handle gets either state.
    QSet<QString> boards;
    int lying = 0;
    for (int k = 0; k < 50; ++k) {
        clock.seconds = 3601.0f + k * 0.25f;
        QVERIFY(!later.game.randomDeal());
        boards.insert(digitsOf(later.window.showing));
        lying += digitsOf(later.window.showing).count(u'2');
        QCOMPARE(laterFolder.savedBoard(), later.window.showing);
    }
    QCOMPARE(boards.size(), 50);
    QVERIFY2(lying > 300 && lying < 500, qPrintable(QString::number(lying)));
}

void DealsTest::randomDealFailureChangesNothing_data()
{
    QTest::addColumn<QString>("remove");
    QTest::newRow("picture missing") << "pict/kol2.bmp";
    QTest::newRow("folder missing") << "pict";
}

void DealsTest::randomDealFailureChangesNothing()
{
    QFETCH(QString, remove);
    TestFolder folder;
    folder.writeBoard(openingPattern());
    QVERIFY(remove == "pict" ? QDir(folder.path() + "/pict").removeRecursively()
                             : QFile::remove(folder.path() + u'/' + remove));
    const QByteArray before = folder.boardBytes();
    GameRig rig(folder.paths());
    FakeLockWindow &window = rig.window;
    window.counter = QStringLiteral("5");
    rig.random.values = valuesForDigits("9999999999999999");

    const auto error = rig.game.randomDeal();
    QVERIFY(error);
    QVERIFY(error->message().contains(QDir::toNativeSeparators(folder.path())));
    QVERIFY(window.shown.isEmpty());
    QCOMPARE(window.counter, QStringLiteral("5"));
    QCOMPARE(folder.boardBytes(), before);
    QVERIFY(window.announcements.isEmpty());
}

void DealsTest::reverseDealAppliesTheLevelsTurns_data()
{
    QTest::addColumn<QString>("che");
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QString>("moves");
    QTest::addColumn<int>("turns");
    QTest::addColumn<QString>("dealt");
    QTest::addColumn<QString>("said");
    // Handle 4 flips handles 1 to 7, handle 1 flips 1 to 4, 10, 13 and 16, and handle 9
    // flips 2, 5, 8 to 10, 12 and 15.
    QTest::newRow("level 1") << "1" << "4908155555" << "4918155555" << 2 << "2122122222121121"
                             << "Обратная расстановка. Стоят: 2, 5, 11, 13, 14, 16. Попытка 1.";
    QTest::newRow("level 2: three turns of a handle act as one")
        << "2" << "4044955555" << "4144955555" << 5 << "1211122221122122"
        << "Обратная расстановка. Стоят: 1, 3, 4, 5, 10, 11, 14. Попытка 1.";
    QTest::newRow("level 3: 0 reads as 1") << "3" << "0000000000" << "1111111111" << 10
                                            << "1111111111111111"
                                            << "Обратная расстановка. Все стоят. Попытка 1.";
}

void DealsTest::reverseDealAppliesTheLevelsTurns()
{
    QFETCH(QString, che);
    QFETCH(QString, digits);
    QFETCH(QString, moves);
    QFETCH(int, turns);
    QFETCH(QString, dealt);
    QFETCH(QString, said);
    TestFolder folder;
    folder.writeBoard(openingPattern());
    GameRig rig(folder.paths());
    FakeLockWindow &window = rig.window;
    window.counter = QStringLiteral("31");
    rig.random.values = valuesForDigits(qPrintable(digits));
    rig.clock.seconds = 100.5f;
    Form2 &form2 = rig.game.form2();
    form2.setChe(che);
    form2.setNumerok(QStringLiteral("6"));

    QVERIFY(!rig.game.reverseDeal());

    QCOMPARE(rig.random.seeds, QList<float>{100.5f});
    QCOMPARE(record(form2).join(QString()), moves);
    // All sixteen handles are set standing, then all sixteen again after every turn.
    QCOMPARE(window.shown.size(), 16 + 16 * turns);
    for (int k = 0; k < 16; ++k)
        QCOMPARE(window.shown[k].state, HandleState::Standing);
    QCOMPARE(digitsOf(window.showing), dealt);
    QCOMPARE(digitsOf(folder.savedBoard()), dealt);
    QCOMPARE(window.counter, QStringLiteral("1"));
    QCOMPARE(form2.numerok(), QStringLiteral("6"));
    // The recorded turns are not said, or the deal would say its own hint aloud: the deal
    // says its board last, and before that only the lock that a turn opened on the way
    // (reverseDealIsHeardBeforeItsWinBoxes).
    QVERIFY(!window.announcements.isEmpty());
    QCOMPARE(window.announcements.last(), said);
    QCOMPARE(window.announcements.size(), window.messages.size() + (isOpen(window.showing) ? 0 : 1));
    for (const QString &sentence : window.announcements)
        QVERIFY2(!sentence.startsWith(QStringLiteral("Ручка")), qPrintable(sentence));
}

// A turn of the deal that opens the lock brings up the win box, and a screen reader hears
// the lock before each box: the deal's own sentence when its last turn opened it, said once,
// and the open lock with the counter as it stands when a turn on the way did.
void DealsTest::reverseDealIsHeardBeforeItsWinBoxes_data()
{
    QTest::addColumn<QString>("che");
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QStringList>("counters");
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<QString>("dealt");
    const QString open = QStringLiteral("Обратная расстановка. Все стоят. Попытка 1.");
    QTest::newRow("level 1: the last turn opens")
        << "1" << "3312345678" << QStringList{"3"} << QStringList{open}
        << "1111111111111111";
    // The last three turns deal what "level 2" of reverseDealAppliesTheLevelsTurns does.
    QTest::newRow("level 2: the second turn opens, three more follow")
        << "2" << "3314955555" << QStringList{"3"}
        << QStringList{"Все стоят. Попытка 3.",
                       "Обратная расстановка. Стоят: 1, 3, 4, 5, 10, 11, 14. Попытка 1."}
        << "1211122221122122";
    QTest::newRow("level 3: five pairs open it five times")
        << "3" << "3344556677" << QStringList{"3", "5", "7", "9", "11"}
        << QStringList{"Все стоят. Попытка 3.", "Все стоят. Попытка 5.", "Все стоят. Попытка 7.",
                       "Все стоят. Попытка 9.", open}
        << "1111111111111111";
}

void DealsTest::reverseDealIsHeardBeforeItsWinBoxes()
{
    QFETCH(QString, che);
    QFETCH(QString, digits);
    QFETCH(QStringList, counters);
    QFETCH(QStringList, said);
    QFETCH(QString, dealt);
    TestFolder folder;
    GameRig rig(folder.paths());
    const FakeLockWindow &window = rig.window;
    rig.random.values = valuesForDigits(qPrintable(digits));
    rig.game.form2().setChe(che);

    QVERIFY(!rig.game.reverseDeal());
    QCOMPARE(window.messages, QStringList(counters.size(), kWinMessage));
    QCOMPARE(window.countersAtMessages, counters);
    for (const Board &atBox : window.boardsAtMessages)
        QCOMPARE(atBox, uniformBoard(HandleState::Standing));
    QCOMPARE(window.counter, QStringLiteral("1"));
    QCOMPARE(digitsOf(window.showing), dealt);
    QCOMPARE(window.announcements, said);
    // Box k came after sentence k, and before the next.
    QList<qsizetype> heardBefore;
    for (qsizetype k = 1; k <= counters.size(); ++k)
        heardBefore << k;
    QCOMPARE(window.announcementsAtMessages, heardBefore);
}

void DealsTest::hintOpensTheReverseDeal_data()
{
    QTest::addColumn<QString>("che");
    QTest::addColumn<float>("firstSeed");
    for (const char *che : {"1", "2", "3"}) {
        for (int block = 0; block < 4; ++block)
            QTest::addRow("level %s, seeds from %d", che, block * 50) << che << block * 50.0f;
    }
}

void DealsTest::hintOpensTheReverseDeal()
{
    QFETCH(QString, che);
    QFETCH(float, firstSeed);
    TestFolder folder;
    SeededRandom random;
    FixedClock clock;
    const int listed = QList<int>{2, 5, 10}.at(che.toInt() - 1);
    for (int k = 0; k < 50; ++k) {
        GameRig rig(folder.paths(), random, clock);
        FakeLockWindow &window = rig.window;
        Form2 &form2 = rig.game.form2();
        form2.setChe(che);
        clock.seconds = firstSeed + k + 0.125f;
        QVERIFY(!rig.game.reverseDeal());
        QCOMPARE(window.counter, QStringLiteral("1"));
        for (int slot = 1; slot <= Form2::kSlotCount; ++slot)
            QVERIFY(QStringList({"1", "2", "3", "4", "5", "6", "7", "8", "9"})
                        .contains(form2.cif(slot)));

        const QString hint = solutionHint(form2);
        QVERIFY(hint.startsWith(kHintPrefix));
        const QStringList turns = hint.mid(kHintPrefix.size()).split(u' ');
        QCOMPARE(turns.size(), listed);
        window.messages.clear();
        HandleTurn turn(window, folder.paths());
        for (const QString &handle : turns) {
            const GridPlace place = kGrid.at(handle.toInt() - 1);
            QVERIFY(!turn.main(place.left, place.top));
        }
        QVERIFY2(isOpen(window.showing), qPrintable(digitsOf(window.showing)));
        QCOMPARE(window.showing, uniformBoard(HandleState::Standing));
        QVERIFY(!window.messages.isEmpty());
        QCOMPARE(folder.savedBoard(), window.showing);
    }
}

void DealsTest::reverseDealFailureBeforeTheTurnsChangesNothing()
{
    TestFolder folder;
    folder.writeBoard(openingPattern());
    const QString board = folder.boardPath();
    QVERIFY(QFile::remove(board));
    QVERIFY(QDir().mkdir(board)); // a folder where the file should be: it cannot be saved
    GameRig rig(folder.paths());
    FakeLockWindow &window = rig.window;
    window.counter = QStringLiteral("8");
    rig.random.values = valuesForDigits("1234567891");
    const Form2 &form2 = rig.game.form2();

    const auto error = rig.game.reverseDeal();
    QVERIFY(error);
    QCOMPARE(error->kind, GameError::Kind::BoardUnwritable);
    // A folder holds no board, so the message does not speak of one left in the file.
    const QString refused = lork::test::expectedError(lork::test::Failing::FolderAsFile).reason();
    QVERIFY2(error->message().endsWith(": " + refused + ".\n\nНичего не изменилось."),
             qPrintable(error->message()));
    QVERIFY(window.shown.isEmpty());
    QCOMPARE(window.counter, QStringLiteral("8"));
    QCOMPARE(record(form2), QStringList(10, QStringLiteral("0")));
    QVERIFY(window.announcements.isEmpty());
}

void DealsTest::reverseDealStopsAtAFailedTurn_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<int>("failingTurn");
    QTest::newRow("lying picture gone before turn 3") << "picture" << 3;
    QTest::newRow("lying picture gone before turn 1") << "picture" << 1;
    QTest::newRow("save refused at turn 1") << "save" << 1;
    QTest::newRow("save refused at turn 5") << "save" << 5;
}

void DealsTest::reverseDealStopsAtAFailedTurn()
{
    QFETCH(QString, failure);
    QFETCH(int, failingTurn);
    TestFolder folder;
    GameRig rig(folder.paths());
    FakeLockWindow &window = rig.window;
    Game &game = rig.game;
    rig.random.values = valuesForDigits("1234567891");
    game.chooseDifficulty(2);

    // Once failingTurn - 1 turns are made, the next turn's picture or save fails. A save
    // fails when no file may grow past 0 bytes; reading still works.
    bool sabotaged = false;
    QString noLimit;
    window.onCounterSet = [&](const QString &counter) {
        if (sabotaged || counter != QString::number(failingTurn))
            return;
        sabotaged = true;
        if (failure == "picture") {
            QVERIFY(QFile::remove(folder.paths().lyingPicture));
        } else {
            noLimit = lork::test::forbidFileGrowth();
        }
    };
    const auto error = game.reverseDeal();
    lork::test::allowFileGrowth();
    window.onCounterSet = nullptr;
    if (!noLimit.isEmpty())
        QSKIP(qPrintable(noLimit));

    QVERIFY(sabotaged);
    QVERIFY(error);
    const QString stopped = QStringLiteral("«Обратное» остановлено после %1 из 5 ходов: замок "
                                           "показывает доску, которая записана в файле.")
                                .arg(failingTurn - 1);
    if (failure == "picture") {
        QCOMPARE(error->kind, GameError::Kind::PictureUnreadable);
        QCOMPARE(error->message(),
                 QStringLiteral("Не удаётся загрузить картинку ручки «%1»: %2.\n\n%3 Картинки лежат "
                                "в папке pict рядом с файлом доски.")
                     .arg(QDir::toNativeSeparators(folder.paths().lyingPicture),
                          lork::test::expectedError(lork::test::Failing::MissingFile).reason(),
                          stopped));
    } else {
        QCOMPARE(error->kind, GameError::Kind::BoardUnwritable);
        QCOMPARE(error->message(), QStringLiteral("Не удаётся сохранить доску в файл «%1»: %2.\n\n%3")
                                       .arg(QDir::toNativeSeparators(folder.boardPath()),
                                            describeSystemError(EFBIG), stopped));
    }
    QVERIFY(!error->message().contains("Ничего не изменилось"));
    // The turns before the failed one are made, shown and saved; the counter still counts
    // them, since the deal did not get to set it back to "1".
    QCOMPARE(window.counter, QString::number(failingTurn));
    QCOMPARE(window.shown.size(), 16 + 16 * (failingTurn - 1));
    QCOMPARE(folder.savedBoard(), window.showing);
    QVERIFY(window.announcements.isEmpty());
    QCOMPARE(record(*game.existingForm2()),
             QStringList({"1", "2", "3", "4", "5", "6", "7", "8", "9", "1"}));
    QCOMPARE(QDir(folder.path() + "/pict").entryList({"code.dat.saving-*"}, QDir::Files),
             QStringList());

    // The hint lists the turns the deal made, the last first, and they open the lock; the
    // slots it never got to are no part of it.
    if (failure == "picture")
        QVERIFY(QFile::copy(QStringLiteral(LORK_SOURCE_DIR "/pict/kol2.bmp"), folder.paths().lyingPicture));
    QStringList made;
    for (int slot = failingTurn - 1; slot >= 1; --slot)
        made << record(*game.existingForm2()).at(slot - 1);
    // A deal stopped at its first turn left the lock open: nothing to turn.
    const QString hint = made.isEmpty() ? QStringLiteral("For open press")
                                        : kHintPrefix + made.join(u' ');
    window.messages.clear();
    game.showHint();
    QCOMPARE(window.messages, QStringList{hint});
    HandleTurn follow(window, folder.paths());
    for (const QString &handle : made) {
        const GridPlace place = kGrid.at(handle.toInt() - 1);
        QVERIFY(!follow.main(place.left, place.top));
    }
    QCOMPARE(window.showing, uniformBoard(HandleState::Standing));

    // A level that covers more slots lists no more of them; a deal that goes through lists
    // its own turns again.
    game.chooseDifficulty(3);
    window.messages.clear();
    game.showHint();
    QCOMPARE(window.messages, QStringList{hint});
    rig.random.values = valuesForDigits("9876543210");
    rig.random.nextIndex = 0;
    QVERIFY(!game.reverseDeal());
    window.messages.clear();
    game.showHint();
    QCOMPARE(window.messages, QStringList{kHintPrefix + "1 1 2 3 4 5 6 7 8 9"});
}

void DealsTest::reverseDealTurnsFromTheFile_data()
{
    QTest::addColumn<QByteArray>("file"); // what the file holds once two turns are made
    QTest::addColumn<QString>("stopped"); // what a stopped deal says, or empty
    QTest::newRow("changed to all lying") << BoardFile::encode(uniformBoard(HandleState::Lying))
                                          << QString();
    QTest::newRow("damaged") << QByteArray("1\r\n2\r\n")
                             << QStringLiteral("«Обратное» остановлено после 2 из 5 ходов.");
}

// Each recorded turn is a turn as a click makes it: it goes on from whatever the file holds
// by then, and stops the deal when the file holds no board.
void DealsTest::reverseDealTurnsFromTheFile()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, stopped);
    TestFolder folder;
    GameRig rig(folder.paths());
    const FakeLockWindow &window = rig.window;
    rig.random.values = valuesForDigits("1234567891"); // handles 1 to 5 at level 2
    rig.game.chooseDifficulty(2);
    rig.window.onCounterSet = [&](const QString &counter) {
        if (counter == QLatin1String("3"))
            folder.writeBoardBytes(file);
    };

    const auto error = rig.game.reverseDeal();
    rig.window.onCounterSet = nullptr;

    const Board twoTurns = turnedAt(turnedAt(uniformBoard(HandleState::Standing), 1), 2);
    if (!stopped.isEmpty()) {
        QVERIFY(error);
        QCOMPARE(error->kind, GameError::Kind::BoardMalformed);
        QCOMPARE(error->outcome, stopped);
        QCOMPARE(digitsOf(window.showing), digitsOf(twoTurns));
        QCOMPARE(window.counter, QStringLiteral("3"));
        QCOMPARE(folder.boardBytes(), file);
        QVERIFY(window.announcements.isEmpty());
        return;
    }
    QVERIFY2(!error, qPrintable(error ? error->message() : QString()));
    Board dealt;
    QVERIFY(!BoardFile::parse(file, dealt));
    for (const int handle : {3, 4, 5})
        dealt = turnedAt(dealt, handle);
    QCOMPARE(digitsOf(window.showing), digitsOf(dealt));
    QCOMPARE(digitsOf(folder.savedBoard()), digitsOf(dealt));
    QCOMPARE(window.counter, QStringLiteral("1"));
    QCOMPARE(window.announcements,
             QStringList{dealAnnouncement(Deal::Reverse, dealt, QStringLiteral("1"))});
}

void DealsTest::playsInAFolderNamedInAnotherEncoding()
{
    // Taken whole before the working folder changes: on Windows, a path from the root is on
    // the working folder's drive.
    const QString source = QFileInfo(QStringLiteral(LORK_SOURCE_DIR)).absoluteFilePath();
    TestFolder parent(false);
    const lork::test::OddWorkingFolder folder(parent.path());
    QVERIFY2(folder.failure().isEmpty(), qPrintable(folder.failure()));
    QVERIFY(QDir().mkdir(QStringLiteral("pict")));
    for (const char *picture : {"pict/kol1.bmp", "pict/kol2.bmp"})
        QVERIFY(QFile::copy(source + u'/' + QLatin1String(picture), QLatin1String(picture)));

    // The game's own paths, relative to the working folder, as when it is started there.
    const GamePaths paths;
    {
        GameRig rig;
        const FakeLockWindow &window = rig.window;
        Game &game = rig.game;
        QVERIFY(!game.turnHandle(1320, 1440));
        QCOMPARE(digitsOf(window.showing), kOpeningAfterHandle8);
        QVERIFY(QFileInfo::exists(paths.folderClaim));
        QVERIFY(!game.turnHandle(1320, 1440));
        QCOMPARE(window.showing, openingPattern());
        QVERIFY(!game.randomDeal());
        QVERIFY(!game.reverseDeal());
        QVERIFY(!game.turnHandle(600, 720));
        Board saved;
        QVERIFY(!BoardFile(paths.boardFile).read(saved));
        QCOMPARE(saved, window.showing);

        // A message names the file with its whole folder, each byte as it is.
        QVERIFY(QFile::remove(paths.standingPicture));
        const auto error = game.turnHandle(600, 720);
        QVERIFY(error);
        QCOMPARE(error->kind, GameError::Kind::PictureUnreadable);
        const QString shown = folder.shown(QStringLiteral("pict/kol1.bmp"));
        QVERIFY2(error->message().contains("«" + shown + "»"), qPrintable(error->message()));
    }
    QVERIFY(!QFileInfo::exists(paths.folderClaim));
    QCOMPARE(QDir(QStringLiteral("pict")).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList({"code.dat", "kol2.bmp"}));
}

void DealsTest::messagesShowWhatDoesNotPrint_data()
{
    QTest::addColumn<QString>("odd");   // a piece of a folder's name and of a computer's
    QTest::addColumn<QString>("shown"); // how a message shows it
    // Not by QString::fromUcs4, which takes U+FEFF for a byte order mark and drops it.
    const auto character = [](char32_t code) { return QStringView(QChar::fromUcs4(code)).toString(); };
    const auto row = [&](const char *name, char32_t code, const char *shown) {
        QTest::newRow(name) << character(code) << QString::fromLatin1(shown);
    };
    row("line separator", 0x2028, "\\x{2028}");
    row("paragraph separator", 0x2029, "\\x{2029}");
    row("right-to-left override", 0x202e, "\\x{202E}");
    row("left-to-right embedding", 0x202a, "\\x{202A}");
    row("right-to-left mark", 0x200f, "\\x{200F}");
    row("right-to-left isolate", 0x2067, "\\x{2067}");
    row("pop directional isolate", 0x2069, "\\x{2069}");
    row("Arabic letter mark", 0x061c, "\\x{061C}");
    row("next line", 0x0085, "\\x{0085}");
    row("control sequence introducer", 0x009b, "\\x{009B}");
    row("line feed", 0x000a, "\\x{000A}");
    row("escape", 0x001b, "\\x{001B}");
    row("delete", 0x007f, "\\x{007F}");
    row("zero width space", 0x200b, "\\x{200B}");
    row("byte order mark", 0xfeff, "\\x{FEFF}");
    row("soft hyphen", 0x00ad, "\\x{00AD}");
    row("tag letter A", 0xe0041, "\\x{E0041}");
    // What prints stays as it is.
    QTest::newRow("Cyrillic") << QStringLiteral("Игры") << QStringLiteral("Игры");
    QTest::newRow("combining accent") << QStringLiteral("е\u0301") << QStringLiteral("е\u0301");
    QTest::newRow("no-break space") << QStringLiteral("\u00a0") << QStringLiteral("\u00a0");
    QTest::newRow("emoji") << character(0x1f511) << character(0x1f511);
}

void DealsTest::messagesShowWhatDoesNotPrint()
{
    QFETCH(QString, odd);
    QFETCH(QString, shown);
    const QString name = "игра" + odd + "1";
    if (const QString why = lork::test::whyNotInAName(name); !why.isEmpty())
        QSKIP(qPrintable(why));
    TestFolder parent(false);
    QVERIFY(QDir(parent.path()).mkdir(name));
    const TestFolder folder(true, parent.path() + u'/' + name);
    // A claim left by a game on a computer whose name holds the same character.
    {
        QFile claim(folder.paths().folderClaim);
        QVERIFY(claim.open(QIODevice::WriteOnly));
        claim.write(FolderClaim::contents(1, "pc" + odd));
    }
    GameRig rig(folder.paths());

    const auto error = rig.game.turnHandle(1320, 1440);
    QVERIFY(error);
    QCOMPARE(error->kind, GameError::Kind::FolderClaimedElsewhere);
    const QString message = error->message();
    const QString claim = QFileInfo(folder.paths().folderClaim).fileName();
    const QString leaf = QFileInfo(folder.path()).fileName();
    const QString file = QDir::toNativeSeparators(parent.path() + "/игра" + shown + "1/" + leaf
                                                  + "/pict/" + claim);
    QVERIFY2(message.contains("«" + file + "»"), qPrintable(message));
    // A claim's lines end in line feeds, so no computer's name in it holds one.
    if (!odd.contains(u'\n'))
        QVERIFY2(message.contains("«pc" + shown + "»"), qPrintable(message));
    // Nowhere else either: only the message's own words hold it, as they do for any name.
    if (odd != shown) {
        const GameError plain{GameError::Kind::FolderClaimedElsewhere, folder.paths().folderClaim, "pc"};
        QCOMPARE(message.count(odd), plain.message().count(odd));
    }
    QVERIFY(rig.window.shown.isEmpty());
}

void DealsTest::messagesKeepTheWholePathOfADeletedWorkingFolder()
{
    if (const QString why = lork::test::whyNoRemovedWorkingFolder(); !why.isEmpty())
        QSKIP(qPrintable(why));
    const QString source = QFileInfo(QStringLiteral(LORK_SOURCE_DIR)).absoluteFilePath();
    TestFolder parent(false);
    const QString work = parent.path() + "/game";
    QVERIFY(QDir().mkpath(work + "/pict"));
    for (const char *picture : {"pict/kol1.bmp", "pict/kol2.bmp"})
        QVERIFY(QFile::copy(source + u'/' + QLatin1String(picture), work + u'/' + QLatin1String(picture)));
    const QString back = QDir::currentPath();
    const auto goBack = qScopeGuard([&] { QDir::setCurrent(back); });
    QVERIFY(QDir::setCurrent(work));
    // As the system names it, links in the way followed.
    const QString whole = QDir::currentPath();

    GameRig rig;
    QVERIFY(!rig.game.turnHandle(1320, 1440));
    // The folder goes while the game plays in it, and with it every way to ask the system
    // where the game plays.
    QVERIFY(QDir(work).removeRecursively());

    const auto error = rig.game.turnHandle(1320, 1440);
    QVERIFY(error);
    QCOMPARE(error->kind, GameError::Kind::BoardUnreadable);
    const QString pict = QDir::toNativeSeparators(whole + "/pict");
    QCOMPARE(error->reason, "нет папки «" + pict + "»");
    QVERIFY2(error->message().startsWith("Не удаётся прочитать файл доски «" + pict
                                         + QDir::separator() + "code.dat»: "),
             qPrintable(error->message()));
    QCOMPARE(rig.window.counter, QStringLiteral("1"));
}

void DealsTest::onlyABoardIsReplaced_data()
{
    QTest::addColumn<QByteArray>("bytes"); // what stands where the board is saved
    QTest::addColumn<bool>("linked");      // there through the player's own link
    QTest::addColumn<QString>("move");
    const struct {
        const char *name;
        QByteArray bytes;
        bool linked;
    } files[] = {
        {"the player's notes", "Купить хлеба.\nПозвонить маме.\n", false},
        {"a board a tool has cut short", "1\r\n2\r\n2\r\n", false},
        {"a board with a 3 in it", "1\r\n3\r\n" + QByteArray("1\r\n").repeated(14), false},
        {"an empty file", QByteArray(), false},
        {"bytes that are no text", QByteArray("\x7f" "ELF\x02\x01\x01\x00", 8), false},
        {"the player's notes behind the player's own link", "export PATH=$HOME/bin:$PATH\n", true},
    };
    for (const auto &file : files)
        for (const char *move : {"first turn", "random deal", "reverse deal"})
            QTest::addRow("%s, %s", file.name, move) << file.bytes << file.linked << QString::fromLatin1(move);
}

// A deal and the first turn after a start save without reading the old board: whatever
// else stands where the board goes is left as it is, byte for byte, and the player is
// told which file it is and why.
void DealsTest::onlyABoardIsReplaced()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, linked);
    QFETCH(QString, move);
    TestFolder folder;
    QString file = folder.boardPath();
    if (linked) {
        if (const QString why = lork::test::whyNoLinks(); !why.isEmpty())
            QSKIP(qPrintable(why));
        file = folder.path() + "/profile";
        QCOMPARE(lork::test::makeLink(file, folder.boardPath()), QString());
    }
    {
        QFile notes(file);
        QVERIFY(notes.open(QIODevice::WriteOnly));
        QCOMPARE(notes.write(bytes), bytes.size());
    }
    const auto listing = [&] {
        return QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System)
            + QDir(folder.path() + "/pict").entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
    };
    GameRig rig(folder.paths());
    rig.random.values = valuesForDigits("1234567891234567");
    const QStringList before = listing();

    const auto error = move == "first turn" ? rig.game.turnHandle(1320, 1440)
        : move == "random deal"             ? rig.game.randomDeal()
                                            : rig.game.reverseDeal();
    QVERIFY(error);
    QCOMPARE(error->kind, GameError::Kind::NotABoard);
    QCOMPARE(error->path, file);
    Board unused;
    QCOMPARE(std::optional<QString>(error->reason), BoardFile::parse(bytes, unused));
    QVERIFY2(error->message().startsWith(QStringLiteral("Файл «%1» лежит там, где игра хранит "
                                                        "доску, но в нём не доска: %2.\n\nНичего "
                                                        "не изменилось.")
                                             .arg(displayPath(file), error->reason)),
             qPrintable(error->message()));
    QFile kept(file);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), bytes);
    if (linked)
        QCOMPARE(lork::test::typeAt(folder.boardPath()), lork::test::EntryType::Link);
    // No save in the making, and no claim beside a file that is no board. Only the game's
    // own claim may come in its own pict/.
    QStringList after = listing();
    after.removeAll(QStringLiteral("code.dat.lock"));
    QStringList expected = before;
    expected.removeAll(QStringLiteral("code.dat.lock"));
    QCOMPARE(after, expected);
    if (linked)
        QVERIFY(!QFileInfo::exists(file + ".lock"));
    QCOMPARE(rig.window.counter, QStringLiteral("0"));
    QVERIFY(rig.window.shown.isEmpty());
    QVERIFY(rig.window.announcements.isEmpty());
    QVERIFY(rig.window.messages.isEmpty());
}

QTEST_GUILESS_MAIN(DealsTest)
#include "deals_test.moc"
