// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The board file: what it accepts, what it refuses, and that a save is whole or nothing.
#include "boardfile.h"
#include "handlepictures.h"
#include "russianplural.h"
#include "support/localeswitch.h"
#include "support/otheruser.h"
#include "support/testfolder.h"
#include "support/testsystem.h"
#include "support/watchdog.h"
#include "systemfile.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTest>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

using namespace lork;
using lork::test::EntryType;
using lork::test::Failing;

// Qt Test keeps the values of its data tables by meta type, so these enums have to be known to it
// before they can be columns and be fetched.
Q_DECLARE_METATYPE(lork::GameError::Kind)
Q_DECLARE_METATYPE(lork::test::SpecialFile::Kind)
Q_DECLARE_METATYPE(lork::test::EntryType)

namespace {

// The game's words for each failure that the tests here bring about, as the player reads
// them before the system's own in brackets; written out again here, so that a slip in the
// game's own table shows.
QString wordsFor(SystemFailure failure)
{
    // Only the failures with words of their own here are listed; the others share the general
    // words at the end, among them the code without a name that reasonsComeFromTheErrorNumber
    // tries.
    switch (failure) {
    case SystemFailure::NotFound: return QStringLiteral("такого файла или папки нет");
    case SystemFailure::IsAFolder: return QStringLiteral("это папка, а не файл");
    case SystemFailure::NotAFolder: return QStringLiteral("часть пути не является папкой");
    case SystemFailure::TooManyLinks:
        return QStringLiteral("слишком много символических ссылок подряд");
    case SystemFailure::DiskFull: return QStringLiteral("на диске нет места");
    default: return QStringLiteral("системная ошибка");
    }
}

// The reason the player reads for a failure on this system: the words above, and the
// system's own after them in brackets where the system gave a code.
QString reasonFor(Failing failing)
{
    const SystemError expected = lork::test::expectedError(failing);
    // Code 0 stands for a failure the game found without an error number, so there are no system
    // words to put in brackets.
    if (expected.code == 0)
        return wordsFor(expected.failure);
    return wordsFor(expected.failure) + " (" + lork::test::systemWords(expected.code) + ")";
}

} // namespace

// The tests put bytes, links, pipes or folders where the board file belongs, call BoardFile, and
// check two things: the error it returns and what is on the disk afterwards. Read, write and parse
// return nothing on success and the failure otherwise, so !file.write(...) asserts that a save
// went well. Failures are compared by kind, path and Russian reason, so a change of wording in the
// game has to be made here as well.
class BoardFileTest : public QObject
{
    Q_OBJECT

private slots:
    void writesSixteenLinesOf48Bytes();
    void reads_data();
    void reads();
    void refuses_data();
    void refuses();
    void readsOnlyTheStartOfAnEndlessFile();
    void refusesAFolderMissing();
    void refusesWhatIsNoRegularFile_data();
    void refusesWhatIsNoRegularFile();
    void savesThroughALink_data();
    void savesThroughALink();
    void writeIntoMissingFolderFails();
    void newBoardFileFollowsTheUmask_data();
    void newBoardFileFollowsTheUmask();
    void sharedBoardStaysEveryones();
    void waitsAMomentForAFileHeldElsewhere_data();
    void waitsAMomentForAFileHeldElsewhere();
    void randomBytesGiveAnErrorOrABoard();
    void countsOfLines_data();
    void countsOfLines();
    void cleanUpRemovesOnlyTheSavesLeftovers_data();
    void cleanUpRemovesOnlyTheSavesLeftovers();
    void reasonsComeFromTheErrorNumber();
    void folderOfKeepsEveryCharacter();
    void systemWordsInTheLocalesEncoding_data();
    void systemWordsInTheLocalesEncoding();
    void refusesALinkLoop();
};

void BoardFileTest::writesSixteenLinesOf48Bytes()
{
    TestFolder folder;
    const BoardFile file(folder.boardPath());
    QVERIFY(!file.write(openingPattern()));
    // Sixteen lines of a digit, CR and LF: 16 * 3 = 48 bytes.
    QCOMPARE(folder.boardBytes(),
             QByteArray("2\r\n2\r\n1\r\n1\r\n2\r\n2\r\n1\r\n1\r\n1\r\n2\r\n2\r\n1\r\n2\r\n1\r\n2\r\n1\r\n"));

    // Rewritten whole, never appended to; no temporary file is left beside it.
    QVERIFY(!file.write(uniformBoard(HandleState::Lying)));
    // A board of lying handles is sixteen times "2", so 2 is the digit for lying and 1 the one for
    // standing.
    QCOMPARE(folder.boardBytes(), QByteArray("2\r\n").repeated(16));
    // Three files: the board just saved and the two pictures the test folder comes with.
    QCOMPARE(QDir(folder.path() + "/pict").entryList(QDir::Files).size(), 3);

    Board back;
    QVERIFY(!file.read(back));
    QCOMPARE(back, uniformBoard(HandleState::Lying));
}

void BoardFileTest::reads_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("board");

    const QByteArray lines = "1 2 1 2 2 2 1 1 1 1 2 2 1 2 1 1";
    // Puts the given end between the lines and after the last one too, so the rows differ in their
    // line ends and not in the board.
    auto joined = [&](const char *end) { return lines.split(' ').join(end) + end; };
    QTest::newRow("CR LF") << joined("\r\n") << "1212221111221211";
    QTest::newRow("LF") << joined("\n") << "1212221111221211";
    QTest::newRow("lone CR") << joined("\r") << "1212221111221211";
    // Chopping two bytes takes off the last CR LF: the sixteenth line counts although the file
    // ends right after its digit.
    QTest::newRow("no end after the last line") << joined("\r\n").chopped(2) << "1212221111221211";
    // CR directly followed by LF has to count as one end. Taken as two, the "1\r\n" of the third
    // line would be followed by an empty line, and the file would be refused.
    QTest::newRow("mixed ends") << QByteArray("1\n2\r1\r\n2\n2\n2\r1\n1\n1\r1\n2\n2\r\n1\n2\n1\n1\n")
                                << "1212221111221211";
    // Once sixteen lines are read the rest does not matter, not even a line that would be refused
    // further up.
    QTest::newRow("more than sixteen lines")
        << joined("\r\n") + "2\r\n2\r\nanything\r\n" << "1212221111221211";
    // The junk has no line end and is far longer than a line may be, yet it comes after the board
    // and does no harm.
    QTest::newRow("junk after the sixteenth line") << joined("\n") + QByteArray(5000, 'x')
                                                   << "1212221111221211";
}

