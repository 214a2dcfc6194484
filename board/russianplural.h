// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Russian nouns after a number: 1 строка, 2 строки, 5 строк, 21 строка.
#pragma once

#include <QString>

namespace lork {

// The count and the noun in the form the count asks for: `one` after 1, 21, 31, ...,
// `few` after 2-4, 22-24, ..., `many` after the rest, 11-14 included.
QString countOf(int count, const QString &one, const QString &few, const QString &many);

} // namespace lork
