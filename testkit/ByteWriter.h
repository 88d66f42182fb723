#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace testkit {

// Builds binary fixtures field by field, little-endian, the byte order of every format the game reads.
class ByteWriter {
public:
    ByteWriter& U8(uint8_t v);
    ByteWriter& U16(uint16_t v);
    ByteWriter& U32(uint32_t v);
    ByteWriter& U64(uint64_t v);
    ByteWriter& I8(int8_t v) { return U8(static_cast<uint8_t>(v)); }
    ByteWriter& I16(int16_t v) { return U16(static_cast<uint16_t>(v)); }
    ByteWriter& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
    ByteWriter& F32(float v);
    ByteWriter& Bytes(const void* data, size_t size);
    ByteWriter& Bytes(const std::vector<uint8_t>& data) { return Bytes(data.data(), data.size()); }
    // Raw characters, no terminator.
    ByteWriter& Chars(std::string_view s) { return Bytes(s.data(), s.size()); }
    // Characters zero-padded (or cut) to a fixed width, as in fixed-size name fields.
    ByteWriter& FixedString(std::string_view s, size_t width);
    // Characters followed by a zero byte.
    ByteWriter& CString(std::string_view s);
    ByteWriter& Zeros(size_t count);
    // Pads with zeros up to the next multiple of `alignment`.
    ByteWriter& Align(size_t alignment);

    // Overwrites an earlier field, e.g. a length known only after its contents were written.
    void PatchU32(size_t offset, uint32_t v);
    void PatchU16(size_t offset, uint16_t v);
    void PatchU8(size_t offset, uint8_t v);

    size_t Size() const { return m_bytes.size(); }
    const std::vector<uint8_t>& Data() const { return m_bytes; }
    std::vector<uint8_t> Take() { return std::move(m_bytes); }
    std::string AsString() const { return std::string(m_bytes.begin(), m_bytes.end()); }

private:
    std::vector<uint8_t> m_bytes;
};

} // namespace testkit
