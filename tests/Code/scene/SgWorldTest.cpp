/*
 * Tests a world and what is put into it: cameras and their lists of visible sectors, clumps,
 * atomics, lights, and the data that sectors carry through their extension. The main fixture gives
 * each test a device and a world made of one atomic sector. Objects are tied to sectors when dirty
 * frames are synchronised, so tests call SgFrameSyncDirty between placing or moving something and
 * counting ties; removing a light or destroying a clump takes the ties away at once. The last test
 * uses a fixture of its own, which runs a whole engine before the one under test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Code/Core/DataFileLoader.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgGeometry.h"
#include "Code/scene/SgLight.h"
#include "Code/scene/SgMaterial.h"
#include "Code/scene/SgMemory.h"
#include "Code/scene/SgMesh.h"
#include "Code/scene/SgPipeline.h"
#include "Code/scene/SgPlugin.h"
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
        // The clump reader starts at the content, so the 12 bytes of the chunk header are cut off.
        ReadStream in(std::vector<uint8_t>(bytes.begin() + 12, bytes.end()));
        return SgClumpStreamRead(in);
    }
    // Holds only while the root is an atomic sector; a plane sector put in its place has another
    // layout.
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
    // The counter has 16 bits, so the sum is cut to the same width: after 65535 comes 0.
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
    // A clump is in one world at most, so a second world refuses it with the same error as the
    // first one.
    SgWorld* other = SgWorldCreate(&box);
    EXPECT_EQ(SgWorldAddClump(other, clump), nullptr);
    EXPECT_EQ(TakeError(), (SgError{0, SG_ERR_CLUMP_IN_WORLD}));
    SgWorldDestroy(other);

    SgClump* copy = SgClumpClone(clump);
    ASSERT_NE(copy, nullptr);
    // Nothing added the copy: cloning a clump that is in a world adds the clone to that world.
    EXPECT_EQ(SgClumpGetWorld(copy), world);
    EXPECT_EQ(world->numClumps, 2);
    SgFrameSyncDirty();
    // flags 5: collision test set, so both atomics sit in the collision list
    EXPECT_EQ(SgSectorGetNumTies(Root(), 0), 2);
    EXPECT_EQ(SgAtomicGetNumTies(GetFirstAtomic(copy)), 1);
    EXPECT_EQ(GetFirstAtomic(copy)->geometry->refCount, 2);
    // moving one atomic re-ties it without duplicating
    const SgV3d move = {10, 0, 0};
    // 10 units keep the atomic within the sector, so the count stays at 2 only if the old tie goes
    // when the new one is made.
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
    // A directional light needs no sector, while the lamp is tied to the one its sphere of radius
    // 5 touches. List 2 of a sector holds the lights, list 0 the collision atomics.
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
        // currentSize includes the data plug-ins add behind the sector, which sizeof would leave
        // out. Clearing it all first gives null pointers; the list heads are set up after, since
        // the clearing would wipe them.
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
    // The world's own root is kept aside, because the sectors made here are freed by this test and
    // teardown needs the first root again.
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
    // The list of visible sectors is rebuilt when the camera's frame is synchronised, so the frame
    // is marked dirty to make the new order take effect.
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

TEST_F(SgWorldTest, DestroyingAnAtomicOfAWorldQueuesItsFrame)
{
    SgClump* clump = ReadClump();
    ASSERT_NE(clump, nullptr);
    ASSERT_EQ(SgWorldAddClump(world, clump), world);
    // Cleans the frame, so that a dirty frame later can only come from removing and destroying the
    // atomic.
    SgFrameSyncDirty();
    SgAtomic* atomic = GetFirstAtomic(clump);
    SgFrame* frame = SgAtomicGetFrame(atomic);
    ASSERT_FALSE(SgFrameIsDirty(frame));
    SgClumpRemoveAtomic(clump, atomic);
    SgAtomicDestroy(atomic);
    EXPECT_TRUE(SgFrameIsDirty(frame));
    SgFrameSyncDirty();

    // Outside a world nothing is queued.
    SgAtomic* loose = SgAtomicCreate();
    SgAtomicSetFrame(loose, frame);
    // The atomic takes a reference of its own; the next line drops the creator's, so the geometry
    // goes with the atomic.
    SgAtomicSetGeometry(loose, SgGeometryCreate(0, 0, 0), 1);
    SgGeometryDestroy(loose->geometry);
    // Attaching to the frame may leave it dirty, so it is cleaned before the check of what
    // destroying does.
    SgFrameSyncDirty();
    SgAtomicDestroy(loose);
    EXPECT_FALSE(SgFrameIsDirty(frame));
    SgClumpDestroy(clump);
}

TEST_F(SgWorldTest, ALightOfAnUnknownTypeReadsWithItsClumpAndIsFiledByItsLocalBit)
{
    struct Case {
        int32_t type;
        bool local;
    };
    // Bit 0x80 of the type decides the list: 7 lacks it and goes to globalLights, 0x85 has it and
    // goes to localLights.
    for (const Case& c : {Case{7, false}, Case{0x85, true}}) {
        testkit::ClumpRecord r;
        testkit::ClumpLightRecord light;
        light.light.type = c.type;
        light.light.radius = 4;
        r.lights = {light};
        testkit::ChunkWriter w;
        testkit::ClumpChunk(w, r);
        std::vector<uint8_t> bytes = w.Take();
        ReadStream in(std::vector<uint8_t>(bytes.begin() + 12, bytes.end()));
        SgClump* clump = SgClumpStreamRead(in);
        ASSERT_NE(clump, nullptr) << c.type;
        EXPECT_EQ(TakeError(), kNoError);
        SgLight* read = nullptr;
        SgClumpForEachLight(clump, [](SgLight* l, void* out) { return *static_cast<SgLight**>(out) = l; }, &read);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(SgLightGetType(read), c.type);
        SgWorldAddLight(world, read);
        SgLink* list = c.local ? &world->localLights : &world->globalLights;
        EXPECT_EQ(list->next, &read->inWorld) << c.type;
        // Only the light was added, not its clump, so it is taken out by itself before the clump
        // is destroyed with it.
        SgWorldRemoveLight(world, read);
        SgClumpDestroy(clump);
    }
}

// The sector's bin mesh goes through the sector extension with its world's materials and index form, and the right
// to render of a pipeline that names a plug-in is written for atomics, worlds and sectors alike.
TEST_F(SgWorldTest, SectorsCarryTheirBinMeshAndPipelinesTheirRightToRender)
{
    SgMaterial* material = SgMaterialCreate();
    SgMaterialListAppend(&world->matList, material);
    SgMaterialDestroy(material);
    SgAtomicSector* sector = Root();
    SgPipeline* pipeline = SgPipelineCreate();
    pipeline->pluginId = 0x120;
    pipeline->pluginData = 0x120;
    sector->pipeline = pipeline;

    struct Case {
        uint32_t worldFlags;
        int32_t indexBytes;
    };
    for (const Case& c : {Case{0, 4}, Case{SG_WORLD_NATIVE, 0}}) {
        world->flags = c.worldFlags;
        SgMeshHeader* header = SgMeshHeaderAllocate(1, 3);
        SgMesh* mesh = SgMeshHeaderGetMeshes(header);
        mesh->numIndices = 3;
        mesh->material = SgMaterialListGetMaterial(&world->matList, 0);
        // The header was allocated with room for 1 mesh and 3 indices; the indices lie in the same
        // block, right behind the mesh.
        mesh->indices = reinterpret_cast<uint16_t*>(mesh + 1);
        mesh->indices[0] = 2, mesh->indices[1] = 1, mesh->indices[2] = 0;
        if (sector->mesh)
            SgMeshHeaderDestroy(sector->mesh);
        sector->mesh = header;
        // The mesh data has 12 bytes in front, 8 for the mesh and 4 for each index, though indices
        // are 16 bits in memory: 12 + 8 + 12 = 32. A native world writes no indices, which leaves
        // 20.
        const int32_t binMesh = 12 + 8 + 3 * c.indexBytes;
        // Each plug-in's data has a 12-byte chunk header, and the right to render is 8 bytes: 12 +
        // 32 + 12 + 8 = 64, or 52 for a native world.
        EXPECT_EQ(SgRegistryGetExtensionSize(&sgWorldSectorRegistry, sector), 12 + binMesh + 12 + 8) << c.worldFlags;

        SgMemoryArg arg = {nullptr, 0};
        SgStream* out = SgStreamOpen(SG_STREAM_MEMORY, SG_STREAM_WRITE, &arg);
        ASSERT_NE(SgRegistryWriteExtension(&sgWorldSectorRegistry, out, sector), nullptr);
        SgMemoryArg written = {nullptr, 0};
        SgStreamClose(out, &written);
        std::vector<uint8_t> bytes(written.start, written.start + written.length);
        SgFree(written.start);
        // Writing puts the extension's own 12-byte header in front, so 76 and 64 bytes.
        ASSERT_EQ(bytes.size(), static_cast<size_t>(12 + 12 + binMesh + 12 + 8));

        SgMeshHeaderDestroy(sector->mesh);
        sector->mesh = nullptr;
        // With the mesh gone and the record cleared, what the checks below find can only come from
        // the stream.
        SgRightToRenderClear();
        ReadStream in(bytes);
        ASSERT_NE(SgRegistryReadExtension(&sgWorldSectorRegistry, in, sector), nullptr) << c.worldFlags;
        ASSERT_NE(sector->mesh, nullptr);
        EXPECT_EQ(sector->mesh->totalIndices, 3u);
        const SgMesh* back = SgMeshHeaderGetMeshes(sector->mesh);
        EXPECT_EQ(back->material, SgMaterialListGetMaterial(&world->matList, 0));
        if (c.indexBytes) {
            ASSERT_NE(back->indices, nullptr);
            EXPECT_EQ(back->indices[0], 2);
        } else {
            EXPECT_EQ(back->indices, nullptr);
        }
        EXPECT_EQ(SgRightToRenderGetPlugin(), 0x120u);
    }
    world->flags = 0;

    // Without a plug-in id nothing is written for the right to render.
    pipeline->pluginId = 0;
    SgMeshHeaderDestroy(sector->mesh);
    sector->mesh = nullptr;
    // With no mesh and no plug-in id, not even chunk headers are counted.
    EXPECT_EQ(SgRegistryGetExtensionSize(&sgWorldSectorRegistry, sector), 0);
    sector->pipeline = nullptr;
    SgAtomic* atomic = SgAtomicCreate();
    EXPECT_EQ(SgRegistryGetExtensionSize(&sgAtomicRegistry, atomic), 0);
    pipeline->pluginId = 0x253F2F3;
    atomic->pipeline = pipeline;
    EXPECT_EQ(SgRegistryGetExtensionSize(&sgAtomicRegistry, atomic), 12 + 8);
    world->pipeline = pipeline;
    EXPECT_EQ(SgRegistryGetExtensionSize(&sgWorldRegistry, world), 12 + 8);
    // The pipeline is freed at the end, so by then the world and the sector have dropped it and
    // the atomic is destroyed.
    world->pipeline = nullptr;
    SgAtomicDestroy(atomic);
    SgPipelineDestroy(pipeline);
}

// An engine opened after a terminated one that had the world module, this time with the light module alone: the
// world getters must not read the new objects at the old extension offsets.
class SgWorldNotAttachedTest : public SceneTest {
protected:
    void SetUp() override
    {
        // This first engine goes through all its states with the world module attached, so the
        // module has been given extension offsets. The base set-up then starts a second engine
        // without that module.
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
    // Both getters have to answer null without using an offset, since these objects have no room
    // for world data.
    EXPECT_EQ(SgLightGetWorld(light), nullptr);
    EXPECT_EQ(SgCameraGetWorld(camera), nullptr);
    SgLightDestroy(light);
    SgCameraDestroy(camera);
}

} // namespace