void BoardFileTest::reads()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, board);
    TestFolder folder;
    folder.writeBoardBytes(bytes);

    Board read;
    const auto error = BoardFile(folder.boardPath()).read(read);
    QVERIFY2(!error, qPrintable(error ? error->message() : QString()));
    QCOMPARE(digitsOf(read), board);

    // The next save leaves a proper file of sixteen lines.
    QVERIFY(!BoardFile(folder.boardPath()).write(read));
    // Whatever ends or extra lines the file had, the save writes its own form: 16 lines of 3
    // bytes.
    QCOMPARE(folder.boardBytes().size(), 48);
}

void BoardFileTest::refuses_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<lork::GameError::Kind>("kind");
    QTest::addColumn<QString>("reason");

    // The valid file that the rows below cut short or change: 48 bytes, so every three bytes taken
    // from the left are one whole line.
    const QByteArray good = QByteArray("1\r\n").repeated(16);
    // Replaces one line, counted from 1 as in the messages. Splitting at LF leaves the CR on each
    // piece, so the new text gets one as well; the empty piece after the last LF makes the join
    // end the file as before.
    auto withLine = [&](int line, const QByteArray &text) {
        QList<QByteArray> lines = good.split('\n');
        lines[line - 1] = text + '\r';
        return lines.join('\n');
    };
    const auto malformed = GameError::Kind::BoardMalformed;
    QTest::newRow("empty file") << QByteArray() << malformed
                                << "файл пуст, а в нём должно быть 16 строк";
    // 45 bytes are 15 lines of 3. The counts in these rows, 1, 2, 4, 5 and 15, need all three
    // Russian forms of the word for line.
    QTest::newRow("fifteen lines") << good.left(45) << malformed << "в файле 15 строк вместо 16";
    QTest::newRow("one line without an end") << QByteArray("1") << malformed
                                             << "в файле 1 строка вместо 16";
    QTest::newRow("two lines") << good.left(6) << malformed << "в файле 2 строки вместо 16";
    QTest::newRow("four lines") << good.left(12) << malformed << "в файле 4 строки вместо 16";
    QTest::newRow("five lines") << good.left(15) << malformed << "в файле 5 строк вместо 16";
    // Blanks are not trimmed: the line has to be the digit and nothing else.
    QTest::newRow("leading space") << withLine(3, " 1") << malformed
                                   << "в строке 3 записано « 1», а должно быть «1» или «2»";
    // Reading the line as a number would let 1.0 through as 1; it is the text that is compared.
    QTest::newRow("decimal point") << withLine(16, "1.0") << malformed
                                   << "в строке 16 записано «1.0», а должно быть «1» или «2»";
    QTest::newRow("empty line") << withLine(7, "") << malformed
                                << "в строке 7 записано «», а должно быть «1» или «2»";
    QTest::newRow("letter") << withLine(1, "x") << malformed
                            << "в строке 1 записано «x», а должно быть «1» или «2»";
    QTest::newRow("other digit") << withLine(9, "3") << malformed
                                 << "в строке 9 записано «3», а должно быть «1» или «2»";
    // The length is given because the literal holds a zero byte, at which the text would otherwise
    // end. In the message such bytes appear as \x00 and \x09, so that the player can see them.
    QTest::newRow("control bytes") << withLine(2, QByteArray("1\0\t", 3)) << malformed
                                   << "в строке 2 записано «1\\x00\\x09», а должно быть «1» или «2»";
    // Of the 100 digits the message quotes the first 32 and then an ellipsis, which keeps it short
    // however long the line is.
    QTest::newRow("long line") << withLine(4, QByteArray(100, '1')) << malformed
                               << "строка 4 слишком длинная: «" + QString(32, u'1')
            + "»…, а должно быть «1» или «2»";
    // An empty line counts as a line and is not skipped. Sixteen good lines follow, so a reader
    // that skipped it would have accepted the file.
    QTest::newRow("blank line between") << QByteArray("1\r\n\r\n") + good << malformed
                                        << "в строке 2 записано «», а должно быть «1» или «2»";
}

void BoardFileTest::refuses()
{
    QFETCH(QByteArray, bytes);
    QFETCH(lork::GameError::Kind, kind);
    QFETCH(QString, reason);
    TestFolder folder;
    folder.writeBoardBytes(bytes);

    // The board starts as the opening pattern, whose first digit is 2, while most of the files
    // here begin with 1. A read that stored lines as it went would leave a trace, which the last
    // checks would find.
    Board board = openingPattern();
    const auto error = BoardFile(folder.boardPath()).read(board);
    QVERIFY(error);
    QCOMPARE(error->kind, kind);
    QCOMPARE(error->path, folder.boardPath());
    QCOMPARE(error->reason, reason);
    QVERIFY(error->message().contains(QDir::toNativeSeparators(folder.boardPath())));
    QVERIFY(error->message().contains(reason));
    QCOMPARE(board, openingPattern()); // untouched
    // Refusing a file must not change it either: the player may want to mend it by hand.
    QCOMPARE(folder.boardBytes(), bytes);
}

void BoardFileTest::readsOnlyTheStartOfAnEndlessFile()
{
    // A file that goes on and on: only its start is read, and the long first line refused.
    TestFolder folder;
    // 4 << 20 is 4194304 bytes, all the same digit and without a line end, so the whole file is
    // one line.
    folder.writeBoardBytes(QByteArray(4 << 20, '1'));
    Board board;
    const auto error = BoardFile(folder.boardPath()).read(board);
    QVERIFY(error);
    QCOMPARE(error->kind, GameError::Kind::BoardMalformed);
    QVERIFY2(error->reason.startsWith("строка 1 слишком длинная"), qPrintable(error->reason));

    // /dev/zero never ends; as a device, it is refused before anything is read.
    const auto device = BoardFile(lork::test::deviceFile()).read(board);
    QVERIFY(device);
    // Unreadable, not malformed: the refusal is about what stands at the path, not about what it
    // holds.
    QCOMPARE(device->kind, GameError::Kind::BoardUnreadable);
    QCOMPARE(device->reason, "это устройство, а не обычный файл");
}

