/*
 * Draws one small skinned quad twice, once with the bone matrices given to the shader and once
 * deformed on the CPU, and checks that the images agree within a small tolerance. The fixture
 * builds the render queue, scene engine, world and camera, and each test then builds a quad, poses
 * it through a shared array of bone matrices and reads the pixels back. The bone limit in gRqCaps
 * picks the path, so a test sets it before it builds and first draws a quad.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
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
#include "Code/scene/SgAnimHierarchy.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgMemory.h"
#include "Code/scene/SgPipeline.h"
#include "Code/scene/SgRaster.h"
#include "Code/scene/SgSkin.h"
#include "Code/scene/SgStream.h"
#include "Code/scene/SgWorld.h"
#include "OS/OsGLContext.h"
#include "testkit/ClumpWriter.h"
#include "testkit/SceneDevice.h"
#include "tests/Code/render/RenderGLFixture.h"

namespace {

constexpr int32_t kSize = 32;
constexpr int32_t kBones = 3;

// The x axis takes the opposite sign to atZ, so both directions keep the same handedness: for atZ
// of -1 or 1 the product of the three diagonal terms is -1.
SgMatrix Facing(float z, float atZ)
{
    SgMatrix m{};
    m.right = {atZ < 0 ? 1.0f : -1.0f, 0, 0};
    m.up = {0, 1, 0};
    m.at = {0, 0, atZ};
    m.pos = {0, 0, z};
    return m;
}

SgFrame* FrameAt(const SgMatrix& m)
{
    SgFrame* frame = SgFrameCreate();
    SgFrameTransform(frame, &m, 0);
    return frame;
}

// A turn about z by the angle (radians) followed by a move.
SgMatrix Pose(float angle, float x, float y)
{
    SgMatrix m;
    SgMatrixSetIdentity(&m);
    const float c = std::cos(angle), s = std::sin(angle);
    m.right = {c, s, 0};
    m.up = {-s, c, 0};
    m.pos = {x, y, 0};
    // The rows have been overwritten since the identity setup, so whatever flags it left are
    // dropped. Pose(0, 0, 0) is thus an identity transform with no flags set.
    m.flags = 0;
    return m;
}

// Skinned quads drawn through the skin pipeline on the real GL device: bone matrices handed to the shader, or, with
// the driver's bone limit forced below the skin's bone count, vertices deformed on the CPU.
class SkinnedDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(rendertest::SharedGL().Ok());
        OsMakeGLContextCurrent();
        // The context is given up before the render queue starts, and TearDown takes it back only
        // after the queue has stopped.
        OsReleaseGLContext();
        ASSERT_TRUE(RenderQueue::Start());
        RqAppendInit();
        RenderQueue::Flush(gRenderQueue);
        // Tests lower this global limit to force the CPU path, so the driver's value is kept here
        // for them and for TearDown.
        savedMaxBones = gRqCaps.maxBones;
        EmuStateInit();
        EmuProgramCacheReset();
        ASSERT_EQ(SgEngineInit(nullptr, 0, 0x400000), 1);
        testkit::AttachSceneObjectModules();
        ASSERT_EQ(SgSkinPluginAttach(), 1);
        ASSERT_EQ(SgEngineOpen(&display), 1);
        ASSERT_EQ(SgEngineStart(), 1);
        target = RqTargetCreate(kSize, kSize, 1, 1);
        RqTargetSelect(target, 0);
        // The larger corner comes first in this box.
        const SgBBox box = {{100, 100, 100}, {-100, -100, -100}};
        world = SgWorldCreate(&box);
        ASSERT_NE(world, nullptr);
        camera = SgCameraCreate();
        screen = SgRasterCreate(kSize, kSize, 0, 2);
        camera->frameBuffer = screen;
        // The camera sits at z = 3 and looks along negative z, towards the origin.
        SgCameraSetFrame(camera, FrameAt(Facing(3, -1)));
        SgWorldAddCamera(world, camera);
        hierarchy.numNodes = kBones;
        hierarchy.flags = SG_ANIM_HIERARCHY_LOCAL_SPACE;
        // The hierarchy points at the fixture's own array, so writing to matrices is all it takes
        // to pose the next draw.
        hierarchy.matrices = matrices;
        for (SgMatrix& m : matrices)
            m = Pose(0, 0, 0);
    }
    void TearDown() override
    {
        gRqCaps.maxBones = savedMaxBones;
        if (clump)
            SgClumpDestroy(clump);
        SgWorldRemoveCamera(world, camera);
        // The frame is fetched while the camera still exists, because it is destroyed separately
        // after the camera.
        SgFrame* frame = SgCameraGetFrame(camera);
        camera->frameBuffer = nullptr;
        SgCameraDestroy(camera);
        SgFrameDestroy(frame);
        SgRasterDestroy(screen);
        SgWorldDestroy(world);
        SgEngineStop();
        SgEngineClose();
        SgEngineTerm();
        // The raster is already destroyed here, so the global device must not carry a pointer to
        // it into the next test.
        gGlDevice.cameraRaster = nullptr;
        EmuProgramCacheReset();
        RqTargetDelete(target);
        // Flushing between the target's deletion and the stop lets work queued by the teardown run
        // while the queue still exists.
        RenderQueue::Flush(gRenderQueue);
        RenderQueue::Stop();
        OsMakeGLContextCurrent();
    }

    // An unlit, prelit white quad of half-size 1 facing the camera. The bottom corners follow bone 0, the top ones
    // blend bones 1 and 2 (weights that bytes hold exactly, so both paths see the same weights).
    void MakeSkinnedQuad(const SgSkinWeights& topWeights)
    {
        // Tests call this once per path. A new clump brings geometry with no instance data from
        // the other path, so the next draw instances it under the current bone limit.
        if (clump) {
            SgClumpDestroy(clump);
            clump = nullptr;
        }
        testkit::GeometryRecord g = testkit::QuadGeometry(1.0f);
        g.flags = 0x10 | 0x08;
        g.texCoords.clear();
        // Four vertices with four colour bytes each, all at full value.
        g.prelit.assign(16, 255);
        testkit::ClumpRecord r;
        r.geometries = {g};
        r.atomics = {testkit::AtomicRecord{}};
        testkit::ChunkWriter w;
        testkit::ClumpChunk(w, r);
        std::vector<uint8_t> bytes = w.Take();
        // The stream reads from bytes, which therefore has to live until the stream is closed
        // below.
        SgMemoryArg arg = {bytes.data(), static_cast<uint32_t>(bytes.size())};
        SgStream* stream = SgStreamOpen(SG_STREAM_MEMORY, SG_STREAM_READ, &arg);
        ASSERT_NE(stream, nullptr);
        uint32_t length = 0, version = 0;
        ASSERT_TRUE(SgStreamFindChunk(stream, 16, &length, &version));
        clump = SgClumpStreamRead(stream);
        SgStreamClose(stream, nullptr);
        ASSERT_NE(clump, nullptr);
        SgWorldAddClump(world, clump);
        atomic = GetFirstAtomic(clump);
        ASSERT_NE(atomic, nullptr);
        const SgSkinWeights bottom = {{1, 0, 0, 0}};
        const SgSkinWeights weights[4] = {bottom, bottom, topWeights, topWeights};
        // Bone indices are packed one per byte, lowest first: 0x0201 ties the first weight to bone
        // 1, the second to bone 2 and the last two to bone 0.
        const uint32_t top = 1u | (2u << 8);
        const uint32_t indices[4] = {0, 0, top, top};
        // Identity inverses mean that identity bone matrices leave the quad undeformed, which
        // gives DrawPoses its rest image.
        SgMatrix inverse[kBones];
        for (SgMatrix& m : inverse)
            m = Pose(0, 0, 0);
        SgSkin* skin = SgSkinCreate(4, kBones, weights, indices, inverse);
        ASSERT_NE(skin, nullptr);
        SgSkinGeometrySetSkin(atomic->geometry, skin);
        SgSkinAtomicSetHierarchy(atomic, &hierarchy);
        SgSkinAtomicSetType(atomic, 1);
        ASSERT_EQ(atomic->pipeline, SgSkinGetPipeline(1));
    }

    std::vector<uint8_t> Draw()
    {
        // Pending frame changes are brought up to date before the camera and the clump use them.
        SgFrameSyncDirty();
        EXPECT_NE(SgCameraBeginUpdate(camera), nullptr);
        const uint8_t blue[4] = {0, 0, 90, 255};
        SgCameraClear(camera, blue, 3);
        GlRenderStateSet(6, 0);    // no depth buffer on this target
        GlRenderStateSet(20, 1);   // no culling
        EXPECT_NE(SgClumpRender(clump), nullptr);
        SgCameraEndUpdate(camera);
        // This holds 32 * 32 * 4 = 4096 bytes. It stays all zero if the lock fails, so the caller
        // still gets an image of the right size.
        std::vector<uint8_t> out(kSize * kSize * 4);
        uint8_t* locked = SgRasterLock(screen, 0, SG_RASTER_LOCK_READ);
        EXPECT_NE(locked, nullptr);
        if (locked)
            memcpy(out.data(), locked, out.size());
        SgRasterUnlock(screen);
        return out;
    }

    // Whether the instanced vertices carry bone weights (drawn on the GPU).
    bool InstancedWithWeights()
    {
        // The first draw builds the instance, so asking before any draw gives false whichever path
        // would be taken.
        SgResourceEntry* entry = atomic->geometry->instance;
        if (!entry)
            return false;
        auto* header = static_cast<GlInstanceHeader*>(SgResourceData(entry));
        const GlMeshInstance* r = GlInstanceMeshes(header);
        return r->mesh && r->mesh->attributes[4].enabled;
    }

    // The clear colour has no channel above 90 except alpha, while the quad is white, so a
    // threshold of 128 on the first channel separates them.
    static int32_t CoveredPixels(const std::vector<uint8_t>& p)
    {
        int32_t n = 0;
        for (size_t i = 0; i < p.size(); i += 4)
            n += p[i] > 128 ? 1 : 0;
        return n;
    }
    // Pixels whose channels differ by more than a small tolerance.
    static int32_t DifferingPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
    {
        // Alpha is left out of the comparison. Both images must have the same size, since b is
        // indexed by the length of a.
        int32_t n = 0;
        for (size_t i = 0; i < a.size(); i += 4) {
            bool differs = false;
            for (size_t c = 0; c < 3; c++)
                differs |= std::abs(a[i + c] - b[i + c]) > 8;
            n += differs ? 1 : 0;
        }
        return n;
    }

    // Draws the quad in two poses and then at rest; returns the three images. The first draw instances the quad, so
    // it shows whether a fresh instance is drawn posed.
    std::vector<std::vector<uint8_t>> DrawPoses()
    {
        std::vector<std::vector<uint8_t>> images;
        matrices[0] = Pose(0, 0, 0);
        matrices[1] = Pose(0.5f, 0.9f, 0.3f);
        matrices[2] = Pose(-0.3f, -0.4f, 0.3f);
        images.push_back(Draw());
        // Bone 2 keeps its matrix from the first pose; only bones 0 and 1 move here.
        matrices[0] = Pose(0.2f, 0, -0.3f);
        matrices[1] = Pose(-0.6f, -0.5f, 0);
        images.push_back(Draw());
        for (SgMatrix& m : matrices)
            m = Pose(0, 0, 0);
        images.push_back(Draw());
        return images;
    }

    int32_t display = 0;
    int32_t savedMaxBones = 0;
    RqTarget* target = nullptr;
    SgWorld* world = nullptr;
    SgCamera* camera = nullptr;
    SgRaster* screen = nullptr;
    SgClump* clump = nullptr;
    SgAtomic* atomic = nullptr;
    SgAnimHierarchy hierarchy = {};
    alignas(16) SgMatrix matrices[kBones];
};

TEST_F(SkinnedDrawTest, AboveTheBoneLimitTheCpuDrawsWhatTheGpuDraws)
{
    // As bytes these weights are whole numbers: 0.6 and 0.4 give 153 and 102, 0.8 and 0.2 give 204
    // and 51. Rounding therefore cannot make the two paths differ.
    const SgSkinWeights tables[2] = {{{0.6f, 0.4f, 0, 0}}, {{0.8f, 0.2f, 0, 0}}};
    for (const SgSkinWeights& top : tables) {
        gRqCaps.maxBones = savedMaxBones;
        // The skin has three bones, so the GPU half of the comparison needs a limit of at least
        // three.
        ASSERT_GE(gRqCaps.maxBones, kBones);
        MakeSkinnedQuad(top);
        const std::vector<std::vector<uint8_t>> gpu = DrawPoses();
        EXPECT_TRUE(InstancedWithWeights());
        EXPECT_EQ(GlInstanceMeshes(static_cast<GlInstanceHeader*>(SgResourceData(atomic->geometry->instance)))
                      ->mesh->attributes[4].components,
                  3u) << "three byte weights";

        // A limit of 2 is one below the skin's bone count, which forces the CPU path for the quad
        // built next.
        gRqCaps.maxBones = kBones - 1;
        MakeSkinnedQuad(top);
        const std::vector<std::vector<uint8_t>> cpu = DrawPoses();
        EXPECT_FALSE(InstancedWithWeights());

        // Image 2 is the rest pose. Requiring visible pixels keeps two blank images from passing
        // as equal.
        const int32_t rest = CoveredPixels(gpu[2]);
        EXPECT_GT(rest, 40);
        for (size_t i = 0; i < gpu.size(); i++) {
            // Up to three pixels may differ, which leaves room for small differences along the
            // quad's edges.
            EXPECT_LE(DifferingPixels(gpu[i], cpu[i]), 3) << "pose " << i << ", top weight " << top.w[0];
            EXPECT_GT(CoveredPixels(cpu[i]), 20) << "pose " << i;
            if (i > 0) {
                // the quad follows the bones frame after frame
                EXPECT_GT(DifferingPixels(gpu[i], gpu[i - 1]), 10) << "pose " << i;
                EXPECT_GT(DifferingPixels(cpu[i], cpu[i - 1]), 10) << "pose " << i;
            }
        }
    }
}

TEST_F(SkinnedDrawTest, FourWideWeightsDrawAsOnTheCpu)
{
    // A fourth weight of 0.1 asks for the 16-bit weight form.
    const SgSkinWeights top = {{0.4f, 0.3f, 0.2f, 0.1f}};
    MakeSkinnedQuad(top);
    const std::vector<std::vector<uint8_t>> gpu = DrawPoses();
    // The entry is read after DrawPoses because drawing is what creates it.
    SgResourceEntry* entry = atomic->geometry->instance;
    ASSERT_NE(entry, nullptr);
    const GlMeshInstance* r = GlInstanceMeshes(static_cast<GlInstanceHeader*>(SgResourceData(entry)));
    ASSERT_NE(r->mesh, nullptr);
    EXPECT_EQ(r->mesh->attributes[4].components, 4u);

    gRqCaps.maxBones = kBones - 1;
    MakeSkinnedQuad(top);
    const std::vector<std::vector<uint8_t>> cpu = DrawPoses();
    for (size_t i = 0; i < gpu.size(); i++)
        EXPECT_LE(DifferingPixels(gpu[i], cpu[i]), 3) << "pose " << i;
}

} // namespace
