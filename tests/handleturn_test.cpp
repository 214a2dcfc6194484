// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The handle turn: which handles flip, what is drawn, counted and saved, and that a
// failed turn changes nothing.
#include "announcement.h"
#include "handleturn.h"
#include "support/fakelockwindow.h"
#include "support/otheruser.h"
#include "support/testfolder.h"
#include "support/testsystem.h"
#include "support/turnrule.h"

#include "systemfile.h"

#include <QScopeGuard>
#include <QSet>
#include <QTest>

using namespace lork;

namespace {

// Handles are numbered from 1 and kGrid from 0, hence the h - 1. Nothing checks the range, so h
// must lie between 1 and kHandleCount.
QPointF placeOf(int h)
{
    return QPointF(kGrid[h - 1].left, kGrid[h - 1].top);
}

QList<int> allHandles()
{
    QList<int> handles;
    for (int n = 1; n <= kHandleCount; ++n)
        handles << n;
    return handles;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// is no test: it fills the table for the slot of the same name, which then runs once for each row.
class HandleTurnTest : public QObject
{
    Q_OBJECT

private slots:
    void gridLinesAndOpeningPattern();
    void turnedAsTheRuleSays_data();
    void turnedAsTheRuleSays();
    void turnedGoesByWhereTheHandlesStand();
    void everyHandle_data();
    void everyHandle();
    void handle8FromTheOpeningPattern();
    void openingPatternOnlyWhileCounterReadsZero_data();
    void openingPatternOnlyWhileCounterReadsZero();
    void placeMatchingNoHandle();
    void placesRoundToWholeTwips();
    void winTest_data();
    void winTest();
    void sevenTurnsFlipOneHandle_data();
    void sevenTurnsFlipOneHandle();
    void failedTurnChangesNothing_data();
    void failedTurnChangesNothing();
    void whatAScreenReaderIsTold_data();
    void whatAScreenReaderIsTold();
};

void HandleTurnTest::gridLinesAndOpeningPattern()
{
    QCOMPARE(crossOf(4), QSet<int>({1, 2, 3, 4, 5, 6, 7}));
    QCOMPARE(crossOf(16), QSet<int>({7, 14, 15, 16, 1, 10, 13}));
    QVERIFY(!isOpen(openingPattern()));
    // One digit a handle, handle 1 first: 1 is standing and 2 is lying. So handles 3, 4, 7, 8, 9,
    // 12, 14 and 16 stand at the start.
    QCOMPARE(digitsOf(openingPattern()), QStringLiteral("2211221112212121"));
    QCOMPARE(flipped(HandleState::Standing), HandleState::Lying);
    QCOMPARE(flipped(HandleState::Lying), HandleState::Standing);
}

// Three boards by sixteen handles give 48 rows, and the four places where no handle stands make
// 52.
void HandleTurnTest::turnedAsTheRuleSays_data()
{
    QTest::addColumn<QString>("board");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    const QString opening = digitsOf(openingPattern());
    for (const QString &board : {opening, QStringLiteral("1111111111111111"),
                                 QStringLiteral("1212221111221211")}) {
        for (int h = 1; h <= kHandleCount; ++h)
            QTest::addRow("a%d on %s", h, qPrintable(board))
                << board << kGrid[h - 1].left << kGrid[h - 1].top;
    }
    // Places where no handle stands.
    QTest::newRow("on the first column only") << opening << 600 << 100;
    // 600 and 720 are handle 4's left and top, so this row and the one before it each match a
    // single coordinate of that handle.
    QTest::newRow("on the top row only") << opening << 100 << 720;
    QTest::newRow("between the lines") << opening << 1000 << 1000;
    // The place of handle 4 with both signs turned round: it would match only if the sign were
    // lost on the way.
    QTest::newRow("off the lock") << opening << -600 << -720;
}

// The game's rule against the tests' own (::turned, support/turnrule.h): the board a turn
// leaves, and that a second turn at the same place gives the board back.
void HandleTurnTest::turnedAsTheRuleSays()
{
    QFETCH(QString, board);
    QFETCH(int, x);
    QFETCH(int, y);
    const Board before = boardOf(qPrintable(board));

    // Both namespaces have a function called turned. Written out in full, lork::turned is the
    // game's rule and ::turned the tests' own, so the comparison below can't end up setting one
    // rule against itself.
    const Board after = lork::turned(before, {x, y});
    QCOMPARE(digitsOf(after), digitsOf(::turned(before, x, y)));
    // The second turn flips the same handles once more, and two flips cancel whatever the board
    // was.
    QCOMPARE(digitsOf(lork::turned(after, {x, y})), board);
}

void HandleTurnTest::turnedGoesByWhereTheHandlesStand()
{
    // The same lock a little to the right and lower down: a turn at handle N's new place
    // flips N's cross, and a place on the old lines flips nothing.
    GridPlaces moved = kGrid;
    // Both coordinates move, so an old place shares neither line with the shifted lock. The match
    // has to be exact for this to hold: 15 to the right and 30 down is already a miss.
    for (GridPlace &place : moved)
        place = {place.left + 15, place.top + 30};
    const Board start = openingPattern();
    for (int h = 1; h <= kHandleCount; ++h) {
        // The first check follows the handles to their new places; the next uses the old places
        // against the moved grid and expects the board untouched.
        QCOMPARE(digitsOf(turned(start, moved[h - 1], moved)), digitsOf(turnedAt(start, h)));
        QCOMPARE(digitsOf(turned(start, kGrid[h - 1], moved)), digitsOf(start));
    }
}

void HandleTurnTest::everyHandle_data()
{
    QTest::addColumn<int>("handle");
    for (int h = 1; h <= kHandleCount; ++h)
        QTest::addRow("a%d", h) << h;
}

// Two turns at the same handle, made by one HandleTurn. The first starts from the opening pattern
// because the counter reads 0; the second finds 1 there and so has to take the board from the file
// the first one saved.
void HandleTurnTest::everyHandle()
{
    QFETCH(int, handle);
    TestFolder folder;
    FakeLockWindow window;
    HandleTurn turn(window, folder.paths());
    const Board start = openingPattern();

    // main gives back an error if the turn failed and nothing if it went through, so the negation
    // means success.
    QVERIFY(!turn.main(placeOf(handle).x(), placeOf(handle).y()));

    // Exactly the seven handles of the column and the row flip.
    const QSet<int> cross = crossOf(handle);
    // Four in the column and four in the row, less the turned handle itself, which is in both: 4 +
    // 4 - 1 = 7.
    QCOMPARE(cross.size(), 7);
    for (int n = 1; n <= kHandleCount; ++n)
        QCOMPARE(window.showing[n - 1] != start[n - 1], cross.contains(n));
    // Every handle shows the saved board, each once, in handle order.
    QCOMPARE(window.shownHandles(), allHandles());
    // The fake window keeps each picture it was handed. The pictures are compared by their content
    // with the files in the test folder, so swapping standing and lying would fail here even
    // though the states were right.
    for (const auto &shown : window.shown) {
        QCOMPARE(shown.state, window.showing[shown.handle - 1]);
        QCOMPARE(shown.picture, QImage(shown.state == HandleState::Standing ? folder.paths().standingPicture
                                                                 : folder.paths().lyingPicture));
    }
    QCOMPARE(window.counter, QStringLiteral("1"));
    QCOMPARE(folder.savedBoard(), window.showing);
    QCOMPARE(window.announcements, QStringList{turnAnnouncement(handle, window.showing, "1")});

    // The second turn reads the file back and undoes the first.
    QVERIFY(!turn.main(placeOf(handle).x(), placeOf(handle).y()));
    QCOMPARE(window.showing, start);
    QCOMPARE(folder.savedBoard(), start);
    QCOMPARE(window.counter, QStringLiteral("2"));
    QVERIFY(window.messages.isEmpty());
    QCOMPARE(window.announcements.size(), 2);
    QCOMPARE(window.announcements.last(), turnAnnouncement(handle, start, "2"));
}

// The expected board, bytes and sentence are fixed here and not worked out by the tests' rule, so
// a mistake shared by both rules would still show. Handles 3, 5, 8, 9, 10, 11 and 14 flip.
void HandleTurnTest::handle8FromTheOpeningPattern()
{
    TestFolder folder;
    FakeLockWindow window;
    QVERIFY(!HandleTurn(window, folder.paths()).main(1320, 1440));
    QCOMPARE(digitsOf(window.showing), kOpeningAfterHandle8);
    QCOMPARE(window.counter, QStringLiteral("1"));
    QCOMPARE(folder.boardBytes(), BoardFile::encode(boardOf(qPrintable(kOpeningAfterHandle8))));
    QVERIFY(window.messages.isEmpty());
    QCOMPARE(window.announcements,
             QStringList{"Ручка 8 повёрнута. Стоят: 4, 5, 7, 10, 11, 12, 16. Попытка 1."});
}

// Turning handle 4 flips the first seven digits. From the opening pattern 2211221 becomes 1122112
// and the rest stays; from a file of all 1 the result is seven 2s and nine 1s. The result alone
// therefore tells which board the turn started from.
void HandleTurnTest::openingPatternOnlyWhileCounterReadsZero_data()
{
    QTest::addColumn<QString>("counter");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("counterAfter");
    // The file holds all "1", left by some earlier game. Handle 4 is turned.
    QTest::newRow("0: the opening pattern") << "0" << "1122112112212121" << "1";
    QTest::newRow("1: the file") << "1" << "2222222111111111" << "2";
    // 9 must become 10: the counter is counted on as a number, though the window holds it as text.
    QTest::newRow("9: the file") << "9" << "2222222111111111" << "10";
}

void HandleTurnTest::openingPatternOnlyWhileCounterReadsZero()
{
    QFETCH(QString, counter);
    QFETCH(QString, after);
    QFETCH(QString, counterAfter);
    TestFolder folder;
    folder.writeBoard(uniformBoard(HandleState::Standing));
    FakeLockWindow window;
    window.counter = counter;

    QVERIFY(!HandleTurn(window, folder.paths()).main(600, 720));
    QCOMPARE(digitsOf(folder.savedBoard()), after);
    QCOMPARE(window.counter, counterAfter);
}

// A turn that hits no handle is still a whole turn: it reads the file, shows all sixteen handles,
// saves, counts from 4 to 5 and runs the win test. Only the sentence naming a turned handle is
// left out of the announcement.
void HandleTurnTest::placeMatchingNoHandle()
{
    TestFolder folder;
    // Sixteen lines of two bytes make 32 bytes, which the game reads as a good board. The save
    // then writes the form BoardFile::encode gives, as the byte check further down expects.
    folder.writeBoardBytes(QByteArray("2\n").repeated(16)); // as if edited by hand
    FakeLockWindow window;
    window.counter = QStringLiteral("4");

    QVERIFY(!HandleTurn(window, folder.paths()).main(100, 100));
    // Nothing flips; the lock shows what the file holds.
    QCOMPARE(window.shownHandles(), allHandles());
    QCOMPARE(window.showing, uniformBoard(HandleState::Lying));
    QCOMPARE(window.counter, QStringLiteral("5"));
    QCOMPARE(folder.boardBytes(), BoardFile::encode(uniformBoard(HandleState::Lying)));
    // The board it read is open, and the win test runs all the same.
    QCOMPARE(window.messages, QStringList{kWinMessage});
    QCOMPARE(window.announcements, QStringList{"Все лежат. Попытка 5."});
}

void HandleTurnTest::placesRoundToWholeTwips()
{
    TestFolder folder;
    FakeLockWindow window;
    // 1319.6 rounds up to 1320 and 1440.4 down to 1440, the place of handle 8. Cutting off the
    // fraction would give 1319 and miss its column.
    QVERIFY(!HandleTurn(window, folder.paths()).main(1319.6, 1440.4));
    QCOMPARE(digitsOf(window.showing), kOpeningAfterHandle8);
    // Values beyond 16 bits stop at the nearest limit and do not wrap round, so a far-off place
    // can't come back as one on the lock.
    QCOMPARE(toGridCoordinate(1e9), qint16(32767));
    QCOMPARE(toGridCoordinate(-1e9), qint16(-32768));
}

void HandleTurnTest::winTest_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("said");
    // Handle 4 is turned: it flips handles 1 to 7.
    QTest::newRow("all 1") << "2222222111111111" << "1111111111111111" << true
                           << "Ручка 4 повёрнута. Все стоят. Попытка 4.";
    QTest::newRow("all 2") << "1111111222222222" << "2222222222222222" << true
                           << "Ручка 4 повёрнута. Все лежат. Попытка 4.";
    // Only handle 16, the last one, is left lying. A win test that stopped one handle short would
    // call this board open.
    QTest::newRow("fifteen and one")
        << "2222222111111112" << "1111111111111112" << false
        << "Ручка 4 повёрнута. Стоят: 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15. Попытка 4.";
    // Here the odd one out is handle 8, the first that a turn of handle 4 leaves alone.
    QTest::newRow("one and fifteen") << "2222222211111111" << "1111111211111111" << false
                                     << "Ручка 4 повёрнута. Стоят: 1, 2, 3, 4, 5, 6, 7, 9, 10, "
                                        "11, 12, 13, 14, 15, 16. Попытка 4.";
}

// The counter is set to 3 so that the turn starts from the board written to the file; at 0 it
// would start from the opening pattern and the table's boards would not count.
void HandleTurnTest::winTest()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(bool, open);
    QFETCH(QString, said);
    TestFolder folder;
    folder.writeBoard(boardOf(qPrintable(before)));
    FakeLockWindow window;
    window.counter = QStringLiteral("3");

