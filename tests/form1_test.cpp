// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game window, driven with real clicks and keys.
#include "form1.h"
#include "handlelabel.h"
#include "handleturn.h"
#include "launchererror.h"
#include "solutionhint.h"
#include "screenreader.h"
#include "support/accessibilityrecorder.h"
#include "systemfile.h"
#include "support/boxcloser.h"
#include "support/mount.h"
#include "support/scriptedrandom.h"
#include "support/testfolder.h"
#include "support/turnrule.h"
#include "support/watchdog.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFontInfo>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <optional>

using namespace lork;

namespace {

// The pictures come from the source tree, not from the test's own folder, so shown handles can
// still be recognised after a test has removed or spoilt a picture there. Both this picture and
// the one it is compared with are brought to RGB32, because QImage counts two images of different
// formats as unequal even when they look alike.
QImage pictureFile(HandleState state)
{
    const GamePaths shipped = GamePaths::inFolder(QStringLiteral(LORK_SOURCE_DIR));
    return QImage(state == HandleState::Standing ? shipped.standingPicture : shipped.lyingPicture)
        .convertToFormat(QImage::Format_RGB32);
}

} // namespace

class Form1Test : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startsWithTheOpeningPattern();
    void launcherErrorIsShownAsPlainText_data();
    void launcherErrorIsShownAsPlainText();
    void windowIconHasEverySize_data();
    void windowIconHasEverySize();
    void windowIconBetweenSizes_data();
    void windowIconBetweenSizes();
    void keyboardFocusRunsThroughButtonsAndBoxes();
    void staysInPlaceWhenEnlarged();
    void clickOnA8TurnsItsColumnAndRow();
    void doubleClickTurnsTwice();
    void clicksBesideTheHandlesChangeNothing();
    void boardFileChangedBetweenTurnsIsShownWhole();
    void checkBoxes_data();
    void checkBoxes();
    void checkBoxesByScreenReader_data() { checkBoxes_data(); }
    void checkBoxesByScreenReader();
    void randomDeal();
    void reverseDealThenHintOpensTheLock();
    void malformedBoardFileIsReported();
    void reverseDealThatCannotStartChangesNothing_data();
    void reverseDealThatCannotStartChangesNothing();
    void markupInAFileIsShownAsText_data();
    void markupInAFileIsShownAsText();
    void handlesTellScreenReadersTheirState();
    void screenReadersSayNoSignAsAWord_data();
    void screenReadersSayNoSignAsAWord();
    void screenReaderReadsTheCounterOnce();
    void messageBoxesUseTheWindowsFont();
    void screenReaderPressTurnsTheHandleOnce_data();
    void screenReaderPressTurnsTheHandleOnce();
    void screenReaderPressWaitsForAnOpenBox_data();
    void screenReaderPressWaitsForAnOpenBox();
    void screenReaderHearsEachMove_data();
    void screenReaderHearsEachMove();
    void winBoxWaitsForTheSentence_data();
    void winBoxWaitsForTheSentence();

private:
    // Handles are found by object name, a1 to a16. A number outside 1 to kHandleCount finds
    // nothing and gives null, which the callers use without a check.
    HandleLabel *handle(int n) const
    {
        return m_window->findChild<HandleLabel *>(QStringLiteral("a%1").arg(n));
    }
    // The type is part of the search: asking for an existing name with the wrong widget class
    // gives null, just as an unknown name does.
    template<typename T>
    T *control(const char *name) const { return m_window->findChild<T *>(QLatin1String(name)); }
    void click(QWidget *widget) { QTest::mouseClick(widget, Qt::LeftButton); }
    // What a screen reader does with a handle: its press action, and nothing else.
    void press(int n)
    {
        QAccessibleActionInterface *action =
            QAccessible::queryAccessibleInterface(handle(n))->actionInterface();
        // QVERIFY leaves only this helper when it fails. The test is marked as failed, but its
        // body runs on after the call.
        QVERIFY(action);
        action->doAction(QAccessibleActionInterface::pressAction());
    }
    // The ticks of ch1, ch2 and ch3, as "001".
    QString ticks() const
    {
        // The string is built in the order ch1, ch2, ch3, so "001" is the state of a new window,
        // with ch3 ticked.
        QString shown;
        for (const char *box : {"ch1", "ch2", "ch3"})
            shown += control<QCheckBox>(box)->isChecked() ? u'1' : u'0';
        return shown;
    }
    // The state each handle shows, read from its picture.
    QString shownBoard() const;

    // The order of these members matters: the window holds pointers to m_random and m_clock and
    // plays in m_folder's directory, so it is declared last and therefore destroyed first.
    std::unique_ptr<TestFolder> m_folder;
    ScriptedRandom m_random;
    FixedClock m_clock;
    std::unique_ptr<Form1> m_window;
};

