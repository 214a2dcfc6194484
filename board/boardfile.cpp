#include "boardfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <utility>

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

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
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
        if (text != "1" && text != "2") {
            return QStringLiteral("в строке %1 записано %2, а должно быть «1» или «2»")
                .arg(line)
                .arg(quoted(text));
        }
        parsed[line - 1] = QString::fromLatin1(text);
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
        const QString folder = QFileInfo(m_path).absolutePath();
        const QString reason = QFileInfo::exists(folder)
            ? describeSystemError(file.errorString())
            : QStringLiteral("нет папки «%1»").arg(QFileInfo(m_path).path());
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
    for (const QString &state : board) {
        bytes += state.toLatin1();
        bytes += "\r\n";
    }
    return bytes;
}

std::optional<GameError> BoardFile::write(const Board &board) const
{
    const auto fail = [&](const QString &reason) {
        return GameError{GameError::Kind::BoardUnwritable, m_path, reason};
    };
    const QByteArray bytes = encode(board);
    // QSaveFile writes beside the old file and renames over it only after a successful
    // flush and sync, so a full disk or a crash never leaves half a board behind.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (!QFileInfo::exists(QFileInfo(m_path).absolutePath()))
            return fail(QStringLiteral("нет папки «%1»").arg(QFileInfo(m_path).path()));
        return fail(describeSystemError(file.errorString()));
    }
    if (file.write(bytes) != bytes.size()) {
        const QString reason = describeSystemError(file.errorString());
        file.cancelWriting();
        return fail(reason);
    }
    if (!file.commit())
        return fail(describeSystemError(file.errorString()));
    return std::nullopt;
}

} // namespace lork
