/*
 * Checks the data that plug-ins attach to atomics, clumps, frames, geometries and materials: its
 * defaults, how it follows a copy, and how it goes in and out of extension chunks. The stream
 * tests build bytes with OnePlugin, feed them to an object through ReadExtension, look at the
 * result through the accessors and compare what WriteExtension gives back. The fixture attaches
 * the plug-ins through the RegisterPlugins hook and adds the reflection pools once the base set-up
 * is done. The last two tests leave streams aside and check clump-wide flags and alpha, then
 * visibility against a camera looking down +z.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Code/camera/GameCamera.h"
#include "Code/render/GamePlugins.h"
#include "Code/render/RenderServices.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/streaming/CollisionShape.h"
#include "testkit/SceneDevice.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgGeometry.h"
#include "Code/scene/SgMaterial.h"
#include "Code/scene/SgMemory.h"
#include "Code/scene/SgWorld.h"
#include "testkit/ChunkWriter.h"
#include "tests/Code/scene/SceneFixture.h"

namespace {

using testkit::ChunkWriter;
using testkit::kChunkExtension;

class GamePluginsTest : public SceneTest {
protected:
    // A failed ASSERT leaves this function alone and not the code that called it, so set-up goes
    // on with the remaining plug-ins unattached.
    void RegisterPlugins() override
    {
        ASSERT_EQ(SgWorldPluginAttach(), 1);
        ASSERT_EQ(AttachFrameNodeNamePlugin(), 1);
        ASSERT_EQ(AttachGamePlugins(), 1);
        ASSERT_EQ(AttachRenderPlugins(), 1);
        ASSERT_EQ(AttachPipelineIdPlugin(), 1);
    }
    void SetUp() override
    {
        SceneTest::SetUp();
        ASSERT_TRUE(CreateReflectionPools());
    }
    // Reverse order of SetUp: the pools stay in place while the base fixture shuts down, so a
    // material destroyed there can still give its entry back.
    void TearDown() override
    {
        SceneTest::TearDown();
        DestroyReflectionPools();
    }

    // The extension chunk of an object as its registry writes it.
    static std::vector<uint8_t> WriteExtension(const SgPluginRegistry* registry, const void* object)
    {
        // No buffer is passed in: the stream makes its own, and SgStreamClose hands it over
        // through result. From then on it belongs to the caller, so the bytes are copied into the
        // vector before SgFree releases them.
        SgStream* out = SgStreamOpen(SG_STREAM_MEMORY, SG_STREAM_WRITE, nullptr);
        EXPECT_NE(SgRegistryWriteExtension(registry, out, object), nullptr);
        SgMemoryArg result = {};
        SgStreamClose(out, &result);
        std::vector<uint8_t> bytes(result.start, result.start + result.length);
        SgFree(result.start);
        return bytes;
    }
    static bool ReadExtension(const SgPluginRegistry* registry, void* object, const std::vector<uint8_t>& bytes)
    {
        // The position is compared after a successful read alone, since a failed one may stop
        // anywhere inside the chunk.
        ReadStream in(bytes);
        const bool ok = SgRegistryReadExtension(registry, in, object) != nullptr;
        // The whole extension is consumed on success.
        if (ok) {
            EXPECT_EQ(in.Position(), bytes.size());
        }
        return ok;
    }
    // One extension chunk holding one plug-in chunk.
    static std::vector<uint8_t> OnePlugin(uint32_t id, const std::vector<uint8_t>& payload)
    {
        // An empty payload still gives a plug-in chunk with its header. That differs from an
        // extension with nothing inside, which the tests build directly with Begin and End.
        ChunkWriter w;
        w.Begin(kChunkExtension).Chunk(id, payload).End();
        return w.Take();
    }
    // Payload in the layout of the reflection plug-in: five floats, a zero word and an eight-byte
    // slot, so 5 x 4 + 4 + 8 = 32 bytes.
    static std::vector<uint8_t> Floats(std::initializer_list<float> values, uint64_t slot)
    {
        testkit::ByteWriter b;
        for (float v : values)
            b.F32(v);
        b.U32(0);
        b.Bytes(&slot, 8);
        return b.Data();
    }
};

TEST_F(GamePluginsTest, DefaultsOfNewObjects)
{
    SgAtomic* atomic = SgAtomicCreate();
    SgClump* clump = SgClumpCreate();
    SgFrame* frame = SgFrameCreate();
    EXPECT_EQ(GetAtomicModelId(atomic), -1);
    EXPECT_EQ(GetAtomicModelDef(atomic), nullptr);
    EXPECT_EQ(GetAtomicFlags(atomic), 0);
    EXPECT_EQ(GetAtomicPipelineId(atomic), 0);
    EXPECT_EQ(GetAtomicReflection(atomic), nullptr);
    EXPECT_EQ(GetClumpAlpha(clump), 255);
    EXPECT_TRUE(IsClumpVisible(clump));
    EXPECT_EQ(GetFrameNodeId(frame), 0);
    EXPECT_STREQ(GetFrameNodeName(frame), "");

    SetAtomicFlags(atomic, 0x0003);
    // Clearing takes away the named bits and leaves the rest: 0x0003 without 0x0001 is 0x0002.
    ClearAtomicFlags(atomic, 0x0001);
    EXPECT_EQ(GetAtomicFlags(atomic), 0x0002);
    SetAtomicModelId(atomic, 1234);
    // The clone has to carry the plug-in data along with the atomic, so both the model id and the
    // flags are looked up on the copy.
    SgAtomic* copy = SgAtomicClone(atomic);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(GetAtomicModelId(copy), 1234);
    EXPECT_EQ(GetAtomicFlags(copy), 0x0002);

    SgAtomicDestroy(copy);
    SgAtomicDestroy(atomic);
    SgClumpDestroy(clump);
    SgFrameDestroy(frame);
}

TEST_F(GamePluginsTest, FrameNamesRoundTripAndLongNamesAreCut)
{
    // The stored name is the bare characters, with no terminating zero in the payload. The longest
    // case has 33 characters, of which the first 23 are kept.
    struct Case {
        std::string stored;
        std::string expected;
    } cases[] = {
        {"wheel_lf_dummy", "wheel_lf_dummy"},
        {"", ""},
        {"a_name_of_exactly_23_ch", "a_name_of_exactly_23_ch"},
        {"a_much_longer_node_name_than_fits", "a_much_longer_node_name"},
    };
    for (const Case& c : cases) {
        SgFrame* frame = SgFrameCreate();
        // For the empty name the input holds a chunk with the id 0x1234 in place of a name chunk.
        // The read must still succeed, consume that chunk and leave the name empty.
        const std::vector<uint8_t> in =
            c.stored.empty() ? OnePlugin(0x1234, {}) : OnePlugin(GAME_PLUGIN_NODE_NAME, {c.stored.begin(), c.stored.end()});
        ASSERT_TRUE(ReadExtension(&sgFrameRegistry, frame, in)) << c.stored;
        EXPECT_EQ(GetFrameNodeName(frame), c.expected);
        // Written back: the kept name, or no chunk at all for an empty one.
        const std::vector<uint8_t> expected =
            c.expected.empty() ? ChunkWriter().Begin(kChunkExtension).End().Take()
                               : OnePlugin(GAME_PLUGIN_NODE_NAME, {c.expected.begin(), c.expected.end()});
        // The cut name is what goes out, so a name of 33 characters read in comes back as a
        // payload of 23 bytes.
        EXPECT_EQ(WriteExtension(&sgFrameRegistry, frame), expected) << c.stored;
        SgFrameDestroy(frame);
    }
}

TEST_F(GamePluginsTest, PipelineIdWrittenOnlyWhenSet)
{
    SgAtomic* atomic = SgAtomicCreate();
    // A new atomic has the id 0, which counts as not set: the extension comes out with no chunk
    // inside.
    EXPECT_EQ(WriteExtension(&sgAtomicRegistry, atomic), ChunkWriter().Begin(kChunkExtension).End().Take());
    // The id is stored with its lowest byte first, so 9A 00 F2 53 reads as 0x53F2009A.
    const std::vector<uint8_t> in = OnePlugin(GAME_PLUGIN_PIPELINE_ID, {0x9A, 0x00, 0xF2, 0x53});
    ASSERT_TRUE(ReadExtension(&sgAtomicRegistry, atomic, in));
    EXPECT_EQ(GetAtomicPipelineId(atomic), 0x53F2009A);
    EXPECT_EQ(WriteExtension(&sgAtomicRegistry, atomic), in);
    // A payload shorter than the id fails.
    SgAtomic* other = SgAtomicCreate();
    EXPECT_FALSE(ReadExtension(&sgAtomicRegistry, other, OnePlugin(GAME_PLUGIN_PIPELINE_ID, {0x9A, 0x00})));
    SgAtomicDestroy(other);
    SgAtomicDestroy(atomic);
}

TEST_F(GamePluginsTest, NightColoursRoundTripAndShortPayloadsFail)
{
    // Two vertices and no triangles: the colour arrays hold 2 x 4 = 8 bytes, the length used in
    // the copies and comparisons below.
    SgGeometry* geometry = SgGeometryCreate(2, 0, SG_GEOMETRY_PRELIT);
    ASSERT_NE(geometry, nullptr);
    const uint8_t prelit[8] = {10, 20, 30, 255, 40, 50, 60, 128};
    // Filled in before the read, because the day colours checked afterwards must match these
    // values.
    std::memcpy(geometry->preLitLum, prelit, 8);
    // A four-byte flag word of 1, lowest byte first, then four colour bytes for each vertex: 4 + 2
    // x 4 = 12 bytes.
    const std::vector<uint8_t> payload = {1, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(ReadExtension(&sgGeometryRegistry, geometry, OnePlugin(GAME_PLUGIN_NIGHT_COLOURS, payload)));
    const NightColourData* night = GetNightColours(geometry);
    ASSERT_NE(night->night, nullptr);
    EXPECT_EQ(geometry->flags & kGeometryNightColours, kGeometryNightColours);
    EXPECT_EQ(night->blend, 1.0f);
    EXPECT_EQ(std::memcmp(night->day, prelit, 8), 0);
    EXPECT_EQ(night->night[7], 8);
    EXPECT_EQ(WriteExtension(&sgGeometryRegistry, geometry), OnePlugin(GAME_PLUGIN_NIGHT_COLOURS, payload));

    struct Case {
        std::vector<uint8_t> payload;
        bool ok;
        bool hasNight;
    } cases[] = {
        {{1, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7}, false, false}, // one byte short of two vertices
        {{1, 0}, false, false},
        {{0, 0, 0, 0, 9, 9}, true, false}, // zero flag: the rest is skipped
    };
    // A fresh geometry for each case, so night colours left by one read cannot show up in the
    // next. None of the three may end up with night colours, whether the read fails or succeeds
    // with a zero flag.
    for (const Case& c : cases) {
        SgGeometry* g = SgGeometryCreate(2, 0, SG_GEOMETRY_PRELIT);
        EXPECT_EQ(ReadExtension(&sgGeometryRegistry, g, OnePlugin(GAME_PLUGIN_NIGHT_COLOURS, c.payload)), c.ok);
        EXPECT_EQ(GetNightColours(g)->night != nullptr, c.hasNight);
        SgGeometryDestroy(g);
    }
    SgGeometryDestroy(geometry);
}

TEST_F(GamePluginsTest, ReflectionParametersShareTheDefaultOrTakeAnEntry)
{
    // These values match the defaults and the slot is empty, so the material points at the shared
    // default block and takes no entry from the pool.
    SgMaterial* plain = SgMaterialCreate();
    ASSERT_TRUE(ReadExtension(&sgMaterialRegistry, plain,
                              OnePlugin(GAME_PLUGIN_REFLECTION, Floats({1, 1, 1, 1, 1.0f}, 0))));
    EXPECT_EQ(GetMaterialReflection(plain)->params, &gDefaultReflectionParams);

    // A shininess with an integer part keeps its fraction; a texture slot only says a texture is to come.
    SgMaterial* shiny = SgMaterialCreate();
    ASSERT_TRUE(ReadExtension(&sgMaterialRegistry, shiny,
                              OnePlugin(GAME_PLUGIN_REFLECTION, Floats({0.5f, 2, 1, -1, 1.25f}, 0x12345678u))));
    const ReflectionParams* p = GetMaterialReflection(shiny)->params;
    ASSERT_NE(p, &gDefaultReflectionParams);
    // Scales are kept as small integers in eighths: 0.5 x 8 = 4, 2 x 8 = 16 and -1 x 8 = -8.
    EXPECT_EQ(p->scaleX, 4);
    EXPECT_EQ(p->scaleY, 16);
    EXPECT_EQ(p->transScaleY, -8);
    // 1.25 keeps its fraction 0.25, and 0.25 x 255 = 63.75 is cut to 63.
    EXPECT_EQ(p->shininess, 63);
    EXPECT_EQ(p->texturePending, 1);
    EXPECT_EQ(p->texture, nullptr);
    // The extension header, then a chunk header with the 32-byte reflection payload, then another
    // chunk header with 28 bytes.
    EXPECT_EQ(WriteExtension(&sgMaterialRegistry, shiny).size(), 12u + 12 + 32 + 12 + 28);
    const std::vector<uint8_t> written = WriteExtension(&sgMaterialRegistry, shiny);
    // What is written comes from the packed values, not from the input: shininess returns as 63 /
    // 255, about 0.247, and the slot as kTextureToCome in place of the number read. The scales
    // survive exactly because eighths can hold them.
    const std::vector<uint8_t> expected = Floats({0.5f, 2, 1, -1, 63 / 255.0f}, kTextureToCome);
    // Bytes 24 to 56 are the reflection payload: two headers of 12 bytes come before it and it is
    // 32 bytes long.
    EXPECT_EQ(std::vector<uint8_t>(written.begin() + 24, written.begin() + 56), expected);

    // A copy takes its own entry; destroying both gives the entries back.
    SgMaterial* copy = SgMaterialCreate();
    // SgMaterialCreate has already constructed the plug-in data, so it is destructed before the
    // copy fills it again.
    SgRegistryDestruct(&sgMaterialRegistry, copy);
    SgRegistryCopy(&sgMaterialRegistry, copy, shiny);
    EXPECT_NE(GetMaterialReflection(copy)->params, p);
    EXPECT_EQ(GetMaterialReflection(copy)->params->shininess, 63);
    SgMaterialDestroy(copy);
    SgMaterialDestroy(shiny);
    SgMaterialDestroy(plain);
}

TEST_F(GamePluginsTest, SpecularWithoutTextureAttachesNothing)
{
    SgMaterial* material = SgMaterialCreate();
    // Four bytes for a float and 24 for the texture name. This name is exactly 24 characters long,
    // so it fills its field and leaves no terminating zero.
    std::vector<uint8_t> payload(28, 0);
    const float value = 0.5f;
    std::memcpy(payload.data(), &value, 4);
    std::memcpy(payload.data() + 4, "no_such_texture_anywhere", 24);
    // A texture that cannot be found is no read error: the chunk is accepted and the material
    // simply stays without specular data. A payload of three bytes, tried below, is an error.
    ASSERT_TRUE(ReadExtension(&sgMaterialRegistry, material, OnePlugin(GAME_PLUGIN_SPECULAR, payload)));
    EXPECT_EQ(GetMaterialSpecular(material), nullptr);
    EXPECT_FALSE(ReadExtension(&sgMaterialRegistry, material, OnePlugin(GAME_PLUGIN_SPECULAR, {1, 2, 3})));
    SgMaterialDestroy(material);
}

TEST_F(GamePluginsTest, ClumpWideFlagsAndAlpha)
{
    SgClump* clump = SgClumpCreate();
    SgAtomic* a = SgAtomicCreate();
    SgAtomic* b = SgAtomicCreate();
    SgFrame* root = SgFrameCreate();
    SgClumpSetFrame(clump, root);
    SgAtomicSetFrame(a, root);
    SgAtomicSetFrame(b, root);
    SgClumpAddAtomic(clump, a);
    SgClumpAddAtomic(clump, b);
    // Both calls reach every atomic of the clump: 0x4001 is set on a and b, then 0x0001 is taken
    // away, which leaves 0x4000 on each.
    SetClumpAtomicFlags(clump, 0x4001);
    ClearClumpAtomicFlags(clump, 0x0001);
    EXPECT_EQ(GetAtomicFlags(a), 0x4000);
    EXPECT_EQ(GetAtomicFlags(b), 0x4000);
    SetClumpAlpha(clump, 77);
    EXPECT_EQ(GetClumpAlpha(clump), 77);
    CVehicleModelDef def;
    SetClumpModelDef(clump, &def);
    EXPECT_EQ(GetClumpModelDef(clump), &def);
    // def is a local, so the clump lets go of it before it is destroyed.
    SetClumpModelDef(clump, nullptr);
    SgClumpDestroy(clump);
}

TEST_F(GamePluginsTest, VehicleClumpsAreVisibleInTheFrustumAndNearEnough)
{
    testkit::SceneDevice device;
    SgCamera* camera = SgCameraCreate();
    SgFrame* cameraFrame = SgFrameCreate();
    SgCameraSetFrame(camera, cameraFrame);
    SgCamera* savedCamera = sgEngine->currentCamera;
    sgEngine->currentCamera = camera;   // looking down +z, far plane at 10

    SgClump* clump = SgClumpCreate();
    SgFrame* root = SgFrameCreate();
    SgClumpSetFrame(clump, root);
    CCollisionShape shape;
    // The unit sphere stands for the vehicle in the frustum test: at z = 5 it spans 4 to 6, inside
    // the far plane, at z = 50 it is wholly beyond it, and at z = -5 it is behind the camera.
    shape.sphere.Set(CVec3(0, 0, 0), 1.0f);
    CVehicleModelDef def;
    def.colShape = &shape;
    // Moves the clump along the view axis. The dirty frames are synced at once so that the next
    // visibility query works with the new position.
    auto place = [&](float z) {
        SgMatrix m;
        SgMatrixSetIdentity(&m);
        m.pos = {0, 0, z};
        SgFrameTransform(root, &m, 0);
        SgFrameSyncDirty();
    };

    // A clump without a model definition is always visible.
    place(50);
    EXPECT_TRUE(IsClumpVisible(clump));

    // Trains and float planes: the frustum test alone.
    def.vehicleType = 6;
    // The definition is set again whenever its vehicle type changes, so the checks hold whether
    // the visibility rule is chosen here or at each query.
    SetClumpModelDef(clump, &def);
    place(5);
    EXPECT_TRUE(IsClumpVisible(clump));
    place(50);
    EXPECT_FALSE(IsClumpVisible(clump));
    place(-5);
    EXPECT_FALSE(IsClumpVisible(clump));

    // Other vehicles also drop beyond 2 (150 m2)^2: with m2 = 0.01 that is about 2.1 units.
    def.vehicleType = 0;
    SetClumpModelDef(clump, &def);
    // lodScale is shared by the whole program, so its value is kept and put back after the
    // distance checks.
    const float savedMultiplier = CGameCamera::lodScale;
    place(5);
    EXPECT_TRUE(IsClumpVisible(clump));
    // The limit becomes 2 x (150 x 0.01)^2 = 4.5. At 5 units the squared distance 25 is over it,
    // and at 2 units the squared distance 4 is under it.
    CGameCamera::lodScale = 0.01f;
    EXPECT_FALSE(IsClumpVisible(clump));
    // The frustum test still accepts the clump here, so the distance alone made IsClumpVisible
    // refuse it.
    EXPECT_TRUE(VehicleClumpVisible(clump));
    place(2);
    EXPECT_TRUE(IsClumpVisible(clump));
    CGameCamera::lodScale = savedMultiplier;

    // Outside a camera update the camera last made current decides; without one every clump is visible.
    sgEngine->currentCamera = nullptr;
    def.vehicleType = 6;
    SetClumpModelDef(clump, &def);
    place(50);
    EXPECT_TRUE(IsClumpVisible(clump));
    SetCurrentCamera(camera);
    EXPECT_FALSE(IsClumpVisible(clump));
    place(5);
    EXPECT_TRUE(IsClumpVisible(clump));
    // Cleared before the camera is destroyed below, so the fallback does not keep a pointer to it.
    SetCurrentCamera(nullptr);

    // shape lives on the stack and is not the definition's to keep, so the pointer is dropped
    // before def and shape go out of scope.
    def.colShape = nullptr;
    SetClumpModelDef(clump, nullptr);
    SgClumpDestroy(clump);
    sgEngine->currentCamera = savedCamera;
    SgCameraDestroy(camera);
    SgFrameDestroy(cameraFrame);
}

} // namespace
