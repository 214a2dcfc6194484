// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The two handle pictures, loaded from their files for one operation.
#pragma once

#include "gameerror.h"
#include "gamepaths.h"
#include "handleboard.h"

#include <QImage>

#include <optional>

namespace lork {

class HandlePictures
{
public:
    // Loads both pictures afresh, so that a picture changed on disk shows at the next move.
    [[nodiscard]] std::optional<GameError> load(const GamePaths &paths);

    const QImage &forState(HandleState state) const;

private:
    QImage m_standing;
    QImage m_lying;
};

// Reads one picture file; a failure names the file and says why.
[[nodiscard]] std::optional<GameError> loadPicture(const QString &path, QImage &image);

} // namespace lork