void BoardFileTest::refusesAFolderMissing()
{
    TestFolder folder;
    Board board;

    // A new test folder has pictures but no board file, so here the folder exists and only the
    // file is missing.
    auto error = BoardFile(folder.boardPath()).read(board);
    QVERIFY(error);
    QCOMPARE(error->kind, GameError::Kind::BoardUnreadable);
    QVERIFY2(error->reason.contains("такого файла или папки нет"), qPrintable(error->reason));

    // Here the folders above the file are missing as well, and the reason has to say so instead of
    // speaking of the file.
    const QString inMissingFolder = folder.path() + "/gone/pict/code.dat";
    error = BoardFile(inMissingFolder).read(board);
    QVERIFY(error);
    QCOMPARE(error->kind, GameError::Kind::BoardUnreadable);
    QVERIFY2(error->reason.contains("нет папки"), qPrintable(error->reason));
    QVERIFY(error->message().contains(QDir::toNativeSeparators(inMissingFolder)));
}

void BoardFileTest::refusesWhatIsNoRegularFile_data()
{
    using Kind = lork::test::SpecialFile::Kind;
    // The first column says what to make, the second what must then be found at the path, and
    // where chooses between the board file and a picture, which are read by different functions.
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<EntryType>("type");
    QTest::addColumn<QString>("where"); // the board file or a picture
    QTest::addColumn<QString>("reason");
    const QString pipe = QStringLiteral("это канал (FIFO), а не обычный файл");
    const QString socket = QStringLiteral("это сокет, а не обычный файл");
    QTest::newRow("a pipe for the board file") << Kind::Pipe << EntryType::Pipe << "board" << pipe;
    QTest::newRow("a pipe for a picture") << Kind::Pipe << EntryType::Pipe << "picture" << pipe;
    QTest::newRow("a socket for the board file") << Kind::Socket << EntryType::Socket << "board"
                                                 << socket;
    QTest::newRow("a socket for a picture") << Kind::Socket << EntryType::Socket << "picture"
                                            << socket;
}

void BoardFileTest::refusesWhatIsNoRegularFile()
{
    using lork::test::SpecialFile;
    QFETCH(SpecialFile::Kind, kind);
    QFETCH(EntryType, type);
    QFETCH(QString, where);
    QFETCH(QString, reason);
    if (const QString why = SpecialFile::whyNot(kind); !why.isEmpty())
        QSKIP(qPrintable(why));
    TestFolder folder;
    const GamePaths paths = folder.paths();
    const QString path = where == "board" ? paths.boardFile : paths.standingPicture;
    // The picture is already there and has to make way. For the board file there is nothing to
    // remove, so the result is not checked.
    QFile::remove(path);
    const SpecialFile made(kind, path);
    QVERIFY2(made.failure().isEmpty(), qPrintable(made.failure()));
    // Makes sure that the special file really stands there; otherwise a refusal below could have
    // another cause.
    QCOMPARE(lork::test::typeAt(path), type);
    // An open that waited for a writer would never come back; nothing writes to the pipe.
    const Watchdog watchdog(std::chrono::seconds(20), "reading and saving with a pipe in the folder");

    if (where == "picture") {
        QImage image;
        const auto error = loadPicture(path, image);
        QVERIFY(error);
        QCOMPARE(error->kind, GameError::Kind::PictureUnreadable);
        QCOMPARE(error->reason, reason);
        QVERIFY(image.isNull());
    } else {
        // As in refuses, a board with known contents shows whether a failed read has touched it.
        Board board = openingPattern();
        const auto read = BoardFile(path).read(board);
        QVERIFY(read);
        QCOMPARE(read->kind, GameError::Kind::BoardUnreadable);
        QCOMPARE(read->reason, reason);
        QCOMPARE(board, openingPattern());

        // A save does not put a board in its place either.
        const auto write = BoardFile(path).write(uniformBoard(HandleState::Lying));
        QVERIFY(write);
        QCOMPARE(write->kind, GameError::Kind::BoardUnwritable);
        QCOMPARE(write->reason, reason);
        // The ending is the short one. There was no old board in this place, so the message does
        // not promise that one is still in the file.
        QVERIFY2(write->message().endsWith(".\n\nНичего не изменилось."), qPrintable(write->message()));
        // A save that moved a new file over the path would have turned the pipe or socket into a
        // regular file.
        QCOMPARE(lork::test::typeAt(path), type);
        // Nothing that begins with the board's name and a dot may be left of the refused save.
        QCOMPARE(QDir(folder.path() + "/pict").entryList({"code.dat.*"}, QDir::AllEntries | QDir::System),
                 QStringList());
    }
}

void BoardFileTest::savesThroughALink_data()
{
    QTest::addColumn<QString>("link");   // what pict/code.dat points to
    QTest::addColumn<QString>("target"); // the file the save must go to, below the folder
    // A relative link starts from the folder it lies in, here pict, so it goes up one level before
    // it goes down into boards.
    QTest::newRow("a relative link") << "../boards/mine.dat" << "boards/mine.dat";
    // The at sign stands for the test folder's path, which is not known until the test runs.
    QTest::newRow("an absolute link") << "@/boards/mine.dat" << "boards/mine.dat";
    // Two steps: pict/code.dat leads to boards/link.dat, and that to mine.dat beside it. The save
    // has to reach the last one and leave both links alone.
    QTest::newRow("a link to a link") << "../boards/link.dat" << "boards/mine.dat";
    // Nothing exists at the end of this link yet; the save has to create the file there and not in
    // place of the link.
    QTest::newRow("a link to a file not made yet") << "../boards/new.dat" << "boards/new.dat";
}

