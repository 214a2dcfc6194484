// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Times single handle turns and level-3 reverse deals on the real game window, each run on
// its own, with the board saved to a folder on the disk, and prints median and percentiles.
#include "benchfolder.h"
#include "benchwindow.h"
#include "samples.h"

#include "boardfile.h"
#include "form1.h"
#include "form2.h"
#include "game.h"
#include "handleboard.h"
#include "handlepictures.h"
#include "handleturn.h"
#include "randomness.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <cstdlib>
#include <random>

#include <fcntl.h>
#include <unistd.h>

using namespace lork;

namespace {

QTextStream out(stdout);

// Each deal gets a seed of its own, so that a run covers many different deals and the
// next run repeats them.
class SteppingClock : public Clock
{
public:
    float secondsSinceMidnight() const override
    {
        m_seconds += 0.37f;
        return m_seconds;
    }

private:
    mutable float m_seconds = 3600;
};

// How much longer than the plain synced save a whole turn may take, medians compared.
constexpr double kTurnOverPlainSave = 1.2;

// A figure of the runs that must not exceed a limit: share 0.5 is the median.
struct Target {
    double share;
    double nanos;
    QString text;
};

void printHeader()
{
    out << qSetFieldWidth(34) << Qt::left << "what" << qSetFieldWidth(7) << Qt::right << "runs"
        << qSetFieldWidth(10) << "median" << "p90" << "p99" << "max" << "mean"
        << qSetFieldWidth(0) << "   (ms)  target\n";
}

// Prints one row; returns false when a target is given and missed.
bool printRow(const QString &what, const Samples &samples, const QList<Target> &targets = {})
{
    out << qSetFieldWidth(34) << Qt::left << what << qSetFieldWidth(7) << Qt::right
        << samples.count() << qSetFieldWidth(10) << millis(samples.median())
        << millis(samples.percentile(0.9)) << millis(samples.percentile(0.99))
        << millis(samples.maximum()) << millis(samples.mean()) << qSetFieldWidth(0);
    bool met = true;
    for (const Target &target : targets) {
        const bool ok = samples.percentile(target.share) <= target.nanos;
        met = met && ok;
        out << "   " << target.text << (ok ? " met" : " MISSED");
    }
    out << '\n';
    out.flush();
    return met;
}

[[noreturn]] void fail(const QString &text)
{
    out << "error: " << text << '\n';
    out.flush();
    std::exit(1);
}

void check(const std::optional<GameError> &error)
{
    if (error)
        fail(error->message());
}

// What the disk itself asks for a save that survives a power cut, with no Qt around it:
// a new file written and synced, renamed over the old one, and the folder synced. The
// game's save does the same and a little more.
void plainSyncedSave(const QByteArray &folder, const QByteArray &bytes)
{
    const QByteArray target = folder + "/plain.dat";
    const QByteArray temp = target + ".new";
    const int file = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0 || ::write(file, bytes.constData(), size_t(bytes.size())) != bytes.size()
        || ::fsync(file) != 0 || ::close(file) != 0
        || ::rename(temp.constData(), target.constData()) != 0)
        fail(QStringLiteral("the plain save in %1 failed").arg(QString::fromLocal8Bit(folder)));
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || ::fsync(dir) != 0 || ::close(dir) != 0)
        fail(QStringLiteral("the folder sync of %1 failed").arg(QString::fromLocal8Bit(folder)));
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Times handle turns and reverse deals."));
    parser.addHelpOption();
    const QCommandLineOption folderOption(
        QStringLiteral("folder"),
        QStringLiteral("Folder on the disk to play in (not tmpfs). Default: the current one."),
        QStringLiteral("path"), QDir::currentPath());
    const QCommandLineOption picturesOption(
        QStringLiteral("pictures"), QStringLiteral("Folder with kol1.bmp and kol2.bmp."),
        QStringLiteral("path"), QStringLiteral(LORK_PICTURES_DIR));
    const QCommandLineOption turnsOption(QStringLiteral("turns"),
                                         QStringLiteral("Handle turns to time."),
                                         QStringLiteral("count"), QStringLiteral("2000"));
    const QCommandLineOption dealsOption(QStringLiteral("deals"),
                                         QStringLiteral("Reverse deals to time."),
                                         QStringLiteral("count"), QStringLiteral("500"));
    parser.addOptions({folderOption, picturesOption, turnsOption, dealsOption});
    parser.process(app);
    const int turns = parser.value(turnsOption).toInt();
    const int deals = parser.value(dealsOption).toInt();
    if (turns < 1 || deals < 1)
        fail(QStringLiteral("--turns and --deals take a positive count"));

    BenchFolder folder(parser.value(folderOption), parser.value(picturesOption));
    if (!folder.error().isEmpty())
        fail(folder.error());
    if (folder.inMemory())
        fail(QStringLiteral("%1 is in memory (%2): the board would never reach a disk")
                 .arg(folder.path(), folder.fileSystem()));
    const GamePaths paths = folder.paths();

    Form1 form(paths);
    form.show();
    app.processEvents();
    BenchWindow window(form);

    out << "Qt " << qVersion() << ", platform " << QGuiApplication::platformName() << '\n'
        << "folder " << folder.path() << " (" << folder.fileSystem() << ")\n\n";
    printHeader();
    bool met = true;

    // Handle turns on random handles, the window repainted between them as the game's
    // event loop would. The first turns are not timed: they start from the opening
    // pattern without reading the file, and they warm the caches. After each turn, and
    // outside its time, the plain save shows what the disk asked at that same moment:
    // other programs' writes come and go, and they slow every sync alike.
    std::mt19937 pick(2024);
    std::uniform_int_distribution<int> anyHandle(1, kHandleCount);
    const QByteArray plainFolder = QFile::encodeName(folder.path() + QStringLiteral("/pict"));
    const QByteArray plainBytes = BoardFile::encode(openingPattern());
    Samples besideTimes;
    const auto turnOne = [&](Samples *time, Samples *repaint) {
        const QPointF place = form.handlePosition(anyHandle(pick));
        QElapsedTimer timer;
        timer.start();
        const auto error = HandleTurn(window, paths).main(place.x(), place.y());
        const qint64 turned = timer.nsecsElapsed();
        check(error);
        timer.restart();
        app.processEvents();
        const qint64 painted = timer.nsecsElapsed();
        timer.restart();
        plainSyncedSave(plainFolder, plainBytes);
        const qint64 plain = timer.nsecsElapsed();
        if (time) {
            time->add(turned);
            repaint->add(painted);
            besideTimes.add(plain);
        }
    };
    constexpr int kWarmUp = 50;
    for (int k = 0; k < kWarmUp; ++k)
        turnOne(nullptr, nullptr);
    Samples turnTimes;
    Samples repaintTimes;
    for (int k = 0; k < turns; ++k)
        turnOne(&turnTimes, &repaintTimes);
    if (form.counterText() != QString::number(kWarmUp + turns)) {
        fail(QStringLiteral("the counter reads %1 after %2 turns")
                 .arg(form.counterText())
                 .arg(kWarmUp + turns));
    }
    met &= printRow(QStringLiteral("handle turn"), turnTimes,
                    {{0.5, 1.5e6, QStringLiteral("median <= 1.5")},
                     {0.99, 4e6, QStringLiteral("p99 <= 4")}});
    printRow(QStringLiteral("  repaint after it (not a target)"), repaintTimes);
    printRow(QStringLiteral("  plain POSIX save after it"), besideTimes);
    // The disk sets the pace of a turn: what the game adds to the save the disk asks for
    // is its own cost, and should stay small beside it.
    const double overPlain = double(turnTimes.median()) / double(besideTimes.median());
    const bool ratioMet = overPlain <= kTurnOverPlainSave;
    met &= ratioMet;
    out << qSetFieldWidth(34) << Qt::left << "  turn / plain save (medians)" << qSetFieldWidth(0)
        << Qt::right << QString::number(overPlain, 'f', 3) << "   ratio <= "
        << QString::number(kTurnOverPlainSave, 'f', 2) << (ratioMet ? " met" : " MISSED") << '\n';
    const int turnWins = window.messages();

    // Level-3 reverse deals: ten recorded turns each, so every turn reads the file.
    SeededRandom random;
    SteppingClock clock;
    Game game(window, form, paths, &random, &clock);
    game.form2().setChe(QStringLiteral("3"));
    Samples dealTimes;
    for (int k = -5; k < deals; ++k) {
        QElapsedTimer timer;
        timer.start();
        const auto error = game.reverseDeal();
        const qint64 dealt = timer.nsecsElapsed();
        check(error);
        app.processEvents();
        if (k >= 0)
            dealTimes.add(dealt);
    }
    met &= printRow(QStringLiteral("reverse deal, level 3"), dealTimes,
                    {{0.5, 15e6, QStringLiteral("median <= 15")}});
    const int dealWins = window.messages() - turnWins;

    // Where a turn's time goes: each of its steps on its own, as often as the turns ran.
    Board board = uniformBoard(HandleState::Standing);
    check(BoardFile(paths.boardFile).write(board));
    Samples readTimes;
    Samples pictureTimes;
    Samples writeTimes;
    Samples showTimes;
    Samples plainTimes;
    HandlePictures pictures;
    check(pictures.load(paths));
    for (int k = 0; k < turns; ++k) {
        QElapsedTimer timer;
        timer.start();
        check(BoardFile(paths.boardFile).read(board));
        readTimes.add(timer.nsecsElapsed());

        timer.restart();
        HandlePictures loaded;
        check(loaded.load(paths));
        pictureTimes.add(timer.nsecsElapsed());

        board[k % kHandleCount] = flipped(board[k % kHandleCount]);
        timer.restart();
        check(BoardFile(paths.boardFile).write(board));
        writeTimes.add(timer.nsecsElapsed());

        timer.restart();
        plainSyncedSave(plainFolder, BoardFile::encode(board));
        plainTimes.add(timer.nsecsElapsed());

        const HandleState state = (k % 2) ? HandleState::Standing : HandleState::Lying;
        timer.restart();
        for (int n = 1; n <= kHandleCount; ++n)
            form.showState(n, state, pictures.forState(state));
        showTimes.add(timer.nsecsElapsed());
        app.processEvents();
    }
    out << '\n';
    printRow(QStringLiteral("  board file read"), readTimes);
    printRow(QStringLiteral("  both pictures loaded"), pictureTimes);
    printRow(QStringLiteral("  board file saved (synced)"), writeTimes);
    printRow(QStringLiteral("  plain POSIX save beside it"), plainTimes);
    printRow(QStringLiteral("  sixteen pictures set"), showTimes);

    out << "\nwin messages (counted, not shown): " << turnWins << " in the turns, " << dealWins
        << " in the deals\n"
        << (met ? "all targets met" : "some targets MISSED") << '\n';
    return 0;
}