// Runs before each test and before each data row. The folder must exist before the window that is
// given its paths, and assigning a new ScriptedRandom drops draws left over from the test before.
void Form1Test::init()
{
    m_folder = std::make_unique<TestFolder>();
    m_random = ScriptedRandom();
    m_window = std::make_unique<Form1>(m_folder->paths(), &m_random, &m_clock);
    m_window->show();
    // Waits for an active window, not merely an exposed one, because the keyboard tests read
    // QApplication::focusWidget(), which is null while no window of the program has the focus.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

// The window goes first, while its folder is still there; the next init() then builds both anew.
void Form1Test::cleanup()
{
    m_window.reset();
    m_folder.reset();
}

// Gives one character per handle, in the order 1 to 16: '1' standing, '2' lying, and '?' for a
// picture that matches neither file. This is the same notation as digitsOf(), so what the window
// shows can be compared directly with a saved board. A partly drawn or wrong picture shows up as
// '?' and fails such a comparison.
QString Form1Test::shownBoard() const
{
    QString board;
    for (int n = 1; n <= kHandleCount; ++n) {
        const QImage shown = handle(n)->picture().convertToFormat(QImage::Format_RGB32);
        board += shown == pictureFile(HandleState::Standing) ? u'1'
            : shown == pictureFile(HandleState::Lying)       ? u'2'
                                                             : u'?';
    }
    return board;
}

void Form1Test::startsWithTheOpeningPattern()
{
    // The game starts complete in a folder without pict/, and touches no file.
    TestFolder empty(false);
    // With pict/ removed the folder is empty, so the listing further down would reveal anything
    // the start had created.
    QVERIFY(QDir(empty.path() + "/pict").removeRecursively());
    Form1 window(GamePaths::inFolder(empty.path()));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    for (Form1 *form : {&window, m_window.get()}) {
        QCOMPARE(form->windowTitle(), QStringLiteral("Открыть лорк!"));
        QVERIFY(!form->windowIcon().isNull());
        QCOMPARE(form->counterText(), QStringLiteral("0"));
        // The second form is made on demand. Starting the game must not make it; the tests that
        // click a level box or deal find it afterwards.
        QVERIFY(!form->game().existingForm2());
    }
    QCOMPARE(shownBoard(), digitsOf(openingPattern()));
    QVERIFY(!control<QCheckBox>("ch1")->isChecked());
    QVERIFY(!control<QCheckBox>("ch2")->isChecked());
    QVERIFY(control<QCheckBox>("ch3")->isChecked());
    QCOMPARE(QDir(empty.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    // This window need not be the active one, so its own focusWidget() is asked, which names the
    // child that would take the keys once the window is activated.
    QCOMPARE(window.focusWidget()->objectName(), QStringLiteral("Command1"));
    QCOMPARE(m_window->focusWidget(), control<QPushButton>("Command1"));
    QCOMPARE(control<QLabel>("Label1")->text(), QStringLiteral("ЛОРК"));
    QCOMPARE(control<QLabel>("Label2")->text(), QStringLiteral("Ваша попытка №"));
    QCOMPARE(control<QPushButton>("Command1")->text(), QStringLiteral("Обновить"));
    QCOMPARE(control<QPushButton>("Command2")->text(), QStringLiteral("Обратное"));
    QCOMPARE(control<QPushButton>("Command3")->text(), QStringLiteral("Открыть"));
}

void Form1Test::launcherErrorIsShownAsPlainText_data()
{
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("shown");
    QTest::newRow("none") << QString() << QString();
    QTest::newRow("a folder") << QStringLiteral("не удалось создать папку «/home/a/.local/state/lork»")
                              << QStringLiteral("не удалось создать папку «/home/a/.local/state/lork»");
    // A folder's name may hold anything: markup stays text, and what would turn the text
    // around is written as its code.
    QTest::newRow("odd name") << QStringLiteral("папка «/home/<b>x</b>\u202Eтен\nb»")
                              << QStringLiteral("папка «/home/<b>x</b>\\x{202E}тен\\x{000A}b»");
}

void Form1Test::launcherErrorIsShownAsPlainText()
{
    QFETCH(QString, reason);
    QFETCH(QString, shown);
    BoxCloser closer;
    const bool showed = showLauncherError(reason);
    // The return value and the box must agree: an empty reason gives false and no box, and any
    // other reason gives true and exactly one.
    QCOMPARE(showed, !shown.isEmpty());
    if (shown.isEmpty()) {
        QCOMPARE(closer.seen.size(), 0);
        return;
    }
    QCOMPARE(closer.seen.size(), 1);
    QCOMPARE(closer.seen[0].title, kProgramTitle);
    QCOMPARE(closer.seen[0].text, shown);
    QCOMPARE(closer.seen[0].format, Qt::PlainText);
    QCOMPARE(closer.seen[0].icon, QMessageBox::Warning);
}

void Form1Test::windowIconHasEverySize_data()
{
    // The sizes desktops ask for: the menus' and title bars' 16 to 48, the switchers' and
    // software centres' 64 to 256, and twice some of them for a screen at 200 %. The window
    // lists to the window system only those up to 128 px, what title bars, task bars and
    // switchers take from a window: on X11 each listed size is converted and sent in the
    // window's _NET_WM_ICON property at every start, and 256 and 512 px would be about 3 MB
    // of it. Launchers and software centres take the larger ones from the installed icons.
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("listed");
    for (const int size : {16, 22, 24, 32, 48, 64, 96, 128})
        QTest::addRow("%d px, listed", size) << size << true;
    for (const int size : {256, 512})
        QTest::addRow("%d px, not listed", size) << size << false;
}

void Form1Test::windowIconHasEverySize()
{
    // Each size is a picture of its own, drawn for it, not another one scaled, whether the
    // window system is told of it or not.
    QFETCH(int, size);
    QFETCH(bool, listed);
    const QIcon icon = m_window->windowIcon();
    QCOMPARE(icon.availableSizes().contains(QSize(size, size)), listed);
    const QImage picture = icon.pixmap(QSize(size, size), 1.0).toImage();
    QCOMPARE(picture.size(), QSize(size, size));
    QImage drawn(QStringLiteral(":/icons/lork-%1.png").arg(size));
    QVERIFY(!drawn.isNull());
    QCOMPARE(picture.convertToFormat(QImage::Format_RGB32), drawn.convertToFormat(QImage::Format_RGB32));
    // Nothing else is listed: only squares drawn for their size, none above 128 px.
    for (const QSize &other : icon.availableSizes()) {
        QCOMPARE(other.width(), other.height());
        QVERIFY2(other.width() <= 128, qPrintable(QString::number(other.width())));
        QVERIFY(QFile::exists(QStringLiteral(":/icons/lork-%1.png").arg(other.width())));
    }
}

void Form1Test::windowIconBetweenSizes_data()
{
    // A size no picture is drawn for gets the next larger one shrunk, and one above the
    // largest gets the largest as it is.
    QTest::addColumn<QSize>("asked");
    QTest::addColumn<int>("drawn");
    QTest::addColumn<QSize>("given");
    QTest::newRow("20 px") << QSize(20, 20) << 22 << QSize(20, 20);
    QTest::newRow("40 px") << QSize(40, 40) << 48 << QSize(40, 40);
    QTest::newRow("200 px") << QSize(200, 200) << 256 << QSize(200, 200);
    QTest::newRow("wide 64 by 32") << QSize(64, 32) << 64 << QSize(32, 32);
    QTest::newRow("1024 px") << QSize(1024, 1024) << 512 << QSize(512, 512);
}

void Form1Test::windowIconBetweenSizes()
{
    QFETCH(QSize, asked);
    QFETCH(int, drawn);
    QFETCH(QSize, given);
    const QIcon icon = m_window->windowIcon();
    QCOMPARE(icon.actualSize(asked), given);
    const QImage picture = icon.pixmap(asked, 1.0).toImage();
    QCOMPARE(picture.size(), given);
    const QImage expected = QImage(QStringLiteral(":/icons/lork-%1.png").arg(drawn))
                                .scaled(given, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QCOMPARE(picture.convertToFormat(QImage::Format_ARGB32),
             expected.convertToFormat(QImage::Format_ARGB32));
}

void Form1Test::keyboardFocusRunsThroughButtonsAndBoxes()
{
    // The window starts with the focus on Command1, so six Tabs visit the five other controls and
    // come back to it. The return shows that nothing else, a handle for instance, sits in the
    // chain.
    const QStringList order = {"Command2", "Command3", "ch1", "ch2", "ch3", "Command1"};
    for (const QString &name : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), name);
    }
    for (int n = 1; n <= kHandleCount; ++n)
        QCOMPARE(handle(n)->focusPolicy(), Qt::NoFocus);
    for (const char *name : {"Command1", "Command2", "Command3"})
        QVERIFY(!control<QPushButton>(name)->isDefault());
}

void Form1Test::staysInPlaceWhenEnlarged()
{
    QCOMPARE(m_window->size(), QSize(309, 403));
    QCOMPARE(control<QWidget>("Frame1")->geometry(), QRect(24, 48, 257, 249));
    QCOMPARE(handle(8)->geometry(), QRect(88, 96, 29, 23));
    // Handle positions are also kept in a finer unit, fifteen to the pixel: handle 8 at 88, 96
    // gives 88 * 15 = 1320 and 96 * 15 = 1440.
    QCOMPARE(m_window->handlePosition(8), QPointF(1320, 1440));
    QCOMPARE(control<QWidget>("ch3")->geometry(), QRect(264, 376, 17, 17));

    // Geometries are kept by object name, so the comparison relies on the children having names of
    // their own; two that shared one would both be compared with the geometry stored last.
    QHash<QString, QRect> before;
    for (QWidget *child : m_window->findChildren<QWidget *>())
        before.insert(child->objectName(), child->geometry());
    m_window->showMaximized();
    m_window->resize(800, 700);
    // Lets the event loop run, so that a layout reacting to the new size would have moved the
    // children before they are compared.
    QTest::qWait(20);
    for (QWidget *child : m_window->findChildren<QWidget *>())
        QCOMPARE(child->geometry(), before.value(child->objectName()));
}

void Form1Test::clickOnA8TurnsItsColumnAndRow()
{
    BoxCloser boxes;
    click(handle(8));
    QCOMPARE(shownBoard(), kOpeningAfterHandle8);
    QCOMPARE(m_window->counterText(), QStringLiteral("1"));
    QCOMPARE(digitsOf(m_folder->savedBoard()), kOpeningAfterHandle8);
    QVERIFY(boxes.seen.isEmpty());
}

void Form1Test::doubleClickTurnsTwice()
{
    BoxCloser boxes;
    // Through the window, as the window system delivers it: press, release, press, release,
    // with Qt making the second press a double click.
    const QPoint centre = handle(4)->mapTo(m_window.get(), handle(4)->rect().center());
    // Turning a handle twice restores the board, so the board alone could not tell two turns from
    // none. The counter at 2 is what shows that both presses were taken.
    QTest::mouseDClick(m_window->windowHandle(), Qt::LeftButton, {}, centre);
    QCOMPARE(m_window->counterText(), QStringLiteral("2"));
    QCOMPARE(shownBoard(), digitsOf(openingPattern()));
}

void Form1Test::boardFileChangedBetweenTurnsIsShownWhole()
{
    BoxCloser boxes;
    QStringList shownAtBoxes;
    // The click returns only after the box has closed, so what the window showed underneath must
    // be noted from inside, while the box is up.
    boxes.whileOpen = [&] { shownAtBoxes << shownBoard(); };
    click(handle(8));
    QCOMPARE(shownBoard(), kOpeningAfterHandle8);

    // Between the turns, something else writes the file (an editor, a sync tool): the lock
    // it holds is one turn of handle 4 from open, and no handle of the window shows it.
    m_folder->writeBoard(turnedAt(uniformBoard(HandleState::Standing), 4));
    click(handle(4));
    // The lock shows the board the turn saved, all sixteen handles of it, and the win box
    // opens over a lock that is open.
    QCOMPARE(digitsOf(m_folder->savedBoard()), QStringLiteral("1111111111111111"));
    QCOMPARE(shownBoard(), QStringLiteral("1111111111111111"));
    QCOMPARE(m_window->counterText(), QStringLiteral("2"));
    QCOMPARE(boxes.texts(), QStringList{kWinMessage});
    QCOMPARE(shownAtBoxes, QStringList{"1111111111111111"});
}

void Form1Test::clicksBesideTheHandlesChangeNothing()
{
    // Both points lie inside the frame but on no handle, the first near its corner and the second
    // between handles. The clicks after them try the captions and the counter.
    QTest::mouseClick(control<QWidget>("Frame1"), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(control<QWidget>("Frame1"), Qt::LeftButton, {}, QPoint(75, 100));
    click(control<QWidget>("Label2"));
    click(control<QWidget>("ca"));
    click(control<QWidget>("Label6"));
    QCOMPARE(m_window->counterText(), QStringLiteral("0"));
    QCOMPARE(shownBoard(), digitsOf(openingPattern()));
    // A turn saves the board, so the absent file shows that none of these clicks was taken as one,
    // not even one that changed nothing visible.
    QVERIFY(!QFile::exists(m_folder->boardPath()));
}

void Form1Test::checkBoxes_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("ticked");
    QTest::addColumn<QString>("che");
    QTest::newRow("ch1 while ch3 is ticked") << QStringList{"ch1"} << "100" << "1";
    // The level outlives its tick: clearing ch3 leaves all boxes empty while che stays "3". che
    // therefore names the box clicked last, not the one ticked now, as "ch1 twice" shows again
    // with "1".
    QTest::newRow("the ticked box clears itself") << QStringList{"ch3"} << "000" << "3";
    QTest::newRow("ch2, ch3, ch2") << QStringList{"ch2", "ch3", "ch2"} << "010" << "2";
    QTest::newRow("ch1 twice") << QStringList{"ch1", "ch1"} << "000" << "1";
}

void Form1Test::checkBoxes()
{
    QFETCH(QStringList, clicks);
    QFETCH(QString, ticked);
    QFETCH(QString, che);
    // The clicks are made in the listed order, each on the result of the one before. For ch2, ch3,
    // ch2 the ticks go from 001 to 010, 001 and 010.
    for (const QString &box : clicks)
        click(control<QCheckBox>(qPrintable(box)));
    QCOMPARE(ticks(), ticked);
    QVERIFY(m_window->game().existingForm2());
    QCOMPARE(m_window->game().existingForm2()->che(), che);
}

// A screen reader toggles a box with its action: that is the player's click, and the level
// follows it as it follows the mouse.
void Form1Test::checkBoxesByScreenReader()
{
    QFETCH(QStringList, clicks);
    QFETCH(QString, ticked);
    QFETCH(QString, che);
    for (const QString &name : clicks) {
        auto *box = control<QCheckBox>(qPrintable(name));
        const bool was = box->isChecked();
        QAccessibleInterface *told = QAccessible::queryAccessibleInterface(box);
        QCOMPARE(told->role(), QAccessible::CheckBox);
        QCOMPARE(told->state().checked, was);
        told->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        // The toggle may take effect after doAction() has returned, so the test waits for the tick
        // before it looks at the accessible state or goes on to the next box.
        QTRY_COMPARE(box->isChecked(), !was);
        QCOMPARE(told->state().checked, !was);
    }
    QCOMPARE(ticks(), ticked);
    QVERIFY(m_window->game().existingForm2());
    QCOMPARE(m_window->game().existingForm2()->che(), che);
}

void Form1Test::randomDeal()
{
    BoxCloser boxes;
    // One draw per handle, in order: 0.1 stands it and 0.9 lays it. The draws low at 3, 4, 7, 8,
    // 9, 12, 14 and 16 give the opening pattern, so the turn below can be checked against the
    // board already known for handle 8.
    m_random.values = {0.9, 0.9, 0.1, 0.1, 0.9, 0.9, 0.1, 0.1,
                       0.1, 0.9, 0.9, 0.1, 0.9, 0.1, 0.9, 0.1};
    click(control<QPushButton>("Command1"));
    QCOMPARE(shownBoard(), digitsOf(openingPattern()));
    QCOMPARE(m_window->counterText(), QStringLiteral("1"));
    QCOMPARE(m_folder->savedBoard(), openingPattern());
    QCOMPARE(m_window->game().existingForm2()->numerok(), QStringLiteral("1"));

    // Play goes on from the dealt board, as attempt 2.
    click(handle(8));
    QCOMPARE(shownBoard(), kOpeningAfterHandle8);
    QCOMPARE(m_window->counterText(), QStringLiteral("2"));
    QVERIFY(boxes.seen.isEmpty());
}

void Form1Test::reverseDealThenHintOpensTheLock()
{
    BoxCloser boxes;
    // Level 2 makes five turns, so only the first five of the ten draws shape this deal; the rest
    // are there in case more are drawn.
    click(control<QCheckBox>("ch2"));
    // Slots 7, 3, 3, 9, 1: the two turns of handle 3 meet, but the lock is not open then.
    for (const double value : {0.75, 0.35, 0.35, 0.95, 0.05, 0.55, 0.55, 0.55, 0.55, 0.55})
        m_random.values << value;
    click(control<QPushButton>("Command2"));
    QCOMPARE(m_window->counterText(), QStringLiteral("1"));
    QVERIFY(boxes.seen.isEmpty());
    const QString dealt = shownBoard();
    QVERIFY(!dealt.contains(u'?'));
    QCOMPARE(digitsOf(m_folder->savedBoard()), dealt);

    click(control<QPushButton>("Command3"));
    // The hint is the deal read backwards: dealt 7, 3, 3, 9, 1 and undone as 1, 9, 3, 3, 7.
    QCOMPARE(boxes.texts(), QStringList{kHintPrefix + "1 9 3 3 7"});
    QCOMPARE(boxes.seen[0].title, kProgramTitle);
    QCOMPARE(boxes.seen[0].icon, QMessageBox::NoIcon);
    QCOMPARE(boxes.seen[0].buttons, 1);
    QCOMPARE(boxes.seen[0].format, Qt::PlainText);
    QCOMPARE(shownBoard(), dealt);

    // After 1 and 9 only the dealt turn of 7 is left, because the two of 3 cancel. The first 3
    // adds a turn and the second takes it away, so the lock opens at the fifth click and not
    // before. The deal counted as attempt 1, hence 6 at the end.
    for (const int n : {1, 9, 3, 3, 7})
        click(handle(n));
    QCOMPARE(shownBoard(), QString(16, u'1'));
    QCOMPARE(boxes.texts().last(), kWinMessage);
    QCOMPARE(boxes.seen.last().title, kProgramTitle);
    QCOMPARE(boxes.seen.last().format, Qt::PlainText);
    QCOMPARE(m_window->counterText(), QStringLiteral("6"));
}

void Form1Test::malformedBoardFileIsReported()
{
    BoxCloser boxes;
    click(handle(8));
    m_folder->writeBoardBytes("1\r\n2\r\nx\r\n");
    click(handle(9));

    QCOMPARE(boxes.seen.size(), 1);
    const BoxCloser::Seen &box = boxes.seen.first();
    QCOMPARE(box.title, kProgramTitle);
    QVERIFY2(box.text.contains(displayPath(m_folder->boardPath())), qPrintable(box.text));
    QVERIFY2(box.text.contains("в строке 3 записано «x»"), qPrintable(box.text));
    QVERIFY2(box.text.contains("«Обновить»"), qPrintable(box.text));
    QCOMPARE(m_window->counterText(), QStringLiteral("1"));
    QCOMPARE(shownBoard(), kOpeningAfterHandle8);
    QCOMPARE(m_folder->boardBytes(), QByteArray("1\r\n2\r\nx\r\n"));

    // A deal does not write over what is no board: the file stays for the player to look
    // at. Once the player has moved it away, a deal starts a new board, and play goes on.
    m_random.values = QList<double>(16, 0.2);
    click(control<QPushButton>("Command1"));
    QCOMPARE(boxes.seen.size(), 2);
    QCOMPARE(boxes.seen[1].text,
             QStringLiteral("Файл «%1» лежит там, где игра хранит доску, но в нём не доска: в "
                            "строке 3 записано «x», а должно быть «1» или «2».\n\nНичего не "
                            "изменилось. Игра заменяет только файл доски, а этот оставлен как "
                            "был. Если он вам не нужен, удалите или переименуйте его, а затем "
                            "нажмите «Обновить» или «Обратное».")
                 .arg(displayPath(m_folder->boardPath())));
    QCOMPARE(m_folder->boardBytes(), QByteArray("1\r\n2\r\nx\r\n"));
    QCOMPARE(m_window->counterText(), QStringLiteral("1"));
    QVERIFY(QFile::rename(m_folder->boardPath(), m_folder->boardPath() + ".old"));
    click(control<QPushButton>("Command1"));
    QCOMPARE(m_folder->savedBoard(), uniformBoard(HandleState::Standing));
    click(handle(9));
    QCOMPARE(m_window->counterText(), QStringLiteral("2"));
    QCOMPARE(boxes.seen.size(), 2);
}

void Form1Test::reverseDealThatCannotStartChangesNothing_data()
{
    // The text steers the test body: "remove FILE" deletes that picture, "read-only" locks the
    // folder, and anything else overwrites kol2.bmp. A row for spoiling another file would need a
    // change there too.
    QTest::addColumn<QString>("trouble");
    QTest::addColumn<QString>("message");
    QTest::newRow("standing picture missing") << "remove kol1.bmp" << "Не удаётся загрузить картинку";
    QTest::newRow("lying picture missing") << "remove kol2.bmp" << "Не удаётся загрузить картинку";
    QTest::newRow("lying picture not a BMP") << "spoil kol2.bmp" << "это не картинка BMP";
    QTest::newRow("read-only folder") << "read-only" << "Не удаётся сохранить доску";
}

void Form1Test::reverseDealThatCannotStartChangesNothing()
{
    QFETCH(QString, trouble);
    QFETCH(QString, message);
    BoxCloser boxes;
    // Some play first: a reverse deal at level 1, then two turns of the player's.
    click(control<QCheckBox>("ch1"));
    m_random.values = {0.75, 0.35, 0.35, 0.95, 0.05, 0.55, 0.55, 0.55, 0.55, 0.55};
    click(control<QPushButton>("Command2"));
    click(handle(8));
    click(handle(12));
    const QString pict = m_folder->path() + "/pict";
    // Every call opens and closes one hint box, so it adds an entry to boxes.seen; counts of boxes
    // have to be taken with that in mind.
    const auto hint = [&] {
        click(control<QPushButton>("Command3"));
        return boxes.texts().last();
    };
    const QString board = shownBoard();
    const QString counter = m_window->counterText();
    const QByteArray bytes = m_folder->boardBytes();
    const QString hinted = hint();
    // Level 1 takes the first two draws, 7 and then 3, so the hint is "3 7". The player's own
    // turns of 8 and 12 do not enter it: it undoes the deal, not the play since.
    QCOMPARE(hinted, kHintPrefix + "3 7");
    QCOMPARE(counter, QStringLiteral("3"));

    // Declared out here so that the folder stays read-only until the test returns; it is gone
    // before cleanup() resets m_folder.
    std::unique_ptr<ReadOnlyFolder> readOnly;
    if (trouble == "read-only") {
        readOnly = std::make_unique<ReadOnlyFolder>(pict);
        if (const QString why = lork::test::whyNoReadOnlyFolders(); !why.isEmpty())
            QSKIP(qPrintable(why));
        if (!readOnly->isReadOnly())
            QSKIP("this machine does not let the test make a folder read-only");
    } else if (trouble.startsWith("remove ")) {
        QVERIFY(QFile::remove(pict + u'/' + trouble.section(u' ', 1)));
    } else {
        QFile spoilt(pict + "/kol2.bmp");
        QVERIFY(spoilt.open(QIODevice::WriteOnly | QIODevice::Truncate));
        spoilt.write("this is not a picture\n");
    }
    // Listed after the damage is done and with hidden files included, so the comparison at the end
    // also catches a half-made file left by the failed save.
    const QStringList files = QDir(pict).entryList(QDir::Files | QDir::Hidden);
    // Drawn, these would make another move record.
    m_random.values = QList<double>(10, 0.45);
    // The earlier deal has moved the index forward. Without setting it back, the new values would
    // not be read from their start.
    m_random.nextIndex = 0;
    const qsizetype seenBefore = boxes.seen.size();
    click(control<QPushButton>("Command2"));

    QCOMPARE(boxes.seen.size(), seenBefore + 1);
    // This refers into a list that the next hint() call adds to, so it is used up before that
    // call.
    const BoxCloser::Seen &box = boxes.seen.last();
    QCOMPARE(box.icon, QMessageBox::Warning);
    QVERIFY2(box.text.contains(message), qPrintable(box.text));
    QVERIFY2(box.text.contains("Ничего не изменилось"), qPrintable(box.text));
    QCOMPARE(shownBoard(), board);
    QCOMPARE(m_window->counterText(), counter);
    QCOMPARE(m_folder->boardBytes(), bytes);
    // The board, the counter and the file could be intact while the record of moves was already
    // replaced. Asking for the hint again shows that the old record, "3 7", survived as well.
    QCOMPARE(hint(), hinted);
    QCOMPARE(QDir(pict).entryList(QDir::Files | QDir::Hidden), files);
}

void Form1Test::markupInAFileIsShownAsText_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("a picture that never ends") << QByteArray("<img src=/dev/zero>");
    QTest::newRow("bold") << QByteArray("<b>1</b>");
    QTest::newRow("a link") << QByteArray("<a href=\"x\">1</a>");
    QTest::newRow("an entity") << QByteArray("&amp;");
    QTest::newRow("a line break") << QByteArray("<br>");
    QTest::newRow("markup and a control byte") << QByteArray("<i>\t</i>");
}

void Form1Test::markupInAFileIsShownAsText()
{
    QFETCH(QByteArray, line);
    BoxCloser boxes;
    click(handle(8));
    m_folder->writeBoardBytes(line + "\r\n" + QByteArray("1\r\n").repeated(15));

    // Read as markup, the first line would have the box load /dev/zero, for ever.
    const Watchdog watchdog(std::chrono::seconds(15), "the error box for a line of markup");
    click(handle(9));

    QCOMPARE(boxes.seen.size(), 1);
    const QString quoted = QString::fromLatin1(line).replace(u'\t', QStringLiteral("\\x09"));
    QCOMPARE(boxes.seen[0].text,
             QStringLiteral("Не удаётся прочитать файл доски «%1»: в строке 1 записано «%2», а "
                            "должно быть «1» или «2».\n\nФайл, в котором не доска, игра не "
                            "заменяет. Если он вам не нужен, удалите или переименуйте его, а "
                            "затем нажмите «Обновить» или «Обратное», чтобы начать новую игру.")
                 .arg(displayPath(m_folder->boardPath()), quoted));
    QCOMPARE(boxes.seen[0].format, Qt::PlainText);
    QCOMPARE(boxes.seen[0].icon, QMessageBox::Warning);
    QCOMPARE(m_window->counterText(), QStringLiteral("1"));
}

void Form1Test::handlesTellScreenReadersTheirState()
{
    BoxCloser boxes;
    const auto name = [&](int n) {
        return QAccessible::queryAccessibleInterface(handle(n))->text(QAccessible::Name);
    };
    QCOMPARE(name(8), QStringLiteral("Ручка 8 стоит"));
    QCOMPARE(name(1), QStringLiteral("Ручка 1 лежит"));
    click(handle(8));
    QCOMPARE(name(8), QStringLiteral("Ручка 8 лежит"));
    QCOMPARE(name(16), QStringLiteral("Ручка 16 стоит"));

    const auto nameOf = [](QWidget *widget) {
        return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
    };
    QCOMPARE(nameOf(control<QWidget>("ca")), QStringLiteral("Ваша попытка № 1"));
    QCOMPARE(nameOf(control<QWidget>("ch1")), QStringLiteral("Легко!"));
    QCOMPARE(nameOf(control<QWidget>("ch3")), QStringLiteral("Очень сложно"));
    for (QWidget *widget : m_window->findChildren<QWidget *>())
        QVERIFY2(!nameOf(widget).isEmpty(), qPrintable(widget->objectName()));
}

// What a screen reader says as it steps through the window, at its usual punctuation:
// Orca's default says these signs as words ("двоеточие" for a colon), so no name that a
// control or the application has holds one. Full stops, commas, "!" and "?" it leaves
// unsaid. The application goes by the game's Russian name, not the program's path.
void Form1Test::screenReadersSayNoSignAsAWord_data()
{
    // The digits a random deal draws, if one is dealt.
    QTest::addColumn<QString>("digits");
    QTest::newRow("the opening pattern") << QString();
    QTest::newRow("a random deal") << QStringLiteral("9911991119919191");
}

void Form1Test::screenReadersSayNoSignAsAWord()
{
    QFETCH(QString, digits);
    BoxCloser boxes;
    if (!digits.isEmpty()) {
        for (const QChar digit : digits)
            m_random.values << digit.digitValue() / 10.0 + 0.05;
        click(control<QPushButton>("Command1"));
        QCOMPARE(m_window->counterText(), QStringLiteral("1"));
    }
    const QString said = QStringLiteral("\"()-_:;<>[]\\|`~{}#$%&*+/=@^\u2018\u2019\u201c\u201d"
                                        "\u2013\u201e\u201a\u00ab\u00bb");
    QAccessibleInterface *application =
        QAccessible::queryAccessibleInterface(QCoreApplication::instance());
    QVERIFY(application);
    QCOMPARE(application->text(QAccessible::Name), kApplicationName);
    QCOMPARE(application->text(QAccessible::Description), QString());
    QStringList names;
    QList<QAccessibleInterface *> left{QAccessible::queryAccessibleInterface(m_window.get())};
    while (!left.isEmpty()) {
        QAccessibleInterface *next = left.takeFirst();
        if (next->state().invisible)
            continue;
        names << next->text(QAccessible::Name);
        for (int k = 0; k < next->childCount(); ++k)
            left << next->child(k);
    }
    QCOMPARE(names.filter(QStringLiteral("Ручка ")).size(), kHandleCount);
    for (const QString &name : std::as_const(names)) {
        for (const QChar sign : said)
            QVERIFY2(!name.contains(sign), qPrintable(QStringLiteral("«%1»").arg(name)));
    }
    QCOMPARE(boxes.seen.size(), 0);
}

// What a screen reader reads of the window, control by control, skips what is not showing.
void Form1Test::screenReaderReadsTheCounterOnce()
{
    BoxCloser boxes;
    click(handle(8));
    QStringList read;
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(m_window.get());
    for (int k = 0; k < window->childCount(); ++k) {
        QAccessibleInterface *child = window->child(k);
        if (!child->state().invisible)
            read << child->text(QAccessible::Name);
    }
    // The counter's name repeats the caption of Label2, so if both were read the phrase would be
    // counted twice. This holds because the caption is reported as invisible to the reader.
    QCOMPARE(read.join(u' ').count(QStringLiteral("Ваша попытка №")), 1);
    QVERIFY2(read.contains(QStringLiteral("Ваша попытка № 1")), qPrintable(read.join(u'|')));
    // Each difficulty box says its level; the caption beside it is not read again.
    for (const char *level : {"Легко!", "Сложно", "Очень сложно"})
        QCOMPARE(read.count(QString::fromUtf8(level)), 1);
}

void Form1Test::messageBoxesUseTheWindowsFont()
{
    BoxCloser boxes;
    // The hint, then an error.
    click(control<QPushButton>("Command3"));
    click(handle(8));
    m_folder->writeBoardBytes("1\r\n");
    click(handle(8));
    QCOMPARE(boxes.seen.size(), 2);
    for (const BoxCloser::Seen &box : boxes.seen) {
        // QFontInfo gives the font really in use, not the one asked for, so a substituted font is
        // compared as the player sees it.
        QCOMPARE(QFontInfo(box.textFont).family(), QFontInfo(m_window->font()).family());
        QCOMPARE(QFontInfo(box.textFont).pixelSize(), 11);
    }
}

void Form1Test::screenReaderPressTurnsTheHandleOnce_data()
{
    QTest::addColumn<int>("handle");
    for (int h = 1; h <= kHandleCount; ++h)
        QTest::addRow("a%d", h) << h;
}

void Form1Test::screenReaderPressTurnsTheHandleOnce()
{
    // This variable hides the method of the same name, which is why the test writes this->handle()
    // to reach a widget.
    QFETCH(int, handle);
    AccessibilityRecorder recorder;
    BoxCloser boxes;
    QAccessibleInterface *told = QAccessible::queryAccessibleInterface(this->handle(handle));
    QCOMPARE(told->role(), QAccessible::Button);
    QCOMPARE(told->actionInterface()->actionNames(),
             QStringList{QAccessibleActionInterface::pressAction()});
    QVERIFY(told->actionInterface()
                ->keyBindingsForAction(QAccessibleActionInterface::pressAction())
                .isEmpty());
    QVERIFY(!told->state().focusable);

    press(handle);
    // The turn waits until the screen reader's call has returned.
    QCOMPARE(m_window->counterText(), QStringLiteral("0"));
    QVERIFY(!QFile::exists(m_folder->boardPath()));
    QTRY_COMPARE(m_window->counterText(), QStringLiteral("1"));
    // Events run on for a moment, so that a second queued turn would show in the counter. It would
    // also put the board back, since two turns of one handle cancel.
    QTest::qWait(20); // and it does not come twice
    QCOMPARE(m_window->counterText(), QStringLiteral("1"));

    const Board expected = turnedAt(openingPattern(), handle);
    QCOMPARE(shownBoard(), digitsOf(expected));
    QCOMPARE(m_folder->savedBoard(), expected);
    QVERIFY(boxes.seen.isEmpty());
    // Each handle that changed changes its name once, though the turned one is drawn twice.
    if (AccessibilityRecorder::kCanListen) {
        QVERIFY(recorder.listening());
        // The handles a turn is expected to flip, the pressed one among them. For handle 8 these
        // are 3, 5, 8, 9, 10, 11 and 14: those seven must each report one change of name and the
        // other nine none.
        const QSet<int> cross = crossOf(handle);
        for (int n = 1; n <= kHandleCount; ++n) {
            QCOMPARE(recorder.count(this->handle(n), QAccessible::NameChanged),
                     int(cross.contains(n)));
        }
    }
    // No focus moved, and a handle has none to take.
    QCOMPARE(QApplication::focusWidget(), control<QPushButton>("Command1"));
    QCOMPARE(this->handle(handle)->focusPolicy(), Qt::NoFocus);
    // A reader may ask for the focus even though the handle does not offer it; the request must
    // leave the focus on Command1.
    told->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    QCOMPARE(QApplication::focusWidget(), control<QPushButton>("Command1"));
}

// While a box is open the window takes no click, and a screen reader's press on a handle,
// a button or a level box waits until the box has closed: nothing starts inside the box.
void Form1Test::screenReaderPressWaitsForAnOpenBox_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("counterAfter");
    QTest::addColumn<QString>("ticksAfter");
    QTest::addColumn<QString>("boardAfter"); // as shown, or empty when no file is written
    QTest::newRow("handle a8") << "a8" << "1" << "001" << kOpeningAfterHandle8;
    QTest::newRow("Обновить") << "Command1" << "1" << "001" << "2222222222222222";
    // Handles 1 and 2 are turned from an all-standing board. Those that both turns flip stand
    // again, 1 and 2 themselves among them, and the six flipped once are left lying: 9, 10, 12,
    // 13, 15 and 16.
    QTest::newRow("Обратное") << "Command2" << "1" << "100" << "1111111122122122";
    QTest::newRow("Легко!") << "ch1" << "0" << "100" << "";
}

