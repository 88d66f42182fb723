#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Code/Core/MobileSettings.h"
#include "Code/render/EmuDraw.h"
#include "Code/render/RqBuffer.h"
#include "Code/render/RqHandlers.h"
#include "Code/Core/CurrentArea.h"
#include "Code/render/SceneLights.h"
#include "Code/scene/SgRaster.h"
#include "Code/scene/SgRenderState.h"
#include "Code/worldfx/ShadowStore.h"
#include "Code/worldfx/RealTimeShadows.h"
#include "testkit/ClumpWriter.h"
#include "tests/Code/Core/WorldTestEntities.h"
#include "tests/Code/render/SceneGLFixture.h"

namespace {

// The positions of the draws the render thread runs from client-side vertices, each draw's farthest x and y from the
// origin (render thread; read once it has run them).
RqHandler g_realDescription = nullptr, g_realDraw = nullptr;
RqVertexAttrib g_position{};
std::vector<float> g_drawReach;

void RecordDescription(RqReader& r)
{
    RqReader copy = r;
    copy.U32();
    RqVertexAttrib entries[kRqAttribCount];
    copy.Bytes(entries, sizeof(entries));
    g_position = entries[0];
    g_realDescription(r);
}

void RecordDraw(RqReader& r)
{
    const uint8_t* data = RqClientVertexData();
    if (data && g_position.enabled && g_position.type == 0 && g_position.stride >= 12) {
        float reach = 0.0f;
        for (uint32_t at = g_position.offset; at + 12 <= RqClientVertexSize(); at += g_position.stride) {
            float p[3];
            std::memcpy(p, data + at, sizeof(p));
            reach = std::max({reach, std::fabs(p[0]), std::fabs(p[1])});
        }
        g_drawReach.push_back(reach);
    }
    g_realDraw(r);
}

// A textured, lit cube of half size 0.5 at the origin.
testkit::GeometryRecord Cube()
{
    testkit::GeometryRecord g;
    g.flags = 0x04 | 0x10 | 0x20;
    g.vertexCount = 8;
    std::vector<float> uv;
    testkit::MorphRecord m;
    m.sphere[3] = 0.866f;
    for (int32_t i = 0; i < 8; ++i) {
        m.vertices.insert(m.vertices.end(), {i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f});
        m.normals.insert(m.normals.end(), {0.0f, 0.0f, 1.0f});
        uv.insert(uv.end(), {0.5f, 0.5f});
    }
    g.texCoords = {uv};
    // Two triangles per face, both windings so no face is culled.
    const uint16_t faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    for (const auto& f : faces)
        g.triangles.insert(g.triangles.end(), {{f[0], f[1], f[2], 0}, {f[0], f[2], f[3], 0}, {f[0], f[2], f[1], 0},
                                               {f[0], f[3], f[2], 0}});
    g.morphs = {m};
    g.materialEntries = {-1};
    testkit::MaterialRecord material;
    material.textured = true;
    material.texture.name = "wall";
    g.materials = {material};
    return g;
}

// The shadow manager on the real GL device, with a white cube in white ambient light as a ped's clump; its record
// draws into a 256 x 256 camera looking along +z.
class RealTimeShadowsGLTest : public rendertest::SceneGLTest, public WorldFixtureBase {
protected:
    void SetUp() override
    {
        rendertest::SceneGLTest::SetUp();
        if (HasFatalFailure())
            return;
        savedLights = gSceneLights;
        gSceneLights = SceneLightState{};
        const uint8_t white[4] = {255, 255, 255, 255};
        AddTexture(white);
        testkit::ClumpRecord r;
        r.geometries = {Cube()};
        r.atomics = {testkit::AtomicRecord{}};
        ReadClump(r);
        gSceneLights.ambient = AddLight(SG_LIGHT_AMBIENT, 1.0f, 1.0f, 1.0f);
        SetUpWorld();
        savedOption = Option();
        CRealTimeShadowManager::Init();
        ASSERT_TRUE(CRealTimeShadowManager::initialised);
        ped = Place<TestPed>(0.0f, 0.0f);
        ped->m_renderObject = reinterpret_cast<SgObject*>(clump);
        SgFrameSyncDirty();
        record = CRealTimeShadowManager::records[4];
        ASSERT_TRUE(record->SetEntity(ped));
        record->shadowCamera = &record->ownCamera;
        ASSERT_EQ(record->shadowCamera->Size(), 256);
    }
    void TearDown() override
    {
        CShadowStore::numFrameShadows = 0;
        if (ground) {
            CWorldGrid::RemoveEntity(ground);
            delete ground;
        }
        shape.RemoveData();
        if (ped) {
            CRealTimeShadowManager::ReleaseEntity(ped);
            ped->m_renderObject = nullptr;
            delete ped;
        }
        CRealTimeShadowManager::Shutdown();
        Option() = savedOption;
        TearDownWorld();
        gSceneLights = savedLights;
        rendertest::SceneGLTest::TearDown();
    }
    static int32_t& Option() { return CMobileSettings::rows[CMobileSettings::kShadows].value; }
    // The raster's red channel, row 0 first as the texture is sampled (v = 0).
    static std::vector<uint8_t> ReadBack(CShadowCamera& camera)
    {
        const int32_t size = camera.Size();
        std::vector<uint8_t> rgba(static_cast<size_t>(size * size * 4));
        EXPECT_NE(SgCameraBeginUpdate(camera.camera), nullptr);
        EmuReadPixels(0, 0, static_cast<uint32_t>(size), static_cast<uint32_t>(size), 0, 0, rgba.data());
        SgCameraEndUpdate(camera.camera);
        std::vector<uint8_t> red(static_cast<size_t>(size * size));
        for (size_t i = 0; i < red.size(); ++i)
            red[i] = rgba[4 * i];
        return red;
    }
    static uint8_t At(const std::vector<uint8_t>& p, int32_t x, int32_t y) { return p[static_cast<size_t>(y * 256 + x)]; }

