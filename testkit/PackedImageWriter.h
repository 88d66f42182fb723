#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

// One mip level of a sub-image in a packed-image description.
struct PackedImageEntry {
    int32_t xPos = 0, yPos = 0, width = 0, height = 0;
    std::string packedPath;
    int32_t xOffset = 0, yOffset = 0, originalWidth = 0, originalHeight = 0;
};

struct PackedImageRecord {
    std::string fileName; // with ".png"
    std::vector<PackedImageEntry> levels;
};

// The JSON description of packed images: file name to the array of its levels' entries.
std::string WritePackedImageDescription(const std::vector<PackedImageRecord>& records);

} // namespace testkit
