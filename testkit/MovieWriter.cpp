/*
 * Builds small MP4 files in memory, from the inside out: a payload is completed first, then Mp4Box
 * puts its size and type in front, since the size must be known before the bytes that follow it.
 */
#include "testkit/MovieWriter.h"

#include <cstddef>

namespace testkit {

void AppendBE32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

std::vector<uint8_t> Mp4Box(const std::string& type, const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> out;
    // The size counts its own 8-byte header, so an empty payload gives 8.
    AppendBE32(out, static_cast<uint32_t>(8 + payload.size()));
    // A type shorter than four characters is padded with spaces and a longer one is cut.
    for (std::size_t i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(i < type.size() ? type[i] : ' '));
    for (uint8_t b : payload)
        out.push_back(b);
    return out;
}

std::vector<uint8_t> Mp4MovieHeader(uint32_t timescale, uint64_t duration, bool version1)
{
    std::vector<uint8_t> p;
    AppendBE32(p, version1 ? 0x01000000u : 0u);
    if (version1) {
        AppendBE32(p, 0), AppendBE32(p, 0), AppendBE32(p, 0), AppendBE32(p, 0);   // creation, modification
        AppendBE32(p, timescale);
        AppendBE32(p, static_cast<uint32_t>(duration >> 32));
        AppendBE32(p, static_cast<uint32_t>(duration));
    } else {
        AppendBE32(p, 0), AppendBE32(p, 0);
        AppendBE32(p, timescale);
        // Version 0 keeps just the low 32 bits of the duration. Its payload is 4 + 8 + 4 + 4 + 80
        // = 100 bytes, against 112 in version 1.
        AppendBE32(p, static_cast<uint32_t>(duration));
    }
    p.resize(p.size() + 80, 0);   // rate, volume, matrix and the rest, unused here
    return Mp4Box("mvhd", p);
}

std::vector<uint8_t> Mp4Movie(uint32_t timescale, uint64_t duration, bool version1)
{
    std::vector<uint8_t> out = Mp4Box("ftyp", {'m', '4', 'v', ' ', 0, 0, 0, 0});
    for (uint8_t b : Mp4Box("moov", Mp4MovieHeader(timescale, duration, version1)))
        out.push_back(b);
    for (uint8_t b : Mp4Box("mdat", std::vector<uint8_t>()))
        out.push_back(b);
    return out;
}

} // namespace testkit
