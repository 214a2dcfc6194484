// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A save that fails on a real full disk or a read-only folder says so and leaves the old
// board file as it was, and the reason is right whatever language the system speaks.
// Mounting needs root, as in CI; other users skip these cases.
#include "boardfile.h"
#include "support/localeswitch.h"
#include "support/mount.h"
#include "support/testsystem.h"
#include "support/testfolder.h"

#include <QDir>
#include <QTest>

#include <cerrno>
#include <cstring>


using namespace lork;

namespace {

// The system's own wording of an error, in the language of the current locale.
QString systemText(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

} // namespace

class BoardFileDiskTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void fullDiskKeepsTheOldFile_data();
    void fullDiskKeepsTheOldFile();
    void readOnlyFolderKeepsTheOldFile_data() { fullDiskKeepsTheOldFile_data(); }
    void readOnlyFolderKeepsTheOldFile();
};

void BoardFileDiskTest::init()
{
    if (const QString why = lork::test::whyNoMounts(); !why.isEmpty())
        QSKIP(qPrintable(why));
}

void BoardFileDiskTest::fullDiskKeepsTheOldFile_data()
{
    QTest::addColumn<QString>("locale");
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
    Mount mount;
    if (!mount.mount({"-t", "tmpfs", "-o", "size=16k", "tmpfs"}, disk))
        QSKIP("this machine does not let root mount a tmpfs");

    const BoardFile file(disk + "/code.dat");
    QVERIFY(!file.write(openingPattern()));
    const QByteArray before = BoardFile::encode(openingPattern());

    // Fill every free block, so that not one more byte fits.
    QFile filler(disk + "/filler");
    QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(512, 'f');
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
    if (!mount.mount({"--bind", writable}, readOnly) || !mount.remount("remount,bind,ro"))
        QSKIP("this machine does not let root make a read-only bind mount");

    const BoardFile file(readOnly + "/code.dat");
    const auto error = file.write(uniformBoard(HandleState::Standing));
    QVERIFY2(error, "a save into a read-only folder reported success");
    QCOMPARE(error->kind, GameError::Kind::BoardUnwritable);
    QCOMPARE(error->reason,
             "файловая система доступна только для чтения (" + systemText(EROFS) + ")");

    Board board;
    QVERIFY(!file.read(board));
    QCOMPARE(board, openingPattern());
    QCOMPARE(folder.boardBytes(), BoardFile::encode(openingPattern()));
}

QTEST_GUILESS_MAIN(BoardFileDiskTest)
#include "boardfile_disk_test.moc"
