// The board file: what it accepts, what it refuses, and that a save is whole or nothing.
#include "boardfile.h"
#include "support/testfolder.h"

#include <QRandomGenerator>
#include <QTest>

using namespace lork;

Q_DECLARE_METATYPE(lork::GameError::Kind)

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
    void writeIntoMissingFolderFails();
    void randomBytesGiveAnErrorOrABoard();
};

void BoardFileTest::writesSixteenLinesOf48Bytes()
{
    TestFolder folder;
    const BoardFile file(folder.boardPath());
    QVERIFY(!file.write(openingPattern()));
    QCOMPARE(folder.boardBytes(),
             QByteArray("2\r\n2\r\n1\r\n1\r\n2\r\n2\r\n1\r\n1\r\n1\r\n2\r\n2\r\n1\r\n2\r\n1\r\n2\r\n1\r\n"));

    // Rewritten whole, never appended to; no temporary file is left beside it.
    QVERIFY(!file.write(uniformBoard(HandleState::Lying)));
    QCOMPARE(folder.boardBytes(), QByteArray("2\r\n").repeated(16));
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
    auto joined = [&](const char *end) { return lines.split(' ').join(end) + end; };
    QTest::newRow("CR LF") << joined("\r\n") << "1212221111221211";
    QTest::newRow("LF") << joined("\n") << "1212221111221211";
    QTest::newRow("lone CR") << joined("\r") << "1212221111221211";
    QTest::newRow("no end after the last line") << joined("\r\n").chopped(2) << "1212221111221211";
    QTest::newRow("mixed ends") << QByteArray("1\n2\r1\r\n2\n2\n2\r1\n1\n1\r1\n2\n2\r\n1\n2\n1\n1\n")
                                << "1212221111221211";
    QTest::newRow("more than sixteen lines")
        << joined("\r\n") + "2\r\n2\r\nanything\r\n" << "1212221111221211";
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
    QCOMPARE(folder.boardBytes().size(), 48);
}

void BoardFileTest::refuses_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<lork::GameError::Kind>("kind");
    QTest::addColumn<QString>("reason");

    const QByteArray good = QByteArray("1\r\n").repeated(16);
    auto withLine = [&](int line, const QByteArray &text) {
        QList<QByteArray> lines = good.split('\n');
        lines[line - 1] = text + '\r';
        return lines.join('\n');
    };
    const auto malformed = GameError::Kind::BoardMalformed;
    QTest::newRow("empty file") << QByteArray() << malformed
                                << "файл пуст, а в нём должно быть 16 строк";
    QTest::newRow("fifteen lines") << good.left(45) << malformed << "в файле 15 строк вместо 16";
    QTest::newRow("one line without an end") << QByteArray("1") << malformed
                                             << "в файле 1 строк вместо 16";
    QTest::newRow("leading space") << withLine(3, " 1") << malformed
                                   << "в строке 3 записано « 1», а должно быть «1» или «2»";
    QTest::newRow("decimal point") << withLine(16, "1.0") << malformed
                                   << "в строке 16 записано «1.0», а должно быть «1» или «2»";
    QTest::newRow("empty line") << withLine(7, "") << malformed
                                << "в строке 7 записано «», а должно быть «1» или «2»";
    QTest::newRow("letter") << withLine(1, "x") << malformed
                            << "в строке 1 записано «x», а должно быть «1» или «2»";
    QTest::newRow("other digit") << withLine(9, "3") << malformed
                                 << "в строке 9 записано «3», а должно быть «1» или «2»";
    QTest::newRow("control bytes") << withLine(2, QByteArray("1\0\t", 3)) << malformed
                                   << "в строке 2 записано «1\\x00\\x09», а должно быть «1» или «2»";
    QTest::newRow("long line") << withLine(4, QByteArray(100, '1')) << malformed
                               << "строка 4 слишком длинная: «" + QString(32, u'1')
            + "»…, а должно быть «1» или «2»";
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

    Board board = openingPattern();
    const auto error = BoardFile(folder.boardPath()).read(board);
    QVERIFY(error);
    QCOMPARE(error->kind, kind);
    QCOMPARE(error->path, folder.boardPath());
    QCOMPARE(error->reason, reason);
    QVERIFY(error->message().contains(folder.boardPath()));
    QVERIFY(error->message().contains(reason));
    QCOMPARE(board, openingPattern()); // untouched
    QCOMPARE(folder.boardBytes(), bytes);
}

