// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Boards written as sixteen digits, handle 1 first, the way the board file writes each
// state: they read better in tables and in messages.
#pragma once

#include "boardfile.h"
#include "handleboard.h"

#include <QByteArray>
#include <QString>

inline lork::Board boardOf(const char *digits)
{
    QByteArray lines;
    for (int n = 0; n < lork::kHandleCount; ++n)
        lines += QByteArray(1, digits[n]) + '\n';
    lork::Board board = lork::openingPattern();
    if (const auto refusal = lork::BoardFile::parse(lines, board))
        qWarning("«%s» is not a board: %s", digits, qPrintable(*refusal));
    return board;
}

inline QString digitsOf(const lork::Board &board)
{
    return QString::fromLatin1(lork::BoardFile::encode(board).replace("\r\n", ""));
}

// The opening pattern after a turn of handle 8 (the click at 1320, 1440), the first turn
// of many tests: handles 5, 8, 9 and 10 of its column and 3, 11 and 14 of its row flip.
inline const QString kOpeningAfterHandle8 = QStringLiteral("2221121221112221");
