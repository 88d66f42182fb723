/*
 * Tests images in memory first: storage layout, copying, gamma, resampling, masks, reading by name
 * and reduction to a palette. The raster tests then run against a fake device that counts calls
 * and can be told to refuse them. Images and rasters are released by hand in each test, and the
 * raster fixture fails a test that leaves a raster alive. Gamma, the image search path and the
 * raster context stack are module state rather than part of an image, so tests put them back after
 * use.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "Code/scene/SgImage.h"
#include "Code/scene/SgPalette.h"
#include "Code/scene/SgRaster.h"
#include "tests/Code/scene/SceneFixture.h"
#include "testkit/SceneDevice.h"

namespace {

class SgImageTest : public SceneTest {};

// Clears the palette together with the pixels, which works because the palette directly follows
// them in the same storage. Its size is 256 * 4 = 1024 bytes at depth 8, 16 * 4 = 64 at depth 4
// and nothing at depth 32. The caller destroys the image.
SgImage* MakeImage(int32_t w, int32_t h, int32_t depth)
{
    SgImage* image = SgImageCreate(w, h, depth);
    EXPECT_NE(image, nullptr);
    EXPECT_NE(SgImageAllocatePixels(image), nullptr);
    memset(image->pixels, 0, static_cast<size_t>(image->stride) * h + (depth == 8 ? 1024 : depth == 4 ? 64 : 0));
    return image;
}

// For 32-bit images only, and without a range check on x and y.
void SetPixel(SgImage* image, int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    uint8_t* p = image->pixels + y * image->stride + 4 * x;
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = a;
}

TEST_F(SgImageTest, StrideAndPixelStorageFollowTheDepth)
{
    struct Case {
        int32_t w, h, depth, stride, paletteOffset;
    };
    // Indexed images use one byte per pixel at depth 4 as well as 8, with rows padded to a
    // multiple of four: 3 becomes 4 and 5 becomes 8. The palette offset is stride times height, so
    // 3 x 2 gives 4 * 2 = 8. An offset of -1 marks depths that have no palette.
    const Case cases[] = {{3, 2, 8, 4, 8}, {5, 1, 32, 20, -1}, {5, 1, 4, 8, 8}, {1, 1, 32, 4, -1}};
    for (const Case& c : cases) {
        SgImage* image = SgImageCreate(c.w, c.h, c.depth);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->stride, c.stride) << c.w << "x" << c.h << "@" << c.depth;
        EXPECT_EQ(image->pixels, nullptr);
        ASSERT_NE(SgImageAllocatePixels(image), nullptr);
        EXPECT_EQ(image->flags & SG_IMAGE_OWNS_PIXELS, SG_IMAGE_OWNS_PIXELS);
        if (c.paletteOffset < 0)
            EXPECT_EQ(image->palette, nullptr);
        else
            EXPECT_EQ(image->palette - image->pixels, c.paletteOffset);
        SgImageDestroy(image);
    }
}

TEST_F(SgImageTest, CopyConvertsPalettisedToTrueColourAndRefusesTheReverse)
{
    SgImage* indexed = MakeImage(2, 1, 8);
    indexed->pixels[0] = 1;
    indexed->pixels[1] = 2;
    const uint8_t entry1[4] = {10, 20, 30, 40};
    const uint8_t entry2[4] = {50, 60, 70, 80};
    // Palette entries are four bytes, so index 1 starts at byte 4 and index 2 at byte 8.
    memcpy(indexed->palette + 4, entry1, 4);
    memcpy(indexed->palette + 8, entry2, 4);
    indexed->flags |= SG_IMAGE_GAMMA_CORRECTED;
    SgImage* rgba = MakeImage(2, 1, 32);
    ASSERT_EQ(SgImageCopy(rgba, indexed), rgba);
    EXPECT_EQ(memcmp(rgba->pixels, entry1, 4), 0);
    EXPECT_EQ(memcmp(rgba->pixels + 4, entry2, 4), 0);
    // The gamma flag travels with the pixels; without it a copy could be corrected a second time.
    EXPECT_TRUE(rgba->flags & SG_IMAGE_GAMMA_CORRECTED);

    EXPECT_EQ(SgImageCopy(indexed, rgba), nullptr);
    EXPECT_EQ(TakeError(), (SgError{0, SG_ERR_IMAGE_CONVERT}));
    SgImageDestroy(indexed);
    SgImageDestroy(rgba);
}

TEST_F(SgImageTest, GammaTablesAndCorrection)
{
    SgImageSetGamma(2.0f);
    // Gamma 2 takes a square root: 255 * sqrt(128 / 255) is about 180.7, stored as 181. The
    // inverse squares it again: 181 * 181 / 255 is about 128.5, stored as 128.
    EXPECT_EQ(SgImageGetGammaTable()[128], 181);
    EXPECT_EQ(SgImageGetGammaTable()[0], 0);
    EXPECT_EQ(SgImageGetGammaTable()[255], 255);
    EXPECT_EQ(SgImageGetInverseGammaTable()[181], 128);

    SgImage* image = MakeImage(1, 1, 32);
    SetPixel(image, 0, 0, 128, 128, 128, 128);
    ASSERT_NE(SgImageGammaCorrect(image), nullptr);
    EXPECT_EQ(image->pixels[0], 181);
    EXPECT_EQ(image->pixels[3], 128);   // alpha untouched
    EXPECT_TRUE(image->flags & SG_IMAGE_GAMMA_CORRECTED);

    // Created but never given pixels, so there is nothing to correct and the call reports a
    // missing argument.
    SgImage* empty = SgImageCreate(1, 1, 32);
    EXPECT_EQ(SgImageGammaCorrect(empty), nullptr);
    EXPECT_EQ(TakeError(), (SgError{0, SG_ERR_MISSING_ARGUMENT}));
    SgImageDestroy(empty);
    SgImageDestroy(image);
    SgImageSetGamma(-3.0f);   // nonsense gamma still fills the tables without overflow
    // Gamma 1 makes the table an identity, leaving later users of the shared tables unaffected.
    SgImageSetGamma(1.0f);
    EXPECT_EQ(SgImageGetGammaTable()[77], 77);
}

TEST_F(SgImageTest, ResamplingHalvesByAveragingEachBlock)
{
    SgImage* source = MakeImage(4, 4, 32);
    for (int32_t y = 0; y < 4; y++)
        for (int32_t x = 0; x < 4; x++)
            SetPixel(source, x, y, static_cast<uint8_t>(10 * (x + 4 * y)), static_cast<uint8_t>(200 - 10 * x), 100,
                     255);
    // In the first block red is 0, 10, 40 and 50, which averages to 25. The tolerance of 0.51
    // accepts a half rounded either way but not a truncated 0.75.
    SgImage* half = SgImageCreateResampled(source, 2, 2);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->depth, 32);
    for (int32_t y = 0; y < 2; y++) {
        for (int32_t x = 0; x < 2; x++) {
            int32_t sum[4] = {0, 0, 0, 0};
            for (int32_t dy = 0; dy < 2; dy++)
                for (int32_t dx = 0; dx < 2; dx++)
                    for (int32_t c = 0; c < 4; c++)
                        sum[c] += source->pixels[(2 * y + dy) * source->stride + 4 * (2 * x + dx) + c];
            for (int32_t c = 0; c < 4; c++)
                EXPECT_NEAR(half->pixels[y * half->stride + 4 * x + c], sum[c] / 4.0, 0.51) << x << "," << y;
        }
    }
    // Enlarging takes each source pixel unchanged where the span stays inside it.
    SgImage* big = SgImageCreateResampled(source, 8, 8);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->pixels[0], source->pixels[0]);
    // At twice the size, target pixel (7, 7) falls wholly within source pixel (3, 3).
    EXPECT_EQ(big->pixels[7 * big->stride + 4 * 7], source->pixels[3 * source->stride + 4 * 3]);
    SgImageDestroy(big);
    SgImageDestroy(half);
    SgImageDestroy(source);
}

TEST_F(SgImageTest, MasksTakeAlphaFromTheBrightestChannel)
{
    SgImage* image = MakeImage(2, 1, 8);
    image->pixels[1] = 1;
    SgImage* mask = MakeImage(2, 1, 32);
    SetPixel(mask, 0, 0, 10, 90, 20, 0);
    SetPixel(mask, 1, 0, 200, 0, 0, 0);
    // Alpha becomes the largest of red, green and blue: (10, 90, 20) gives 90 and (200, 0, 0)
    // gives 200.
    SgImageMakeMask(mask);
    EXPECT_EQ(mask->pixels[3], 90);
    ASSERT_EQ(SgImageApplyMask(image, mask), image);
    // The mask is applied in place: the same image object changes from indexed to 32-bit, since a
    // palette index has no room for a per-pixel alpha. Bytes 3 and 7 are the alphas of its two
    // pixels.
    EXPECT_EQ(image->depth, 32);
    EXPECT_EQ(image->pixels[3], 90);
    EXPECT_EQ(image->pixels[7], 200);

    SgImage* wrong = MakeImage(3, 1, 32);
    EXPECT_EQ(SgImageApplyMask(image, wrong), nullptr);
    EXPECT_EQ(TakeError(), (SgError{0, SG_ERR_IMAGE_MASK_SIZE}));
    SgImageDestroy(wrong);
    SgImageDestroy(mask);
    SgImageDestroy(image);
}

// An in-memory file format: names "<w>x<h>.tst" give a grey image of that size.
int g_reads = 0;

// Counts the call before any check, so refused names are counted too. A name containing a folder
// is accepted only under "good/", which lets a test see the search path being walked. The size is
// parsed from the part after the last slash, and sscanf stops at the extension.
SgImage* ReadTest(const char* fileName)
{
    g_reads++;
    int w = 0;
    int h = 0;
    const char* base = strrchr(fileName, '/');
    base = base ? base + 1 : fileName;
    if (strncmp(fileName, "good/", 5) != 0 && strchr(fileName, '/'))
        return nullptr;
    if (sscanf(base, "%dx%d", &w, &h) != 2)
        return nullptr;
    SgImage* image = SgImageCreate(w, h, 32);
    SgImageAllocatePixels(image);
    memset(image->pixels, 0x80, static_cast<size_t>(image->stride) * h);
    return image;
}

TEST_F(SgImageTest, ReadingByNameUsesTheExtensionAndTheSearchPath)
{
    EXPECT_EQ(SgImageRead("2x2.tst"), nullptr);   // nothing registered
    ASSERT_EQ(SgImageRegisterFileFormat("tst", "TST", ReadTest, nullptr), 1);
    SgImage* image = SgImageRead("2x3.TST");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->height, 3);
    SgImageDestroy(image);
    // Only the two registered spellings match, so a mixed-case extension finds no reader.
    EXPECT_EQ(SgImageRead("2x3.Tst"), nullptr);
    EXPECT_EQ(SgImageRead("dir.tst/2x3"), nullptr);   // the dot is in a folder name

    SgImageSetPath("bad/;good/");
    g_reads = 0;
    image = SgImageRead("4x1.tst");
    ASSERT_NE(image, nullptr);
    // One refused read in "bad/" and one that succeeds in "good/". The bare name is not tried
    // first, as the reader would have accepted it on the first call.
    EXPECT_EQ(g_reads, 2);
    SgImageDestroy(image);
    SgImageSetPath("");
}

TEST_F(SgImageTest, QuantiserKeepsFewColoursExactly)
{
    SgImage* image = MakeImage(10, 1, 32);
    for (int32_t x = 0; x < 10; x++)
        SetPixel(image, x, 0, static_cast<uint8_t>(x * 24), static_cast<uint8_t>(255 - x * 24), 64, 255);
    SgImage* set[1] = {image};
    uint8_t palette[64];
    // On success the array slot holds the new indexed image. No image to keep is named in the
    // second argument, so the test no longer touches the original and destroys just the
    // replacement.
    ASSERT_EQ(SgImageQuantiseSet(palette, nullptr, set, 1, 4), 1);
    SgImage* indexed = set[0];
    EXPECT_EQ(indexed->depth, 4);
    // The result points at the caller's array instead of a copy, so that array must outlive the
    // image.
    EXPECT_EQ(indexed->palette, palette);
    for (int32_t x = 0; x < 10; x++) {
        const uint8_t* entry = palette + 4 * indexed->pixels[x];
        // Exact up to the 5-bit cell: every value here is a multiple of 8.
        EXPECT_EQ(entry[0], x * 24);
        EXPECT_EQ(entry[1], 255 - x * 24 == 255 ? 255 : 255 - x * 24);
        EXPECT_EQ(entry[3], 255);
    }
    // Ten colours fill ten entries and the rest must be zero. Joining the four bytes with OR tests
    // them all at once.
    for (int32_t i = 10; i < 16; i++)
        EXPECT_EQ(palette[4 * i] | palette[4 * i + 1] | palette[4 * i + 2] | palette[4 * i + 3], 0) << i;
    SgImageDestroy(indexed);
}

TEST_F(SgImageTest, QuantiserSeparatesAlphaAndReducesManyColours)
{
    SgImage* image = MakeImage(16, 16, 32);
    for (int32_t y = 0; y < 16; y++)
        for (int32_t x = 0; x < 16; x++)
            SetPixel(image, x, y, static_cast<uint8_t>(x * 16), static_cast<uint8_t>(y * 16),
                     static_cast<uint8_t>((x ^ y) * 16), 255);
    // Two neighbours with the same colour but opposite alpha. Were alpha left out of the key, both
    // would land on one entry.
    SetPixel(image, 0, 0, 40, 40, 40, 0);
    SetPixel(image, 1, 0, 40, 40, 40, 255);

    SgQuantiser q;
    ASSERT_EQ(SgQuantiserInit(&q), 1);
    // Images are added before the palette is built, and mapping needs the built palette, so the
    // quantiser is freed last.
    SgQuantiserAddImage(&q, image, 1.0f);
    uint8_t palette[64];
    EXPECT_EQ(SgQuantiserBuildPalette(&q, palette, 16), 16);
    uint8_t indices[256];
    SgQuantiserMapImage(indices, 16, 8, 0, &q, image);
    SgQuantiserFree(&q);
    EXPECT_NE(indices[0], indices[1]);   // alpha is part of the key
    EXPECT_EQ(palette[4 * indices[0] + 3], 0);
    double error = 0;
    for (int32_t i = 0; i < 256; i++) {
        // An assertion rather than an expectation, because a larger index would read past the
        // 16-entry palette below.
        ASSERT_LT(indices[i], 16);
        for (int32_t c = 0; c < 3; c++)
            error += std::abs(palette[4 * indices[i] + c] - image->pixels[4 * i + c]);
    }
    EXPECT_LT(error / (256 * 3), 40.0);   // a palette that fits the colours, not a constant one
    SgImageDestroy(image);
}

TEST_F(SgImageTest, ImagesSharingOnePaletteAreNotRequantised)
{
    SgImage* a = MakeImage(2, 2, 8);
    SgImage* b = MakeImage(1, 1, 8);
    for (int32_t i = 0; i < 256; i++) {
        // Sets red and alpha alone; green and blue are still zero from MakeImage, so the two
        // palettes match byte for byte.
        a->palette[4 * i] = b->palette[4 * i] = static_cast<uint8_t>(i);
        a->palette[4 * i + 3] = b->palette[4 * i + 3] = 255;
    }
    SgImage* set[2] = {a, b};
    uint8_t palette[1024];
    ASSERT_EQ(SgImageQuantiseSet(palette, nullptr, set, 2, 8), 1);
    EXPECT_EQ(set[0], a);
    EXPECT_EQ(set[1], b);
    EXPECT_EQ(memcmp(palette, a->palette, 1024), 0);
    // Changes the red of entry 1 from 1 to 99, which is enough to end the sharing and force a new
    // palette.
    b->palette[4] = 99;
    ASSERT_EQ(SgImageQuantiseSet(palette, a, set, 2, 8), 1);
    EXPECT_NE(set[0], a);   // requantised; `a` is kept for the caller
    // Naming `a` as the image to keep leaves it alive beside its replacement, so both are
    // destroyed here. `b` was not kept and must not be used again directly; slot 1 is the one to
    // release.
    SgImageDestroy(a);
    SgImageDestroy(set[0]);
    SgImageDestroy(set[1]);
}

class SgRasterTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        device = std::make_unique<testkit::SceneDevice>();
    }
    void TearDown() override
    {
        // Checked while the device still exists. Each test therefore has to destroy its rasters
        // before it ends.
        EXPECT_EQ(device->liveRasters, 0);
        device.reset();
        SceneTest::TearDown();
    }
    std::unique_ptr<testkit::SceneDevice> device;
};

TEST_F(SgRasterTest, LevelsAreAskedOnlyForMipmappedRasters)
{
    SgRaster* plain = SgRasterCreate(8, 8, 32, SG_RASTER_TYPE_TEXTURE);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->parent, plain);
    EXPECT_EQ(plain->type, SG_RASTER_TYPE_TEXTURE);
    EXPECT_EQ(SgRasterGetNumLevels(plain), 1);
    EXPECT_EQ(device->levelCountCalls, 0);
    SgRaster* mipped = SgRasterCreate(8, 4, 32, SG_RASTER_TYPE_TEXTURE | SG_RASTER_FORMAT_MIPMAP);
    // The levels are 8x4, 4x2, 2x1 and 1x1. The plain raster above answered 1 without asking the
    // device, so the call count reaches 1 only here.
    EXPECT_EQ(SgRasterGetNumLevels(mipped), 4);
    EXPECT_EQ(device->levelCountCalls, 1);

    uint8_t* pixels = SgRasterLock(mipped, 2, SG_RASTER_LOCK_WRITE);
    ASSERT_NE(pixels, nullptr);
    // While locked, the raster reports the size of the chosen level: 8 >> 2 is 2 and 4 >> 2 is 1.
    EXPECT_EQ(mipped->width, 2);
    EXPECT_EQ(mipped->height, 1);
    SgRasterUnlock(mipped);
    EXPECT_EQ(mipped->pixels, nullptr);
    // Valid levels are 0 to 3, so 4 is one past the end.
    EXPECT_EQ(SgRasterLock(mipped, 4, SG_RASTER_LOCK_READ), nullptr);
    SgRasterDestroy(plain);
    SgRasterDestroy(mipped);

    device->refuseCreate = true;
    EXPECT_EQ(SgRasterCreate(4, 4, 32, SG_RASTER_TYPE_TEXTURE), nullptr);
    // A refusal by the device shows up as null alone, with no scene error set.
    EXPECT_EQ(TakeError(), kNoError);
}

TEST_F(SgRasterTest, ImagesGoInAndOutOfRasters)
{
    SgImage* image = MakeImage(3, 2, 32);
    // Red carries the pixel's number, 0 to 5, so swapped rows or columns would fail the comparison
    // below.
    for (int32_t i = 0; i < 6; i++)
        SetPixel(image, i % 3, i / 3, static_cast<uint8_t>(i), 1, 2, 3);
    int32_t w = 0, h = 0, d = 0, flags = 0;
    // Yields the size, depth and flags a matching raster needs, which go straight into the create
    // call. The low byte of the flags holds the raster type.
    ASSERT_NE(SgImageFindRasterFormat(image, SG_RASTER_TYPE_TEXTURE, &w, &h, &d, &flags), nullptr);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(flags & 0xff, SG_RASTER_TYPE_TEXTURE);
    SgRaster* raster = SgRasterCreate(w, h, d, flags);
    ASSERT_NE(SgRasterSetFromImage(raster, image), nullptr);
    SgImage* back = MakeImage(3, 2, 32);
    ASSERT_NE(SgImageSetFromRaster(back, raster), nullptr);
    EXPECT_EQ(memcmp(back->pixels, image->pixels, static_cast<size_t>(image->stride) * 2), 0);
    EXPECT_EQ(SgRasterShowRaster(raster, nullptr, 0), raster);
    EXPECT_EQ(device->showCalls, 1);
    SgImageDestroy(back);
    SgImageDestroy(image);
    SgRasterDestroy(raster);
}

TEST_F(SgRasterTest, ContextStackRestoresTheRasterBelow)
{
    SgRaster* a = SgRasterCreate(4, 4, 32, SG_RASTER_TYPE_CAMERA_TEXTURE);
    SgRaster* b = SgRasterCreate(4, 4, 32, SG_RASTER_TYPE_CAMERA_TEXTURE);
    EXPECT_EQ(SgRasterGetCurrentContext(), nullptr);
    EXPECT_EQ(SgRasterPushContext(a), a);
    EXPECT_EQ(SgRasterPushContext(b), b);
    EXPECT_EQ(SgRasterGetCurrentContext(), b);
    // Pop returns the raster it removed, not the one now current. The device must also be told to
    // go back to `a`, which its context list confirms.
    EXPECT_EQ(SgRasterPopContext(), b);
    EXPECT_EQ(device->contexts.back(), a);
    EXPECT_EQ(SgRasterPopContext(), a);
    EXPECT_EQ(SgRasterGetCurrentContext(), nullptr);
    EXPECT_EQ(SgRasterPopContext(), nullptr);   // empty stack
    // The stack holds nine; a tenth push is refused instead of overrunning it.
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(SgRasterPushContext(a), a);
    EXPECT_EQ(SgRasterPushContext(b), nullptr);
    // Nine pops match the nine accepted pushes, as the refused one took no place. The stack must
    // be empty before its rasters are destroyed.
    for (int i = 0; i < 9; i++)
        SgRasterPopContext();
    device->refuseContext = true;
    EXPECT_EQ(SgRasterPushContext(a), nullptr);
    SgRasterDestroy(a);
    SgRasterDestroy(b);
}

} // namespace
