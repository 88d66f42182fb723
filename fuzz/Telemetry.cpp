// The usage-telemetry file ("vrxqztelem.set" in the user folder): the input is the file, loaded as the game loads
// it at start; then the record is ticked over days of play (statistics submitted, usage reported) and saved.
#include <cstdint>

#include "Code/Core/UsageTelemetry.h"
#include "fuzz/FuzzSupport.h"

namespace {

double g_wallSeconds = 0.0;
uint32_t g_milliseconds = 0;

UsageTelemetryHooks FuzzHooks()
{
    UsageTelemetryHooks h{};
    h.wallSeconds = [] { return g_wallSeconds; };
    h.milliseconds = [] { return g_milliseconds; };
    h.sendStatEvent = [](const char*, const char*, const char*) {};
    h.flushStatEvents = [] {};
    h.sendProfileStats = [](const uint8_t*, int32_t) {};
    h.machineName = [] { return "fuzz"; };
    h.completionPercent = [] { return 12.5f; };
    h.gameTimeMs = [] { return 3600000u; };
    h.collectiblesFound = [] { return 3; };
    h.mobileSetting = [](int32_t row) { return row; };
    h.statValue = [](int32_t id) { return static_cast<float>(id) * 1.5f; };
    return h;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool hooked = (UsageTelemetry::SetHooks(FuzzHooks()), true);
    (void)hooked;
    fuzz::WriteUserFile("vrxqztelem.set", data, size);
    UsageTelemetry::Reset();
    // A clock in the year 2024; each tick is half a minute on, one two days on, one set back.
    g_wallSeconds = 1.7e9;
    g_milliseconds = 0;
    UsageTelemetry::Init(UsageTelemetry::Load());
    const struct {
        double seconds;
        uint32_t milliseconds;
    } ticks[] = {{0, 1000}, {30, 31000}, {60, 700000}, {172800, 8000000}, {-90, 16000000}, {30, 16030000}};
    int32_t flag = 0;
    for (const auto& t : ticks) {
        g_wallSeconds += t.seconds;
        g_milliseconds = t.milliseconds;
        UsageTelemetry::AddCount(flag % kUsageCounterCount, 1);
        UsageTelemetry::Tick(flag++ & 1);
    }
    UsageTelemetry::Save();
    const UsageTelemetryState& s = UsageTelemetry::State();
    if (s.daySlot < 0 || s.daySlot >= kUsagePlayRingSlots || s.statsBlobLength < 0 ||
        s.statsBlobLength > kUsageTrackedValueCount * kUsageStatsRecordSize)
        __builtin_trap();
    return 0;
}
