#pragma once
#include <cstdint>
#include <vector>

namespace testkit {

// Contents of a usage-telemetry file ("vrxqztelem.set").
struct TelemetryFileFields {
    uint32_t lastUsageReport = 0;
    std::vector<int32_t> counters = std::vector<int32_t>(27, 0);
    int64_t writeTime = 0;
    int64_t firstUseTime = 0;
    int32_t daySlot = 0;
    int32_t playRingA[30] = {};
    int32_t playRingB[30] = {};
};

// The current layout: "telemv001", report time, counters, "Usage", write time, first use, day slot, rings.
std::vector<uint8_t> BuildTelemetryFile(const TelemetryFileFields& f);
// The older layout: "telemetry", then only the counter count and the counters.
std::vector<uint8_t> BuildOldTelemetryFile(const std::vector<int32_t>& counters);

} // namespace testkit
