/*
 * Checks the texture recycler, the byte size of mip levels and the conversion of texels to RGBA8.
 * The recycler tests install a deleter that only logs names in g_deleted, so they can tell a
 * parked texture from a deleted one. The other tests run tables of formats against expected bytes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Code/render/RqTexture.h"

namespace {

std::vector<uint32_t> g_deleted;
void RecordDelete(uint32_t name) { g_deleted.push_back(name); }

RqTextureRecycler MakeRecycler(uint32_t budget)
{
    RqTextureRecycler r;
    r.budget = budget;
    r.deleter = RecordDelete;
    // The log is shared by all recyclers, so names deleted by an earlier one must not count here.
    g_deleted.clear();
    return r;
}

TEST(RqTextureRecycler, ServesTheSameSizeOrUpToHalfAgainLarger)
{
    struct Case {
        uint32_t parked, wanted;
        bool served;
    };
    // A parked texture serves a request if it is at least as large and at most 1.5 times the
    // request: 667 x 1.5 = 1000.5 admits 1000, while 666 x 1.5 = 999 does not.
    const Case cases[] = {{1000, 1000, true}, {1000, 700, true}, {1000, 667, true}, {1000, 666, false},
                          {1000, 600, false}, {1000, 1001, false}};
    for (const Case& c : cases) {
        RqTextureRecycler r = MakeRecycler(0x100000);
        r.Give(7, c.parked);
        EXPECT_EQ(r.Take(c.wanted), c.served ? 7u : 0u) << c.parked << " for " << c.wanted;
        EXPECT_EQ(r.total, c.served ? 0u : c.parked);
        r.Release();
    }
}

TEST(RqTextureRecycler, KeepsWithinTheBudget)
{
    RqTextureRecycler r = MakeRecycler(0x100000);
    r.Give(1, 200 * 1024); // parked
    EXPECT_EQ(r.count, 1u);
    r.Give(2, 256 * 1024); // a quarter of the budget: deleted at once
    EXPECT_EQ(r.count, 1u);
    EXPECT_EQ(g_deleted, std::vector<uint32_t>{2});
    // Thirty more textures cannot all fit: beside the parked 200 KiB there is room for eight of
    // 100 KiB in 1024 KiB.
    for (uint32_t name = 10; name < 40; name++)
        r.Give(name, 100 * 1024);
    EXPECT_LE(r.total, r.budget);
    // Names 1, 2 and 10 to 39 make 32, and each must be either parked or deleted, so none leaks.
    EXPECT_EQ(g_deleted.size() + r.count, 32u);
    uint64_t sum = 0;
    for (uint32_t i = 0; i < r.count; i++)
        sum += r.entries[i].size;
    EXPECT_EQ(sum, r.total);
    r.Clear();
    EXPECT_EQ(r.count, 0u);
    EXPECT_EQ(r.total, 0u);
    EXPECT_EQ(g_deleted.size(), 32u);
    r.Release();
}

TEST(RqTexture, LevelByteSizes)
{
    struct Case {
        uint32_t format, w, h, level, bytes;
    };
    // Small levels are rounded up to a minimum size in the block formats, so format 17 at 1 x 1
    // still takes 32 bytes. Format 0 halves 16 x 8 to 8 x 4 at level 1, 32 texels of 4 bytes.
    // Level 40 is larger than a 32-bit shift allows, yet must give a 1 x 1 level.
    const Case cases[] = {
        {7, 1, 1, 0, 8},   {14, 4, 2, 0, 32},   {16, 2, 2, 0, 32},   {0, 16, 8, 1, 128}, {1, 3, 3, 0, 27},
        {9, 16, 16, 3, 16}, {18, 64, 64, 0, 2048}, {15, 32, 32, 0, 256}, {17, 1, 1, 5, 32}, {19, 8, 8, 0, 0},
        {5, 8, 8, 40, 1},
    };
    for (const Case& c : cases) {
        RqTexture t;
        t.format = c.format;
        t.width = c.w;
        t.height = c.h;
        EXPECT_EQ(RqTextureLevelByteSize(&t, c.level), c.bytes) << c.format << " " << c.w << "x" << c.h;
    }
    EXPECT_EQ(RqTextureFormatChannels(6), 2u);
    EXPECT_EQ(RqTextureFormatChannels(17), 4u);
    EXPECT_EQ(RqTextureFormatChannels(19), 0u);
}

TEST(RqTexture, ConvertsSixteenBitTexelsToRgba8)
{
    struct Case {
        uint32_t format;
        uint8_t b0, b1;
        uint8_t rgba[4];
    };
    // The high byte comes first. In format 2, 0x8410 splits into 16, 32 and 16; repeating the top
    // bits below gives 128 + 4 = 132 and 128 + 2 = 130. Format 4 leaves the low nibble zero, so
    // 0xF becomes 0xF0.
    const Case cases[] = {
        {3, 0xFF, 0xFF, {255, 255, 255, 255}}, {3, 0x00, 0x01, {0, 0, 0, 255}}, {3, 0x00, 0x00, {0, 0, 0, 0}},
        {4, 0xF0, 0x0F, {0xF0, 0x00, 0x00, 0xF0}}, {2, 0xF8, 0x00, {255, 0, 0, 255}}, {2, 0x07, 0xE0, {0, 255, 0, 255}},
        {2, 0x00, 0x1F, {0, 0, 255, 255}},     {2, 0x84, 0x10, {132, 130, 132, 255}},
    };
    for (const Case& c : cases) {
        const uint8_t src[2] = {c.b0, c.b1};
        uint8_t out[4] = {};
        ConvertToRgba8(out, src, 1, 1, c.format);
        EXPECT_EQ(std::vector<uint8_t>(out, out + 4), std::vector<uint8_t>(c.rgba, c.rgba + 4))
            << c.format << " " << int(c.b0) << " " << int(c.b1);
    }
    const uint8_t rgb[6] = {1, 2, 3, 4, 5, 6};
    uint8_t out[8] = {};
    ConvertToRgba8(out, rgb, 2, 1, 1);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 8), (std::vector<uint8_t>{1, 2, 3, 255, 4, 5, 6, 255}));
    // Format 5 has no conversion here, and the output must keep what it held.
    uint8_t untouched[4] = {9, 9, 9, 9};
    ConvertToRgba8(untouched, rgb, 1, 1, 5);
    EXPECT_EQ(untouched[0], 9);
}

} // namespace
