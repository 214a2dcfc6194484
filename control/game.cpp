// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "game.h"

#include "announcement.h"
#include "boardfile.h"
#include "handleboard.h"
#include "handlepictures.h"
#include "handleturn.h"
#include "solutionhint.h"
#include "systemfile.h"

#include <utility>

namespace lork {

Game::Game(LockWindow &window, DifficultyBoxes &boxes, GamePaths paths, RandomSource *random,
           const Clock *clock)
    : m_window(window)
    , m_boxes(boxes)
    , m_paths(std::move(paths))
    , m_random(random ? *random : m_ownRandom)
    , m_clock(clock ? *clock : m_ownClock)
{
    // Messages name files with their whole folder, also after the folder is deleted.
    rememberWorkingFolder();
}

Game::~Game() = default;

Form2 &Game::form2()
{
    if (!m_form2)
        m_form2 = std::make_unique<Form2>();
    return *m_form2;
}

std::optional<GameError> Game::claimFolder()
{
    // The save goes where the board file's links lead, and the claim must hold that folder:
    // looked at again before every turn and deal, since a link may be changed between two.
    // Where the links lead nowhere (a loop), the claim is the folder's own, and the save
    // then says what is wrong with the board file.
    QString target;
    const bool linked = !resolveLinks(m_paths.boardFile, target) && target != m_paths.boardFile;
    const QString board = linked ? target : m_paths.boardFile;
    const QString path = linked ? target + QLatin1String(".lock") : m_paths.folderClaim;
    if (m_claim && m_claim->isHeld() && m_claim->path() == path)
        return std::nullopt;
    if (linked) {
        // A claim is made beside the file a link leads to only where that file could be
        // saved over, and is the player's own: never beside a file of the system's or of
        // another user's.
        QString ignored;
        if (auto refusal = BoardFile(m_paths.boardFile).refusalToReplace(ignored))
            return refusal;
        if (auto error = checkOwnFile(target))
            return GameError{GameError::Kind::FolderUnclaimable, path,
                             QStringLiteral("«%1» — %2").arg(displayPath(target), error->reason())};
    }
    auto claim = std::make_unique<FolderClaim>(path);
    switch (claim->claim()) {
    case FolderClaim::Result::Held:
        // A claim held before on another target is given up only now that this one holds.
        m_claim = std::move(claim);
        // No other copy has saved here since the claim was taken, so whatever a killed
        // save left can only be older: it goes now, once, and no save needs to look again.
        // Only beside the file this claim covers: a leftover elsewhere may be another
        // window's save in the making.
        BoardFile(board).removeLeftovers();
        break;
    case FolderClaim::Result::HeldElsewhere:
        return GameError{GameError::Kind::FolderInUse, folderOf(path), QString()};
    case FolderClaim::Result::HeldByAnotherComputer:
        return GameError{GameError::Kind::FolderClaimedElsewhere, path, claim->otherComputer()};
    case FolderClaim::Result::Unclaimable:
        // Without a claim a second window could save between this one's read and write,
        // so nothing is saved at all.
        if (const QString why = claim->whyFolderUnwritable(); !why.isEmpty())
            return GameError{GameError::Kind::FolderUnwritable, folderOf(path), why};
        return GameError{GameError::Kind::FolderUnclaimable, path, claim->failure()};
    }
    return std::nullopt;
}

std::optional<GameError> Game::claimStillHeld()
{
    // The claim holds only while its file is still there: once it is removed (by hand, by
    // a cleaner), another window may have claimed the folder and saved since, and a save
    // here would go over its board. The claim is given up, and the next turn or deal
    // claims the folder anew, or meets the other window's claim.
    if (!m_claim || m_claim->isStillHeld())
        return std::nullopt;
    const QString lost = m_claim->path();
    m_claim.reset();
    return GameError{GameError::Kind::FolderClaimLost, lost, QString()};
}

HandleTurn Game::handleTurn()
{
    return HandleTurn(m_window, m_paths, [this] { return claimStillHeld(); });
}

std::optional<GameError> Game::turnHandle(double x, double y)
{
    if (auto error = claimFolder())
        return error;
    return handleTurn().main(x, y);
}

std::optional<GameError> Game::randomDeal()
{
    if (auto error = claimFolder())
        return error;
    m_random.reseed(m_clock.secondsSinceMidnight());

    HandlePictures pictures;
    if (auto error = pictures.load(m_paths))
        return error;

    Board board;
    for (HandleState &state : board) {
        // The digit goes through the register and is read back from it as text;
        // "5" and above lie, below stand, so either state comes with equal chance.
        form2().setNumerok(QString::number(drawDigit(m_random)));
        state = form2().numerok() >= QLatin1String("5") ? HandleState::Lying
                                                          : HandleState::Standing;
    }

    if (auto error = claimStillHeld())
        return error;
    if (auto error = BoardFile(m_paths.boardFile).write(board))
        return error;

    m_window.setCounterText(QStringLiteral("1"));
    for (int n = 1; n <= kHandleCount; ++n)
        m_window.showState(n, board[n - 1], pictures.forState(board[n - 1]));
    m_window.announce(dealAnnouncement(Deal::Random, board, m_window.counterText()));
    return std::nullopt;
}

namespace {

// What a reverse deal that stopped at a failed turn leaves: the turns before it are made
// and saved, so the lock shows what the file holds, unless the file itself is the trouble.
QString stoppedDeal(const GameError &error, int made, int turns)
{
    const QString stopped =
        QStringLiteral("«Обратное» остановлено после %1 из %2 ходов").arg(made).arg(turns);
    switch (error.kind) {
    case GameError::Kind::BoardUnreadable:
    case GameError::Kind::BoardMalformed:
    case GameError::Kind::NotABoard:
        return stopped + u'.';
    default:
        return stopped + QStringLiteral(": замок показывает доску, которая записана в файле.");
    }
}

} // namespace

std::optional<GameError> Game::reverseDeal()
{
    if (auto error = claimFolder())
        return error;
    m_random.reseed(m_clock.secondsSinceMidnight());

    // Everything the turns need comes first: both pictures, and the save of the open lock,
    // which is also the proof that the board file can be written. Until then nothing on
    // screen, in the file or in the move record has changed.
    HandlePictures pictures;
    if (auto error = pictures.load(m_paths))
        return error;
    if (auto error = claimStillHeld())
        return error;
    if (auto error = BoardFile(m_paths.boardFile).write(uniformBoard(HandleState::Standing)))
        return error;

    m_window.setCounterText(QStringLiteral("1"));
    for (int n = 1; n <= kHandleCount; ++n)
        m_window.showState(n, HandleState::Standing, pictures.forState(HandleState::Standing));

    // Turns name handles 1 to 9 only, with a drawn 0 taken as 1.
    Form2 &record = form2();
    for (int slot = 1; slot <= Form2::kSlotCount; ++slot) {
        const int digit = drawDigit(m_random);
        record.setCif(slot, QString::number(digit == 0 ? 1 : digit));
    }

    // Each recorded turn is made as a click makes it, from the board in the file, and
    // says nothing of itself; the deal says once the board its last turn left. A turn that
    // opens the lock brings up the win box, and a screen reader hears the lock first: the
    // deal's own sentence when the last turn opened it (the deal then has nothing more to
    // say), the lock and the counter as they are when a turn on the way did.
    Board dealt = uniformBoard(HandleState::Standing);
    HandleTurn turn = handleTurn();
    const int turns = slotsForLevel(record.che());
    int made = 0;
    bool dealSaid = false;
    m_madeSlots = Form2::kSlotCount;
    for (int slot = 1; slot <= turns; ++slot) {
        const int handle = record.cif(slot).toInt();
        if (handle < 1 || handle > kHandleCount)
            continue;
        const bool last = slot == turns;
        const HandleTurn::OpenSentence whenOpen = [&dealSaid, last](const Board &board,
                                                                    const QString &counter) {
            if (!last)
                return turnAnnouncement(0, board, counter);
            dealSaid = true;
            return dealAnnouncement(Deal::Reverse, board, QStringLiteral("1"));
        };
        // Positions travel as single precision; the turn rounds them to whole twips.
        const QPointF place = m_window.handlePosition(handle);
        if (auto error = turn.unsaid(static_cast<float>(place.x()), static_cast<float>(place.y()),
                                     dealt, whenOpen)) {
            m_madeSlots = slot - 1;
            error->outcome = stoppedDeal(*error, made, turns);
            return error;
        }
        ++made;
    }

    m_window.setCounterText(QStringLiteral("1"));
    if (!dealSaid)
        m_window.announce(dealAnnouncement(Deal::Reverse, dealt, m_window.counterText()));
    return std::nullopt;
}

void Game::showHint()
{
    m_window.showMessage(solutionHint(form2(), m_madeSlots));
}

void Game::chooseDifficulty(int level)
{
    switch (level) {
    case 1:
        m_boxes.clearBox(2);
        m_boxes.clearBox(3);
        break;
    case 2:
        m_boxes.clearBox(1);
        m_boxes.clearBox(3);
        break;
    case 3:
        m_boxes.clearBox(2);
        m_boxes.clearBox(1);
        break;
    }
    form2().setChe(QString::number(level));
}

} // namespace lork
