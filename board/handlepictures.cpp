#include "handlepictures.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace lork {

std::optional<GameError> loadPicture(const QString &path, QImage &image)
{
    const auto fail = [&](const QString &reason) {
        return GameError{GameError::Kind::PictureUnreadable, path, reason};
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(describeSystemError(file.errorString()));
    QImageReader reader(&file, "bmp");
    QImage loaded = reader.read();
    if (loaded.isNull())
        return fail(QStringLiteral("это не картинка BMP (%1)").arg(reader.errorString()));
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