    // A building whose one collision triangle lies flat at z = -1 under the cube, facing up.
    void AddGround()
    {
        CWorldGrid::Initialise();
        shape.AllocateData(0, 0, 0, 3, 1, false);
        shape.data->vertices[0] = CVec3(-20.0f, -20.0f, -1.0f);
        shape.data->vertices[1] = CVec3(20.0f, -20.0f, -1.0f);
        shape.data->vertices[2] = CVec3(0.0f, 20.0f, -1.0f);
        shape.data->triangles[0] = CCollisionTriangle{0, 2, 1, 0, 0xff};
        shape.box.Set(CVec3(-20.0f, -20.0f, -2.0f), CVec3(20.0f, 20.0f, 0.0f));
        shape.flags |= COLSHAPE_NOT_EMPTY;
        ground = Place<TestBuilding>(0.0f, 0.0f);
        ground->m_flags |= ENTITY_FLAG_USES_COLLISION;
        CWorldGrid::AddEntity(ground);
        CShadowStore::Init();
        currentArea = 0;
    }

    SceneLightState savedLights{};
    CWorldEntity* ground = nullptr;
    int32_t savedOption = 0;
    CPedEntity* ped = nullptr;
    CRealTimeShadow* record = nullptr;
};

// The screen quad takes a colour and can run its texture the other way: a texture red on the left and green on the
// right, drawn over the screen tinted (220, 220, 255) and mirrored, shows green on the left and red on the right.
class ScreenQuadGLTest : public rendertest::SceneGLTest {};

TEST_F(ScreenQuadGLTest, TheQuadIsTintedAndMirrored)
{
    SgRaster* raster = SgRasterCreate(2, 1, 32, SG_RASTER_TYPE_TEXTURE | 0x500);
    ASSERT_NE(raster, nullptr);
    uint8_t* pixels = SgRasterLock(raster, 0, SG_RASTER_LOCK_WRITE);
    ASSERT_NE(pixels, nullptr);
    const uint8_t texels[8] = {255, 0, 0, 255, 0, 255, 0, 255};
    std::memcpy(pixels, texels, sizeof texels);
    SgRasterUnlock(raster);
    const float k = static_cast<float>(kSize);
    for (const bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored);
        Begin();
        SgRenderStateSet(RS_TEXTURE_RASTER, reinterpret_cast<intptr_t>(raster));
        SgRenderStateSet(RS_VERTEX_ALPHA, 0);
        CShadowCamera::DrawScreenQuad(0.0f, 0.0f, k, k, 0.5f, 1.0f, 0.0f, CColourRgba(220, 220, 255, 255), mirrored);
        SgRenderStateSet(RS_TEXTURE_RASTER, 0);
        const std::vector<uint8_t> shown = End();
        // At the two texels' centres.
        const uint8_t* left = At(shown, kSize / 4, 16);
        const uint8_t* right = At(shown, kSize * 3 / 4, 16);
        EXPECT_NEAR(left[mirrored ? 1 : 0], 220, 10);
        EXPECT_LT(left[mirrored ? 0 : 1], 20);
        EXPECT_NEAR(right[mirrored ? 0 : 1], 220, 10);
        EXPECT_LT(right[mirrored ? 1 : 0], 20);
    }
    SgRasterDestroy(raster);
}

