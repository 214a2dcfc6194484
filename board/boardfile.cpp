// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "boardfile.h"

#include "russianplural.h"
#include "systemfile.h"

#include <QLoggingCategory>
#include <QRandomGenerator>

#include <algorithm>
#include <utility>

namespace lork {

namespace {

// What a save passes over on purpose leaves a trace here for a developer, silent unless
// QT_LOGGING_RULES asks for it ("lork.board=true", or "lork.*=true" for the whole game).
Q_LOGGING_CATEGORY(lcBoard, "lork.board", QtCriticalMsg)

// Removes a file that the game made and no longer needs; one that stays does no harm to
// the board, so the failure is only logged.
void removeLeftover(const QString &path)
{
    if (auto error = removeFile(path))
        qCWarning(lcBoard).noquote() << "a leftover stays:" << path << "cannot be removed:"
                                     << error->reason();
}

// A refused line is quoted back to the player; bytes that would not show are written as
// \xNN so that the message says what is really there.
QString quoted(const QByteArray &line)
{
    QString text;
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f)
            text += QLatin1Char(c);
        else
            text += QStringLiteral("\\x%1").arg(byte, 2, 16, QLatin1Char('0'));
    }
    return QStringLiteral("«%1»").arg(text);
}

constexpr QLatin1String kSuffixCharacters(
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");

// Makes a new file of the save's own pattern beside target, with target's permissions.
std::optional<SystemError> createSavingFile(const QString &target, SystemFile &file, QString &created)
{
    std::optional<SystemError> error;
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name = target + QLatin1String(BoardFile::kSavingInfix);
        for (int k = 0; k < BoardFile::kSavingSuffixLength; ++k)
            name += kSuffixCharacters[QRandomGenerator::global()->bounded(kSuffixCharacters.size())];
        error = SystemFile::createNew(name, target, file);
        if (!error) {
            created = name;
            return std::nullopt;
        }
        if (error->failure != SystemFailure::AlreadyExists)
            return error;
    }
    return error;
}

bool isSavingSuffix(QStringView suffix)
{
    return suffix.size() == BoardFile::kSavingSuffixLength
        && std::all_of(suffix.begin(), suffix.end(), [](QChar c) {
               return c.unicode() < 0x80 && kSuffixCharacters.contains(c);
           });
}

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

// How the file writes a state: standing "1", lying "2".
QByteArray lineOf(HandleState state)
{
    return state == HandleState::Standing ? QByteArrayLiteral("1") : QByteArrayLiteral("2");
}

} // namespace

BoardFile::BoardFile(QString path)
    : m_path(std::move(path))
{
}

std::optional<QString> BoardFile::parse(const QByteArray &head, Board &board)
{
    Board parsed;
    qsizetype pos = 0;
    for (int line = 1; line <= kHandleCount; ++line) {
        if (pos >= head.size()) {
            return line == 1 ? QStringLiteral("файл пуст, а в нём должно быть 16 строк")
                             : QStringLiteral("в файле %1 вместо 16")
                                   .arg(countOf(line - 1, QStringLiteral("строка"),
                                                QStringLiteral("строки"), QStringLiteral("строк")));
        }
        qsizetype end = pos;
        while (end < head.size() && !isLineEnd(head[end]) && end - pos <= kMaxLineLength)
            ++end;
        const QByteArray text = head.mid(pos, end - pos);
        if (text.size() > kMaxLineLength) {
            return QStringLiteral("строка %1 слишком длинная: %2…, а должно быть «1» или «2»")
                .arg(line)
                .arg(quoted(text.left(kMaxLineLength)));
        }
        if (text == lineOf(HandleState::Standing)) {
            parsed[line - 1] = HandleState::Standing;
        } else if (text == lineOf(HandleState::Lying)) {
            parsed[line - 1] = HandleState::Lying;
        } else {
            return QStringLiteral("в строке %1 записано %2, а должно быть «1» или «2»")
                .arg(line)
                .arg(quoted(text));
        }
        // A line ends in CR LF, LF or a lone CR; the last one may have no end at all.
        pos = end;
        if (pos < head.size() && head[pos] == '\r')
            ++pos;
        if (pos < head.size() && head[pos] == '\n')
            ++pos;
    }
    board = std::move(parsed);
    return std::nullopt;
}

std::optional<GameError> BoardFile::read(Board &board) const
{
    const auto fail = [&](const SystemError &error) {
        return GameError{GameError::Kind::BoardUnreadable, m_path,
                         reasonAt(error, m_path, FileUse::Reading)};
    };
    // Another user's link is not followed to read either: the message would quote the
    // start of whatever file of the player's it leads to. Any other trouble with the links
    // (a loop) is the open's to tell.
    QString target;
    if (auto error = resolveLinks(m_path, target); error && error->failure == SystemFailure::LinkOfAnother)
        return GameError{GameError::Kind::BoardUnreadable, target, error->reason()};
    SystemFile file;
    if (auto error = SystemFile::openForReading(m_path, file))
        return fail(*error);
    QByteArray head;
    if (auto error = file.readUpTo(kMaxBytesRead, head))
        return fail(*error);
    file.close();
    if (auto reason = parse(head, board))
        return GameError{GameError::Kind::BoardMalformed, m_path, *reason};
    return std::nullopt;
}