void Form1Test::screenReaderPressWaitsForAnOpenBox()
{
    QFETCH(QString, control);
    QFETCH(QString, counterAfter);
    QFETCH(QString, ticksAfter);
    QFETCH(QString, boardAfter);
    // Dealt all lying; the reverse deal, at level 1, turns handles 1 and 2.
    m_random.values = QList<double>(16, 0.9);
    // The level is chosen before the hint box opens, because a click on it while the box is up
    // would be held back. The row for ch1 skips this, as that box is what it presses.
    if (control == QLatin1String("Command2")) {
        click(this->control<QCheckBox>("ch1"));
        m_random.values = {0.15, 0.25, 0.55, 0.55, 0.55, 0.55, 0.55, 0.55, 0.55, 0.55};
    }
    QWidget *pressed = m_window->findChild<QWidget *>(control);
    QVERIFY(pressed);
    QAccessibleActionInterface *actions =
        QAccessible::queryAccessibleInterface(pressed)->actionInterface();
    QVERIFY(actions);
    // Handles and push buttons offer a press, while a level box offers a toggle in its place.
    const QString action = actions->actionNames().contains(QAccessibleActionInterface::pressAction())
        ? QAccessibleActionInterface::pressAction()
        : QAccessibleActionInterface::toggleAction();

    bool boxSeen = false;
    QString counterWhileOpen;
    // Starts as true so that a callback that never ran cannot pass for one that found no file.
    bool fileWhileOpen = true;
    int boxesWhileOpen = 0;
    QString levelBefore;
    QString levelWhileOpen;
    // Queued before the click that opens the box, since that click does not return while the box
    // is up; the callback then runs in the box's own event loop. BoxCloser is not used here
    // because the box has to stay open through the press and the wait.
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        boxSeen = true;
        levelBefore = m_window->game().existingForm2()->che();
        actions->doAction(action);
        // Longer than a button's animated click takes.
        QTest::qWait(300);
        counterWhileOpen = m_window->counterText();
        fileWhileOpen = QFile::exists(m_folder->boardPath());
        // The box already open is counted, so 1 means that the press has not brought up another.
        boxesWhileOpen = int(m_window->findChildren<QMessageBox *>().size());
        levelWhileOpen = m_window->game().existingForm2()->che();
        // Lets the waiting click return. The held press can then take effect, which the test
        // awaits below.
        box->button(QMessageBox::Ok)->click();
    });
    const Watchdog watchdog(std::chrono::seconds(30), "the hint box");
    click(this->control<QPushButton>("Command3"));
    QVERIFY(boxSeen);
    QCOMPARE(counterWhileOpen, QStringLiteral("0"));
    QVERIFY(!fileWhileOpen);
    QCOMPARE(boxesWhileOpen, 1);
    QCOMPARE(levelWhileOpen, levelBefore);
    // The held action comes some time after the box has closed, hence the waiting comparisons. The
    // fixed pause that follows would let a repeated one show.
    QTRY_COMPARE(ticks(), ticksAfter);
    QTRY_COMPARE(m_window->counterText(), counterAfter);
    QTest::qWait(50); // and it does not come twice
    QCOMPARE(m_window->counterText(), counterAfter);
    QCOMPARE(ticks(), ticksAfter);
    if (boardAfter.isEmpty()) {
        QVERIFY(!QFile::exists(m_folder->boardPath()));
    } else {
        QCOMPARE(shownBoard(), boardAfter);
        QCOMPARE(digitsOf(m_folder->savedBoard()), boardAfter);
    }
}

