#pragma once
#include <cstdint>
#include <vector>

namespace testkit {

// The road-block site file: the i32 count, then the node addresses (area in the low 16 bits, index in the high 16
// bits). With `pad` the address array is filled up to its full 325 entries with none (0xFFFF areas).
std::vector<uint8_t> RoadBlockSiteFile(int32_t count, const std::vector<uint32_t>& addresses, bool pad);

} // namespace testkit
