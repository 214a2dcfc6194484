// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What the part every system shares (systemfile.cpp) asks of each system's own file: one
// read and one write, as the system does them, for the loops that read and write a whole
// file. Of no use outside the system layer.
#pragma once

#include "systemfile.h"

#include <cstdint>

namespace lork::detail {

// Reads at most max bytes of the open file at handle, from where the last read ended, into
// to; got is how many came, 0 at the end of the file.
[[nodiscard]] std::optional<SystemError> readOnce(std::intptr_t handle, char *to, qint64 max,
                                                  qint64 &got);

// Writes at most size bytes from from into the open file at handle; written is how many
// it took, at least one, or the error says why none.
[[nodiscard]] std::optional<SystemError> writeOnce(std::intptr_t handle, const char *from,
                                                   qint64 size, qint64 &written);

} // namespace lork::detail
