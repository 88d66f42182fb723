#pragma once
#include <cstdint>

// Usage record: menu-action counters, first use, play time per day and the last values of tracked game
// figures. Ticked every 30 seconds by the game loop; hands usage reports and profile statistics to the shell.
// Wall-clock times and play time are whole seconds throughout; report timers are process milliseconds.

constexpr int32_t kUsageCounterCount = 27;
constexpr int32_t kUsagePlayRingSlots = 30;
constexpr int32_t kUsageTrackedValueCount = 406;
constexpr int64_t kUsageSecondsPerDay = 86400;
constexpr uint32_t kUsageStatsSubmitIntervalMs = 600000;
constexpr uint32_t kUsageReportIntervalMs = 7200000;
constexpr uint32_t kUsageExtraReportMs = 900000;
constexpr int32_t kUsageStatsRecordSize = 9;
constexpr const char* kUsageTelemetryFileName = "vrxqztelem.set";

struct UsageTrackedValue {
    int32_t id;          // -1: unused entry
    int32_t kind;
    int32_t lastValue;   // as submitted (floats converted to integers)
    int32_t spare;
};

struct UsageTelemetryState {
    int32_t usageCounters[kUsageCounterCount];
    int32_t usageDirty;
    int64_t firstUseTime;   // wall-clock seconds
    int64_t lastTickTime;   // wall-clock seconds, 0 before the first tick
    int32_t daySlot;        // 0..29
    int32_t playRingA[kUsagePlayRingSlots];   // seconds of play per day slot, ticks with flag 0
    int32_t playRingB[kUsagePlayRingSlots];   // ... ticks with flag 1
    uint32_t lastStatsSubmit;                 // process milliseconds
    uint32_t lastUsageReport;                 // process milliseconds
    UsageTrackedValue trackedValues[kUsageTrackedValueCount];
    uint8_t statsBlob[kUsageTrackedValueCount * kUsageStatsRecordSize];
    int32_t statsBlobLength;
};

// Where telemetry reads its clocks and the figures of other systems, and where its reports go. The defaults
// are the shell's wall clock and bridges and the platform's millisecond clock; a figure source left null
// reads 0.
struct UsageTelemetryHooks {
    double (*wallSeconds)();
    uint32_t (*milliseconds)();
    bool (*profileStatsBusy)();
    void (*sendStatEvent)(const char* event, const char* name, const char* value);
    void (*flushStatEvents)();
    void (*sendProfileStats)(const uint8_t* bytes, int32_t length);
    const char* (*machineName)();

    float (*completionPercent)();             // 0..100
    uint32_t (*gameTimeMs)();
    int32_t (*collectiblesFound)();           // collectible records holding 255, of 100
    int32_t (*mobileSetting)(int32_t row);    // rows 0..32
    float (*statValue)(int32_t id);           // statistics 0..81 and 120 up

    static UsageTelemetryHooks Defaults();
};

class UsageTelemetry {
public:
    // Reads the telemetry file from the user folder; the open result (0 when read).
    static int32_t Load();
    static int32_t Init(int32_t value);
    static void Tick(int32_t flag);
    static void Save();
    static void AddCount(int32_t index, int32_t amount);

    static void SetHooks(const UsageTelemetryHooks& hooks);
    // Back to the state of a fresh process (the hooks stay).
    static void Reset();
    static const UsageTelemetryState& State() { return state; }

private:
    static void SubmitStatistics();
    static void ReportUsage(int64_t now);

    static UsageTelemetryState state;
    static UsageTelemetryHooks hooks;
};
