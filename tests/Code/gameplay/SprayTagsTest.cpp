/*
 * Checks the list of spray tags in two stages: first the counting, messages and area functions
 * with plain buildings, then the drawing with real atomics. SprayTagWorld gives the fixture's
 * model the tag kind, so a building placed afterwards enters CSprayTagRegistry by itself; the
 * tests then set alphas through the registry and read back counts, percentages and the garage
 * message. The registry, the HUD flag and the message are static, so they are put back around each
 * test. The render tests add a scene engine, which must start before the tags and stop after them,
 * and a pipeline that notes the material alpha during the draw.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Code/Core/FrameClock.h"
#include "Code/gameplay/GarageManager.h"
#include "Code/gameplay/SprayTagRegistry.h"
#include "Code/hud/HudDisplay.h"
#include "Code/render/GamePlugins.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgGeometry.h"
#include "Code/scene/SgMaterial.h"
#include "Code/scene/SgPipeline.h"
#include "Code/scene/SgWorld.h"
#include "tests/Code/Core/WorldTestEntities.h"
#include "tests/Code/scene/SceneFixture.h"

namespace {

// The kind is a number held in several bits, not a set of flags: 0x3800 contains all bits of
// 0x3000 and is still another kind, so the whole masked field has to be compared.
constexpr uint16_t kTagKind = 0x3000;

// Tag buildings of the fixture's model (made a tag kind) placed where the test asks; the list and the garage
// message empty.
class SprayTagWorld : public WorldFixtureBase {
public:
    // Owned here and deleted in TearDownTags; a building placed without Tag() has to be added by
    // the test.
    std::vector<CWorldEntity*> buildings;

    void SetUpTags()
    {
        SetUpWorld();
        // The old kind is masked out before the new one goes in, and this must happen before a
        // building is placed, because the model decides at that moment whether it is listed.
        model.flags = static_cast<uint16_t>((model.flags & ~CModelDef::FLAG_SPECIAL_KIND_MASK) | kTagKind);
        CSprayTagRegistry::Init();
        CHudDisplay::hudFlag = 1;
        ClearMessage();
    }
    void TearDownTags()
    {
        for (CWorldEntity* b : buildings) {
            // In the render tests this atomic belongs to that fixture, which destroys it itself,
            // so the building must not still hold it when it is deleted.
            b->m_renderObject = nullptr;
            delete b;
        }
        buildings.clear();
        CSprayTagRegistry::Init();
        model.flags = static_cast<uint16_t>(model.flags & ~CModelDef::FLAG_SPECIAL_KIND_MASK);
        CHudDisplay::hudFlag = 1;
        ClearMessage();
        TearDownWorld();
    }

    // A building of the tag model, listed as it takes its model.
    CWorldEntity* Tag(float x, float y)
    {
        // The count must grow by exactly one, so this helper cannot be used for a building that
        // the full list refuses.
        const int32_t before = CSprayTagRegistry::count;
        CWorldEntity* b = Place<TestBuilding>(x, y);
        buildings.push_back(b);
        EXPECT_EQ(CSprayTagRegistry::count, before + 1);
        return b;
    }

    static void ClearMessage()
    {
        // An empty key with both numbers at -1 is the state in which no message has been sent.
        std::memset(CGarageManager::messageKey, 0, sizeof(CGarageManager::messageKey));
        CGarageManager::messageNumber1 = CGarageManager::messageNumber2 = -1;
    }
    static std::string MessageKey() { return CGarageManager::messageKey; }
};

class SprayTagsTest : public ::testing::Test, public SprayTagWorld {
protected:
    void SetUp() override { SetUpTags(); }
    void TearDown() override { TearDownTags(); }
};

TEST_F(SprayTagsTest, OnlyTagModelBuildingsAreTags)
{
    CWorldEntity* building = Place<TestBuilding>(0.0f, 0.0f);
    buildings.push_back(building);
    TestDummy* dummy = Place<TestDummy>(0.0f, 0.0f);
    struct Case {
        uint16_t flags;
        bool tag;
    } cases[] = {
        {kTagKind, true},
        {kTagKind | CModelDef::FLAG_UPGRADE_PART, false},
        {0x3800, false},   // another special kind
        {0x0000, false},
    };
    for (const Case& c : cases) {
        // The building stays the same while its model's flags change, which shows that the model
        // is consulted at each call.
        model.flags = c.flags;
        EXPECT_EQ(CSprayTagRegistry::IsTagEntity(building), c.tag) << std::hex << c.flags;
    }
    // The tag kind is put back so that the dummy is refused for its entity type and not for its
    // model.
    model.flags = kTagKind;
    EXPECT_FALSE(CSprayTagRegistry::IsTagEntity(dummy));
    EXPECT_FALSE(CSprayTagRegistry::IsTagEntity(nullptr));
    delete dummy;
}

TEST_F(SprayTagsTest, SprayingPastTwoHundredAndTwentyEightCountsTheTagAndTellsThePlayer)
{
    CWorldEntity* a = Tag(0.0f, 0.0f);
    CWorldEntity* b = Tag(10.0f, 0.0f);
    CWorldEntity* c = Tag(20.0f, 0.0f);
    struct Step {
        CWorldEntity* tag;
        uint8_t alpha;
        int32_t sprayed;
        const char* message;   // "" none
        int32_t n1, n2;
    } steps[] = {
        {a, 228, 0, "", -1, -1},
        {a, 229, 1, "TAG_ONE", 1, 3},
        {a, 255, 1, "", -1, -1},          // sprayed already: nothing more
        {a, 200, 0, "", -1, -1},          // lowered: uncounted silently
        {a, 240, 1, "TAG_ONE", 1, 3},
        {b, 255, 2, "TAG_ONE", 2, 3},
        {c, 229, 3, "TAG_ALL", -1, -1},   // the last one
    };
    // A tag counts from alpha 229. Only a change across that limit moves the count, and only an
    // upward one sends a message: 229 to 255 does nothing, 255 to 200 lowers the count silently.
    // The two numbers are sprayed tags and all tags, and the last tag sends another key without
    // them.
    for (const Step& s : steps) {
        ClearMessage();
        CSprayTagRegistry::SetTagAlpha(s.tag, s.alpha);
        EXPECT_EQ(CSprayTagRegistry::GetTagAlpha(s.tag), s.alpha);
        EXPECT_EQ(CSprayTagRegistry::sprayedCount, s.sprayed) << int(s.alpha);
        EXPECT_EQ(MessageKey(), s.message) << int(s.alpha);
        EXPECT_EQ(CGarageManager::messageNumber1, s.n1) << int(s.alpha);
        EXPECT_EQ(CGarageManager::messageNumber2, s.n2) << int(s.alpha);
    }
    EXPECT_EQ(CSprayTagRegistry::PercentSprayed(), 100);

    // With the HUD off the count goes on without a message.
    CSprayTagRegistry::SetTagAlpha(c, 0);
    CHudDisplay::hudFlag = 0;
    ClearMessage();
    // The tag was lowered to 0 just before, so this is a real crossing from 2 to 3 and only the
    // HUD flag holds the message back.
    CSprayTagRegistry::SetTagAlpha(c, 229);
    EXPECT_EQ(CSprayTagRegistry::sprayedCount, 3);
    EXPECT_EQ(MessageKey(), "");

    // A new game unsprays every tag; a recount after a load counts from the list.
    CSprayTagRegistry::ResetTags();
    EXPECT_EQ(CSprayTagRegistry::sprayedCount, 0);
    EXPECT_EQ(CSprayTagRegistry::GetTagAlpha(b), 0);
    // Writing to the list directly leaves sprayedCount unchanged until the recount. Of 229 and 228
    // only the first counts, and 1 of 3 is cut to 33 percent.
    CSprayTagRegistry::tags[1].alpha = 229;
    CSprayTagRegistry::tags[2].alpha = 228;
    CSprayTagRegistry::RecountSprayed();
    EXPECT_EQ(CSprayTagRegistry::sprayedCount, 1);
    EXPECT_EQ(CSprayTagRegistry::PercentSprayed(), 33);
}

TEST_F(SprayTagsTest, AreasAreSetClearedAndMeasuredWithTheirBoundsIncluded)
{
    // With no tags there is nothing to divide by; the percentages are then 0 and the nearest tag
    // is null.
    EXPECT_EQ(CSprayTagRegistry::PercentSprayed(), 0);
    EXPECT_EQ(CSprayTagRegistry::PercentSprayedInArea(-100.0f, 100.0f, 100.0f, -100.0f), 0);
    EXPECT_EQ(CSprayTagRegistry::FindNearestTag(CVec3(0, 0, 0)), nullptr);

    CWorldEntity* west = Tag(-10.0f, 0.0f);
    CWorldEntity* middle = Tag(0.0f, 0.0f);
    CWorldEntity* east = Tag(10.0f, 0.0f);
    CWorldEntity* north = Tag(0.0f, 50.0f);

    // The rectangle is minimum x, maximum y, maximum x, minimum y; a tag on its edge is inside.
    CSprayTagRegistry::SetTagsInArea(-10.0f, 0.0f, 0.0f, -5.0f, 255);
    EXPECT_EQ(CSprayTagRegistry::GetTagAlpha(west), 255);
    EXPECT_EQ(CSprayTagRegistry::GetTagAlpha(middle), 255);
    EXPECT_EQ(CSprayTagRegistry::GetTagAlpha(east), 0);
    EXPECT_EQ(CSprayTagRegistry::sprayedCount, 2);
    EXPECT_EQ(MessageKey(), "");   // areas are set silently
    EXPECT_EQ(CSprayTagRegistry::PercentSprayed(), 50);
    // Three tags lie on this line and two are sprayed, so 66.7 is cut to 66; the northern one is
    // outside. An area without any tag, as in the last of these checks, gives 0.
    EXPECT_EQ(CSprayTagRegistry::PercentSprayedInArea(-10.0f, 0.0f, 10.0f, 0.0f), 66);
    EXPECT_EQ(CSprayTagRegistry::PercentSprayedInArea(5.0f, 100.0f, 100.0f, 0.0f), 0);
    EXPECT_EQ(CSprayTagRegistry::PercentSprayedInArea(200.0f, 300.0f, 300.0f, 200.0f), 0);

    CSprayTagRegistry::SetTagsInArea(-100.0f, 100.0f, 100.0f, -100.0f, 0);
    EXPECT_EQ(CSprayTagRegistry::sprayedCount, 0);
    EXPECT_EQ(CSprayTagRegistry::GetTagAlpha(west), 0);

    // Nearest in the plane: height does not count, and of two at the same distance the later one wins.
    north->SetPosition(CVec3(0.0f, 50.0f, -400.0f));
    EXPECT_EQ(CSprayTagRegistry::FindNearestTag(CVec3(0.0f, 45.0f, 0.0f)), north);
    // The point is 5 units from both west and middle. Middle was listed later and wins, so an
    // equal distance replaces the earlier find.
    EXPECT_EQ(CSprayTagRegistry::FindNearestTag(CVec3(-5.0f, 0.0f, 0.0f)), middle);
    EXPECT_EQ(CSprayTagRegistry::FindNearestTag(CVec3(100.0f, 0.0f, 0.0f)), east);
}

TEST_F(SprayTagsTest, TheListRefusesAHundredAndFiftyFirstTag)
{
    for (int32_t i = 0; i < CSprayTagRegistry::kMaxTags; ++i)
        Tag(static_cast<float>(i), 0.0f);
    CWorldEntity* extra = Place<TestBuilding>(500.0f, 0.0f);   // refused as it takes its model
    buildings.push_back(extra);
    EXPECT_EQ(CSprayTagRegistry::count, CSprayTagRegistry::kMaxTags);
    EXPECT_FALSE(CSprayTagRegistry::AddTag(extra));
    EXPECT_EQ(CSprayTagRegistry::count, CSprayTagRegistry::kMaxTags);
    // Setting the alpha of a building that is not in the list changes neither the count nor the
    // message.
    CSprayTagRegistry::SetTagAlpha(extra, 255);
    EXPECT_EQ(CSprayTagRegistry::sprayedCount, 0);
    EXPECT_EQ(MessageKey(), "");
}

// Tag atomics in a started scene engine with the game's extensions, drawn through a pipeline that records the
// material alpha it sees.
std::vector<int32_t> gDrawnAlpha;

// A node body is a plain function without access to the fixture, which is why the result goes into
// a global. The alpha is read during the draw, so a value set only for drawing is seen.
int32_t RecordAlpha(SgPipelineNode*, const SgPipelineNodeParam* params)
{
    const SgAtomic* atomic = static_cast<const SgAtomic*>(params->data);
    gDrawnAlpha.push_back(atomic->geometry->matList.materials[0]->colour.alpha);
    return 1;
}

class SprayTagsRenderTest : public SceneTest, public SprayTagWorld {
protected:
    SgNodeDefinition def = {};
    SgPipeline* pipeline = nullptr;
    std::vector<SgAtomic*> atomics;

    void RegisterPlugins() override
    {
        ASSERT_EQ(SgWorldPluginAttach(), 1);
        ASSERT_EQ(AttachGamePlugins(), 1);
    }
    void SetUp() override
    {
        SceneTest::SetUp();
        SetUpTags();
        gDrawnAlpha.clear();
        def.name = "record";
        def.methods.body = RecordAlpha;
        pipeline = SgPipelineCreate();
        ASSERT_NE(pipeline, nullptr);
        SgPipelineLock(pipeline);
        // Nodes can be added only between lock and unlock, and the null after the definition ends
        // the argument list.
        SgPipelineLockAddNodes(pipeline, nullptr, &def, nullptr);
        SgPipelineUnlock(pipeline);
    }
    void TearDown() override
    {
        // The buildings go first, then the atomics, then the pipeline they point to, and the
        // engine last.
        TearDownTags();
        for (SgAtomic* a : atomics)
            SgAtomicDestroy(a);
        SgPipelineDestroy(pipeline);
        SceneTest::TearDown();
    }

    // A one-material atomic as a tag model's is built.
    SgAtomic* TagAtomic()
    {
        SgGeometry* geometry = SgGeometryCreate(3, 1, 0);
        SgMaterial* material = SgMaterialCreate();
        material->colour = {255, 255, 255, 255};
        SgMaterialListAppend(&geometry->matList, material);
        // Appending gave the list its own reference, so this releases only the creator's; the
        // geometry is handed to the atomic in the same way.
        SgMaterialDestroy(material);
        SgAtomic* atomic = SgAtomicCreate();
        SgAtomicSetGeometry(atomic, geometry, 0);
        SgGeometryDestroy(geometry);
        atomic->pipeline = pipeline;
        SetAtomicFlagsValue(atomic, 0x1234);
        CSprayTagRegistry::PrepareTagAtomic(atomic);
        atomics.push_back(atomic);
        return atomic;
    }
};

TEST_F(SprayTagsRenderTest, ATagAtomicKeepsTheListsAlphaAndDrawsFadedByItsSquare)
{
    CWorldEntity* tag = Tag(0.0f, 0.0f);
    SgAtomic* atomic = TagAtomic();
    EXPECT_EQ(atomic->geometry->matList.materials[0]->colour.alpha, 0);
    EXPECT_NE(atomic->geometry->flags & SG_GEOMETRY_MODULATE_MATERIAL_COLOUR, 0u);
    EXPECT_EQ(GetRenderObjectAlpha(atomic), 0);

    // Sprayed before its atomic is built: the new atomic takes the list's alpha.
    CSprayTagRegistry::SetTagAlpha(tag, 128);
    // Until the atomic is attached, the alpha of 128 exists only in the list. ApplyStoredAlpha
    // then copies it over the 0 that preparation left.
    tag->m_renderObject = reinterpret_cast<SgObject*>(atomic);
    CSprayTagRegistry::ApplyStoredAlpha(tag);
    EXPECT_EQ(GetRenderObjectAlpha(atomic), 128);

    struct Case {
        uint8_t alpha;
        int32_t drawn;
    } cases[] = {{128, 64}, {255, 255}, {0, 0}, {16, 1}};
    // The drawn value is alpha * alpha / 255, cut to an integer: 128 gives 16384 / 255 = 64, 16
    // gives 256 / 255 = 1, and 255 stays 255. The stored alpha must be unchanged by the draw.
    for (const Case& c : cases) {
        CSprayTagRegistry::SetTagAlpha(tag, c.alpha);
        EXPECT_EQ(GetRenderObjectAlpha(atomic), c.alpha);
        EXPECT_EQ(CSprayTagRegistry::tags[0].alpha, c.alpha);
        gDrawnAlpha.clear();
        CSprayTagRegistry::RenderTag(atomic);
        ASSERT_EQ(gDrawnAlpha.size(), 1u);
        EXPECT_EQ(gDrawnAlpha[0], c.drawn) << int(c.alpha);
    }

    // The atomic is read first; a new game clears it with the list.
    CSprayTagRegistry::SetTagAlpha(tag, 240);
    // The list is made to disagree with the atomic, 3 against 240, to show which of the two is
    // read.
    CSprayTagRegistry::tags[0].alpha = 3;
    EXPECT_EQ(CSprayTagRegistry::GetTagAlpha(tag), 240);
    CSprayTagRegistry::ResetTags();
    EXPECT_EQ(GetRenderObjectAlpha(atomic), 0);
    EXPECT_EQ(CSprayTagRegistry::GetTagAlpha(tag), 0);
}

} // namespace