    QVERIFY(!HandleTurn(window, folder.paths()).main(600, 720));
    QCOMPARE(digitsOf(folder.savedBoard()), after);
    QCOMPARE(window.messages, open ? QStringList{kWinMessage} : QStringList{});
    QCOMPARE(window.announcements, QStringList{said});
    if (open) {
        // The box comes up with the counter and the file already showing this turn, and
        // after the turn is said: a screen reader reads the box once it has said the turn.
        QCOMPARE(window.countersAtMessages, QStringList{"4"});
        QCOMPARE(window.announcementsAtMessages, QList<qsizetype>{1});
    }
}

void HandleTurnTest::sevenTurnsFlipOneHandle_data()
{
    everyHandle_data();
}

// Turning all seven handles of a cross flips only the handle in its middle. That handle is in all
// seven crosses, an odd number; each other handle of its row or column is in four of them, and
// each handle elsewhere in two, so their flips cancel.
void HandleTurnTest::sevenTurnsFlipOneHandle()
{
    QFETCH(int, handle);
    TestFolder folder;
    FakeLockWindow window;
    HandleTurn turn(window, folder.paths());
    // A QSet gives its members in no fixed order. That does no harm, since flips add up to the
    // same board in whatever order they come.
    for (const int n : crossOf(handle))
        QVERIFY(!turn.main(placeOf(n).x(), placeOf(n).y()));

    Board expected = openingPattern();
    expected[handle - 1] = flipped(expected[handle - 1]);
    QCOMPARE(window.showing, expected);
    QCOMPARE(folder.savedBoard(), expected);
    QCOMPARE(window.counter, QStringLiteral("7"));
}

