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

// A handle picture is a small BMP (2 KB as the game ships it). A picture file is read whole
// before it is decoded, so the read stops here: a file larger than any picture a handle
// could show is then refused as no picture, and is never read into memory whole.
inline constexpr qint64 kMaxPictureBytes = 64 * 1024 * 1024;

// Reads one picture file; a failure names the file and says why.
[[nodiscard]] std::optional<GameError> loadPicture(const QString &path, QImage &image);

} // namespace lork
