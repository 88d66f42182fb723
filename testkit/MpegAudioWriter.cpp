#include "testkit/MpegAudioWriter.h"

#include <cstddef>

namespace testkit {

namespace {

class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& out) : m_out(out) {}
    void Put(uint32_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i) {
            if (m_bit == 0)
                m_out.push_back(0);
            if ((value >> i) & 1)
                m_out.back() |= static_cast<uint8_t>(0x80 >> m_bit);
            m_bit = (m_bit + 1) & 7;
        }
    }

private:
    std::vector<uint8_t>& m_out;
    int m_bit = 0;
};

} // namespace

std::vector<uint8_t> SilentLayer3Frames(int frames)
{
    // 144 * 128000 / 44100 = 417 bytes per frame without padding: header, 17 bytes of zero side information
    // (no bits of main data, gain 0) and zero filler.
    constexpr int kFrameBytes = 417;
    std::vector<uint8_t> out;
    for (int f = 0; f < frames; ++f) {
        const uint8_t header[4] = {0xFF, 0xFB, 0x90, 0xC4};   // MPEG-1 Layer III, no CRC, 128k, 44100, mono
        out.insert(out.end(), header, header + 4);
        out.insert(out.end(), kFrameBytes - 4, 0);
    }
    return out;
}

std::vector<uint8_t> ToneLayer1Frames(int frames)
{
    // (12 * 128000 / 44100) * 4 = 136 bytes per frame.
    constexpr std::size_t kFrameBytes = 136;
    std::vector<uint8_t> out;
    for (int f = 0; f < frames; ++f) {
        const std::size_t start = out.size();
        BitWriter bits(out);
        bits.Put(0x7FF, 11);   // sync
        bits.Put(3, 2);        // MPEG-1
        bits.Put(3, 2);        // layer I
        bits.Put(1, 1);        // no CRC
        bits.Put(4, 4);        // 128 kbit/s
        bits.Put(0, 2);        // 44100 Hz
        bits.Put(0, 2);        // no padding, private bit clear
        bits.Put(3, 2);        // mono
        bits.Put(0, 6);        // mode extension, copyright, original, emphasis
        for (int sb = 0; sb < 32; ++sb)
            bits.Put(sb == 0 ? 3 : 0, 4);   // subband 0 carries 4-bit samples
        bits.Put(0, 6);                     // its scale factor: the largest
        for (int s = 0; s < 12; ++s)
            bits.Put(s & 1 ? 15 : 0, 4);
        out.resize(start + kFrameBytes, 0);
    }
    return out;
}

} // namespace testkit
