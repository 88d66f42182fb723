#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "testkit/ByteWriter.h"

namespace testkit {

// Chunk ids of the scene streams.
enum ChunkType : uint32_t {
    kChunkStruct = 1,
    kChunkString = 2,
    kChunkExtension = 3,
    kChunkCamera = 5,
    kChunkTexture = 6,
    kChunkMaterial = 7,
    kChunkMaterialList = 8,
    kChunkFrameList = 14,
    kChunkGeometry = 15,
    kChunkClump = 16,
    kChunkLight = 18,
    kChunkUnicodeString = 19,
    kChunkAtomic = 20,
    kChunkTextureNative = 21,
    kChunkTexDictionary = 22,
    kChunkGeometryList = 26,
};

// One frame of a frame list chunk: axes and position of its modelling matrix and its parent's index (-1 none).
struct FrameRecord {
    float right[3] = {1, 0, 0};
    float up[3] = {0, 1, 0};
    float at[3] = {0, 0, 1};
    float pos[3] = {0, 0, 0};
    int32_t parent = -1;
    uint32_t flags = 3;
};

// Library stamps: the new encoding (version in bits 16-31, build in 0-15) and the old one (version >> 8, below 0x10000).
uint32_t ChunkStamp(uint32_t version = 0x36003, uint32_t build = 0xffff);
uint32_t OldChunkStamp(uint32_t version);

// Writes scene chunk streams: 12-byte headers {type, length, stamp}, nested chunks whose lengths are patched in when
// they end, and the fields in between. Every header carries the writer's stamp unless one is given.
//
//   ChunkWriter w;
//   w.Begin(kChunkFrameList)
//        .Begin(kChunkStruct).I32(1).Floats({1,0,0, 0,1,0, 0,0,1, 0,0,0}).I32(-1).U32(0).End()
//        .EmptyExtension()
//    .End();
class ChunkWriter {
public:
    explicit ChunkWriter(uint32_t version = 0x36003, uint32_t build = 0xffff);

    // The stamp for the headers that follow.
    ChunkWriter& SetVersion(uint32_t version, uint32_t build = 0xffff);
    ChunkWriter& SetRawStamp(uint32_t stamp);

    // Opens a chunk; End patches its length to what was written since.
    ChunkWriter& Begin(uint32_t type);
    ChunkWriter& BeginStamped(uint32_t type, uint32_t stamp);
    ChunkWriter& End();
    // A whole chunk with these contents.
    ChunkWriter& Chunk(uint32_t type, const std::vector<uint8_t>& contents);
    // A header with a length of the caller's choosing (nothing patched), for malformed fixtures.
    ChunkWriter& Header(uint32_t type, uint32_t length);
    ChunkWriter& Header(uint32_t type, uint32_t length, uint32_t stamp);

    // String chunk: the text and its terminator, zero-padded to (length + 8) rounded down to a multiple of 8.
    ChunkWriter& String(std::string_view text);
    // String chunk of 16-bit characters (no padding beyond the terminator).
    ChunkWriter& UnicodeString(std::string_view text);
    // Extension chunk with no plug-in data.
    ChunkWriter& EmptyExtension();
    // Frame list chunk: the struct with the records, then an empty extension chunk per frame.
    ChunkWriter& FrameList(const std::vector<FrameRecord>& frames);
    // Just the struct chunk of a frame list (the caller adds the extension chunks).
    ChunkWriter& FrameListStruct(const std::vector<FrameRecord>& frames);

    ChunkWriter& U8(uint8_t v) { m_out.U8(v); return *this; }
    ChunkWriter& U16(uint16_t v) { m_out.U16(v); return *this; }
    ChunkWriter& U32(uint32_t v) { m_out.U32(v); return *this; }
    ChunkWriter& I32(int32_t v) { m_out.I32(v); return *this; }
    ChunkWriter& F32(float v) { m_out.F32(v); return *this; }
    ChunkWriter& Floats(std::initializer_list<float> values);
    ChunkWriter& Bytes(const void* data, size_t size) { m_out.Bytes(data, size); return *this; }
    ChunkWriter& Bytes(const std::vector<uint8_t>& data) { m_out.Bytes(data); return *this; }
    ChunkWriter& Chars(std::string_view s) { m_out.Chars(s); return *this; }
    ChunkWriter& Zeros(size_t count) { m_out.Zeros(count); return *this; }

    // Open chunks (0 when every Begin has its End).
    size_t Depth() const { return m_open.size(); }
    size_t Size() const { return m_out.Size(); }
    const std::vector<uint8_t>& Data() const { return m_out.Data(); }
    // The bytes; every chunk must have been ended.
    std::vector<uint8_t> Take();
    // The first `size` bytes, for truncated fixtures.
    std::vector<uint8_t> TakePrefix(size_t size);

private:
    ByteWriter m_out;
    std::vector<size_t> m_open;   // offsets of the length fields of open chunks
    uint32_t m_stamp;
};

} // namespace testkit
