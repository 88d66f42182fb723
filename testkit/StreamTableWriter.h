#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

// The stream configuration files: pack names, the track lookup and the per-track beat tables.

// 16-byte zero-padded names; a name of 16 characters fills its record with no terminator.
std::vector<uint8_t> BuildStreamPackNames(const std::vector<std::string>& names);

struct TrackLookupRecord {
    uint8_t pack = 0;
    uint32_t orderKey = 0;
};
// 12-byte records: pack index, 3 filler bytes, order key, 4 filler bytes.
std::vector<uint8_t> BuildTrackLookup(const std::vector<TrackLookupRecord>& records);

struct BeatEntry {
    int32_t timeMs = -1;
    int32_t kind = 0;
};
// 8068-byte records: the given entries, {-1, 0} up to 1000 entries, then 68 bytes counting up from 1.
std::vector<uint8_t> BuildTrackHeaders(const std::vector<std::vector<BeatEntry>>& tables);

} // namespace testkit
