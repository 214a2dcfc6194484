// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A long random game without a window: handle turns at random places, random deals and
// reverse deals at random levels, and now and then a new start. After every operation the
// board file holds exactly what the window shows, the counter is as the rules say, and
// after a reverse deal the hint's turns, made on a copy of the game, open the lock.
//
// LORK_SOAK_OPERATIONS sets the number of operations (100,000 unless told; the sanitizer
// run lowers it), LORK_SOAK_SEED the seed of the test's own chance (printed at the start).
#include "boardfile.h"
#include "difficultychoice.h"
#include "form2.h"
#include "game.h"
#include "handleturn.h"
#include "solutionhint.h"
#include "support/fakelockwindow.h"
#include "support/recordingboxes.h"
#include "support/scriptedrandom.h"
#include "support/testfolder.h"
#include "support/turnrule.h"

#include <QElapsedTimer>
#include <QTest>

#include <memory>
#include <random>

using namespace lork;

namespace {

constexpr qint64 kDefaultOperations = 100000;
constexpr quint64 kDefaultSeed = 20261220;

// A tmpfs when there is one: every save fsyncs, and the soak is about the logic, not the disk.
QString fastFolder()
{
    return QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
}

} // namespace

class SoakTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void randomGame();

private:
    // Each check returns what is wrong, or nothing.
    QString checkSaved(const Board &expected) const;
    QString handleTurn();
    QString randomDealOp();
    QString reverseDealOp();
    QString newStart();
    QString hintOpensACopy();

    std::mt19937_64 m_chance;
    std::unique_ptr<TestFolder> m_folder;
    std::unique_ptr<TestFolder> m_copyFolder;
    std::unique_ptr<FakeLockWindow> m_window;
    SeededRandom m_random;
    FixedClock m_clock;
    RecordingBoxes m_boxes;
    std::unique_ptr<Game> m_game;
    qint64 m_counter = 0; // what the counter should read
    Board m_board = openingPattern(); // what the window should show

    struct Counts {
        qint64 turns = 0, offGrid = 0, randomDeals = 0, reverseDeals = 0, starts = 0, wins = 0,
               hintTurns = 0;
        std::array<qint64, 3> levels{};
    } m_counts;
};

void SoakTest::initTestCase()
{
    m_folder = std::make_unique<TestFolder>(true, fastFolder());
    m_copyFolder = std::make_unique<TestFolder>(true, fastFolder());
    m_window = std::make_unique<FakeLockWindow>();
    m_game = std::make_unique<Game>(*m_window, m_boxes, m_folder->paths(), &m_random, &m_clock);
}

QString SoakTest::checkSaved(const Board &expected) const
{
    if (digitsOf(m_window->showing) != digitsOf(expected)) {
        return QStringLiteral("the window shows %1 instead of %2")
            .arg(digitsOf(m_window->showing), digitsOf(expected));
    }
    if (m_window->counter != QString::number(m_counter))
        return QStringLiteral("the counter reads %1 instead of %2").arg(m_window->counter).arg(m_counter);
    Board saved;
    if (const auto error = BoardFile(m_folder->boardPath()).read(saved))
        return QStringLiteral("the board file is unreadable: ") + error->message();
    if (digitsOf(saved) != digitsOf(m_window->showing)) {
        return QStringLiteral("the file holds %1, the window shows %2")
            .arg(digitsOf(saved), digitsOf(m_window->showing));
    }
    return {};
}

QString SoakTest::handleTurn()
{
    // Mostly a handle; now and then a place beside the grid or on only one of its lines.
    int x, y;
    if (m_chance() % 20 != 0) {
        const GridPlace place = kGrid[m_chance() % kHandleCount];
        x = place.left;
        y = place.top;
    } else {
        static constexpr int lefts[] = {100, 600, 1320, 2160, 3000};
        static constexpr int tops[] = {100, 720, 1440, 2160, 2880};
        x = lefts[m_chance() % 5];
        y = tops[m_chance() % 5];
        ++m_counts.offGrid;
    }
    const Board before = m_window->counter == QLatin1String("0") ? openingPattern() : m_board;
    const Board after = turned(before, x, y);
    const qsizetype messages = m_window->messages.size();
    if (const auto error = m_game->turnHandle(x, y))
        return QStringLiteral("the turn failed: ") + error->message();
    ++m_counts.turns;
    ++m_counter;
    m_board = after;
    if (QString problem = checkSaved(after); !problem.isEmpty())
        return problem;
    const bool won = m_window->messages.size() > messages;
    if (won != isOpen(after))
        return QStringLiteral("the win message %1 shown for %2").arg(won ? "is" : "is not", digitsOf(after));
    if (won) {
        ++m_counts.wins;
        if (m_window->messages.size() != messages + 1 || m_window->messages.last() != kWinMessage
            || m_window->countersAtMessages.last() != QString::number(m_counter))
            return QStringLiteral("the win message is not the one box, with the counter stepped on");
    }
    return {};
}

