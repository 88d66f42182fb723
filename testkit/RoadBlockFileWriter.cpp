/*
 * Builds the site file in memory, writing the count as given, whether or not it matches the number
 * of addresses.
 */
#include "testkit/RoadBlockFileWriter.h"

#include <algorithm>
#include <cstring>

namespace testkit {

std::vector<uint8_t> RoadBlockSiteFile(int32_t count, const std::vector<uint32_t>& addresses, bool pad)
{
    constexpr size_t kEntries = 325;
    // Padding never cuts the list: two addresses give 325 entries and 1304 bytes, 400 stay 400.
    const size_t n = pad ? std::max(kEntries, addresses.size()) : addresses.size();
    std::vector<uint8_t> bytes(4 + n * 4);
    std::memcpy(bytes.data(), &count, 4);
    for (size_t i = 0; i < n; ++i) {
        const uint32_t value = i < addresses.size() ? addresses[i] : 0xFFFFFFFFu;
        std::memcpy(bytes.data() + 4 + i * 4, &value, 4);
    }
    return bytes;
}

} // namespace testkit
