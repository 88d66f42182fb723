#include "testkit/SoundSequenceWriter.h"

#include <cstring>

namespace testkit {

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

void Put64(std::vector<uint8_t>& out, uint64_t v)
{
    Put32(out, uint32_t(v >> 32));
    Put32(out, uint32_t(v));
}

// Byte by byte: GCC 12 takes a range insert here for a write past the vector's end.
void PutTag(std::vector<uint8_t>& out, const char* tag)
{
    for (int32_t i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(tag[i]));
}

} // namespace

std::vector<uint8_t> WriteCaf(const std::vector<int16_t>& samples, int32_t sampleRate, int32_t channels,
                              bool littleEndian)
{
    std::vector<uint8_t> out;
    PutTag(out, "caff");
    out.push_back(0);
    out.push_back(1); // version
    out.push_back(0);
    out.push_back(0); // flags
    PutTag(out, "desc");
    Put64(out, 32);
    const double rate = sampleRate;
    uint64_t rateBits;
    std::memcpy(&rateBits, &rate, sizeof(rateBits));
    Put64(out, rateBits);
    PutTag(out, "lpcm");
    Put32(out, littleEndian ? 2u : 0u);
    Put32(out, uint32_t(2 * channels)); // bytes per packet
    Put32(out, 1);                      // frames per packet
    Put32(out, uint32_t(channels));
    Put32(out, 16);
    PutTag(out, "data");
    Put64(out, 4 + 2 * uint64_t(samples.size()));
    Put32(out, 0); // edit count
    for (int16_t s : samples) {
        const uint16_t u = uint16_t(s);
        out.push_back(uint8_t(littleEndian ? u : u >> 8));
        out.push_back(uint8_t(littleEndian ? u >> 8 : u));
    }
    return out;
}

std::string WriteSoundSequences(const std::vector<SoundSequenceRecord>& records)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Sequences>\n";
    for (const SoundSequenceRecord& r : records) {
        xml += "  <SoundData>\n";
        if (!r.name.empty())
            xml += "    <Name>" + r.name + "</Name>\n";
        xml += "    <Volume>" + std::to_string(r.volume) + "</Volume>\n";
        xml += "    <SequenceType>" + std::to_string(r.sequenceType) + "</SequenceType>\n";
        xml += "    <LoopCount>" + std::to_string(r.loopCount) + "</LoopCount>\n";
        if (!r.category.empty())
            xml += "    <Category>" + r.category + "</Category>\n";
        xml += "    <Files>\n";
        for (const std::string& f : r.files)
            xml += "      <File>" + f + "</File>\n";
        xml += "    </Files>\n  </SoundData>\n";
    }
    return xml + "</Sequences>\n";
}

} // namespace testkit
