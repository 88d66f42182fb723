#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Code/frontend/FrontEndOptions.h"
#include "Code/render/EmuDraw.h"
#include "Code/render/EmuPrograms.h"
#include "Code/render/EmuState.h"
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
#include "Code/scene/SgIm3d.h"
#include "Code/scene/SgLight.h"
#include "Code/scene/SgMatFX.h"
#include "Code/scene/SgMaterial.h"
#include "Code/scene/SgMemory.h"
#include "Code/scene/SgPipeline.h"
#include "Code/scene/SgRaster.h"
#include "Code/scene/SgStream.h"
#include "Code/scene/SgTexture.h"
#include "Code/scene/SgWorld.h"
#include "OS/OsGLContext.h"
#include "testkit/ClumpWriter.h"
#include "testkit/SceneDevice.h"
#include "testkit/SceneWriters.h"
#include "tests/Code/render/SceneGLFixture.h"

namespace {

struct Rgba {
    uint8_t r, g, b, a;
};

// The real GL device drawing scene objects and immediate-mode batches into a 32 x 32 camera raster, with the material
// effects plug-in attached.
class SceneDrawTest : public rendertest::SceneGLTest {
protected:
    void AttachPlugins() override { ASSERT_EQ(SgMatFXPluginAttach(), 1); }
    void SetUp() override
    {
        savedQuality = CFrontEndOptions::visualQualityLevel;
        ASSERT_NO_FATAL_FAILURE(SceneGLTest::SetUp());
        dictionary = SgTexDictionaryCreate();
        SgTexDictionarySetCurrent(dictionary);
    }
    void TearDown() override
    {
        CFrontEndOptions::visualQualityLevel = savedQuality;
        SceneGLTest::TearDown();
    }

    // A 4 x 4 texture in the current dictionary whose quadrants have the four colours, in row order from the
    // top-left (2 x 2 blocks, so filtering inside a quadrant mixes nothing).
    SgTexture* AddTexture(const char* name, const Rgba (&quadrants)[4])
    {
        SgRaster* raster = SgRasterCreate(4, 4, 32, SG_RASTER_TYPE_TEXTURE | 0x500);
        EXPECT_NE(raster, nullptr);
        uint8_t* pixels = SgRasterLock(raster, 0, SG_RASTER_LOCK_WRITE);
        EXPECT_NE(pixels, nullptr);
        for (int32_t y = 0; y < 4; y++)
            for (int32_t x = 0; x < 4; x++)
                memcpy(pixels + y * raster->stride + 4 * x, &quadrants[(y / 2) * 2 + x / 2], 4);
        SgRasterUnlock(raster);
        SgTexture* texture = SgTextureCreate(raster);
        SgTextureSetName(texture, name);
        SgTexDictionaryAddTexture(dictionary, texture);
        return texture;
    }
    SgTexture* AddTexture(const char* name, Rgba colour)
    {
        const Rgba quadrants[4] = {colour, colour, colour, colour};
        return AddTexture(name, quadrants);
    }

    // A lit, textured quad clump of half-size 2 at the origin facing the camera, read from a stream, its atomic drawn
    // through the effects pipeline and its material carrying the effects given.
    void ReadEffectsQuad(const testkit::MatFXRecord& effects, const char* texture = "wall", uint8_t alpha = 255)
    {
        testkit::GeometryRecord g = testkit::QuadGeometry(2.0f);
        g.flags |= 0x20;
        g.materials[0].textured = true;
        g.materials[0].texture.name = texture;
        g.materials[0].colour[3] = alpha;
        if (effects.effectType != 0) {
            testkit::ChunkWriter ext;
            testkit::MatFXChunk(ext, effects);
            g.materials[0].extension = ext.Take();
        }
        testkit::AtomicRecord atomic;
        testkit::ChunkWriter flag;
        flag.Begin(testkit::kChunkMatFX).I32(1).End();
        atomic.extension = flag.Take();
        testkit::ClumpRecord r;
        r.geometries = {g};
        r.atomics = {atomic};
        ASSERT_NO_FATAL_FAILURE(ReadClump(r));
        ASSERT_EQ(SgMatFXAtomicQueryEffects(GetFirstAtomic(clump)), 1);
    }
    SgMaterial* QuadMaterial() { return GetFirstAtomic(clump)->geometry->matList.materials[0]; }