void BoardFileTest::savesThroughALink()
{
    QFETCH(QString, link);
    QFETCH(QString, target);
    if (const QString why = lork::test::whyNoLinks(); !why.isEmpty())
        QSKIP(qPrintable(why));
    TestFolder folder;
    const QString root = folder.path();
    QVERIFY(QDir(root).mkdir("boards"));
    const QByteArray old = BoardFile::encode(openingPattern());
    {
        QFile mine(root + "/boards/mine.dat");
        QVERIFY(mine.open(QIODevice::WriteOnly));
        mine.write(old);
    }
    // 0640 is chosen because it is not what a common umask such as 022 gives a new file, which
    // would be 0644. Permissions that were lost in the save therefore show.
    QVERIFY(QFile::setPermissions(root + "/boards/mine.dat", QFile::ReadOwner | QFile::WriteOwner
                                                              | QFile::ReadGroup));
    // makeLink takes what the link says first and where the link is made second, and returns an
    // empty text when it worked.
    QCOMPARE(lork::test::makeLink("mine.dat", root + "/boards/link.dat"), QString());
    link.replace(u'@', root);
    QCOMPARE(lork::test::makeLink(link, folder.boardPath()), QString());
    // What a killed save left beside the target; the clean-up looks there.
    const QString leftover = root + u'/' + target + ".saving-abcdef";
    {
        QFile file(leftover);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    const BoardFile file(folder.boardPath());
    QVERIFY(!file.write(uniformBoard(HandleState::Lying)));
    // The links stay as they were, and the board is in the file they lead to.
    QCOMPARE(QFile::symLinkTarget(folder.boardPath()), QFileInfo(QDir::isAbsolutePath(link) ? link
                                                                  : root + "/pict/" + link).absoluteFilePath());
    // The type is that of the entry itself, not of what it leads to. A save that renamed its new
    // file onto the link would leave a regular file here.
    QCOMPARE(lork::test::typeAt(folder.boardPath()), EntryType::Link);
    QCOMPARE(lork::test::typeAt(root + "/boards/link.dat"), EntryType::Link);
    QFile saved(root + u'/' + target);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), BoardFile::encode(uniformBoard(HandleState::Lying)));
    // The row with a new target has no earlier permissions to keep. The mask 0x0777 leaves the
    // digits for user, group and others and drops the owner's above them, so 0x0640 reads like the
    // mode 0640.
    if (target.endsWith("mine.dat") && lork::test::whyNoPermissionBits().isEmpty()) {
        // A replaced file keeps its permissions.
        QCOMPARE(QFile::permissions(saved.fileName()) & 0x0777, QFile::Permissions(0x0640));
    }
    Board back;
    QVERIFY(!file.read(back));
    QCOMPARE(back, uniformBoard(HandleState::Lying));
    // The save itself does not clean up; the leftover goes when removeLeftovers is called, which
    // has to follow the link to find it.
    QVERIFY(QFileInfo::exists(leftover));
    file.removeLeftovers();
    QVERIFY(!QFileInfo::exists(leftover));
    // The folder with the link holds what it held before: the link and two pictures, with no
    // temporary file.
    QCOMPARE(QDir(root + "/pict").entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
             QStringList({"code.dat", "kol1.bmp", "kol2.bmp"}));
}

void BoardFileTest::writeIntoMissingFolderFails()
{
    TestFolder folder;
    const QString inMissingFolder = folder.path() + "/gone/code.dat";
    const auto error = BoardFile(inMissingFolder).write(openingPattern());
    QVERIFY(error);
    QCOMPARE(error->kind, GameError::Kind::BoardUnwritable);
    QCOMPARE(error->path, inMissingFolder);
    // The reason names the missing folder, as it does for a read, so that the player knows what to
    // look for.
    QVERIFY2(error->reason.contains("нет папки"), qPrintable(error->reason));
    // A save does not make the missing folder: a mistyped path must not leave new folders behind.
    QVERIFY(!QFileInfo::exists(folder.path() + "/gone"));
}

void BoardFileTest::newBoardFileFollowsTheUmask_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("permissions"); // as QFile::Permissions for the user, group, others
    // A new file starts from 0666 and loses the bits of the mask: 0666 without 077 is 0600,
    // without 022 it is 0644, without 002 it is 0664. The mask is octal, while the expected value
    // is hexadecimal because QFile keeps one hex digit for each class of users.
    QTest::newRow("umask 077") << 0077 << 0x0600;
    QTest::newRow("umask 022") << 0022 << 0x0644;
    QTest::newRow("umask 002") << 0002 << 0x0664;
}

void BoardFileTest::newBoardFileFollowsTheUmask()
{
    // Where no board file was, the new one is made as any other file the player makes.
    QFETCH(int, mask);
    QFETCH(int, permissions);
    if (const QString why = lork::test::whyNoPermissionBits(); !why.isEmpty())
        QSKIP(qPrintable(why));
    // Set before the first save, since the mask counts when a file is created. It stays in force
    // for both saves.
    const lork::test::FileCreationMask umask(mask);
    if (!umask.failure().isEmpty())
        QSKIP(qPrintable(umask.failure()));
    TestFolder folder;
    QVERIFY(!BoardFile(folder.boardPath()).write(openingPattern()));
    QCOMPARE(QFile::permissions(folder.boardPath()) & 0x0777, QFile::Permissions(permissions));
    // And the next save keeps what the first gave.
    QVERIFY(!BoardFile(folder.boardPath()).write(uniformBoard(HandleState::Lying)));
    // Both saves run under the same mask, so the check is that the second, which replaces a file,
    // does not end up with narrower or wider permissions than the first.
    QCOMPARE(QFile::permissions(folder.boardPath()) & 0x0777, QFile::Permissions(permissions));
}

namespace {

// Two players who share a folder through a group, and neither is root: by number, so that
// they need not exist here.
constexpr unsigned kFirstPlayer = 30561;
constexpr unsigned kSecondPlayer = 30562;
constexpr unsigned kSharedGroup = 30571;

} // namespace

