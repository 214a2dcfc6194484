// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A save that fails on a real full disk or a read-only folder says so and leaves the old
// board file as it was, and the reason is right whatever language the system speaks; a
// leftover that cannot be removed there is logged, for a developer who asks for it.
// Mounting needs root, as in CI; other users skip these cases.
#include "boardfile.h"
#include "support/localeswitch.h"
#include "support/mount.h"
#include "support/testsystem.h"
#include "support/testfolder.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTest>

#include <cerrno>
#include <cstring>


using namespace lork;

namespace {

// The system's own wording of an error, in the language of the current locale.
QString systemText(int errorNumber)
{
    // strerror answers in the locale that is set when it is called, so an expected reason has to
    // be built after LocaleSwitch has changed it, as the tests below do.
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

// Every message logged while it lives, with its category; the rules it is given apply
// until then, and none after.
class LogRecorder
{
public:
    explicit LogRecorder(const QString &rules)
    {
        // These rules take the place of earlier ones set the same way. Rules from the
        // QT_LOGGING_RULES variable would still win, which is why the test that uses this class
        // skips when it is set.
        QLoggingCategory::setFilterRules(rules);
        // The lines are static and outlive the recorder, so without this a data row would see what
        // the row before it had logged.
        s_lines.clear();
        // Qt takes a plain function as its handler, not an object. That is why the lines are
        // static too, and why two recorders must not live at once: they would share one list.
        m_previous = qInstallMessageHandler(&LogRecorder::record);
    }
    ~LogRecorder()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    static QStringList lines() { return s_lines; }

private:
    static void record(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        // Messages of other types are neither kept nor passed on to the handler that was there
        // before.
        if (type == QtWarningMsg)
            s_lines << QString::fromUtf8(context.category) + u' ' + text;
    }
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

} // namespace

// Each test saves a good board first, then makes the place unfit with a mount, calls BoardFile
// again and checks both what it reports and what is on the disk. An empty result from write or
// read means success, hence the checks of the form !file.write(...).
class BoardFileDiskTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void fullDiskKeepsTheOldFile_data();
    void fullDiskKeepsTheOldFile();
    // Qt Test looks for a data function named after the test, so the shared locale rows need this
    // forwarder.
    void readOnlyFolderKeepsTheOldFile_data() { fullDiskKeepsTheOldFile_data(); }
    void readOnlyFolderKeepsTheOldFile();
    void leftoverThatStaysIsLogged_data();
    void leftoverThatStaysIsLogged();
};

void BoardFileDiskTest::init()
{
    // Qt Test calls init before each data row, and a skip here keeps the body of that row from
    // running.
    if (const QString why = lork::test::whyNoMounts(); !why.isEmpty())
        QSKIP(qPrintable(why));
}

void BoardFileDiskTest::fullDiskKeepsTheOldFile_data()
{
    QTest::addColumn<QString>("locale");
    // Two languages for the same failure: the system's words in brackets may change between the
    // rows, the game's own may not.
    QTest::newRow("C.UTF-8") << "C.UTF-8";
    QTest::newRow("ru_RU.UTF-8") << "ru_RU.UTF-8";
}

void BoardFileDiskTest::fullDiskKeepsTheOldFile()
{
    QFETCH(QString, locale);
    LocaleSwitch locales;
    if (const auto why = locales.use(locale))
        QSKIP(qPrintable(*why));
    TestFolder folder(false);
    const QString disk = folder.path() + "/disk";
    QVERIFY(QDir().mkpath(disk));
    // Declared after the folder, so it is destroyed before it, while the place it was mounted on
    // still belongs to the test.
    Mount mount;
    if (!mount.mount({"-t", "tmpfs", "-o", "size=16k", "tmpfs"}, disk))
        QSKIP("this machine does not let root mount a tmpfs");

    const BoardFile file(disk + "/code.dat");
    QVERIFY(!file.write(openingPattern()));
    const QByteArray before = BoardFile::encode(openingPattern());

    // Fill every free block, so that not one more byte fits.
    QFile filler(disk + "/filler");
    // Unbuffered, so that each write goes to the system at once and its result tells of the full
    // disk. A buffered file could report success for bytes still in memory.
    QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(512, 'f');
    // A short write or -1 ends the loop. The disk was made 16k large, which 32 blocks of 512 bytes
    // fill, so this takes a moment at most.
    while (filler.write(block) == block.size()) { }
    filler.close();

    const auto error = file.write(uniformBoard(HandleState::Lying));
    QVERIFY2(error, "a save onto a full disk reported success");
    QCOMPARE(error->kind, GameError::Kind::BoardUnwritable);
    QCOMPARE(error->path, disk + "/code.dat");
    QCOMPARE(error->reason, "на диске нет места (" + systemText(ENOSPC) + ")");

    QFile saved(disk + "/code.dat");
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), before);
    // Hidden files are listed too, so a temporary file of the failed save would show whatever its
    // name.
    QCOMPARE(QDir(disk).entryList(QDir::Files | QDir::Hidden),
             QStringList({"code.dat", "filler"}));
}