TEST_F(RealTimeShadowsGLTest, TheCubeIsDrawnBrightOnBlackWithABlackBorder)
{
    Option() = 2;
    record->Render();
    std::vector<uint8_t> p = ReadBack(*record->shadowCamera);
    // The view window is 1.1 x the bounding radius 0.866: the cube's half size 0.5 covers 67 pixels each way.
    EXPECT_EQ(At(p, 128, 128), 255) << "the lit white cube is inverted to a bright silhouette";
    EXPECT_EQ(At(p, 70, 128), 255);
    EXPECT_EQ(At(p, 185, 128), 255);
    EXPECT_EQ(At(p, 128, 70), 255);
    EXPECT_EQ(At(p, 50, 128), 0) << "the white clear is inverted to black";
    EXPECT_EQ(At(p, 128, 210), 0);
    EXPECT_EQ(At(p, 5, 5), 0);

    // The ped's own render callback is passed by: its atomics are drawn plainly.
    SgAtomic* atomic = SG_LINK_OWNER(clump->atomics.next, SgAtomic, inClump);
    atomic->renderCallback = [](SgAtomic* a) { return a; };
    record->Render();
    EXPECT_EQ(At(ReadBack(*record->shadowCamera), 128, 128), 255);
    atomic->renderCallback = SgAtomicRender;

    // A sphere so small, centred on the cube's near face, that the face fills the view: bright up to the 1.5-pixel
    // border.
    record->sphere[2] = -0.5f;
    record->sphere[3] = 0.3f;
    record->Render();
    p = ReadBack(*record->shadowCamera);
    for (int32_t i : {0, 255}) {
        EXPECT_EQ(At(p, i, 128), 0) << i;
        EXPECT_EQ(At(p, 128, i), 0) << i;
    }
    EXPECT_EQ(At(p, 128, 128), 255);
    EXPECT_EQ(At(p, 2, 128), 255);
    EXPECT_EQ(At(p, 253, 128), 255);
    EXPECT_EQ(At(p, 128, 2), 255);
    EXPECT_EQ(At(p, 128, 253), 255);
    EXPECT_EQ(ped->m_renderObject, reinterpret_cast<SgObject*>(clump));
}

// A vehicle draws only the atomics flagged for rendering.
TEST_F(RealTimeShadowsGLTest, AVehicleDrawsOnlyItsVisibleParts)
{
    Option() = 2;
    CRealTimeShadowManager::ReleaseEntity(ped);
    CVehicleEntity* car = Place<TestVehicle>(0.0f, 0.0f);
    car->m_renderObject = reinterpret_cast<SgObject*>(clump);
    ASSERT_TRUE(record->SetEntity(car));
    record->shadowCamera = &record->ownCamera;
    SgAtomic* atomic = SG_LINK_OWNER(clump->atomics.next, SgAtomic, inClump);

    record->Render();
    EXPECT_EQ(At(ReadBack(*record->shadowCamera), 128, 128), 255);
    atomic->base.object.flags &= static_cast<uint8_t>(~SG_ATOMIC_RENDER);
    record->Render();
    EXPECT_EQ(At(ReadBack(*record->shadowCamera), 128, 128), 0);
    atomic->base.object.flags |= SG_ATOMIC_RENDER;

    CRealTimeShadowManager::ReleaseEntity(car);
    car->m_renderObject = nullptr;
    delete car;
}

