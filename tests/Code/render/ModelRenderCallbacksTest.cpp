/*
 * Checks how parts of vehicles, boats and peds are drawn, deferred or skipped by distance, facing
 * and alpha, and how render lists order and limit their entries. The state in gRenderDistances
 * links the steps: SetupRenderDistancesAt stores the camera position and thresholds,
 * SetupClumpDistance then measures one clump, and the callbacks read both. Tests of the plain
 * functions need no scene engine. RenderCallbackTest starts one and sends atomics through a
 * pipeline that records draws, while EntityListTest works with entities and model definitions
 * alone.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Code/Core/WorldEntity.h"
#include "Code/render/EmuState.h"
#include "Code/render/GamePipelines.h"
#include "Code/render/GamePlugins.h"
#include "Code/render/ModelRenderCallbacks.h"
#include "Code/render/RenderLists.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgPipeline.h"
#include "Code/scene/SgWorld.h"
#include "tests/Code/scene/SceneFixture.h"

namespace {

// Unit axes with no translation, so the dot product of a vector with right, up or at is simply its
// x, y or z.
SgMatrix Axes()
{
    SgMatrix m = {};
    m.right = {1.0f, 0.0f, 0.0f};
    m.up = {0.0f, 1.0f, 0.0f};
    m.at = {0.0f, 0.0f, 1.0f};
    return m;
}

TEST(ModelRenderCallbacksTest, ThresholdsScaleWithTheMultipliersAndDetail)
{
    // The thresholds are squared distances, to be compared without a square root: 400 is 20^2,
    // 2500 is 50^2, and 9800 is 2 x 70^2.
    SetupRenderDistancesAt({0.0f, 0.0f, 0.0f}, 1.0f, 1.0f, 1);
    EXPECT_FLOAT_EQ(gRenderDistances.nearFacing, 400.0f);
    EXPECT_FLOAT_EQ(gRenderDistances.farFacing, 2500.0f);
    EXPECT_FLOAT_EQ(gRenderDistances.vehicleDetail, 4050.0f);
    EXPECT_FLOAT_EQ(gRenderDistances.vehicleDraw, 9800.0f);
    EXPECT_FLOAT_EQ(gRenderDistances.largeVehicleDraw, 45000.0f);
    EXPECT_FLOAT_EQ(gRenderDistances.pedDraw, 7200.0f);

    // The first multiplier acts squared on the facing distance, 400 x 2^2 = 1600, and the second
    // squared on the vehicle distance, 9800 x 0.5^2 = 2450. The ped distance follows neither
    // pattern: 16200 is 2.25 times the earlier 7200.
    SetupRenderDistancesAt({0.0f, 0.0f, 0.0f}, 2.0f, 0.5f, 0);
    EXPECT_FLOAT_EQ(gRenderDistances.nearFacing, 1600.0f);
    EXPECT_FLOAT_EQ(gRenderDistances.vehicleDraw, 2450.0f);
    EXPECT_FLOAT_EQ(gRenderDistances.pedDraw, 2.0f * 90.0f * 90.0f);
}

TEST(ModelRenderCallbacksTest, ClumpDistanceAndElevation)
{
    SetupRenderDistancesAt({0.0f, 0.0f, 10.0f}, 1.0f, 1.0f, 1);
    // From the camera at height 10 the offset is 30, 40, 0: 900 + 1600 = 2500, and with no
    // difference in height the elevation is 0.
    SetupClumpDistanceAt({30.0f, 40.0f, 10.0f});
    EXPECT_FLOAT_EQ(gRenderDistances.clumpDistance2, 2500.0f);
    EXPECT_FLOAT_EQ(gRenderDistances.clumpElevation, 0.0f);
    SetupClumpDistanceAt({0.0f, 10.0f, 0.0f});
    EXPECT_NEAR(gRenderDistances.clumpElevation, 0.7853982f, 1e-6f);   // camera 10 above, 10 away
}

TEST(ModelRenderCallbacksTest, FacingValueByPartFlags)
{
    const SgMatrix m = Axes();
    // Three different components, so the expected value shows which axis was used: 2 for right, 3
    // for up and 4 for at.
    const SgV3d v = {2.0f, 3.0f, 4.0f};
    struct Case {
        uint16_t flags;
        float expected;
    } cases[] = {
        {0x0000, 0.0f},
        {0x0010, 3.0f},                 // up
        {0x0004, -2.0f},                // right, negated
        {0x0020, -3.0f},                // up, negated
        {0x0008, 2.0f},                 // right, not negated
        {0x8000, 10.0f},                // 0 + 2.5 x at
        {0x8010, 13.0f},                // up + 2.5 x at
        {0x0200, 0.0f},                 // t = 3 but e = s = 0 is not positive
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(VehiclePartFacing(v, m, c.flags), c.expected) << std::hex << c.flags;

    // Vertical parts: both positive add up; both negative add up.
    EXPECT_FLOAT_EQ(VehiclePartFacing({0.0f, 3.0f, 0.0f}, m, 0x0210), 6.0f);      // s = 3, t = 3
    // With both 0x0010 and 0x0020 set, the negated up value wins.
    EXPECT_FLOAT_EQ(VehiclePartFacing({0.0f, 3.0f, 0.0f}, m, 0x0130), -6.0f);   // s = -3, t = -3
    // The signs differ here, so t is left out and the result is s alone.
    EXPECT_FLOAT_EQ(VehiclePartFacing({0.0f, -3.0f, 0.0f}, m, 0x0110), -3.0f);    // s = -3, t = 3: e = s
    // Together with the vertical flag 0x0200 the at axis counts a quarter and not 2.5 times: s = 3
    // + 1 = 4, and 4 + 3 = 7.
    EXPECT_FLOAT_EQ(VehiclePartFacing({0.0f, 3.0f, 4.0f}, m, 0x8210), 7.0f);   // s = 3 + 0.25 x 4, t = 3
}

TEST(ModelRenderCallbacksTest, FacingSkipByDistanceElevationAndFacing)
{
    SetupRenderDistancesAt({0.0f, 0.0f, 0.0f}, 1.0f, 1.0f, 1);
    // Squared, like the first argument of the calls below: 400 stands for 20 units.
    const float nearFacing = gRenderDistances.nearFacing;
    // 30 units away, g = 10 (g^2 = 100 > 0.1 x 900).
    EXPECT_TRUE(VehiclePartFacingSkip(900.0f, nearFacing, 0, 0.1f, 10.0f, true));
    // An elevation of 0.2 already reaches the limit, so a camera this high above the part keeps it
    // drawn.
    EXPECT_FALSE(VehiclePartFacingSkip(900.0f, nearFacing, 0, 0.2f, 10.0f, true));
    // 15 units away: inside the near facing distance, always drawn.
    EXPECT_FALSE(VehiclePartFacingSkip(225.0f, nearFacing, 0, 0.0f, 10.0f, true));
    // Turned towards the camera, or flagged never to skip.
    EXPECT_FALSE(VehiclePartFacingSkip(900.0f, nearFacing, 0, 0.0f, -10.0f, true));
    EXPECT_FALSE(VehiclePartFacingSkip(900.0f, nearFacing, PART_NO_FACING_SKIP, 0.0f, 10.0f, true));
    // A small facing value is kept unless the part always skips or the ratio test is off.
    EXPECT_FALSE(VehiclePartFacingSkip(900.0f, nearFacing, 0, 0.0f, 9.0f, true));
    // 9^2 = 81 is below 0.1 x 900 = 90 and fails the ratio test. The flag, or false as the last
    // argument, leaves that test out, and a positive facing value is then enough.
    EXPECT_TRUE(VehiclePartFacingSkip(900.0f, nearFacing, PART_FACE_ALWAYS, 0.0f, 9.0f, true));
    EXPECT_TRUE(VehiclePartFacingSkip(900.0f, nearFacing, 0, 0.0f, 9.0f, false));
}

std::vector<float> gDrawn;
// Has the signature of a list callback and notes the key, so gDrawn shows the order in which a
// list was drawn.
void Record(void*, float key) { gDrawn.push_back(key); }

TEST(ModelRenderCallbacksTest, ListsDrawBackToFrontAndRefuseWhenFull)
{
    CreateRenderLists();
    RenderList* a = GetRenderList(RENDER_LIST_VEHICLE_ALPHA);
    ASSERT_NE(a, nullptr);
    gDrawn.clear();
    const float keys[] = {5.0f, 1.0f, 9.0f, 3.0f};
    for (float k : keys)
        EXPECT_TRUE(RenderListInsert(a, nullptr, Record, k));
    RenderListDraw(a);
    EXPECT_EQ(gDrawn, (std::vector<float>{9.0f, 5.0f, 3.0f, 1.0f}));

    // Starts from the current count, so the list ends up with exactly 20 entries whether or not
    // the draw above left any in it.
    for (int32_t i = RenderListCount(a); i < 20; ++i)
        EXPECT_TRUE(RenderListInsert(a, nullptr, Record, 0.0f));
    // The 21st entry is refused through the return value, and the caller then has to deal with it.
    EXPECT_FALSE(RenderListInsert(a, nullptr, Record, 0.0f));
    // Draws the list and empties it as well, which is why the next insert succeeds again.
    RenderVehicleAlphaParts();
    EXPECT_EQ(RenderListCount(a), 0);
    EXPECT_TRUE(RenderListInsert(a, nullptr, Record, 0.0f));

    RenderList* f = GetRenderList(RENDER_LIST_PED_WEAPONS);
    gDrawn.clear();
    RenderListInsert(f, nullptr, Record, 1.0f);
    RenderListInsert(f, nullptr, Record, 2.0f);
    RenderListDraw(f);
    EXPECT_EQ(gDrawn, (std::vector<float>{2.0f, 1.0f}));   // unsorted: reverse of insertion order

    RenderListInsert(GetRenderList(RENDER_LIST_FADED), nullptr, Record, 1.0f);
    ClearFrameLists();
    EXPECT_EQ(RenderListCount(GetRenderList(RENDER_LIST_FADED)), 0);
    // The vehicle alpha list is not among those cleared above: the entry added after
    // RenderVehicleAlphaParts is still there.
    EXPECT_EQ(RenderListCount(a), 1);
    DestroyRenderLists();
    EXPECT_EQ(GetRenderList(RENDER_LIST_VEHICLE_ALPHA), nullptr);
    // Inserting into a null list is allowed and reports failure, which matters because
    // GetRenderList gives null once the lists are gone.
    EXPECT_FALSE(RenderListInsert(nullptr, nullptr, Record, 0.0f));
}

// What the counting pipeline saw: each drawn atomic and whether the global alpha multiplier was on.
struct Draw {
    SgAtomic* atomic;
    bool modulated;
    float alpha;
};
std::vector<Draw> gDraws;

// Stands in for real drawing. It notes the alpha state during the draw, as RenderWithClumpAlpha
// restores it before the test could look.
int32_t CountDraw(SgPipelineNode*, const SgPipelineNodeParam* params)
{
    gDraws.push_back({static_cast<SgAtomic*>(params->data), (gEmu.flags & EMU_ALPHA_MODULATE) != 0, gEmu.alphaModulate});
    return 1;
}

// Vehicle parts in a started scene engine, drawn through a pipeline that only counts.
class RenderCallbackTest : public SceneTest {
protected:
    void RegisterPlugins() override
    {
        ASSERT_EQ(SgWorldPluginAttach(), 1);
        ASSERT_EQ(AttachFrameNodeNamePlugin(), 1);
        ASSERT_EQ(AttachGamePlugins(), 1);
    }
    // The pipeline has to be locked to take a node and unlocked again before it can run. The lists
    // and distances come last, so each test starts with empty lists and a camera at the origin.
    void SetUp() override
    {
        SceneTest::SetUp();
        gDraws.clear();
        m_def.name = "count";
        m_def.methods.body = CountDraw;
        m_pipeline = SgPipelineCreate();
        ASSERT_NE(m_pipeline, nullptr);
        ASSERT_EQ(SgPipelineLock(m_pipeline), m_pipeline);
        ASSERT_EQ(SgPipelineLockAddNodes(m_pipeline, nullptr, &m_def, nullptr), m_pipeline);
        ASSERT_EQ(SgPipelineUnlock(m_pipeline), m_pipeline);
        CreateRenderLists();
        SetupRenderDistancesAt({0.0f, 0.0f, 0.0f}, 1.0f, 1.0f, 1);
    }
    void TearDown() override
    {
        for (SgClump* clump : m_clumps) {
            // The frame is fetched first, since a destroyed clump can no longer be asked for it.
            SgFrame* frame = SgClumpGetFrame(clump);
            SgClumpDestroy(clump);
            if (frame)
                SgFrameDestroyHierarchy(frame);
        }
        DestroyRenderLists();
        // Destroyed after the clumps, whose atomics point at this pipeline.
        SgPipelineDestroy(m_pipeline);
        SceneTest::TearDown();
    }

    // A part at the clump's origin; the clump's axes are right x, up y, at z.
    SgAtomic* Part(const SgV3d& at, uint16_t flags)
    {
        SgClump* clump = SgClumpCreate();
        SgFrame* root = SgFrameCreate();
        // The part gets a frame of its own below the root, like a part of a vehicle. It is not
        // moved, so it stays at the clump's origin.
        SgFrame* own = SgFrameCreate();
        SgFrameTranslate(root, &at, SG_COMBINE_REPLACE);
        SgFrameAddChild(root, own);
        SgClumpSetFrame(clump, root);
        SgAtomic* atomic = SgAtomicCreate();
        SgAtomicSetFrame(atomic, own);
        // Sends the atomic's draws to CountDraw, so no graphics device is involved.
        atomic->pipeline = m_pipeline;
        SgClumpAddAtomic(clump, atomic);
        SetAtomicFlagsValue(atomic, flags);
        // Remembered for TearDown, which destroys the clump and its frames. The test itself must
        // not destroy them.
        m_clumps.push_back(clump);
        return atomic;
    }

    SgNodeDefinition m_def = {};
    SgPipeline* m_pipeline = nullptr;
    std::vector<SgClump*> m_clumps;
};

TEST_F(RenderCallbackTest, HighAndLowDetailMeetAtTheVehicleDrawDistance)
{
    SgAtomic* part = Part({0.0f, 10.0f, 0.0f}, 0);
    // The limits are strict: at 9799 the detailed callback draws and at 9800 the low-detail one
    // does, so exactly one of the two draws at either distance. lowDetailFlag tells whether
    // PART_LOW_DETAIL is set afterwards: an opaque part at 9799 has it, being past the detail
    // distance 4050, while one at 4049 does not.
    struct Case {
        float d2;
        SgAtomic* (*callback)(SgAtomic*);
        bool drawn;
        bool lowDetailFlag;
    } cases[] = {
        {9800.0f, RenderVehicleOpaque, false, false},  {9800.0f, RenderVehicleLowDetail, true, true},
        {9799.0f, RenderVehicleOpaque, true, true},    {9799.0f, RenderVehicleLowDetail, false, false},
        {4049.0f, RenderVehicleOpaque, true, false},   {9800.0f, RenderBoatOpaque, false, false},
        {9799.0f, RenderBoatOpaque, true, true},       {9800.0f, RenderBoatLowDetail, true, true},
        {45000.0f, RenderType6Opaque, false, false},   {44999.0f, RenderType6Opaque, true, true},
        {45000.0f, RenderLargeLowDetail, true, false}, {44999.0f, RenderLargeLowDetail, false, false},
        {44999.0f, RenderType48Opaque, true, true},
    };
    for (const Case& c : cases) {
        gDraws.clear();
        // The callbacks change PART_LOW_DETAIL on the part itself, so the flags start from zero in
        // each case.
        SetAtomicFlagsValue(part, 0);
        // Written directly to hit the limits exactly, with no rounding from a measured position.
        gRenderDistances.clumpDistance2 = c.d2;
        // Far above the 0.2 limit, so facing cannot drop the part and distance alone decides.
        gRenderDistances.clumpElevation = 1.0f;
        c.callback(part);
        EXPECT_EQ(gDraws.size(), c.drawn ? 1u : 0u) << c.d2;
        EXPECT_EQ((GetAtomicFlags(part) & PART_LOW_DETAIL) != 0, c.lowDetailFlag) << c.d2;
    }
}

TEST_F(RenderCallbackTest, TurnedAwayPartsSkipOnlyBeyondTheNearFacingDistanceAndBelowTheElevation)
{
    // The part faces along the clump's up axis, away from a camera behind it: g = 30 at 30 units, g^2 > 90.
    struct Case {
        float distance;
        float cameraHeight;
        bool drawn;
    } cases[] = {
        {30.0f, 0.0f, false},
        {30.0f, 30.0f * std::tan(0.21f), true},   // elevation above 0.2
        {30.0f, 30.0f * std::tan(0.19f), false},
        {15.0f, 0.0f, true},                      // inside the near facing distance
    };
    // The elevation is the angle of height over distance, so a camera at 30 x tan(a) sees a part
    // 30 units away at exactly a.
    for (const Case& c : cases) {
        gDraws.clear();
        SgAtomic* part = Part({0.0f, c.distance, 0.0f}, 0x0010);
        // Has to come before SetupClumpDistance, which measures from the camera position stored
        // here.
        SetupRenderDistancesAt({0.0f, 0.0f, c.cameraHeight}, 1.0f, 1.0f, 1);
        SetupClumpDistance(part->clump);
        RenderVehicleOpaque(part);
        EXPECT_EQ(gDraws.size(), c.drawn ? 1u : 0u) << c.distance << " " << c.cameraHeight;
    }
    // The types 4 and 8 skip far away whatever the ratio.
    gDraws.clear();
    SgAtomic* plane = Part({0.0f, 60.0f, 0.0f}, 0x0010);
    SetupRenderDistancesAt({0.0f, 0.0f, 0.0f}, 1.0f, 1.0f, 1);
    // 60^2 = 3600 lies past the far facing distance 2500 but well inside the draw distance 45000,
    // so facing and not distance drops the part.
    SetupClumpDistance(plane->clump);
    RenderType48Opaque(plane);
    EXPECT_TRUE(gDraws.empty());
}

TEST_F(RenderCallbackTest, AlphaPartsWaitInListAUntilItIsFull)
{
    SgAtomic* part = Part({0.0f, 10.0f, 0.0f}, 0);
    SetupClumpDistance(part->clump);
    for (int32_t i = 0; i < 20; ++i)
        RenderVehicleAlpha(part);
    // Twenty parts fit, and nothing has been drawn yet because they all wait in the list.
    EXPECT_TRUE(gDraws.empty());
    EXPECT_EQ(RenderListCount(GetRenderList(RENDER_LIST_VEHICLE_ALPHA)), 20);
    RenderVehicleAlpha(part);   // the list refuses: drawn at once
    EXPECT_EQ(gDraws.size(), 1u);
    RenderVehicleAlphaParts();
    // The one drawn at once plus the 20 that were waiting.
    EXPECT_EQ(gDraws.size(), 21u);
    EXPECT_EQ(RenderListCount(GetRenderList(RENDER_LIST_VEHICLE_ALPHA)), 0);

    // Whatever is still deferred after the scene is drawn and freed there.
    RenderVehicleAlpha(part);
    RenderDeferredAtomics();
    FreeDeferredAtomics();
    EXPECT_EQ(gDraws.size(), 22u);
    EXPECT_EQ(RenderListCount(GetRenderList(RENDER_LIST_VEHICLE_ALPHA)), 0);
}

TEST_F(RenderCallbackTest, ListKeysOfBoatsAndRotors)
{
    SgAtomic* boat = Part({0.0f, 10.0f, 0.0f}, PART_BOAT_ALPHA);
    // gRenderDistances holds the distance of one clump at a time, so it is measured again before
    // parts of another clump are drawn.
    SetupClumpDistance(boat->clump);
    RenderBoatAlpha(boat);
    const RenderList* b = GetRenderList(RENDER_LIST_BOAT_ALPHA);
    ASSERT_EQ(RenderListCount(b), 1);
    // The key is the squared distance, 10^2 = 100.
    EXPECT_FLOAT_EQ(b->head.next->key, 100.0f);
    SgAtomic* hull = Part({0.0f, 10.0f, 0.0f}, 0);
    RenderBoatAlpha(hull);   // without 0x0040: drawn at once
    EXPECT_EQ(gDraws.size(), 1u);

    // The rotor sits 10 along the clump's at axis from a camera at the origin: key d2 + 20 (v . at).
    SgAtomic* rotor = Part({0.0f, 0.0f, 10.0f}, 0);
    SetupClumpDistance(rotor->clump);
    RenderRotor(rotor);
    const RenderList* a = GetRenderList(RENDER_LIST_VEHICLE_ALPHA);
    ASSERT_EQ(RenderListCount(a), 1);
    // d2 is 100 and v . at is 10, so the key is 100 + 20 x 10 = 300.
    EXPECT_FLOAT_EQ(a->head.next->key, 100.0f + 200.0f);
    // An alpha part flagged 0x0040 sorts by distance alone; type 6 without the small offset.
    ClearVehicleAlphaList();
    SgAtomic* glass = Part({0.0f, 10.0f, 0.0f}, PART_BOAT_ALPHA);
    SetupClumpDistance(glass->clump);
    RenderVehicleAlpha(glass);
    RenderType6Alpha(glass);
    ASSERT_EQ(RenderListCount(a), 2);
    // The smallest key sits next to the head, so drawing back to front starts from the other end.
    // The offset of 0.0001 puts the RenderVehicleAlpha entry just before the type 6 one at the
    // same distance.
    EXPECT_FLOAT_EQ(a->head.next->key, 100.0f - 0.0001f);
    EXPECT_FLOAT_EQ(a->head.next->next->key, 100.0f);
}

TEST_F(RenderCallbackTest, ClumpAlphaBelow255DrawsWithTheGlobalMultiplier)
{
    SgAtomic* part = Part({0.0f, 10.0f, 0.0f}, 0);
    SetClumpAlpha(part->clump, 255);
    RenderWithClumpAlpha(part);
    // 51 / 255 = 0.2, the multiplier expected during the second draw. At 255 the multiplier was
    // not switched on at all.
    SetClumpAlpha(part->clump, 51);
    RenderWithClumpAlpha(part);
    ASSERT_EQ(gDraws.size(), 2u);
    EXPECT_FALSE(gDraws[0].modulated);
    EXPECT_TRUE(gDraws[1].modulated);
    EXPECT_FLOAT_EQ(gDraws[1].alpha, 0.2f);
    EXPECT_FALSE(gEmu.flags & EMU_ALPHA_MODULATE);   // restored after the draw

    // Peds draw inside the ped draw distance only.
    gDraws.clear();
    // 80^2 = 6400 is inside the ped draw distance 7200 and 90^2 = 8100 is outside. No clump
    // distance is set up here, so the ped callback has to measure it itself.
    SgAtomic* near = Part({0.0f, 80.0f, 0.0f}, 0);
    SgAtomic* far = Part({0.0f, 90.0f, 0.0f}, 0);
    RenderPedWithAlpha(near);
    RenderPedWithAlpha(far);
    ASSERT_EQ(gDraws.size(), 1u);
    EXPECT_EQ(gDraws[0].atomic, near);

    SetAtomicRenderCallback(far, RenderPedWithAlpha);
    EXPECT_EQ(far->renderCallback, RenderPedWithAlpha);
    // A null callback stands for the default, so the atomic ends up with SgAtomicRender and not
    // with a null pointer.
    SetAtomicRenderCallback(far, nullptr);
    EXPECT_EQ(far->renderCallback, SgAtomicRender);
}

// A placed entity of a named model for the entity lists.
class ListedModel : public CAtomicModelDef {
public:
    int32_t GetModelType() const override { return 1; }
};

class EntityListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateRenderLists();
        SetupRenderDistancesAt({0.0f, 0.0f, 0.0f}, 1.0f, 1.0f, 1);
        // Filled in by hand, as no scene or camera runs in these tests. Factors of 1 leave the
        // distances unscaled.
        gRenderDistances.worldFarDistance = 800.0f;
        gEntityListFactors = {1.0f, 1.0f};
        m_plain.SetName("plainbox");
        // The name makes the difference: both models are of the same class, but entities of this
        // one go to the list of special models.
        m_special.SetName("grasshouse");
        CModelDefStore::ms_models[kPlain] = &m_plain;
        CModelDefStore::ms_models[kSpecial] = &m_special;
    }
    void TearDown() override
    {
        // The store holds plain pointers to members of this fixture, so the two slots are emptied
        // before the fixture goes away.
        CModelDefStore::ms_models[kPlain] = nullptr;
        CModelDefStore::ms_models[kSpecial] = nullptr;
        DestroyRenderLists();
    }
    static constexpr int32_t kPlain = 900;
    static constexpr int32_t kSpecial = 901;
    ListedModel m_plain;
    ListedModel m_special;
};

TEST_F(EntityListTest, EntitiesGoToTheirListsAndSpecialModelsOverflowToTheOthers)
{
    CWorldEntity special, flagged, plain;
    special.SetModelIndexOnly(kSpecial);
    flagged.SetModelIndexOnly(kPlain);
    // This entity shares its model with plain, so the flag alone sends it to another list.
    flagged.m_flags |= kEntityFlagListD;
    plain.SetModelIndexOnly(kPlain);
    EXPECT_TRUE(AddEntityToSortedList(&special, 10.0f));
    EXPECT_TRUE(AddEntityToSortedList(&flagged, 10.0f));
    EXPECT_TRUE(AddEntityToSortedList(&plain, 10.0f));
    EXPECT_EQ(RenderListCount(GetRenderList(RENDER_LIST_SPECIAL_MODELS)), 1);
    EXPECT_EQ(RenderListCount(GetRenderList(RENDER_LIST_FLAGGED)), 1);
    EXPECT_EQ(RenderListCount(GetRenderList(RENDER_LIST_FADED)), 1);

    // One special entity is in its list already, so 49 more fill it to 50.
    for (int32_t i = 1; i < 50; ++i)
        ASSERT_TRUE(AddEntityToSortedList(&special, 10.0f));
    EXPECT_TRUE(AddEntityToSortedList(&special, 10.0f));   // E is full: C takes it
    EXPECT_EQ(RenderListCount(GetRenderList(RENDER_LIST_FADED)), 2);
    // Goes straight to the faded list although the entity carries the list flag, since this call
    // does not sort by kind.
    EXPECT_TRUE(AddEntityToListC(&flagged, 5.0f));
    EXPECT_EQ(RenderListCount(GetRenderList(RENDER_LIST_FADED)), 3);
    ClearFrameLists();
    EXPECT_EQ(RenderListCount(GetRenderList(RENDER_LIST_SPECIAL_MODELS)), 0);
}

TEST_F(EntityListTest, FadeAlphaFollowsTheDistanceAndTheModelsAlpha)
{
    CWorldEntity e;
    e.SetModelIndexOnly(kPlain);
    m_plain.alpha = 255;
    m_plain.drawDistance = 100.0f;
    // f = 22, e = 100, r = f: full alpha until 0.8 (122 - key) / 22 falls below 1.
    struct Case {
        // With a draw distance of 100 the fade ends at 100 + 22 = 122. At key 50 the value 0.8 x
        // 72 / 22 is above 1 and is held at full alpha, and at key 100 it is 0.8. At 300 the range
        // is 300 / 15 + 10 = 30, so 0.8 x 22 / 30 gives an alpha of 149.
        float drawDistance;
        float key;
        int32_t alpha;
    } cases[] = {
        {100.0f, 50.0f, 255},
        {100.0f, 100.0f, static_cast<int32_t>(0.8f * 22.0f / 22.0f * 255.0f)},
        {100.0f, 122.0f, 0},
        {100.0f, 200.0f, 0},   // past the end: never negative
        {300.0f, 300.0f, static_cast<int32_t>(0.8f * 22.0f / 30.0f * 255.0f)},   // b > 150: r = b / 15 + 10
    };
    for (const Case& c : cases) {
        // Changed on the shared model definition, from which the entity takes its draw distance.
        m_plain.drawDistance = c.drawDistance;
        EXPECT_EQ(ListedEntityAlpha(&e, c.key), c.alpha) << c.drawDistance << " " << c.key;
    }
    CWorldEntity lower;
    e.m_lod = &lower;   // with a lower-detail link the range stays f
    m_plain.drawDistance = 300.0f;
    EXPECT_EQ(ListedEntityAlpha(&e, 300.0f), static_cast<int32_t>(0.8f * 22.0f / 22.0f * 255.0f));
    // lower is declared after e and so destroyed before it. Clearing the link keeps e from
    // pointing at an entity that is gone.
    e.m_lod = nullptr;
}

} // namespace
