#pragma once
// The game run in a child process made of a test binary. The child starts as the game executable starts, with its
// shell hooks, and writes what it sees on its standard output, one report a line behind the test's prefix; the
// parent reads the reports back as they come and waits for the child's end.

#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "OS/MainHooks.h"
#include "OS/OsApplication.h"
#include "OS/OsShellBridges.h"
#include "tests/tools/TestChild.h"

namespace child_game {

using Clock = std::chrono::steady_clock;

// ---- the child ----------------------------------------------------------------------------------------------------

inline const char* g_reportPrefix = "child ";
inline std::mutex g_reportLock;

inline void Report(const std::string& line)
{
    std::lock_guard<std::mutex> hold(g_reportLock);
    std::fprintf(stdout, "%s%s\n", g_reportPrefix, line.c_str());
    std::fflush(stdout);
}

// The splash screens, timed by the UI clock, pass twenty times faster.
inline double FastClock() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count() * 20.0; }

// The application run as the executable runs it, with the shell's command and statistics hooks; its exit status.
template <class App>
int RunApplication()
{
    MainCustomCommand customCommand;
    MainStatEvent statEvent;
    OsSetCustomCommandHook(&customCommand);
    OsSetStatEventHook(&statEvent);
    int status = 0;
    {
        App app;
        status = OsApplicationMain(app);
    }
    OsSetStatEventHook(nullptr);
    OsSetCustomCommandHook(nullptr);
    return status;
}

// ---- the parent ---------------------------------------------------------------------------------------------------

// A child's reports, without their prefix.
struct Reports {
    std::vector<std::string> reports;

    bool Has(const std::string& line) const { return std::find(reports.begin(), reports.end(), line) != reports.end(); }
    // The rest of the first report that starts with the key and a blank; empty when there is none.
    std::string Find(const std::string& key) const
    {
        for (const std::string& r : reports)
            if (r.rfind(key + " ", 0) == 0)
                return r.substr(key.size() + 1);
        return {};
    }
    std::string All() const
    {
        std::string all;
        for (const std::string& r : reports)
            all += "\n  " + r;
        return all;
    }
};

// The reports read from a child's output as they come.
class ChildReports : public Reports {
public:
    ChildReports(int output, std::string prefix) : m_output(output), m_prefix(std::move(prefix)) {}

    // Reads until a report that `wanted` answers true for (none: until the end), the end of the output or the
    // deadline; true at such a report.
    bool ReadUntil(Clock::time_point deadline, const std::function<bool(const std::string&)>& wanted = nullptr)
    {
        for (;;) {
            for (size_t at; (at = m_pending.find('\n')) != std::string::npos;) {
                const std::string line = m_pending.substr(0, at);
                m_pending.erase(0, at + 1);
                if (line.rfind(m_prefix, 0) != 0)
                    continue;
                reports.push_back(line.substr(m_prefix.size()));
                if (wanted && wanted(reports.back()))
                    return true;
            }
            const int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
            if (m_ended || left <= 0)
                return false;
            pollfd p = {m_output, POLLIN, 0};
            if (poll(&p, 1, left) <= 0)
                continue;
            char buffer[4096];
            const ssize_t n = read(m_output, buffer, sizeof buffer);
            if (n <= 0)
                m_ended = true;
            else
                m_pending.append(buffer, static_cast<size_t>(n));
        }
    }
    // Reads until a report that starts with `start`.
    bool ReadUntilStart(Clock::time_point deadline, const std::string& start)
    {
        return ReadUntil(deadline, [&start](const std::string& r) { return r.rfind(start, 0) == 0; });
    }

private:
    int m_output;
    std::string m_prefix, m_pending;
    bool m_ended = false;
};

// Waits for the child's end, reading its reports meanwhile; a child still there after `guard` (a hang guard, not a
// time limit) is killed. Closes its output. The wait status, and whether it ended by itself.
inline int EndChild(const TestChild& child, ChildReports& reports, std::chrono::seconds guard, bool* ended)
{
    int status = 0;
    *ended = false;
    const Clock::time_point deadline = Clock::now() + guard;
    while (!*ended && Clock::now() < deadline) {
        reports.ReadUntil(Clock::now() + std::chrono::milliseconds(5));
        *ended = waitpid(child.pid, &status, WNOHANG) == child.pid;
        if (!*ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!*ended) {
        kill(child.pid, SIGKILL);
        waitpid(child.pid, &status, 0);
    }
    reports.ReadUntil(Clock::now() + std::chrono::milliseconds(200));
    close(child.output);
    return status;
}

// A child's whole run: its reports and how it ended.
struct ChildRun : Reports {
    int status = -1;
    bool ended = false;   // it exited by itself
};

// Runs the current suite again as a child with the variables set (the offscreen video driver added, its own leak
// check off) and collects its reports behind the prefix until it ends; a hang guard of `guard` ends a stuck child.
inline ChildRun RunChildGame(const char* name, std::vector<std::pair<std::string, std::string>> variables,
                             std::chrono::minutes guard = std::chrono::minutes(8))
{
    ChildRun run;
    variables.push_back({"SDL_VIDEODRIVER", "offscreen"});
    const TestChild spawned = StartTestChild(name, {variables, false});
    if (spawned.pid < 0)
        return run;
    ChildReports reports(spawned.output, g_reportPrefix);
    reports.ReadUntil(Clock::now() + guard);
    const int status = EndChild(spawned, reports, std::chrono::seconds(60), &run.ended);
    run.ended = run.ended && WIFEXITED(status);
    run.status = run.ended ? WEXITSTATUS(status) : -1;
    run.reports = std::move(reports.reports);
    return run;
}

} // namespace child_game
