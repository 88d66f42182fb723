/*
 * Drives escalators and circling aircraft by setting the clock, camera and quality directly,
 * running one update at a time and then reading back the shared static records. The escalator
 * tests add records, let CMovingScenery::Update create or delete their step objects, and count
 * object pool slots to see what was taken or returned. The aircraft tests go through At, which
 * sets the game time and updates the planes, then check positions, coronas and trail points.
 * Because all of this state is static, both fixtures clear it before and after each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/camera/GameCamera.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/streaming/ModelIdTable.h"
#include "Code/worldfx/Aircraft.h"
#include "Code/worldfx/CoronaRegistry.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/Escalators.h"
#include "Code/worldfx/MovingScenery.h"
#include "Code/worldfx/RenderScratchBuffer.h"
#include "Code/worldfx/WeatherSystem.h"
#include "tests/Code/peds/PedTestWorld.h"

namespace {

// Step models whose boxes reach 0.2 up; one escalator running up along y from the origin: a flat of 3, a slope of
// 4 up and 4 along, a flat of 3 (15 slope steps, one flat step at each end: 17 objects).
class EscalatorsTest : public ::testing::Test, public PedTestWorld {
protected:
    void SetUp() override
    {
        SetUpWorld();
        CModelIdTable::Reset();
        // Both step ids share this box; its top of 0.2 is the step height by which an added
        // escalator's z values are lowered.
        const int32_t model = BoxModel(CVec3(-0.5f, -0.2f, -0.2f), CVec3(0.5f, 0.2f, 0.2f));
        CModelIdTable::ids[CModelIdTable::EscStep] = static_cast<int16_t>(model);
        CModelIdTable::ids[CModelIdTable::EscStep8] = static_cast<int16_t>(model);
        // With a time step of 1, one update shifts the phase by 0.04, which the phase and speed
        // checks depend on.
        CFrameClock::timeStep = 1.0f;
        CEscalators::RemoveAll();
    }
    void TearDown() override
    {
        // Steps and fillers both occupy object pool slots, so they are deleted before the world is
        // torn down. Fillers are freed here rather than in the test, so a failed assertion cannot
        // leave them behind.
        CEscalators::RemoveAll();
        for (CObjectEntity* o : fillers)
            delete o;
        fillers.clear();
        CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 0.0f);
        CModelIdTable::Reset();
        TearDownWorld();
    }

    // Points run bottom, lower bend, upper bend, top. After RemoveAll the first call fills
    // records[0], so the tests read their escalator from there.
    void AddStandard(bool downward, CWorldEntity* owner = nullptr)
    {
        CEscalators::Add(CVec3(0.0f, 0.0f, 0.0f), CVec3(0.0f, 3.0f, 0.0f), CVec3(0.0f, 7.0f, 4.0f),
                         CVec3(0.0f, 10.0f, 4.0f), downward, owner);
    }
    // The camera on the escalator's axis, the distance beyond its radius.
    static void CameraBeyond(const CEscalator& e, float beyond)
    {
        // The escalator lies in the plane x = 0, so moving along x from its centre makes the
        // distance exactly radius + beyond.
        CGameCamera::cameraMatrix.position = e.centre + CVec3(e.radius + beyond, 0.0f, 0.0f);
    }
    static int32_t Steps(const CEscalator& e)
    {
        // Counts the pointers themselves across the whole array, so it is a check independent of
        // the stepsPresent flag.
        int32_t n = 0;
        for (const CObjectEntity* s : e.steps)
            n += s ? 1 : 0;
        return n;
    }
    static int32_t FreeSlots()
    {
        return CEntityPools::ms_objectPool->m_count - CEntityPools::ms_objectPool->CountInUse();
    }
    // Takes object slots until `left` are free.
    void FillPoolTo(int32_t left)
    {
        // Each new object takes one slot, so the loop ends at exactly `left`; it does nothing if
        // fewer are already free.
        while (FreeSlots() > left)
            fillers.push_back(new CObjectEntity);
    }

    std::vector<CObjectEntity*> fillers;
};

TEST_F(EscalatorsTest, TheRecordIsLoweredByTheStepHeightAndCountsItsSteps)
{
    AddStandard(false);
    const CEscalator& e = CEscalators::records[0];
    ASSERT_TRUE(e.used);
    EXPECT_FLOAT_EQ(e.bottom.z, -0.2f);
    EXPECT_FLOAT_EQ(e.top.z, 3.8f);
    // The slope is sqrt(4 * 4 + 4 * 4) = 5.66 long; at 0.4 a step that is 14.14, rounded up to 15.
    EXPECT_EQ(e.slopeCount, 15);
    EXPECT_EQ(e.bottomCount, 1);
    EXPECT_EQ(e.topCount, 1);
    // Half the extent between the two ends: 10 along y gives 5 and 4 up gives 2, so the radius is
    // sqrt(29), about 5.39.
    EXPECT_FLOAT_EQ(e.radius, std::sqrt(25.0f + 4.0f));
    // Forward points from the lower bend to the bottom.
    EXPECT_FLOAT_EQ(e.matrix.forward.y, -1.0f);
    EXPECT_FLOAT_EQ(e.matrix.right.x, -1.0f);
    EXPECT_FALSE(e.stepsPresent);

    // 32 records at most.
    for (int32_t i = 1; i < 40; ++i)
        AddStandard(false);
    // With the first record, 40 were requested; those beyond kCount are dropped without disturbing
    // the ones in use.
    int32_t used = 0;
    for (const CEscalator& r : CEscalators::records)
        used += r.used ? 1 : 0;
    EXPECT_EQ(used, CEscalators::kCount);
}

TEST_F(EscalatorsTest, StepsExistWhileTheCameraIsNearAndThePoolHasRoom)
{
    AddStandard(false);
    const CEscalator& e = CEscalators::records[0];
    struct Case {
        float beyond;
        bool present;
    };
    // Made within radius + 20, kept up to radius + 23.
    const Case walk[] = {{21.0f, false}, {19.0f, true}, {22.5f, true}, {23.5f, false}, {21.0f, false},
                         {19.5f, true}};
    // The order matters, because each case starts from the state the previous one left. Between 20
    // and 23 the answer depends on history: 22.5 keeps steps that exist, while the second 21 does
    // not bring back those deleted at 23.5.
    for (const Case& c : walk) {
        CameraBeyond(e, c.beyond);
        CMovingScenery::Update();
        EXPECT_EQ(e.stepsPresent, c.present) << c.beyond;
        EXPECT_EQ(Steps(e), c.present ? 17 : 0) << c.beyond;
    }
    CEscalators::RemoveAll();
    // The reference is to a static record, so it stays valid after removal, and the next
    // AddStandard fills the same record again.
    EXPECT_FALSE(e.used);

    // A nearly full pool: 17 steps need more than 27 free slots.
    AddStandard(false);
    CameraBeyond(e, 0.0f);
    // Exactly at the limit: 27 free slots are refused, so 10 must be left over beyond the 17
    // steps. Freeing one filler makes 28, which is enough and leaves 11.
    FillPoolTo(27);
    CMovingScenery::Update();
    EXPECT_FALSE(e.stepsPresent) << "waits without steps";
    EXPECT_EQ(FreeSlots(), 27);
    delete fillers.back();
    fillers.pop_back();
    CMovingScenery::Update();
    EXPECT_TRUE(e.stepsPresent);
    EXPECT_EQ(FreeSlots(), 28 - 17);
}

TEST_F(EscalatorsTest, StepsMoveWithThePhaseAndCarryWhatStandsOnThem)
{
    for (const bool downward : {false, true}) {
        CEscalators::RemoveAll();
        AddStandard(downward);
        const CEscalator& e = CEscalators::records[0];
        CameraBeyond(e, 0.0f);
        CMovingScenery::Update();
        ASSERT_TRUE(e.stepsPresent);
        // The phase starts at 0 and moves by 0.04 in one update; going down it becomes -0.04 and
        // wraps to 0.96.
        const float phase = downward ? 0.96f : 0.04f;
        EXPECT_NEAR(e.phase, phase, 1e-5f) << downward;

        const CVec3 slope = CVec3(0.0f, 4.0f, 4.0f) * (1.0f / std::sqrt(32.0f));
        // Step 0 is the highest on the slope, short of the upper bend by the unfinished part of
        // its 0.4 spacing: 0.384 at phase 0.04, 0.016 at phase 0.96.
        const CVec3 first = e.upperBend - slope * ((1.0f - phase) * 0.4f);
        EXPECT_NEAR(e.steps[0]->GetPosition().y, first.y, 1e-4f) << downward;
        EXPECT_NEAR(e.steps[0]->GetPosition().z, first.z, 1e-4f) << downward;
        const float sign = downward ? -1.0f : 1.0f;
        // The speed is the phase change times the spacing, 0.04 * 0.4 = 0.016, along the slope. It
        // keeps its sign when the phase wraps, so a downward step never appears to jump.
        EXPECT_NEAR(e.steps[0]->moveSpeed.y, sign * 0.016f * slope.y, 1e-6f) << downward;
        EXPECT_NEAR(e.steps[0]->moveSpeed.z, sign * 0.016f * slope.z, 1e-6f) << downward;
        // The bottom flat step: 0.4 x 4 + 0.4 x phase from the bottom toward the lower bend.
        const CObjectEntity* flat = e.steps[15];
        // Slope steps fill indices 0 to 14, then come the bottom flat step at 15 and the top one
        // at 16. Here y is 1.616 going up and 1.984 going down.
        EXPECT_NEAR(flat->GetPosition().y, 1.6f + 0.4f * phase, 1e-4f) << downward;
        EXPECT_NEAR(flat->moveSpeed.y, sign * 0.016f, 1e-6f) << downward;
        // The top flat step from the upper bend toward the top.
        EXPECT_NEAR(e.steps[16]->GetPosition().y, 7.0f + 1.6f + 0.4f * phase, 1e-4f) << downward;
        EXPECT_FLOAT_EQ(e.steps[16]->GetFullMatrix().forward.y, -1.0f);
        EXPECT_EQ(e.steps[16]->ownerKind, OBJECT_OWNER_HELD);
        EXPECT_EQ(e.steps[0]->m_modelIndex, CModelIdTable::ids[CModelIdTable::EscStep]);
    }
}

TEST_F(EscalatorsTest, AnEscalatorTooLongForTheRecordGetsNoSteps)
{
    // A slope of 28 along and up: 99 slope steps.
    CEscalators::Add(CVec3(0.0f, 0.0f, 0.0f), CVec3(0.0f, 3.0f, 0.0f), CVec3(0.0f, 31.0f, 28.0f),
                     CVec3(0.0f, 34.0f, 28.0f), false, nullptr);
    const CEscalator& e = CEscalators::records[0];
    // The slope is 39.6 long, and 39.6 / 0.4 rounds up to 99. Such an escalator keeps its record
    // but must take no pool slots, not even for part of its steps.
    ASSERT_GT(e.StepCount(), CEscalator::kMaxSteps);
    CameraBeyond(e, 0.0f);
    const int32_t free = FreeSlots();
    CMovingScenery::Update();
    EXPECT_FALSE(e.stepsPresent);
    EXPECT_EQ(FreeSlots(), free);
}

TEST_F(EscalatorsTest, RemovingTheOwnerDeletesItsEscalatorsOnly)
{
    CObjectEntity* owner = Object(CVec3(0.0f, 0.0f, 0.0f));
    AddStandard(false, owner);
    AddStandard(false, nullptr);
    CameraBeyond(CEscalators::records[0], 0.0f);
    CMovingScenery::Update();
    ASSERT_TRUE(CEscalators::records[0].stepsPresent);
    ASSERT_EQ(CEscalators::records[0].owner, owner);
    // Taken while the steps exist, so the later rise of exactly 17 is one escalator's worth and
    // the ownerless one has given nothing back.
    const int32_t free = FreeSlots();
    CEscalators::RemoveForEntity(owner);
    EXPECT_FALSE(CEscalators::records[0].used);
    EXPECT_EQ(CEscalators::records[0].owner, nullptr);
    EXPECT_TRUE(CEscalators::records[1].used);
    EXPECT_EQ(FreeSlots(), free + 17);
}

// High visual quality, clear midday sky; the camera sits on aircraft 1's circle so its light is in range.
class AircraftTest : public ::testing::Test, public PedTestWorld {
protected:
    void SetUp() override
    {
        SetUpWorld();
        CCoronaRegistry::Init();
        savedQuality = CMobileSettings::rows[CMobileSettings::kVisualQuality].value;
        CMobileSettings::rows[CMobileSettings::kVisualQuality].value = 2;
        CWeatherSystem::cloudCoverage = 0.0f;
        CWeatherSystem::foggyness = 0.0f;
        CWeatherSystem::rain = 0.0f;
        for (uint16_t& c : CEnvironmentCycle::current.skyBottom)
            c = 255;
        CTimeOfDay::hours = 12;
        CAircraft::ClearTrails();
        RenderScratchBuffer.Clear();
    }
    void TearDown() override
    {
        CMobileSettings::rows[CMobileSettings::kVisualQuality].value = savedQuality;
        CAircraft::ClearTrails();
        RenderScratchBuffer.Clear();
        CCoronaRegistry::Init();
        CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 0.0f);
        TearDownWorld();
    }
    // Time may be set in any order, even backwards, since positions follow from the clock alone;
    // trails do depend on the order of calls.
    static void At(uint32_t t)
    {
        CFrameClock::gameTimeMs = t;
        CAircraft::Update();
    }
    int32_t savedQuality = 0;
};

TEST_F(AircraftTest, ThePlanesCircleOncePer131072Ms)
{
    // One whole lap of 0x20000 = 131072 ms is added to the quarter, so this also checks that the
    // path repeats.
    At(0x20000 + 32768);   // a quarter circuit
    EXPECT_NEAR(CAircraft::aircraft[0].position.x, 2590.0f, 0.5f);
    EXPECT_NEAR(CAircraft::aircraft[0].position.y, 0.0f, 0.5f);
    EXPECT_FLOAT_EQ(CAircraft::aircraft[0].position.z, 550.0f);
    EXPECT_NEAR(CAircraft::aircraft[1].position.x, 2000.0f, 0.5f);
    EXPECT_NEAR(CAircraft::aircraft[2].position.x, 0.0f, 0.5f);
    EXPECT_NEAR(CAircraft::aircraft[2].position.y, 1300.0f, 0.5f);
    At(0);
    EXPECT_NEAR(CAircraft::aircraft[1].position.y, -2600.0f, 0.5f);
    EXPECT_FLOAT_EQ(CAircraft::aircraft[2].position.z, 600.0f);

    // Low quality: no aircraft, no trail, no light.
    CAircraft::ClearTrails();
    // A marker position: if the update moved the plane, z would become 550. The hour, time and
    // camera are otherwise ones at which light 101 shows, so only the quality setting can suppress
    // it.
    CAircraft::aircraft[0].position = CVec3(0.0f, 0.0f, 0.0f);
    CMobileSettings::rows[CMobileSettings::kVisualQuality].value = 1;
    CTimeOfDay::hours = 23;
    CGameCamera::cameraMatrix.position = CVec3(0.0f, 2200.0f, 0.0f);
    At(512);
    EXPECT_FLOAT_EQ(CAircraft::aircraft[0].position.z, 0.0f);
    EXPECT_EQ(CAircraft::aircraft[0].trailTimes[0], 0u);
    EXPECT_EQ(CCoronaRegistry::Find(101), nullptr);
}

TEST_F(AircraftTest, LightsBlinkByTheirHoursAndRules)
{
    struct Case {
        uint8_t hour;
        uint32_t time;
        uint64_t id;
        bool requested;
    };
    // Camera near each plane at time near 0 (a is about 0): plane 1 at (0, 2200), 2 at (0, -2600), 3 at (2100, 0).
    const Case cases[] = {
        {23, 512, 101, true},   {23, 0, 101, false},  {6, 512, 101, true},   {7, 512, 101, false},
        {22, 512, 101, false},  {22, 162, 102, true}, {22, 162 + 512, 102, false}, {21, 162, 102, false},
        {21, 312, 103, true},   {21, 0, 103, false},  {5, 312, 103, true},   {12, 312, 103, false},
    };
    const CVec3 near[3] = {CVec3(0.0f, 2200.0f, 550.0f), CVec3(0.0f, -2600.0f, 500.0f), CVec3(2100.0f, 0.0f, 600.0f)};
    // Neighbouring hours pin down the limits: light 101 is on at 23 and 6 but off at 22 and 7.
    // Paired times at one hour test the blinking, such as 162 against 674 for light 102.
    for (const Case& c : cases) {
        // Emptied for each case, so a corona requested by an earlier case cannot be found by
        // mistake.
        CCoronaRegistry::Init();
        CGameCamera::cameraMatrix.position = near[c.id - 101];
        CTimeOfDay::hours = c.hour;
        At(c.time);
        const CCorona* corona = CCoronaRegistry::Find(c.id);
        EXPECT_EQ(corona != nullptr, c.requested) << c.id << " at " << int(c.hour) << ":" << c.time;
        if (corona) {
            EXPECT_EQ(corona->size, 5.0f);
        }
    }
}

TEST_F(AircraftTest, TrailsPushEveryTwoSecondsAndFadeOverTheirLastTenSeconds)
{
    At(1000);
    EXPECT_EQ(CAircraft::aircraft[0].trailTimes[0], 1000u) << "an empty trail takes the head at once";
    EXPECT_EQ(CAircraft::aircraft[0].trailTimes[1], 0u);
    At(3000);
    EXPECT_EQ(CAircraft::aircraft[0].trailTimes[0], 1000u) << "2000 ms is not yet more than 2000";
    EXPECT_FLOAT_EQ(CAircraft::aircraft[0].trail[0].x, CAircraft::aircraft[0].position.x) << "the head follows";
    At(3001);
    EXPECT_EQ(CAircraft::aircraft[0].trailTimes[0], 3001u);
    EXPECT_EQ(CAircraft::aircraft[0].trailTimes[1], 1000u);
    // Steps of 2001 ms are just long enough to push a point on each call. The last call is at
    // 39019, making 20 pushes in all, so the earliest points have dropped off the end.
    for (uint32_t t = 5002; t < 40000; t += 2001)
        At(t);
    EXPECT_NE(CAircraft::aircraft[0].trailTimes[15], 0u) << "the trail is full";

    // At 41000: ages run from about 0 up; points older than 30 s are emptied, the last 10 s fade.
    CFrameClock::gameTimeMs = 41000;
    const int32_t alpha = static_cast<int32_t>(CAircraft::TrailVisibility() * 110.0f);
    // The cast truncates, so 109 rather than 110 means the visibility is just below 1 even in
    // clear weather.
    ASSERT_EQ(alpha, 109);
    const int32_t vertices = CAircraft::FillTrailBatch(0, alpha);
    // Counted after FillTrailBatch, since that call is what empties the expired points. Index 15
    // holds time 9004, aged 31996, and goes; the next, 11005, is 29995 old and stays, leaving 15.
    int32_t expected = 0;
    for (int32_t k = 0; k < CAircraftRecord::kTrailPoints; ++k)
        expected += CAircraft::aircraft[0].trailTimes[k] != 0 ? 1 : 0;
    EXPECT_EQ(vertices, expected);
    EXPECT_LT(vertices, CAircraftRecord::kTrailPoints) << "the oldest points were emptied";
    // Separate line segments: n points make n - 1 segments of two indices each, so 15 points give
    // 28.
    EXPECT_EQ(RenderScratchBuffer.indexCount, 2 * (vertices - 1));
    for (int32_t k = 0; k < vertices; ++k) {
        const uint32_t age = 41000 - CAircraft::aircraft[0].trailTimes[k];
        // Full strength up to an age of 20000 ms, then linear to zero at 30000. The point from
        // 17008 is 23992 old: 0.6008 * 109 = 65.5, stored as 65.
        const float fade = std::min((30000.0f - static_cast<float>(age)) / 10000.0f, 1.0f);
        EXPECT_EQ(RenderScratchBuffer.vertices[k].colour[3], static_cast<uint8_t>(static_cast<int32_t>(fade * 109)))
            << "age " << age;
        EXPECT_EQ(RenderScratchBuffer.vertices[k].colour[0], 255);
    }
    EXPECT_LT(RenderScratchBuffer.vertices[vertices - 1].colour[3], 109) << "the oldest left is fading";

    // Weather hides the trails.
    CWeatherSystem::foggyness = 1.0f;
    EXPECT_LE(CAircraft::TrailVisibility(), 0.0001f);
}

} // namespace
