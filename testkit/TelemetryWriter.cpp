/*
 * Serialises usage-telemetry contents to bytes in a newer and an older layout, appending the
 * values through ByteWriter in file order.
 */
#include "testkit/TelemetryWriter.h"

#include "testkit/ByteWriter.h"

namespace testkit {

std::vector<uint8_t> BuildTelemetryFile(const TelemetryFileFields& f)
{
    ByteWriter w;
    // The count comes from the vector, so a test may pass more or fewer than the default 27
    // counters.
    w.CString("telemv001").U32(f.lastUsageReport).U32(static_cast<uint32_t>(f.counters.size()));
    for (int32_t c : f.counters)
        w.I32(c);
    w.CString("Usage").U64(static_cast<uint64_t>(f.writeTime)).U64(static_cast<uint64_t>(f.firstUseTime));
    w.I32(f.daySlot);
    for (int32_t v : f.playRingA)
        w.I32(v);
    for (int32_t v : f.playRingB)
        w.I32(v);
    return w.Take();
}

std::vector<uint8_t> BuildOldTelemetryFile(const std::vector<int32_t>& counters)
{
    ByteWriter w;
    w.CString("telemetry").U32(static_cast<uint32_t>(counters.size()));
    for (int32_t c : counters)
        w.I32(c);
    return w.Take();
}

} // namespace testkit