void BoardFileTest::sharedBoardStaysEveryones()
{
    // Run again as each player in turn (below), this saves the board file that the folder
    // names, as that player.
    const QString shared = qEnvironmentVariable("LORK_SHARED_BOARD");
    // One test in two roles. Root prepares the folder and starts the test again as a player; that
    // run is not root, finds the variable set and does the one save. An ordinary user who starts
    // the tests has no variable set, and skips.
    if (!lork::test::isSuperUser()) {
        if (shared.isEmpty()) {
            QString why;
            // Called for the explanation it leaves in why; the command it might return is not
            // used.
            lork::test::asUser(kFirstPlayer, kFirstPlayer, {kSharedGroup}, why);
            QSKIP(qPrintable("two players sharing a folder: " + why));
        }
        // Empty when the save has to succeed; otherwise the exact reason it has to be refused
        // with.
        const QString expected = qEnvironmentVariable("LORK_SHARED_REFUSAL");
        const auto error = BoardFile(shared).write(uniformBoard(
            qEnvironmentVariable("LORK_SHARED_SAVE") == "lying" ? HandleState::Lying
                                                                 : HandleState::Standing));
        if (expected.isEmpty()) {
            QVERIFY2(!error, qPrintable(error ? error->message() : QString()));
        } else {
            QVERIFY(error);
            QCOMPARE(error->kind, GameError::Kind::BoardUnwritable);
            QCOMPARE(error->reason, expected);
        }
        // The player's run ends here. What the save did to the file is checked by root's run,
        // which sees the owner and group.
        return;
    }

    QString whyNot;
    // Asked once before anything is prepared, so that a machine where this cannot work skips
    // early.
    if (lork::test::asUser(kFirstPlayer, kFirstPlayer, {kSharedGroup}, whyNot).isEmpty())
        QSKIP(qPrintable("two players sharing a folder: " + whyNot));

    // The folder: the first player's, group-writable for the shared group, as players set
    // one up.
    TestFolder folder;
    const QString pict = folder.path() + "/pict";
    const QString board = folder.boardPath();
    // Everyone may pass through the outer folder; without that the players could not reach pict
    // inside it.
    QVERIFY(QFile::setPermissions(folder.path(), QFile::Permissions(0x7755)));
    QCOMPARE(lork::test::giveTo(pict, kFirstPlayer, kSharedGroup), QString());
    // Write permission on the folder, not on the file, is what lets a group member put a new file
    // in the place of the old one.
    QVERIFY(QFile::setPermissions(pict, QFile::Permissions(0x7775)));
    // Written by root, and so root's at first; the next two steps give the file to the first
    // player and open it to the group.
    folder.writeBoard(openingPattern());
    QCOMPARE(lork::test::giveTo(board, kFirstPlayer, kSharedGroup), QString());
    QVERIFY(QFile::setPermissions(board, QFile::Permissions(0x6664)));

    // A player saves, through a run of this case as that player; why not, where it cannot
    // be run.
    const auto save = [&](unsigned player, const QList<unsigned> &groups, HandleState state,
                          const QString &refusal = QString()) -> std::optional<QString> {
        QString why;
        const QStringList asPlayer = lork::test::asUser(player, player, groups, why);
        if (asPlayer.isEmpty())
            return why;
        // The environment carries the task to the other run: which file, which board and which
        // refusal to expect. It has to be set before that run starts.
        qputenv("LORK_SHARED_BOARD", board.toLocal8Bit());
        qputenv("LORK_SHARED_SAVE", state == HandleState::Lying ? "lying" : "standing");
        qputenv("LORK_SHARED_REFUSAL", refusal.toUtf8());
        // The name limits the other run to this test.
        const auto cannot = runAsOtherUser(asPlayer, "sharedBoardStaysEveryones");
        // Taken back at once, so that nothing started later from this process inherits the task.
        qunsetenv("LORK_SHARED_BOARD");
        qunsetenv("LORK_SHARED_SAVE");
        qunsetenv("LORK_SHARED_REFUSAL");
        return cannot;
    };
    const auto access = [&] {
        // A new QFileInfo on each call, because one that is kept may answer from its cache and
        // miss that the file was replaced.
        const QFileInfo info(board);
        // Gives texts such as 30561:30571 0664. The permissions are written as four hex digits
        // padded with zeros, so 0x0664 comes out as 0664.
        return QStringLiteral("%1:%2 %3")
            .arg(info.ownerId())
            .arg(info.groupId())
            .arg(int(QFile::permissions(board) & 0x0777), 4, 16, QLatin1Char('0'));
    };
    const QString first = QStringLiteral("%1:%2 0664").arg(kFirstPlayer).arg(kSharedGroup);
    const QString second = QStringLiteral("%1:%2 0664").arg(kSecondPlayer).arg(kSharedGroup);

    // Each plays after the other, and each can go on.
    if (const auto why = save(kSecondPlayer, {kSharedGroup}, HandleState::Lying))
        QSKIP(qPrintable(*why));
    // A failed check inside a helper leaves that helper and not this test, so the test has to ask
    // before it goes on.
    if (QTest::currentTestFailed())
        return;
    // The file now belongs to the second player, since the save put a new file in the old one's
    // place. The shared group and 0664 have been carried over, and they are what lets the first
    // player save next.
    QCOMPARE(access(), second);
    QCOMPARE(folder.savedBoard(), uniformBoard(HandleState::Lying));
    // The same in the other direction. An empty result means that the other run could be started;
    // its own checks are asked about next.
    QVERIFY(!save(kFirstPlayer, {kSharedGroup}, HandleState::Standing));
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(access(), first);
    QCOMPARE(folder.savedBoard(), uniformBoard(HandleState::Standing));

    // Root, as under sudo, keeps the player's file the player's.
    const auto error = BoardFile(board).write(uniformBoard(HandleState::Lying));
    QVERIFY2(!error, qPrintable(error ? error->message() : QString()));
    // A file that root creates would be root's, so the save has to give it back to the first
    // player with the group unchanged.
    QCOMPARE(access(), first);
    QCOMPARE(folder.savedBoard(), uniformBoard(HandleState::Lying));

    // A player who has left the group may not give a file to it: the save is refused, and
    // the board and everyone's access stay as they were.
    const QString group = QFileInfo(board).group();
    // The first player owns the folder and could create the file, but without the group cannot
    // pass the new file on to it. Saving all the same would shut the other players out, so the
    // expected reason explains this and ends with the system's words for EPERM.
    QVERIFY(!save(kFirstPlayer, {}, HandleState::Standing,
                  "файл доступен группе «" + (group.isEmpty() ? QString::number(kSharedGroup) : group)
                      + "», а вы в неё не входите: у нового файла не было бы этой группы, и её "
                        "участники потеряли бы к нему доступ ("
                      + lork::test::systemWords(EPERM) + ")"));
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(access(), first);
    QCOMPARE(folder.savedBoard(), uniformBoard(HandleState::Lying));
    // The refused save leaves no temporary file in the shared folder, hidden ones included.
    QCOMPARE(QDir(pict).entryList(QDir::Files | QDir::Hidden),
             QStringList({"code.dat", "kol1.bmp", "kol2.bmp"}));
}

