/*
 * Gathers usage counters and daily play time, sends them out at intervals and keeps them in a
 * small user file. Tick drives the sending: it credits the time since the previous call to a ring
 * of day slots, then may submit changed statistics or a usage report. Init builds the table of
 * tracked values that SubmitStatistics walks. Save and Load share one binary layout, so a change
 * to one needs the same change in the other. Everything works on a single static state and reaches
 * the outside mostly through replaceable hooks.
 */
#include "Code/Core/UsageTelemetry.h"

#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Code/Core/FrameClock.h"
#include "Code/Core/MobileSettings.h"
#include "Code/gameplay/StatTracker.h"
#include "OS/AppEngineHooks.h"
#include "OS/OsByteReader.h"
#include "OS/OsDevice.h"
#include "OS/OsFile.h"
#include "OS/OsNumbers.h"
#include "OS/OsShellBridges.h"
#include "OS/OsThread.h"
#include "online/QxProfileStats.h"

UsageTelemetryState UsageTelemetry::state{};
UsageTelemetryHooks UsageTelemetry::hooks = UsageTelemetryHooks::Defaults();

namespace {

// Both headers are nine characters and a terminator, so Load can read ten bytes before it knows
// the format.
constexpr char kHeaderCurrent[10] = "telemv001";
constexpr char kHeaderOld[10] = "telemetry";
constexpr char kUsageMarker[6] = "Usage";
constexpr int32_t kMaxFileSize = 4096;

// Tracked-value table layout.
constexpr int32_t kFirstCounterEntry = 3;
constexpr int32_t kFirstSettingEntry = 30;
constexpr int32_t kFirstFloatStatEntry = 63;
// Entries 145 to 182 get id -1 in Init and are never sent.
constexpr int32_t kFirstUnusedEntry = 145;
constexpr int32_t kFirstLateStatEntry = 183;
constexpr int32_t kStatIdOffset = 63;   // entries 63.. read statistics 0.., entries 183.. statistics 120..

// Clamps at the 32-bit limits, so a full counter stays full instead of turning negative.
int32_t SaturatingAdd(int32_t a, int64_t b)
{
    const int64_t s = static_cast<int64_t>(a) + b;
    return s > INT32_MAX ? INT32_MAX : (s < INT32_MIN ? INT32_MIN : static_cast<int32_t>(s));
}

// Rounds down where C++ division rounds toward zero: -1 by 10 gives -1, not 0. Times before the
// epoch thus fall in the right day.
int64_t FloorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Reads the counter count and the counters; no more than the table holds are kept.
bool ReadCounters(OsByteReader& r, int32_t (&counters)[kUsageCounterCount])
{
    uint32_t count;
    if (!r.U32(count))
        return false;
    // Surplus counters are still read so that the fields after them line up. With a smaller count,
    // the remaining counters keep what the caller put there.
    for (uint32_t i = 0; i < count; ++i) {
        int32_t v;
        if (!r.S32(v))
            return false;
        if (i < static_cast<uint32_t>(kUsageCounterCount))
            counters[i] = v;
    }
    return true;
}

// The file: header, last report time, counters, marker, write time, first use, day slot and both play rings.
constexpr size_t kFileBytes = sizeof kHeaderCurrent + 4 + 4 + 4 * kUsageCounterCount + sizeof kUsageMarker + 8 + 8 +
                              4 + 4 * 2 * kUsagePlayRingSlots;

// Fills a buffer of known size with little-endian fields.
struct FileWriter {
    // Next byte to write; the caller provides a buffer large enough for all fields.
    uint8_t* p;

    void Bytes(const char* src, size_t n)
    {
        memcpy(p, src, n);
        p += n;
    }
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            *p++ = static_cast<uint8_t>(v >> (8 * i));
    }
    void I64(int64_t v)
    {
        // Low word first, so the eight bytes are little-endian as a whole.
        U32(static_cast<uint32_t>(static_cast<uint64_t>(v)));
        U32(static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32));
    }
};

} // namespace

