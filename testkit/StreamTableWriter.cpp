#include "testkit/StreamTableWriter.h"

#include "testkit/ByteWriter.h"

namespace testkit {

std::vector<uint8_t> BuildStreamPackNames(const std::vector<std::string>& names)
{
    ByteWriter w;
    for (const std::string& name : names)
        w.FixedString(name, 16);
    return w.Take();
}

std::vector<uint8_t> BuildTrackLookup(const std::vector<TrackLookupRecord>& records)
{
    ByteWriter w;
    for (const TrackLookupRecord& r : records)
        w.U8(r.pack).U8(0xAA).U8(0xAA).U8(0xAA).U32(r.orderKey).U32(0xDEADBEEF);
    return w.Take();
}

std::vector<uint8_t> BuildTrackHeaders(const std::vector<std::vector<BeatEntry>>& tables)
{
    ByteWriter w;
    for (const std::vector<BeatEntry>& table : tables) {
        for (size_t i = 0; i < 1000; ++i) {
            const BeatEntry e = i < table.size() ? table[i] : BeatEntry{};
            w.I32(e.timeMs).I32(e.kind);
        }
        for (uint8_t i = 1; i <= 68; ++i)
            w.U8(i);
    }
    return w.Take();
}

} // namespace testkit
