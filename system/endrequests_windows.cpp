// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The requests to end on Windows: the end of the session, and Ctrl+C for a copy started
// from a console.
#include "endrequests.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <windows.h>

namespace lork {

namespace {

void quitThroughEventLoop()
{
    if (auto *application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, &QCoreApplication::quit, Qt::QueuedConnection);
}

BOOL WINAPI requestEnd(DWORD)
{
    // Runs on a thread of its own: the event loop does the quitting.
    quitThroughEventLoop();
    return TRUE;
}

// At a log-out, a shutdown or a restart, Windows asks every top-level window whether the
// session may end (WM_QUERYENDSESSION), tells them that it does (WM_ENDSESSION), and ends
// the program as soon as its windows have answered. The game's own window cannot wait
// there for the game to be put away, since it is the event loop that puts it away; so a
// hidden window of the game's, on a thread of its own, hears it, has the event loop quit
// as a closed window makes it, and answers only when the program is gone: the end of the
// process ends this thread in the middle of its wait. A game that does not end by then
// is left to Windows.
constexpr DWORD kEndSessionWaitMs = 10000;
constexpr wchar_t kEndSessionClass[] = L"lork end of session";

LRESULT CALLBACK endSessionProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_QUERYENDSESSION:
        // The game has nothing to ask the player: every turn is saved as it is made.
        return TRUE;
    case WM_ENDSESSION:
        if (wParam) {
            quitThroughEventLoop();
            Sleep(kEndSessionWaitMs);
        }
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

DWORD WINAPI endSessionThread(LPVOID ready)
{
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = endSessionProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kEndSessionClass;
    RegisterClassW(&windowClass);
    // A top-level window that is never shown: a message-only window would not hear the
    // end of the session, which goes to top-level windows only.
    const HWND window = CreateWindowExW(0, kEndSessionClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                                        nullptr, windowClass.hInstance, nullptr);
    SetEvent(static_cast<HANDLE>(ready));
    if (!window)
        return 1;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}

} // namespace

void quitOnEndRequests()
{
    if (!QCoreApplication::instance())
        return;
    // Ctrl+C, Ctrl+Break and a closed console, for a copy started from one.
    SetConsoleCtrlHandler(requestEnd, TRUE);
    // The end of the session (the zip's Qt is built without a session manager, which
    // would otherwise hear it). The window is there once this returns; the thread is
    // never joined, and goes with the process.
    const HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!ready)
        return;
    if (const HANDLE thread = CreateThread(nullptr, 0, endSessionThread, ready, 0, nullptr)) {
        WaitForSingleObject(ready, INFINITE);
        CloseHandle(thread);
    }
    CloseHandle(ready);
}

} // namespace lork
