/*
 * Checks the static fire table CFireRegistry through its whole life cycle: starting, growing,
 * merging, spreading, dousing, and setting peds and vehicles alight. The fixture puts the table,
 * clock, camera and random generator into a known state before each test and undoes this
 * afterwards, because all of them are shared statics. Tests start fires through the registry,
 * often set strength by hand to skip slow growth, and then move time with FireFrame or
 * FramesUntil. Results are read straight from the fire records, the spread cells and the fixture's
 * own wanted state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/gameplay/WantedState.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/script/ScriptEngine.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/WaterSurface.h"
#include "testkit/FxTestEffects.h"
#include "testkit/WantedWatch.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "testkit/WaterFileWriter.h"

namespace {

// Slots of the static model store that the tests point at the fixture's own definitions; TearDown
// nulls both so that no pointer outlives the fixture.
constexpr int32_t kFireTruckTestModel = 460;
constexpr int32_t kCarTestModel = 400;

// Fires over flat ground (top at 0, -30..30 on both axes) on an injected clock (20 ms frames, step 1) and the
// seeded generator; the camera stands at the origin.
class FireRegistryTest : public ::testing::Test, public PedTestWorld {
protected:
    void SetUp() override
    {
        SetUpWorld();
        Ground(0.0f);
        // Camera position and frame counter are statics shared with other tests, so their old
        // values are kept here and written back in TearDown.
        savedCamera = CGameCamera::cameraMatrix.position;
        savedFrame = CFrameClock::frameCounter;
        CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 0.0f);
        CFrameClock::gameTimeMs = 100000;
        CFrameClock::timeStep = 1.0f;
        CFireRegistry::Init();
        // The spread cells are cleared here as well as calling Init, since a cell still taken from
        // an earlier test would make SpreadFireNear refuse that spot.
        for (uint8_t& cell : CFireRegistry::spreadCells)
            cell = 0;
        // Merging, spreading and catching fire depend on random numbers; a fixed seed makes the
        // frame counts in the tests repeatable.
        GameRandomSeed(11);
    }
    void TearDown() override
    {
        // Fires go out while the entities they burn on still exist; the world is torn down last.
        CFireRegistry::ExtinguishAll();
        CFireRegistry::Init();
        for (uint8_t& cell : CFireRegistry::spreadCells)
            cell = 0;
        testkit::ClearWater();
        // The player record is static but the wanted state is a member of the fixture, so the link
        // has to be cut before the fixture is destroyed.
        CPlayerRecord::ms_players[0].playerData.wanted = nullptr;
        // The record has a ped only in tests that called Player, hence the check.
        if (CPlayerRecord::ms_players[0].ped)
            CPlayerRecord::ms_players[0].ped->playerData = nullptr;
        CModelDefStore::ms_models[kFireTruckTestModel] = nullptr;
        CModelDefStore::ms_models[kCarTestModel] = nullptr;
        CGameCamera::cameraMatrix.position = savedCamera;
        CFrameClock::frameCounter = savedFrame;
        CFrameClock::gameTimeMs = 0;
        TearDownWorld();
    }

    // One frame: the clock moves on by 20 ms, the cells age and the fires burn.
    static void FireFrame()
    {
        // 20 ms goes with the time step of 1 set in SetUp.
        CFrameClock::gameTimeMs += 20;
        ++CFrameClock::frameCounter;
        // Cells age before the fires burn, so a cell taken during Update keeps its full starting
        // age until a later frame at the earliest.
        CFireRegistry::AgeSpreadCells();
        CFireRegistry::Update();
    }
    // Frames until the condition holds (at most `limit`); the count run.
    template <class F>
    static int32_t FramesUntil(F done, int32_t limit)
    {
        // The condition is tested before the first frame, so 0 means it held already. A result
        // equal to the limit does not tell success from failure, which is why callers check the
        // condition again afterwards.
        int32_t n = 0;
        while (!done() && n < limit) {
            FireFrame();
            ++n;
        }
        return n;
    }
    // Creates a ped of type 0 and links it with player record 0 in both directions. The record's
    // wanted pointer leads to the fixture's member, where the tests look for reported crimes.
    CPedEntity* Player(const CVec3& at)
    {
        CPedEntity* p = Ped(0, at);
        CPlayerRecord::ms_players[0].ped = p;
        CPlayerRecord::ms_players[0].playerData.wanted = &wanted;
        p->playerData = &CPlayerRecord::ms_players[0].playerData;
        return p;
    }

    CVec3 savedCamera;
    uint32_t savedFrame = 0;
    CWantedState wanted;
    // Members rather than locals, because the model store keeps pointers to them until TearDown
    // clears the slots.
    CVehicleModelDef truckDef;
    CVehicleModelDef carDef;

    // The fire effects, until the fixture goes.
    void LoadEffects()
    {
        // Needed only by tests that look at a fire's effect. A failed ASSERT here returns from
        // this helper alone; the calling test carries on.
        fxScope = std::make_unique<testkit::FxTestEffects>(
            std::vector<std::string>{"fire", "fire_med", "fire_large", "riot_smoke"});
        ASSERT_TRUE(fxScope->Ok());
    }
    // Null in tests without effects. It is released with the fixture object, after TearDown has
    // put out the fires that use these effects.
    std::unique_ptr<testkit::FxTestEffects> fxScope;
};

// Growth and merging are checked apart: first one fire alone near its band limit, then two fires
// one unit apart, off the ground patch.
TEST_F(FireRegistryTest, GrowthStopsShortOfTheNextWholeStrengthWhileAMergeAddsAPoint)
{
    LoadEffects();
    CFireInstance* fire = CFireRegistry::StartFireAt(nullptr, 1000000, 0, 5.0f, 5.0f, 0.0f);
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->fireFlags, CFireInstance::FIRE_ACTIVE | CFireInstance::FIRE_STARTED | CFireInstance::FIRE_UNSPREAD);
    ASSERT_NE(fire->effect, nullptr);
    EXPECT_EQ(fire->effect->blueprint, gFxCore.HasBlueprint("fire"));
    // Set by hand just below 2 so that 200 frames, 4 s, are enough to reach the limit.
    fire->strength = 1.9f;
    for (int32_t i = 0; i < 200; ++i)
        FireFrame();
    EXPECT_LT(fire->strength, 2.0f) << "growth never carries a fire into the next band";
    EXPECT_GT(fire->strength, 1.99f);

    // Away from the ground no fire spreads: only the merge changes the two.
    CGameCamera::cameraMatrix.position = CVec3(100.0f, 100.0f, 0.0f);
    CFireInstance* strong = CFireRegistry::StartFireAt(nullptr, 1000000, 5, 100.0f, 100.0f, 0.0f);
    CFireInstance* weak = CFireRegistry::StartFireAt(nullptr, 1000000, 3, 101.0f, 100.0f, 0.0f);
    ASSERT_TRUE(strong && weak);
    strong->strength = 1.5f;
    weak->strength = 0.5f;   // burned down: only such fires are absorbed
    // The merge comes on a random frame. The limit of 20000 frames is 400 s, well inside the
    // 1000000 ms both fires were given, so the weak one cannot simply run out first.
    const int32_t frames = FramesUntil([&] { return !weak->IsActive(); }, 20000);
    ASSERT_FALSE(weak->IsActive()) << "no merge in " << frames << " frames";
    EXPECT_GE(strong->strength, 2.5f) << "a whole point added";
    EXPECT_LT(strong->strength, 3.0f);
    // The surviving fire moves 0.3 of the way towards the absorbed one: 100 + 0.3 x (101 - 100) =
    // 100.3.
    EXPECT_NEAR(strong->position.x, 100.3f, 1e-3f);
    EXPECT_EQ(strong->spreadCount, 3) << "the smaller spread count";
    // The merge took the strength from 1.5 past 2, so the fire changed band and got a new effect.
    EXPECT_EQ(strong->effect->blueprint, gFxCore.HasBlueprint("fire_large"));
}

TEST_F(FireRegistryTest, AScriptedFireBurnsUntilTheScriptFlagsAreClearedThenBurnsDown)
{
    const int32_t handle = CFireRegistry::StartScriptFire(CVec3(3.0f, 3.0f, 0.0f), nullptr, 0, 2);
    // A handle that no longer matches gives -1, so the check below must pass before the index is
    // used on the table.
    const int32_t index = CScriptEngine::HandleToIndex(handle, 5);
    ASSERT_GE(index, 0);
    // A reference into the static table: it can still be read after the fire has gone out.
    CFireInstance& fire = CFireRegistry::fires[index];
    // 0x17 is bits 0, 1, 2 and 4; bit 3 is left out of the comparison.
    EXPECT_EQ(fire.fireFlags & 0x17, 0x17);
    EXPECT_EQ(fire.strength, 2.0f);
    EXPECT_EQ(fire.handleGeneration, 2) << "the handle scheme advanced the record's generation";

    for (int32_t i = 0; i < 5000; ++i)   // 100 s
        FireFrame();
    EXPECT_TRUE(fire.IsActive()) << "a scripted fire never times out";
    EXPECT_FALSE(CFireRegistry::IsScriptFireOut(index));
    EXPECT_LT(fire.strength, 3.0f);

    CFireRegistry::ClearScriptFlags();
    EXPECT_EQ(CScriptEngine::HandleToIndex(handle, 5), -1) << "the handle is no longer the script's";
    FireFrame();
    // The end time passed long ago while the script flag held the fire, so the first frame without
    // the flag already drops it out of band 2.
    EXPECT_LT(fire.strength, 2.0f) << "an expired band steps down at once";
    const uint32_t start = CFrameClock::gameTimeMs;
    FramesUntil([&] { return !fire.IsActive(); }, 2000);
    EXPECT_FALSE(fire.IsActive());
    // The step out of band 2 happened before the start time was taken, which leaves bands 1 and 0:
    // 2 x 7000 = 14000 ms. The tolerance of 40 is two frames.
    EXPECT_NEAR(static_cast<double>(CFrameClock::gameTimeMs - start), 14000.0, 40.0) << "two 7000 ms bands";
    EXPECT_TRUE(CFireRegistry::IsScriptFireOut(index));
}

TEST_F(FireRegistryTest, FiresSpreadOnlyBelowTwentyFiveActiveThroughFreeCells)
{
    // 25 fires 5 apart: too far to merge, too many to spread.
    for (int32_t i = 0; i < 25; ++i)
        ASSERT_NE(CFireRegistry::StartFireAt(nullptr, 10000000, 100, -10.0f + 5.0f * static_cast<float>(i % 5),
                                             -10.0f + 5.0f * static_cast<float>(i / 5), 0.0f),
                  nullptr);
    for (int32_t i = 0; i < 1500; ++i)
        FireFrame();
    EXPECT_EQ(CFireRegistry::CountActiveFires(), 25) << "no fire spreads with 25 active";

    // Any one of the 25 would do; what matters is that 24 remain, one below the limit.
    CFireRegistry::fires[12].PutOut();
    FramesUntil([] { return CFireRegistry::CountActiveFires() == 25; }, 3000);
    ASSERT_EQ(CFireRegistry::CountActiveFires(), 25) << "below the limit a fire spreads";
    const CFireInstance* spread = nullptr;
    // Fires from StartFireAt carry the unspread bit, so the one active fire without it is the fire
    // that spread.
    for (const CFireInstance& f : CFireRegistry::fires)
        if (f.IsActive() && !(f.fireFlags & CFireInstance::FIRE_UNSPREAD))
            spread = &f;
    ASSERT_NE(spread, nullptr);
    EXPECT_NEAR(spread->position.z, 0.0f, 1e-3f) << "started on the ground below";
    // The parents had 100 spreads each and the child gets one less.
    EXPECT_EQ(spread->spreadCount, 99);
    // Still the full 6: the loop stopped in the very frame of the spread, and that frame's ageing
    // ran before it.
    EXPECT_EQ(CFireRegistry::spreadCells[CFireRegistry::SpreadCellOf(spread->position.x, spread->position.y)], 6);
}

// A cell index is (x mod 32) x 32 + (y mod 32), with the coordinates cut towards zero first. For
// (-3.5, -20.2) that is -3 and -20, which wrap to 29 and 12, giving 29 x 32 + 12 = 940. Cutting
// towards zero puts -0.5 and 0.5 in the same cell.
TEST_F(FireRegistryTest, SpreadCellsWrapNegativeCoordinatesAndAgeOneCellPerFrame)
{
    const struct {
        float x, y;
        int32_t cell;
    } rows[] = {
        {0.0f, 0.0f, 0},      {5.7f, 9.2f, 5 * 32 + 9},  {-0.5f, 0.5f, 0},        {-1.5f, -33.2f, 31 * 32 + 31},
        {33.0f, 65.0f, 33}, {-32.0f, 0.0f, 0},        {-3.5f, -20.2f, 29 * 32 + 12},
        // Far out and not numbers at all: a script's fire can stand anywhere.
        {3.0e10f, 5.0f, 5}, {-2.4e18f, 2.4e18f, 0}, {std::nanf(""), 7.0f, 7}, {INFINITY, -INFINITY, 0},
    };
    for (const auto& r : rows)
        EXPECT_EQ(CFireRegistry::SpreadCellOf(r.x, r.y), r.cell) << r.x << ", " << r.y;

    ASSERT_TRUE(CFireRegistry::SpreadFireNear(4, true, -3.5f, -20.2f, 5.0f, 10.0f));
    const int32_t cell = 29 * 32 + 12;
    EXPECT_EQ(CFireRegistry::spreadCells[cell], 6);
    const CFireInstance* fire = CFireRegistry::ClosestActiveFire(CVec3(-3.5f, -20.2f, 0.0f), false);
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->fireFlags & 0x1F, CFireInstance::FIRE_ACTIVE | CFireInstance::FIRE_SCRIPTED |
                                          CFireInstance::FIRE_STARTED)
        << "scripted as asked, unspread bit cleared";
    EXPECT_EQ(fire->spreadCount, 4);
    // (29.5, 12.5) is more than 30 units away from the first fire but wraps to the same 29 and 12,
    // so distant places can block one another.
    EXPECT_FALSE(CFireRegistry::SpreadFireNear(4, false, 29.5f, 12.5f, 5.0f, 10.0f)) << "the same cell is taken";
    // 100 wraps to 4, and cell (4, 4) is free, so the refusal comes from the missing ground alone.
    EXPECT_FALSE(CFireRegistry::SpreadFireNear(4, false, 100.0f, 100.0f, 5.0f, 10.0f)) << "no ground below";

    // The cell of frame f is (f >> 5) mod 32 + (f mod 32) x 32: frame 12 x 32 + 29 ages cell (29, 12).
    CFrameClock::frameCounter = 12 * 32 + 29 + 1;
    // The counter stands at 414, which selects 12 + 30 x 32 = 972 instead of 940.
    CFireRegistry::AgeSpreadCells();
    EXPECT_EQ(CFireRegistry::spreadCells[cell], 6) << "another frame ages another cell";
    // The age goes 6, 5, 4 and then straight to 0, where it stays. A cell's turn comes once in
    // 1024 frames, 20.48 s at 20 ms, and a taken cell is free after its third turn.
    const uint8_t ages[] = {5, 4, 0, 0};
    for (uint8_t age : ages) {
        CFrameClock::frameCounter = 12 * 32 + 29;
        CFireRegistry::AgeSpreadCells();
        EXPECT_EQ(CFireRegistry::spreadCells[cell], age);
    }
    EXPECT_TRUE(CFireRegistry::SpreadFireNear(4, false, 29.5f, 12.5f, 5.0f, 10.0f)) << "free again";
}

// Water douses by its source: a fire truck's 24 times as fast, whoever the player is and wherever he sits; any other
// water at the plain rate, even with the player in a fire truck.
TEST_F(FireRegistryTest, FireTruckWaterDousesTwentyFourTimesFaster)
{
    LoadEffects();
    CFireInstance* fire = CFireRegistry::StartFireAt(nullptr, 100000, 0, 2.0f, 0.0f, 0.0f);
    ASSERT_NE(fire, nullptr);
    // Writing the strength directly does not touch the effect, so the fire keeps the one it
    // started with until a band change replaces it.
    fire->strength = 2.6f;
    CFrameClock::frameCounter = 8;   // a steam frame
    EXPECT_FALSE(CFireRegistry::DouseInSphere(2.0f, 3.0f, 0.0f, 3.0f, 1.0f, nullptr)) << "strictly within the radius";
    ASSERT_TRUE(CFireRegistry::DouseInSphere(2.0f, 0.5f, 0.0f, 3.0f, 1.0f, nullptr));
    EXPECT_NEAR(fire->strength, 2.58f, 1e-5f);
    EXPECT_TRUE(fire->fireFlags & CFireInstance::FIRE_DOUSED);

    truckDef.SetName("firetru");
    CModelDefStore::ms_models[kFireTruckTestModel] = &truckDef;
    CVehicleEntity* truck = Vehicle(kFireTruckTestModel, CVec3(20.0f, 0.0f, 0.0f));
    CVehicleEntity* playersTruck = Vehicle(kFireTruckTestModel, CVec3(30.0f, 0.0f, 0.0f));
    CPedEntity* player = Player(CVec3(30.0f, 0.0f, 0.0f));
    player->SetVehicle(playersTruck);
    player->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    CFrameClock::frameCounter = 9;
    // The player is passed as the source, not his truck, so the plain 0.02 applies: 2.58 - 0.02 =
    // 2.56.
    ASSERT_TRUE(CFireRegistry::DouseInSphere(2.0f, 0.5f, 0.0f, 3.0f, 1.0f, player));
    EXPECT_NEAR(fire->strength, 2.56f, 1e-5f) << "other water with the player in a truck: x 1";
    player->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    player->SetVehicle(nullptr);

    ASSERT_TRUE(CFireRegistry::DouseInSphere(2.0f, 0.5f, 0.0f, 3.0f, 1.0f, truck));
    EXPECT_NEAR(fire->strength, 2.08f, 1e-5f) << "a truck's water with the player on foot: 24 x 0.02";
    EXPECT_EQ(fire->effect->blueprint, gFxCore.HasBlueprint("fire")) << "the effect stays while the band does";
    // 2.08 - 0.48 = 1.60 crosses from band 2 to band 1, the first change of band since the
    // strength was set by hand.
    CFireRegistry::DouseInSphere(2.0f, 0.5f, 0.0f, 3.0f, 1.0f, truck);
    EXPECT_EQ(fire->effect->blueprint, gFxCore.HasBlueprint("fire_med")) << "the band changed";
    // From 1.60 the hits leave 1.12, 0.64, 0.16 and -0.32, so the fourth one is just enough.
    for (int32_t i = 0; i < 4 && fire->IsActive(); ++i)
        CFireRegistry::DouseInSphere(2.0f, 0.5f, 0.0f, 3.0f, 1.0f, truck);
    EXPECT_FALSE(fire->IsActive()) << "below 0 the fire goes out";
}

// The crime depends on the victim, and one is reported only when a creator is given. Victims share
// one spot, so each fire is put out before the next row.
TEST_F(FireRegistryTest, SettingVehiclesAndPedsOnFireReportsTheCreatorsCrime)
{
    CPedEntity* player = Player(CVec3(20.0f, 20.0f, 0.0f));
    const struct {
        const char* what;
        int32_t pedType;   // -1: a vehicle
        bool byPlayer;
        int32_t crime;     // -1: none reported
    } rows[] = {
        {"a vehicle", -1, true, 15}, {"a cop", 6, true, 14}, {"a civilian", 4, true, 13}, {"no creator", 4, false, -1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // Without this the row with no creator would still see the crime of the row before.
        wanted.ClearQueuedCrimes();
        // The casts give both branches of the conditional the same pointer type.
        CWorldEntity* victim = r.pedType < 0 ? static_cast<CWorldEntity*>(Vehicle(kPedModel, CVec3(-5, -5, 0)))
                                             : static_cast<CWorldEntity*>(Ped(r.pedType, CVec3(-5, -5, 0)));
        CFireInstance* fire = CFireRegistry::SetEntityOnFire(victim, r.byPlayer ? player : nullptr, 7000, 100);
        ASSERT_NE(fire, nullptr);
        EXPECT_EQ(fire->entity, victim);
        EXPECT_EQ(testkit::LastQueuedKind(wanted), r.crime);
        EXPECT_EQ(CFireRegistry::SetEntityOnFire(victim, player, 7000, 100), nullptr) << "burns already";
        fire->PutOut();
    }
}

// Each refusal is tried with the other conditions met, so that just one reason can apply; then the
// table of 60 is filled to its end.
TEST_F(FireRegistryTest, FiresAreRefusedOnWaterOnFireProofOrDeadEntitiesAndWhenTheTableIsFull)
{
    testkit::SetFlatWater(1.0f);
    EXPECT_EQ(CFireRegistry::StartFireAt(nullptr, 7000, 0, 0.0f, 0.0f, 0.5f), nullptr) << "under the water surface";
    EXPECT_NE(CFireRegistry::StartFireAt(nullptr, 7000, 0, 0.0f, 0.0f, 1.5f), nullptr);
    testkit::ClearWater();

    CVehicleEntity* proof = Vehicle(kPedModel, CVec3(-5, -5, 0));
    proof->m_physicalFlags |= PHYS_IMMUNE_TO_FIRE;
    carDef.vehicleType = 0;
    CModelDefStore::ms_models[kCarTestModel] = &carDef;
    CCarEntity* wreck = Keep(new CCarEntity(kCarTestModel, 1, false));
    wreck->GetFullMatrix().position = CVec3(-8, -5, 0);
    CWorldGrid::AddEntity(wreck);
    wreck->damageState.SetEngineDamage(225);
    CPedEntity* dead = Ped(4, CVec3(-5, -8, 0));
    dead->pedState = PED_DEAD;
    EXPECT_EQ(CFireRegistry::SetEntityOnFire(proof, nullptr, 7000, 0), nullptr);
    EXPECT_EQ(CFireRegistry::SetEntityOnFire(wreck, nullptr, 7000, 0), nullptr);
    EXPECT_EQ(CFireRegistry::SetEntityOnFire(dead, nullptr, 7000, 0), nullptr);

    // Starts at 1 because the fire above the water still holds one record: 59 more make 60. These
    // reach x = 59, past the ground patch, which StartFireAt accepts.
    for (int32_t i = 1; i < CFireRegistry::kFires; ++i)
        ASSERT_NE(CFireRegistry::StartFireAt(nullptr, 7000, 0, static_cast<float>(i), 0.0f, 0.0f), nullptr);
    EXPECT_EQ(CFireRegistry::StartFireAt(nullptr, 7000, 0, 0.0f, 5.0f, 0.0f), nullptr) << "61st";
    // A live, unprotected civilian, refused only because no record is free.
    EXPECT_EQ(CFireRegistry::SetEntityOnFire(Ped(4, CVec3(3, 3, 0)), nullptr, 7000, 0), nullptr);

    // A script takes over an ordinary fire's record, but never another script fire's.
    for (int32_t i = 0; i < CFireRegistry::kFires; ++i)
        EXPECT_GE(CFireRegistry::StartScriptFire(CVec3(0.0f, 2.0f, 0.0f), nullptr, 0, 1), 0) << i;
    // By now all 60 records belong to script fires, so there is none left to take over.
    EXPECT_EQ(CFireRegistry::StartScriptFire(CVec3(0.0f, 2.0f, 0.0f), nullptr, 0, 1), -1);
}

TEST_F(FireRegistryTest, ThePlayerCloseByCatchesFireAndVehiclesNearbyOnARandomFrame)
{
    CPedEntity* player = Player(CVec3(1.0f, 0.0f, 0.0f));
    CFireInstance* fire = CFireRegistry::StartFireAt(nullptr, 1000000, 0, 0.0f, 0.0f, 0.0f);
    player->GetFullMatrix().position = CVec3(1.1f, 0.0f, 0.0f);   // squared distance 1.21
    FireFrame();
    EXPECT_EQ(player->fire, nullptr);
    player->GetFullMatrix().position = CVec3(1.0f, 0.0f, 0.0f);
    FireFrame();
    ASSERT_NE(player->fire, nullptr);
    // The clock has not moved since the frame that lit him, so the end time can be compared
    // exactly.
    EXPECT_EQ(player->fire->endTime, CFrameClock::gameTimeMs + 2333) << "a player burns for 2333 ms";
    player->fire->PutOut();
    // Taken out of reach so that he neither catches fire again nor brings a second fire near the
    // vehicles.
    player->GetFullMatrix().position = CVec3(20.0f, 20.0f, 0.0f);

    CVehicleEntity* near = Vehicle(kPedModel, CVec3(0.0f, 1.9f, 0.0f));
    CVehicleEntity* far = Vehicle(kPedModel, CVec3(0.0f, -2.1f, 0.0f));
    // The chance is drawn at random, so up to 2000 frames, 40 s, are allowed; the fire itself
    // lasts 1000 s.
    const int32_t frames = FramesUntil([&] { return near->fire != nullptr; }, 2000);
    EXPECT_NE(near->fire, nullptr);
    EXPECT_GT(frames, 0) << "not on every frame";
    EXPECT_EQ(far->fire, nullptr);
    EXPECT_EQ(near->fire->spreadCount, 0);
    EXPECT_TRUE(fire->IsActive());
}

} // namespace
