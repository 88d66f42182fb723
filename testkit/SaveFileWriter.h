#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Whole save files in their format, built without the game's stream: "BLOCK" and the 428-byte record, then each
// further block's marker and values, the remembered briefs, padding and the byte sum, cut in pieces of 65000
// bytes. With sync counters every value after block 0 except the markers carries a 2-byte counter before it, as a
// version-2 file does.
namespace testkit::savefile {

using Value = std::vector<uint8_t>;
using Block = std::vector<Value>;

constexpr int32_t kRecordSize = 428;
constexpr int32_t kPieceSize = 65000;

// The version word of version n: the CRC-32 of "VRXQZ<n>" without the final inversion.
uint32_t VersionWord(int32_t version);
// A record holding only the version word and the save name (ASCII widened to UTF-16, at most 23 characters).
std::vector<uint8_t> Record(uint32_t versionWord, const std::string& saveName);
// A little-endian i32 value.
Value I32(int32_t v);
// The remembered briefs of 20 empty entries.
std::vector<Value> EmptyBriefs();

struct File {
    std::vector<uint8_t> record;   // block 0
    std::vector<Block> blocks;     // blocks 1 .. blocks.size()
    std::vector<Value> briefs = EmptyBriefs();
    bool syncCounters = false;
    // The data before the padding and the sum.
    std::vector<uint8_t> Data() const;
    // The whole file.
    std::vector<uint8_t> Bytes() const;
};

// The byte sum of a range, each byte taken as 0..255.
uint32_t ByteSum(const uint8_t* bytes, size_t size);

} // namespace testkit::savefile