// The rows also pin down the order of a turn's steps: read the board (unless the counter reads 0),
// load the pictures, save, and only then show. The kind of error tells which step was reached.
void HandleTurnTest::failedTurnChangesNothing_data()
{
    QTest::addColumn<QString>("spoil");
    QTest::addColumn<QString>("counter");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("file");

    const int unreadable = int(GameError::Kind::BoardUnreadable);
    const int malformed = int(GameError::Kind::BoardMalformed);
    const int unwritable = int(GameError::Kind::BoardUnwritable);
    const int picture = int(GameError::Kind::PictureUnreadable);
    QTest::newRow("no board file") << "no board" << "1" << unreadable << "pict/code.dat";
    QTest::newRow("board file not a board") << "bad board" << "1" << malformed << "pict/code.dat";
    // With the counter at 0 the board is not read, so the folder standing in the file's place is
    // first met by the save.
    QTest::newRow("board file a folder") << "board folder" << "0" << unwritable
                                         << "pict/code.dat";
    // Made so by the player: the turn is refused as a plain write would be.
    QTest::newRow("board file read-only") << "read-only" << "3" << unwritable << "pict/code.dat";
    // The folder, not the file, refuses: the message names the folder.
    QTest::newRow("pict read-only") << "pict read-only" << "3" << unwritable << "pict/code.dat";
    QTest::newRow("pict shut") << "pict shut" << "1" << unreadable << "pict/code.dat";
    // The same shut folder as in the row above, but at 0 the board is not read, so the standing
    // picture is the first thing the turn fails to open. It also shows that the pictures are
    // loaded before anything is saved.
    QTest::newRow("pict shut at the first turn") << "pict shut" << "0" << picture << "pict/kol1.bmp";
    QTest::newRow("standing picture missing") << "no kol1" << "1" << picture << "pict/kol1.bmp";
    QTest::newRow("lying picture not a picture") << "bad kol2" << "0" << picture
                                                 << "pict/kol2.bmp";
}