void BoardFileTest::waitsAMomentForAFileHeldElsewhere_data()
{
    QTest::addColumn<int>("heldForMs"); // -1: longer than the game waits
    QTest::addColumn<bool>("saved");
    // 300 ms is well within the time a save keeps trying, since the other row expects it to go on
    // for at least 1000 ms.
    QTest::newRow("held for a moment") << 300 << true;
    QTest::newRow("held throughout") << -1 << false;
}

void BoardFileTest::waitsAMomentForAFileHeldElsewhere()
{
    QFETCH(int, heldForMs);
    QFETCH(bool, saved);
    if (const QString why = lork::test::HeldFile::whyNot(); !why.isEmpty())
        QSKIP(qPrintable(why));
    TestFolder folder;
    const QByteArray old = BoardFile::encode(openingPattern());
    folder.writeBoardBytes(old);
    lork::test::HeldFile held(folder.boardPath());
    QCOMPARE(held.failure(), QString());
    // Without a thread to run, this object stays empty and is not joinable, which is what the
    // check before the join asks.
    std::thread releaser;
    if (heldForMs >= 0) {
        // The thread uses held by reference and must be joined before either goes away; destroying
        // a running std::thread ends the whole program. No check that could leave the test early
        // may therefore stand between here and the join.
        releaser = std::thread([&held, heldForMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(heldForMs));
            held.release();
        });
    }
    QElapsedTimer timer;
    timer.start();
    const auto error = BoardFile(folder.boardPath()).write(uniformBoard(HandleState::Lying));
    // Taken right after the save and before the join, so that waiting for the thread is not
    // counted as the save's own time.
    const qint64 waited = timer.elapsed();
    if (releaser.joinable())
        releaser.join();
    // In the row that holds the file throughout, this is where it is let go, so that the checks
    // below can read it.
    held.release();

    if (saved) {
        QVERIFY2(!error, qPrintable(error ? error->message() : QString()));
        QCOMPARE(folder.boardBytes(), BoardFile::encode(uniformBoard(HandleState::Lying)));
    } else {
        QVERIFY(error);
        QCOMPARE(error->kind, GameError::Kind::BoardUnwritable);
        QCOMPARE(error->path, folder.boardPath());
        QVERIFY2(error->reason.startsWith("файл занят другой программой ("), qPrintable(error->reason));
        // Here there was a good board in the file, so the message says that the old one is still
        // there.
        QVERIFY2(error->message().contains("Ничего не изменилось: в файле осталась прежняя доска."),
                 qPrintable(error->message()));
        // And so it is, byte for byte.
        QCOMPARE(folder.boardBytes(), old);
        // The game waited its moment for the file, and then gave up: a hang would never have
        // come back here, and the run's time-out would end it, however slow the machine.
        QVERIFY2(waited >= 1000, qPrintable(QString::number(waited)));
    }
    // Nothing of the save is left beside the board.
    QCOMPARE(QDir(folder.path() + "/pict").entryList(QDir::AllEntries | QDir::System
                                                     | QDir::NoDotAndDotDot),
             QStringList({"code.dat", "kol1.bmp", "kol2.bmp"}));
}

void BoardFileTest::randomBytesGiveAnErrorOrABoard()
{
    // Bytes drawn mostly from those a board is made of, so that some inputs get far.
    QRandomGenerator random(20261220);
    // Four of the twelve entries are digits of a board and three are line ends. A zero byte and a
    // byte that is no valid UTF-8 are among the rest.
    const char alphabet[] = {'1', '2', '1', '2', '\r', '\n', '\n', ' ', '0', 'x', '\0', '\xff'};
    int accepted = 0;
    // The generator starts from a fixed number, so a round that fails will fail again in the next
    // run. Even rounds make up their bytes, odd ones spoil a good file.
    for (int round = 0; round < 20000; ++round) {
        QByteArray bytes;
        if (round % 2 == 0) {
            // From 0 to 79 bytes, so the empty file comes up as well, and so do files longer than
            // the 48 bytes of a saved board.
            bytes.resize(random.bounded(80));
            for (char &c : bytes)
                c = random.bounded(4) == 0 ? char(random.bounded(256))
                                           : alphabet[random.bounded(int(sizeof alphabet))];
        } else {
            // A good file with a few bytes changed, cut short or grown.
            bytes = QByteArray("1\r\n2\n").repeated(8);
            // No, one or two bytes are changed. The good file has 8 * 5 = 40 bytes in 16 lines,
            // with both kinds of line end.
            for (int change = random.bounded(3); change > 0; --change)
                bytes[random.bounded(int(bytes.size()))] = alphabet[random.bounded(int(sizeof alphabet))];
            // One in four is cut to between 0 and 39 bytes, so at least the last byte is lost.
            if (random.bounded(4) == 0)
                bytes.truncate(random.bounded(int(bytes.size())));
        }
        Board board;
        // A refusal has to come with words for the player; an empty reason would leave the message
        // without an explanation.
        if (const auto reason = BoardFile::parse(bytes, board)) {
            QVERIFY(!reason->isEmpty());
            continue;
        }
        ++accepted;
        Board again;
        // Whatever form the bytes had, an accepted board has to survive being encoded and parsed
        // again.
        QVERIFY(!BoardFile::parse(BoardFile::encode(board), again));
        QCOMPARE(again, board);
    }
    // Guards against a test that checks nothing. An odd round leaves the file alone with a chance
    // of 1/3 * 3/4 = 1/4, so of the 10000 about 2500 should be accepted on that account alone.
    QVERIFY2(accepted > 100, "too few inputs reached a whole board to test the round trip");
}

