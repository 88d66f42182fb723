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

std::vector<uint8_t> SilentLayer3Frames(int frames, int rate, int kbps)
{
    // Bytes per frame: 144 x bitrate / rate (MPEG-1), 72 x bitrate / rate (MPEG-2), no padding.
    const bool half = rate == 22050;
    const uint8_t bitrateIndex = half ? 8 : (kbps == 32 ? 1 : 9);   // 64k (MPEG-2); 32k or 128k (MPEG-1)
    const int bitrate = half ? 64 : kbps;
    const int frameBytes = (half ? 72 : 144) * bitrate * 1000 / rate;
    std::vector<uint8_t> out;
    for (int f = 0; f < frames; ++f) {
        // Sync, version (MPEG-1 0xFB / MPEG-2 0xF3), layer III, no CRC; bitrate, rate index 0; mono.
        const uint8_t header[4] = {0xFF, static_cast<uint8_t>(half ? 0xF3 : 0xFB),
                                   static_cast<uint8_t>(bitrateIndex << 4), 0xC4};
        out.insert(out.end(), header, header + 4);
        out.insert(out.end(), static_cast<size_t>(frameBytes - 4), 0);
    }
    return out;
}

std::vector<uint8_t> ToneLayer1Frames(int frames, int rate, bool stereo, int subband, int scaleIndex)
{
    // (12 x 128000 / rate) x 4 bytes per frame: 136 at 44100 Hz, 276 at 22050 Hz.
    const bool half = rate == 22050;
    const std::size_t frameBytes = static_cast<std::size_t>(12 * 128000 / rate) * 4;
    const int channels = stereo ? 2 : 1;
    std::vector<uint8_t> out;
    for (int f = 0; f < frames; ++f) {
        const std::size_t start = out.size();
        BitWriter bits(out);
        bits.Put(0x7FF, 11);          // sync
        bits.Put(half ? 2 : 3, 2);    // MPEG-2 / MPEG-1
        bits.Put(3, 2);               // layer I
        bits.Put(1, 1);               // no CRC
        bits.Put(half ? 8 : 4, 4);    // 128 kbit/s
        bits.Put(0, 2);               // 22050 / 44100 Hz
        bits.Put(0, 2);               // no padding, private bit clear
        bits.Put(stereo ? 0 : 3, 2);  // stereo / mono
        bits.Put(0, 6);               // mode extension, copyright, original, emphasis
        for (int sb = 0; sb < 32; ++sb)
            for (int ch = 0; ch < channels; ++ch)
                bits.Put(sb == subband ? 3 : 0, 4);   // one subband carries 4-bit samples
        for (int ch = 0; ch < channels; ++ch)
            bits.Put(static_cast<uint32_t>(scaleIndex), 6);   // its scale factor (0 the largest)
        for (int s = 0; s < 12; ++s)
            for (int ch = 0; ch < channels; ++ch)
                bits.Put(s & 1 ? 15 : 0, 4);
        out.resize(start + frameBytes, 0);
    }
    return out;
}

} // namespace testkit