// wallSeconds and milliseconds are called without a null test, so a replacement set must supply
// both; the other hooks may be null.
UsageTelemetryHooks UsageTelemetryHooks::Defaults()
{
    UsageTelemetryHooks h{};
    h.wallSeconds = AppGetUnixTimeSeconds;
    h.milliseconds = OsTimeMilliseconds;
    h.profileStatsBusy = profilestatsIsBusy;
    h.sendStatEvent = OsSendStatEvent;
    h.flushStatEvents = OsFlushStatEvents;
    h.sendProfileStats = AppSendProfileStats;
    h.machineName = OsGetMachineName;
    h.completionPercent = CStatTracker::GetCompletionPercent;
    h.gameTimeMs = [] { return CFrameClock::gameTimeMs; };
    h.collectiblesFound = [] {
        int32_t found = 0;
        for (int32_t n = 0; n < CStatTracker::kTableEntries; ++n)
            found += CStatTracker::GetTableByte(n) == 255 ? 1 : 0;
        return found;
    };
    h.mobileSetting = CMobileSettings::GetValue;
    h.statValue = CStatTracker::ReadValue;
    return h;
}

void UsageTelemetry::SetHooks(const UsageTelemetryHooks& h) { hooks = h; }

// The table built by Init is reset with the rest, so Init has to follow.
void UsageTelemetry::Reset() { state = UsageTelemetryState{}; }

void UsageTelemetry::AddCount(int32_t index, int32_t amount)
{
    // An index outside the counters is ignored.
    if (index < 0 || index >= kUsageCounterCount)
        return;
    state.usageCounters[index] = SaturatingAdd(state.usageCounters[index], amount);
    state.usageDirty = 1;
}

// Keeps a first-use time that is already set. Last sent values restart at 0, so the next
// submission carries each non-zero value. The argument is returned unchanged.
int32_t UsageTelemetry::Init(int32_t value)
{
    if (state.firstUseTime == 0)
        state.firstUseTime = static_cast<int64_t>(hooks.wallSeconds());
    for (int32_t i = 0; i < kUsageTrackedValueCount; ++i) {
        UsageTrackedValue& t = state.trackedValues[i];
        t = UsageTrackedValue{i + 1, 3, 0, 0};
        if (i >= kFirstCounterEntry && i < kFirstSettingEntry)
            t.kind = 0;
        else if (i >= kFirstSettingEntry && i < kFirstFloatStatEntry)
            t.kind = 1;
        else if (i >= kFirstFloatStatEntry && i < kFirstUnusedEntry)
            t.kind = 2;
        else if (i >= kFirstUnusedEntry && i < kFirstLateStatEntry)
            t.id = -1;
    }
    return value;
}

// The first call only notes the time, as there is no earlier tick to measure from. A non-zero flag
// credits ring B, zero ring A.
void UsageTelemetry::Tick(int32_t flag)
{
    const int64_t now = static_cast<int64_t>(hooks.wallSeconds());
    if (state.lastTickTime != 0) {
        // Whole days since the epoch, wrapped to the ring; a negative remainder is moved up into
        // range below.
        int64_t day = FloorDiv(now, kUsageSecondsPerDay) % kUsagePlayRingSlots;
        if (day < 0)
            day += kUsagePlayRingSlots;
        const int32_t slot = static_cast<int32_t>(day);
        // On a new day the slot may still hold time from an earlier turn of the ring, so it is
        // emptied before use. The interval across the day change counts wholly to the new day.
        if (slot != state.daySlot) {
            state.playRingA[slot] = 0;
            state.playRingB[slot] = 0;
            state.daySlot = slot;
        }
        // A clock set back gives no play time rather than a negative amount.
        const int64_t played = now > state.lastTickTime ? now - state.lastTickTime : 0;
        int32_t* ring = flag ? state.playRingB : state.playRingA;
        ring[slot] = SaturatingAdd(ring[slot], played);

        // While profile statistics are busy nothing is sent, but play time has already been
        // credited. At most one of the two sends happens per tick, statistics first.
        if (!(hooks.profileStatsBusy && hooks.profileStatsBusy())) {
            const uint32_t t = hooks.milliseconds();
            if (state.lastStatsSubmit + kUsageStatsSubmitIntervalMs < t) {
                SubmitStatistics();
                state.lastStatsSubmit = t;
            } else if (state.lastUsageReport - 1 >= t || state.lastUsageReport + kUsageReportIntervalMs < t ||
                       (t > kUsageExtraReportMs && state.lastUsageReport < kUsageExtraReportMs)) {
                // Due when the interval has passed, when t first goes beyond kUsageExtraReportMs,
                // or when the last report time lies ahead of t, as one loaded from an earlier run
                // can. A last time of 0 also counts as ahead, because subtracting 1 wraps to the
                // largest unsigned value.
                ReportUsage(now);
                state.lastUsageReport = t;
            }
        }
    }
    state.lastTickTime = now;
}

