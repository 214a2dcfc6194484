// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Two copies of the game on one folder, as two real processes: the copy that played first
// holds the folder until it ends, and a second window's turns and deals change nothing and
// say why. A copy that was killed never blocks the next one, nor does a claim file that no
// copy holds, unless it names another computer; and a copy asked by the system to end
// frees its folder on the way out.
#include "form1.h"
#include "handlelabel.h"
#include "support/boxcloser.h"
#include "support/boarddigits.h"
#include "support/mount.h"
#include "support/otheruser.h"
#include "support/testfolder.h"
#include "support/turnrule.h"
#include "support/testsystem.h"

#include "folderclaim.h"
#include "gameerror.h"
#include "support/gamerig.h"
#include "systemfile.h"

#include <QDateTime>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QSysInfo>
#include <QTest>

#include <memory>

using namespace lork;
using lork::test::EndRequest;

Q_DECLARE_METATYPE(lork::test::EndRequest)

namespace {

// The other copy: copy_helper on the test's folder, started until it has claimed it.
class OtherCopy
{
public:
    // As another user where as is the command that makes it one (see testsystem.h).
    explicit OtherCopy(const QString &folder, const QStringList &as = {})
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (as.isEmpty())
            m_process.start(QStringLiteral(LORK_COPY_HELPER), {folder});
        else
            m_process.start(as.first(), as.mid(1) + QStringList{QStringLiteral(LORK_COPY_HELPER), folder});
        if (!m_process.waitForStarted(10000))
            qWarning("copy_helper did not start: %s", qPrintable(m_process.errorString()));
    }
    // The next line it prints, or an empty one if it printed none in time.
    QByteArray readLine()
    {
        while (!m_process.canReadLine() && m_process.state() == QProcess::Running)
            if (!m_process.waitForReadyRead(20000))
                break;
        return m_process.readLine().trimmed();
    }
    void tell(const QByteArray &command) { m_process.write(command + '\n'); }
    QProcess &process() { return m_process; }
    ~OtherCopy()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

private:
    QProcess m_process;
};

// The process a claim file names on its first line; 0 when there is none.
qint64 claimHolder(const QString &path)
{
    QFile claim(path);
    if (!claim.open(QIODevice::ReadOnly))
        return 0;
    return claim.readLine().trimmed().toLongLong();
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class FolderClaimTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void secondWindowChangesNothingWhileTheFirstIsOpen();
    void killedCopyLeavesTheFolderFree();
    void claimNoCopyHolds_data();
    void claimNoCopyHolds();
    void endRequestFreesTheFolder_data();
    void endRequestFreesTheFolder();
    void claimThatCannotBeUsedChangesNothing_data();
    void claimThatCannotBeUsedChangesNothing();
    void linkedBoardIsClaimedWhereItIsSaved_data();
    void linkedBoardIsClaimedWhereItIsSaved();
    void closingWindowLeavesAClaimMadeAnew();
    void claimHoldsUntilItsWindowCloses_data();
    void claimHoldsUntilItsWindowCloses();
    void othersLinksAreNotFollowed_data();
    void othersLinksAreNotFollowed();
    void folderThePlayerCannotWrite_data();
    void folderThePlayerCannotWrite();
    void computerNamedAsItIs_data();
    void computerNamedAsItIs();
    void anotherPlayersClaimHolds();

private:
    HandleLabel *handle(int n) const
    {
        return m_window->findChild<HandleLabel *>(QStringLiteral("a%1").arg(n));
    }
    void click(const char *name)
    {
        QTest::mouseClick(m_window->findChild<QWidget *>(QLatin1String(name)), Qt::LeftButton);
    }

    std::unique_ptr<TestFolder> m_folder;
    std::unique_ptr<Form1> m_window;
};

void FolderClaimTest::init()
{
    m_folder = std::make_unique<TestFolder>();
}

void FolderClaimTest::cleanup()
{
    m_window.reset();
    m_folder.reset();
}

