#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

// Little-endian fields of file, save and network data, decoded from bytes whatever the host's byte order.
inline uint16_t OsReadLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t OsReadLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline float OsReadLEFloat(const uint8_t* p)
{
    const uint32_t bits = OsReadLE32(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// A cursor over a byte block that never reads past its end. A read that does not fit reads nothing, leaves the
// cursor where it is, answers false (or 0 in the value forms, and zeros in Bytes' output) and marks the reader
// failed for good, so a run of value reads can be checked once with Ok().
class OsByteReader {
public:
    OsByteReader(const uint8_t* data, size_t size, size_t pos = 0) : m_data(data), m_size(size), m_pos(pos) {}
    explicit OsByteReader(std::span<const uint8_t> bytes, size_t pos = 0)
        : m_data(bytes.data()), m_size(bytes.size()), m_pos(pos)
    {
    }

    size_t Pos() const { return m_pos; }
    size_t Remaining() const { return m_pos <= m_size ? m_size - m_pos : 0; }
    bool Has(uint64_t n) const { return m_pos <= m_size && n <= m_size - m_pos; }
    bool AtEnd() const { return m_pos == m_size; }
    bool Ok() const { return m_ok; }

    bool Seek(uint64_t offset)
    {
        if (offset > m_size)
            return Fail();
        m_pos = static_cast<size_t>(offset);
        return true;
    }
    bool Skip(uint64_t n)
    {
        if (!Has(n))
            return Fail();
        m_pos += static_cast<size_t>(n);
        return true;
    }
    bool Bytes(void* out, size_t n)
    {
        if (!Has(n)) {
            if (n)
                std::memset(out, 0, n);
            return Fail();
        }
        if (n)
            std::memcpy(out, m_data + m_pos, n);
        m_pos += n;
        return true;
    }

    bool U8(uint8_t& v) { return Bytes(&v, 1); }
    bool U16(uint16_t& v) { return Field(v, 2, [](const uint8_t* p) { return OsReadLE16(p); }); }
    bool S16(int16_t& v) { return Field(v, 2, [](const uint8_t* p) { return static_cast<int16_t>(OsReadLE16(p)); }); }
    bool U32(uint32_t& v) { return Field(v, 4, OsReadLE32); }
    bool S32(int32_t& v) { return Field(v, 4, [](const uint8_t* p) { return static_cast<int32_t>(OsReadLE32(p)); }); }
    bool F32(float& v) { return Field(v, 4, OsReadLEFloat); }
    bool U64(uint64_t& v)
    {
        return Field(v, 8, [](const uint8_t* p) { return uint64_t(OsReadLE32(p + 4)) << 32 | OsReadLE32(p); });
    }
    bool S64(int64_t& v)
    {
        uint64_t u;
        if (!U64(u))
            return false;
        v = static_cast<int64_t>(u);
        return true;
    }

    uint8_t U8() { return Value<uint8_t>(&OsByteReader::U8); }
    uint16_t U16() { return Value<uint16_t>(&OsByteReader::U16); }
    int16_t S16() { return Value<int16_t>(&OsByteReader::S16); }
    uint32_t U32() { return Value<uint32_t>(&OsByteReader::U32); }
    int32_t S32() { return Value<int32_t>(&OsByteReader::S32); }
    float F32() { return Value<float>(&OsByteReader::F32); }

private:
    bool Fail()
    {
        m_ok = false;
        return false;
    }
    template <class T, class Decode>
    bool Field(T& v, size_t n, Decode decode)
    {
        if (!Has(n))
            return Fail();
        v = decode(m_data + m_pos);
        m_pos += n;
        return true;
    }
    template <class T>
    T Value(bool (OsByteReader::*read)(T&))
    {
        T v{};
        return (this->*read)(v) ? v : T{};
    }

    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos;
    bool m_ok = true;
};
