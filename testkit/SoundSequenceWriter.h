#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

// A CAF file of 16-bit linear PCM (big-endian samples unless `littleEndian`), channels interleaved.
std::vector<uint8_t> WriteCaf(const std::vector<int16_t>& samples, int32_t sampleRate, int32_t channels = 1,
                              bool littleEndian = false);

// One record of a sound-sequence file; fields left empty (or at the unset value) are not written.
struct SoundSequenceRecord {
    std::string name;
    int32_t volume = 100;
    int32_t loopCount = 0;
    std::string category;
    std::vector<std::string> files;
    int32_t sequenceType = 0;
};

// The XML text of a sound-sequence file holding the records in order.
std::string WriteSoundSequences(const std::vector<SoundSequenceRecord>& records);

} // namespace testkit