void FolderClaimTest::secondWindowChangesNothingWhileTheFirstIsOpen()
{
    const GamePaths paths = m_folder->paths();
    OtherCopy first(m_folder->path());
    QCOMPARE(first.readLine(), QByteArray("claimed"));
    const qint64 firstPid = first.process().processId();
    QCOMPARE(claimHolder(paths.folderClaim), firstPid);
    // A claim is not given up by age: as if the first window had been open for an hour.
    {
        QFile claim(paths.folderClaim);
        QVERIFY(claim.open(QIODevice::ReadWrite));
        QVERIFY(claim.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                  QFileDevice::FileModificationTime));
    }

    // The second window comes up as ever; only its turns and deals meet the claim.
    BoxCloser boxes;
    m_window = std::make_unique<Form1>(paths);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    const QByteArray firstBoard = m_folder->boardBytes();
    const QStringList files = QDir(m_folder->path() + "/pict").entryList(QDir::Files);
    QTest::mouseClick(handle(8), Qt::LeftButton);
    click("Command1");
    click("Command2");

    const QString expected =
        QStringLiteral("Игра уже открыта в другом окне в этой папке: «%1».\n\nНичего не изменилось. "
                       "Играйте в том окне или закройте его, и тогда играйте здесь.")
            .arg(QDir::toNativeSeparators(m_folder->path() + "/pict"));
    QCOMPARE(boxes.texts(), QStringList(3, expected));
    for (const BoxCloser::Seen &box : boxes.seen)
        QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(m_window->counterText(), QStringLiteral("0"));
    QCOMPARE(m_folder->boardBytes(), firstBoard);
    QCOMPARE(QDir(m_folder->path() + "/pict").entryList(QDir::Files), files);
    QCOMPARE(claimHolder(paths.folderClaim), firstPid);

    // The first copy plays on undisturbed.
    first.tell("turn 3");
    QCOMPARE(first.readLine(), QByteArray("counter 2"));
    QVERIFY(m_folder->boardBytes() != firstBoard);

    // Closing its window frees the folder, and the second window plays.
    first.tell("close");
    QVERIFY(first.process().waitForFinished(20000));
    QCOMPARE(first.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.process().exitCode(), 0);
    QVERIFY(!QFileInfo::exists(paths.folderClaim));
    QTest::mouseClick(handle(8), Qt::LeftButton);
    QCOMPARE(boxes.seen.size(), 3);
    QCOMPARE(m_window->counterText(), QStringLiteral("1"));
    QCOMPARE(digitsOf(m_folder->savedBoard()), kOpeningAfterHandle8);
    QCOMPARE(claimHolder(paths.folderClaim), QCoreApplication::applicationPid());

    // And holds it until its own window goes.
    m_window.reset();
    QVERIFY(!QFileInfo::exists(paths.folderClaim));
}

void FolderClaimTest::killedCopyLeavesTheFolderFree()
{
    const GamePaths paths = m_folder->paths();
    {
        OtherCopy killed(m_folder->path());
        QCOMPARE(killed.readLine(), QByteArray("claimed"));
        QVERIFY(lork::test::killAtOnce(killed.process()));
        QVERIFY(killed.process().waitForFinished(10000));
        QCOMPARE(killed.process().exitStatus(), QProcess::CrashExit);
    }
    // Its claim is still on disk, naming a process that is gone.
    QVERIFY(QFileInfo::exists(paths.folderClaim));

    BoxCloser boxes;
    m_window = std::make_unique<Form1>(paths);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTest::mouseClick(handle(8), Qt::LeftButton);
    QVERIFY2(boxes.seen.isEmpty(), qPrintable(boxes.texts().join(u'\n')));
    QCOMPARE(m_window->counterText(), QStringLiteral("1"));
    QCOMPARE(digitsOf(m_folder->savedBoard()), kOpeningAfterHandle8);
    QCOMPARE(claimHolder(paths.folderClaim), QCoreApplication::applicationPid());
}

void FolderClaimTest::claimNoCopyHolds_data()
{
    QTest::addColumn<QByteArray>("claim");
    QTest::addColumn<bool>("taken");
    const QByteArray here = QSysInfo::machineHostName().toUtf8();
    // A power cut right after the claim was made: the file was never synced.
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("not a claim") << QByteArray("\xff\xfe\x00garbage\n\n\n", 13) << true;
    QTest::newRow("this computer, the copy gone") << "999999999\nlork\n" + here + "\n" << true;
    // A home folder shared between computers, or a restored backup: whether the game still
    // runs there cannot be told from here.
    QTest::newRow("another computer") << QByteArray("4242\nlork\nother-computer\n") << false;
    QTest::newRow("another computer, by Qt's own lock file")
        << QByteArray("4242\nlork\nother-computer\n0123abcd\n1700000000\n") << false;
}