// Builds a blob of the values that changed since they were last put in one, and sends nothing when
// none did.
void UsageTelemetry::SubmitStatistics()
{
    state.statsBlobLength = 0;
    for (int32_t e = 0; e < kUsageTrackedValueCount; ++e) {
        UsageTrackedValue& t = state.trackedValues[e];
        if (t.id == -1)
            continue;
        int32_t value = 0;
        bool fromFloat = false;
        // Sent in hundredths of a percent: 12.5 becomes 1250.
        if (e == 0)
            value = hooks.completionPercent ? OsTruncateToInt32(hooks.completionPercent() * 100.0) : 0;
        else if (e == 1)
            value = hooks.gameTimeMs ? static_cast<int32_t>(hooks.gameTimeMs() / 1000) : 0;
        else if (e == 2)
            value = hooks.collectiblesFound ? hooks.collectiblesFound() : 0;
        else if (e < kFirstSettingEntry)
            value = state.usageCounters[e - kFirstCounterEntry];
        else if (e < kFirstFloatStatEntry)
            value = hooks.mobileSetting ? hooks.mobileSetting(e - kFirstSettingEntry) : 0;
        else {
            value = hooks.statValue ? OsTruncateToInt32(hooks.statValue(e - kStatIdOffset)) : 0;
            // Marks statistics 0 to 81 with type byte 3 below; the late statistics get 4 like the
            // other entries, though they are read the same way.
            fromFloat = e < kFirstUnusedEntry;
        }
        if (value == t.lastValue)
            continue;
        // Remembered before the mask below, so the comparison uses the full value, and remembered
        // whether or not a send hook is set.
        t.lastValue = value;

        // Only the three low bytes of the game time in seconds go out.
        const uint32_t v = e == 1 ? static_cast<uint32_t>(value) & 0x00FFFFFFu : static_cast<uint32_t>(value);
        const uint32_t id = static_cast<uint32_t>(t.id);
        // One record is the id, a type byte and the value, with the high byte first, unlike the
        // little-endian file.
        uint8_t* r = state.statsBlob + state.statsBlobLength;
        r[0] = static_cast<uint8_t>(id >> 24);
        r[1] = static_cast<uint8_t>(id >> 16);
        r[2] = static_cast<uint8_t>(id >> 8);
        r[3] = static_cast<uint8_t>(id);
        r[4] = fromFloat ? 3 : 4;
        r[5] = static_cast<uint8_t>(v >> 24);
        r[6] = static_cast<uint8_t>(v >> 16);
        r[7] = static_cast<uint8_t>(v >> 8);
        r[8] = static_cast<uint8_t>(v);
        state.statsBlobLength += kUsageStatsRecordSize;
    }
    if (state.statsBlobLength > 0 && hooks.sendProfileStats)
        hooks.sendProfileStats(state.statsBlob, state.statsBlobLength);
}

// Reports the average play time per day for each ring, along with the device name.
void UsageTelemetry::ReportUsage(int64_t now)
{
    // A first-use time read from the file may lie so far off that the difference leaves the 64-bit range: it counts
    // as the farthest there is.
    int64_t elapsed = 0;
    if (__builtin_sub_overflow(now, state.firstUseTime, &elapsed))
        elapsed = now < state.firstUseTime ? INT64_MIN : INT64_MAX;
    const int64_t days = FloorDiv(elapsed, kUsageSecondsPerDay);
    int64_t sumA = 0, sumB = 0, n = 0;
    // The clock stands before the first use: no days to average, so both results are 0.
    if (days < 0) {
        n = 0;
    } else if (days < kUsagePlayRingSlots) {
        // The ring is indexed by calendar day: average over the slots of the days since first use.
        n = days + 1;
        int64_t firstDay = FloorDiv(state.firstUseTime, kUsageSecondsPerDay) % kUsagePlayRingSlots;
        if (firstDay < 0)
            firstDay += kUsagePlayRingSlots;
        for (int64_t k = 0; k < n; ++k) {
            const int64_t slot = (firstDay + k) % kUsagePlayRingSlots;
            sumA += state.playRingA[slot];
            sumB += state.playRingB[slot];
        }
    } else {
        // Once a full ring of days has passed, each slot counts.
        n = kUsagePlayRingSlots;
        for (int32_t s = 0; s < kUsagePlayRingSlots; ++s) {
            sumA += state.playRingA[s];
            sumB += state.playRingB[s];
        }
    }
    // Whole seconds, fraction dropped: 100 seconds over 3 days gives 33.
    const int64_t u = n > 0 ? sumA / n : 0;
    const int64_t i = n > 0 ? sumB / n : 0;

    nlohmann::ordered_json usage;
    usage["u"] = u;
    usage["i"] = i;
    nlohmann::ordered_json device;
    device[std::string("ios_") + (hooks.machineName ? hooks.machineName() : "")] = 1;
    if (hooks.sendStatEvent) {
        // The text from dump lives only until the call returns, so the hook must not keep the
        // pointer.
        hooks.sendStatEvent("usage", nullptr, usage.dump().c_str());
        hooks.sendStatEvent("device", nullptr, device.dump().c_str());
    }
    if (hooks.flushStatEvents)
        hooks.flushStatEvents();
}

