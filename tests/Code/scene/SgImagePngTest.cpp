/*
 * Writes small PNG files into a temporary data folder, reads them back with SgImageReadPNG and
 * checks the depth, pixels and palette that come out. Palette and plain grey files become indexed
 * images, while colour files and grey with alpha become 32-bit ones. Damaged, missing and
 * oversized files have to give null. The last test needs the address sanitizer, whose allocation
 * hooks record the largest block requested while a file is read.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <atomic>
#include <string>
#include <vector>

#include "Code/scene/SgImage.h"
#include "Code/scene/SgImagePng.h"
#include "OS/OsFile.h"
#include "SceneFixture.h"
#include "testkit/TempFolders.h"
#include "testkit/TexDbWriter.h"

namespace {

class SgImagePngTest : public SceneTest {
protected:
    void SetUp() override
    {
        m_folders.Install();
        // Done once the folders are in place and again after the scene has closed, so that no
        // index state passes between tests that use different folders.
        OsBundleIndexReset();
        SceneTest::SetUp();
    }
    void TearDown() override
    {
        SceneTest::TearDown();
        OsBundleIndexReset();
    }
    // Returns the bare name, not the full path, because the reader looks names up in the data
    // folder. Callers may use c_str() on the returned temporary, since it lives until the whole
    // read expression ends. The check is an EXPECT because ASSERT cannot be used in a function
    // that returns a value.
    std::string Write(const char* name, uint32_t w, uint32_t h, int type, int depth, const std::vector<uint8_t>& rows,
                      const std::vector<uint8_t>& palette = {}, const std::vector<uint8_t>& trns = {})
    {
        EXPECT_TRUE(testkit::WritePng(m_folders.DataFolder() + "/" + name, w, h, type, depth, rows, palette, trns));
        return name;
    }
    testkit::TempFolders m_folders;
};

// Steps four bytes per pixel, so it fits 32-bit images and not indexed ones, which hold one byte
// per pixel.
const uint8_t* Texel(const SgImage* image, int x, int y) { return image->pixels + y * image->stride + x * 4; }

TEST_F(SgImagePngTest, PaletteBelowEightBitsBecomesDepthFourWithSixteenEntries)
{
    // 2-bit palette, 4 x 2: indices 0 1 2 3 / 3 2 1 0 packed four to a byte.
    const std::vector<uint8_t> rows = {0x1B, 0xE4};
    const std::vector<uint8_t> palette = {10, 11, 12, 20, 21, 22, 30, 31, 32, 40, 41, 42};
    SgImage* image = SgImageReadPNG(Write("p2.png", 4, 2, PNG_COLOR_TYPE_PALETTE, 2, rows, palette, {0, 128}).c_str());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->depth, 4);
    EXPECT_EQ(image->width, 4);
    // Although the depth is 4, each index has a byte of its own: the packed 0x1B is read back as
    // 0, 1, 2, 3.
    EXPECT_EQ(image->pixels[0], 0);
    EXPECT_EQ(image->pixels[3], 3);
    EXPECT_EQ(image->pixels[image->stride], 3);
    EXPECT_EQ(image->pixels[image->stride + 3], 0);
    // The transparency list {0, 128} covers the first two entries and the others get alpha 255.
    // The file defines four colours, so the fifth entry already belongs to the ramp.
    const std::vector<uint8_t> expected = {10, 11, 12, 0, 20, 21, 22, 128, 30, 31, 32, 255, 40, 41, 42, 255,
                                           4,  4,  4,  255};
    EXPECT_EQ(std::vector<uint8_t>(image->palette, image->palette + 20), expected);
    EXPECT_EQ(image->palette[15 * 4], 15);   // the rest is the grey ramp
    SgImageDestroy(image);
}

TEST_F(SgImagePngTest, EightBitPaletteCopiesAtMostItsEntries)
{
    std::vector<uint8_t> palette;
    // Entry i is (i, 7, 255 - i), so a shifted entry or swapped channel shows up. Entry 255 must
    // have blue 0, which also proves that the last entry was copied.
    for (int i = 0; i < 256; i++)
        palette.insert(palette.end(), {static_cast<uint8_t>(i), 7, static_cast<uint8_t>(255 - i)});
    SgImage* image = SgImageReadPNG(Write("p8.png", 2, 1, PNG_COLOR_TYPE_PALETTE, 8, {255, 1}, palette).c_str());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->depth, 8);
    EXPECT_EQ(image->pixels[0], 255);
    EXPECT_EQ(image->palette[255 * 4 + 2], 0);
    EXPECT_EQ(image->palette[1 * 4 + 1], 7);
    SgImageDestroy(image);
}

TEST_F(SgImagePngTest, GreyFormats)
{
    // 8-bit grey: depth 8 with the grey ramp; 4-bit grey expands to 8 bits; 16-bit grey is cut to 8.
    SgImage* g8 = SgImageReadPNG(Write("g8.png", 2, 1, PNG_COLOR_TYPE_GRAY, 8, {0x40, 0xC0}).c_str());
    ASSERT_NE(g8, nullptr);
    EXPECT_EQ(g8->depth, 8);
    EXPECT_EQ(g8->pixels[1], 0xC0);
    // Ramp entry n is (n, n, n, 255), so index 0x40 is shown as grey 0x40.
    EXPECT_EQ(std::vector<uint8_t>(g8->palette + 0x40 * 4, g8->palette + 0x41 * 4),
              (std::vector<uint8_t>{0x40, 0x40, 0x40, 255}));
    SgImageDestroy(g8);
    SgImage* g4 = SgImageReadPNG(Write("g4.png", 2, 1, PNG_COLOR_TYPE_GRAY, 4, {0xF1}).c_str());
    ASSERT_NE(g4, nullptr);
    EXPECT_EQ(g4->depth, 8);
    // Each 4-bit value is scaled by 17 to fill the 8-bit range: 15 becomes 255 and 1 becomes 17.
    EXPECT_EQ(g4->pixels[0], 0xFF);
    EXPECT_EQ(g4->pixels[1], 0x11);
    SgImageDestroy(g4);
    SgImage* g16 = SgImageReadPNG(Write("g16.png", 1, 1, PNG_COLOR_TYPE_GRAY, 16, {0xAB, 0xCD}).c_str());
    ASSERT_NE(g16, nullptr);
    EXPECT_EQ(g16->depth, 8);
    // PNG stores 16-bit samples high byte first, so 0xABCD gives 0xAB.
    EXPECT_EQ(g16->pixels[0], 0xAB);
    SgImageDestroy(g16);
    // grey with alpha becomes RGBA
    SgImage* ga = SgImageReadPNG(Write("ga.png", 1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {0x33, 0x80}).c_str());
    ASSERT_NE(ga, nullptr);
    EXPECT_EQ(ga->depth, 32);
    EXPECT_EQ(std::vector<uint8_t>(Texel(ga, 0, 0), Texel(ga, 0, 0) + 4), (std::vector<uint8_t>{0x33, 0x33, 0x33, 0x80}));
    SgImageDestroy(ga);
}

TEST_F(SgImagePngTest, ColourFormats)
{
    // 16-bit RGB: 32-bit image, alpha 255.
    SgImage* rgb16 =
        SgImageReadPNG(Write("rgb16.png", 1, 1, PNG_COLOR_TYPE_RGB, 16, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}).c_str());
    ASSERT_NE(rgb16, nullptr);
    EXPECT_EQ(rgb16->depth, 32);
    // The six bytes are three samples, 0x1234, 0x5678 and 0x9ABC, and the high byte of each is
    // expected.
    EXPECT_EQ(std::vector<uint8_t>(Texel(rgb16, 0, 0), Texel(rgb16, 0, 0) + 4),
              (std::vector<uint8_t>{0x12, 0x56, 0x9A, 255}));
    SgImageDestroy(rgb16);
    SgImage* rgba = SgImageReadPNG(
        Write("rgba.png", 2, 1, PNG_COLOR_TYPE_RGBA, 8, {1, 2, 3, 4, 5, 6, 7, 8}).c_str());
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(rgba->depth, 32);
    EXPECT_EQ(std::vector<uint8_t>(Texel(rgba, 1, 0), Texel(rgba, 1, 0) + 4), (std::vector<uint8_t>{5, 6, 7, 8}));
    SgImageDestroy(rgba);
}

TEST_F(SgImagePngTest, BadInputsReturnNull)
{
    EXPECT_EQ(SgImageReadPNG(nullptr), nullptr);
    EXPECT_EQ(SgImageReadPNG("missing.png"), nullptr);
    m_folders.WriteData("junk.png", "not a png at all");
    EXPECT_EQ(SgImageReadPNG("junk.png"), nullptr);
    // A valid file cut short in its image data.
    std::vector<uint8_t> rows(64 * 64 * 4, 0x5A);
    Write("cut.png", 64, 64, PNG_COLOR_TYPE_RGBA, 8, rows);
    std::vector<uint8_t> bytes = testkit::ReadFile(m_folders.DataFolder() + "/cut.png");
    bytes.resize(bytes.size() / 2);
    // Overwrites the whole file under the same name, so the next read sees the shortened bytes.
    m_folders.WriteData("cut.png", bytes);
    EXPECT_EQ(SgImageReadPNG("cut.png"), nullptr);
    // Larger than the size limit (the header alone is enough to refuse it).
    std::vector<uint8_t> wide((kSgPngMaxSize + 1 + 7) / 8, 0);
    // A single row of 1-bit pixels, one pixel past the limit. The row buffer is rounded up to
    // whole bytes: 9 pixels, for example, would need (9 + 7) / 8 = 2.
    Write("wide.png", kSgPngMaxSize + 1, 1, PNG_COLOR_TYPE_GRAY, 1, wide);
    EXPECT_EQ(SgImageReadPNG("wide.png"), nullptr);
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SG_PNG_TEST_MALLOC_HOOKS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(SG_PNG_TEST_MALLOC_HOOKS)
// Compilers announce the address sanitizer in different ways, by feature test or by predefined
// macro. The extra condition avoids defining the switch twice where both are present.
#define SG_PNG_TEST_MALLOC_HOOKS 1
#endif

#ifdef SG_PNG_TEST_MALLOC_HOOKS
} // namespace
// The sanitizer runtime's allocation hooks (both compilers' runtimes have them).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
namespace {
// Atomic because the hook runs on whichever thread allocates.
std::atomic<bool> g_pngTestWatching{false};
std::atomic<size_t> g_pngTestLargest{0};
// Must not allocate, since that would call the hook again from inside itself. Sizes count only
// while watching is on, which keeps the test's own vectors and file writes out of the result.
void PngTestMallocHook(const volatile void*, size_t size)
{
    if (g_pngTestWatching && size > g_pngTestLargest)
        g_pngTestLargest = size;
}
void PngTestFreeHook(const volatile void*) {}
#endif

// A short file whose text chunk claims two gigabytes: the read fails at the end of the file without that length
// ever being allocated.
TEST_F(SgImagePngTest, ChunkLengthIsNeverAllocatedForAChunkTheReaderDoesNotUse)
{
#ifndef SG_PNG_TEST_MALLOC_HOOKS
    GTEST_SKIP() << "needs the sanitizer's allocation hooks";
#else
    // Static, so repeating the test in one process does not install the hooks again.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(PngTestMallocHook, PngTestFreeHook) != 0;
    ASSERT_TRUE(installed);
    Write("small.png", 1, 1, PNG_COLOR_TYPE_GRAY, 8, {7});
    std::vector<uint8_t> bytes = testkit::ReadFile(m_folders.DataFolder() + "/small.png");
    // 33 bytes are the 8-byte signature plus the 25-byte header chunk: length 4, type 4, data 13
    // and checksum 4.
    ASSERT_GT(bytes.size(), 33u);
    for (const char* type : {"tEXt", "sPLT", "iCCP", "zTXt"}) {
        // The big-endian length 0x7FFFFF00 lies just below the format's limit of 2^31 - 1, so it
        // cannot be turned down merely as an illegal length.
        std::vector<uint8_t> claim = {0x7F, 0xFF, 0xFF, 0x00};
        claim.insert(claim.end(), type, type + 4);
        claim.insert(claim.end(), {'a', 0, 'b', 'c'});
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 33);   // the signature and the header chunk
        cut.insert(cut.end(), claim.begin(), claim.end());
        m_folders.WriteData("claim.png", cut);
        // Cleared for each chunk type before watching starts, so one type's peak cannot hide or
        // cause another's failure.
        g_pngTestLargest = 0;
        g_pngTestWatching = true;
        SgImage* image = SgImageReadPNG("claim.png");
        g_pngTestWatching = false;
        EXPECT_EQ(image, nullptr) << type;
        // The limit of 1 MiB leaves room for the decoder's normal buffers while staying far below
        // the claimed length.
        EXPECT_LT(g_pngTestLargest.load(), size_t{1} << 20) << type;
    }

    // Skipped chunks do not stop a whole file from reading.
    std::vector<uint8_t> withText(bytes.begin(), bytes.begin() + 33);
    // Length 3, the type, then keyword "a", a zero separator and the text "b". It is inserted
    // between the header chunk and the rest of the valid file.
    const std::vector<uint8_t> text = {0, 0, 0, 3, 't', 'E', 'X', 't', 'a', 0, 'b', 0, 0, 0, 0};   // wrong CRC
    withText.insert(withText.end(), text.begin(), text.end());
    withText.insert(withText.end(), bytes.begin() + 33, bytes.end());
    m_folders.WriteData("text.png", withText);
    SgImage* image = SgImageReadPNG("text.png");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixels[0], 7);
    SgImageDestroy(image);
#endif
}

} // namespace
