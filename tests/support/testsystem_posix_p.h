// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What the tests' system on Linux and in the browser's build share (testsystem_posix.cpp)
// asks of each one's own file.
#pragma once

#include "testsystem.h"

#include <QByteArray>
#include <QString>

namespace lork::test::posix {

// strerror()'s words for errno as it is now.
QString lastErrorText();

// The name of OddWorkingFolder's folder, as the system takes it and as a message shows it.
QByteArray oddFolderName();
QString oddFolderShown();

} // namespace lork::test::posix
