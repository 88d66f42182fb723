/*
 * Serialises texture descriptions into native texture records and whole texture dictionaries.
 * WriteNativeTexture picks the field layout by platform id, fills a body buffer and wraps it in a
 * struct chunk; WriteTexDictionary nests those finished records in its own chunks. Sizes are taken
 * from the buffers unless an override replaces them.
 */
#include "testkit/NativeTextureWriter.h"

#include "testkit/ByteWriter.h"
#include "testkit/ChunkWriter.h"

namespace testkit {

std::vector<uint8_t> WriteNativeTexture(const NativeTexture& t, uint32_t platform)
{
    ByteWriter b;
    b.U32(platform);
    if (platform == 5 || platform == 8 || platform == 9) {
        b.U32(t.filterWord).FixedString(t.name, 32).FixedString(t.mask, 32);
        b.U32(t.format);
        if (platform == 5) {
            // Platform 5 stores one total for all levels, and the palette bytes, which the total
            // leaves out, come before them.
            uint64_t total = 0;
            for (const auto& l : t.levels)
                total += l.size();
            b.U16(static_cast<uint16_t>(t.alpha)).U16(static_cast<uint16_t>(t.cube));
            b.U16(static_cast<uint16_t>(t.width)).U16(static_cast<uint16_t>(t.height));
            b.U8(static_cast<uint8_t>(t.depth)).U8(static_cast<uint8_t>(t.levels.size()));
            b.U8(static_cast<uint8_t>(t.type)).U8(static_cast<uint8_t>(t.compression));
            // Zero counts as an override; just a negative value selects the computed sum.
            b.U32(static_cast<uint32_t>(t.totalSizeOverride >= 0 ? static_cast<uint64_t>(t.totalSizeOverride) : total));
            b.Bytes(t.palette);
            for (const auto& l : t.levels)
                b.Bytes(l);
        } else {
            b.U32(platform == 8 ? t.alpha : t.texelCode);
            b.U16(static_cast<uint16_t>(t.width)).U16(static_cast<uint16_t>(t.height));
            b.U8(static_cast<uint8_t>(t.depth)).U8(static_cast<uint8_t>(t.levels.size()));
            b.U8(static_cast<uint8_t>(t.type)).U8(static_cast<uint8_t>(t.compression));
            // Here each level carries its own size in front instead of sharing a total.
            for (const auto& l : t.levels)
                b.U32(static_cast<uint32_t>(l.size())).Bytes(l);
        }
    } else {
        b.U32(t.filterWord & 0xFF).U32(t.addressU).U32(t.addressV).Zeros(16);
        b.FixedString(t.name, 32).FixedString(t.mask, 32);
        // The data is gathered first because its size is written ahead of it. The size table
        // counts towards it: two levels of 64 and 16 bytes with the table give 8 + 80 = 88.
        ByteWriter data;
        if (t.sizeTable)
            for (const auto& l : t.levels)
                data.U32(static_cast<uint32_t>(l.size()));
        for (const auto& l : t.levels)
            data.Bytes(l);
        b.U8(static_cast<uint8_t>(t.levels.size())).U8(0).U8(static_cast<uint8_t>(t.alpha)).U8(0);
        b.U16(static_cast<uint16_t>(t.width)).U16(static_cast<uint16_t>(t.height));
        b.U8(static_cast<uint8_t>(t.sizeTable)).Zeros(3);
        b.U32(static_cast<uint32_t>(t.dataSizeOverride >= 0 ? static_cast<uint64_t>(t.dataSizeOverride)
                                                            : data.Data().size()));
        b.U32(0).Bytes(data.Data());
    }
    ByteWriter chunk;
    // The stored size is that of the body alone, without this 12-byte header.
    chunk.U32(kChunkStruct).U32(static_cast<uint32_t>(b.Data().size())).U32(ChunkStamp()).Bytes(b.Data());
    return chunk.Take();
}

std::vector<uint8_t> WriteTexDictionary(const std::vector<DictionaryTexture>& textures)
{
    ChunkWriter w;
    w.Begin(kChunkTexDictionary);
    w.Begin(kChunkStruct).U16(static_cast<uint16_t>(textures.size())).U16(1).End();
    for (const DictionaryTexture& t : textures) {
        // The record already begins with its own struct chunk header, so it goes in as raw bytes.
        const std::vector<uint8_t> record = WriteNativeTexture(t.texture, t.platform);
        w.Begin(kChunkTextureNative).Bytes(record.data(), record.size()).EmptyExtension().End();
    }
    w.EmptyExtension().End();
    return w.Take();
}

} // namespace testkit
