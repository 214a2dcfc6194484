#include "boardfile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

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

constexpr QFileDevice::Permissions kNewFilePermissions = QFileDevice::ReadOwner
    | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

bool syncToDisk(int handle)
{
#ifdef Q_OS_UNIX
    return ::fsync(handle) == 0;
#else
    Q_UNUSED(handle);
    return true;
#endif
}

// Makes the rename itself last through a power cut. By then the new board is in place,
// so a failure here has nothing left to undo and is not reported.
void syncFolder(const QString &folder)
{
#ifdef Q_OS_UNIX
    const int handle = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (handle >= 0) {
        ::fsync(handle);
        ::close(handle);
    }
#else
    Q_UNUSED(folder);
#endif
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
                             : QStringLiteral("в файле %1 строк вместо 16").arg(line - 1);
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
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        const QFileInfo info(m_path);
        const QString reason = QFileInfo::exists(info.absolutePath())
            ? describeSystemError(file.errorString())
            : missingFolder(info);
        return GameError{GameError::Kind::BoardUnreadable, m_path, reason};
    }
    const QByteArray head = file.read(kMaxBytesRead);
    if (file.error() != QFileDevice::NoError) {
        return GameError{GameError::Kind::BoardUnreadable, m_path,
                         describeSystemError(file.errorString())};
    }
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

    // The new board goes into a file of its own beside the old one, and replaces it by a
    // rename only once every byte is known to be on disk. This is written by hand on
    // purpose: QSaveFile looks like the same thing in fewer lines, and fails the board twice.
    // - In Qt 6.4 its commit() reports success on a full disk when the bytes were still in
    //   its write buffer: the write fails with ENOSPC, and an empty file is renamed over the
    //   board (boardfile_disk_test shows it on a full tmpfs).
    // - In every version commit() ignores a failed fsync, so a board that never reached the
    //   disk would be reported as saved.
    QTemporaryFile temp(m_path + QStringLiteral(".XXXXXX"));
    if (!temp.open())
        return fail(describeSystemError(temp.errorString()));
    const QByteArray bytes = encode(board);
    if (temp.write(bytes) != bytes.size() || !temp.flush())
        return fail(describeSystemError(temp.errorString()));
    if (!syncToDisk(temp.handle()))
        return fail(describeSystemError(QString::fromLocal8Bit(std::strerror(errno))));
    temp.setPermissions(target.exists() ? target.permissions() : kNewFilePermissions);
    temp.close();

    std::error_code error;
    std::filesystem::rename(QFile::encodeName(temp.fileName()).toStdString(),
                            QFile::encodeName(m_path).toStdString(), error);
    if (error)
        return fail(describeSystemError(QString::fromStdString(error.message())));
    temp.setAutoRemove(false);
    syncFolder(target.absolutePath());
    return std::nullopt;
}

} // namespace lork
