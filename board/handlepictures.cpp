// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "handlepictures.h"

#include "systemfile.h"

#include <QBuffer>
#include <QImageReader>

#include <array>

namespace lork {

namespace {

// The pictures decoded last, with the bytes they came from. Every turn reads both files
// afresh; a file that still holds the same bytes gives the same picture without decoding
// it again, and a changed one is decoded anew, so a picture changed on disk still shows at
// the next move.
struct Decoded {
    QByteArray bytes;
    QImage image;
};
std::array<Decoded, 2> recentlyDecoded;
std::size_t nextDecoded = 0;

} // namespace

std::optional<GameError> loadPicture(const QString &path, QImage &image)
{
    const auto fail = [&](const QString &reason) {
        return GameError{GameError::Kind::PictureUnreadable, path, reason};
    };
    // Read through the system layer, so that a failure keeps the system's own code and a
    // pipe in the picture's place is refused instead of waited on.
    SystemFile file;
    if (auto error = SystemFile::openForReading(path, file))
        return fail(reasonAt(*error, path, FileUse::Reading));
    QByteArray bytes;
    if (auto error = file.readUpTo(kMaxPictureBytes, bytes))
        return fail(error->reason());
    file.close();
    for (const Decoded &decoded : recentlyDecoded) {
        if (!decoded.image.isNull() && decoded.bytes == bytes) {
            image = decoded.image;
            return std::nullopt;
        }
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    QImage loaded = reader.read();
    if (loaded.isNull())
        return fail(QStringLiteral("это не картинка BMP (%1)").arg(reader.errorString()));
    recentlyDecoded[nextDecoded] = {bytes, loaded};
    nextDecoded = (nextDecoded + 1) % recentlyDecoded.size();
    image = std::move(loaded);
    return std::nullopt;
}

std::optional<GameError> HandlePictures::load(const GamePaths &paths)
{
    if (auto error = loadPicture(paths.standingPicture, m_standing))
        return error;
    return loadPicture(paths.lyingPicture, m_lying);
}

const QImage &HandlePictures::forState(HandleState state) const
{
    return state == HandleState::Standing ? m_standing : m_lying;
}

} // namespace lork