QString SoakTest::randomDealOp()
{
    m_clock.seconds = std::uniform_real_distribution<float>(0, 86400)(m_chance);
    const qsizetype messages = m_window->messages.size();
    if (const auto error = m_game->randomDeal())
        return QStringLiteral("the random deal failed: ") + error->message();
    ++m_counts.randomDeals;
    // The deal is the one its seed gives: a digit of 5 and above lies.
    SeededRandom same;
    same.reseed(m_clock.seconds);
    Board expected;
    for (HandleState &state : expected)
        state = drawDigit(same) >= 5 ? HandleState::Lying : HandleState::Standing;
    m_counter = 1;
    m_board = expected;
    if (m_window->shown.size() != kHandleCount)
        return QStringLiteral("the random deal showed %1 handles").arg(m_window->shown.size());
    if (m_window->messages.size() != messages)
        return QStringLiteral("the random deal showed a message");
    return checkSaved(expected);
}

QString SoakTest::reverseDealOp()
{
    const int level = int(m_chance() % 3) + 1;
    m_game->chooseDifficulty(level);
    ++m_counts.levels[level - 1];
    m_clock.seconds = std::uniform_real_distribution<float>(0, 86400)(m_chance);
    const qsizetype messages = m_window->messages.size();
    if (const auto error = m_game->reverseDeal())
        return QStringLiteral("the reverse deal failed: ") + error->message();
    ++m_counts.reverseDeals;
    const Form2 &form2 = *m_game->existingForm2();

    // The deal's own turns, from the opened lock: each a handle turn with the counter
    // stepping on from 1, and a win message whenever one of them opens the lock.
    Board expected = uniformBoard(HandleState::Standing);
    QStringList wins;
    const int turns = slotsForLevel(form2.che());
    if (turns != QList<int>{2, 5, 10}.at(level - 1))
        return QStringLiteral("level %1 covers %2 turns").arg(level).arg(turns);
    for (int slot = 1; slot <= Form2::kSlotCount; ++slot) {
        const int handle = form2.cif(slot).toInt();
        if (handle < 1 || handle > 9 || form2.cif(slot) != QString::number(handle))
            return QStringLiteral("slot %1 of the record holds «%2»").arg(slot).arg(form2.cif(slot));
        if (slot > turns)
            continue;
        expected = turnedAt(expected, handle);
        if (isOpen(expected))
            wins << QString::number(slot + 1);
    }
    if (m_window->shown.size() != kHandleCount * (1 + turns))
        return QStringLiteral("the reverse deal showed %1 pictures").arg(m_window->shown.size());
    if (m_window->countersAtMessages.mid(messages) != wins) {
        return QStringLiteral("the reverse deal's win messages came at counters %1, not %2")
            .arg(m_window->countersAtMessages.mid(messages).join(u','), wins.join(u','));
    }
    m_counts.wins += wins.size();
    m_counter = 1;
    m_board = expected;
    if (QString problem = checkSaved(expected); !problem.isEmpty())
        return problem;
    return hintOpensACopy();
}