// Below option 2 the silhouette is multiplied by the grey gradient: 128 at the top row to 64 at the bottom.
TEST_F(RealTimeShadowsGLTest, BelowHighShadowsTheSilhouetteTakesTheGradient)
{
    Option() = 1;
    record->sphere[2] = -0.5f;
    record->sphere[3] = 0.3f;
    record->Render();
    const std::vector<uint8_t> p = ReadBack(*record->shadowCamera);
    EXPECT_NEAR(At(p, 128, 4), 127, 3);
    EXPECT_NEAR(At(p, 128, 128), 96, 3);
    EXPECT_NEAR(At(p, 128, 251), 65, 3);
    EXPECT_EQ(At(p, 128, 0), 0) << "the border stays black";

    // Without the overlay camera the gradient step is skipped.
    CShadowCamera overlay = CRealTimeShadowManager::spareCameras[0];
    CRealTimeShadowManager::spareCameras[0].camera = nullptr;
    record->Render();
    EXPECT_EQ(At(ReadBack(*record->shadowCamera), 128, 128), 255);
    CRealTimeShadowManager::spareCameras[0] = overlay;
}

// Seen from straight above, the silhouette projected as a kind-3 shadow darkens the ground under the cube only.
TEST_F(RealTimeShadowsGLTest, TheSilhouetteDarkensTheGroundUnderTheCube)
{
    AddGround();
    Option() = 2;
    SgFrame* frame = SgCameraGetFrame(record->shadowCamera->camera);
    frame->modelling.right = {-1.0f, 0.0f, 0.0f};
    frame->modelling.up = {0.0f, 1.0f, 0.0f};
    frame->modelling.at = {0.0f, 0.0f, -1.0f};
    SgFrameMarkDirty(frame);
    record->Render();
    record->fade = 100;

    auto draw = [&] {
        Begin();
        CShadowStore::RenderFrameShadows(0);
        CShadowStore::RenderFrameShadows(1);
        return End();
    };
    const std::vector<uint8_t> plain = draw();
    EXPECT_EQ(rendertest::SceneGLTest::At(plain, 16, 16)[2], 90);
    CShadowStore::QueueFrameShadow(3, record->GetTexture(), CVec3(0.0f, 0.0f, -0.5f), 255, 255, 255, 255, false, 0.0f,
                                   0.5f, 0.5f, 0.0f, 4.0f, 1.0f, record, false);
    const std::vector<uint8_t> shaded = draw();
    std::string row;
    for (int32_t x = 0; x < kSize; ++x)
        row += std::to_string(rendertest::SceneGLTest::At(shaded, x, 16)[2]) + " ";
    EXPECT_LT(rendertest::SceneGLTest::At(shaded, 16, 16)[2], 20) << row;
    EXPECT_EQ(rendertest::SceneGLTest::At(shaded, 16, 4)[2], 90) << row;
    EXPECT_EQ(rendertest::SceneGLTest::At(shaded, 28, 16)[2], 90) << row;

    // At half fade the darkening halves.
    record->fade = 50;
    CShadowStore::QueueFrameShadow(3, record->GetTexture(), CVec3(0.0f, 0.0f, -0.5f), 255, 255, 255, 255, false, 0.0f,
                                   0.5f, 0.5f, 0.0f, 4.0f, 1.0f, record, false);
    EXPECT_NEAR(rendertest::SceneGLTest::At(draw(), 16, 16)[2], 45, 3);
}

