/*
 * Checks two sides of the GL geometry code: the pixels of a lit, textured clump drawn through the
 * device, and the packed vertex format that goes through memory streams. The drawing tests load a
 * quad, add lights, read the frame back and compare its centre with limits, once with the
 * directional light and once without. The native tests fill a geometry, write it, read the bytes
 * back into it and look at the resulting mesh byte by byte. Malformed input must be refused
 * without leaving a mesh behind.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Code/render/EmuDraw.h"
#include "Code/render/EmuPrograms.h"
#include "Code/render/EmuState.h"
#include "Code/render/GlInstancing.h"
#include "Code/render/RenderQueue.h"
#include "Code/render/RqCaps.h"
#include "Code/render/RqTarget.h"
#include "Code/render/SgDevice.h"
#include "Code/render/SgDeviceInternal.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgLight.h"
#include "Code/scene/SgMemory.h"
#include "Code/scene/SgRaster.h"
#include "Code/scene/SgStream.h"
#include "Code/scene/SgTexture.h"
#include "Code/scene/SgWorld.h"
#include "OS/OsGLContext.h"
#include "testkit/ClumpWriter.h"
#include "testkit/SceneDevice.h"
#include "tests/Code/render/SceneGLFixture.h"

namespace {

// The scene fixture drawing a quad clump through the real GL device.
class GlInstancingTest : public rendertest::SceneGLTest {};

TEST_F(GlInstancingTest, LitTexturedClumpFromAStreamReachesThePixels)
{
    // Full red and green with no blue: a low blue value at the centre shows that the texture, and
    // not plain white, was lit.
    const uint8_t yellow[4] = {255, 255, 0, 255};
    AddTexture(yellow);
    ReadLitQuadClump();
    AddLight(SG_LIGHT_AMBIENT, 0.2f, 0.2f, 0.2f);
    SgLight* sun = AddLight(SG_LIGHT_DIRECTIONAL, 1, 1, 1);

    std::vector<uint8_t> lit = Draw();
    // Points into lit, which therefore has to stay alive and unchanged while the second frame goes
    // into its own vector.
    const uint8_t* centre = At(lit, 16, 16);
    // The texture's yellow, lit by the light that faces the quad.
    EXPECT_GT(centre[0], 180);
    EXPECT_GT(centre[1], 180);
    EXPECT_LT(centre[2], 40);
    // Outside the quad: the clear colour.
    EXPECT_EQ(At(lit, 1, 1)[2], 90);
    EXPECT_EQ(At(lit, 30, 30)[0], 0);
    // The instance data is cached on the geometry and reused by the next draw.
    SgGeometry* geometry = GetFirstAtomic(clump)->geometry;
    ASSERT_NE(geometry->instance, nullptr);
    SgResourceEntry* cached = geometry->instance;

    // Without the directional light only the ambient term lights the texture.
    sun->base.object.flags = 0;
    std::vector<uint8_t> dim = Draw();
    // The same entry as before: changing the lights must not make the instance data be built
    // again.
    EXPECT_EQ(geometry->instance, cached);
    // Ambient light of 0.2 gives about 0.2 x 255 = 51, against more than 180 with the directional
    // light. The margin of 60 lies well inside that gap.
    EXPECT_LT(At(dim, 16, 16)[0] + 60, centre[0]);
    EXPECT_GT(At(dim, 16, 16)[0], 10);
    EXPECT_LT(At(dim, 16, 16)[2], 20);
    // Emulation lighting is switched off again after each atomic.
    EXPECT_EQ(EmuIsEnabled(EMU_GL_LIGHTING), 0);
}

// The game's peds and cars are never added to a world: they take the lights of the world the camera renders, and
// are not drawn black.
TEST_F(GlInstancingTest, ClumpOutsideAnyWorldIsLitByTheCameraWorld)
{
    const uint8_t yellow[4] = {255, 255, 0, 255};
    AddTexture(yellow);
    ReadLitQuadClump(0, false);
    // Guards the premise of the test: passing false above has to leave the atomic without a world,
    // or its lights could come from there.
    ASSERT_EQ(SgAtomicGetWorld(GetFirstAtomic(clump)), nullptr);
    AddLight(SG_LIGHT_AMBIENT, 0.2f, 0.2f, 0.2f);
    SgLight* sun = AddLight(SG_LIGHT_DIRECTIONAL, 1, 1, 1);

    std::vector<uint8_t> lit = Draw();
    EXPECT_GT(At(lit, 16, 16)[0], 180);
    EXPECT_GT(At(lit, 16, 16)[1], 180);
    EXPECT_LT(At(lit, 16, 16)[2], 40);
    // The ambient light alone still shows the texture.
    sun->base.object.flags = 0;
    std::vector<uint8_t> dim = Draw();
    EXPECT_GT(At(dim, 16, 16)[0], 10);
    EXPECT_LT(At(dim, 16, 16)[0] + 60, At(lit, 16, 16)[0]);
}

} // namespace

namespace {

// The scene engine (GL device registered, no context needed) for the native vertex-data format.
class GlNativeGeometryTest : public ::testing::Test {
protected:
    // The order matters: memory and engine first, then the object modules, then open, then start.
    // TearDown goes back through the same stages.
    void SetUp() override
    {
        ASSERT_EQ(SgEngineInit(nullptr, 0, 0x400000), 1);
        testkit::AttachSceneObjectModules();
        ASSERT_EQ(SgEngineOpen(&display), 1);
        ASSERT_EQ(SgEngineStart(), 1);
    }
    void TearDown() override
    {
        SgEngineStop();
        SgEngineClose();
        SgEngineTerm();
    }
    static std::vector<uint8_t> Write(SgGeometry* g)
    {
        SgMemoryArg arg = {nullptr, 0};
        SgStream* stream = SgStreamOpen(SG_STREAM_MEMORY, SG_STREAM_WRITE, &arg);
        // The writer returns the stream it was given when it succeeds.
        EXPECT_EQ(GlNativeGeometryWrite(stream, 0, g, 0, 0), stream);
        SgMemoryArg out = {nullptr, 0};
        SgStreamClose(stream, &out);
        std::vector<uint8_t> bytes(out.start, out.start + out.length);
        SgFree(out.start);
        return bytes;
    }
    // The bytes are taken by value, as the stream argument needs a pointer to writable memory. The
    // copy lives until the stream is closed.
    static bool Read(SgGeometry* g, std::vector<uint8_t> bytes)
    {
        SgMemoryArg arg = {bytes.data(), static_cast<uint32_t>(bytes.size())};
        SgStream* stream = SgStreamOpen(SG_STREAM_MEMORY, SG_STREAM_READ, &arg);
        const bool ok = GlNativeGeometryRead(stream, static_cast<int32_t>(bytes.size()), g, 0, 0) != nullptr;
        SgStreamClose(stream, nullptr);
        return ok;
    }
    int32_t display = 0;
};

TEST_F(GlNativeGeometryTest, CompressedVerticesRoundTrip)
{
    SgGeometry* g = SgGeometryCreate(2, 0, SG_GEOMETRY_NORMALS | SG_GEOMETRY_TEXTURED | SG_GEOMETRY_PRELIT |
                                               (1u << 16));
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->morphTargets[0].normals, nullptr);
    g->flags |= SG_GEOMETRY_NATIVE;   // written from the arrays a converter filled
    g->morphTargets[0].vertices[0] = {1.5f, -2, 3};
    g->morphTargets[0].vertices[1] = {-4, 5, 6.25f};
    g->morphTargets[0].normals[0] = {1, 0, -1};
    g->morphTargets[0].normals[1] = {0.5f, -0.5f, 0};
    // 63.998047 x 512 is 32767, the largest value a signed 16-bit coordinate can hold, so this set
    // can still be stored as shorts.
    g->texCoords[0][0] = {0.5f, 63.998047f};
    g->texCoords[0][1] = {-1.25f, 2};
    g->preLitLum[0] = {10, 20, 30, 40};
    g->preLitLum[1] = {250, 240, 230, 255};

    std::vector<uint8_t> bytes = Write(g);
    // Position 12, short texture coordinates 4, byte normal 4, colour 4.
    const uint32_t stride = 24;
    // A count word, four attribute records of 24 bytes and two vertices: 4 + 96 + 48 = 148 bytes.
    ASSERT_EQ(bytes.size(), 4u + 24u * 4u + 2u * stride);
    EXPECT_EQ(static_cast<int32_t>(bytes.size()), GlNativeGeometryGetSize(g, 0, 0));

    ASSERT_TRUE(Read(g, bytes));
    EmuMesh* mesh = GlGeometryNativeMesh(g);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->stride, stride);
    EXPECT_EQ(mesh->vertexCount, 2u);
    // The second vertex starts one stride in. Within a vertex the position is at 0, the texture
    // coordinates at 12, the normal at 16 and the colour at 20.
    const uint8_t* v1 = static_cast<const uint8_t*>(mesh->vertexData) + stride;
    float p[3];
    memcpy(p, v1, 12);
    EXPECT_EQ(p[0], -4);
    EXPECT_EQ(p[2], 6.25f);
    int16_t uv[2];
    memcpy(uv, v1 + 12, 4);
    EXPECT_EQ(uv[0], -640);   // -1.25 x 512
    EXPECT_EQ(uv[1], 1024);
    const auto* n0 = reinterpret_cast<const int8_t*>(static_cast<const uint8_t*>(mesh->vertexData) + 16);
    // Positive components scale by 127 and negative ones by 128, with 0.5 added before the cut: 1
    // gives 127.5 and so 127, -1 gives -127.5 and so -127.
    EXPECT_EQ(n0[0], 127);
    EXPECT_EQ(n0[1], 0);
    EXPECT_EQ(n0[2], -127);
    const auto* n1 = reinterpret_cast<const int8_t*>(v1 + 16);
    EXPECT_EQ(n1[0], 64);    // trunc(0.5 x 127 + 0.5)
    EXPECT_EQ(n1[1], -63);   // trunc(-0.5 x 128 + 0.5)
    EXPECT_EQ(v1[20], 250);
    EXPECT_EQ(v1[23], 255);

    // One coordinate of 64 makes set 0 float.
    g->texCoords[0][1].v = 64;
    // 64 x 512 = 32768 no longer fits a short. Two floats take 8 bytes where two shorts took 4, so
    // the stride grows from 24 to 28.
    EXPECT_EQ(GlNativeGeometryGetSize(g, 0, 0), static_cast<int32_t>(4 + 24 * 4 + 2 * 28));
    SgGeometryDestroy(g);
}

TEST_F(GlNativeGeometryTest, MalformedItemsFailCleanly)
{
    SgGeometry* g = SgGeometryCreate(1, 0, SG_GEOMETRY_NATIVE);
    ASSERT_NE(g, nullptr);
    // Appends 32-bit words with the lowest byte first.
    auto item = [](std::vector<uint8_t>& out, std::initializer_list<uint32_t> words) {
        for (uint32_t w : words)
            for (int32_t i = 0; i < 4; i++)
                out.push_back(static_cast<uint8_t>(w >> (8 * i)));
    };
    // The words are a count followed by six per attribute: its number, two that are zero here, the
    // components, the stride and the offset. vertexBytes is the amount of zeroed vertex data after
    // them.
    struct Case {
        const char* what;
        std::vector<uint32_t> words;
        uint32_t vertexBytes;
    };
    const Case cases[] = {
        {"attribute past the layout", {1, 7, 0, 0, 3, 12, 0}, 12},
        {"offset past the stride", {1, 0, 0, 0, 3, 12, 4}, 12},
        {"strides differ", {2, 0, 0, 0, 3, 12, 0, 1, 0, 0, 2, 16, 12}, 16},
        {"zero components", {1, 0, 0, 0, 0, 12, 0}, 12},
        {"count past the stream", {9}, 0},
        {"vertices cut short", {1, 0, 0, 0, 3, 12, 0}, 8},
    };
    // All cases go through the same geometry, and so does the good item after them: a refused read
    // must not spoil a later one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes;
        for (uint32_t w : c.words)
            item(bytes, {w});
        bytes.resize(bytes.size() + c.vertexBytes, 0);
        EXPECT_FALSE(Read(g, bytes));
        EXPECT_EQ(GlGeometryNativeMesh(g), nullptr);
    }
    std::vector<uint8_t> good;
    // Same words as the case of cut vertices, but with the full 12 bytes that one vertex of three
    // floats needs.
    item(good, {1, 0, 0, 0, 3, 12, 0});
    good.resize(good.size() + 12, 0);
    EXPECT_TRUE(Read(g, good));
    EXPECT_NE(GlGeometryNativeMesh(g), nullptr);
    SgGeometryDestroy(g);
}

// Results stop at the ends of their range: 237 + 18 = 255 just fits, 250 + 16 = 266 is held at
// 255, and normals outside -1 to 1 are held at -128 and 127.
TEST(GlNativeEncoding, BrighteningSaturates)
{
    EXPECT_EQ(GlBrighten(236, 18), 254);
    EXPECT_EQ(GlBrighten(237, 18), 255);
    EXPECT_EQ(GlBrighten(250, 16), 255);
    EXPECT_EQ(GlPackNormal(-1.5f), -128);
    EXPECT_EQ(GlPackNormal(2.0f), 127);
}

} // namespace