void FolderClaimTest::claimNoCopyHolds()
{
    QFETCH(QByteArray, claim);
    QFETCH(bool, taken);
    const GamePaths paths = m_folder->paths();
    {
        QFile file(paths.folderClaim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(claim), claim.size());
    }

    BoxCloser boxes;
    m_window = std::make_unique<Form1>(paths);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTest::mouseClick(handle(8), Qt::LeftButton);
    if (taken) {
        QVERIFY2(boxes.seen.isEmpty(), qPrintable(boxes.texts().join(u'\n')));
        QCOMPARE(m_window->counterText(), QStringLiteral("1"));
        QCOMPARE(digitsOf(m_folder->savedBoard()), kOpeningAfterHandle8);
        QCOMPARE(fileBytes(paths.folderClaim),
                 FolderClaim::contents(QCoreApplication::applicationPid(), QSysInfo::machineHostName()));
        m_window.reset();
        QVERIFY(!QFileInfo::exists(paths.folderClaim));
        return;
    }

    // The box names the claim file with its folder and says when it may go.
    const QString expected =
        QStringLiteral("Эту папку заняла игра на другом компьютере, «other-computer»: так записано в "
                       "файле «%1».\n\nНичего не изменилось. Если на компьютере «other-computer» "
                       "игра в этой папке закрыта (или папка перенесена оттуда), этот файл можно "
                       "удалить, и тогда играйте здесь.")
            .arg(QDir::toNativeSeparators(m_folder->path() + "/pict/code.dat.lock"));
    QCOMPARE(boxes.texts(), QStringList{expected});
    QCOMPARE(m_window->counterText(), QStringLiteral("0"));
    QVERIFY(!QFileInfo::exists(paths.boardFile));
    QCOMPARE(fileBytes(paths.folderClaim), claim);

    // Once the player has removed it, the game plays.
    QVERIFY(QFile::remove(paths.folderClaim));
    QTest::mouseClick(handle(8), Qt::LeftButton);
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(m_window->counterText(), QStringLiteral("1"));
    QCOMPARE(claimHolder(paths.folderClaim), QCoreApplication::applicationPid());
}

void FolderClaimTest::endRequestFreesTheFolder_data()
{
    QTest::addColumn<EndRequest>("request");
    QTest::newRow("a log-out") << EndRequest::LogOut;
    QTest::newRow("its terminal closed") << EndRequest::TerminalClosed;
    QTest::newRow("Ctrl+C") << EndRequest::Interrupt;
}

