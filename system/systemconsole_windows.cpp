// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game's words outside its window on Windows. The game is a windowed program, which
// Windows starts with no console: started from a command prompt it writes to the prompt's
// console, redirected it writes UTF-8 into the file or pipe, and started from Explorer, a
// shortcut or Win+R, where nobody would see a console, it shows the text in a message box.
#include "systemconsole.h"

#include "systemfile.h"

#include <QByteArray>

#include <windows.h>

namespace lork {

namespace {

bool writeAll(HANDLE handle, const QString &text)
{
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode)) {
        // A console shows UTF-16 as it is, whatever its code page.
        const std::wstring wide = text.toStdWString();
        DWORD written = 0;
        return WriteConsoleW(handle, wide.c_str(), DWORD(wide.size()), &written, nullptr)
            && written == wide.size();
    }
    const QByteArray bytes = text.toUtf8();
    DWORD written = 0;
    return WriteFile(handle, bytes.constData(), DWORD(bytes.size()), &written, nullptr)
        && written == DWORD(bytes.size());
}

} // namespace

QString tellOnConsole(const QString &text, ConsoleStream stream)
{
    HANDLE handle = GetStdHandle(stream == ConsoleStream::Output ? STD_OUTPUT_HANDLE
                                                                 : STD_ERROR_HANDLE);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE && writeAll(handle, text))
        return {};
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        // The prompt has already come back by now: a line break sets the text below it.
        HANDLE console = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
        const bool written = console != INVALID_HANDLE_VALUE
            && writeAll(console, QStringLiteral("\n") + text);
        if (console != INVALID_HANDLE_VALUE)
            CloseHandle(console);
        FreeConsole();
        if (written)
            return {};
    }
    const std::wstring wide = text.trimmed().toStdWString();
    if (MessageBoxW(nullptr, wide.c_str(), L"lork",
                    MB_OK | (stream == ConsoleStream::Error ? MB_ICONWARNING : MB_ICONINFORMATION)))
        return {};
    return describeSystemError(int(GetLastError()));
}

QString fromConsoleEncoding(const QByteArray &bytes)
{
    return QString::fromLocal8Bit(bytes);
}

} // namespace lork