void HandleTurnTest::failedTurnChangesNothing()
{
    QFETCH(QString, spoil);
    QFETCH(QString, counter);
    QFETCH(int, kind);
    QFETCH(QString, file);
    // Root may write and enter any file and folder, whatever its permissions.
    const bool aboutRights = spoil == "read-only" || spoil.startsWith("pict ");
    if (spoil == "pict read-only")
        if (const QString why = lork::test::whyNoReadOnlyFolders(); !why.isEmpty())
            QSKIP(qPrintable(why));
    if (spoil == "pict shut")
        if (const QString why = lork::test::whyNoPermissionBits(); !why.isEmpty())
            QSKIP(qPrintable(why));
    // As root the permission rows would prove nothing, so this same row is run again as another
    // user, picked by Qt Test's own "function:row" form. If that run can't be made the row is
    // skipped with the reason; otherwise its work is done and this one returns.
    if (aboutRights && lork::test::isSuperUser()) {
        if (const auto why = runAsNobody(
                QStringLiteral("failedTurnChangesNothing:")
                    + QLatin1String(QTest::currentDataTag()),
                {QStringLiteral(LORK_SOURCE_DIR "/pict/kol1.bmp"),
                 QStringLiteral(LORK_SOURCE_DIR "/pict/kol2.bmp")}))
            QSKIP(qPrintable("root writes any file, and " + *why));
        return;
    }
    TestFolder folder;
    // All lying, so that a save by mistake would show: a turn of handle 8 changes seven handles of
    // this board, and one from the opening pattern gives a different board again.
    folder.writeBoard(uniformBoard(HandleState::Lying));
    const QString root = folder.path() + u'/';
    if (spoil == "no board") {
        QVERIFY(QFile::remove(folder.boardPath()));
    } else if (spoil == "bad board") {
        // Two handles in place of sixteen.
        folder.writeBoardBytes("1\r\n2\r\n");
    } else if (spoil == "board folder") {
        QVERIFY(QFile::remove(folder.boardPath()));
        QVERIFY(QDir().mkdir(folder.boardPath()));
    } else if (spoil == "no kol1") {
        QVERIFY(QFile::remove(root + "pict/kol1.bmp"));
    } else if (spoil == "bad kol2") {
        QFile picture(root + "pict/kol2.bmp");
        QVERIFY(picture.open(QIODevice::WriteOnly | QIODevice::Truncate));
        picture.write("not a picture");
    } else if (spoil == "read-only") {
        // On Windows this is the file's read-only mark, which wine run by root does not
        // enforce: the game must see it and refuse itself.
        QVERIFY(QFile::setPermissions(folder.boardPath(), QFile::ReadOwner | QFile::ReadGroup
                                                               | QFile::ReadOther));
    }
    // Read before the folder loses its rights, because a shut folder would not let the file be
    // opened.
    const QByteArray before = folder.boardBytes();
    // The folder gets its rights back before it goes, whatever the test finds.
    const QString pict = root + "pict";
    const auto pictPermissions = QFile::permissions(pict);
    // A failing check returns from the test at once, and the guard still runs then. It is declared
    // after the TestFolder and so is destroyed before it, while the folder still exists.
    const auto restore = qScopeGuard([&] { QFile::setPermissions(pict, pictPermissions); });
    if (spoil == "pict read-only") {
        // Reading and entering stay allowed, so the board and the pictures load, and the turn gets
        // as far as the save before it is refused.
        QVERIFY(QFile::setPermissions(pict, QFile::ReadOwner | QFile::ExeOwner));
    } else if (spoil == "pict shut") {
        // Without the right to enter the folder, no file in it can be opened, though the folder
        // may still be listed.
        QVERIFY(QFile::setPermissions(pict, QFile::ReadOwner | QFile::WriteOwner));
    }
    const auto filesInPict = [&] {
        // A shut folder is listed once it is open again.
        QFile::setPermissions(pict, pictPermissions);
        // The dot at the end of the filter leaves out code.dat itself and catches names that go on
        // after it, such as a file a save had begun.
        return QDir(pict).entryList(QDir::Files).filter("code.dat.").size();
    };
    FakeLockWindow window;
    window.counter = counter;

    const auto error = HandleTurn(window, folder.paths()).main(1320, 1440);
    QVERIFY(error);
    QCOMPARE(int(error->kind), kind);
    // The path names the file the turn was after, even where the folder is what refused. The
    // folder appears in the reason, checked further down.
    QCOMPARE(error->path, root + file);
    QVERIFY(error->message().contains(QDir::toNativeSeparators(root + file)));
    QVERIFY(window.shown.isEmpty());
    QCOMPARE(window.counter, counter);
    QVERIFY(window.messages.isEmpty());
    QVERIFY(window.announcements.isEmpty());
    if (spoil.startsWith("pict ")) {
        const QString denied = lork::test::systemWords(
            lork::test::expectedError(lork::test::Failing::ReadOnlyFile).code);
        const QString words = spoil == "pict shut" ? QStringLiteral("нет прав доступа к папке")
                                                   : QStringLiteral("нет прав на запись в папку");
        // The reason is made of three parts: which right is missing, the folder in the system's
        // own way of writing paths, and the system's words for a refused access.
        QCOMPARE(error->reason,
                 words + " «" + QDir::toNativeSeparators(pict) + "» (" + denied + ")");
    }
    // This has to come before the next check: filesInPict gives the folder its rights back, and
    // without them the bytes of the board could not be read in the "pict shut" rows.
    QCOMPARE(filesInPict(), 0);
    QCOMPARE(folder.boardBytes(), before);
    if (spoil == "read-only") {
        QCOMPARE(error->reason, lork::test::expectedError(lork::test::Failing::ReadOnlyFile).reason());
        QVERIFY2(error->reason.startsWith("нет прав доступа ("), qPrintable(error->reason));
        // The mask keeps the rights of user, group and others and drops Qt's separate owner bits.
        // 0x0444 is read for all three, so the refused turn has not made the file writable.
        QCOMPARE(QFile::permissions(folder.boardPath()) & 0x0777, QFile::Permissions(0x0444));
    }
}

