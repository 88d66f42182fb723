/*
 * Feeds made-up driver strings and limits to the capability probe and compares the flags, the bone
 * limit and the polygon offset that come out. The code makes no GL context, as the probe takes the
 * renderer, extensions, uniform count and tier as arguments. Each case starts from a zeroed
 * RqCaps, so nothing carries over from the case before. The polygon offset is derived from a
 * struct that the probe has filled first.
 */
#include <gtest/gtest.h>

#include "Code/render/RqCaps.h"

namespace {

TEST(RqCaps, ProbeReadsTheDriverStrings)
{
    struct Case {
        const char* name;
        const char* renderer;
        const char* extensions;
        int32_t tier;
        uint8_t dxt, atc, pvrtc, noProprietary, adreno, lowDetail, lowEnd, depth24, aniso, qcomAlpha, binning;
    };
    // Pairs of rows differ in one thing. A trailing blank after "Adreno (TM) 320" clears the
    // workaround flag, so that name is compared whole, while the ATC extension sets the flag even
    // for "Foo". Null strings give the same flags as no known extension, and llvmpipe loses the
    // anisotropic flag that the same extension gives a Mali.
    const Case cases[] = {
        {"s3tc only", "Mali", "GL_EXT_texture_compression_s3tc", 18, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"dxt1 only", "Mali", "GL_EXT_texture_compression_dxt1", 18, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"atc any renderer", "Foo", "GL_AMD_compressed_ATC_texture", 18, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0},
        {"atc 225", "Adreno (TM) 225", "GL_AMD_compressed_ATC_texture", 18, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0},
        {"adreno 320 exact", "Adreno (TM) 320", "", 18, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0},
        {"adreno 320 with blank", "Adreno (TM) 320 ", "", 18, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0},
        {"pvrtc 540", "PowerVR SGX 540", "GL_IMG_texture_compression_pvrtc GL_OES_depth24", 18, 0, 0, 1, 0, 0, 1, 0,
         1, 0, 0, 0},
        {"low tier", "x", "GL_EXT_texture_filter_anisotropic GL_QCOM_alpha_test GL_QCOM_binning_control", 1, 0, 0, 0,
         1, 0, 1, 1, 0, 1, 1, 1},
        {"absent strings", nullptr, nullptr, 18, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0},
        {"anisotropic", "Mali-T860", "GL_EXT_texture_filter_anisotropic", 18, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0},
        {"anisotropic, software rasteriser", "llvmpipe (LLVM 15.0.6, 256 bits)", "GL_EXT_texture_filter_anisotropic",
         18, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        RqCaps caps = {};
        RqCapsProbe(&caps, c.renderer, c.extensions, 128, c.tier);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(caps.hasDxt, c.dxt);
        EXPECT_EQ(caps.hasAtc, c.atc);
        EXPECT_EQ(caps.hasPvrtc, c.pvrtc);
        EXPECT_EQ(caps.noProprietaryCompression, c.noProprietary);
        EXPECT_EQ(caps.adrenoWorkarounds, c.adreno);
        EXPECT_EQ(caps.lowDetail, c.lowDetail);
        EXPECT_EQ(caps.lowEndDevice, c.lowEnd);
        EXPECT_EQ(caps.hasDepth24, c.depth24);
        EXPECT_EQ(caps.hasAnisotropic, c.aniso);
        EXPECT_EQ(caps.hasQcomAlphaTest, c.qcomAlpha);
        EXPECT_EQ(caps.hasBinningControl, c.binning);
        EXPECT_EQ(caps.vertexStatesSupported, 0);
    }
}

TEST(RqCaps, MaxBonesFollowsTheVertexUniformVectors)
{
    // The pairs fit (vectors - 32) / 3, rounded down and capped at 128: 251 gives 219 / 3 = 73,
    // 256 gives 74 and 512 would give 160.
    const int32_t cases[][2] = {{128, 32}, {256, 74}, {251, 73}, {512, 128}};
    for (const auto& c : cases) {
        RqCaps caps = {};
        RqCapsProbe(&caps, "", "", c[0], 18);
        EXPECT_EQ(caps.maxBones, c[1]) << c[0];
    }
}

TEST(RqCaps, PolygonOffsetIsFineOnlyWithDepth24AndNonPvrtcCompression)
{
    struct Case {
        const char* extensions;
        float factor, units;
    };
    // The fine pair is the coarse one divided by 64. Both values are exact in binary, so comparing
    // floats with EXPECT_EQ holds.
    const Case cases[] = {
        {"GL_OES_depth24 GL_EXT_texture_compression_s3tc", -0.15625f, -0.015625f},
        {"GL_OES_depth24", -10.0f, -1.0f}, // no proprietary compression
        {"GL_OES_depth24 GL_IMG_texture_compression_pvrtc", -10.0f, -1.0f},
        {"GL_EXT_texture_compression_s3tc", -10.0f, -1.0f},
    };
    for (const Case& c : cases) {
        RqCaps caps = {};
        RqCapsProbe(&caps, "", c.extensions, 128, 18);
        float factor, units;
        RqCapsPolygonOffset(&caps, &factor, &units);
        EXPECT_EQ(factor, c.factor) << c.extensions;
        EXPECT_EQ(units, c.units) << c.extensions;
    }
}

} // namespace
