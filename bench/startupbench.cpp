// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Times the start of the game against the bare window with the same widgets: under one
// Xvfb server both programs are started in turn, and for each start the time from exec to
// the window being mapped, and to its first picture reaching the window, is read off the X
// server's own events (MapNotify, then a DAMAGE report on the window); the peak RSS comes
// from wait4. Neither program is changed for it.
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

double nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// What a failure must not leave running: the X server and the program being started.
pid_t g_server = -1;
pid_t g_program = -1;

[[noreturn]] void fail(const std::string &text)
{
    std::fprintf(stderr, "error: %s\n", text.c_str());
    for (const pid_t pid : {g_program, g_server}) {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    std::exit(1);
}

struct Start {
    double mapMs = -1;   // exec to MapNotify of the top-level window
    double paintMs = -1; // exec to the first drawing into it
    long peakRssKb = 0;
    double cpuMs = 0; // user and system time of the whole run, less noisy than the clock
};

// A private X server for the whole run; it picks a free display itself.
class VirtualServer
{
public:
    VirtualServer()
    {
        int fds[2];
        if (pipe(fds) != 0)
            fail("pipe: " + std::string(std::strerror(errno)));
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
                   "-nolisten", "tcp", "-noreset", static_cast<char *>(nullptr));
            std::perror("Xvfb");
            _exit(127);
        }
        close(fds[1]);
        g_server = m_pid;
        std::string number;
        pollfd wait{fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&wait, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty())
            fail("Xvfb did not start (is the package xvfb installed?)");
        m_display = ":" + number;
    }
    ~VirtualServer()
    {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        g_server = -1;
    }
    const std::string &display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

class StartWatcher
{
public:
    explicit StartWatcher(const std::string &display)
    {
        // Both programs get the same private runtime folder, so Qt has nothing to warn about.
        char folder[] = "/tmp/lork-runtime-XXXXXX";
        if (!mkdtemp(folder))
            fail("mkdtemp: " + std::string(std::strerror(errno)));
        m_runtimeFolder = folder;
        m_connection = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(m_connection))
            fail("cannot connect to " + display);
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const xcb_query_extension_reply_t *damage =
            xcb_get_extension_data(m_connection, &xcb_damage_id);
        if (!damage || !damage->present)
            fail("the X server has no DAMAGE extension");
        m_damageEvent = damage->first_event + XCB_DAMAGE_NOTIFY;
        free(xcb_damage_query_version_reply(
            m_connection, xcb_damage_query_version(m_connection, 1, 1), nullptr));
        // Every window made on the root, so the new program's window is seen from its birth.
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
    }
    ~StartWatcher()
    {
        xcb_disconnect(m_connection);
        rmdir(m_runtimeFolder.c_str());
    }

    Start run(const std::string &program, const std::string &folder, const std::string &display,
              int settleMs)
    {
        drain();
        m_watched.clear();
        Start start;
        xcb_window_t mapped = XCB_WINDOW_NONE;

        const double launched = nowMs();
        const pid_t pid = fork();
        if (pid == 0) {
            if (chdir(folder.c_str()) != 0)
                _exit(126);
            setenv("DISPLAY", display.c_str(), 1);
            setenv("QT_QPA_PLATFORM", "xcb", 1);
            setenv("XDG_RUNTIME_DIR", m_runtimeFolder.c_str(), 1);
            execl(program.c_str(), program.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        if (pid < 0)
            fail("fork: " + std::string(std::strerror(errno)));
        g_program = pid;

        double painted = -1;
        const double deadline = launched + 30000;
        while (nowMs() < deadline && (painted < 0 || nowMs() < painted + settleMs)) {
            pollfd wait{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            poll(&wait, 1, 5);
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
                const double at = nowMs();
                const uint8_t type = event->response_type & 0x7f;
                if (type == XCB_CREATE_NOTIFY) {
                    const auto *created = reinterpret_cast<xcb_create_notify_event_t *>(event);
                    if (created->parent == m_root) {
                        // Made before the window can be mapped, so no drawing is missed.
                        const xcb_damage_damage_t damage = xcb_generate_id(m_connection);
                        xcb_damage_create(m_connection, damage, created->window,
                                          XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                        xcb_flush(m_connection);
                        m_watched[created->window] = damage;
                    }
                } else if (type == XCB_MAP_NOTIFY) {
                    const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
                    if (mapped == XCB_WINDOW_NONE && m_watched.count(map->window)) {
                        mapped = map->window;
                        start.mapMs = at - launched;
                    }
                } else if (type == m_damageEvent) {
                    const auto *damage = reinterpret_cast<xcb_damage_notify_event_t *>(event);
                    if (mapped != XCB_WINDOW_NONE && damage->drawable == mapped && painted < 0) {
                        painted = at;
                        start.paintMs = at - launched;
                    }
                }
                free(event);
            }
            if (xcb_connection_has_error(m_connection))
                fail("lost the X server");
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                g_program = -1;
                fail(program + " ended before its window was painted");
            }
        }

        kill(pid, SIGTERM);
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        g_program = -1;
        start.peakRssKb = usage.ru_maxrss;
        start.cpuMs = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
            + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
        if (start.paintMs < 0)
            fail(program + " showed no painted window within 30 s");
        return start;
    }

private:
    void drain()
    {
        xcb_flush(m_connection);
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection))
            free(event);
    }

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    uint8_t m_damageEvent = 0;
    std::map<xcb_window_t, xcb_damage_damage_t> m_watched;
    std::string m_runtimeFolder;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Series {
    std::vector<double> map;
    std::vector<double> paint;
    std::vector<double> rss;
    std::vector<double> cpu;
    void add(const Start &start)
    {
        cpu.push_back(start.cpuMs);
        map.push_back(start.mapMs);
        paint.push_back(start.paintMs);
        rss.push_back(double(start.peakRssKb));
    }
};