// A ground triangle much larger than the shadow's square: the silhouette darkens the ground under the cube and is
// not repeated over the rest of the triangle (the texture is clamped to its blank border).
TEST_F(RealTimeShadowsGLTest, TheSilhouetteIsNotRepeatedOverALargeTriangle)
{
    AddGround();
    Option() = 2;
    SgFrame* frame = SgCameraGetFrame(record->shadowCamera->camera);
    frame->modelling.right = {-1.0f, 0.0f, 0.0f};
    frame->modelling.up = {0.0f, 1.0f, 0.0f};
    frame->modelling.at = {0.0f, 0.0f, -1.0f};
    SgFrameMarkDirty(frame);
    record->Render();
    record->fade = 100;
    CShadowStore::QueueFrameShadow(3, record->GetTexture(), CVec3(0.0f, 0.0f, -0.5f), 255, 255, 255, 255, false, 0.0f,
                                   0.5f, 0.5f, 0.0f, 4.0f, 1.0f, record, false);
    Begin();
    RenderQueue* q = gRenderQueue;
    RenderQueue::Finish(q);
    g_realDescription = q->handlers[rqSetVertexDescription];
    g_realDraw = q->handlers[rqDrawNonIndexed];
    q->handlers[rqSetVertexDescription] = RecordDescription;
    q->handlers[rqDrawNonIndexed] = RecordDraw;
    g_drawReach.clear();
    CShadowStore::RenderFrameShadows(0);
    CShadowStore::RenderFrameShadows(1);
    RenderQueue::Finish(q);
    q->handlers[rqSetVertexDescription] = g_realDescription;
    q->handlers[rqDrawNonIndexed] = g_realDraw;
    // The ground triangle reaches 20 units out; the shadow is drawn over its square only.
    ASSERT_EQ(g_drawReach.size(), 1u);
    EXPECT_LT(g_drawReach[0], 1.5f);
    EXPECT_GT(g_drawReach[0], 0.9f);
    const std::vector<uint8_t> shaded = End();
    // The shadow's square is 2.1 units (about 8 pixels) wide round the middle; beyond 6 pixels from it the ground
    // keeps its colour.
    int32_t under = 0, beyond = 0;
    for (int32_t y = 0; y < kSize; ++y)
        for (int32_t x = 0; x < kSize; ++x) {
            const bool dark = rendertest::SceneGLTest::At(shaded, x, y)[2] < 80;
            if (std::abs(x - 16) <= 1 && std::abs(y - 16) <= 1)
                under += dark ? 1 : 0;
            else if (std::abs(x - 16) > 6 || std::abs(y - 16) > 6)
                beyond += dark ? 1 : 0;
        }
    EXPECT_EQ(under, 9);
    EXPECT_EQ(beyond, 0);
}

// The shadow camera centred off the cube (its bounding sphere moved in x, then in y): the silhouette lies off the
// texture's middle, and the projected shadow still falls straight under the cube, not mirrored to the other side.
TEST_F(RealTimeShadowsGLTest, AnOffCentreSilhouetteStillFallsUnderTheCube)
{
    AddGround();
    Option() = 2;
    constexpr float kOffsets[2][2] = {{0.45f, 0.0f}, {0.0f, 0.45f}};
    for (const float* offset : kOffsets) {
        record->sphere[0] = offset[0];
        record->sphere[1] = offset[1];
        SgFrame* frame = SgCameraGetFrame(record->shadowCamera->camera);
        frame->modelling.right = {-1.0f, 0.0f, 0.0f};
        frame->modelling.up = {0.0f, 1.0f, 0.0f};
        frame->modelling.at = {0.0f, 0.0f, -1.0f};
        SgFrameMarkDirty(frame);
        record->Render();
        record->fade = 100;
        CShadowStore::QueueFrameShadow(3, record->GetTexture(), CVec3(0.0f, 0.0f, -0.5f), 255, 255, 255, 255, false,
                                       0.0f, 0.5f, 0.5f, 0.0f, 4.0f, 1.0f, record, false);
        Begin();
        CShadowStore::RenderFrameShadows(0);
        CShadowStore::RenderFrameShadows(1);
        const std::vector<uint8_t> shaded = End();
        float sx = 0.0f, sy = 0.0f;
        int32_t dark = 0;
        for (int32_t y = 0; y < kSize; ++y)
            for (int32_t x = 0; x < kSize; ++x)
                if (rendertest::SceneGLTest::At(shaded, x, y)[2] < 60) {
                    sx += static_cast<float>(x) + 0.5f, sy += static_cast<float>(y) + 0.5f;
                    ++dark;
                }
        ASSERT_GT(dark, 4) << offset[0] << " " << offset[1];
        EXPECT_NEAR(sx / static_cast<float>(dark), 16.0f, 1.0f) << offset[0] << " " << offset[1];
        EXPECT_NEAR(sy / static_cast<float>(dark), 16.0f, 1.0f) << offset[0] << " " << offset[1];
    }
}

} // namespace
