// A save that fails on a real full disk or a read-only folder says so and leaves the old
// board file as it was. Mounting needs root, as in CI; other users skip these cases.
#include "boardfile.h"
#include "support/testfolder.h"

#include <QDir>
#include <QProcess>
#include <QTest>

#include <unistd.h>

using namespace lork;

namespace {

bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

// A mount that is undone when the test ends, passed or failed.
class Mount
{
public:
    bool mount(const QStringList &arguments, const QString &target)
    {
        m_target = target;
        m_mounted = run(QStringLiteral("mount"), arguments + QStringList{target});
        return m_mounted;
    }
    bool remount(const QString &options)
    {
        return run(QStringLiteral("mount"), {QStringLiteral("-o"), options, m_target});
    }
    ~Mount()
    {
        if (m_mounted)
            run(QStringLiteral("umount"), {m_target});
    }

private:
    QString m_target;
    bool m_mounted = false;
};

} // namespace

class BoardFileDiskTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void fullDiskKeepsTheOldFile();
    void readOnlyFolderKeepsTheOldFile();
};

void BoardFileDiskTest::init()
{
    if (geteuid() != 0)
        QSKIP("needs root to mount a small tmpfs and a read-only folder (CI runs as root)");
}

void BoardFileDiskTest::fullDiskKeepsTheOldFile()
{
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
    QVERIFY2(error->reason.contains("на диске нет места"), qPrintable(error->reason));

    QFile saved(disk + "/code.dat");
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), before);
    QCOMPARE(QDir(disk).entryList(QDir::Files | QDir::Hidden),
             QStringList({"code.dat", "filler"}));
}

void BoardFileDiskTest::readOnlyFolderKeepsTheOldFile()
{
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
    QVERIFY2(error->reason.contains("только для чтения"), qPrintable(error->reason));

    Board board;
    QVERIFY(!file.read(board));
    QCOMPARE(board, openingPattern());
    QCOMPARE(folder.boardBytes(), BoardFile::encode(openingPattern()));
}

QTEST_GUILESS_MAIN(BoardFileDiskTest)
#include "boardfile_disk_test.moc"
