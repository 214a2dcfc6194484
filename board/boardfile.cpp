// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "boardfile.h"

#include "russianplural.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lork {

namespace {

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

constexpr mode_t kNewFileMode = 0644;

constexpr QLatin1String kSuffixCharacters(
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");

// Opens a new file of the save's own pattern beside path; -1 with errno set on failure.
int createSavingFile(const QString &path, QString &created)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name = path + QLatin1String(BoardFile::kSavingInfix);
        for (int k = 0; k < BoardFile::kSavingSuffixLength; ++k)
            name += kSuffixCharacters[QRandomGenerator::global()->bounded(kSuffixCharacters.size())];
        const int handle = ::open(QFile::encodeName(name).constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (handle >= 0 || errno != EEXIST) {
            created = name;
            return handle;
        }
    }
    return -1;
}

// Removes what killed saves left beside the board file: regular files of exactly the
// save's own pattern and no larger than a board, so that no file of the player's, and
// nothing a link points to, is ever touched. A leftover that cannot be removed does no
// harm, so failures are ignored.
void removeSavingLeftovers(const QFileInfo &board)
{
    const QRegularExpression pattern(
        QStringLiteral("\\A%1%2[A-Za-z0-9]{%3}\\z")
            .arg(QRegularExpression::escape(board.fileName()),
                 QRegularExpression::escape(QLatin1String(BoardFile::kSavingInfix)))
            .arg(BoardFile::kSavingSuffixLength));
    const QDir folder = board.absoluteDir();
    const QStringList candidates = folder.entryList(
        {board.fileName() + QLatin1String(BoardFile::kSavingInfix) + u'*'},
        QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString &name : candidates) {
        if (!pattern.match(name).hasMatch())
            continue;
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        struct stat info;
        if (::lstat(path.constData(), &info) == 0 && S_ISREG(info.st_mode)
            && info.st_size <= kHandleCount * 3)
            ::unlink(path.constData());
    }
}

bool writeAll(int handle, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(handle, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written == 0)
            errno = EIO;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

// Makes the rename itself last through a power cut. By then the new board is in place,
// so a failure here has nothing left to undo and is not reported.
void syncFolder(const QString &folder)
{
    const int handle = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle >= 0) {
        ::fsync(handle);
        ::close(handle);
    }
}

QString missingFolder(const QFileInfo &file)
{
    return QStringLiteral("нет папки «%1»").arg(file.path());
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
    const auto fail = [&](int errorNumber) {
        const QFileInfo info(m_path);
        const QString reason = errorNumber == ENOENT && !QFileInfo::exists(info.absolutePath())
            ? missingFolder(info)
            : describeSystemError(errorNumber);
        return GameError{GameError::Kind::BoardUnreadable, m_path, reason};
    };
    // Read through the system's own calls, so that a failure keeps its error number.
    const int handle = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC);
    if (handle < 0)
        return fail(errno);
    QByteArray head(kMaxBytesRead, '\0');
    qsizetype got = 0;
    while (got < kMaxBytesRead) {
        const ssize_t part = ::read(handle, head.data() + got, size_t(kMaxBytesRead - got));
        if (part < 0 && errno == EINTR)
            continue;
        if (part < 0) {
            const int errorNumber = errno;
            ::close(handle);
            return fail(errorNumber);
        }
        if (part == 0)
            break;
        got += part;
    }
    ::close(handle);
    head.truncate(got);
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

std::optional<GameError> BoardFile::write(const Board &board) const
{
    const auto fail = [&](const QString &reason) {
        return GameError{GameError::Kind::BoardUnwritable, m_path, reason};
    };
    const QFileInfo target(m_path);
    if (!QFileInfo::exists(target.absolutePath()))
        return fail(missingFolder(target));
    removeSavingLeftovers(target);

    // The new board goes into a file of its own beside the old one, and replaces it by a
    // rename only once every byte is known to be on disk. This is written by hand on
    // purpose: QSaveFile looks like the same thing in fewer lines, and fails the board twice.
    // - In Qt 6.4 its commit() reports success on a full disk when the bytes were still in
    //   its write buffer: the write fails with ENOSPC, and an empty file is renamed over the
    //   board (boardfile_disk_test shows it on a full tmpfs).
    // - In every version commit() ignores a failed fsync, so a board that never reached the
    //   disk would be reported as saved.
    // The steps are the system's own calls, so that every failure keeps its error number.
    QString savingPath;
    const int handle = createSavingFile(m_path, savingPath);
    if (handle < 0)
        return fail(describeSystemError(errno));
    const QByteArray saving = QFile::encodeName(savingPath);
    const auto abandon = [&](int errorNumber) {
        ::unlink(saving.constData());
        return fail(describeSystemError(errorNumber));
    };
    if (!writeAll(handle, encode(board)) || ::fsync(handle) != 0) {
        const int errorNumber = errno;
        ::close(handle);
        return abandon(errorNumber);
    }
    // The board keeps the permissions it had; a new one is readable by all. Failing to set
    // them does not harm the board, so that failure is not reported.
    struct stat old;
    const QByteArray native = QFile::encodeName(m_path);
    ::fchmod(handle, ::stat(native.constData(), &old) == 0 ? old.st_mode & 0777 : kNewFileMode);
    if (::close(handle) != 0)
        return abandon(errno);
    if (::rename(saving.constData(), native.constData()) != 0)
        return abandon(errno);
    syncFolder(target.absolutePath());
    return std::nullopt;
}

} // namespace lork
