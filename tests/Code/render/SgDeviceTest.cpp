/*
 * Exercises the GL device on a real context, with the render queue running and a small target
 * selected for each test. Results are judged by the queue commands that ran, by pixels read back
 * and by the scene engine's error record. Commands execute on the render thread, so the counts are
 * read through Ran(), which drains the queue first. The native texture tests build records as
 * bytes, read them through a memory stream and look at the raster and queue texture that come out.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "Code/render/DxtTranscode.h"
#include "Code/render/Emu3DTarget.h"
#include "Code/render/EmuDraw.h"
#include "Code/render/EmuPrograms.h"
#include "Code/render/EmuState.h"
#include "Code/render/RenderQueue.h"
#include "Code/render/RqCaps.h"
#include "Code/render/RqTarget.h"
#include "Code/render/RqTexture.h"
#include "Code/render/SgDevice.h"
#include "Code/render/SgDeviceInternal.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgImage.h"
#include "Code/scene/SgMemory.h"
#include "Code/scene/SgRaster.h"
#include "Code/scene/SgStream.h"
#include "Code/scene/SgTexture.h"
#include "OS/OsGLContext.h"
#include "testkit/AllocationWatch.h"
#include "testkit/NativeTextureWriter.h"
#include "testkit/SceneEngine.h"
#include "tests/Code/render/RenderGLFixture.h"

namespace {

uint32_t g_counts[RQ_COMMAND_COUNT];
RqHandler g_real[RQ_COMMAND_COUNT];
// A handler receives just the reader, so the command id has to be part of the function itself,
// hence one instance per id. It passes the reader on to the real handler, so a counted command
// still does its work and consumes its arguments.
template <uint32_t Id> void Counting(RqReader& r)
{
    g_counts[Id]++;
    g_real[Id](r);
}

// The tests rely on the read also clearing the record: in the raster table a refused format is
// followed by a row that expects SG_ERR_NONE.
SgError TakeError()
{
    SgError e;
    SgErrorGet(&e);
    return e;
}

// The real device on the shared context, with the scene engine started and a 32 x 32 target selected.
class GlDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes first because the Wrap calls below write into the handler table of the running
        // queue.
        ASSERT_TRUE(rendertest::StartQueue());
        savedCaps = gRqCaps;
        EmuProgramCacheReset();
        Wrap<rqEnableDepthWrite>();
        Wrap<rqBlendFunc>();
        Wrap<rqDepthFunc>();
        Wrap<rqTextureMip>();
        Wrap<rqSwapBuffers>();
        scene = new testkit::SceneEngineScope;
        ASSERT_TRUE(scene->Ok());
        target = RqTargetCreate(kSize, kSize, 1, 1);
        RqTargetSelect(target, 0);
        TakeError();
        // Called for its wait alone. Setup has queued commands of its own, and they must have run
        // before the counters are zeroed, or they would be counted in the test.
        Ran(0);
        memset(g_counts, 0, sizeof(g_counts));
    }
    void TearDown() override
    {
        delete scene;
        GlCompressionChoiceReset();
        // The drawing tests point this at a raster of their own, so it is cleared for the next
        // test.
        gGlDevice.cameraRaster = nullptr;
        EmuProgramCacheReset();
        RqTargetDelete(target);
        rendertest::StopQueue();
        // The render thread reads the capabilities while it runs the commands queued above.
        gRqCaps = savedCaps;
    }
    // Call once per id on a given table: a second call would save Counting<Id> as the real
    // handler, and the command would then call itself without end.
    template <uint32_t Id> void Wrap()
    {
        g_real[Id] = gRenderQueue->handlers[Id];
        gRenderQueue->handlers[Id] = Counting<Id>;
    }
    // The count is a running total since the last reset, so a test that has already queued
    // commands of the same kind takes a value before the step and compares the difference.
    uint32_t Ran(uint32_t id)
    {
        RenderQueue::Finish(gRenderQueue);
        return g_counts[id];
    }
    // Reads one record from a private copy, since the stream argument takes a writable pointer.
    // The check at the end holds for every record in these tests: success comes with a texture and
    // failure leaves the pointer null, so callers look at the pointer alone. The caller destroys
    // the texture.
    static SgTexture* ReadNative(const std::vector<uint8_t>& bytes)
    {
        std::vector<uint8_t> copy = bytes;
        SgMemoryArg arg = {copy.data(), static_cast<uint32_t>(copy.size())};
        SgStream* stream = SgStreamOpen(SG_STREAM_MEMORY, SG_STREAM_READ, &arg);
        SgTexture* texture = nullptr;
        const int32_t ok = GlNativeTextureRead(stream, &texture, 0);
        SgStreamClose(stream, nullptr);
        EXPECT_EQ(ok != 0, texture != nullptr);
        return texture;
    }

    static constexpr uint32_t kSize = 32;
    RqCaps savedCaps{};
    testkit::SceneEngineScope* scene = nullptr;
    RqTarget* target = nullptr;
};

TEST_F(GlDeviceTest, RasterFormatAndSizeTable)
{
    struct Case {
        int32_t width, height, flags;
        bool ok;
        int32_t depth, stride, format, privateFlags;
        int32_t error;
    };
    // Depth is passed as 0 throughout, so the device picks it from the format. A stride of 0 in a
    // row means the stride is not compared, and a refused row is checked for its error alone.
    const Case cases[] = {
        {8, 4, 4 | 0x500, true, 32, 32, 0x500, 0, 0},
        {8, 4, 4 | 0x600, true, 24, 24, 0x600, 0, 0},
        {8, 4, 4 | 0x200, true, 16, 16, 0x200, 0, 0},
        {8, 4, 4 | 0x2500, true, 32, 8, 0x2500, 0, 0},
        {8, 4, 4, true, 32, 32, 0x500, 0, 0},            // no nibble: 8-8-8-8
        {8, 4, 4 | 0x400, false, 0, 0, 0, 0, GL_ERR_FORMAT}, // luminance is refused
        {8, 4, 0 | 0x600, false, 0, 0, 0, 0, GL_ERR_FORMAT}, // normal rasters are 8-8-8-8 only
        {8, 4, 2, true, 32, 32, 0x500, 0, 0},
        {8, 4, 1, true, 16, 0, 0x700, 0, 0},
        {0, 4, 4 | 0x500, true, 24, 0, 0x500, 0x80, 0},  // no storage; the provisional depth stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " flags " << std::hex << c.flags);
        SgRaster* raster = SgRasterCreate(c.width, c.height, 0, c.flags);
        EXPECT_EQ(raster != nullptr, c.ok);
        EXPECT_EQ(TakeError().code, c.ok ? SG_ERR_NONE : c.error);
        if (!raster)
            continue;
        EXPECT_EQ(raster->depth, c.depth);
        if (c.stride) {
            EXPECT_EQ(raster->stride, c.stride);
        }
        EXPECT_EQ(SgRasterGetFormat(raster), c.format);
        EXPECT_EQ(raster->privateFlags, c.privateFlags);
        SgRasterDestroy(raster);
    }
    SgRaster* square = SgRasterCreate(256, 256, 0, 4 | 0x8500);
    int32_t levels = 0;
    // 256 halves down to 1 in eight steps, which makes nine levels with the top one.
    GlRasterGetMipLevels(&levels, square, 0);
    EXPECT_EQ(levels, 9);
    SgRasterDestroy(square);
    SgRaster* one = SgRasterCreate(1, 1, 0, 4 | 0x500);
    // A 1 x 1 raster has level 0 and nothing below it. The refused lock must also leave the
    // raster's own size as it was, which the width check covers.
    EXPECT_EQ(SgRasterLock(one, 1, SG_RASTER_LOCK_WRITE), nullptr);
    EXPECT_EQ(TakeError().code, GL_ERR_NO_LEVEL);
    EXPECT_EQ(one->width, 1);
    SgRasterDestroy(one);
}

TEST_F(GlDeviceTest, UnlockUploadsWritesOnlyWithTheirMipChain)
{
    SgRaster* raster = SgRasterCreate(4, 4, 0, 4 | 0x1500);
    // A read lock gives a buffer even though nothing was written yet, but its unlock must neither
    // queue an upload nor create the queue texture.
    uint8_t* pixels = SgRasterLock(raster, 0, SG_RASTER_LOCK_READ);
    ASSERT_NE(pixels, nullptr);
    SgRasterUnlock(raster);
    EXPECT_EQ(Ran(rqTextureMip), 0u);
    EXPECT_EQ(GlRasterGetExt(raster)->texture, nullptr);
    pixels = SgRasterLock(raster, 0, SG_RASTER_LOCK_WRITE);
    memset(pixels, 200, 64);
    SgRasterUnlock(raster);
    EXPECT_EQ(Ran(rqTextureMip), 3u);   // 4 x 4, 2 x 2, 1 x 1
    EXPECT_EQ(raster->pixels, nullptr);
    // A raster whose format changes gets a new queue texture; the old one is deleted, not leaked.
    RqTexture* first = GlRasterGetExt(raster)->texture;
    ASSERT_NE(first, nullptr);
    // Changes the format behind the device's back, between two locks. The field holds the format
    // without its low byte, so 0x06 matches the 0x600 of the table above.
    raster->format = 0x06;
    pixels = SgRasterLock(raster, 0, SG_RASTER_LOCK_WRITE);
    SgRasterUnlock(raster);
    EXPECT_NE(GlRasterGetExt(raster)->texture, first);
    EXPECT_EQ(GlRasterGetExt(raster)->texture->format, 1u);
    SgRasterDestroy(raster);

    // The setting is needed just while the raster is created: it is switched off again before the
    // first lock, and the raster still keeps its pixels. The read lock must return the very same
    // buffer with the written byte in it.
    GlSetKeepCpuCopies(1);
    SgRaster* kept = SgRasterCreate(2, 2, 0, 4 | 0x500);
    GlSetKeepCpuCopies(0);
    pixels = SgRasterLock(kept, 0, SG_RASTER_LOCK_WRITE);
    pixels[0] = 77;
    SgRasterUnlock(kept);
    EXPECT_EQ(SgRasterLock(kept, 0, SG_RASTER_LOCK_READ), pixels);
    EXPECT_EQ(pixels[0], 77);
    SgRasterUnlock(kept);
    SgRasterDestroy(kept);
}

TEST_F(GlDeviceTest, FindRasterFormatRoundsTexturesDownAndScansAlpha)
{
    struct Case {
        int32_t width, height, type;
        uint8_t alpha;
        int32_t w, h, format;
    };
    // Textures go down to a power of two on each side: 300 to 256, 200 to 128, 10 to 8. The type 0
    // row is limited to 2048 but keeps its height of 10, and gets 0x500 although the image is
    // opaque.
    const Case cases[] = {
        {300, 200, 4, 255, 256, 128, 0x600}, {3000, 10, 4, 255, 2048, 8, 0x600}, {3000, 10, 0, 255, 2048, 10, 0x500},
        {4, 4, 4, 254, 4, 4, 0x500},
    };
    for (const Case& c : cases) {
        SgImage* image = SgImageCreate(c.width, c.height, 32);
        ASSERT_NE(SgImageAllocatePixels(image), nullptr);
        memset(image->pixels, 255, static_cast<size_t>(image->stride) * image->height);
        // Byte 7 is the alpha of the second pixel. A single 254 among 255s is enough to move a
        // texture from 0x600 to 0x500.
        image->pixels[7] = c.alpha;
        int32_t w = 0, h = 0, depth = 0, flags = 0;
        ASSERT_NE(SgImageFindRasterFormat(image, c.type, &w, &h, &depth, &flags), nullptr);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(flags & 0xFF00, c.format);
        SgImageDestroy(image);
    }
}

TEST_F(GlDeviceTest, RepeatedStatesQueueNothing)
{
    // These values are already in force, so each call reports success without queueing a command.
    EXPECT_EQ(GlRenderStateSet(8, 1), 1);
    EXPECT_EQ(GlRenderStateSet(6, 1), 1);
    EXPECT_EQ(GlRenderStateSet(10, 5), 1);
    EXPECT_EQ(GlRenderStateSet(11, 6), 1);
    EXPECT_EQ(Ran(rqEnableDepthWrite) + Ran(rqDepthFunc) + Ran(rqBlendFunc), 0u);
    EXPECT_EQ(GlRenderStateSet(8, 0), 1);
    EXPECT_EQ(GlRenderStateSet(8, 0), 1);
    EXPECT_EQ(Ran(rqEnableDepthWrite), 1u);
    EXPECT_EQ(GlIsDepthWriteOn(), 0);
    // A refused value must leave no trace: the call returns 0, the state still reads 5 and no
    // blend command is queued.
    EXPECT_EQ(GlRenderStateSet(10, 3), 0);
    int32_t value = 0;
    GlRenderStateGet(10, &value);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(Ran(rqBlendFunc), 0u);
    // Forgetting the cached blend makes the next set go out even though the value is the same 5 as
    // before.
    GlResetCachedBlend();
    EXPECT_EQ(GlRenderStateSet(10, 5), 1);
    EXPECT_EQ(Ran(rqBlendFunc), 1u);

    // A raster with the no-depth-write hint turns depth writes off while bound, only while they are on.
    GlRenderStateSet(8, 1);
    SgRaster* hinted = SgRasterCreate(2, 2, 0, 4 | 0x500);
    SgRaster* plain = SgRasterCreate(2, 2, 0, 4 | 0x500);
    GlRasterGetExt(hinted)->flags |= GL_RASTER_HINT_NO_DEPTH_WRITE;
    // Taken after the switch back on. Binding the hinted raster adds one command, binding it again
    // adds none, and moving to the plain one adds the second.
    const uint32_t before = Ran(rqEnableDepthWrite);
    GlRenderStateSet(1, reinterpret_cast<intptr_t>(hinted));
    GlRenderStateSet(1, reinterpret_cast<intptr_t>(hinted));
    EXPECT_EQ(Ran(rqEnableDepthWrite), before + 1);
    GlRenderStateSet(1, reinterpret_cast<intptr_t>(plain));
    EXPECT_EQ(Ran(rqEnableDepthWrite), before + 2);
    EXPECT_EQ(GlIsDepthWriteOn(), 1);
    SgRasterDestroy(hinted);
    SgRasterDestroy(plain);
    // The plain raster was still bound when it was destroyed, so the state must no longer hand out
    // its address.
    SgRaster* bound = nullptr;
    GlRenderStateGet(1, &bound);
    EXPECT_EQ(bound, nullptr);
}

TEST_F(GlDeviceTest, PresentSkipsSwapsWhileTheCounterRuns)
{
    // With a counter of 2 the first two shows use it up without a swap, and the third one swaps.
    GlSetPresentSkip(2);
    GlRasterShow(nullptr, nullptr, 0);
    GlRasterShow(nullptr, nullptr, 0);
    EXPECT_EQ(Ran(rqSwapBuffers), 0u);
    GlRasterShow(nullptr, nullptr, 0);
    EXPECT_EQ(Ran(rqSwapBuffers), 1u);
    EXPECT_EQ(GlGetPresentSkip(), 0);
    RqTargetSelect(target, 0);
}

// Vertex layout handed to GlIm2DRenderPrimitive as raw memory, so offsets matter: 12 bytes of
// position, 4 unused, 4 of colour and 8 of texture coordinates make the 28 asserted below.
struct Vertex2D {
    float x, y, z;
    uint32_t unused;
    uint8_t rgba[4];
    float u, v;
};
static_assert(sizeof(Vertex2D) == 28);

TEST_F(GlDeviceTest, Im2DDrawsUprightFromTheTopLeft)
{
    const float black[4] = {0, 0, 0, 1};
    RqClear(3, black, 1.0f, 0);
    SgRaster* screen = SgRasterCreate(kSize, kSize, 0, 2);
    gGlDevice.cameraRaster = screen;
    GlRenderStateSet(1, 0);
    GlRenderStateSet(6, 0);
    // A red square over the top-left quarter, in pixels from the top-left corner.
    const float h = kSize / 2.0f;
    Vertex2D v[4] = {{0, 0, 0, 0, {255, 0, 0, 255}, 0, 0},
                     {h, 0, 0, 0, {255, 0, 0, 255}, 0, 0},
                     {0, h, 0, 0, {255, 0, 0, 255}, 0, 0},
                     {h, h, 0, 0, {255, 0, 0, 255}, 0, 0}};
    ASSERT_EQ(GlIm2DRenderPrimitive(4, v, 4), 1);
    std::vector<uint8_t> pixels(kSize * kSize * 4);
    EmuReadPixels(0, 0, kSize, kSize, 0, 0, pixels.data());
    // The pixels come back with the bottom row first, so the row is flipped: 4 from the top is row
    // 32 - 1 - 4 = 27. The samples at (24, 4) and (4, 24) each leave the 16-pixel square along one
    // axis, which would expose a picture that is upside down or mirrored.
    auto at = [&](uint32_t x, uint32_t yFromTop) { return &pixels[((kSize - 1 - yFromTop) * kSize + x) * 4]; };
    EXPECT_GT(at(4, 4)[0], 200);
    EXPECT_LT(at(4, 4)[1], 50);
    EXPECT_LT(at(24, 4)[0], 50);
    EXPECT_LT(at(4, 24)[0], 50);
    EXPECT_EQ(GlIm2DRenderPrimitive(9, v, 4), 0);

    // The camera raster read back through a lock has the screen's top row first.
    uint8_t* locked = SgRasterLock(screen, 0, SG_RASTER_LOCK_READ);
    ASSERT_NE(locked, nullptr);
    // No flip in this index, unlike in the helper above: row 4 of the locked buffer is row 4 of
    // the screen.
    EXPECT_GT(locked[(4 * kSize + 4) * 4], 200);
    EXPECT_LT(locked[(24 * kSize + 4) * 4], 50);
    SgRasterUnlock(screen);
    SgRasterDestroy(screen);
    RqTargetSelect(target, 0);
}

TEST_F(GlDeviceTest, RasterDrawnIntoASubRasterLeavesTheWholeScreenDrawable)
{
    const float black[4] = {0, 0, 0, 1};
    RqClear(3, black, 1.0f, 0);
    SgRaster* screen = SgRasterCreate(kSize, kSize, 0, 2);
    gGlDevice.cameraRaster = screen;
    SgRaster* sub = SgRasterCreate(kSize / 2, kSize / 2, 0, 2 | 0x80);
    ASSERT_NE(sub, nullptr);
    sub->offsetX = sub->offsetY = static_cast<int16_t>(kSize / 4);
    ASSERT_EQ(GlRasterSubRaster(sub, screen, 0), 1);
    SgRaster* source = SgRasterCreate(4, 4, 32, SG_RASTER_TYPE_TEXTURE | 0x500);
    uint8_t* pixels = SgRasterLock(source, 0, SG_RASTER_LOCK_WRITE);
    ASSERT_NE(pixels, nullptr);
    memset(pixels, 0xFF, 64);
    SgRasterUnlock(source);
    GlSetRasterContext(nullptr, sub, 0);
    const SgRasterPosition at = {0, 0};
    ASSERT_EQ(GlRasterRenderFast(source, const_cast<SgRasterPosition*>(&at), 0), 1);

    // The next 2-D draw covers the whole screen again, not a zero or narrowed viewport.
    GlRenderStateSet(1, 0);
    GlRenderStateSet(6, 0);
    const float w = static_cast<float>(kSize);
    Vertex2D v[4] = {{0, 0, 0, 0, {255, 0, 0, 255}, 0, 0},
                     {w, 0, 0, 0, {255, 0, 0, 255}, 0, 0},
                     {0, w, 0, 0, {255, 0, 0, 255}, 0, 0},
                     {w, w, 0, 0, {255, 0, 0, 255}, 0, 0}};
    ASSERT_EQ(GlIm2DRenderPrimitive(4, v, 4), 1);
    std::vector<uint8_t> read(kSize * kSize * 4);
    EmuReadPixels(0, 0, kSize, kSize, 0, 0, read.data());
    // Samples one pixel in from each corner. The sub-raster covers 8 to 23 on both axes, so a
    // viewport still narrowed to it would leave these points black. All four must be red, so the
    // row order of the read does not matter.
    for (auto [x, y] : {std::pair{1u, 1u}, {kSize - 2, 1u}, {1u, kSize - 2}, {kSize - 2, kSize - 2}}) {
        const uint8_t* p = &read[(y * kSize + x) * 4];
        EXPECT_GT(p[0], 200) << x << "," << y;
        EXPECT_LT(p[1], 50) << x << "," << y;
    }
    // Drops the context's pointer to the sub-raster before that raster is destroyed.
    GlSetRasterContext(nullptr, nullptr, 0);
    SgRasterDestroy(source);
    SgRasterDestroy(sub);
    SgRasterDestroy(screen);
    RqTargetSelect(target, 0);
}

TEST_F(GlDeviceTest, CameraUpdatesAndDepthClearsWithDepthWritesOff)
{
    SgCamera* camera = SgCameraCreate();
    ASSERT_NE(camera, nullptr);
    SgRaster* screen = SgRasterCreate(kSize, kSize, 0, 2);
    camera->frameBuffer = screen;
    ASSERT_EQ(GlCameraBeginUpdate(nullptr, camera, 0), 1);
    EXPECT_EQ(gGlDevice.cameraRaster, screen);
    GlRenderStateSet(8, 0);
    const uint32_t before = Ran(rqEnableDepthWrite);
    const uint8_t colour[4] = {0, 0, 0, 255};
    EXPECT_EQ(GlCameraClear(camera, const_cast<uint8_t*>(colour), 3), 1);
    EXPECT_EQ(Ran(rqEnableDepthWrite), before + 2);   // on for the clear, off again
    EXPECT_EQ(GlIsDepthWriteOn(), 0);
    GlRenderStateSet(8, 1);   // later tests draw with depth writes on
    EXPECT_EQ(GlCameraEndUpdate(nullptr, camera, 0), 1);
    EXPECT_EQ(gGlDevice.cameraRaster, nullptr);
    // The test destroys the raster itself, so the camera must let go of it first.
    camera->frameBuffer = nullptr;
    SgCameraDestroy(camera);
    SgRasterDestroy(screen);
}

// What the game's renderer start and the device start leave: the emulation's start-up defaults where the device start
// sets nothing, the device's black where it does, and the emulation's clear colour that camera clears then set.
TEST_F(GlDeviceTest, TheDeviceStartsOverTheEmulationDefaultsAndClearsWithItsClearColour)
{
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (const EmuMatrixStack& stack : gEmu.stacks)
        EXPECT_EQ(std::memcmp(stack.entries[stack.top], identity, sizeof(identity)), 0);
    for (const EmuLightRecord& light : gEmu.lights) {
        EXPECT_EQ(light.enabled, 0);
        EXPECT_FLOAT_EQ(light.spotCutoff, 180.0f);
        EXPECT_FLOAT_EQ(light.constantAttenuation, 1.0f);
        EXPECT_FLOAT_EQ(light.position[2], 1.0f);
        EXPECT_FLOAT_EQ(light.diffuse[0], 0.0f);
    }
    EXPECT_FLOAT_EQ(gEmu.materialEmission[3], 1.0f);
    EXPECT_FLOAT_EQ(gEmu.globalAmbient[0], 0.0f);

    const float black[4] = {0, 0, 0, 1};
    // A grey that no start-up code would be expected to leave, so black after the restart shows
    // that the device start set it.
    EmuClearColour(0.5f, 0.5f, 0.5f, 0.5f);
    GlDeviceSystem(SG_DEVICE_STOP, nullptr, nullptr, 0);
    GlDeviceSystem(SG_DEVICE_START, nullptr, nullptr, 0);
    EXPECT_EQ(std::memcmp(gEmu3DTarget.clearColour, black, sizeof(black)), 0);

    SgCamera* camera = SgCameraCreate();
    SgRaster* screen = SgRasterCreate(kSize, kSize, 0, 2);
    camera->frameBuffer = screen;
    ASSERT_EQ(GlCameraBeginUpdate(nullptr, camera, 0), 1);
    const uint8_t colour[4] = {255, 0, 51, 255};
    EXPECT_EQ(GlCameraClear(camera, const_cast<uint8_t*>(colour), 3), 1);
    // Each byte is divided by 255, so 51 becomes 0.2.
    const float expected[4] = {1.0f, 0.0f, 0.2f, 1.0f};
    for (int i = 0; i < 4; i++)
        EXPECT_FLOAT_EQ(gEmu3DTarget.clearColour[i], expected[i]);
    // A clear of the emulation's own takes that colour.
    EmuClear(0x4000);
    uint8_t pixel[4] = {};
    EmuReadPixels(1, 1, 1, 1, 0, 0, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_NEAR(pixel[2], 51, 1);
    EXPECT_EQ(GlCameraEndUpdate(nullptr, camera, 0), 1);
    camera->frameBuffer = nullptr;
    SgCameraDestroy(camera);
    SgRasterDestroy(screen);
}

// Native textures, one fixture per platform.

std::vector<uint8_t> Bytes(size_t n, uint8_t v) { return std::vector<uint8_t>(n, v); }

TEST_F(GlDeviceTest, NativePlatform5DxtUploadsByTheCompressionChoice)
{
    testkit::NativeTexture t;
    t.name = "road";
    t.mask = "roadm";
    t.format = 0x0500;
    t.width = t.height = 8;
    t.compression = 12;   // DXT1
    // DXT1 takes 8 bytes per 4 x 4 block: the 8 x 8 level has four blocks, 32 bytes, and the 4 x 4
    // level has one.
    t.levels = {Bytes(32, 0x11), Bytes(8, 0x22)};
    struct Case {
        uint8_t hasDxt, hasAtc;
        uint32_t queueFormat;
    };
    // The same record ends up in three queue formats: 7 with DXT support, 11 with ATC alone, and 2
    // with neither. The raster's compressedFormat stays 1 in all three, as it describes the record
    // and not the upload.
    for (const Case& c : {Case{1, 0, 7u}, Case{0, 1, 11u}, Case{0, 0, 2u}}) {
        gRqCaps.hasDxt = c.hasDxt;
        gRqCaps.hasAtc = c.hasAtc;
        // The choice is remembered once made, so new capabilities take effect only after this
        // reset.
        GlCompressionChoiceReset();
        SgTexture* texture = ReadNative(testkit::WriteNativeTexture(t, 5));
        ASSERT_NE(texture, nullptr);
        EXPECT_STREQ(texture->name, "road");
        EXPECT_STREQ(texture->mask, "roadm");
        EXPECT_EQ(texture->filterAddressing, 0x1102u);
        GlRasterExt* ext = GlRasterGetExt(texture->raster);
        EXPECT_EQ(ext->compressedFormat, 1);
        ASSERT_NE(ext->texture, nullptr);
        EXPECT_EQ(ext->texture->format, c.queueFormat);
        SgTextureDestroy(texture);
        // The render thread also reads the capabilities, so this case's commands have to be
        // finished before the next case changes them.
        RenderQueue::Finish(gRenderQueue);
    }
    gRqCaps = savedCaps;
    GlCompressionChoiceReset();
    // A total size smaller than the level read cannot be skipped backwards.
    t.totalSizeOverride = 16;
    // The record claims 16 bytes in total while its first level alone has 32.
    EXPECT_EQ(ReadNative(testkit::WriteNativeTexture(t, 5)), nullptr);
}

TEST_F(GlDeviceTest, NativePlatform8DirectAndConverted)
{
    testkit::NativeTexture t;
    t.format = 0x1500;   // with automatic mipmaps it matches the created raster: read straight into the lock
    t.width = t.height = 2;
    t.levels = {Bytes(16, 0x40), Bytes(4, 0x80)};
    SgTexture* texture = ReadNative(testkit::WriteNativeTexture(t, 8));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(SgRasterGetFormat(texture->raster), 0x9500);
    EXPECT_EQ(Ran(rqTextureMip), 2u);
    SgTextureDestroy(texture);

    t.format = 0x0200;   // 5-6-5 texels converted through an image
    t.depth = 16;
    // Four texels of two bytes each, low byte first, so each is 0xF800: full red in 5-6-5.
    t.levels = {{0x00, 0xF8, 0x00, 0xF8, 0x00, 0xF8, 0x00, 0xF8}};
    texture = ReadNative(testkit::WriteNativeTexture(t, 8));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(GlRasterGetExt(texture->raster)->texture->format, 2u);
    SgTextureDestroy(texture);

    // A level larger than its lock buffer is refused, as is a nonzero compression byte.
    t.format = 0x1500;
    t.depth = 32;
    // 64 bytes for a 2 x 2 level that holds 2 * 2 * 4 = 16.
    t.levels = {Bytes(64, 1)};
    EXPECT_EQ(ReadNative(testkit::WriteNativeTexture(t, 8)), nullptr);
    // The level has the right size again, so the compression byte is the one thing left to refuse.
    t.levels = {Bytes(16, 1)};
    t.compression = 1;
    EXPECT_EQ(ReadNative(testkit::WriteNativeTexture(t, 8)), nullptr);
    // These two refusals return no texture but set no error, unlike the header checks further
    // down.
    EXPECT_EQ(TakeError().code, SG_ERR_NONE);
}

TEST_F(GlDeviceTest, NativePlatform9LevelsAndOversizedLevels)
{
    testkit::NativeTexture t;
    t.width = t.height = 2;
    t.texelCode = 21;   // B, G, R, A
    // Opaque red in that byte order, four texels for the 2 x 2 level and one for the 1 x 1 level.
    t.levels = {{0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255}, {0, 0, 255, 255}};
    SgTexture* texture = ReadNative(testkit::WriteNativeTexture(t, 9));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(SgRasterGetFormat(texture->raster), 0x8500);
    RqTexture* queue = GlRasterGetExt(texture->raster)->texture;
    ASSERT_NE(queue, nullptr);
    EXPECT_EQ(queue->format, 0u);
    EXPECT_EQ(Ran(rqTextureMip), 2u);
    SgTextureDestroy(texture);

    t.texelCode = 0x31545844;   // "DXT1"
    t.width = t.height = 4;
    // One 4 x 4 block of 8 bytes fills the top level exactly, so the 9 bytes tried next are one
    // too many.
    t.levels = {Bytes(8, 0x33)};
    texture = ReadNative(testkit::WriteNativeTexture(t, 9));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(GlRasterGetExt(texture->raster)->texture->format, 7u);
    SgTextureDestroy(texture);

    t.levels = {Bytes(9, 0x33)};   // more than the top level holds
    EXPECT_EQ(ReadNative(testkit::WriteNativeTexture(t, 9)), nullptr);
}

TEST_F(GlDeviceTest, NativePlatform13AndTheWrittenRecordReadBack)
{
    testkit::NativeTexture t;
    t.name = "sky";
    t.width = 4;
    t.height = 2;
    t.addressU = 2;
    t.addressV = 3;
    // Two bytes per texel: 4 x 2 needs 16, 2 x 1 needs 4 and 1 x 1 needs 2.
    t.levels = {Bytes(16, 0x55), Bytes(4, 0x66), Bytes(2, 0x77)};
    SgTexture* texture = ReadNative(testkit::WriteNativeTexture(t, 13));
    ASSERT_NE(texture, nullptr);
    // V goes into the top four bits and U into the four below, so 3 and 2 give 0x32 in front of
    // the filter byte.
    EXPECT_EQ(texture->filterAddressing, 0x3206u);
    EXPECT_EQ(GlRasterGetExt(texture->raster)->texture->format, 2u);
    EXPECT_EQ(Ran(rqTextureMip), 3u);

    // What is written reads back as an empty texture with the names and addressing, and its size is what was written.
    std::vector<uint8_t> buffer(512);
    SgMemoryArg arg = {buffer.data(), static_cast<uint32_t>(buffer.size())};
    SgStream* out = SgStreamOpen(SG_STREAM_MEMORY, SG_STREAM_WRITE, &arg);
    ASSERT_EQ(GlNativeTextureWrite(out, texture, 0), 1);
    SgMemoryArg written = {};
    SgStreamClose(out, &written);
    int32_t size = 0;
    GlNativeTextureGetSize(&size, texture, 0);
    EXPECT_EQ(static_cast<uint32_t>(size), written.length);
    SgTextureDestroy(texture);
    // Copied out first, because the block the stream handed back on closing is freed on the next
    // line.
    std::vector<uint8_t> record(written.start, written.start + written.length);
    SgFree(written.start);
    SgTexture* back = ReadNative(record);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->name, "sky");
    EXPECT_EQ(back->filterAddressing, 0x3206u);
    EXPECT_EQ(back->raster->width, 0);
    SgTextureDestroy(back);

    // Truncated records and a data size beyond the chunk fail cleanly.
    const std::vector<uint8_t> whole = testkit::WriteNativeTexture(t, 13);
    // The cuts run from inside the first 12-byte chunk header to a single byte short of the end.
    for (size_t cut : {size_t{8}, size_t{20}, size_t{100}, whole.size() - 1}) {
        std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(cut));
        EXPECT_EQ(ReadNative(part), nullptr) << cut;
    }
    t.dataSizeOverride = 4000;
    EXPECT_EQ(ReadNative(testkit::WriteNativeTexture(t, 13)), nullptr);
    // Takes the earlier override back, so that the next record can fail on its size table alone. A
    // 4 x 2 level needs 16 bytes and the table gives 4.
    t.dataSizeOverride = -1;
    t.sizeTable = 1;
    t.levels = {Bytes(4, 1)};   // the table names fewer bytes than the level needs
    EXPECT_EQ(ReadNative(testkit::WriteNativeTexture(t, 13)), nullptr);
}

// Records whose header disagrees with their type or with the bytes they hold: each is refused before a raster,
// a render target or a buffer is made for it, with the error record set.
TEST_F(GlDeviceTest, HostileNativeRecordsAreRefusedBeforeAnythingIsMade)
{
    struct Case {
        const char* what;
        uint32_t platform;
        testkit::NativeTexture t;
        int32_t error;
    };
    // Starts from the writer's defaults, so each row spells out just the fields that matter to its
    // refusal.
    auto record = [](auto edit) {
        testkit::NativeTexture t;
        edit(t);
        return t;
    };
    const Case cases[] = {
        {"render-target type with DXT data", 5, record([](testkit::NativeTexture& t) {
             t.type = SG_RASTER_TYPE_CAMERA_TEXTURE;
             t.compression = 12;
             t.levels = {Bytes(8, 0x11)};
         }),
         GL_ERR_FORMAT},
        {"render target of a file-chosen size", 5, record([](testkit::NativeTexture& t) {
             t.type = SG_RASTER_TYPE_CAMERA_TEXTURE;
             t.width = t.height = 8192;
             t.totalSizeOverride = 0;
         }),
         GL_ERR_FORMAT},
        {"z-buffer type", 5, record([](testkit::NativeTexture& t) { t.type = 1; }), GL_ERR_FORMAT},
        {"camera type", 8, record([](testkit::NativeTexture& t) {
             t.type = 2;
             t.levels = {Bytes(64, 1)};
         }),
         GL_ERR_FORMAT},
        {"compressed level beyond the chunk", 5, record([](testkit::NativeTexture& t) {
             t.compression = 12;
             // The total agrees with the dimensions, 4096 * 4096 / 2 = 8388608 bytes, so comparing
             // those two finds nothing; the 8 bytes really present give it away.
             t.width = t.height = 4096;
             t.totalSizeOverride = 4096 * 4096 / 2;
             t.levels = {Bytes(8, 0x11)};
         }),
         SG_ERR_READ},
        {"platform 9 top level beyond the chunk", 9, record([](testkit::NativeTexture& t) {
             t.width = t.height = 16384;
             t.levels = {Bytes(16, 1)};
         }),
         SG_ERR_READ},
        {"platform 9 texel count past 32 bits", 9, record([](testkit::NativeTexture& t) {
             // 32768 * 32768 * 4 is 2 to the 32nd, which wraps to 0 in 32 bits and would then seem
             // to fit any chunk. The size has to be worked out in a wider type.
             t.width = t.height = 32768;
             t.levels = {Bytes(16, 1)};
         }),
         SG_ERR_READ},
        {"platform 9 DXT top level beyond the chunk", 9, record([](testkit::NativeTexture& t) {
             t.texelCode = 0x31545844;
             t.width = t.height = 8192;
             t.levels = {Bytes(8, 1)};
         }),
         SG_ERR_READ},
        {"platform 9 direct top level beyond the chunk", 9, record([](testkit::NativeTexture& t) {
             t.format = 0x0500;
             t.compression = 2;
             t.width = t.height = 8192;
             t.levels = {Bytes(16, 1)};
         }),
         SG_ERR_READ},
        {"platform 8 direct top level beyond the chunk", 8, record([](testkit::NativeTexture& t) {
             t.format = 0x1500;
             t.width = t.height = 8192;
             t.levels = {Bytes(16, 1)};
         }),
         SG_ERR_READ},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous row ended by draining the queue, so nothing is still counting when the
        // totals are cleared.
        memset(g_counts, 0, sizeof(g_counts));
        testkit::AllocationWatch watch;
        EXPECT_EQ(ReadNative(testkit::WriteNativeTexture(c.t, c.platform)), nullptr);
        EXPECT_EQ(TakeError().code, c.error);
        EXPECT_EQ(Ran(rqTextureMip), 0u);
        // The limit is 1 MiB for the largest allocation seen. The rows with oversized levels claim
        // 8 MiB or more, so a buffer made from the header would go over it.
        EXPECT_LT(watch.Largest(), size_t{1} << 20);
    }

    // A chunk that claims more than the stream holds is refused before its header sizes are believed.
    testkit::NativeTexture big;
    big.width = big.height = 8192;
    big.levels = {Bytes(16, 0)};
    std::vector<uint8_t> cut = testkit::WriteNativeTexture(big, 9);
    // The length now covers the whole claimed level of 268435456 bytes with 200 to spare, so a
    // check of the level against its chunk would pass. Just the stream's real end shows that the
    // data is missing. The loop stores the length low byte first, after the chunk's 4-byte type.
    const uint32_t claimed = 8192 * 8192 * 4 + 200;
    for (int i = 0; i < 4; i++)
        cut[4 + i] = static_cast<uint8_t>(claimed >> (8 * i));   // the struct chunk's length
    {
        testkit::AllocationWatch watch;
        EXPECT_EQ(ReadNative(cut), nullptr);
        EXPECT_EQ(TakeError().code, SG_ERR_READ);
        EXPECT_LT(watch.Largest(), size_t{1} << 20);
    }
    // A platform-9 record without levels makes no buffer and no queue texture of its file-chosen size.
    testkit::NativeTexture empty;
    // With no level data to contradict the size, the record is accepted and the texture exists,
    // but storage must wait until there are texels to put in it.
    empty.width = empty.height = 16384;
    {
        testkit::AllocationWatch watch;
        SgTexture* texture = ReadNative(testkit::WriteNativeTexture(empty, 9));
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(GlRasterGetExt(texture->raster)->texture, nullptr);
        EXPECT_LT(watch.Largest(), size_t{1} << 20);
        SgTextureDestroy(texture);
    }
}

} // namespace
