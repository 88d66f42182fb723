#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

// The sound-bank configuration files and bank entries.

// i16 count (`statedCount`, else `slots`), then `slots` 4820-byte slot records; each record's header is filled
// with 0xAA bytes and its sound entries with 0x55.
std::vector<uint8_t> BuildBankSlots(int slots, int16_t statedCount);
inline std::vector<uint8_t> BuildBankSlots(int slots) { return BuildBankSlots(slots, static_cast<int16_t>(slots)); }
// 12-byte records: the bank's pack index, then 11 filler bytes.
std::vector<uint8_t> BuildBankLookup(const std::vector<uint8_t>& packOfBank);
// 52-byte zero-padded pack names.
std::vector<uint8_t> BuildBankPackNames(const std::vector<std::string>& names);

struct SoundInfoRecord {
    int32_t loopStart = -1;
    uint16_t loopRate = 0;
    int16_t attenuation = 0;   // hundredths of a dB
};
// u32 bank count, u32 sound count per bank, then the 12-byte records of every bank in order (bytes 0..3 0xCCCCCCCC).
std::vector<uint8_t> BuildSoundInfo(const std::vector<std::vector<SoundInfoRecord>>& banks);

// A 44-byte RIFF header with the rate at byte 24 and the data length at byte 40 (`statedBytes`, or the samples'
// size when negative), then the mono 16-bit samples.
std::vector<uint8_t> BuildWavEntry(uint32_t rate, const std::vector<int16_t>& samples, int64_t statedBytes = -1);

// The name of sound s (0-based) of the bank numbered `numberInPack` inside its pack.
std::string BankEntryName(int numberInPack, int sound, bool mp3);

} // namespace testkit
