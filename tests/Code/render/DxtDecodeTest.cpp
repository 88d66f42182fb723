/*
 * Feeds hand-built blocks to the DXT decoders and the DXT-to-ATC transcoders and compares the
 * result with worked values. The decoders and AtcExplicitFromDxt1A return a new buffer, which the
 * test passes to GameFree, while DxtToAtc and AtcFromDxt5 rewrite the caller's blocks in place. A
 * colour block has 8 bytes; DXT3, DXT5 and explicit-alpha ATC put 8 bytes of alpha in front of it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Code/render/DxtTranscode.h"
#include "Code/render/GameAlloc.h"

namespace {

// A colour block: c0, c1 and one 2-bit index for every texel.
std::vector<uint8_t> ColourBlock(uint16_t c0, uint16_t c1, uint32_t indices)
{
    // Low byte first throughout, so texel 0's index is in the lowest two bits of byte 4.
    return {static_cast<uint8_t>(c0), static_cast<uint8_t>(c0 >> 8), static_cast<uint8_t>(c1),
            static_cast<uint8_t>(c1 >> 8), static_cast<uint8_t>(indices), static_cast<uint8_t>(indices >> 8),
            static_cast<uint8_t>(indices >> 16), static_cast<uint8_t>(indices >> 24)};
}

uint32_t AllIndices(uint32_t i)
{
    uint32_t v = 0;
    for (int t = 0; t < 16; t++)
        v |= i << (2 * t);
    return v;
}

TEST(DxtDecode, BlockTable)
{
    struct Case {
        const char* name;
        uint32_t format;
        std::vector<uint8_t> block;
        uint16_t texel16;       // texel 0 of the 16-bit decode
        uint32_t type16;
        uint8_t rgba[4];        // texel 0 of the RGBA decode
    };
    // a0 <= a1 selects the table where index 6 is alpha 0 and index 7 is alpha 255; texel 0's
    // index is the low three bits of byte 2.
    std::vector<uint8_t> dxt5 = {0, 255, 6, 0, 0, 0, 0, 0};   // a0 = 0, a1 = 255, texel 0 index 6
    const std::vector<uint8_t> white = ColourBlock(0xFFFF, 0x0000, 0);
    dxt5.insert(dxt5.end(), white.begin(), white.end());
    std::vector<uint8_t> dxt5Full = {0, 255, 7, 0, 0, 0, 0, 0};
    dxt5Full.insert(dxt5Full.end(), white.begin(), white.end());
    // Texel 0 has the low nibble of the first byte: 0xA stays 0xA in 4-4-4-4 and widens to 10 * 17
    // = 170 in RGBA.
    std::vector<uint8_t> dxt3 = {0x0A, 0, 0, 0, 0, 0, 0, 0};
    dxt3.insert(dxt3.end(), white.begin(), white.end());
    // A third of white is 31 / 3 = 10 per 5-bit channel, which packs with the alpha bit to 0x5295.
    // Two thirds in 5-6-5 are 20, 42 and 20, which pack to 0xA554.
    const Case cases[] = {
        // c0 = c1: three-colour mode; index 3 is black, or transparent with one-bit alpha.
        {"dxt1 three-colour c3", GL_FMT_DXT1, ColourBlock(0xF800, 0xF800, AllIndices(3)), 0x0000, GL_TYPE_565,
         {255, 0, 0, 255}},
        {"dxt1a three-colour c3", GL_FMT_DXT1A, ColourBlock(0xF800, 0xF800, AllIndices(3)), 0xF800, GL_TYPE_5551,
         {255, 0, 0, 0}},
        // Four-colour: every texel opaque, in 5-5-5-1 layout.
        {"dxt1a four-colour c0", GL_FMT_DXT1A, ColourBlock(0xFFFF, 0x0000, 0), 0xFFFF, GL_TYPE_5551, {255, 255, 255, 255}},
        {"dxt1a four-colour c3", GL_FMT_DXT1A, ColourBlock(0xFFFF, 0x0000, AllIndices(3)), 0x5295, GL_TYPE_5551,
         {85, 85, 85, 255}},
        {"dxt1 four-colour c2", GL_FMT_DXT1, ColourBlock(0xFFFF, 0x0000, AllIndices(2)), 0xA554, GL_TYPE_565,
         {170, 170, 170, 255}},
        {"dxt3 alpha nibble", GL_FMT_DXT3, dxt3, 0xFFFA, GL_TYPE_4444, {255, 255, 255, 170}},
        {"dxt5 index 6 of the six-value table", GL_FMT_DXT5, dxt5, 0xFFF0, GL_TYPE_4444, {255, 255, 255, 0}},
        {"dxt5 index 7 of the six-value table", GL_FMT_DXT5, dxt5Full, 0xFFFF, GL_TYPE_4444, {255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t type = 0;
        uint16_t* texels = DxtDecodeTo16(c.format, 4, 4, c.block.data(), &type);
        ASSERT_NE(texels, nullptr);
        EXPECT_EQ(type, c.type16);
        EXPECT_EQ(texels[0], c.texel16) << std::hex << texels[0];
        GameFree(texels);
        uint8_t* rgba = DxtDecodeToRgba(c.format, 4, 4, c.block.data(), &type);
        ASSERT_NE(rgba, nullptr);
        EXPECT_EQ(type, GL_TYPE_UBYTE);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(rgba[i], c.rgba[i]) << i;
        GameFree(rgba);
    }
    EXPECT_EQ(DxtDecodeTo16(0x1234, 4, 4, white.data(), nullptr), nullptr);
    EXPECT_EQ(DxtDecodeToRgba(GL_FMT_ATC_RGB, 4, 4, white.data(), nullptr), nullptr);
}

TEST(DxtDecode, SmallImagesDecodeOneBlockAndKeepTheirCorner)
{
    // Indices by texel: row 0 = 0 1, row 1 = 1 0 (the rest of the block would be outside a 2 x 2 image).
    const std::vector<uint8_t> block = ColourBlock(0xF800, 0x001F, 0x1 << 2 | 0x1 << 8);
    uint8_t* rgba = DxtDecodeToRgba(GL_FMT_DXT1, 2, 2, block.data(), nullptr);
    ASSERT_NE(rgba, nullptr);
    const uint8_t expected[16] = {255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255, 255, 0, 0, 255};
    EXPECT_EQ(memcmp(rgba, expected, 16), 0);
    GameFree(rgba);
    // Sizes count whole blocks: 2 x 2 still takes one of 8 bytes, and 8 x 4 in DXT5 takes two of
    // 16.
    EXPECT_EQ(DxtByteSize(GL_FMT_DXT1, 2, 2), 8u);
    EXPECT_EQ(DxtByteSize(GL_FMT_DXT5, 8, 4), 32u);
}

TEST(AtcTranscode, ColourBlocksAndExplicitAlpha)
{
    // c0 as 5-5-5 (green loses its low bit), c1 kept, indices 0 1 2 3 become 0 3 1 2.
    std::vector<uint8_t> block = ColourBlock(0xFFFF, 0x1234, 0xE4);
    // 0xE4 holds 0, 1, 2, 3 from the low bits up; remapped to 0, 3, 1, 2 it reads 0x9C.
    uint32_t atc = 0;
    ASSERT_EQ(DxtToAtc(GL_FMT_DXT1, 4, 4, block.data(), &atc), 1);
    EXPECT_EQ(atc, GL_FMT_ATC_RGB);
    EXPECT_EQ(block, ColourBlock(0x7FFF, 0x1234, 0x9C));

    // The alpha half has to come through untouched; in the colour half 6-bit green 63 becomes
    // 5-bit 31, so 0x07E0 turns into 0x03E0.
    std::vector<uint8_t> dxt5 = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<uint8_t> colour = ColourBlock(0x07E0, 0, 0);
    dxt5.insert(dxt5.end(), colour.begin(), colour.end());
    AtcFromDxt5(4, 4, dxt5.data());
    EXPECT_EQ(std::vector<uint8_t>(dxt5.begin(), dxt5.begin() + 8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(dxt5[0 + 8] | dxt5[1 + 8] << 8, 0x03E0);
    EXPECT_EQ(DxtToAtc(GL_FMT_ATC_RGB, 4, 4, block.data(), &atc), 0);

    // DXT1 with alpha: a new buffer twice the size; transparent where a three-colour block uses index 3.
    std::vector<uint8_t> blocks = ColourBlock(0x0001, 0x0002, 3);   // texel 0 index 3, the rest index 0
    // Here c0 > c1, so index 3 is an ordinary colour and its texel stays opaque.
    const std::vector<uint8_t> opaque = ColourBlock(0x0002, 0x0001, 3);
    blocks.insert(blocks.end(), opaque.begin(), opaque.end());
    // Two 8-byte blocks become two of 16: alpha at 0 and 16, colour at 8 and 24. Only texel 0's
    // nibble, the low one, is cleared, hence 0xF0.
    uint8_t* out = AtcExplicitFromDxt1A(8, 4, blocks.data());
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out[0], 0xF0);
    for (int i = 1; i < 8; i++)
        EXPECT_EQ(out[i], 0xFF) << i;
    for (int i = 16; i < 24; i++)
        EXPECT_EQ(out[i], 0xFF) << i;
    EXPECT_EQ(out[8 + 4], 2);   // index 3 became 2
    GameFree(out);
}

} // namespace
