// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The words for the system's failures, the same on every system; each system's own file
// says which of them its codes stand for.
#include "systemfile.h"

#include <utility>

namespace lork {

namespace {

const char *wordsFor(SystemFailure failure)
{
    switch (failure) {
    case SystemFailure::NotFound: return "такого файла или папки нет";
    case SystemFailure::AlreadyExists: return "такой файл уже есть";
    case SystemFailure::AccessDenied: return "нет прав доступа";
    case SystemFailure::NotPermitted: return "действие запрещено";
    case SystemFailure::ReadOnlyDisk: return "файловая система доступна только для чтения";
    case SystemFailure::DiskFull: return "на диске нет места";
    case SystemFailure::QuotaExceeded: return "превышена дисковая квота";
    case SystemFailure::IsAFolder: return "это папка, а не файл";
    case SystemFailure::NotAFolder: return "часть пути не является папкой";
    case SystemFailure::IsAPipe: return "это канал (FIFO), а не обычный файл";
    case SystemFailure::IsADevice: return "это устройство, а не обычный файл";
    case SystemFailure::IsASocket: return "это сокет, а не обычный файл";
    case SystemFailure::NotARegularFile: return "это не обычный файл";
    case SystemFailure::TooManyLinks: return "слишком много символических ссылок подряд";
    case SystemFailure::InputOutput: return "ошибка ввода-вывода";
    case SystemFailure::NameTooLong: return "слишком длинное имя файла";
    case SystemFailure::Busy: return "файл занят другой программой";
    case SystemFailure::Unknown: return "неизвестная ошибка";
    case SystemFailure::Other: break;
    }
    return nullptr;
}

} // namespace

QString SystemError::reason() const
{
    // The system's words are in the language of the player's locale, so they are only
    // shown, never matched.
    const char *words = wordsFor(failure);
    if (!words)
        return QStringLiteral("системная ошибка (%1)").arg(systemText);
    if (systemText.isEmpty())
        return QString::fromUtf8(words);
    return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(words), systemText);
}

QString describeSystemError(int code)
{
    return systemError(code).reason();
}

// Owning the handle is the same on every system; only close() is the system's own.
SystemFile::~SystemFile()
{
    close();
}

SystemFile::SystemFile(SystemFile &&other) noexcept
    : m_handle(std::exchange(other.m_handle, kNoHandle))
{
}

SystemFile &SystemFile::operator=(SystemFile &&other) noexcept
{
    if (this != &other) {
        close();
        m_handle = std::exchange(other.m_handle, kNoHandle);
    }
    return *this;
}

} // namespace lork
