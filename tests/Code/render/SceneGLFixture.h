#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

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
#include "Code/scene/SgLight.h"
#include "Code/scene/SgMemory.h"
#include "Code/scene/SgRaster.h"
#include "Code/scene/SgStream.h"
#include "Code/scene/SgTexture.h"
#include "Code/scene/SgWorld.h"
#include "OS/OsGLContext.h"
#include "testkit/ClumpWriter.h"
#include "testkit/SceneDevice.h"
#include "tests/Code/render/RenderGLFixture.h"

namespace rendertest {

// At z on the z axis looking along atZ (-1 or 1), upright.
inline SgMatrix Facing(float z, float atZ)
{
    SgMatrix m{};
    m.right = {atZ < 0 ? 1.0f : -1.0f, 0, 0};
    m.up = {0, 1, 0};
    m.at = {0, 0, atZ};
    m.pos = {0, 0, z};
    return m;
}

inline SgFrame* FrameAt(const SgMatrix& m)
{
    SgFrame* frame = SgFrameCreate();
    SgFrameTransform(frame, &m, 0);
    return frame;
}

// The real GL device and the scene objects on the shared context: a world with a camera looking down -z at the
// origin from z = 3, drawing into a kSize x kSize camera raster. AttachPlugins adds plug-ins before the engine opens.
class SceneGLTest : public ::testing::Test {
protected:
    static constexpr int32_t kSize = 32;

    virtual void AttachPlugins() {}

    void SetUp() override
    {
        ASSERT_TRUE(StartQueue());
        EmuProgramCacheReset();
        // The current colour unlit meshes leave behind; lit meshes without vertex colours add it to their light.
        EmuColour4(0, 0, 0, 1);
        ASSERT_EQ(SgEngineInit(nullptr, 0, 0x400000), 1);
        testkit::AttachSceneObjectModules();
        ASSERT_NO_FATAL_FAILURE(AttachPlugins());
        ASSERT_EQ(SgEngineOpen(&display), 1);
        ASSERT_EQ(SgEngineStart(), 1);
        target = RqTargetCreate(kSize, kSize, 1, 1);
        RqTargetSelect(target, 0);
        const SgBBox box = {{100, 100, 100}, {-100, -100, -100}};
        world = SgWorldCreate(&box);
        ASSERT_NE(world, nullptr);
        camera = SgCameraCreate();
        screen = SgRasterCreate(kSize, kSize, 0, 2);
        camera->frameBuffer = screen;
        SgCameraSetFrame(camera, FrameAt(Facing(3, -1)));
        SgWorldAddCamera(world, camera);
    }
    // Destroys the lights and the clump (for fixtures that must tear down more before the world goes).
    void DestroyObjects()
    {
        for (SgLight* light : lights) {
            SgWorldRemoveLight(world, light);
            SgFrame* frame = SgLightGetFrame(light);
            SgLightDestroy(light);
            SgFrameDestroy(frame);
        }
        lights.clear();
        if (clump)
            SgClumpDestroy(clump);
        clump = nullptr;
    }
    void TearDown() override
    {
        DestroyObjects();
        SgWorldRemoveCamera(world, camera);
        SgFrame* frame = SgCameraGetFrame(camera);
        camera->frameBuffer = nullptr;
        SgCameraDestroy(camera);
        SgFrameDestroy(frame);
        SgRasterDestroy(screen);
        SgWorldDestroy(world);
        if (dictionary) {
            SgTexDictionarySetCurrent(nullptr);
            SgTexDictionaryDestroy(dictionary);
        }
        SgEngineStop();
        SgEngineClose();
        SgEngineTerm();
        gGlDevice.cameraRaster = nullptr;
        EmuProgramCacheReset();
        RqTargetDelete(target);
        StopQueue();
    }