void BoardFileDiskTest::readOnlyFolderKeepsTheOldFile()
{
    QFETCH(QString, locale);
    LocaleSwitch locales;
    if (const auto why = locales.use(locale))
        QSKIP(qPrintable(*why));
    TestFolder folder(false);
    const QString writable = folder.path() + "/pict";
    const QString readOnly = folder.path() + "/readonly";
    QVERIFY(QDir().mkpath(readOnly));
    QVERIFY(!BoardFile(writable + "/code.dat").write(openingPattern()));

    Mount mount;
    // Linux makes a read-only bind mount in two steps: the bind, then a remount that adds ro.
    // Taking write permission from the folder would not do, since root, who runs this, is not held
    // back by permission bits.
    if (!mount.mount({"--bind", writable}, readOnly) || !mount.remount("remount,bind,ro"))
        QSKIP("this machine does not let root make a read-only bind mount");

    const BoardFile file(readOnly + "/code.dat");
    const auto error = file.write(uniformBoard(HandleState::Standing));
    QVERIFY2(error, "a save into a read-only folder reported success");
    QCOMPARE(error->kind, GameError::Kind::BoardUnwritable);
    QCOMPARE(error->reason,
             "файловая система доступна только для чтения (" + systemText(EROFS) + ")");

    Board board;
    // Reading through the same read-only path still works, and gives the board saved before the
    // mount.
    QVERIFY(!file.read(board));
    QCOMPARE(board, openingPattern());
    QCOMPARE(folder.boardBytes(), BoardFile::encode(openingPattern()));
}

void BoardFileDiskTest::leftoverThatStaysIsLogged_data()
{
    QTest::addColumn<QString>("rules");
    QTest::addColumn<bool>("logged");
    // With no rules the warning is not seen, so the category has to be off until someone turns it
    // on.
    QTest::newRow("no rules") << QString() << false;
    QTest::newRow("lork.board") << "lork.board=true" << true;
    QTest::newRow("lork.board.warning") << "lork.board.warning=true" << true;
    QTest::newRow("the whole game") << "lork.*=true" << true;
    QTest::newRow("another category") << "lork.system=true" << false;
}

void BoardFileDiskTest::leftoverThatStaysIsLogged()
{
    QFETCH(QString, rules);
    QFETCH(bool, logged);
    if (qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        QSKIP("QT_LOGGING_RULES overrides the rules this test sets");
    TestFolder folder(false);
    const QString writable = folder.path() + "/pict";
    const QString readOnly = folder.path() + "/readonly";
    QVERIFY(QDir().mkpath(readOnly));
    QVERIFY(!BoardFile(writable + "/code.dat").write(openingPattern()));
    {
        // Made through the writable path and closed before the mount, since nothing can be created
        // on the read-only side. The name has the form the clean-up looks for: six letters or
        // digits after the word.
        QFile leftover(writable + "/code.dat.saving-x7Ab2Q");
        QVERIFY(leftover.open(QIODevice::WriteOnly));
    }

    Mount mount;
    if (!mount.mount({"--bind", writable}, readOnly) || !mount.remount("remount,bind,ro"))
        QSKIP("this machine does not let root make a read-only bind mount");

    const QString leftover = readOnly + "/code.dat.saving-x7Ab2Q";
    QStringList lines;
    {
        LogRecorder recorder(rules);
        BoardFile(readOnly + "/code.dat").removeLeftovers();
        // Copied out while the recorder lives; it is gone before the checks, so their own messages
        // go to Qt Test's handler again.
        lines = LogRecorder::lines();
    }
    // Had the leftover been removed, there would be nothing to log, and the rows that expect
    // silence would pass for the wrong reason.
    QVERIFY(QFileInfo::exists(leftover));
    if (!logged) {
        QVERIFY2(lines.isEmpty(), qPrintable(lines.join(u'\n')));
        return;
    }
    QCOMPARE(lines.size(), 1);
    // The recorder put the category and a space before the text. Only the start is compared; what
    // may follow it is left open.
    QVERIFY2(lines[0].startsWith("lork.board a leftover stays: " + leftover + " cannot be removed: "
                                 "файловая система доступна только для чтения"),
             qPrintable(lines[0]));
}

QTEST_GUILESS_MAIN(BoardFileDiskTest)
#include "boardfile_disk_test.moc"
