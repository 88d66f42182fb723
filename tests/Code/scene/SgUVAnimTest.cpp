/*
 * Reads UV animation dictionaries and material extensions from chunks built in memory, then checks
 * the animations, interpolators and matrices that come of them. A material extension holds
 * animation names, and the current dictionary turns them into animations, so a dictionary has to
 * be current before the material is read. In a material, adding time moves the interpolators, and
 * the update after it writes the matrices. Dictionary and materials share the animations by
 * reference count, which lets the dictionary be destroyed first. The last two tests call the
 * functions of a scheme directly on frames made by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Code/scene/SgAnim.h"
#include "Code/scene/SgMaterial.h"
#include "Code/scene/SgMatrix.h"
#include "Code/scene/SgMemory.h"
#include "Code/scene/SgPlugin.h"
#include "Code/scene/SgUVAnim.h"
#include "tests/Code/scene/SceneFixture.h"
#include "testkit/AnimWriter.h"
#include "testkit/SceneDevice.h"

namespace {

using testkit::UVKeyFrameRecord;

// Indexed by node, giving the UV channel it drives: node 0 drives channel 0, the other entries are
// -1 for none.
constexpr std::array<int32_t, 8> kNode0ToFirst = {0, -1, -1, -1, -1, -1, -1, -1};

class SgUVAnimTest : public SceneTest {
protected:
    void RegisterPlugins() override
    {
        testkit::AttachSceneObjectModules();
        ASSERT_EQ(SgAnimToolkitPluginAttach(), 1);
        ASSERT_EQ(SgUVAnimPluginAttach(), 1);
    }

    // "scroll": one node into UV matrix 1, scale 2 and offset 0.25 at time 0, scale 4 and offset 0.75 at time 1.
    static std::vector<uint8_t> ScrollChunk()
    {
        // The last number of a key is the index of the key it follows, so key 1 follows key 0.
        return testkit::UVAnimationChunk("scroll", SG_UVANIM_LINEAR_TYPE, kNode0ToFirst,
                                         {{0, {2, 0, 0, 2, 0.25f, 0}, 1}, {1, {4, 0, 0, 4, 0.75f, 0}, 0}}, 1.0f);
    }
    // "spin": two nodes, into UV matrix 2 and nowhere.
    static std::vector<uint8_t> SpinChunk()
    {
        // Keys 2 and 3 follow keys 0 and 1, which makes two nodes with keys at times 0 and 2.
        // Channel 1 is the second matrix; channel 5 is beyond the two a material has.
        return testkit::UVAnimationChunk("spin", SG_UVANIM_PARAM_TYPE, {1, 5, 0, 0, 0, 0, 0, 0},
                                         {{0, {0, 1, 1, 0, 0, 0}, 1},
                                          {0, {0, 1, 1, 0, 0, 0}, 1},
                                          {2, {1, 1, 1, 0, 0, 0}, 0},
                                          {2, {0, 1, 1, 0, 0, 0}, 1}},
                                         2.0f);
    }

    SgDict* ReadDict(const std::vector<uint8_t>& chunk)
    {
        ReadStream in(chunk);
        uint32_t length = 0, version = 0;
        if (!SgStreamFindChunk(in, SG_CHUNK_UVANIM_DICT, &length, &version))
            return nullptr;
        return SgDictSchemaStreamReadDict(SgUVAnimGetDictSchema(), in);
    }

    static bool ReadMaterialExtension(SgMaterial* material, const std::vector<uint8_t>& extension)
    {
        ReadStream in(extension);
        return SgRegistryReadExtension(&sgMaterialRegistry, in, material) != nullptr;
    }

    static std::vector<uint8_t> WriteMaterialExtension(const SgMaterial* material)
    {
        SgMemoryArg arg = {nullptr, 0};
        SgStream* out = SgStreamOpen(SG_STREAM_MEMORY, SG_STREAM_WRITE, &arg);
        EXPECT_NE(SgRegistryWriteExtension(&sgMaterialRegistry, out, material), nullptr);
        SgMemoryArg written = {};
        SgStreamClose(out, &written);
        std::vector<uint8_t> bytes(written.start, written.start + written.length);
        SgFree(written.start);
        return bytes;
    }
};

TEST_F(SgUVAnimTest, DictionaryReadsNamedEntries)
{
    SgDict* dict = ReadDict(testkit::UVAnimDictionaryChunk({ScrollChunk(), SpinChunk()}));
    ASSERT_NE(dict, nullptr);
    EXPECT_EQ(SgArrayGetCount(dict->entries), 2u);
    auto* spin = static_cast<SgAnimAnimation*>(SgDictFindNamedEntry(dict, "spin"));
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->scheme->typeId, SG_UVANIM_PARAM_TYPE);
    EXPECT_EQ(SgAnimAnimationGetNumNodes(spin), 2);
    EXPECT_EQ(SgUVAnimGetCustomData(spin)->nodeToUVChannel[1], 5);
    EXPECT_EQ(SgDictFindNamedEntry(dict, "Spin"), nullptr) << "names compare case-sensitively";
    SgDictSchemaSetCurrentDict(SgUVAnimGetDictSchema(), dict);
    SgDictDestroy(dict);
    EXPECT_EQ(SgDictSchemaGetCurrentDict(SgUVAnimGetDictSchema()), nullptr);
}

TEST_F(SgUVAnimTest, ABadDictionaryLeavesNothingBehind)
{
    // The second key claims to follow key 2, but the two keys have only the indices 0 and 1.
    std::vector<uint8_t> badLink = testkit::UVAnimationChunk("bad", SG_UVANIM_LINEAR_TYPE, kNode0ToFirst,
                                                             {{0, {1, 0, 0, 1, 0, 0}, 1}, {1, {1, 0, 0, 1, 0, 0}, 2}},
                                                             1.0f);
    // The variable does not hide the std namespace, because a name in front of :: is looked up
    // among namespaces and types and not variables.
    testkit::ChunkWriter std;
    testkit::AnimationChunk(std, 1, 0, 0, 1.0f, {});
    // Each list starts with a good entry, so the reader has already made one animation when it
    // meets the entry it refuses, and must release it.
    const std::vector<std::vector<uint8_t>> cases[] = {
        {ScrollChunk(), badLink},
        {ScrollChunk(), std.Take()},
    };
    for (const auto& entries : cases)
        EXPECT_EQ(ReadDict(testkit::UVAnimDictionaryChunk(entries)), nullptr);
    // A count that promises more entries than follow.
    std::vector<uint8_t> shortDict = testkit::UVAnimDictionaryChunk({ScrollChunk()});
    // Byte 24, after two 12-byte headers, is the low byte of the entry count, raised here from 1
    // to 2.
    shortDict[24] = 2;
    EXPECT_EQ(ReadDict(shortDict), nullptr);
    EXPECT_EQ(SgArrayGetCount(SgUVAnimGetDictSchema()->dicts), 0u);
    TakeError();
}

TEST_F(SgUVAnimTest, MaterialSlotsResolveNamesThroughTheCurrentDictionary)
{
    SgDict* dict = ReadDict(testkit::UVAnimDictionaryChunk({ScrollChunk(), SpinChunk()}));
    ASSERT_NE(dict, nullptr);
    SgDictSchemaSetCurrentDict(SgUVAnimGetDictSchema(), dict);
    auto* scroll = static_cast<SgAnimAnimation*>(SgDictFindNamedEntry(dict, "scroll"));

    SgMaterial* material = SgMaterialCreate();
    // 0x9 has bits 0 and 3 set, and the names go to the set bits in order: "scroll" to slot 0 and
    // "missing" to slot 3.
    const std::vector<uint8_t> extension = testkit::UVAnimMaterialExtension(0x9, {"scroll", "missing"});
    ASSERT_TRUE(ReadMaterialExtension(material, extension));
    SgUVAnimMaterialData* data = SgMaterialUVAnimGetData(material);
    EXPECT_TRUE(SgMaterialUVAnimExists(material));
    ASSERT_NE(data->interp[0], nullptr);
    ASSERT_NE(data->interp[3], nullptr);
    EXPECT_EQ(data->interp[0]->currentAnim, scroll);
    EXPECT_EQ(SgUVAnimGetCustomData(scroll)->refCount, 2);
    // An unknown name does not fail the read: the slot gets an animation that carries the name, so
    // writing the material gives the same bytes back.
    EXPECT_STREQ(SgUVAnimGetCustomData(data->interp[3]->currentAnim)->name, "missing");
    EXPECT_NE(data->uv[0], nullptr);
    EXPECT_EQ(data->uv[1], nullptr);
    EXPECT_FALSE(SgAnimGetKeyFramePairTracking());

    // The dictionary goes; the material's reference keeps the animation alive.
    SgDictDestroy(dict);
    EXPECT_EQ(SgUVAnimGetCustomData(scroll)->refCount, 1);

    SgMaterialUVAnimApplyUpdate(material);
    EXPECT_FLOAT_EQ(data->uv[0]->right.x, 2.0f);
    EXPECT_FLOAT_EQ(data->uv[0]->up.y, 2.0f);
    EXPECT_FLOAT_EQ(data->uv[0]->pos.x, 0.25f);
    // Without pair tracking, time moves but the values stay those of time 0.
    SgMaterialUVAnimAddTime(material, 0.5f);
    SgMaterialUVAnimApplyUpdate(material);
    EXPECT_FLOAT_EQ(data->interp[0]->currentTime, 0.5f);
    // Halfway between the keys the scale would be 3, from 2 and 4.
    EXPECT_FLOAT_EQ(data->uv[0]->right.x, 2.0f);

    EXPECT_EQ(SgRegistryGetExtensionSize(&sgMaterialRegistry, material), 80 + 12);
    EXPECT_EQ(WriteMaterialExtension(material), extension);
    SgMaterialDestroy(material);
}

TEST_F(SgUVAnimTest, AMissingNamePlaysAStillIdentity)
{
    SgMaterial* material = SgMaterialCreate();
    ASSERT_TRUE(ReadMaterialExtension(material, testkit::UVAnimMaterialExtension(0x1, {"nowhere"})));
    SgUVAnimMaterialData* data = SgMaterialUVAnimGetData(material);
    SgMaterialUVAnimAddTime(material, 0.3f);
    SgMaterialUVAnimApplyUpdate(material);
    ASSERT_NE(data->uv[0], nullptr);
    const SgMatrix& m = *data->uv[0];
    EXPECT_EQ(m.right.x, 1.0f);
    EXPECT_EQ(m.right.y, 0.0f);
    EXPECT_EQ(m.up.y, 1.0f);
    EXPECT_EQ(m.pos.x, 0.0f);
    SgMaterialDestroy(material);
}

TEST_F(SgUVAnimTest, MaterialWithoutSlotsWritesNoExtension)
{
    SgMaterial* material = SgMaterialCreate();
    EXPECT_FALSE(SgMaterialUVAnimExists(material));
    EXPECT_EQ(SgRegistryGetExtensionSize(&sgMaterialRegistry, material), 0);
    // A mask of 0 is a valid extension: it reads with success and creates no slots.
    ASSERT_TRUE(ReadMaterialExtension(material, testkit::UVAnimMaterialExtension(0, {})));
    EXPECT_FALSE(SgMaterialUVAnimExists(material));
    // Bits past the eighth slot name nothing.
    ASSERT_TRUE(ReadMaterialExtension(material, testkit::UVAnimMaterialExtension(0x100, {"x"})));
    EXPECT_FALSE(SgMaterialUVAnimExists(material));
    SgMaterialDestroy(material);
}

TEST_F(SgUVAnimTest, ACopiedMaterialOwnsItsInterpolators)
{
    SgDict* dict = ReadDict(testkit::UVAnimDictionaryChunk({SpinChunk()}));
    SgDictSchemaSetCurrentDict(SgUVAnimGetDictSchema(), dict);
    SgMaterial* a = SgMaterialCreate();
    ASSERT_TRUE(ReadMaterialExtension(a, testkit::UVAnimMaterialExtension(0x2, {"spin"})));
    SgDictDestroy(dict);
    SgMaterialUVAnimAddTime(a, 0.25f);

    SgMaterial* b = SgMaterialCreate();
    ASSERT_NE(SgRegistryCopy(&sgMaterialRegistry, b, a), nullptr);
    SgUVAnimMaterialData* da = SgMaterialUVAnimGetData(a);
    SgUVAnimMaterialData* db = SgMaterialUVAnimGetData(b);
    ASSERT_NE(db->interp[1], nullptr);
    EXPECT_NE(db->interp[1], da->interp[1]);
    // An interpolator is its own parent, so a plain copy of the bytes would still point at the one
    // of a, which is destroyed below.
    EXPECT_EQ(db->interp[1]->parentAnimation, db->interp[1]);
    EXPECT_EQ(db->interp[1]->currentTime, 0.25f);
    EXPECT_EQ(db->interp[1]->currentAnim, da->interp[1]->currentAnim);
    // The dictionary has already let go, so the 2 references are one for each material.
    EXPECT_EQ(SgUVAnimGetCustomData(da->interp[1]->currentAnim)->refCount, 2);
    ASSERT_NE(db->uv[1], nullptr);
    EXPECT_NE(db->uv[1], da->uv[1]);
    SgMaterialDestroy(a);
    SgMaterialUVAnimApplyUpdate(b);
    SgMaterialDestroy(b);
}

TEST_F(SgUVAnimTest, ParameterSchemeRotatesAboutTheTextureCentre)
{
    const SgAnimScheme* scheme = SgAnimGetScheme(SG_UVANIM_PARAM_TYPE);
    ASSERT_NE(scheme, nullptr);
    SgUVAnimInterpFrame frame = {nullptr, nullptr, {1.5707964f, 1, 1, 0, 0.1f, 0}};
    SgMatrix m;
    SgMatrixSetIdentity(&m);
    scheme->apply(&m, &frame);
    const SgV3d centre = {0.5f, 0.5f, 0}, edge = {1.0f, 0.5f, 0};
    SgV3d c, e;
    SgVectorTransformPoint(&c, &centre, &m);
    SgVectorTransformPoint(&e, &edge, &m);
    // The offset is applied before the turn, so it turns with the texture.
    EXPECT_NEAR(c.x, 0.5f, 1e-5f);
    // The offset moves the centre to (0.6, 0.5), 0.1 away from the pivot in u; the quarter turn
    // about (0.5, 0.5) takes that 0.1 into v, giving (0.5, 0.6).
    EXPECT_NEAR(c.y, 0.6f, 1e-5f);
    EXPECT_NEAR(e.x - c.x, 0.0f, 1e-5f) << "a quarter turn";
    EXPECT_NEAR(std::fabs(e.y - c.y), 0.5f, 1e-5f);

    // Angles take the shorter way round.
    SgUVAnimKeyFrame k1 = {nullptr, 0, {3.0f, 1, 1, 0, 0, 0}};
    SgUVAnimKeyFrame k2 = {&k1, 1, {-3.0f, 3, 1, 0, 0, 0}};
    SgUVAnimInterpFrame out;
    scheme->interpolate(&out, &k1, &k2, 0.5f, nullptr);
    // From 3 to -3 the plain mean would be 0. The short way takes -3 as -3 + 2 pi = 3.283, and the
    // mean with 3 is pi.
    EXPECT_NEAR(out.uv[0], 3.14159265f, 1e-5f);
    EXPECT_FLOAT_EQ(out.uv[1], 2.0f);
}

TEST_F(SgUVAnimTest, LinearSchemeAddAndReciprocal)
{
    const SgAnimScheme* scheme = SgAnimGetScheme(SG_UVANIM_LINEAR_TYPE);
    SgUVAnimInterpFrame a = {nullptr, nullptr, {1, 2, 3, 4, 1, 1}};
    SgUVAnimInterpFrame d = {nullptr, nullptr, {0, 1, 1, 0, 0.5f, 0.5f}};
    SgUVAnimInterpFrame sum;
    scheme->add(&sum, &a, &d);
    // The first four numbers are the 2 x 2 product of a and d, row by row: (1, 2) times d gives
    // (1*0 + 2*1, 1*1 + 2*0) = (2, 1). The offsets come to 1 + 0.5.
    const float expected[6] = {2, 1, 4, 3, 1.5f, 1.5f};
    for (int i = 0; i < 6; i++)
        EXPECT_FLOAT_EQ(sum.uv[i], expected[i]) << i;

    SgUVAnimKeyFrame start = {nullptr, 0, {2, 0, 0, 4, 1, 1}};
    SgUVAnimKeyFrame k = {nullptr, 1, {2, 2, 4, 4, 3, 3}};
    scheme->mulRecip(&k, &start);
    // The inverse of start is applied on the left: row (2, 2) by 1/2 and row (4, 4) by 1/4 give
    // ones. The offset is the difference, 3 - 1 = 2.
    const float reduced[6] = {1, 1, 1, 1, 2, 2};
    for (int i = 0; i < 6; i++)
        EXPECT_FLOAT_EQ(k.uv[i], reduced[i]) << i;
    // The determinant is 1*1 - 1*1 = 0, so there is no inverse, and k keeps the ones of the call
    // before.
    SgUVAnimKeyFrame singular = {nullptr, 0, {1, 1, 1, 1, 0, 0}};
    scheme->mulRecip(&k, &singular);
    EXPECT_FLOAT_EQ(k.uv[0], 1.0f) << "a singular start leaves the 2 x 2 part alone";
}

} // namespace
