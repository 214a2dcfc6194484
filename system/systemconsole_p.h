// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The bytes the terminal takes for a text, which each system's file gives
// (systemconsole_locale.cpp, systemconsole_web.cpp) for the writing that they share.
#pragma once

#include <QByteArray>
#include <QString>

namespace lork {

// The text in the terminal's encoding.
QByteArray consoleBytes(const QString &text);

} // namespace lork
