#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

// Minimal MP4 movie containers (big-endian boxes): enough for a player that reads the movie's length.

// One box: 32-bit size, four-character type, payload.
std::vector<uint8_t> Mp4Box(const std::string& type, const std::vector<uint8_t>& payload);
// A movie header box ("mvhd") of version 0 or 1 with the given time scale and duration.
std::vector<uint8_t> Mp4MovieHeader(uint32_t timescale, uint64_t duration, bool version1 = false);
// "ftyp", "moov" holding the movie header, and an empty "mdat".
std::vector<uint8_t> Mp4Movie(uint32_t timescale, uint64_t duration, bool version1 = false);
void AppendBE32(std::vector<uint8_t>& out, uint32_t v);

} // namespace testkit