QByteArray BoardFile::encode(const Board &board)
{
    QByteArray bytes;
    bytes.reserve(kHandleCount * 3);
    for (const HandleState state : board) {
        bytes += lineOf(state);
        bytes += "\r\n";
    }
    return bytes;
}

std::optional<GameError> BoardFile::refusalToReplace(QString &target) const
{
    bool oldBoardThere = false;
    return refusalToReplace(target, oldBoardThere);
}

std::optional<GameError> BoardFile::refusalToReplace(QString &target, bool &oldBoardThere) const
{
    oldBoardThere = false;
    const auto fail = [&](const QString &path, const QString &reason) {
        GameError error{GameError::Kind::BoardUnwritable, path, reason};
        // Where no board file was, nothing is left of an old board to speak of.
        if (!oldBoardThere)
            error.outcome = QStringLiteral("Ничего не изменилось.");
        return error;
    };
    // A board file that is a link stays one: the save goes to the file it points to.
    if (auto error = resolveLinks(m_path, target)) {
        if (error->failure == SystemFailure::LinkOfAnother)
            return fail(target, error->reason());
        return fail(m_path, reasonAt(*error, m_path, FileUse::Reading));
    }
    // A refusal here is the file's own or that of a folder on the way; whether its folder
    // takes a new file is known when the new file is made.
    if (auto error = checkReplaceable(target, oldBoardThere))
        return fail(m_path, reasonAt(*error, target, FileUse::Reading));
    if (!oldBoardThere)
        return std::nullopt;
    // Only a board is ever replaced. Whatever else stands there (the player's notes, a
    // board a tool has damaged, a file a link leads to) stays as it is: a deal and the
    // first turn after a start save without reading, and would otherwise write over it.
    SystemFile file;
    QByteArray head;
    if (auto error = SystemFile::openForReading(target, file))
        return fail(m_path, reasonAt(*error, target, FileUse::Reading));
    if (auto error = file.readUpTo(kMaxBytesRead, head))
        return fail(m_path, error->reason());
    file.close();
    Board board;
    if (auto reason = parse(head, board))
        return GameError{GameError::Kind::NotABoard, target, *reason};
    return std::nullopt;
}

std::optional<GameError> BoardFile::write(const Board &board) const
{
    QString target;
    bool oldBoardThere = false;
    if (auto error = refusalToReplace(target, oldBoardThere))
        return error;
    const auto fail = [&](const QString &reason) {
        GameError error{GameError::Kind::BoardUnwritable, m_path, reason};
        if (!oldBoardThere)
            error.outcome = QStringLiteral("Ничего не изменилось.");
        return error;
    };

    // The new board goes into a file of its own beside the old one, and replaces it by a
    // rename only once every byte is known to be on disk. This is written by hand on
    // purpose: QSaveFile looks like the same thing in fewer lines, and fails the board twice.
    // - In Qt 6.4 its commit() reports success on a full disk when the bytes were still in
    //   its write buffer: the write fails with ENOSPC, and an empty file is renamed over the
    //   board (boardfile_disk_test shows it on a full tmpfs).
    // - In every version commit() ignores a failed fsync, so a board that never reached the
    //   disk would be reported as saved.
    // Every step keeps the system's own error code.
    SystemFile file;
    QString saving;
    if (auto error = createSavingFile(target, file, saving))
        return fail(reasonAt(*error, target, FileUse::Writing));
    const auto abandon = [&](const SystemError &error) {
        file.close();
        removeLeftover(saving);
        return fail(error.reason());
    };
    if (auto error = file.writeAll(encode(board)))
        return abandon(*error);
    if (auto error = file.flushToDisk())
        return abandon(*error);
    if (auto error = file.close())
        return abandon(*error);
    if (auto error = replaceFile(saving, target))
        return abandon(*error);
    // Makes the rename itself last through a power cut. By then the new board is in place,
    // so a failure here has nothing left to undo and is not reported to the player.
    if (auto error = syncFolderOf(target))
        qCWarning(lcBoard).noquote() << "the folder of" << target << "was not synced after the save:"
                                     << error->reason();
    return std::nullopt;
}

void BoardFile::removeLeftovers() const
{
    // Only regular files of exactly the save's own pattern and no larger than a board, so
    // that no file of the player's, and nothing a link points to, is ever touched. A
    // leftover that cannot be removed does no harm, so failures are only logged.
    QString target;
    if (resolveLinks(m_path, target))
        return;
    const QString prefix = fileNameOf(target) + QLatin1String(kSavingInfix);
    for (const FolderEntry &entry : entriesBeside(target, prefix)) {
        if (entry.regularFile && entry.size <= kHandleCount * 3
            && isSavingSuffix(QStringView(entry.name).mid(prefix.size())))
            removeLeftover(entry.path);
    }
}

} // namespace lork
