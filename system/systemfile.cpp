// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What is the same on every system: the words for the system's failures, the way a message
// shows what came from outside, and the loops that read and write a whole file. Each
// system's own file says which of the failures its codes stand for, and does each single
// read and write.
#include "systemfile_p.h"

#include <algorithm>
#include <utility>

namespace lork {

namespace {

const char *wordsFor(SystemFailure failure)
{
    switch (failure) {
    case SystemFailure::NotFound: return "такого файла или папки нет";
    case SystemFailure::AlreadyExists: return "такой файл уже есть";
    case SystemFailure::AccessDenied: return "нет прав доступа";
    case SystemFailure::NotPermitted: return "действие запрещено";
    case SystemFailure::ReadOnlyDisk: return "файловая система доступна только для чтения";
    case SystemFailure::DiskFull: return "на диске нет места";
    case SystemFailure::QuotaExceeded: return "превышена дисковая квота";
    case SystemFailure::IsAFolder: return "это папка, а не файл";
    case SystemFailure::NotAFolder: return "часть пути не является папкой";
    case SystemFailure::IsAPipe: return "это канал (FIFO), а не обычный файл";
    case SystemFailure::IsADevice: return "это устройство, а не обычный файл";
    case SystemFailure::IsASocket: return "это сокет, а не обычный файл";
    case SystemFailure::NotARegularFile: return "это не обычный файл";
    case SystemFailure::IsALink: return "это символическая ссылка, а не обычный файл";
    case SystemFailure::HasOtherNames:
        return "у файла есть и другие имена (жёсткие ссылки), а игра в такой файл не пишет";
    case SystemFailure::LinkOfAnother:
        return "это символическая ссылка пользователя «%1», а игра идёт только по ссылкам, "
               "которые сделали вы сами";
    case SystemFailure::FileOfAnother:
        return "это файл пользователя «%1», а игра не кладёт своих файлов рядом с чужими";
    case SystemFailure::GroupNotKept:
        return "файл доступен группе «%1», а вы в неё не входите: у нового файла не было бы "
               "этой группы, и её участники потеряли бы к нему доступ";
    case SystemFailure::OwnerNotKept:
        return "файл принадлежит пользователю «%1», а новый файл не удаётся оставить за ним, "
               "и он потерял бы к нему доступ";
    case SystemFailure::TooManyLinks: return "слишком много символических ссылок подряд";
    case SystemFailure::InputOutput: return "ошибка ввода-вывода";
    case SystemFailure::NameTooLong: return "слишком длинное имя файла";
    case SystemFailure::Busy: return "файл занят другой программой";
    case SystemFailure::Unknown: return "неизвестная ошибка";
    case SystemFailure::Other: break;
    }
    return nullptr;
}

} // namespace

QString SystemError::reason() const
{
    // The system's words are in the language of the player's locale, so they are only
    // shown, never matched.
    const char *words = wordsFor(failure);
    if (!words)
        return QStringLiteral("системная ошибка (%1)").arg(systemText);
    QString text = QString::fromUtf8(words);
    if (failure == SystemFailure::GroupNotKept || failure == SystemFailure::OwnerNotKept
        || failure == SystemFailure::LinkOfAnother || failure == SystemFailure::FileOfAnother)
        text = text.arg(subject);
    if (systemText.isEmpty())
        return text;
    return QStringLiteral("%1 (%2)").arg(text, systemText);
}

QString describeSystemError(int code)
{
    return systemError(code).reason();
}

QString reasonAt(const SystemError &error, const QString &path, FileUse use)
{
    const QString folder = folderOf(path);
    if (error.failure == SystemFailure::NotFound && !isFolder(folder))
        return QStringLiteral("нет папки «%1»").arg(displayPath(folder));
    // The system says no more than "no rights" whether the file or a folder refused, and
    // a player who is told the file lacks rights looks at the wrong place.
    if (error.failure != SystemFailure::AccessDenied && error.failure != SystemFailure::NotPermitted)
        return error.reason();
    const auto withSystemText = [&](const QString &words) {
        return error.systemText.isEmpty() ? words
                                          : QStringLiteral("%1 (%2)").arg(words, error.systemText);
    };
    if (const QString barring = folderBarring(path); !barring.isEmpty())
        return withSystemText(QStringLiteral("нет прав доступа к папке «%1»").arg(displayPath(barring)));
    if (use == FileUse::Writing && !mayWriteInFolder(folder))
        return withSystemText(QStringLiteral("нет прав на запись в папку «%1»").arg(displayPath(folder)));
    return error.reason();
}

namespace {

// Whether a character shows as itself in a message box: not a control, format (among them
// the bidirectional controls and invisible tags) or line or paragraph separator, and no
// surrogate left without its pair.
bool showsAsItself(char32_t code)
{
    switch (QChar::category(code)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return false;
    default:
        break;
    }
    // The embeddings, overrides and isolates, whatever the Unicode tables at hand call them.
    switch (QChar::direction(code)) {
    case QChar::DirLRE:
    case QChar::DirLRO:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirPDF:
    case QChar::DirLRI:
    case QChar::DirRLI:
    case QChar::DirFSI:
    case QChar::DirPDI:
        return false;
    default:
        return true;
    }
}

} // namespace

QString displayText(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (qsizetype k = 0; k < text.size();) {
        char32_t code = text[k].unicode();
        qsizetype length = 1;
        if (text[k].isHighSurrogate() && k + 1 < text.size() && text[k + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text[k], text[k + 1]);
            length = 2;
        }
        if (showsAsItself(code)) {
            shown += QStringView(text).mid(k, length);
        } else {
            shown += QStringLiteral("\\x{%1}")
                         .arg(QString::number(uint(code), 16).toUpper().rightJustified(4, u'0'));
        }
        k += length;
    }
    return shown;
}

// Owning the handle is the same on every system; only close() is the system's own.
SystemFile::~SystemFile()
{
    close();
}

SystemFile::SystemFile(SystemFile &&other) noexcept
    : m_handle(std::exchange(other.m_handle, kNoHandle))
{
}

SystemFile &SystemFile::operator=(SystemFile &&other) noexcept
{
    if (this != &other) {
        close();
        m_handle = std::exchange(other.m_handle, kNoHandle);
    }
    return *this;
}

std::optional<SystemError> SystemFile::openLocked(const QString &path, SystemFile &file,
                                                  bool &heldElsewhere)
{
    heldElsewhere = false;
    file.close();
    return openAndLock(path, file, heldElsewhere);
}

std::optional<SystemError> SystemFile::readUpTo(qint64 max, QByteArray &bytes)
{
    // Room grows with what comes, so that a generous limit costs nothing for a small file:
    // a picture may be read up to a large limit at every turn, and is far smaller.
    bytes.resize(std::min<qint64>(max, 64 * 1024));
    qint64 got = 0;
    while (got < max) {
        if (got == bytes.size())
            bytes.resize(std::min<qint64>(max, bytes.size() * 2));
        qint64 part = 0;
        if (auto error = detail::readOnce(m_handle, bytes.data() + got, bytes.size() - got, part)) {
            bytes.clear();
            return error;
        }
        if (part == 0)
            break;
        got += part;
    }
    bytes.truncate(got);
    return std::nullopt;
}

std::optional<SystemError> SystemFile::writeAll(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        qint64 written = 0;
        if (auto error = detail::writeOnce(m_handle, bytes.constData() + done, bytes.size() - done,
                                           written))
            return error;
        done += written;
    }
    return std::nullopt;
}

} // namespace lork