std::string absolute(const char *path)
{
    char *resolved = realpath(path, nullptr);
    if (!resolved)
        fail(std::string(path) + ": " + std::strerror(errno));
    std::string whole = resolved;
    free(resolved);
    return whole;
}

void usage()
{
    std::fprintf(stderr,
                 "usage: lork_startupbench GAME BARE FOLDER [RUNS]\n"
                 "  starts GAME and BARE in turn in FOLDER, RUNS times each (default 25)\n");
    std::exit(2);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 4 || argc > 5)
        usage();
    // Whole paths, since each program is started inside the folder.
    const std::string game = absolute(argv[1]);
    const std::string bare = absolute(argv[2]);
    const std::string folder = absolute(argv[3]);
    const int runs = argc == 5 ? std::atoi(argv[4]) : 25;
    if (runs < 1)
        usage();
    constexpr int kSettleMs = 200;

    VirtualServer server;
    StartWatcher watcher(server.display());
    std::printf("Xvfb on %s, %d starts of each program, alternating\n", server.display().c_str(),
                runs);

    // One start of each first, untimed, so that neither pays alone for cold caches.
    watcher.run(game, folder, server.display(), kSettleMs);
    watcher.run(bare, folder, server.display(), kSettleMs);

    Series games;
    Series bares;
    std::printf("\n%-6s %-5s %10s %10s %10s %10s\n", "round", "who", "map ms", "paint ms",
                "CPU ms", "RSS MiB");
    const auto once = [&](int round, bool isGame) {
        const Start start = watcher.run(isGame ? game : bare, folder, server.display(), kSettleMs);
        (isGame ? games : bares).add(start);
        std::printf("%-6d %-5s %10.2f %10.2f %10.2f %10.2f\n", round, isGame ? "game" : "bare",
                    start.mapMs, start.paintMs, start.cpuMs, double(start.peakRssKb) / 1024);
    };
    for (int k = 1; k <= runs; ++k) {
        // The order changes every round, so neither always follows the other.
        once(k, k % 2 == 1);
        once(k, k % 2 == 0);
    }

    const auto row = [](const char *what, double gameValue, double bareValue, const char *unit,
                        double target) {
        const double ratio = gameValue / bareValue;
        std::printf("%-28s %10.2f %10.2f %s %8.3f", what, gameValue, bareValue, unit, ratio);
        if (target > 0)
            std::printf("   ratio <= %.2f %s", target, ratio <= target ? "met" : "MISSED");
        std::printf("\n");
        return target <= 0 || ratio <= target;
    };
    std::printf("\n%-28s %10s %10s %s %8s\n", "median of the starts", "game", "bare", "    ",
                "ratio");
    bool met = row("exec to window mapped", median(games.map), median(bares.map), "ms", 1.10);
    met &= row("exec to first paint", median(games.paint), median(bares.paint), "ms", 1.10);
    row("CPU time (not a target)", median(games.cpu), median(bares.cpu), "ms", 0);
    met &= row("peak RSS", median(games.rss) / 1024, median(bares.rss) / 1024, "MiB", 1.10);
    std::printf("%s\n", met ? "all targets met" : "some targets MISSED");
    return 0;
}
