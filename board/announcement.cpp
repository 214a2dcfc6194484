// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "announcement.h"

#include <QStringList>

namespace lork {

namespace {

// Which handles stand, by number, or that they all stand or all lie; then the attempt.
QString boardAndAttempt(const Board &board, const QString &attempt)
{
    // Filled in rising handle number, so the sentence lists handles in order, and its size alone
    // tells which wording fits.
    QStringList numbers;
    for (int n = 1; n <= kHandleCount; ++n) {
        if (board[n - 1] == HandleState::Standing)
            numbers << QString::number(n);
    }
    // The full and empty lists are the two open boards and get their own sentences. A single
    // handle takes the singular verb: only handle 8 standing gives "Стоит: 8."
    QString said;
    if (numbers.size() == kHandleCount)
        said = QStringLiteral("Все стоят.");
    else if (numbers.isEmpty())
        said = QStringLiteral("Все лежат.");
    else if (numbers.size() == 1)
        said = QStringLiteral("Стоит: %1.").arg(numbers.first());
    else
        said = QStringLiteral("Стоят: %1.").arg(numbers.join(QStringLiteral(", ")));
    // The arg() call binds to the last literal alone, so the attempt text never mixes with the
    // handle list.
    return said + QStringLiteral(" Попытка %1.").arg(attempt);
}

} // namespace

QString turnAnnouncement(int handle, const Board &board, const QString &attempt)
{
    // A turn where no handle stands arrives as 0 from handleAt(); any number outside 1 to 16 is
    // treated alike.
    if (handle < 1 || handle > kHandleCount)
        return boardAndAttempt(board, attempt);
    return QStringLiteral("Ручка %1 повёрнута. ").arg(handle) + boardAndAttempt(board, attempt);
}

QString dealAnnouncement(Deal deal, const Board &board, const QString &attempt)
{
    const QString name = deal == Deal::Random ? QStringLiteral("Случайная расстановка. ")
                                              : QStringLiteral("Обратная расстановка. ");
    return name + boardAndAttempt(board, attempt);
}

} // namespace lork