void UsageTelemetry::Save()
{
    // The counters are written cleared, and cleared once the file is in place; nothing changes when it is not.
    uint8_t out[kFileBytes];
    FileWriter w{out};
    w.Bytes(kHeaderCurrent, sizeof kHeaderCurrent);
    // The fields follow the order in which Load reads them, and their sizes must add up to
    // kFileBytes.
    w.U32(state.lastUsageReport);
    w.U32(kUsageCounterCount);
    for (int32_t c = 0; c < kUsageCounterCount; ++c)
        w.U32(0);
    w.Bytes(kUsageMarker, sizeof kUsageMarker);
    w.I64(static_cast<int64_t>(hooks.wallSeconds()));
    w.I64(state.firstUseTime);
    w.U32(static_cast<uint32_t>(state.daySlot));
    for (int32_t v : state.playRingA)
        w.U32(static_cast<uint32_t>(v));
    for (int32_t v : state.playRingB)
        w.U32(static_cast<uint32_t>(v));
    assert(w.p == out + kFileBytes);
    // On failure the counters and the dirty flag stay, so a later Save can try again.
    if (OsFileReplace(kUsageTelemetryFileName, out, kFileBytes) != OS_FILE_OK)
        return;
    memset(state.usageCounters, 0, sizeof state.usageCounters);
    state.usageDirty = 0;
}

// Returns the error when the file cannot be opened. A file with an unknown header or damaged
// content still gives OS_FILE_OK, with the state untouched.
int32_t UsageTelemetry::Load()
{
    OsFile* file = nullptr;
    const int32_t opened = OsFileOpen(OS_FILE_USER, &file, kUsageTelemetryFileName, OS_FILE_READ);
    if (opened != OS_FILE_OK)
        return opened;
    int32_t size = OsFileSize(file);
    if (size < 0)
        size = 0;
    if (size > kMaxFileSize)
        size = kMaxFileSize;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    OsFileRead(file, bytes.data(), size);
    OsFileClose(file);

    // A damaged file changes nothing: fields are taken only once the whole layout has been read.
    OsByteReader r(bytes.data(), bytes.size());
    char header[10];
    if (!r.Bytes(header, sizeof header))
        return OS_FILE_OK;
    // The old format supplies the counters only; play time and first use stay as they are.
    if (memcmp(header, kHeaderOld, sizeof header) == 0) {
        int32_t counters[kUsageCounterCount] = {};
        if (ReadCounters(r, counters))
            memcpy(state.usageCounters, counters, sizeof counters);
        return OS_FILE_OK;
    }
    // Six characters are compared, so the digits after them do not matter.
    if (memcmp(header, "telemv", 6) != 0)
        return OS_FILE_OK;

    // Working on a copy keeps what the file does not hold, such as the last tick time and the
    // tracked values.
    UsageTelemetryState loaded = state;
    uint32_t lastUsageReport;
    char marker[6];
    int64_t writeTime, firstUseTime;
    int32_t daySlot;
    // Counters the file does not list end up 0 instead of keeping their present value.
    memset(loaded.usageCounters, 0, sizeof loaded.usageCounters);
    // The marker and the write time are read only to step past them; their values are not checked.
    bool ok = r.U32(lastUsageReport) && ReadCounters(r, loaded.usageCounters) && r.Bytes(marker, sizeof marker) &&
              r.S64(writeTime) && r.S64(firstUseTime) && r.S32(daySlot);
    for (int32_t s = 0; ok && s < kUsagePlayRingSlots; ++s)
        ok = r.S32(loaded.playRingA[s]);
    for (int32_t s = 0; ok && s < kUsagePlayRingSlots; ++s)
        ok = r.S32(loaded.playRingB[s]);
    // A day slot outside the ring rejects the whole file.
    if (!ok || daySlot < 0 || daySlot >= kUsagePlayRingSlots)
        return OS_FILE_OK;
    loaded.lastUsageReport = lastUsageReport;
    loaded.firstUseTime = firstUseTime;
    loaded.daySlot = daySlot;
    state = loaded;
    return OS_FILE_OK;
}