void FolderClaimTest::endRequestFreesTheFolder()
{
    QFETCH(EndRequest, request);
    if (const QString why = lork::test::whyCannotAskToEnd(request); !why.isEmpty())
        QSKIP(qPrintable(why));
    const GamePaths paths = m_folder->paths();
    OtherCopy copy(m_folder->path());
    QCOMPARE(copy.readLine(), QByteArray("claimed"));
    QCOMPARE(claimHolder(paths.folderClaim), copy.process().processId());

    QVERIFY(lork::test::askToEnd(copy.process(), request));
    QVERIFY(copy.process().waitForFinished(20000));
    // It ended as a closed window ends it, and took its claim with it.
    QCOMPARE(copy.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(copy.process().exitCode(), 0);
    QVERIFY(!QFileInfo::exists(paths.folderClaim));
    QCOMPARE(digitsOf(m_folder->savedBoard()), kOpeningAfterHandle8);
}

void FolderClaimTest::claimThatCannotBeUsedChangesNothing_data()
{
    QTest::addColumn<QString>("trouble");
    QTest::addColumn<QString>("reason"); // "%1" for the folder pict, as a message shows it
    QTest::newRow("a link that leads nowhere")
        << "link" << "это символическая ссылка, а не обычный файл";
    QTest::newRow("a second name of the player's notes")
        << "hard link" << "у файла есть и другие имена (жёсткие ссылки), а игра в такой файл не пишет";
    QTest::newRow("no folder") << "no folder" << "нет папки «%1»";
}

void FolderClaimTest::claimThatCannotBeUsedChangesNothing()
{
    // Without a claim a second window could play on the same board: nothing is saved, and
    // the box says which file and why.
    QFETCH(QString, trouble);
    QFETCH(QString, reason);
    const GamePaths paths = m_folder->paths();
    const QString pict = m_folder->path() + "/pict";
    const QString notes = m_folder->path() + "/notes.txt";
    const QByteArray notesBytes = "the player's own notes\n";
    if (trouble == "link") {
        if (const QString why = lork::test::whyNoLinks(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QCOMPARE(lork::test::makeLink("nowhere.lock", paths.folderClaim), QString());
    } else if (trouble == "hard link") {
        QFile file(notes);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(notesBytes), notesBytes.size());
        file.close();
        if (const QString why = lork::test::makeHardLink(notes, paths.folderClaim); !why.isEmpty())
            QSKIP(qPrintable(why));
    } else {
        QVERIFY(QDir(pict).removeRecursively());
    }

    BoxCloser boxes;
    m_window = std::make_unique<Form1>(paths);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTest::mouseClick(handle(8), Qt::LeftButton);
    click("Command1");
    click("Command2");

    const QString expected =
        QStringLiteral("Не удаётся занять папку игры файлом «%1»: %2.\n\nНичего не изменилось: "
                       "ходы и расстановки записываются, только когда папка занята, чтобы два "
                       "окна не играли на одной доске.")
            .arg(QDir::toNativeSeparators(paths.folderClaim),
                 reason.contains("%1") ? reason.arg(QDir::toNativeSeparators(pict)) : reason);
    QCOMPARE(boxes.texts(), QStringList(3, expected));
    QCOMPARE(m_window->counterText(), QStringLiteral("0"));
    QVERIFY(!QFileInfo::exists(paths.boardFile));
    if (trouble == "no folder")
        return;
    // What stood there is left as it was, and the player's notes keep every byte.
    QCOMPARE(lork::test::typeAt(paths.folderClaim),
             trouble == "link" ? lork::test::EntryType::Link : lork::test::EntryType::RegularFile);
    if (trouble == "hard link") {
        QCOMPARE(fileBytes(notes), notesBytes);
        QCOMPARE(fileBytes(paths.folderClaim), notesBytes);
    }

    // Once the player has removed it, the game plays.
    QVERIFY(QFile::remove(paths.folderClaim));
    QTest::mouseClick(handle(8), Qt::LeftButton);
    QCOMPARE(boxes.seen.size(), 3);
    QCOMPARE(m_window->counterText(), QStringLiteral("1"));
    QCOMPARE(claimHolder(paths.folderClaim), QCoreApplication::applicationPid());
    if (trouble == "hard link")
        QCOMPARE(fileBytes(notes), notesBytes);
}

void FolderClaimTest::linkedBoardIsClaimedWhereItIsSaved_data()
{
    QTest::addColumn<bool>("oneFolder");
    // The other window plays in the folder whose board file ours links to.
    QTest::newRow("two folders linked to one board") << false;
    // Both play in one folder whose pict/ takes no claim, and whose board file links to a
    // file elsewhere that may be saved.
    QTest::newRow("a read-only folder linked to a board elsewhere") << true;
}

void FolderClaimTest::linkedBoardIsClaimedWhereItIsSaved()
{
    QFETCH(bool, oneFolder);
    if (const QString why = lork::test::whyNoLinks(); !why.isEmpty())
        QSKIP(qPrintable(why));
    TestFolder ours;
    std::unique_ptr<ReadOnlyFolder> readOnly;
    QString board; // the file both windows save into
    QString ourFolder;
    if (oneFolder) {
        QVERIFY(QDir(m_folder->path()).mkdir("boards"));
        board = m_folder->path() + "/boards/mine.dat";
        QCOMPARE(lork::test::makeLink("../boards/mine.dat", m_folder->boardPath()), QString());
        if (const QString why = lork::test::whyNoReadOnlyFolders(); !why.isEmpty())
            QSKIP(qPrintable(why));
        readOnly = std::make_unique<ReadOnlyFolder>(m_folder->path() + "/pict");
        if (!readOnly->isReadOnly())
            QSKIP("this machine does not let the test make a folder read-only");
        ourFolder = m_folder->path();
    } else {
        board = m_folder->boardPath();
        QCOMPARE(lork::test::makeLink(board, ours.boardPath()), QString());
        ourFolder = ours.path();
    }
    const QString claim = board + ".lock";

    OtherCopy first(m_folder->path());
    QCOMPARE(first.readLine(), QByteArray("claimed"));
    QCOMPARE(claimHolder(claim), first.process().processId());
    // The other window's save in the making.
    const QString saving = board + ".saving-abcdef";
    {
        QFile file(saving);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(BoardFile::encode(openingPattern()));
    }
    const QByteArray firstBoard = fileBytes(board);

    BoxCloser boxes;
    m_window = std::make_unique<Form1>(GamePaths::inFolder(ourFolder));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTest::mouseClick(handle(8), Qt::LeftButton);
    const QString expected =
        QStringLiteral("Игра уже открыта в другом окне в этой папке: «%1».\n\nНичего не изменилось. "
                       "Играйте в том окне или закройте его, и тогда играйте здесь.")
            .arg(QDir::toNativeSeparators(oneFolder ? m_folder->path() + "/pict/../boards"
                                                    : m_folder->path() + "/pict"));
    QCOMPARE(boxes.texts(), QStringList{expected});
    QCOMPARE(m_window->counterText(), QStringLiteral("0"));
    QCOMPARE(fileBytes(board), firstBoard);
    QVERIFY(QFileInfo::exists(saving));

    // The other window plays on; once it is closed, this one plays, and holds the board.
    first.tell("turn 3");
    QCOMPARE(first.readLine(), QByteArray("counter 2"));
    first.tell("close");
    QVERIFY(first.process().waitForFinished(20000));
    QVERIFY(!QFileInfo::exists(claim));
    QTest::mouseClick(handle(8), Qt::LeftButton);
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(m_window->counterText(), QStringLiteral("1"));
    QCOMPARE(digitsOf(m_folder->savedBoard()), kOpeningAfterHandle8);
    QCOMPARE(claimHolder(claim), QCoreApplication::applicationPid());
    // What a killed save left there is now this window's to clear.
    QVERIFY(!QFileInfo::exists(saving));
}

void FolderClaimTest::closingWindowLeavesAClaimMadeAnew()
{
    const GamePaths paths = m_folder->paths();
    OtherCopy first(m_folder->path());
    QCOMPARE(first.readLine(), QByteArray("claimed"));
    // The claim file removed by hand while the first window is open.
    QVERIFY(QFile::remove(paths.folderClaim));
    if (QFileInfo::exists(paths.folderClaim))
        QSKIP("this system keeps a removed file's name while a program has it open");

    BoxCloser boxes;
    m_window = std::make_unique<Form1>(paths);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTest::mouseClick(handle(8), Qt::LeftButton);
    QVERIFY2(boxes.seen.isEmpty(), qPrintable(boxes.texts().join(u'\n')));
    QCOMPARE(claimHolder(paths.folderClaim), QCoreApplication::applicationPid());

    // The first window goes, and takes nothing of this one's with it: a third window would
    // still find the folder held.
    first.tell("close");
    QVERIFY(first.process().waitForFinished(20000));
    QCOMPARE(first.process().exitCode(), 0);
    QVERIFY(QFileInfo::exists(paths.folderClaim));
    QCOMPARE(claimHolder(paths.folderClaim), QCoreApplication::applicationPid());
    FolderClaim third(paths.folderClaim);
    QCOMPARE(third.claim(), FolderClaim::Result::HeldElsewhere);
    QTest::mouseClick(handle(8), Qt::LeftButton);
    QCOMPARE(m_window->counterText(), QStringLiteral("2"));
}

void FolderClaimTest::claimHoldsUntilItsWindowCloses_data()
{
    QTest::addColumn<bool>("taken"); // another window claims the folder once the file is gone
    QTest::addColumn<QString>("move"); // what this window does then: a control's name
    for (const char *move : {"a8", "a9", "Command1", "Command2"})
        QTest::addRow("removed, and another window took the folder; then %s", move) << true << move;
    QTest::newRow("removed; then a9") << false << "a9";
    QTest::newRow("removed; then Command1") << false << "Command1";
}

void FolderClaimTest::claimHoldsUntilItsWindowCloses()
{
    QFETCH(bool, taken);
    QFETCH(QString, move);
    const GamePaths paths = m_folder->paths();
    BoxCloser boxes;
    m_window = std::make_unique<Form1>(paths);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTest::mouseClick(handle(8), Qt::LeftButton);
    QCOMPARE(claimHolder(paths.folderClaim), QCoreApplication::applicationPid());

    // The claim file removed by hand while this window plays.
    QVERIFY(QFile::remove(paths.folderClaim));
    if (QFileInfo::exists(paths.folderClaim))
        QSKIP("this system keeps a removed file's name while a program has it open");
    std::unique_ptr<OtherCopy> other;
    if (taken) {
        other = std::make_unique<OtherCopy>(m_folder->path());
        QCOMPARE(other->readLine(), QByteArray("claimed"));
        other->tell("turn 3");
        QCOMPARE(other->readLine(), QByteArray("counter 2"));
    }
    const QByteArray board = m_folder->boardBytes();
    const QByteArray claim = fileBytes(paths.folderClaim);
    const QStringList files = QDir(m_folder->path() + "/pict").entryList(QDir::Files | QDir::Hidden);
    const QString counter = m_window->counterText();

    QTest::mouseClick(m_window->findChild<QWidget *>(move), Qt::LeftButton);
    const QString expected =
        QStringLiteral("Файл «%1», которым это окно заняло папку игры, удалён или заменён "
                       "другим: папку могло занять другое окно игры.\n\nНичего не изменилось. "
                       "Доска не записана, чтобы два окна не играли на одной доске. Закройте "
                       "другие окна игры в этой папке, и тогда играйте здесь.")
            .arg(QDir::toNativeSeparators(paths.folderClaim));
    QCOMPARE(boxes.texts(), QStringList{expected});
    QCOMPARE(boxes.seen.first().format, Qt::PlainText);
    QCOMPARE(m_window->counterText(), counter);
    QCOMPARE(m_folder->boardBytes(), board);
    QCOMPARE(fileBytes(paths.folderClaim), claim);
    QCOMPARE(QDir(m_folder->path() + "/pict").entryList(QDir::Files | QDir::Hidden), files);

    // The other window's turns go on from its own board.
    if (taken) {
        other->tell("turn 5");
        QCOMPARE(other->readLine(), QByteArray("counter 3"));
        other->tell("close");
        QVERIFY(other->process().waitForFinished(20000));
        QVERIFY(!QFileInfo::exists(paths.folderClaim));
    }
    // Once no window holds the folder, this one claims it anew and plays on the board the
    // file holds.
    Board before;
    QVERIFY(!BoardFile(paths.boardFile).read(before));
    QTest::mouseClick(handle(9), Qt::LeftButton);
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(m_window->counterText(), QString::number(counter.toInt() + 1));
    QCOMPARE(digitsOf(m_folder->savedBoard()), digitsOf(turnedAt(before, 9)));
    QCOMPARE(claimHolder(paths.folderClaim), QCoreApplication::applicationPid());
}

void FolderClaimTest::othersLinksAreNotFollowed_data()
{
    QTest::addColumn<QString>("whose"); // "link": another user's link; "file": the file it leads to
    QTest::addColumn<QByteArray>("bytes"); // what the file the link leads to holds
    QTest::addColumn<QString>("move");
    const QByteArray board = BoardFile::encode(uniformBoard(HandleState::Lying));
    for (const char *move : {"first turn", "random deal"}) {
        QTest::addRow("another user's link to the player's notes, %s", move)
            << "link" << QByteArray("export PATH=$HOME/bin:$PATH\n") << move;
        QTest::addRow("another user's link to the player's board, %s", move) << "link" << board << move;
        QTest::addRow("the player's link to another user's board, %s", move) << "file" << board << move;
    }
}

// In a folder others may write, another user may put a link where the board is saved: it
// is not followed, and nothing is made beside a file that is not the player's own.
void FolderClaimTest::othersLinksAreNotFollowed()
{
    QFETCH(QString, whose);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, move);
    if (const QString why = lork::test::whyNoLinks(); !why.isEmpty())
        QSKIP(qPrintable(why));
    if (!lork::test::isSuperUser())
        QSKIP("only root may give a link or a file to another user");
    constexpr unsigned kOther = 30563;
    const GamePaths paths = m_folder->paths();
    const QString target = m_folder->path() + "/mine.dat";
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    QCOMPARE(lork::test::makeLink(target, paths.boardFile), QString());
    if (const QString why = lork::test::giveTo(whose == "link" ? paths.boardFile : target, kOther, kOther);
        !why.isEmpty())
        QSKIP(qPrintable(why));

    GameRig rig(paths);
    rig.random.values = QList<double>(16, 0.2);
    const auto error = move == "first turn" ? rig.game.turnHandle(1320, 1440) : rig.game.randomDeal();
    QVERIFY(error);
    const QString other = QString::number(kOther); // a user with no name here
    if (whose == "link") {
        QCOMPARE(error->kind, GameError::Kind::BoardUnwritable);
        QCOMPARE(error->path, paths.boardFile);
        QCOMPARE(error->message(),
                 QStringLiteral("Не удаётся сохранить доску в файл «%1»: это символическая ссылка "
                                "пользователя «%2», а игра идёт только по ссылкам, которые "
                                "сделали вы сами.\n\nНичего не изменилось.")
                     .arg(displayPath(paths.boardFile), other));
    } else {
        QCOMPARE(error->kind, GameError::Kind::FolderUnclaimable);
        QCOMPARE(error->path, target + ".lock");
        QCOMPARE(error->reason, QStringLiteral("«%1» — это файл пользователя «%2», а игра не "
                                               "кладёт своих файлов рядом с чужими")
                                    .arg(displayPath(target), other));
    }
    QCOMPARE(fileBytes(target), bytes);
    QCOMPARE(lork::test::typeAt(paths.boardFile), lork::test::EntryType::Link);
    QVERIFY(!QFileInfo::exists(target + ".lock"));
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList{"mine.dat"});
    QCOMPARE(rig.window.counter, QStringLiteral("0"));
    QVERIFY(rig.window.shown.isEmpty());
}

