// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gameerror.h"

#include "systemfile.h"

namespace lork {

// Builds the Russian text for the player from kind, path, reason and outcome. The kind picks a
// template, the path goes in through displayPath(), and outcome, where the template has room for
// it, tells what the failure left behind. Nothing is stored or changed, so the text can be asked
// for repeatedly.
QString GameError::message() const
{
    // Picks the sentence about what changed: a non-empty outcome replaces the default whole, so
    // the text never claims that nothing changed next to a report of turns already made.
    const auto orNothingChanged = [this](const QString &nothingChanged) {
        return outcome.isEmpty() ? nothingChanged : outcome;
    };
    // The player may not know which folder the game plays in (the menu's launcher plays in
    // one of its own), so every file is named with its whole folder.
    const QString file = displayPath(path);
    switch (kind) {
    case Kind::BoardUnreadable:
        // All values go into one arg() call, which fills the places in a single pass; with chained
        // calls, a "%2" inside a file name would be taken for a place to fill. An empty outcome
        // adds nothing here, and a filled one brings its own space, since "%3" touches the next
        // word.
        return QStringLiteral("Не удаётся прочитать файл доски «%1»: %2.\n\n%3"
                              "Нажмите «Обновить» или «Обратное», чтобы начать новую игру.")
            .arg(file, reason, outcome.isEmpty() ? QString() : outcome + u' ');
    case Kind::BoardMalformed:
        // A deal would not replace it either (see NotABoard), so the player is told so.
        return QStringLiteral("Не удаётся прочитать файл доски «%1»: %2.\n\n%3"
                              "Файл, в котором не доска, игра не заменяет. Если он вам не нужен, "
                              "удалите или переименуйте его, а затем нажмите «Обновить» или "
                              "«Обратное», чтобы начать новую игру.")
            .arg(file, reason, outcome.isEmpty() ? QString() : outcome + u' ');
    case Kind::NotABoard:
        return QStringLiteral("Файл «%1» лежит там, где игра хранит доску, но в нём не доска: %2."
                              "\n\n%3 Игра заменяет только файл доски, а этот оставлен как был. "
                              "Если он вам не нужен, удалите или переименуйте его, а затем "
                              "нажмите «Обновить» или «Обратное».")
            .arg(file, reason, orNothingChanged(QStringLiteral("Ничего не изменилось.")));
    case Kind::BoardUnwritable:
        // The default can promise the old board because write() replaces the file in one step or
        // leaves it alone.
        return QStringLiteral("Не удаётся сохранить доску в файл «%1»: %2.\n\n%3")
            .arg(file, reason,
                 orNothingChanged(QStringLiteral("Ничего не изменилось: в файле осталась прежняя доска.")));
    case Kind::PictureUnreadable:
        // A turn loads its pictures before it saves, so a failure here leaves the board as it was.
        return QStringLiteral("Не удаётся загрузить картинку ручки «%1»: %2.\n\n%3 Картинки лежат "
                              "в папке pict рядом с файлом доски.")
            .arg(file, reason, orNothingChanged(QStringLiteral("Ничего не изменилось.")));
    case Kind::FolderInUse:
        // Here path is a folder, and neither reason nor outcome is shown.
        return QStringLiteral("Игра уже открыта в другом окне в этой папке: «%1».\n\n"
                              "Ничего не изменилось. Играйте в том окне или закройте его, "
                              "и тогда играйте здесь.")
            .arg(file);
    case Kind::FolderClaimedElsewhere:
        // Here reason is a computer's name, not a phrase, so it goes through displayText(). Places
        // are filled by number, not position: "%2" comes first in the text and appears twice, yet
        // takes the second argument.
        return QStringLiteral("Эту папку заняла игра на другом компьютере, «%2»: так записано в "
                              "файле «%1».\n\nНичего не изменилось. Если на компьютере «%2» "
                              "игра в этой папке закрыта (или папка перенесена оттуда), этот "
                              "файл можно удалить, и тогда играйте здесь.")
            .arg(file, displayText(reason));
    case Kind::FolderUnwritable:
        return QStringLiteral("Игре нельзя записывать в папку «%1»: %2, а игра хранит там доску "
                              "(так бывает, когда игру поставили для всех пользователей "
                              "компьютера).\n\nНичего не изменилось. %3")
            .arg(file, reason, ownFolderAdvice());
    case Kind::FolderClaimLost:
        // "%2" is the outcome sentence here; reason is not shown.
        return QStringLiteral("Файл «%1», которым это окно заняло папку игры, удалён или заменён "
                              "другим: папку могло занять другое окно игры.\n\n%2 Доска не "
                              "записана, чтобы два окна не играли на одной доске. Закройте "
                              "другие окна игры в этой папке, и тогда играйте здесь.")
            .arg(file, orNothingChanged(QStringLiteral("Ничего не изменилось.")));
    case Kind::FolderUnclaimable:
        return QStringLiteral("Не удаётся занять папку игры файлом «%1»: %2.\n\nНичего не "
                              "изменилось: ходы и расстановки записываются, только когда папка "
                              "занята, чтобы два окна не играли на одной доске.")
            .arg(file, reason);
    }
    // Reached only when kind is none of the listed values, as each case returns. Without a default
    // label, compilers can warn when a new Kind has no text.
    return reason;
}

} // namespace lork
