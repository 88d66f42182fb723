// The host's vendor identifier ("vendor.id" in the user folder): the input is the file, read when the launch hook
// gives the analytics client its user id. The id taken is 36 characters, and the log line it starts is one line.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "OS/MainHooks.h"
#include "fuzz/FuzzSupport.h"
#include "testkit/TempFolders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::WriteUserFile("vendor.id", data, size);
    std::remove(AnalyticsTracker::LogPath().c_str());
    MainCustomCommand hook;
    hook.finishedLaunching();
    if (!hook.tracker() || hook.tracker()->userId().size() != 36)
        __builtin_trap();
    const std::vector<uint8_t> log = testkit::ReadFile(AnalyticsTracker::LogPath());
    size_t lines = 0;
    for (uint8_t c : log)
        lines += c == '\n';
    if (lines != 1)
        __builtin_trap();
    return 0;
}
