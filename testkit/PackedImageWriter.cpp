/*
 * Writes packed-image records as JSON text by joining strings, keeping the order of records and
 * levels. No records give an empty object, and a record without levels gives an empty array.
 */
#include "testkit/PackedImageWriter.h"

namespace testkit {

std::string WritePackedImageDescription(const std::vector<PackedImageRecord>& records)
{
    std::string out = "{\n";
    for (size_t r = 0; r < records.size(); ++r) {
        // Names and paths go in unescaped, so a quote or backslash in them must already be escaped
        // by the caller.
        out += "  \"" + records[r].fileName + "\": [";
        const std::vector<PackedImageEntry>& levels = records[r].levels;
        for (size_t i = 0; i < levels.size(); ++i) {
            const PackedImageEntry& e = levels[i];
            out += "{\"xPos\": " + std::to_string(e.xPos) + ", \"yPos\": " + std::to_string(e.yPos) +
                   ", \"Width\": " + std::to_string(e.width) + ", \"Height\": " + std::to_string(e.height) +
                   ", \"PackedPath\": \"" + e.packedPath + "\", \"xOffset\": " + std::to_string(e.xOffset) +
                   ", \"yOffset\": " + std::to_string(e.yOffset) +
                   ", \"originalWidth\": " + std::to_string(e.originalWidth) +
                   ", \"originalHeight\": " + std::to_string(e.originalHeight) + "}";
            // Commas go just between items, as JSON allows none after the last.
            if (i + 1 < levels.size())
                out += ", ";
        }
        out += r + 1 < records.size() ? "],\n" : "]\n";
    }
    return out + "}\n";
}

} // namespace testkit
