#include "testkit/SoundBankWriter.h"

#include <cstdio>

#include "testkit/ByteWriter.h"

namespace testkit {

std::vector<uint8_t> BuildBankSlots(int slots, int16_t statedCount)
{
    ByteWriter w;
    w.I16(statedCount);
    for (int i = 0; i < slots; ++i) {
        for (int b = 0; b < 20; ++b)
            w.U8(0xAA);
        for (int b = 0; b < 4800; ++b)
            w.U8(0x55);
    }
    return w.Take();
}

std::vector<uint8_t> BuildBankLookup(const std::vector<uint8_t>& packOfBank)
{
    ByteWriter w;
    for (uint8_t pack : packOfBank) {
        w.U8(pack);
        for (int b = 0; b < 11; ++b)
            w.U8(0xEE);
    }
    return w.Take();
}

std::vector<uint8_t> BuildBankPackNames(const std::vector<std::string>& names)
{
    ByteWriter w;
    for (const std::string& name : names)
        w.FixedString(name, 52);
    return w.Take();
}

std::vector<uint8_t> BuildSoundInfo(const std::vector<std::vector<SoundInfoRecord>>& banks)
{
    ByteWriter w;
    w.U32(static_cast<uint32_t>(banks.size()));
    for (const auto& bank : banks)
        w.U32(static_cast<uint32_t>(bank.size()));
    for (const auto& bank : banks)
        for (const SoundInfoRecord& r : bank)
            w.U32(0xCCCCCCCC).I32(r.loopStart).U16(r.loopRate).I16(r.attenuation);
    return w.Take();
}

std::vector<uint8_t> BuildWavEntry(uint32_t rate, const std::vector<int16_t>& samples, int64_t statedBytes)
{
    const auto bytes = static_cast<uint32_t>(samples.size() * 2);
    ByteWriter w;
    w.Chars("RIFF").U32(36 + bytes).Chars("WAVE").Chars("fmt ").U32(16).U16(1).U16(1).U32(rate).U32(rate * 2);
    w.U16(2).U16(16).Chars("data").U32(statedBytes < 0 ? bytes : static_cast<uint32_t>(statedBytes));
    for (int16_t s : samples)
        w.I16(s);
    return w.Take();
}

std::string BankEntryName(int numberInPack, int sound, bool mp3)
{
    char name[48];
    std::snprintf(name, sizeof name, "Bank_%03d/sound_%03d.%s", numberInPack, sound + 1, mp3 ? "mp3" : "wav");
    return name;
}

} // namespace testkit