    void AddLights()
    {
        AddLight(SG_LIGHT_AMBIENT, 0.2f, 0.2f, 0.2f);
        AddLight(SG_LIGHT_DIRECTIONAL, 1, 1, 1);
    }

    static Rgba At(const std::vector<uint8_t>& p, int32_t x, int32_t y)
    {
        const uint8_t* q = &p[(y * kSize + x) * 4];
        return {q[0], q[1], q[2], q[3]};
    }
    static bool IsClear(const Rgba& c) { return c.r == 0 && c.g == 0 && c.b == 90; }

    int32_t savedQuality = 0;
};

// Immediate-mode 3D

SgIm3DVertex Vertex(float x, float y, Rgba c, float u = 0, float v = 0)
{
    SgIm3DVertex out{};
    out.position = {x, y, 0};
    out.colour[0] = c.r;
    out.colour[1] = c.g;
    out.colour[2] = c.b;
    out.colour[3] = c.a;
    out.u = u;
    out.v = v;
    return out;
}

constexpr Rgba kRed = {255, 0, 0, 255};
constexpr Rgba kGreen = {0, 255, 0, 255};
constexpr Rgba kWhite = {255, 255, 255, 255};

TEST_F(SceneDrawTest, Im3DTrianglesLandWhereTheCameraSeesThem)
{
    // A red triangle list covering the square x, y in [0.5, 2.5] of the world plane z = 0.
    SgIm3DVertex square[6] = {Vertex(0.5f, 0.5f, kRed), Vertex(2.5f, 0.5f, kRed), Vertex(2.5f, 2.5f, kRed),
                              Vertex(0.5f, 0.5f, kRed), Vertex(2.5f, 2.5f, kRed), Vertex(0.5f, 2.5f, kRed)};
    Begin();
    GlRenderStateSet(1, 0);
    ASSERT_NE(SgIm3DTransform(square, 6, nullptr, 0), nullptr);
    ASSERT_EQ(SgIm3DRenderPrimitive(SG_PRIM_TRI_LIST), 1);
    ASSERT_EQ(SgIm3DEnd(), 1);
    std::vector<uint8_t> p = End();
    // World +y is up on the screen; the camera's right vector (world +x) points to the screen's left.
    const Rgba inside = At(p, 8, 8);
    EXPECT_GT(inside.r, 200);
    EXPECT_LT(inside.g, 40);
    for (auto [x, y] : {std::pair{24, 8}, {8, 24}, {24, 24}, {16, 16}})
        EXPECT_TRUE(IsClear(At(p, x, y))) << x << "," << y;

    // A matrix moves the same vertices into the opposite corner; strips and indexed fans draw the same square.
    SgMatrix move;
    SgMatrixSetIdentity(&move);
    move.flags = 0;
    move.pos = {-3, -3, 0};
    SgIm3DVertex strip[4] = {Vertex(0.5f, 0.5f, kGreen), Vertex(2.5f, 0.5f, kGreen), Vertex(0.5f, 2.5f, kGreen),
                             Vertex(2.5f, 2.5f, kGreen)};
    const uint16_t fan[4] = {0, 1, 3, 2};
    struct Case {
        const char* what;
        int32_t type;
        const uint16_t* indices;
    };
    for (const Case& c : {Case{"strip", SG_PRIM_TRI_STRIP, nullptr}, Case{"indexed fan", SG_PRIM_TRI_FAN, fan}}) {
        SCOPED_TRACE(c.what);
        Begin();
        ASSERT_NE(SgIm3DTransform(strip, 4, &move, 0), nullptr);
        ASSERT_EQ(c.indices ? SgIm3DRenderIndexedPrimitive(c.type, c.indices, 4) : SgIm3DRenderPrimitive(c.type), 1);
        SgIm3DEnd();
        p = End();
        const Rgba moved = At(p, 24, 24);
        EXPECT_GT(moved.g, 200);
        EXPECT_LT(moved.r, 40);
        EXPECT_TRUE(IsClear(At(p, 8, 8)));
        EXPECT_TRUE(IsClear(At(p, 16, 16)));
    }
}

TEST_F(SceneDrawTest, Im3DLinesAndRefusedBatches)
{
    // A horizontal white line list across the middle of the screen.
    SgIm3DVertex line[3] = {Vertex(-3, 0.05f, kWhite), Vertex(3, 0.05f, kWhite), Vertex(0, 2, kWhite)};
    Begin();
    GlRenderStateSet(1, 0);
    ASSERT_NE(SgIm3DTransform(line, 3, nullptr, 0), nullptr);
    ASSERT_EQ(SgIm3DRenderPrimitive(SG_PRIM_LINE_LIST), 1);   // the odd third vertex is dropped
    // An index past the batch draws nothing; point lists and unknown types are refused with error 37.
    const uint16_t bad[3] = {0, 1, 7};
    EXPECT_EQ(SgIm3DRenderIndexedPrimitive(SG_PRIM_TRI_LIST, bad, 3), 0);
    SgError e;
    SgErrorGet(&e);
    for (int32_t type : {static_cast<int32_t>(SG_PRIM_POINT_LIST), 9}) {
        EXPECT_EQ(SgIm3DRenderPrimitive(type), 0);
        SgErrorGet(&e);
        EXPECT_EQ(e.code, SG_ERR_IM3D_PRIMITIVE);
    }
    SgIm3DEnd();
    std::vector<uint8_t> p = End();
    int32_t lit = 0;
    for (int32_t y = 14; y <= 17; y++)
        lit += At(p, 16, y).r > 200 ? 1 : 0;
    EXPECT_EQ(lit, 1);
    EXPECT_TRUE(IsClear(At(p, 16, 4)));   // the dropped vertex made no line
    EXPECT_TRUE(IsClear(At(p, 4, 4)));
}

TEST_F(SceneDrawTest, Im3DSendsTextureCoordinatesOnlyWithTheFlag)
{
    const Rgba quadrants[4] = {kRed, kGreen, {0, 0, 255, 255}, kWhite};
    SgTexture* texture = AddTexture("check", quadrants);
    auto drawAt = [&](float uv, uint32_t flags) {
        SgIm3DVertex quad[4] = {Vertex(-2, -2, kWhite, uv, uv), Vertex(2, -2, kWhite, uv, uv),
                                Vertex(-2, 2, kWhite, uv, uv), Vertex(2, 2, kWhite, uv, uv)};
        Begin();
        GlRenderStateSet(1, reinterpret_cast<intptr_t>(texture->raster));
        EXPECT_NE(SgIm3DTransform(quad, 4, nullptr, flags), nullptr);
        EXPECT_EQ(SgIm3DRenderPrimitive(SG_PRIM_TRI_STRIP), 1);
        SgIm3DEnd();
        GlRenderStateSet(1, 0);
        return At(End(), 16, 16);
    };
    const Rgba first = drawAt(0.25f, SG_IM3D_VERTEX_UV);
    const Rgba last = drawAt(0.75f, SG_IM3D_VERTEX_UV);
    EXPECT_GT(first.r, 200);
    EXPECT_LT(first.g, 40);
    EXPECT_GT(last.r, 200);
    EXPECT_GT(last.g, 200);
    EXPECT_GT(last.b, 200);
    // Without the flag the coordinates are not sent: both draws look the same.
    const Rgba a = drawAt(0.25f, 0);
    const Rgba b = drawAt(0.75f, 0);
    EXPECT_EQ(memcmp(&a, &b, 4), 0);
}

// Material effects pipelines

constexpr Rgba kYellow = {255, 255, 0, 255};
constexpr Rgba kBlue = {0, 0, 255, 255};

testkit::MatFXRecord Dual(const testkit::TextureRecord* texture, int32_t src, int32_t dst)
{
    testkit::MatFXRecord r;
    r.effectType = SG_MATFX_DUAL;
    r.slots[0].type = SG_MATFX_SLOT_DUAL;
    r.slots[0].srcBlend = src;
    r.slots[0].dstBlend = dst;
    r.slots[0].textures = {texture};
    return r;
}

TEST_F(SceneDrawTest, EffectsPipelineDrawsPlainMaterialsAsTheDefaultOne)
{
    AddTexture("wall", kYellow);
    AddLights();
    ReadEffectsQuad(testkit::MatFXRecord{});
    SgAtomic* atomic = GetFirstAtomic(clump);
    ASSERT_NE(atomic->pipeline, nullptr);
    EXPECT_EQ(atomic->pipeline->pluginId, SG_PLUGIN_MATFX);
    const Rgba plain = At(Draw(), 16, 16);
    EXPECT_GT(plain.r, 180);
    EXPECT_GT(plain.g, 180);
    EXPECT_LT(plain.b, 40);
    // The default pipeline draws the same pixels.
    atomic->pipeline = nullptr;
    const Rgba byDefault = At(Draw(), 16, 16);
    EXPECT_EQ(memcmp(&plain, &byDefault, 4), 0);
}

TEST_F(SceneDrawTest, DualTextureBlendsASecondPass)
{
    AddTexture("wall", kYellow);
    AddTexture("blue", kBlue);
    AddLights();
    testkit::TextureRecord blue;
    blue.name = "blue";
    struct Case {
        const char* what;
        int32_t src, dst;
        bool red, green, blue;
    };
    // Source alpha over inverse: the opaque second texture covers the first; one plus one: both add up.
    const Case cases[] = {{"over", 5, 6, false, false, true}, {"add", 2, 2, true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReadEffectsQuad(Dual(&blue, c.src, c.dst));
        const std::vector<uint8_t> p = Draw();
        const Rgba centre = At(p, 16, 16);
        EXPECT_EQ(centre.r > 150, c.red);
        EXPECT_EQ(centre.g > 150, c.green);
        EXPECT_EQ(centre.b > 150, c.blue);
        EXPECT_TRUE(IsClear(At(p, 1, 1)));
        // The second pass's states are put back.
        int32_t v = 0;
        SgRenderStateGet(8, &v);
        EXPECT_EQ(v, 1);
        SgRenderStateGet(10, &v);
        EXPECT_EQ(v, 5);
        SgRenderStateGet(11, &v);
        EXPECT_EQ(v, 6);
        SgClumpDestroy(clump);
        clump = nullptr;
    }
}

TEST_F(SceneDrawTest, BumpMapDrawsTheBumpedTextureInTwoPasses)
{
    AddTexture("wall", kYellow);
    AddTexture("blue", kBlue);
    AddLights();
    testkit::TextureRecord blue;
    blue.name = "blue";
    testkit::MatFXRecord bump;
    bump.effectType = SG_MATFX_BUMP_MAP;
    bump.slots[0].type = SG_MATFX_SLOT_BUMP;
    bump.slots[0].value = 0.5f;
    bump.slots[0].textures = {&blue, &blue};
    ReadEffectsQuad(bump);
    // Inverse source alpha over nothing, then source alpha added: the bumped texture's colour whatever its alpha.
    const Rgba centre = At(Draw(), 16, 16);
    EXPECT_GT(centre.b, 150);
    EXPECT_LT(centre.r, 60);
    int32_t v = 0;
    SgRenderStateGet(8, &v);
    EXPECT_EQ(v, 1);
    SgRenderStateGet(12, &v);
    EXPECT_EQ(v, 0);
}

TEST_F(SceneDrawTest, EnvironmentMapTintsTheMaterialAtVisualQualityAboveZero)
{
    AddTexture("wall", kYellow);
    AddTexture("blue", kBlue);
    AddLights();
    testkit::TextureRecord blue;
    blue.name = "blue";
    testkit::MatFXRecord env;
    env.effectType = SG_MATFX_ENV_MAP;
    env.slots[0].type = SG_MATFX_SLOT_ENV;
    env.slots[0].value = 1.0f;
    env.slots[0].textures = {&blue};
    ReadEffectsQuad(env);
    SgMatFXMaterialSetEnvMapFrame(QuadMaterial(), SgCameraGetFrame(camera));

    CFrontEndOptions::visualQualityLevel = 2;
    const Rgba mapped = At(Draw(), 16, 16);
    EXPECT_GT(mapped.b, 150);
    EXPECT_LT(mapped.r, 100);
    EXPECT_EQ(EmuIsEnabled(EMU_GL_TEXTURE_2D), 1);
    EXPECT_EQ(gEmu.flags & EMU_SPHERE_MAP, 0u);   // switched off after the mesh
    EXPECT_EQ(gEmu.stacks[EMU_STACK_TEXTURE].top, 0);

    // The camera's environment matrix went into the pushed entry of the texture stack; while drawing is suppressed
    // (mesh batching) it is not built and the entry stays the identity loaded for it.
    const float* pushed = gEmu.stacks[EMU_STACK_TEXTURE].entries[1];
    EXPECT_NE(pushed[0], 1.0f);
    EmuSetMeshBatching(1);
    Draw();
    EmuSetMeshBatching(0);
    for (int i = 0; i < 16; i++)
        EXPECT_FLOAT_EQ(pushed[i], i % 5 == 0 ? 1.0f : 0.0f) << i;

    // At quality 0 the environment texture is not set up.
    CFrontEndOptions::visualQualityLevel = 0;
    const Rgba plain = At(Draw(), 16, 16);
    EXPECT_GT(plain.r, 180);
    EXPECT_LT(plain.b, 40);
}

TEST_F(SceneDrawTest, UVTransformAndZeroAlphaMaterials)
{
    const Rgba quadrants[4] = {kRed, kGreen, kBlue, kWhite};
    AddTexture("check", quadrants);
    AddLights();
    testkit::MatFXRecord uv;
    uv.effectType = SG_MATFX_UV_TRANSFORM;
    uv.slots[0].type = SG_MATFX_SLOT_UV;
    ReadEffectsQuad(uv, "check");
    // Every coordinate becomes one point of the texture: the quad draws in that texel's colour alone.
    SgMatrix squeeze;
    SgMatrixSetIdentity(&squeeze);
    squeeze.flags = 0;
    squeeze.right = {0, 0, 0};
    squeeze.up = {0, 0, 0};
    squeeze.pos = {0.75f, 0.25f, 0};
    SgMatFXMaterialSetUVTransformMatrices(QuadMaterial(), &squeeze, nullptr);
    std::vector<uint8_t> p = Draw();
    for (auto [x, y] : {std::pair{12, 12}, {19, 12}, {12, 19}, {19, 19}}) {
        const Rgba c = At(p, x, y);
        EXPECT_GT(c.g, 150) << x << "," << y;
        EXPECT_LT(c.r, 60) << x << "," << y;
    }
    EXPECT_EQ(gEmu.flags & EMU_TEXTURE_MATRIX, 0u);

    // An identity-flagged matrix draws the texture as it is: the quad shows more than one texel.
    SgMatrix identity;
    SgMatrixSetIdentity(&identity);
    SgMatFXMaterialSetUVTransformMatrices(QuadMaterial(), &identity, nullptr);
    p = Draw();
    EXPECT_NE(memcmp(&p[(12 * kSize + 12) * 4], &p[(19 * kSize + 19) * 4], 3), 0);

    // A material of alpha 0 is not drawn by the effects pipeline.
    QuadMaterial()->colour.alpha = 0;
    p = Draw();
    EXPECT_TRUE(IsClear(At(p, 16, 16)));
}

} // namespace