void FolderClaimTest::folderThePlayerCannotWrite_data()
{
    QTest::addColumn<QString>("move");
    QTest::newRow("a turn") << "a8";
    QTest::newRow("a random deal") << "Command1";
    QTest::newRow("a reverse deal") << "Command2";
}

namespace {

// Why the game may not write in a folder that ReadOnlyFolder made so: root meets a
// read-only mount, anyone else the folder's permissions.
QString whyReadOnly()
{
    return lork::test::isSuperUser() ? QStringLiteral("она на диске, где ничего нельзя менять")
                                     : QStringLiteral("у вас нет прав менять в ней файлы");
}

} // namespace

// A folder the game was put in for every user of the computer: the player is told plainly
// that the game may not write there, and what to do about it.
void FolderClaimTest::folderThePlayerCannotWrite()
{
    QFETCH(QString, move);
    const QString pict = m_folder->path() + "/pict";
    m_folder->writeBoard(openingPattern());
    if (const QString why = lork::test::whyNoReadOnlyFolders(); !why.isEmpty())
        QSKIP(qPrintable(why));
    ReadOnlyFolder readOnly(pict);
    if (!readOnly.isReadOnly())
        QSKIP("this machine does not let the test make a folder read-only");
    const QByteArray board = m_folder->boardBytes();

    BoxCloser boxes;
    m_window = std::make_unique<Form1>(m_folder->paths());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTest::mouseClick(m_window->findChild<QWidget *>(move), Qt::LeftButton);

    QCOMPARE(boxes.texts(),
             QStringList{QStringLiteral("Игре нельзя записывать в папку «%1»: %2, а игра хранит "
                                        "там доску (так бывает, когда игру поставили для всех "
                                        "пользователей компьютера).\n\nНичего не изменилось. %3")
                             .arg(QDir::toNativeSeparators(pict), whyReadOnly(), ownFolderAdvice())});
    QCOMPARE(boxes.seen.first().format, Qt::PlainText);
    QCOMPARE(m_window->counterText(), QStringLiteral("0"));
    QCOMPARE(m_folder->boardBytes(), board);
    QVERIFY(!QFileInfo::exists(m_folder->paths().folderClaim));

    // Root met a read-only disk; a player meets the folder's permissions.
    if (lork::test::isSuperUser()) {
        if (const auto why = runAsNobody(QStringLiteral("folderThePlayerCannotWrite:")
                                             + QLatin1String(QTest::currentDataTag()),
                                         {QStringLiteral(LORK_SOURCE_DIR "/pict/kol1.bmp")}))
            qInfo("not tried as a player: %s", qPrintable(*why));
    }
}

