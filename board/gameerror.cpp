// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gameerror.h"

#include <cerrno>
#include <cstring>

namespace lork {

QString GameError::message() const
{
    const auto orNothingChanged = [this](const QString &nothingChanged) {
        return outcome.isEmpty() ? nothingChanged : outcome;
    };
    switch (kind) {
    case Kind::BoardUnreadable:
    case Kind::BoardMalformed:
        return QStringLiteral("Не удаётся прочитать файл доски «%1»: %2.\n\n%3"
                              "Нажмите «Обновить» или «Обратное», чтобы начать новую игру.")
            .arg(path, reason, outcome.isEmpty() ? QString() : outcome + u' ');
    case Kind::BoardUnwritable:
        return QStringLiteral("Не удаётся сохранить доску в файл «%1»: %2.\n\n%3")
            .arg(path, reason,
                 orNothingChanged(QStringLiteral("Ничего не изменилось: в файле осталась прежняя доска.")));
    case Kind::PictureUnreadable:
        return QStringLiteral("Не удаётся загрузить картинку ручки «%1»: %2.\n\n%3 Картинки лежат "
                              "в папке pict рядом с файлом доски.")
            .arg(path, reason, orNothingChanged(QStringLiteral("Ничего не изменилось.")));
    case Kind::FolderInUse:
        return QStringLiteral("Игра уже открыта в другом окне в этой папке: «%1».\n\n"
                              "Ничего не изменилось. Играйте в том окне или закройте его, "
                              "и тогда играйте здесь.")
            .arg(path);
    }
    return reason;
}

QString describeSystemError(int errorNumber)
{
    if (errorNumber == 0)
        return QStringLiteral("неизвестная ошибка");
    // The system's text is in the language of the player's locale, so it can only be shown,
    // never matched.
    const QString systemText = QString::fromLocal8Bit(std::strerror(errorNumber));
    const char *reason = nullptr;
    switch (errorNumber) {
    case ENOENT: reason = "такого файла или папки нет"; break;
    case EACCES: reason = "нет прав доступа"; break;
    case EPERM: reason = "действие запрещено"; break;
    case EROFS: reason = "файловая система доступна только для чтения"; break;
    case ENOSPC: reason = "на диске нет места"; break;
    case EDQUOT: reason = "превышена дисковая квота"; break;
    case EISDIR: reason = "это папка, а не файл"; break;
    case ENOTDIR: reason = "часть пути не является папкой"; break;
    case EIO: reason = "ошибка ввода-вывода"; break;
    case ENAMETOOLONG: reason = "слишком длинное имя файла"; break;
    }
    if (!reason)
        return QStringLiteral("системная ошибка (%1)").arg(systemText);
    return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(reason), systemText);
}

} // namespace lork
