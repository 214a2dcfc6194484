#include "gameerror.h"

#include <utility>

namespace lork {

QString GameError::message() const
{
    switch (kind) {
    case Kind::BoardUnreadable:
    case Kind::BoardMalformed:
        return QStringLiteral("Не удаётся прочитать файл доски «%1»: %2.\n\n"
                              "Нажмите «Обновить» или «Обратное», чтобы начать новую игру.")
            .arg(path, reason);
    case Kind::BoardUnwritable:
        return QStringLiteral("Не удаётся сохранить доску в файл «%1»: %2.\n\n"
                              "Ничего не изменилось: в файле осталась прежняя доска.")
            .arg(path, reason);
    case Kind::PictureUnreadable:
        return QStringLiteral("Не удаётся загрузить картинку ручки «%1»: %2.\n\n"
                              "Ничего не изменилось. Картинки лежат в папке pict "
                              "рядом с файлом доски.")
            .arg(path, reason);
    }
    return reason;
}

QString describeSystemError(const QString &systemText)
{
    static const std::pair<const char *, const char *> known[] = {
        {"No such file or directory", "такого файла или папки нет"},
        {"Permission denied", "нет прав доступа"},
        {"Read-only file system", "файловая система доступна только для чтения"},
        {"No space left on device", "на диске нет места"},
        {"Disk quota exceeded", "превышена дисковая квота"},
        {"Is a directory", "это папка, а не файл"},
        {"Not a directory", "часть пути не является папкой"},
        {"Input/output error", "ошибка ввода-вывода"},
        {"File name too long", "слишком длинное имя файла"},
    };
    for (const auto &[english, russian] : known) {
        if (systemText.contains(QLatin1String(english), Qt::CaseInsensitive))
            return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(russian), systemText);
    }
    if (systemText.isEmpty())
        return QStringLiteral("неизвестная ошибка");
    return QStringLiteral("системная ошибка (%1)").arg(systemText);
}

} // namespace lork
