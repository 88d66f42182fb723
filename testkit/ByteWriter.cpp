/*
 * Appends values to a growing byte buffer, low byte first whatever the host's byte order. Wider
 * integers are split down to U8, and the appending calls return the writer so they can be chained.
 * The Patch calls overwrite bytes already written and do not grow the buffer.
 */
#include "testkit/ByteWriter.h"

#include <cstring>

namespace testkit {

ByteWriter& ByteWriter::U8(uint8_t v)
{
    m_bytes.push_back(v);
    return *this;
}

ByteWriter& ByteWriter::U16(uint16_t v)
{
    U8(static_cast<uint8_t>(v));
    return U8(static_cast<uint8_t>(v >> 8));
}

ByteWriter& ByteWriter::U32(uint32_t v)
{
    U16(static_cast<uint16_t>(v));
    return U16(static_cast<uint16_t>(v >> 16));
}

ByteWriter& ByteWriter::U64(uint64_t v)
{
    U32(static_cast<uint32_t>(v));
    return U32(static_cast<uint32_t>(v >> 32));
}

ByteWriter& ByteWriter::F32(float v)
{
    uint32_t bits;
    // Copies the bit pattern, not the value: 1.0f becomes 00 00 80 3F.
    std::memcpy(&bits, &v, sizeof bits);
    return U32(bits);
}

ByteWriter& ByteWriter::Bytes(const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    // The source must not lie inside this writer's own buffer, which may move while it grows.
    m_bytes.insert(m_bytes.end(), p, p + size);
    return *this;
}

ByteWriter& ByteWriter::FixedString(std::string_view s, size_t width)
{
    // A text that fills the width gets no terminator: "abcdef" at width 4 is stored as "abcd".
    size_t n = s.size() < width ? s.size() : width;
    Bytes(s.data(), n);
    return Zeros(width - n);
}

ByteWriter& ByteWriter::CString(std::string_view s)
{
    Chars(s);
    return U8(0);
}

ByteWriter& ByteWriter::Zeros(size_t count)
{
    m_bytes.insert(m_bytes.end(), count, 0);
    return *this;
}

ByteWriter& ByteWriter::Align(size_t alignment)
{
    // Counted from the start of the buffer: size 5 aligned to 4 gains 3 zeros. An alignment of 0
    // or 1 adds nothing.
    if (alignment > 1 && m_bytes.size() % alignment != 0)
        Zeros(alignment - m_bytes.size() % alignment);
    return *this;
}

void ByteWriter::PatchU32(size_t offset, uint32_t v)
{
    // at() throws std::out_of_range past the end, after the bytes that still fitted were changed.
    for (int i = 0; i < 4; ++i)
        m_bytes.at(offset + i) = static_cast<uint8_t>(v >> (8 * i));
}

void ByteWriter::PatchU16(size_t offset, uint16_t v)
{
    m_bytes.at(offset) = static_cast<uint8_t>(v);
    m_bytes.at(offset + 1) = static_cast<uint8_t>(v >> 8);
}

void ByteWriter::PatchU8(size_t offset, uint8_t v) { m_bytes.at(offset) = v; }

} // namespace testkit