void BoardFileTest::countsOfLines_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("words");
    // The last digit decides the form, except for numbers ending in 11 to 14: 21 goes with 1 and
    // 22 with 2, but 11, 12, 111 and 112 go with 5. The larger numbers make sure that the last two
    // digits are looked at and not the whole number.
    const char *expected[] = {"0 строк", "1 строка", "2 строки", "3 строки", "4 строки",
                              "5 строк", "6 строк", "7 строк", "8 строк", "9 строк",
                              "10 строк", "11 строк", "12 строк", "13 строк", "14 строк",
                              "15 строк", "16 строк", "20 строк", "21 строка", "22 строки",
                              "24 строки", "25 строк", "100 строк", "101 строка", "111 строк",
                              "112 строк", "121 строка", "1004 строки"};
    for (const char *words : expected) {
        const QString text = QString::fromUtf8(words);
        // The count is taken from the text itself: "21 строка" gives 21, so number and words
        // cannot drift apart.
        QTest::newRow(words) << text.section(u' ', 0, 0).toInt() << text;
    }
}

void BoardFileTest::countsOfLines()
{
    QFETCH(int, count);
    QFETCH(QString, words);
    QCOMPARE(countOf(count, "строка", "строки", "строк"), words);
}

void BoardFileTest::cleanUpRemovesOnlyTheSavesLeftovers_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("removed");
    // The clean-up goes by the name first: the board file's own name, the word saving after a dot,
    // a hyphen and exactly six letters or digits. The rows that keep their file each break one
    // part of this, or have the right name on something else.
    QTest::newRow("a leftover of a save") << "code.dat.saving-aZ09xQ" << "board" << true;
    // A killed save can stop anywhere, so a leftover shorter than a board has to go too, down to
    // an empty one.
    QTest::newRow("a half-written leftover") << "code.dat.saving-000000" << "half" << true;
    QTest::newRow("an empty leftover") << "code.dat.saving-ABCDEF" << "empty" << true;
    QTest::newRow("the player's backup") << "code.dat.backup" << "board" << false;
    QTest::newRow("six letters without the save's word") << "code.dat.Abcdef" << "board" << false;
    QTest::newRow("five characters") << "code.dat.saving-abcde" << "board" << false;
    QTest::newRow("seven characters") << "code.dat.saving-abcdefg" << "board" << false;
    QTest::newRow("with an ending") << "code.dat.saving-abcdef.txt" << "board" << false;
    QTest::newRow("not a letter or digit") << "code.dat.saving-abc_ef" << "board" << false;
    QTest::newRow("another file's name") << "kol1.bmp.saving-abcdef" << "board" << false;
    QTest::newRow("hidden") << ".code.dat.saving-abcdef" << "board" << false;
    // The name is right in this row and the two after it. What saves the entry is that it is too
    // large, a folder or a link, and so nothing a save would have left.
    QTest::newRow("larger than a board") << "code.dat.saving-abcdef" << "large" << false;
    QTest::newRow("a folder") << "code.dat.saving-abcdef" << "folder" << false;
    QTest::newRow("a link to a file") << "code.dat.saving-abcdef" << "link" << false;
}

void BoardFileTest::cleanUpRemovesOnlyTheSavesLeftovers()
{
    QFETCH(QString, name);
    QFETCH(QString, what);
    QFETCH(bool, removed);
    TestFolder folder;
    const QString path = folder.path() + "/pict/" + name;
    const QByteArray board = BoardFile::encode(openingPattern());
    const QString outside = folder.path() + "/outside.dat";
    if (what == "folder") {
        // A folder inside makes it a folder that is not empty, so the check at the end can tell
        // that its contents were left alone too.
        QVERIFY(QDir().mkpath(path + "/inside"));
    } else if (what == "link") {
        if (const QString why = lork::test::whyNoLinks(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QFile target(outside);
        QVERIFY(target.open(QIODevice::WriteOnly));
        target.write(board);
        target.close();
        QCOMPARE(lork::test::makeLink(outside, path), QString());
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Half is 20 of the 48 bytes, large is 48 + 1 = 49, the smallest size that is more than a
        // board. The last case, no bytes, serves the empty row.
        const QByteArray bytes = what == "board" ? board
            : what == "half"                     ? board.left(20)
            : what == "large"                    ? board + '\n'
                                                 : QByteArray();
        QCOMPARE(file.write(bytes), bytes.size());
    }
    const QStringList before = QDir(folder.path() + "/pict").entryList(QDir::AllEntries | QDir::Hidden
                                                                      | QDir::NoDotAndDotDot);
    // Makes sure that the listing shows the entry at all, the hidden one included; otherwise its
    // absence later would prove nothing.
    QVERIFY(before.contains(name));

    // A save leaves them all alone; the clean-up removes its own kind.
    QVERIFY(!BoardFile(folder.boardPath()).write(uniformBoard(HandleState::Lying)));
    // There was no board file before, so the save adds exactly that one name. Sorting puts it in
    // the order in which the folder is listed.
    QStringList expected = before;
    expected << "code.dat";
    expected.sort();
    QCOMPARE(QDir(folder.path() + "/pict").entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                     | QDir::NoDotAndDotDot, QDir::Name),
             expected);
    BoardFile(folder.boardPath()).removeLeftovers();
    // The clean-up must not touch the board, whose name is the beginning of the names it looks
    // for.
    QCOMPARE(folder.boardBytes(), BoardFile::encode(uniformBoard(HandleState::Lying)));
    // Starts again from the first listing: everything in it has to be there still, apart from the
    // one name this row expects to lose.
    expected = before;
    if (removed)
        expected.removeOne(name);
    expected << "code.dat";
    expected.sort();
    QCOMPARE(QDir(folder.path() + "/pict").entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                     | QDir::NoDotAndDotDot, QDir::Name),
             expected);
    if (what == "folder")
        QVERIFY(QFileInfo(path + "/inside").isDir());
    // The link was found in the listing above; the file it leads to, outside the folder, has to be
    // whole as well.
    if (what == "link") {
        QFile target(outside);
        QVERIFY(target.open(QIODevice::ReadOnly));
        QCOMPARE(target.readAll(), board);
    }
}