void BoardFileTest::readsOnlyTheStartOfAnEndlessFile()
{
    // /dev/zero never ends: a reader that took the whole file would never come back.
    Board board;
    const auto error = BoardFile(QStringLiteral("/dev/zero")).read(board);
    QVERIFY(error);
    QCOMPARE(error->kind, GameError::Kind::BoardMalformed);
    QVERIFY2(error->reason.startsWith("строка 1 слишком длинная"), qPrintable(error->reason));
}

void BoardFileTest::refusesAFolderMissing()
{
    TestFolder folder;
    Board board;

    auto error = BoardFile(folder.boardPath()).read(board);
    QVERIFY(error);
    QCOMPARE(error->kind, GameError::Kind::BoardUnreadable);
    QVERIFY2(error->reason.contains("такого файла или папки нет"), qPrintable(error->reason));

    const QString inMissingFolder = folder.path() + "/gone/pict/code.dat";
    error = BoardFile(inMissingFolder).read(board);
    QVERIFY(error);
    QCOMPARE(error->kind, GameError::Kind::BoardUnreadable);
    QVERIFY2(error->reason.contains("нет папки"), qPrintable(error->reason));
    QVERIFY(error->message().contains(inMissingFolder));
}

void BoardFileTest::writeIntoMissingFolderFails()
{
    TestFolder folder;
    const QString inMissingFolder = folder.path() + "/gone/code.dat";
    const auto error = BoardFile(inMissingFolder).write(openingPattern());
    QVERIFY(error);
    QCOMPARE(error->kind, GameError::Kind::BoardUnwritable);
    QCOMPARE(error->path, inMissingFolder);
    QVERIFY2(error->reason.contains("нет папки"), qPrintable(error->reason));
    QVERIFY(!QFileInfo::exists(folder.path() + "/gone"));
}

void BoardFileTest::randomBytesGiveAnErrorOrABoard()
{
    // Bytes drawn mostly from those a board is made of, so that some inputs get far.
    QRandomGenerator random(20261220);
    const char alphabet[] = {'1', '2', '1', '2', '\r', '\n', '\n', ' ', '0', 'x', '\0', '\xff'};
    int accepted = 0;
    for (int round = 0; round < 20000; ++round) {
        QByteArray bytes;
        if (round % 2 == 0) {
            bytes.resize(random.bounded(80));
            for (char &c : bytes)
                c = random.bounded(4) == 0 ? char(random.bounded(256))
                                           : alphabet[random.bounded(int(sizeof alphabet))];
        } else {
            // A good file with a few bytes changed, cut short or grown.
            bytes = QByteArray("1\r\n2\n").repeated(8);
            for (int change = random.bounded(3); change > 0; --change)
                bytes[random.bounded(int(bytes.size()))] = alphabet[random.bounded(int(sizeof alphabet))];
            if (random.bounded(4) == 0)
                bytes.truncate(random.bounded(int(bytes.size())));
        }
        Board board;
        if (const auto reason = BoardFile::parse(bytes, board)) {
            QVERIFY(!reason->isEmpty());
            continue;
        }
        ++accepted;
        Board again;
        QVERIFY(!BoardFile::parse(BoardFile::encode(board), again));
        QCOMPARE(again, board);
    }
    QVERIFY2(accepted > 100, "too few inputs reached a whole board to test the round trip");
}

QTEST_GUILESS_MAIN(BoardFileTest)
#include "boardfile_test.moc"