// The boards need not follow from the moves beside them, as the announcement is worded only from
// what it is given. The rows cover several standing, exactly one (which takes the singular verb),
// all, and none.
void HandleTurnTest::whatAScreenReaderIsTold_data()
{
    QTest::addColumn<QString>("move"); // a handle's number, "random" or "reverse"
    QTest::addColumn<QString>("board");
    QTest::addColumn<QString>("attempt");
    QTest::addColumn<QString>("said");
    QTest::newRow("a turn") << "8" << kOpeningAfterHandle8 << "1"
                            << "Ручка 8 повёрнута. Стоят: 4, 5, 7, 10, 11, 12, 16. Попытка 1.";
    QTest::newRow("one handle stands") << "16" << "2222222222122222" << "123"
                                       << "Ручка 16 повёрнута. Стоит: 11. Попытка 123.";
    QTest::newRow("all stand") << "1" << "1111111111111111" << "9"
                               << "Ручка 1 повёрнута. Все стоят. Попытка 9.";
    QTest::newRow("all lie") << "7" << "2222222222222222" << "10"
                             << "Ручка 7 повёрнута. Все лежат. Попытка 10.";
    // Handle 0 stands for a place without a handle: the sentence about the turned handle falls
    // away and the rest stays.
    QTest::newRow("no handle at the place") << "0" << "1211111111111111" << "2"
                                            << "Стоят: 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, "
                                               "14, 15, 16. Попытка 2.";
    QTest::newRow("random deal") << "random" << "2121212121212121" << "1"
                                 << "Случайная расстановка. Стоят: 2, 4, 6, 8, 10, 12, 14, 16. "
                                    "Попытка 1.";
    QTest::newRow("reverse deal") << "reverse" << "1221111111111111" << "1"
                                  << "Обратная расстановка. Стоят: 1, 4, 5, 6, 7, 8, 9, 10, 11, "
                                     "12, 13, 14, 15, 16. Попытка 1.";
    QTest::newRow("reverse deal left open") << "reverse" << "1111111111111111" << "1"
                                            << "Обратная расстановка. Все стоят. Попытка 1.";
}

void HandleTurnTest::whatAScreenReaderIsTold()
{
    QFETCH(QString, move);
    QFETCH(QString, board);
    QFETCH(QString, attempt);
    QFETCH(QString, said);
    const Board lock = boardOf(qPrintable(board));
    // Any move other than the two words is read as a handle's number.
    const QString told = move == "random"  ? dealAnnouncement(Deal::Random, lock, attempt)
        : move == "reverse"                ? dealAnnouncement(Deal::Reverse, lock, attempt)
                                           : turnAnnouncement(move.toInt(), lock, attempt);
    QCOMPARE(told, said);
}

// The guiless main sets up a QCoreApplication, so the tests need no display; QImage works without
// one.
QTEST_GUILESS_MAIN(HandleTurnTest)
#include "handleturn_test.moc"
