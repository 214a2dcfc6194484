// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A guard for a test that could wait for ever: it ends the whole test program, failed,
// when the guarded part takes far too long.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

// Ends the whole test program when the time runs out before the guard goes: a box that
// read its text as markup would load /dev/zero as a picture for ever, and a pipe opened
// to read waits for a writer.
class Watchdog
{
public:
    Watchdog(std::chrono::seconds limit, const char *what)
        : m_thread([this, limit, what] {
            std::unique_lock lock(m_mutex);
            if (!m_stopped.wait_for(lock, limit, [this] { return m_done; })) {
                std::fprintf(stderr, "FAIL: %s took more than %lld s\n", what,
                             static_cast<long long>(limit.count()));
                std::_Exit(1);
            }
        })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_stopped.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_done = false;
    std::thread m_thread;
};