void Form1Test::screenReaderHearsEachMove_data()
{
    // Steps: "press aN", "click NAME", "deal DIGITS" (the digits drawn next), "spoil the
    // board", "remove FILE". Heard: what is announced and, as "[box]", each box that comes up.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("heard");
    QTest::newRow("a turn") << QStringList{"press a8"}
                            << QStringList{"Ручка 8 повёрнута. Стоят: 4, 5, 7, 10, 11, 12, 16. "
                                           "Попытка 1."};
    // Handle 8 turns 3, 5, 8, 9, 10, 11 and 14: dealt lying, they all stand after it.
    QTest::newRow("a win") << QStringList{"deal 0090900999900900", "click Command1", "press a8"}
                           << QStringList{"Случайная расстановка. Стоят: 1, 2, 4, 6, 7, 12, 13, "
                                          "15, 16. Попытка 1.",
                                          "Ручка 8 повёрнута. Все стоят. Попытка 2.", "[box]"};
    QTest::newRow("a random deal")
        << QStringList{"deal 9911991119919191", "click Command1"}
        << QStringList{"Случайная расстановка. Стоят: 3, 4, 7, 8, 9, 12, 14, 16. Попытка 1."};
    QTest::newRow("a reverse deal")
        << QStringList{"click ch1", "deal 4908155555", "click Command2"}
        << QStringList{"Обратная расстановка. Стоят: 2, 5, 11, 13, 14, 16. Попытка 1."};
    // Its two turns are of one handle: the last opens the lock, and the deal is heard first.
    QTest::newRow("a reverse deal that leaves the lock open")
        << QStringList{"click ch1", "deal 3312345678", "click Command2"}
        << QStringList{"Обратная расстановка. Все стоят. Попытка 1.", "[box]"};
    QTest::newRow("a failed turn")
        << QStringList{"press a8", "spoil the board", "press a9"}
        << QStringList{"Ручка 8 повёрнута. Стоят: 4, 5, 7, 10, 11, 12, 16. Попытка 1.", "[box]"};
    QTest::newRow("a failed deal") << QStringList{"remove kol2.bmp", "click Command1"}
                                   << QStringList{"[box]"};
    QTest::newRow("a failed reverse deal") << QStringList{"remove kol1.bmp", "click Command2"}
                                           << QStringList{"[box]"};
}