void BoardFileTest::reasonsComeFromTheErrorNumber()
{
    // A folder where the board file should be, and a path through a file: the reasons come
    // from the error numbers, the system's wording after them in brackets.
    TestFolder folder;
    // mkpath makes a folder with the board file's own name.
    QVERIFY(QDir().mkpath(folder.boardPath()));
    Board board;
    auto error = BoardFile(folder.boardPath()).read(board);
    QVERIFY(error);
    QCOMPARE(error->reason, reasonFor(Failing::FolderAsFile));
    // The save gives the same reason as the read and does not try to replace the folder.
    error = BoardFile(folder.boardPath()).write(openingPattern());
    QVERIFY(error);
    QCOMPARE(error->reason, reasonFor(Failing::FolderAsFile));

    // Linux says a part of the path is no folder. Windows says the path is not found, and
    // the game then names the folder that is not there.
    const QString throughAFile = folder.path() + "/pict/kol1.bmp/code.dat";
    error = BoardFile(throughAFile).read(board);
    QVERIFY(error);
    const bool notFound =
        lork::test::expectedError(Failing::PathThroughFile).failure == SystemFailure::NotFound;
    // The path runs through a picture, so the folder the game would miss is the one with the
    // picture's name.
    const QString noFolder = "нет папки «" + QDir::toNativeSeparators(folder.path() + "/pict/kol1.bmp") + "»";
    QCOMPARE(error->reason, notFound ? noFolder : reasonFor(Failing::PathThroughFile));

    // A full disk is not brought about here; its error number is handed straight to the function
    // that finds the words.
    const SystemError full = lork::test::expectedError(Failing::FullDisk);
    QCOMPARE(describeSystemError(full.code), reasonFor(Failing::FullDisk));
    // A number the game has no words for gets the general ones, and the system's text in brackets
    // still tells them apart.
    const SystemError unnamed = lork::test::expectedError(Failing::UnnamedCode);
    QCOMPARE(describeSystemError(unnamed.code),
             "системная ошибка (" + lork::test::systemWords(unnamed.code) + ")");
    // Zero is no error number, so there is nothing to ask the system for and no brackets follow.
    QCOMPARE(describeSystemError(0), "неизвестная ошибка");
}

void BoardFileTest::folderOfKeepsEveryCharacter()
{
    // A name as the system layer gives it back on Linux, with a byte that is no UTF-8
    // (U+DCC8 for the byte c8) beside a U+FEFF: the folder keeps both, so that it leads to
    // the same folder on its way back to the system.
    const QString folder = QStringLiteral("/tmp/a") + QChar(0xdcc8) + QChar(0xfeff) + u'b';
    // U+DCC8 is half of a surrogate pair standing alone, which a conversion to UTF-8 and back
    // would replace with another character. The folder's name has to be cut out of the text
    // without such a detour.
    QCOMPARE(folderOf(folder + "/code.dat"), folder);
}

void BoardFileTest::systemWordsInTheLocalesEncoding_data()
{
    QTest::addColumn<QString>("locale");
    // The three locales give the same Russian words in different bytes. Reading them all as UTF-8
    // would pass the first row and garble the other two.
    QTest::newRow("ru_RU.UTF-8") << "ru_RU.UTF-8";
    QTest::newRow("ru_RU.CP1251") << "ru_RU.CP1251";
    QTest::newRow("ru_RU.KOI8-R") << "ru_RU.KOI8-R";
}

void BoardFileTest::systemWordsInTheLocalesEncoding()
{
    QFETCH(QString, locale);
    if (const QString why = lork::test::whyNoLocaleEncodings(); !why.isEmpty())
        QSKIP(qPrintable(why));
    LocaleSwitch locales;
    // The same words as the system gives them in UTF-8, to compare with.
    if (const auto why = locales.use(QStringLiteral("ru_RU.UTF-8")))
        QSKIP(qPrintable(*why));
    // Decoded as UTF-8 directly, which is right for the locale in use at this point and does not
    // lean on the conversion being tested. It has to be done before the switch to the row's own
    // locale.
    const QString words = QString::fromUtf8(std::strerror(ENOENT));
    if (const auto why = locales.use(locale))
        QSKIP(qPrintable(*why));

    TestFolder folder;
    Board board;
    // The new test folder has no board file, so the read fails with ENOENT, the error whose words
    // were taken above.
    const auto error = BoardFile(folder.boardPath()).read(board);
    QVERIFY(error);
    QCOMPARE(error->reason, "такого файла или папки нет (" + words + ")");
}

void BoardFileTest::refusesALinkLoop()
{
    // A link that leads back to itself: neither read nor saved, and left as it is.
    if (const QString why = lork::test::whyNoLinks(); !why.isEmpty())
        QSKIP(qPrintable(why));
    TestFolder folder;
    const QString loop = folder.path() + "/pict/loop.dat";
    // The link's text is its own name, so following it comes back to the same place until the
    // system gives up.
    QCOMPARE(lork::test::makeLink("loop.dat", loop), QString());
    Board board;
    auto error = BoardFile(loop).read(board);
    QVERIFY(error);
    QCOMPARE(error->reason, reasonFor(Failing::LinkLoop));
    // Written out in full beside the comparison above, which builds its text with reasonFor. The
    // opening bracket shows that the system's own words follow.
    QVERIFY2(error->reason.startsWith("слишком много символических ссылок подряд ("), qPrintable(error->reason));
    error = BoardFile(loop).write(openingPattern());
    QVERIFY(error);
    QCOMPARE(error->reason, reasonFor(Failing::LinkLoop));
    // A save that gave up on following the link and replaced it would leave a regular file here.
    QCOMPARE(lork::test::typeAt(loop), EntryType::Link);
}

// No display is needed: the tests run without a GUI application, and QImage, which one of them
// uses, works without it.
QTEST_GUILESS_MAIN(BoardFileTest)
#include "boardfile_test.moc"
