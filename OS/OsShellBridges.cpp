#include "OS/OsShellBridges.h"

#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "OS/OsThread.h"
#include "OS/OsUserMusicHooks.h"

extern char** environ;

namespace {

// Written before the game thread starts, read by it without a lock.
StatEventProtocol* g_statEventHook = nullptr;
CustomCommandProtocol* g_customCommandHook = nullptr;
const char* g_storeAppId = nullptr;
std::string g_lastStorePage;

} // namespace

void OsSetStatEventHook(StatEventProtocol* hook)
{
    g_statEventHook = hook;
}

void OsSetCustomCommandHook(CustomCommandProtocol* hook)
{
    g_customCommandHook = hook;
}

StatEventProtocol* OsGetStatEventHook()
{
    return g_statEventHook;
}

CustomCommandProtocol* OsGetCustomCommandHook()
{
    return g_customCommandHook;
}

void OsSendStatEvent(const char* event, const char* name, const char* value)
{
    if (g_statEventHook)
        g_statEventHook->SendStatEventValue(event, name, value);
}

void OsFlushStatEvents()
{
    if (g_statEventHook)
        g_statEventHook->SendStatEventFlush();
}

int32_t OsSendCustomCommand(const char* command, const char* value)
{
    return g_customCommandHook ? g_customCommandHook->SendCommandValue(command, value) : 0;
}

int32_t OsGetCustomState(const char* /*stateName*/, const char* /*text*/)
{
    return 0;
}

int32_t OsShellQuery(int32_t /*code*/)
{
    return 0;
}

void OsResetFrameTime()
{
    OsViewControllerSetLastFrameTime(OsTimeSeconds());
}

void OsSetStoreAppId(const char* appId)
{
    g_storeAppId = appId;
}

void OsOpenStoreRatingPage(const char* /*identifier*/)
{
    if (!g_storeAppId)
        return;
    // The host reports itself as a current platform version, so the product page is the one asked for.
    g_lastStorePage = std::string("store:product/") + g_storeAppId;
    std::printf("OsOpenStoreRatingPage: %s (no store on this host)\n", g_lastStorePage.c_str());
}

const char* OsLastStorePageRequest()
{
    return g_lastStorePage.c_str();
}

namespace {
std::atomic<int32_t> g_exitStatus{0};
} // namespace

void OsSetExitStatus(int32_t status)
{
    g_exitStatus.store(status, std::memory_order_relaxed);
}

int32_t OsExitStatus()
{
    return g_exitStatus.load(std::memory_order_relaxed);
}

bool OsOpenInBrowser(const char* url)
{
    if (!url || std::strncmp(url, "https://", 8) != 0)
        return false;
    char program[] = "xdg-open";
    std::string target = url;
    char* argv[] = {program, target.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0)
        return false;
    // Reaped on a thread of its own so that the caller never waits for the browser.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}