void Form1Test::screenReaderHearsEachMove()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, heard);
    if (!AccessibilityRecorder::kCanListen)
        QSKIP(AccessibilityRecorder::kWhyNot);
    AccessibilityRecorder recorder;
    QVERIFY(recorder.listening());
    BoxCloser boxes;
    for (const QString &step : steps) {
        const QString what = step.section(u' ', 1);
        const QString before = shownBoard();
        const qsizetype eventsBefore = recorder.events.size();
        if (step.startsWith("press ")) {
            const qsizetype boxesBefore = boxes.seen.size();
            press(what.mid(1).toInt());
            // The turn, and any box it opens, come after the press has returned.
            QCOMPARE(boxes.seen.size(), boxesBefore);
            // Delivers the queued turn at once. Nothing below waits for it, so the turn, its
            // sentence and its box must all be finished when this call returns.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        } else if (step.startsWith("click ")) {
            click(control<QWidget>(qPrintable(what)));
        } else if (step.startsWith("deal ")) {
            // Each digit becomes the middle of its tenth, 4 giving 0.45 and 9 giving 0.95, so
            // rounding cannot push a draw into the neighbouring slot. In a random deal 0 and 1
            // stand a handle and 9 lays it.
            for (const QChar digit : what)
                m_random.values << digit.digitValue() / 10.0 + 0.05;
        } else if (step == "spoil the board") {
            m_folder->writeBoardBytes("1\r\n2\r\nx\r\n");
        } else if (step.startsWith("remove ")) {
            QVERIFY(QFile::remove(m_folder->path() + "/pict/" + what));
        }
        // Each handle that changed in this step changed its name once, and no other did.
        // The reverse deal is several turns in one step.
        if (step == "click Command2")
            continue;
        const QString after = shownBoard();
        for (int n = 1; n <= kHandleCount; ++n) {
            int changes = 0;
            // Only the events added since this step began are counted, so a change reported in an
            // earlier step cannot hide one that is absent here.
            for (qsizetype k = eventsBefore; k < recorder.events.size(); ++k) {
                const AccessibilityRecorder::Event &event = recorder.events[k];
                changes += event.object == handle(n) && event.type == QAccessible::NameChanged;
            }
            QCOMPARE(changes, int(before[n - 1] != after[n - 1]));
        }
    }

    QStringList got;
    for (const AccessibilityRecorder::Event &event : recorder.events) {
        if (AccessibilityRecorder::isAnnouncement(event)) {
            QVERIFY(event.polite);
            // The sentence is announced by the window, not by the handle that was pressed.
            QCOMPARE(event.object.data(), static_cast<QObject *>(m_window.get()));
            got << event.announced;
        } else if (event.type == QAccessible::Alert && event.className == "QMessageBox") {
            got << QStringLiteral("[box]");
        }
    }
    // Before Qt 6.8 nothing is announced, and the boxes are all there is to hear.
    if (!AccessibilityRecorder::kAnnouncements)
        heard = heard.filter(QStringLiteral("[box]"));
    // Sentences and boxes are compared as one sequence, so a win must give its sentence before its
    // box, and neither may be doubled.
    QCOMPARE(got, heard);
    QCOMPARE(boxes.seen.size(), heard.count(QStringLiteral("[box]")));
}

