/*
 * Runs the scene helpers on small hand-built scenes and compares the results with worked values.
 * The fixture brings up SceneTest first and then a test device, whose liveRasters count shows
 * whether rasters were released. Where a helper goes through the engine, the test swaps one
 * function pointer in sgEngine for a function defined just below and feeds or reads it through the
 * globals g_states and g_mode.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "Code/render/SceneUtils.h"
#include "Code/scene/SgAnimHierarchy.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgGeometry.h"
#include "Code/scene/SgMaterial.h"
#include "Code/scene/SgMesh.h"
#include "Code/scene/SgRaster.h"
#include "Code/scene/SgSkin.h"
#include "Code/scene/SgTexture.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "testkit/ChunkWriter.h"
#include "testkit/SceneDevice.h"
#include "tests/Code/scene/SceneFixture.h"

namespace {

// Calls are appended in order, repeats included, so comparing the whole vector checks the sequence
// as well as the values. It outlives a test, hence the clear() before each recorded call.
std::vector<std::pair<int32_t, intptr_t>> g_states;

int32_t RecordState(int32_t state, intptr_t value)
{
    g_states.emplace_back(state, value);
    return 1;
}

SgVideoMode g_mode = {};

// Answers just the two video mode queries and returns 0 for other messages. The current mode is
// reported as index 0, and the unnamed arguments are ignored, so a mode query yields g_mode
// whatever it asks for.
int32_t VideoModeDevice(int32_t message, void* out, void*, int32_t)
{
    if (message == SG_DEVICE_VIDEO_MODE_INFO) {
        *static_cast<SgVideoMode*>(out) = g_mode;
        return 1;
    }
    if (message == SG_DEVICE_CURRENT_VIDEO_MODE) {
        *static_cast<int32_t*>(out) = 0;
        return 1;
    }
    return 0;
}

// A native texture reader for the dictionary tests: struct {filter u32, name char[32]}; the name "bad" fails.
int32_t FakeNativeRead(void* out, void* inOut, int32_t)
{
    auto* stream = static_cast<SgStream*>(out);
    auto** result = static_cast<SgTexture**>(inOut);
    uint32_t length = 0;
    // 36 is the 4-byte filter word plus the 32-byte name. The exact match also keeps the read
    // below inside body.
    if (!SgStreamFindChunk(stream, SG_CHUNK_STRUCT, &length, nullptr) || length != 36)
        return 0;
    uint8_t body[36];
    if (SgStreamRead(stream, body, 36) != 36)
        return 0;
    // One byte more than the field and zeroed, so a name that fills all 32 bytes still ends in a
    // zero.
    char name[33] = {};
    std::memcpy(name, body + 4, 32);
    if (std::strcmp(name, "bad") == 0)
        return 0;
    SgTexture* texture = SgTextureCreate(SgRasterCreate(4, 4, 32, SG_RASTER_TYPE_TEXTURE | 0x0500));
    uint32_t filter;
    std::memcpy(&filter, body, 4);
    texture->filterAddressing = filter;
    SgTextureSetName(texture, name);
    *result = texture;
    return 1;
}

class SceneUtilsTest : public SceneTest {
protected:
    void RegisterPlugins() override
    {
        testkit::AttachSceneObjectModules();
        SgSkinPluginAttach();
        SgAnimPluginAttach();
    }
    void SetUp() override
    {
        SceneTest::SetUp();
        device = new testkit::SceneDevice;
    }
    void TearDown() override
    {
        delete device;
        SceneTest::TearDown();
    }

    // Writes a struct with the 16-bit texture count, then one native chunk per pair in the layout
    // FakeNativeRead expects, then an empty extension. Each chunk starts with a 12-byte header,
    // which puts the count at byte 12 + 12 = 24; the broken-dictionary cases patch and cut at
    // offsets based on that.
    static std::vector<uint8_t> Dictionary(const std::vector<std::pair<const char*, uint32_t>>& textures)
    {
        testkit::ChunkWriter w;
        w.Begin(testkit::kChunkTexDictionary);
        w.Begin(testkit::kChunkStruct).U16(static_cast<uint16_t>(textures.size())).U16(1).End();
        for (const auto& [name, filter] : textures) {
            w.Begin(testkit::kChunkTextureNative).Begin(testkit::kChunkStruct).U32(filter);
            char padded[32] = {};
            std::strncpy(padded, name, 31);
            w.Bytes(padded, 32).End().EmptyExtension().End();
        }
        w.EmptyExtension().End();
        return w.Take();
    }

    static SgAtomic* AtomicWithSphere(SgFrame* frame, SgV3d centre, float radius)
    {
        SgAtomic* atomic = SgAtomicCreate();
        SgAtomicSetFrame(atomic, frame);
        atomic->boundingSphere = {centre, radius};
        return atomic;
    }

    testkit::SceneDevice* device = nullptr;
};

TEST_F(SceneUtilsTest, DefaultRenderStateSetsFollowTheTable)
{
    SgCamera* camera = SgCameraCreate();
    sgEngine->currentCamera = camera;
    sgEngine->device.renderStateSet = RecordState;
    // Three different bytes make the channel order visible: state 15 below must be 0xFF123456,
    // with index 0 highest under the 0xFF.
    CEnvironmentCycle::current.skyBottom[0] = 0x12;
    CEnvironmentCycle::current.skyBottom[1] = 0x34;
    CEnvironmentCycle::current.skyBottom[2] = 0x56;

    g_states.clear();
    SetDefaultRenderStates();
    const std::vector<std::pair<int32_t, intptr_t>> expected3d = {
        {2, 1}, {5, 1}, {6, 1}, {8, 1}, {7, 2}, {9, 2}, {12, 0}, {10, 5}, {11, 6},
        {13, static_cast<intptr_t>(0xFF000000u)}, {14, 0}, {15, static_cast<intptr_t>(0xFF123456u)}, {16, 1},
        {20, 1}, {29, 5}, {30, 2}};
    EXPECT_EQ(g_states, expected3d);

    g_states.clear();
    SetDefault2DRenderStates();
    // Differs from the 3D list in two ways: states 5, 6 and 8 go to 0, and 15 and 16 are not sent.
    const std::vector<std::pair<int32_t, intptr_t>> expected2d = {
        {2, 1}, {5, 0}, {6, 0}, {8, 0}, {7, 2}, {9, 2}, {12, 0}, {10, 5}, {11, 6},
        {13, static_cast<intptr_t>(0xFF000000u)}, {14, 0}, {20, 1}, {29, 5}, {30, 2}};
    EXPECT_EQ(g_states, expected2d);

    // The engine must not keep a pointer to the camera destroyed next.
    sgEngine->currentCamera = nullptr;
    SgCameraDestroy(camera);
}

TEST_F(SceneUtilsTest, FrameLookupsAndHierarchySearch)
{
    SgFrame* root = SgFrameCreate();
    SgFrame* a = SgFrameCreate();
    SgFrame* b = SgFrameCreate();
    SgFrame* deep = SgFrameCreate();
    SgFrameAddChild(root, a);
    SgFrameAddChild(root, b);
    SgFrameAddChild(a, deep);

    EXPECT_EQ(GetFirstObject(root), nullptr);
    EXPECT_EQ(GetSecondObject(root), nullptr);
    SgAtomic* first = SgAtomicCreate();
    SgAtomicSetFrame(first, root);
    EXPECT_EQ(GetFirstObject(root), &first->base);
    EXPECT_EQ(GetSecondObject(root), &first->base);   // the only one
    SgAtomic* second = SgAtomicCreate();
    SgAtomicSetFrame(second, root);
    EXPECT_NE(GetFirstObject(root), GetSecondObject(root));
    EXPECT_NE(GetFirstChild(root), nullptr);

    SgClump* clump = SgClumpCreate();
    SgClumpSetFrame(clump, root);
    EXPECT_EQ(GetClumpHierarchy(clump), nullptr);
    // Sits two levels below root, so the search has to descend through a frame that has no
    // hierarchy.
    SgAnimHierarchy found = {};
    SgFrameSetAnimHierarchy(deep, &found);
    EXPECT_EQ(GetFrameHierarchy(root), &found);
    EXPECT_EQ(GetClumpHierarchy(clump), &found);
    // Now root and deep both carry one, and the clump's own frame wins over its descendants.
    SgAnimHierarchy own = {};
    SgFrameSetAnimHierarchy(root, &own);
    EXPECT_EQ(GetClumpHierarchy(clump), &own);
    // Both hierarchies are locals of this test, so they come off the frames before the frames are
    // destroyed.
    SgFrameSetAnimHierarchy(root, nullptr);
    SgFrameSetAnimHierarchy(deep, nullptr);

    SgClumpSetFrame(clump, nullptr);
    SgClumpDestroy(clump);
    SgAtomicDestroy(first);
    SgAtomicDestroy(second);
    SgFrameDestroyHierarchy(root);
}

TEST_F(SceneUtilsTest, ClumpBoundingSphereIsInTheClumpFrameSpace)
{
    // A clump without atomics has no sphere to give, and null for either pointer is refused the
    // same way. On success the call returns the clump itself.
    SgClump* none = SgClumpCreate();
    SgSphere sphere = {};
    EXPECT_EQ(CalcClumpBoundingSphere(none, &sphere, true), nullptr);
    EXPECT_EQ(CalcClumpBoundingSphere(nullptr, &sphere, true), nullptr);
    EXPECT_EQ(CalcClumpBoundingSphere(none, nullptr, true), nullptr);
    SgClumpDestroy(none);

    // One atomic: its own sphere, moved into the clump frame's space.
    SgFrame* root = SgFrameCreate();
    SgFrame* child = SgFrameCreate();
    SgFrameAddChild(root, child);
    const SgV3d rootPos = {5, 0, 0};
    const SgV3d childPos = {10, 0, 0};
    SgFrameTranslate(root, &rootPos, SG_COMBINE_REPLACE);
    SgFrameTranslate(child, &childPos, SG_COMBINE_REPLACE);
    SgClump* clump = SgClumpCreate();
    SgClumpSetFrame(clump, root);
    // With world matrices x is 1 + 10 + 5 = 16, less the root's 5 gives 11. Nothing scales, so the
    // radius stays 2.
    SgClumpAddAtomic(clump, AtomicWithSphere(child, {1, 2, 3}, 2));
    ASSERT_EQ(CalcClumpBoundingSphere(clump, &sphere, true), clump);
    EXPECT_FLOAT_EQ(sphere.center.x, 11);
    EXPECT_FLOAT_EQ(sphere.center.y, 2);
    EXPECT_FLOAT_EQ(sphere.center.z, 3);
    EXPECT_FLOAT_EQ(sphere.radius, 2);
    // Modelling matrices: the child's own offset, then back through the root's.
    ASSERT_EQ(CalcClumpBoundingSphere(clump, &sphere, false), clump);
    // 1 + 10 from the child alone, then minus the root's 5.
    EXPECT_FLOAT_EQ(sphere.center.x, 6);

    // Two atomics: mean centre, radius reaching the farther sphere's edge.
    SgClumpAddAtomic(clump, AtomicWithSphere(child, {5, 2, 3}, 1));
    ASSERT_EQ(CalcClumpBoundingSphere(clump, &sphere, true), clump);
    // The second centre lands at 11 + 4 = 15, so the mean is (11 + 15) / 2 = 13. Each centre is 2
    // away from it: the first sphere reaches 2 + 2 = 4, the second 2 + 1 = 3, and the larger reach
    // is the radius.
    EXPECT_FLOAT_EQ(sphere.center.x, 13);
    EXPECT_FLOAT_EQ(sphere.radius, 4);
    SgClumpDestroy(clump);
}

TEST_F(SceneUtilsTest, BoneOffsetsFollowThePushAndPopFlags)
{
    // Bones: 0 at the origin, 1 above it, 2 above 1, 3 beside 0 (a sibling of 1).
    const SgV3d positions[4] = {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {1, 0, 0}};
    SgMatrix inverse[4];
    for (int i = 0; i < 4; i++) {
        SgMatrixSetIdentity(&inverse[i]);
        inverse[i].pos = SgV3dScale(positions[i], -1.0f);
    }
    SgSkin* skin = SgSkinCreate(0, 4, nullptr, nullptr, inverse);
    ASSERT_NE(skin, nullptr);
    // Node 1 pushes because another child of 0 comes later; node 2 ends that branch and pops,
    // which makes 0 the parent again for node 3. Node 3 pops as well, so the walk meets two pops
    // against one push.
    SgAnimNode nodes[4] = {{0, 0, 0, nullptr},
                           {1, 1, SG_ANIM_NODE_PUSH, nullptr},
                           {2, 2, SG_ANIM_NODE_POP, nullptr},
                           {3, 3, SG_ANIM_NODE_POP, nullptr}};
    SgAnimHierarchy hierarchy = {};
    hierarchy.numNodes = 4;
    hierarchy.nodes = nodes;

    SgV3d out[4];
    // Fills the output with huge floats, so an entry that is never written cannot pass, not even
    // bone 0 with its expected zeros.
    std::memset(out, 0x7f, sizeof(out));
    ComputeSkinBoneOffsets(skin, &hierarchy, out);
    // Each offset is a bone's position less its parent's: bone 2 gives (0, 2, 0) - (0, 1, 0) = (0,
    // 1, 0), and bone 3 is measured from bone 0.
    const SgV3d expected[4] = {{0, 0, 0}, {0, 1, 0}, {0, 1, 0}, {1, 0, 0}};
    for (int i = 0; i < 4; i++) {
        EXPECT_FLOAT_EQ(out[i].x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(out[i].y, expected[i].y) << i;
        EXPECT_FLOAT_EQ(out[i].z, expected[i].z) << i;
    }
    SgSkinDestroy(skin);
}

TEST_F(SceneUtilsTest, MaterialReplacementMovesTheListReference)
{
    SgGeometry* g = SgGeometryCreate(4, 2, 0);
    ASSERT_NE(g, nullptr);
    SgMaterial* a = SgMaterialCreate();
    SgMaterial* b = SgMaterialCreate();
    SgMaterial* replacement = SgMaterialCreate();
    SgTriangleSetVertexIndices(g, &g->triangles[0], 0, 1, 2);
    SgTriangleSetVertexIndices(g, &g->triangles[1], 1, 2, 3);
    SgTriangleSetMaterial(g, &g->triangles[0], a);
    SgTriangleSetMaterial(g, &g->triangles[1], b);
    ASSERT_NE(SgGeometryBuildMesh(g), nullptr);
    SgMaterialDestroy(a);   // the list holds the only references now
    SgMaterialDestroy(b);
    ASSERT_EQ(a->refCount, 1);

    EXPECT_FALSE(ReplaceGeometryMaterial(g, replacement, a));
    EXPECT_TRUE(ReplaceGeometryMaterial(g, a, replacement));
    EXPECT_EQ(g->matList.materials[0], replacement);
    EXPECT_EQ(g->matList.materials[1], b);
    // One reference is the test's and one the list's. The old material lost its last reference in
    // the swap, so its pointer is just compared as an address from here on.
    EXPECT_EQ(replacement->refCount, 2);
    int uses = 0;
    SgMesh* meshes = SgMeshHeaderGetMeshes(g->mesh);
    for (uint32_t i = 0; i < g->mesh->numMeshes; i++) {
        EXPECT_NE(meshes[i].material, a);
        // The two triangles use different materials, so exactly one mesh may have taken the
        // replacement.
        uses += meshes[i].material == replacement;
    }
    EXPECT_EQ(uses, 1);
    EXPECT_FALSE(ReplaceGeometryMaterial(g, a, replacement));   // `a` is gone, nothing left to replace

    SgGeometryDestroy(g);
    EXPECT_EQ(replacement->refCount, 1);
    SgMaterialDestroy(replacement);
}

TEST_F(SceneUtilsTest, TextureDictionaryReadsNativesWithLinearFiltering)
{
    sgEngine->stdFunc[SG_STD_TEXTURE_NATIVE_READ] = FakeNativeRead;
    {
        // The low byte alone may change: 1 becomes 2, 3 becomes 4 and 5 is kept, while the 0x11
        // above it stays.
        ReadStream in(Dictionary({{"near", 0x1101}, {"mipnear", 0x1103}, {"mip", 0x1105}}));
        uint32_t length = 0;
        ASSERT_TRUE(SgStreamFindChunk(in, SG_CHUNK_TEX_DICTIONARY, &length, nullptr));
        SgTexDictionary* dictionary = ReadTextureDictionary(in);
        ASSERT_NE(dictionary, nullptr);
        const std::pair<const char*, uint32_t> expected[] = {{"near", 0x1102}, {"mipnear", 0x1104}, {"mip", 0x1105}};
        for (const auto& [name, word] : expected) {
            SgTexture* t = SgTexDictionaryFindNamedTexture(dictionary, name);
            ASSERT_NE(t, nullptr) << name;
            EXPECT_EQ(t->filterAddressing, word) << name;
        }
        SgTexDictionaryDestroy(dictionary);
        EXPECT_EQ(device->liveRasters, 0);
    }
    {
        ReadStream in(Dictionary({{"good", 0x1102}, {"bad", 0x1102}, {"late", 0x1102}}));
        ASSERT_TRUE(SgStreamFindChunk(in, SG_CHUNK_TEX_DICTIONARY, nullptr, nullptr));
        EXPECT_EQ(ReadTextureDictionary(in), nullptr);
        EXPECT_EQ(device->liveRasters, 0);   // the first texture went with the dictionary
    }
    // A dictionary claiming more textures than it holds, and one cut inside its struct.
    for (size_t cut : {size_t{0}, size_t{14}, size_t{24}}) {
        std::vector<uint8_t> bytes = Dictionary({{"a", 0x1102}});
        // A cut of 0 keeps all bytes, so just the count is wrong: 9 claimed, 1 there. 14 leaves 26
        // bytes, half of the struct's 4; 24 leaves 36, which is 8 bytes into the first texture's
        // header.
        bytes[12 + 12] = 9;   // texture count
        if (cut)
            bytes.resize(12 + cut);
        ReadStream in(bytes);
        ASSERT_TRUE(SgStreamFindChunk(in, SG_CHUNK_TEX_DICTIONARY, nullptr, nullptr));
        EXPECT_EQ(ReadTextureDictionary(in), nullptr) << cut;
        EXPECT_EQ(device->liveRasters, 0) << cut;
    }
}

TEST_F(SceneUtilsTest, CameraSizingFollowsTheModeAndTheRectangle)
{
    // Saved because the video mode queries are redirected for this test; it is put back at the
    // end, before the fixture shuts the engine down.
    const SgDeviceSystemFn realSystem = sgEngine->device.system;
    sgEngine->device.system = VideoModeDevice;
    SgCamera* camera = SgCameraCreate();
    camera->frameBuffer = SgRasterCreate(320, 240, 0, 2);
    camera->zBuffer = SgRasterCreate(320, 240, 0, 1);
    ASSERT_NE(camera->frameBuffer, nullptr);
    ASSERT_NE(camera->zBuffer, nullptr);

    struct Case {
        SgVideoMode mode;
        bool useRect;
        int32_t width, height;
        float windowX, windowY;
    };
    const int32_t rect[4] = {0, 0, 200, 400};
    // The cases share one camera, so each starts with the buffer size the one before left: the
    // second finds the first's 800 x 600. When windowed, the longer side gets the full 0.5 and the
    // other is scaled, 600 * 0.5 / 800 = 0.375 or 200 * 0.5 / 400 = 0.25. In full screen the
    // height is 0.5 / 1.25 = 0.4, and a rectangle changes just the size.
    const Case cases[] = {
        {{800, 600, 32, 1}, false, 800, 600, 0.5f, 0.5f / 1.25f},   // full screen: (v, v / aspect)
        {{800, 600, 32, 0}, false, 800, 600, 0.5f, 600 * 0.5f / 800},   // windowed keeps the raster's size
        {{800, 600, 32, 0}, true, 200, 400, 200 * 0.5f / 400, 0.5f},   // a tall rectangle
        {{800, 600, 32, 1}, true, 200, 400, 0.5f, 0.5f / 1.25f},
    };
    for (const Case& c : cases) {
        g_mode = c.mode;
        SizeCameraToScreen(camera, c.useRect ? rect : nullptr, 0.5f, 1.25f);
        EXPECT_EQ(camera->frameBuffer->width, c.width);
        EXPECT_EQ(camera->frameBuffer->height, c.height);
        EXPECT_EQ(camera->zBuffer->width, c.width);
        EXPECT_EQ(camera->zBuffer->height, c.height);
        EXPECT_FLOAT_EQ(camera->viewWindow.x, c.windowX);
        EXPECT_FLOAT_EQ(camera->viewWindow.y, c.windowY);
        EXPECT_EQ(renderWidth, c.width);
        EXPECT_EQ(renderHeight, c.height);
    }
    SizeCameraToScreen(nullptr, rect, 0.5f, 1.0f);

    SgFrame* frame = SgFrameCreate();
    SgCameraSetFrame(camera, frame);
    // The camera holds a frame and two buffers here; a raster count of 0 afterwards shows that
    // both buffers went with it.
    EXPECT_EQ(DestroyCamera(camera), 1);
    EXPECT_EQ(device->liveRasters, 0);
    EXPECT_EQ(DestroyCamera(nullptr), 0);
    sgEngine->device.system = realSystem;
}

} // namespace