    // A 2 x 2 texture of one colour, named "wall", in a new current dictionary.
    void AddTexture(const uint8_t rgba[4])
    {
        dictionary = SgTexDictionaryCreate();
        SgTexDictionarySetCurrent(dictionary);
        SgRaster* raster = SgRasterCreate(2, 2, 32, SG_RASTER_TYPE_TEXTURE | 0x500);
        ASSERT_NE(raster, nullptr);
        uint8_t* pixels = SgRasterLock(raster, 0, SG_RASTER_LOCK_WRITE);
        ASSERT_NE(pixels, nullptr);
        for (int32_t i = 0; i < 4; i++)
            memcpy(pixels + 4 * i, rgba, 4);
        SgRasterUnlock(raster);
        SgTexture* texture = SgTextureCreate(raster);
        SgTextureSetName(texture, "wall");
        SgTexDictionaryAddTexture(dictionary, texture);
    }

    // Writes the clump, reads it back from a stream as clump and (unless told not to) adds it to the world.
    void ReadClump(const testkit::ClumpRecord& r, bool inWorld = true)
    {
        testkit::ChunkWriter w;
        testkit::ClumpChunk(w, r);
        std::vector<uint8_t> bytes = w.Take();
        SgMemoryArg arg = {bytes.data(), static_cast<uint32_t>(bytes.size())};
        SgStream* stream = SgStreamOpen(SG_STREAM_MEMORY, SG_STREAM_READ, &arg);
        ASSERT_NE(stream, nullptr);
        uint32_t length = 0, version = 0;
        ASSERT_TRUE(SgStreamFindChunk(stream, 16, &length, &version));
        clump = SgClumpStreamRead(stream);
        SgStreamClose(stream, nullptr);
        ASSERT_NE(clump, nullptr);
        if (inWorld)
            SgWorldAddClump(world, clump);
    }

    // A lit quad clump of half-size 2 at the origin facing the camera, textured with "wall", read from a stream.
    void ReadLitQuadClump(uint32_t extraFlags = 0, bool inWorld = true)
    {
        testkit::GeometryRecord g = testkit::QuadGeometry(2.0f);
        g.flags |= 0x20 | extraFlags;
        g.materials[0].textured = true;
        g.materials[0].texture.name = "wall";
        testkit::ClumpRecord r;
        r.geometries = {g};
        r.atomics = {testkit::AtomicRecord{}};
        ReadClump(r, inWorld);
    }

    // A light of the colour at the origin, pointing down -z.
    SgLight* AddLight(int32_t type, float r, float g, float b)
    {
        SgLight* light = SgLightCreate(type);
        const SgColourF colour = {r, g, b, 1};
        SgLightSetColour(light, &colour);
        SgObjectSetFrame(&light->base, FrameAt(Facing(0, -1)));
        SgWorldAddLight(world, light);
        lights.push_back(light);
        return light;
    }

    // Begins the camera's update on a dark blue clear with depth testing and culling off (the target has no depth).
    void Begin()
    {
        SgFrameSyncDirty();
        EXPECT_NE(SgCameraBeginUpdate(camera), nullptr);
        const uint8_t blue[4] = {0, 0, 90, 255};
        SgCameraClear(camera, blue, 3);
        GlRenderStateSet(6, 0);
        GlRenderStateSet(20, 1);
    }
    // Ends the update and reads the screen back, top row first.
    std::vector<uint8_t> End()
    {
        SgCameraEndUpdate(camera);
        std::vector<uint8_t> out(kSize * kSize * 4);
        uint8_t* locked = SgRasterLock(screen, 0, SG_RASTER_LOCK_READ);
        EXPECT_NE(locked, nullptr);
        if (locked)
            memcpy(out.data(), locked, out.size());
        SgRasterUnlock(screen);
        return out;
    }
    // Draws the clump and reads the screen back.
    std::vector<uint8_t> Draw()
    {
        Begin();
        EXPECT_NE(SgClumpRender(clump), nullptr);
        return End();
    }
    static const uint8_t* At(const std::vector<uint8_t>& p, int32_t x, int32_t y) { return &p[(y * kSize + x) * 4]; }

    int32_t display = 0;
    RqTarget* target = nullptr;
    SgWorld* world = nullptr;
    SgCamera* camera = nullptr;
    SgRaster* screen = nullptr;
    SgClump* clump = nullptr;
    SgTexDictionary* dictionary = nullptr;
    std::vector<SgLight*> lights;
};

} // namespace rendertest
