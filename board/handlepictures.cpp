// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "handlepictures.h"

#include <QFile>
#include <QImageReader>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lork {

std::optional<GameError> loadPicture(const QString &path, QImage &image)
{
    const auto fail = [&](const QString &reason) {
        return GameError{GameError::Kind::PictureUnreadable, path, reason};
    };
    // Opened by the system's own call, so that a failure keeps its error number.
    const int handle = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (handle < 0)
        return fail(describeSystemError(errno));
    struct stat info;
    const int statError = ::fstat(handle, &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : 0;
    if (statError != 0) {
        ::close(handle);
        return fail(describeSystemError(statError));
    }
    QFile file;
    if (!file.open(handle, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(handle);
        return fail(describeSystemError(EIO));
    }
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
