#pragma once
#include <cstdint>
#include <vector>

#include "testkit/SaveFileWriter.h"

// Blocks 13 to 28 of a save file (the player's record, statistics, set pieces, streaming hold flags, ped types,
// tags, placement files, shops, gang wars, stunt jumps, entry/exit markers, radio, user markers and post effects),
// value by value as the writers give them. The defaults make blocks that load: nothing streamed or held, no tags,
// shops or set pieces, no gang war (both zone indices -1).
namespace testkit::savefile {

struct ProgressBlocks {
    int32_t money = 0;
    std::vector<uint8_t> statFloats = std::vector<uint8_t>(328);
    std::vector<uint8_t> statInts = std::vector<uint8_t>(892);
    int32_t setPieceCount = 0;
    std::vector<uint8_t> holdFlags = std::vector<uint8_t>(26316, 255);
    std::vector<uint8_t> tags;                    // one alpha per tag
    std::vector<uint8_t> placementFiles = std::vector<uint8_t>(255);   // slots 1 to 255
    std::vector<std::vector<uint8_t>> prices;     // 8 bytes each
    std::vector<uint8_t> bought;
    int32_t gangWarZoneInfo = -1;
    int32_t gangWarZone = -1;
    std::vector<std::vector<uint8_t>> stuntJumps; // 68 bytes each
    std::vector<uint16_t> markerStack;
    std::vector<uint16_t> markerTriples;          // index, flags, link, ...
    std::vector<std::vector<uint8_t>> userMarkers = std::vector<std::vector<uint8_t>>(5, std::vector<uint8_t>(28));
    std::vector<uint8_t> postEffects = std::vector<uint8_t>(348);
    // Sizes written before the records of blocks 15, 21, 23 and 28.
    int32_t playerInfoSize = 40;
    int32_t placementSlots = 256;
    int32_t gangWarSize = 96;
    int32_t postEffectSize = 348;

    // Blocks 13 to 28, or to 27 for a version-2 file.
    std::vector<Block> Build(bool withPostEffects = true) const;
};

} // namespace testkit::savefile