void FolderClaimTest::computerNamedAsItIs_data()
{
    QTest::addColumn<QString>("here");
    QTest::addColumn<QByteArray>("claim");
    QTest::addColumn<QString>("other"); // the other computer the claim names; empty for this one
    QTest::newRow("this computer") << "lab" << QByteArray("4242\nlork\nlab\n") << "";
    // A computer's name may end in CR itself: a claim it left is its own.
    QTest::newRow("a name ending in CR") << "lab\r" << QByteArray("4242\nlork\nlab\r\n") << "";
    QTest::newRow("a claim edited on Windows") << "lab" << QByteArray("4242\nlork\nlab\r\n") << "";
    QTest::newRow("the same name without its CR") << "lab\r" << QByteArray("4242\nlork\nlab\n")
                                                  << "lab";
    QTest::newRow("a CR more than a line end") << "lab" << QByteArray("4242\nlork\nlab\r\r\n")
                                               << "lab\r\r";
    QTest::newRow("another computer") << "lab\r" << QByteArray("4242\nlork\nlab2\r\n") << "lab2\r";
    QTest::newRow("no claim") << "lab" << QByteArray("\n\n\n") << "";
}

void FolderClaimTest::computerNamedAsItIs()
{
    QFETCH(QString, here);
    QFETCH(QByteArray, claim);
    QFETCH(QString, other);
    QCOMPARE(FolderClaim::otherComputerIn(claim, here), other);
    if (other.isEmpty())
        return;
    // The message shows the name as it is, a CR written out.
    const GameError error{GameError::Kind::FolderClaimedElsewhere, m_folder->paths().folderClaim, other};
    const QString shown = QString(other).replace(u'\r', QStringLiteral("\\x{000D}"));
    QVERIFY2(error.message().contains(QStringLiteral("на другом компьютере, «%1»:").arg(shown)),
             qPrintable(error.message()));
}

