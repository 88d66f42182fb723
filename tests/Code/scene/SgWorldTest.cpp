#include <gtest/gtest.h>

#include <vector>

#include "Code/Core/DataFileLoader.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgLight.h"
#include "Code/scene/SgMemory.h"
#include "Code/scene/SgWorld.h"
#include "testkit/ClumpWriter.h"
#include "testkit/SceneDevice.h"
#include "tests/Code/scene/SceneFixture.h"

namespace {

class SgWorldTest : public SceneTest {
protected:
    void RegisterPlugins() override
    {
        testkit::AttachSceneObjectModules();
        AttachCollisionPlugin();
    }
    void SetUp() override
    {
        SceneTest::SetUp();
        device = new testkit::SceneDevice;
        const SgBBox box = {{10000, 10000, 10000}, {-10000, -10000, -10000}};
        world = SgWorldCreate(&box);
        ASSERT_NE(world, nullptr);
    }
    void TearDown() override
    {
        SgWorldDestroy(world);
        delete device;
        SceneTest::TearDown();
    }
    SgClump* ReadClump()
    {
        testkit::ClumpRecord r;
        r.geometries = {testkit::QuadGeometry()};
        testkit::AtomicRecord a;
        r.atomics = {a};
        r.extension = testkit::ExtensionEntry(COLLISION_PLUGIN_ID, {});   // no model set: skipped
        testkit::ChunkWriter w;
        testkit::ClumpChunk(w, r);
        std::vector<uint8_t> bytes = w.Take();
        ReadStream in(std::vector<uint8_t>(bytes.begin() + 12, bytes.end()));
        return SgClumpStreamRead(in);
    }
    SgAtomicSector* Root() { return reinterpret_cast<SgAtomicSector*>(world->rootSector); }
    testkit::SceneDevice* device = nullptr;
    SgWorld* world = nullptr;
};

TEST_F(SgWorldTest, OneSectorListedByACameraInside)
{
    EXPECT_EQ(Root()->type, SG_SECTOR_ATOMIC);
    EXPECT_FLOAT_EQ(Root()->boundingBox.sup.x, 10000.0f);
    EXPECT_EQ(SgWorldSectorGetWorld(world->rootSector), world);
    SgCamera* camera = SgCameraCreate();
    SgFrame* frame = SgFrameCreate();
    SgCameraSetFrame(camera, frame);
    SgWorldAddCamera(world, camera);
    const uint16_t before = sgEngine->renderFrame;
    ASSERT_EQ(SgCameraBeginUpdate(camera), camera);
    EXPECT_EQ(sgEngine->currentWorld, world);
    EXPECT_EQ(sgEngine->renderFrame, static_cast<uint16_t>(before + 1));
    EXPECT_EQ(SgCameraGetNumVisibleSectors(camera), 1);
    EXPECT_EQ(SgCameraGetVisibleSector(camera, 0), Root());
    SgCameraEndUpdate(camera);
    EXPECT_EQ(sgEngine->currentWorld, nullptr);
    // Looking away from a sector far behind: nothing listed... the one sector surrounds the camera, so still one.
    const SgV3d move = {0, 0, 5};
    SgFrameTranslate(frame, &move, SG_COMBINE_POST);
    SgFrameSyncDirty();
    EXPECT_EQ(SgCameraGetNumVisibleSectors(camera), 1);
    EXPECT_EQ(SgWorldRemoveCamera(world, camera), world);
    EXPECT_EQ(SgWorldRemoveCamera(world, camera), nullptr);
    SgCameraDestroy(camera);
    SgFrameDestroy(frame);
}

TEST_F(SgWorldTest, SameClumpTwiceIsRefusedAndAClonedClumpJoinsTheWorld)
{
    SgClump* clump = ReadClump();
    ASSERT_NE(clump, nullptr);
    ASSERT_EQ(SgWorldAddClump(world, clump), world);
    EXPECT_EQ(SgWorldAddClump(world, clump), nullptr);
    EXPECT_EQ(TakeError(), (SgError{0, SG_ERR_CLUMP_IN_WORLD}));
    const SgBBox box = {{1, 1, 1}, {-1, -1, -1}};
    SgWorld* other = SgWorldCreate(&box);
    EXPECT_EQ(SgWorldAddClump(other, clump), nullptr);
    EXPECT_EQ(TakeError(), (SgError{0, SG_ERR_CLUMP_IN_WORLD}));
    SgWorldDestroy(other);

    SgClump* copy = SgClumpClone(clump);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(SgClumpGetWorld(copy), world);
    EXPECT_EQ(world->numClumps, 2);
    SgFrameSyncDirty();
    // flags 5: collision test set, so both atomics sit in the collision list
    EXPECT_EQ(SgSectorGetNumTies(Root(), 0), 2);
    EXPECT_EQ(SgAtomicGetNumTies(GetFirstAtomic(copy)), 1);
    EXPECT_EQ(GetFirstAtomic(copy)->geometry->refCount, 2);
    // moving one atomic re-ties it without duplicating
    const SgV3d move = {10, 0, 0};
    SgFrameTranslate(SgClumpGetFrame(copy), &move, SG_COMBINE_POST);
    SgFrameSyncDirty();
    EXPECT_EQ(SgSectorGetNumTies(Root(), 0), 2);
    SgClumpDestroy(copy);
    EXPECT_EQ(world->numClumps, 1);
    EXPECT_EQ(SgSectorGetNumTies(Root(), 0), 1);
    SgClumpDestroy(clump);
    EXPECT_EQ(world->numClumps, 0);
    EXPECT_EQ(SgSectorGetNumTies(Root(), 0), 0);
}

TEST_F(SgWorldTest, DirectionalLightsAreGlobalAndPointLightsTieToSectors)
{
    SgLight* sun = SgLightCreate(SG_LIGHT_DIRECTIONAL);
    SgLight* lamp = SgLightCreate(SG_LIGHT_POINT);
    SgFrame* a = SgFrameCreate();
    SgFrame* b = SgFrameCreate();
    SgObjectSetFrame(&sun->base, a);
    SgObjectSetFrame(&lamp->base, b);
    SgLightSetRadius(lamp, 5);
    SgWorldAddLight(world, sun);
    SgWorldAddLight(world, lamp);
    SgFrameSyncDirty();
    EXPECT_EQ(world->globalLights.next, &sun->inWorld);
    EXPECT_EQ(world->localLights.next, &lamp->inWorld);
    EXPECT_EQ(SgLightGetNumTies(sun), 0);
    EXPECT_EQ(SgLightGetNumTies(lamp), 1);
    EXPECT_EQ(SgSectorGetNumTies(Root(), 2), 1);
    SgWorldRemoveLight(world, lamp);
    EXPECT_EQ(SgSectorGetNumTies(Root(), 2), 0);
    EXPECT_TRUE(SgLinkIsEmpty(&world->localLights));
    // destroying a light still in the world unlinks it
    SgLightDestroy(sun);
    EXPECT_TRUE(SgLinkIsEmpty(&world->globalLights));
    SgLightDestroy(lamp);
    SgFrameDestroy(a);
    SgFrameDestroy(b);
}

// A plane sector over two atomic sectors split at x = 0.
TEST_F(SgWorldTest, BackToFrontListsTheFarChildFirst)
{
    auto makeSector = [](float lo, float hi) {
        auto* s = static_cast<SgAtomicSector*>(SgMalloc(static_cast<size_t>(sgWorldSectorRegistry.currentSize)));
        memset(s, 0, static_cast<size_t>(sgWorldSectorRegistry.currentSize));
        s->type = SG_SECTOR_ATOMIC;
        SgLinkInit(&s->collisionAtomics);
        SgLinkInit(&s->otherAtomics);
        SgLinkInit(&s->lights);
        s->boundingBox = {{hi, 100, 100}, {lo, -100, -100}};
        return s;
    };
    SgAtomicSector* left = makeSector(-100, 0);
    SgAtomicSector* right = makeSector(0, 100);
    auto* plane = static_cast<SgPlaneSector*>(SgMalloc(sizeof(SgPlaneSector)));
    *plane = SgPlaneSector{SG_SECTOR_PLANE_X, 0.0f, reinterpret_cast<SgWorldSector*>(left),
                           reinterpret_cast<SgWorldSector*>(right), 0.0f, 0.0f};
    SgWorldSector* single = world->rootSector;
    world->rootSector = reinterpret_cast<SgWorldSector*>(plane);

    SgCamera* camera = SgCameraCreate();
    SgFrame* frame = SgFrameCreate();
    SgCameraSetFrame(camera, frame);
    SgCameraSetFarClip(camera, 50);
    // camera at x = 10 looking along +y: the frustum straddles the plane
    const SgV3d axis = {1, 0, 0};
    SgFrameRotate(frame, &axis, -90, SG_COMBINE_REPLACE);
    const SgV3d pos = {10, 0, 0};
    SgFrameTranslate(frame, &pos, SG_COMBINE_POST);
    SgWorldAddCamera(world, camera);
    SgFrameSyncDirty();
    ASSERT_EQ(SgCameraGetNumVisibleSectors(camera), 2);
    EXPECT_EQ(SgCameraGetVisibleSector(camera, 0), left);   // far from the camera
    world->renderOrder = 1;
    SgFrameMarkDirty(frame);
    SgFrameSyncDirty();
    EXPECT_EQ(SgCameraGetVisibleSector(camera, 0), right);
    SgCameraDestroy(camera);
    SgFrameDestroy(frame);
    world->rootSector = single;
    SgFree(left);
    SgFree(right);
    SgFree(plane);
}

// An engine opened after a terminated one that had the world module, this time with the light module alone: the
// world getters must not read the new objects at the old extension offsets.
class SgWorldNotAttachedTest : public SceneTest {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SgEngineInit(nullptr, 0, 0x400000), 1);
        testkit::AttachSceneObjectModules();
        ASSERT_EQ(SgEngineOpen(&m_display), 1);
        ASSERT_EQ(SgEngineStart(), 1);
        ASSERT_EQ(SgEngineStop(), 1);
        ASSERT_EQ(SgEngineClose(), 1);
        ASSERT_EQ(SgEngineTerm(), 1);
        SceneTest::SetUp();
    }
    void RegisterPlugins() override { SgLightModuleAttach(); }
};

TEST_F(SgWorldNotAttachedTest, GettersAnswerNoWorld)
{
    SgLight* light = SgLightCreate(SG_LIGHT_DIRECTIONAL);
    SgCamera* camera = SgCameraCreate();
    ASSERT_NE(light, nullptr);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(SgLightGetWorld(light), nullptr);
    EXPECT_EQ(SgCameraGetWorld(camera), nullptr);
    SgLightDestroy(light);
    SgCameraDestroy(camera);
}

} // namespace