// A screen reader handles a window that opens before a sentence it has not yet taken, so the
// win box waits until the reader has had the turn's sentence; without a reader (or a Qt that
// cannot announce) nothing is said and the box comes at once. A reader's press while the box
// waits is held until the box has gone, as while it is open.
void Form1Test::winBoxWaitsForTheSentence_data()
{
    QTest::addColumn<bool>("reader");
    QTest::newRow("a screen reader listens") << true;
    QTest::newRow("no screen reader") << false;
}

void Form1Test::winBoxWaitsForTheSentence()
{
    QFETCH(bool, reader);
    if (reader && !AccessibilityRecorder::kCanListen)
        QSKIP(AccessibilityRecorder::kWhyNot);
    // Dealt so that handle 8 opens the lock (see screenReaderHearsEachMove).
    for (const QChar digit : QStringLiteral("0090900999900900"))
        m_random.values << digit.digitValue() / 10.0 + 0.05;
    click(control<QPushButton>("Command1"));
    QCOMPARE(m_window->counterText(), QStringLiteral("1"));
    std::optional<AccessibilityRecorder> recorder;
    if (reader)
        recorder.emplace();
    const bool said = reader && AccessibilityRecorder::kAnnouncements;

    QElapsedTimer clock;
    qint64 boxAt = -1;
    QString counterWhileOpen;
    BoxCloser boxes;
    boxes.whileOpen = [&] {
        if (boxAt < 0)
            boxAt = clock.elapsed();
        counterWhileOpen = m_window->counterText();
    };
    // Half way through the wait, the reader presses handle 1.
    bool pressedWhileWaiting = false;
    QTimer::singleShot(kAnnouncementLeadMs / 2, this, [&] {
        if (boxes.seen.isEmpty()) {
            pressedWhileWaiting = true;
            press(1);
        }
    });
    const Watchdog watchdog(std::chrono::seconds(30), "the win box");
    clock.start();
    const qint64 pressedAt = recorder ? recorder->clock.elapsed() : 0;
    press(8);
    QTRY_COMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.texts(), QStringList{kWinMessage});

    if (said) {
        const QStringList sentences = recorder->announcements();
        QCOMPARE(sentences, QStringList{"Ручка 8 повёрнута. Все стоят. Попытка 2."});
        qint64 saidAt = -1;
        for (const AccessibilityRecorder::Event &event : recorder->events) {
            if (AccessibilityRecorder::isAnnouncement(event))
                saidAt = event.at - pressedAt;
        }
        // The box's time counts from the press, as the sentence's does; QTimer may be a
        // millisecond early.
        QVERIFY2(boxAt - saidAt >= kAnnouncementLeadMs - 1,
                 qPrintable(QStringLiteral("the box came %1 ms after the sentence")
                                .arg(boxAt - saidAt)));
        QVERIFY(pressedWhileWaiting);
    } else {
        // Nothing was said, so nothing waits: the press's turn runs before any timer, the box
        // comes within it, and the closer's 5 ms tick sees it before the half-way press is
        // due, however late the slow machine runs both. Only a wait would let the press in.
        QVERIFY2(!pressedWhileWaiting, "the reader's half-way press came before the box");
    }
    // The press made while the box waited, if any, was held while it was up and came after.
    QCOMPARE(counterWhileOpen, QStringLiteral("2"));
    const QString counterAfter = pressedWhileWaiting ? QStringLiteral("3") : QStringLiteral("2");
    QTRY_COMPARE(m_window->counterText(), counterAfter);
    QTest::qWait(50); // and it does not come twice
    QCOMPARE(m_window->counterText(), counterAfter);
    QCOMPARE(boxes.seen.size(), 1);
}

// Builds the QApplication and runs the private slots, with init() and cleanup() around each. The
// moc file is included after it because the class with Q_OBJECT is defined in this source file and
// not in a header.
QTEST_MAIN(Form1Test)
#include "form1_test.moc"