namespace {

// Two players who share a folder through a group, by number, so that they need not exist
// here.
constexpr unsigned kFirstPlayer = 30561;
constexpr unsigned kSecondPlayer = 30562;
constexpr unsigned kSharedGroup = 30571;

} // namespace

void FolderClaimTest::anotherPlayersClaimHolds()
{
    // Run again as the second player (below): a window on the shared folder, which either
    // meets the first player's claim or plays.
    const QString shared = qEnvironmentVariable("LORK_SHARED_FOLDER");
    if (!lork::test::isSuperUser()) {
        if (shared.isEmpty()) {
            QString why;
            lork::test::asUser(kFirstPlayer, kFirstPlayer, {kSharedGroup}, why);
            QSKIP(qPrintable("two players sharing a folder: " + why));
        }
        BoxCloser boxes;
        m_window = std::make_unique<Form1>(GamePaths::inFolder(shared));
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        const QByteArray before = fileBytes(shared + "/pict/code.dat");
        QTest::mouseClick(handle(8), Qt::LeftButton);
        if (qEnvironmentVariable("LORK_SHARED_EXPECT") == "plays") {
            QVERIFY2(boxes.seen.isEmpty(), qPrintable(boxes.texts().join(u'\n')));
            QCOMPARE(m_window->counterText(), QStringLiteral("1"));
            return;
        }
        const QString expected =
            QStringLiteral("Игра уже открыта в другом окне в этой папке: «%1».\n\nНичего не "
                           "изменилось. Играйте в том окне или закройте его, и тогда играйте здесь.")
                .arg(shared + "/pict");
        QCOMPARE(boxes.texts(), QStringList{expected});
        QCOMPARE(m_window->counterText(), QStringLiteral("0"));
        QCOMPARE(fileBytes(shared + "/pict/code.dat"), before);
        return;
    }

    // The folder: group-writable for both; each player's files are made readable by all
    // and writable by their own maker alone (umask 022), the claim file too.
    QString why;
    const QStringList asFirst = lork::test::asUser(kFirstPlayer, kFirstPlayer, {kSharedGroup}, why);
    const QStringList asSecond = lork::test::asUser(kSecondPlayer, kSecondPlayer, {kSharedGroup}, why);
    if (asFirst.isEmpty() || asSecond.isEmpty())
        QSKIP(qPrintable(why));
    const lork::test::FileCreationMask umask(0022);
    const QString pict = m_folder->path() + "/pict";
    const GamePaths paths = m_folder->paths();
    QVERIFY(QFile::setPermissions(m_folder->path(), QFile::Permissions(0x7755)));
    QCOMPARE(lork::test::giveTo(pict, 0, kSharedGroup), QString());
    QVERIFY(QFile::setPermissions(pict, QFile::Permissions(0x7775)));

    // A build folder that only root may enter (a clone below root's home) runs no copy as
    // a player.
    {
        QProcess probe;
        probe.start(asFirst.first(), asFirst.mid(1) + QStringList{
            "/bin/sh", "-c", "test -x \"$1\" && test -r \"$2\"", "sh",
            QStringLiteral(LORK_COPY_HELPER), pict + "/kol1.bmp"});
        if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit
            || probe.exitCode() != 0)
            QSKIP("the first player may not run copy_helper or read the folder's pictures");
    }
    OtherCopy first(m_folder->path(), asFirst);
    QCOMPARE(first.readLine(), QByteArray("claimed"));
    QCOMPARE(claimHolder(paths.folderClaim), first.process().processId());
    QCOMPARE(QFileInfo(paths.folderClaim).ownerId(), kFirstPlayer);
    QCOMPARE(QFile::permissions(paths.folderClaim) & 0x0777, QFile::Permissions(0x0644));

    const auto secondPlays = [&](const char *expect) {
        qputenv("LORK_SHARED_FOLDER", m_folder->path().toLocal8Bit());
        qputenv("LORK_SHARED_EXPECT", expect);
        const auto cannot = runAsOtherUser(asSecond, "anotherPlayersClaimHolds",
                                           {pict + "/kol1.bmp", pict + "/kol2.bmp"});
        qunsetenv("LORK_SHARED_FOLDER");
        qunsetenv("LORK_SHARED_EXPECT");
        return cannot;
    };
    // The second player's window cannot write the first one's claim, and still meets it.
    if (const auto cannot = secondPlays("in use"))
        QSKIP(qPrintable(*cannot));
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(claimHolder(paths.folderClaim), first.process().processId());

    // A claim the first player's copy left when it was killed is free, though it is still
    // the first player's file: the second plays, and takes the claim away on closing.
    QVERIFY(lork::test::killAtOnce(first.process()));
    QVERIFY(first.process().waitForFinished(10000));
    QVERIFY(QFileInfo::exists(paths.folderClaim));
    QVERIFY(QFile::setPermissions(paths.boardFile, QFile::Permissions(0x6666)));
    QVERIFY(!secondPlays("plays"));
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(digitsOf(m_folder->savedBoard()), kOpeningAfterHandle8);
    QVERIFY(!QFileInfo::exists(paths.folderClaim));
}

QTEST_MAIN(FolderClaimTest)
#include "folderclaim_test.moc"