// The hint's turns, made in a copy of the game (its own folder and window), open the lock.
QString SoakTest::hintOpensACopy()
{
    const Form2 &form2 = *m_game->existingForm2();
    const QString hint = solutionHint(form2);
    const QString &lead = kHintPrefix;
    if (!hint.startsWith(lead))
        return QStringLiteral("the hint reads «%1»").arg(hint);
    const QStringList handles = hint.mid(lead.size()).split(u' ');
    if (handles.size() != slotsForLevel(form2.che()))
        return QStringLiteral("the hint «%1» does not list the level's turns").arg(hint);

    m_copyFolder->writeBoardBytes(m_folder->boardBytes());
    FakeLockWindow copy;
    copy.counter = m_window->counter;
    copy.showing = m_window->showing;
    HandleTurn turn(copy, m_copyFolder->paths());
    for (const QString &handle : handles) {
        const int n = handle.toInt();
        if (n < 1 || n > kHandleCount)
            return QStringLiteral("the hint «%1» names no handle").arg(hint);
        if (const auto error = turn.main(kGrid[n - 1].left, kGrid[n - 1].top))
            return QStringLiteral("a turn of the hint failed: ") + error->message();
        ++m_counts.hintTurns;
    }
    if (!isOpen(copy.showing))
        return QStringLiteral("the hint «%1» leaves %2").arg(hint, digitsOf(copy.showing));
    if (copy.messages.isEmpty() || copy.countersAtMessages.last() != QString::number(1 + handles.size()))
        return QStringLiteral("the hint's last turn did not announce the open lock");
    if (digitsOf(m_copyFolder->savedBoard()) != digitsOf(copy.showing))
        return QStringLiteral("the copy's file does not hold what it shows");
    return {};
}

// The game started again: a new window and a new register, the counter reads 0, the lock
// shows the opening pattern, and the file keeps the last board until the first turn.
QString SoakTest::newStart()
{
    const QByteArray before = m_folder->boardBytes();
    m_game.reset();
    m_window = std::make_unique<FakeLockWindow>();
    m_game = std::make_unique<Game>(*m_window, m_boxes, m_folder->paths(), &m_random, &m_clock);
    ++m_counts.starts;
    m_counter = 0;
    m_board = openingPattern();
    if (m_window->counter != QLatin1String("0") || m_window->showing != openingPattern())
        return QStringLiteral("a new window does not start at 0 with the opening pattern");
    if (m_folder->boardBytes() != before)
        return QStringLiteral("a new start changed the board file");
    return {};
}

void SoakTest::randomGame()
{
    bool ok = false;
    qint64 operations = qEnvironmentVariableIntValue("LORK_SOAK_OPERATIONS", &ok);
    if (!ok || operations <= 0)
        operations = kDefaultOperations;
    const QByteArray seedText = qgetenv("LORK_SOAK_SEED");
    const quint64 seed = seedText.isEmpty() ? kDefaultSeed : seedText.toULongLong();
    m_chance.seed(seed);
    qInfo("%lld operations, seed %llu (LORK_SOAK_SEED), in %s", operations, seed,
          qPrintable(m_folder->path()));

    QElapsedTimer timer;
    timer.start();
    for (qint64 op = 1; op <= operations; ++op) {
        // Turns mostly, as in a game; a deal every ten operations or so.
        const auto pick = m_chance() % 1000;
        QString problem;
        const char *what;
        if (pick < 850) {
            what = "handle turn";
            problem = handleTurn();
        } else if (pick < 920) {
            what = "random deal";
            problem = randomDealOp();
        } else if (pick < 998) {
            what = "reverse deal";
            problem = reverseDealOp();
        } else {
            what = "new start";
            problem = newStart();
        }
        QVERIFY2(problem.isEmpty(), qPrintable(QStringLiteral("operation %1 (%2, seed %3): %4")
                                                    .arg(op).arg(QLatin1String(what)).arg(seed)
                                                    .arg(problem)));
        // What the fake keeps of the pictures is checked per operation, not kept for ever.
        m_window->shown.clear();
        m_window->messages.clear();
        m_window->countersAtMessages.clear();
        m_window->boardsAtMessages.clear();
    }
    const qint64 ms = timer.elapsed();
    qInfo("%lld operations in %.1f s: %lld turns (%lld beside the handles), %lld random deals, "
          "%lld reverse deals (levels %lld/%lld/%lld) with %lld hint turns, %lld new starts, "
          "%lld wins",
          operations, ms / 1000.0, m_counts.turns, m_counts.offGrid, m_counts.randomDeals,
          m_counts.reverseDeals, m_counts.levels[0], m_counts.levels[1], m_counts.levels[2],
          m_counts.hintTurns, m_counts.starts, m_counts.wins);
    QVERIFY(m_counts.turns > 0 && m_counts.randomDeals > 0 && m_counts.reverseDeals > 0);
}

QTEST_GUILESS_MAIN(SoakTest)
#include "soak_test.moc"
