/*
 * Runs scripts of commands between 700 and 799 for one frame and checks the traced conditions, the
 * result globals and the entities and static tables they changed. Several tests loop over a table
 * of cases and build a new script for each, so one case does not depend on another's code.
 * Commands that store a value write to numbered globals, read back through Result and ResultFloat,
 * while yes-or-no commands are followed by 2504, which traces the answer. The fixture adds a car
 * model, roads, zones and a marker log to the ped test world. Many tests overwrite static game
 * data, such as weapon records, statistics and the camera, and put it back themselves before they
 * end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "Code/Core/NameKey.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/ZoneMap.h"
#include "Code/ai/PedSquad.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/MenuManager.h"
#include "Code/gameplay/PickupManager.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/TextTable.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/WeaponData.h"
#include "Code/paths/DriveMissions.h"
#include "Code/peds/PedSpawner.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/worldfx/Markers.h"
#include "Code/worldfx/WaterSurface.h"
#include "tests/Code/paths/RoadFixture.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "tests/Code/script/ScriptFixture.h"
#include "testkit/WaterFileWriter.h"
#include "testkit/WorldEffectsLog.h"

namespace {

using scripttest::FloatOf;
using scripttest::g_trace;
using testkit::ScriptCode;
using testkit::ScriptFile;
using testkit::ScriptFileLayout;

constexpr uint16_t kSc700Var = 16;   // result globals, 4 bytes apart
// Cars of this number find their definition in the fixture's carDef for the length of one test.
constexpr int32_t kSc700CarModel = 400;

// Commands 700-799 over flat ground at height 2 (a slab of +-30 around the origin), with a car model whose cars
// stand 0.5 above their position's ground.
class Sc700Test : public scripttest::ScriptFixture, public PedTestWorld {
protected:
    void SetUp() override
    {
        SetUpWorld();
        ScriptFixture::SetUp();
        CMissionCleanupList::Init();
        CRoadNetwork::Init();
        CZoneMap::Init();
        MarkerLog::Clear();
        // The bottom at -0.5 is the base height that the driving test expects to be added: ground
        // 2 plus 0.5 gives a target of 2.5.
        carShape.box.Set(CVec3(-1.0f, -2.0f, -0.5f), CVec3(1.0f, 2.0f, 1.0f));
        carShape.sphere.Set(CVec3(0.0f, 0.0f, 0.0f), 2.5f);
        carDef.vehicleType = 0;
        carDef.SetCollision(&carShape, false);
        // The static table points into the fixture from here on, so TearDown has to null the
        // entry.
        CModelDefStore::ms_models[kSc700CarModel] = &carDef;
        // Command 733 raises this static count, so its value is kept and put back in TearDown.
        savedScriptCount = CPedSpawner::scriptCount;
        Ground(2.0f);
    }
    void TearDown() override
    {
        for (CCarEntity* car : cars) {
            // A test may give a car another model number, as the query test does with 539. The car
            // gets back the number it entered the grid with before it is removed and deleted.
            car->m_modelIndex = kSc700CarModel;
            CWorldGrid::RemoveEntity(car);
            delete car;
        }
        CModelDefStore::ms_models[kSc700CarModel] = nullptr;
        MarkerLog::Clear();
        CMissionCleanupList::Init();
        CRoadNetwork::Init();
        CZoneMap::Init();
        // The brief commands and the random ped command leave these two changed. Without the
        // reset, the next test could inherit a ped handle that no longer names anything.
        CScriptEngine::printHistory = 1;
        CScriptEngine::lastRandomPed = -1;
        CPedSpawner::scriptCount = savedScriptCount;
        ScriptFixture::TearDown();
        TearDownWorld();
    }

    // The car stands at its place before it enters the grid. `cars` owns it and TearDown deletes
    // it, so cars made in a loop stay in the world until the test ends.
    CCarEntity* Car(const CVec3& at)
    {
        CCarEntity* car = new CCarEntity(kSc700CarModel, 2, true);
        car->EnsureMatrix();
        car->SetPosition(at);
        CWorldGrid::AddEntity(car);
        cars.push_back(car);
        return car;
    }
    // The overloads pick the pool by the pointer's type; a car pointer converts to the vehicle
    // version.
    static int32_t Handle(const CPedEntity* ped) { return CEntityPools::PedHandle(ped); }
    static int32_t Handle(const CVehicleEntity* v) { return CEntityPools::VehicleHandle(v); }
    // The handle is read before the vehicle is deleted, so it is well formed but stale when a
    // script uses it.
    static int32_t GoneVehicleHandle()
    {
        auto* v = new CVehicleEntity;
        const int32_t h = CEntityPools::VehicleHandle(v);
        delete v;
        return h;
    }

    // Runs `code` (labelled "s") once in a thread of its own; `beforeFrame` runs after the engine's
    // initialisation, just before the frame.
    CScriptThread* Run(ScriptCode& code, bool mission = false, const std::function<void()>& beforeFrame = {})
    {
        // The wait stops the thread right after the commands under test. It is added to the
        // caller's object, so the script grows with each Run.
        code.Wait(1000).EndThread();
        file = Script(code);
        layout = Load(file);
        CScriptThread* t = StartAt(layout, file, "s");
        // Written in both cases, so a thread slot used by an earlier mission run does not keep its
        // mark.
        t->isMission = mission ? 1 : 0;
        if (beforeFrame)
            beforeFrame();
        // Cleared last before the frame, so the trace holds nothing from earlier runs.
        g_trace.clear();
        Frame();
        return t;
    }
    // Turns a result number into its byte offset: Result(2) reads the global at 16 + 4 * 2 = 24.
    // Var gives the same offset to the script that writes it, so the two must stay in step.
    static int32_t Result(int32_t i) { return CScriptEngine::ReadGlobalInt(kSc700Var + 4 * i); }
    // Globals are untyped words, so the same four bytes are read here as a float.
    static float ResultFloat(int32_t i) { return FloatOf(Result(i)); }
    static uint16_t Var(int32_t i) { return static_cast<uint16_t>(kSc700Var + 4 * i); }
    void ExpectNoScriptError() { EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError; }

    CCollisionShape carShape;
    CVehicleModelDef carDef;
    // Owns the cars made by Car; the pointers are raw and are freed in TearDown.
    std::vector<CCarEntity*> cars;
    int32_t savedScriptCount = 0;
    ScriptFile file;
    ScriptFileLayout layout;
};

// 704 gives the nearest footpath node's position and 705 the point beside the nearest car node; far from every
// loaded node both write 0, 0, 0 and are false.
TEST_F(Sc700Test, NearestNodesAndNoneFarAway)
{
    testkit::RoadNetworkWriter w;
    const int32_t a = w.AddCarNode(-2900.0f, -2900.0f, 4.0f);
    const int32_t b = w.AddCarNode(-2880.0f, -2900.0f, 4.0f);
    // The link gives the car node a road direction and a width, and the roadside point is worked
    // out from both.
    w.Connect(a, b, 1);
    w.AddPedNode(-2890.0f, -2905.0f, 3.0f);
    // Only areas that hold a node are built and loaded. The far cases then ask from the opposite
    // corner of the map, where no loaded node is near.
    for (int32_t area : w.UsedAreas())
        ASSERT_TRUE(LoadAreaBytes(area, w.BuildArea(area)));

    // For the roadside case the offset is 1 + 2.7 = 3.7. Left of +x is +y, so y becomes -2900 +
    // 3.7 = -2896.3, while x and z stay those of the node.
    struct Case {
        const char* what;
        uint16_t op;
        CVec3 from;
        bool found;
        CVec3 expected;
    } cases[] = {
        {"footpath node", 704, {-2891.0f, -2904.0f, 3.0f}, true, {-2890.0f, -2905.0f, 3.0f}},
        // width 16/16 + 2.7 beside the link, on the left of its +x direction
        {"roadside of the car node", 705, {-2899.0f, -2899.0f, 4.0f}, true, {-2900.0f, -2896.3f, 4.0f}},
        {"footpath, far away", 704, {2900.0f, 2900.0f, 0.0f}, false, {0.0f, 0.0f, 0.0f}},
        {"road, far away", 705, {2900.0f, 2900.0f, 0.0f}, false, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ScriptCode code;
        code.Label("s").Op(k.op).Float(k.from.x).Float(k.from.y).Float(k.from.z);
        code.Global(Var(0)).Global(Var(1)).Global(Var(2)).Op(2504);
        CScriptEngine::WriteGlobalInt(kSc700Var, 12345);
        Run(code);
        EXPECT_EQ(g_trace, (std::vector<int32_t>{k.found ? 1 : 0}));
        EXPECT_NEAR(ResultFloat(0), k.expected.x, 0.01f);
        EXPECT_NEAR(ResultFloat(1), k.expected.y, 0.01f);
        EXPECT_NEAR(ResultFloat(2), k.expected.z, 0.01f);
    }
    ExpectNoScriptError();
}

// 706 drives a car to a point on the ground (plus its base height): mission 13 when no road route exists; 723 sends
// a boat to (x, y, 0) for a z above -100 and to the water height for -100; both set status 3, the engine on (off
// when it is locked off), a crawling cruise speed of at least 1 and the driving timer; missions 57 and 58 stay. 724
// stops a car; 731 truncates the cruise speed to a byte.
TEST_F(Sc700Test, DrivingToPointsAndStopping)
{
    // Only the boat case with z -100 is meant to take this height; the other boats must end at 0
    // whatever the water does.
    testkit::SetFlatWater(3.5f);
    CFrameClock::gameTimeMs = 5000;
    // A car's target gets the base height of 0.5: ground 2 gives 2.5 and a given 7 gives 7.5. A
    // boat's target gets none. Speed 0 is raised to 1, while 3 and 20 stay. In the spinning rows
    // just the mission is protected; the target, speed, status and engine are still written.
    struct Case {
        const char* what;
        uint16_t op;
        float z;
        int8_t missionBefore;
        bool lockedOff;
        uint8_t cruiseBefore;
        int8_t mission;
        CVec3 target;
        uint8_t cruise;
    } cases[] = {
        {"car, ground", 706, -100.0f, 1, false, 0, DriveMission::GotoPointB, {10.0f, 12.0f, 2.5f}, 1},
        {"car, given height", 706, 7.0f, 1, true, 20, DriveMission::GotoPointB, {10.0f, 12.0f, 7.5f}, 20},
        {"car spinning down", 706, 7.0f, DriveMission::FallingSpinB, false, 1, DriveMission::FallingSpinB,
         {10.0f, 12.0f, 7.5f}, 1},
        {"boat, z 5", 723, 5.0f, 1, false, 3, DriveMission::GotoPointSimple, {10.0f, 12.0f, 0.0f}, 3},
        {"boat, water height", 723, -100.0f, 1, false, 1, DriveMission::GotoPointSimple, {10.0f, 12.0f, 3.5f}, 1},
        {"boat spinning down", 723, 5.0f, DriveMission::FallingSpinA, true, 0, DriveMission::FallingSpinA,
         {10.0f, 12.0f, 0.0f}, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A new car for each case, so no mission, speed or flag carries over from the one before.
        CCarEntity* car = Car(CVec3(0.0f, 0.0f, 3.0f));
        car->driveState.driveMission = k.missionBefore;
        car->driveState.cruiseSpeed = k.cruiseBefore;
        // The engine starts in the opposite state to the one expected: a locked car starts with it
        // on and must end with it off, the others the reverse. A command that left the flag alone
        // would fail each row.
        car->SetVehicleFlag(VehicleFlag::engineOn, k.lockedOff);
        car->SetVehicleFlag(VehicleFlag::engineLockedOff, k.lockedOff);
        // Any status other than the expected one would do; it makes the change to
        // VEHICLE_STATUS_PHYSICS visible.
        car->SetStatus(VEHICLE_STATUS_ABANDONED);
        ScriptCode code;
        code.Label("s").Op(k.op).Int(Handle(car)).Float(10.0f).Float(12.0f).Float(k.z);
        Run(code);
        EXPECT_EQ(car->driveState.driveMission, k.mission);
        EXPECT_EQ(car->driveState.targetPoint, k.target);
        EXPECT_EQ(car->GetStatus(), VEHICLE_STATUS_PHYSICS);
        EXPECT_EQ(car->HasVehicleFlag(VehicleFlag::engineOn), !k.lockedOff);
        EXPECT_EQ(car->driveState.cruiseSpeed, k.cruise);
        EXPECT_EQ(car->driveState.lastUnblockedTime, CFrameClock::gameTimeMs);
    }
    // The water is static, so it is removed before the stopping checks and the next test.
    testkit::ClearWater();

    CCarEntity* car = Car(CVec3(0.0f, 0.0f, 3.0f));
    car->driveState.driveMission = DriveMission::Cruise;
    car->driveState.cruiseSpeed = 30;
    car->SetVehicleFlag(VehicleFlag::engineOn, true);
    ScriptCode stop;
    // The second command names a vehicle that is gone. The car's speed must stay at the 0 that 724
    // gave it and not become 9.
    stop.Label("s").Op(724).Int(Handle(car)).Op(731).Int(GoneVehicleHandle()).Float(9.0f);
    Run(stop);
    EXPECT_EQ(car->driveState.driveMission, DriveMission::Stopped);
    EXPECT_EQ(car->driveState.cruiseSpeed, 0);
    EXPECT_FALSE(car->HasVehicleFlag(VehicleFlag::engineOn));
    EXPECT_EQ(car->GetStatus(), VEHICLE_STATUS_PHYSICS);

    // The fraction is cut off and the low byte kept: 25.9 gives 25, 300 gives 300 - 256 = 44, and
    // -1.5 becomes -1, which is 255 as a byte. 1e20 is beyond the range of an int and must end as
    // 0.
    struct Speed {
        float given;
        uint8_t kept;
    } speeds[] = {{25.9f, 25}, {300.0f, 44}, {-1.5f, 255}, {1e20f, 0}};
    for (const Speed& s : speeds) {
        SCOPED_TRACE(s.given);
        ScriptCode cruise;
        cruise.Label("s").Op(731).Int(Handle(car)).Float(s.given);
        Run(cruise);
        EXPECT_EQ(car->driveState.cruiseSpeed, s.kept);
    }
    ExpectNoScriptError();
}

// 728 compares the current slot's weapon type; 56 also takes any melee weapon. 736 tests ped flag 16 and 726 also
// the rectangle, asking for the area's rings when the marker operand is set.
TEST_F(Sc700Test, HeldWeaponAndShootingAreaTests)
{
    // These are references into the shared weapon table, so the copies beside them are needed to
    // restore the records.
    CWeaponData& knife = CWeaponData::Get(4, 1);
    const CWeaponData savedKnife = knife;
    CWeaponData& pistol = CWeaponData::Get(22, 1);
    const CWeaponData savedPistol = pistol;
    // The fire types are set here so that the cases do not depend on which weapon data is loaded.
    // The melee type is what lets weapon 4 match 56.
    knife.fireType = WEAPON_FIRE_MELEE;
    pistol.fireType = WEAPON_FIRE_INSTANT_HIT;
    CPedEntity* ped = Ped(4, CVec3(5.0f, 5.0f, 3.0f));
    const int32_t h = Handle(ped);
    // 56 asks for a group and not for one weapon: 4 matches it through its fire type, 22 does not.
    // A melee weapon asked for by its own number still matches directly.
    struct Case {
        const char* what;
        int32_t held;
        int32_t asked;
        bool result;
    } cases[] = {
        {"the same type", 22, 22, true},
        {"another type", 22, 23, false},
        {"a melee weapon against 56", 4, 56, true},
        {"a gun against 56", 22, 56, false},
        {"a melee weapon named", 4, 4, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The held weapon is changed by rewriting the type in slot 1, which stays the current slot
        // throughout.
        ped->currentSlot = 1;
        ped->weapons[1].weaponType = static_cast<uint32_t>(k.held);
        ScriptCode code;
        code.Label("s").Op(728).Int(h).Int(k.asked).Op(2504);
        Run(code);
        EXPECT_EQ(g_trace, (std::vector<int32_t>{k.result ? 1 : 0}));
    }
    ped->weapons[1].weaponType = 0;
    knife = savedKnife;
    pistol = savedPistol;

    ScriptCode area;
    area.Label("s").Op(736).Int(h).Op(2504);
    // The ped at (5, 5) is inside this rectangle, so the answer 0 comes from the flag alone. The
    // corners are given with the larger one first, and the flagged script shows that this order is
    // accepted.
    area.Op(726).Int(h).Float(10.0f).Float(10.0f).Float(0.0f).Float(0.0f).Int(0).Op(2504);
    Run(area);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{0, 0})) << "flag 16 clear";

    ped->SetPedFlag(16, true);
    ScriptCode flagged;
    flagged.Label("s").Op(736).Int(h).Op(2504);
    flagged.Op(726).Int(h).Float(10.0f).Float(10.0f).Float(0.0f).Float(0.0f).Int(1).Op(2504);
    // The rectangle runs from 6 to 8, so the ped at 5 is outside and the answer is 0 although the
    // flag is set.
    flagged.Op(726).Int(h).Float(6.0f).Float(6.0f).Float(8.0f).Float(8.0f).Int(0).Op(2504);
    Run(flagged);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{1, 1, 0}));
    // Just one of the two flagged area tests set the marker operand, so there is one ring. It sits
    // in the middle of 0 to 10, at 5, with a half width of 5, and its z is the ground's 2 plus 2.
    ASSERT_EQ(MarkerLog::RingCount(), 1);
    EXPECT_EQ(MarkerLog::Rings()[0].position, CVec3(5.0f, 5.0f, 4.0f)) << "2 above the ground";
    EXPECT_FLOAT_EQ(MarkerLog::Rings()[0].halfX, 5.0f);
    ExpectNoScriptError();
}

// 733 takes the first qualifying random ped from the highest slot down, never the same one twice in a row; it
// becomes a mission ped, is counted and, in a mission thread, listed for cleanup. Each other ped fails one rule.
TEST_F(Sc700Test, RandomPedInAZone)
{
    // The zone reaches 25 from the origin and the ground 30, so the ped at x 28 stands on the
    // ground but outside the zone.
    CZoneMap::AddZone("PLACE", 0, 0, "PLC1", -25.0f, -25.0f, -50.0f, 25.0f, 25.0f, 50.0f);
    // The player gives the height that candidates are compared with: the ped at 8.5 is 8.5 - 3 =
    // 5.5 above and is refused.
    CPedEntity* player = Ped(0, CVec3(0.0f, 0.0f, 3.0f));
    CPlayerRecord::Get(0).ped = player;
    // The one ped here that passes all the rules, so a second search right after it has been taken
    // finds nobody.
    CPedEntity* taken = Ped(4, CVec3(1.0f, 1.0f, 3.0f));
    CPedEntity* gang = Ped(8, CVec3(2.0f, 1.0f, 3.0f));        // gangs not selected
    CPedEntity* mission = Ped(4, CVec3(3.0f, 1.0f, 3.0f));
    mission->creatorKind = PED_CREATOR_MISSION;
    CPedEntity* cop = Ped(6, CVec3(4.0f, 1.0f, 3.0f));         // never selectable
    CPedEntity* high = Ped(5, CVec3(5.0f, 1.0f, 8.5f));        // 5.5 above the player
    CPedEntity* outside = Ped(4, CVec3(28.0f, 1.0f, 3.0f));    // beyond the zone
    CPedEntity* leaving = Ped(4, CVec3(6.0f, 1.0f, 3.0f));
    leaving->SetPedFlag(PED_FLAG_REMOVE_WHEN_UNSEEN, true);
    CPedEntity* flagged = Ped(4, CVec3(7.0f, 1.0f, 3.0f));
    flagged->m_flags |= 1ull << 11;
    CPedEntity* dying = Ped(4, CVec3(8.0f, 1.0f, 3.0f));
    dying->pedState = 55;
    CPedEntity* riding = Ped(4, CVec3(9.0f, 1.0f, 3.0f));
    riding->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    CPedEntity* follower = Ped(4, CVec3(10.0f, 1.0f, 3.0f));
    CPedEntity* covered = Ped(4, CVec3(11.0f, 1.0f, 3.0f));
    // The box hangs from z 6 to 7 over the ped at z 3, so that ped has a roof above it and is
    // refused.
    Building(BoxModel(CVec3(-1.0f, -1.0f, 0.0f), CVec3(1.0f, 1.0f, 1.0f)), CVec3(11.0f, 1.0f, 6.0f));
    const int32_t count = CPedSpawner::scriptCount;

    ScriptCode code;
    // The second of the three numbers selects gang members. It is 0 here, which keeps the ped of
    // type 8 out; the later script sets it alone and gets that ped.
    code.Label("s").Op(733).ShortText("PLC1").Int(1).Int(0).Int(1).Global(Var(0));
    code.Op(733).ShortText("PLC1").Int(1).Int(0).Int(1).Global(Var(1));
    int32_t squad = -1;
    // Run as a mission thread, since only then does the ped go on the cleanup list.
    Run(code, true, [&] {
        // The engine's start empties the squads.
        squad = CPedSquad::Allocate();
        CPedSquad::squadTable[squad].Enlist(follower);
    });
    EXPECT_EQ(Result(0), Handle(taken));
    EXPECT_EQ(Result(1), -1) << "the one ped is not taken twice in a row";
    EXPECT_EQ(taken->creatorKind, PED_CREATOR_MISSION);
    EXPECT_EQ(CPedSpawner::scriptCount, count + 1);
    EXPECT_EQ(CMissionCleanupList::entries[0].handle, Handle(taken));
    EXPECT_EQ(CMissionCleanupList::entries[0].type, CMissionCleanupList::kPed);
    EXPECT_EQ(mission->creatorKind, PED_CREATOR_MISSION);
    // The ped called `mission` is left out of this list because it was a mission ped from the
    // start; the others must still have another creator.
    for (const CPedEntity* p : {gang, cop, high, outside, leaving, flagged, dying, riding, follower, covered})
        EXPECT_NE(p->creatorKind, PED_CREATOR_MISSION) << "at x " << p->GetPosition().x;

    // The gang member once gangs count; a zone no ped stands in gives -1.
    ScriptCode gangs;
    gangs.Label("s").Op(733).ShortText("PLC1").Int(0).Int(1).Int(0).Global(Var(0));
    // No zone of this name was added, so no ped can be in it, even with all three selections on.
    gangs.Op(733).ShortText("ELSE").Int(1).Int(1).Int(1).Global(Var(1));
    Run(gangs);
    EXPECT_EQ(Result(0), Handle(gang));
    EXPECT_EQ(Result(1), -1);
    EXPECT_EQ(CMissionCleanupList::entries[0].type, CMissionCleanupList::kFree) << "not a mission thread";

    // The squad still refers to the follower, which goes away with the world, so the squads are
    // emptied first.
    CPedSquad::ClearAll();

    // The player record is static and would otherwise keep pointing at a ped that the fixture
    // deletes.
    CPlayerRecord::Get(0).ped = nullptr;
    ExpectNoScriptError();
}

// 792 records the mission as passed: the key, statistic 147 + 1, 176 moved onto 177, the passed time; one key
// offers the rate prompt. 780, 781 and 791 change statistics 0, 1 and 146.
TEST_F(Sc700Test, MissionPassedAndProgressStatistics)
{
    // The order must match the `ids` array at the end of the test, which pairs each saved value
    // with its statistic by position.
    const float saved[] = {CStatTracker::ReadValue(0), CStatTracker::ReadValue(1), CStatTracker::ReadValue(146),
                           CStatTracker::ReadValue(147), CStatTracker::ReadValue(176), CStatTracker::ReadValue(177)};
    char savedKey[8];
    std::memcpy(savedKey, CStatTracker::lastMissionPassed, 8);
    const int32_t prompts = MenuManager::ratePromptsShown;
    // Known starting values make each change countable: 147 goes from 4 to 5, 177 from 1000 to
    // 1000 + 250 = 1250, and 176 drops to 0 once it has been moved.
    CStatTracker::WriteValue(0, 10.0f);
    CStatTracker::WriteValue(146, 3.0f);
    CStatTracker::WriteValue(147, 4.0f);
    CStatTracker::WriteValue(176, 250.0f);
    CStatTracker::WriteValue(177, 1000.0f);
    CFrameClock::gameTimeMs = 7000;

    ScriptCode code;
    // 780 adds its operand, 10 + 15 = 25; 781 leaves 77 in statistic 1; 791 counts statistic 146
    // up by one, from 3 to 4.
    code.Label("s").Op(792).ShortText("MISS_07").Op(780).Int(15).Op(781).Int(77).Op(791);
    Run(code);
    // Comparing all 8 characters includes the terminator after the seven letters, so a longer
    // stored key would fail.
    EXPECT_EQ(std::strncmp(CStatTracker::lastMissionPassed, "MISS_07", 8), 0);
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(147), 5.0f);
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(177), 1250.0f);
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(176), 0.0f);
    EXPECT_EQ(CScriptEngine::missionPassedTime, CFrameClock::gameTimeMs);
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(0), 25.0f);
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(1), 77.0f);
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(146), 4.0f);
    EXPECT_EQ(MenuManager::ratePromptsShown, prompts) << "no prompt for this key";

    ScriptCode rate;
    // Counts as another passed mission as well, so 147 goes on from 5 to 6.
    rate.Label("s").Op(792).ShortText("SWEET_1");
    Run(rate);
    EXPECT_EQ(MenuManager::ratePromptsShown, prompts + 1);
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(147), 6.0f);

    const int32_t ids[] = {0, 1, 146, 147, 176, 177};
    for (int32_t i = 0; i < 6; ++i)
        CStatTracker::WriteValue(ids[i], saved[i]);
    std::memcpy(CStatTracker::lastMissionPassed, savedKey, 8);
    MenuManager::ratePromptsShown = prompts;
    ExpectNoScriptError();
}

// 765 and 771 replace the current brief, 767, 770 and 776 queue one, with 2, 4, 3, 4 and 6 numbers (the rest -1);
// each passes the remember flag and sets it again.
TEST_F(Sc700Test, BriefsWithSeveralNumbers)
{
    // The queue has to start empty, since the cases expect their briefs in fixed records.
    CScreenMessages::Init();
    // The text table is pointed at a single local row, so the old pointer and count must be put
    // back before the test returns.
    CTextKeyRow* savedRows = CTextTable::mainRows;
    const uint32_t savedRowCount = CTextTable::mainRowCount;
    // Static because a queued message keeps a pointer to its text; the check below compares that
    // address and not the characters.
    static const uint16_t kSc700Text[] = {'~', '1', '~', 0};
    CTextKeyRow row{kSc700Text, NameKeyUpperCase("NUMS")};
    CTextTable::mainRows = &row;
    CTextTable::mainRowCount = 1;

    // The order of the cases matters. 765 fills record 0, 767 and 770 queue behind it in 1 and 2,
    // 771 replaces record 0 without moving the queue, and so 776 lands in record 3.
    struct Case {
        uint16_t op;
        int32_t count;
        int32_t slot;   // the brief record it lands in
    } cases[] = {{765, 2, 0}, {767, 3, 1}, {770, 4, 2}, {771, 4, 0}, {776, 6, 3}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.op);
        // Turned off so that the message must carry 0, and the command must then set it back to 1
        // for the next brief.
        CScriptEngine::printHistory = 0;
        ScriptCode code;
        code.Label("s").Op(k.op).ShortText("NUMS");
        // The numbers differ by opcode and position, for instance 7670, 7671 and 7672 for 767, so
        // a swapped operand or one left from an earlier case is noticed.
        for (int32_t i = 0; i < k.count; ++i)
            code.Int(10 * k.op + i);
        code.Int(1500).Int(9);
        Run(code);
        const CScreenMessage& m = CScreenMessages::briefs[k.slot];
        EXPECT_EQ(m.text, kSc700Text);
        EXPECT_EQ(m.duration, 1500);
        EXPECT_EQ(m.callerValue, 9);
        EXPECT_EQ(m.remember, 0);
        for (int32_t i = 0; i < 6; ++i)
            EXPECT_EQ(m.numbers[i], i < k.count ? 10 * k.op + i : -1) << i;
        EXPECT_EQ(CScriptEngine::printHistory, 1);
    }
    CTextTable::mainRows = savedRows;
    CTextTable::mainRowCount = savedRowCount;
    // Drops the messages, so nothing queued here is seen by a later test.
    CScreenMessages::Init();
    ExpectNoScriptError();
}

// 798 compares a car's last-damage weapon; 56 and 57 test the weapon groups (57 takes 51 and 52, 56 only 0-15);
// no damage yet and a handle naming nothing are false.
TEST_F(Sc700Test, CarDamagedByWeaponsAndGroups)
{
    CCarEntity* car = Car(CVec3(0.0f, 0.0f, 3.0f));
    // 45, 51 and 52 belong to group 57 but 47 does not, and 15 and 16 stand on either side of the
    // end of group 56. 255 is the mark for no damage and must match neither group. Ordinary
    // numbers such as 31 match only themselves.
    struct Case {
        int32_t last;   // 255 none
        int32_t asked;
        bool result;
    } cases[] = {
        {51, 57, true}, {52, 57, true}, {45, 57, true}, {47, 57, false}, {51, 56, false}, {15, 56, true},
        {16, 56, false}, {31, 31, true}, {31, 30, false}, {255, 57, false}, {255, 56, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.last << " against " << k.asked);
        // The last damage is written directly, so the test does not depend on how a hit records
        // it.
        car->lastDamageWeapon = static_cast<uint8_t>(k.last);
        ScriptCode code;
        code.Label("s").Op(798).Int(Handle(car)).Int(k.asked).Op(2504);
        Run(code);
        EXPECT_EQ(g_trace, (std::vector<int32_t>{k.result ? 1 : 0}));
    }
    ScriptCode gone;
    gone.Label("s").Op(798).Int(GoneVehicleHandle()).Int(57).Op(2504);
    Run(gone);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{0}));
    ExpectNoScriptError();
}

// The queries of cars, peds and objects: the in-air flag (703), speed (739), flat forward axis (760, 761), model
// (754), the view tests (714-716), the ground below a point (718), sines and cosines (758, 759), accuracy kept in
// 0..100 (738), a money pickup (737) and the script's word in the player record (749).
TEST_F(Sc700Test, EntityQueriesAndSmallSetters)
{
    CCarEntity* car = Car(CVec3(3.0f, 4.0f, 3.0f));
    car->m_matrix->MakeRotationZ(3.1415927f / 2.0f);   // facing -x
    // The forward axis is now (-1, 0, 0.6). The commands must still give -1 and 0, so they scale
    // by the flat length of 1; the full length of about 1.17 would give -0.86.
    car->m_matrix->forward.z = 0.6f;                    // nose up
    // The length is sqrt(0.09 + 0.16) = 0.5 and the command answers 25, so it scales the stored
    // speed by 50.
    car->moveSpeed = CVec3(0.3f, 0.4f, 0.0f);
    CCarEntity* hovering = Car(CVec3(10.0f, 4.0f, 3.0f));
    hovering->m_modelIndex = 539;
    hovering->wheelCompression[0] = 0.5f;
    hovering->wheelContacts[0].surfaceB = kSoftSurface;
    // The surface record is shared, so its bits are saved before bit 16 is switched on for the
    // second car's wheel.
    const uint64_t savedBits = CSurfaceTable::ms_table.records[kSoftSurface].bits;
    CSurfaceTable::ms_table.records[kSoftSurface].bits |= 1ull << 16;
    CPedEntity* ped = Ped(4, CVec3(1.0f, 1.0f, 3.0f));
    CObjectEntity* far = Keep(new CObjectEntity);
    // The view test needs a model to get bounds from, so the object is given one.
    far->SetModelIndexOnly(BoxModel(CVec3(-0.5f, -0.5f, 0.0f), CVec3(0.5f, 0.5f, 1.0f)));
    far->EnsureMatrix();
    far->SetPosition(CVec3(200.0f, 0.0f, 3.0f));
    const CVec3 savedCamera = CGameCamera::cameraMatrix.position;
    CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 3.0f);
    // With the camera above the origin and a radius of 50, the car at distance 5 and the ped are
    // in view and the object at x 200 is not.
    CGameCamera::SetSphereTestRadius(50.0f);
    CPickupManager::Init();
    const int32_t savedMoney = CPickupManager::ms_models.money;
    // A known model number, so the pickup made by 737 can be recognised as money.
    CPickupManager::ms_models.money = 1212;

    // Only the commands followed by 2504 add to the trace. In order they are the two in-air tests,
    // the two model tests and the three view tests, giving 0, 1, 1, 0, 1, 1, 0; the rest write
    // globals or change state.
    ScriptCode code;
    code.Label("s").Op(703).Int(Handle(car)).Op(2504).Op(703).Int(Handle(hovering)).Op(2504);
    code.Op(739).Int(Handle(car)).Global(Var(0));
    code.Op(760).Int(Handle(car)).Global(Var(1)).Op(761).Int(Handle(car)).Global(Var(2));
    code.Op(754).Int(Handle(ped)).Int(kPedModel).Op(2504).Op(754).Int(Handle(ped)).Int(kPedModel + 1).Op(2504);
    code.Op(714).Int(Handle(car)).Op(2504).Op(715).Int(Handle(ped)).Op(2504);
    code.Op(716).Int(CEntityPools::ObjectHandle(far)).Op(2504);
    code.Op(718).Float(5.0f).Float(5.0f).Float(10.0f).Global(Var(3));
    // This point is off the ground slab, which ends at 30, so the command falls back to 20.
    code.Op(718).Float(100.0f).Float(100.0f).Float(10.0f).Global(Var(4));
    // The angles are in degrees: the sine of 30 and the cosine of 60 are both 0.5.
    code.Op(758).Float(30.0f).Global(Var(5)).Op(759).Float(60.0f).Global(Var(6));
    // 130 is above the range and must be stored as 100.
    code.Op(738).Int(Handle(ped)).Int(130);
    // A z of -100 puts the pickup 0.5 above the ground, at 2.5. The 1 after the amount asks for a
    // permanent one, which is kind 19.
    code.Op(737).Float(6.0f).Float(7.0f).Float(-100.0f).Int(500).Int(1).Global(Var(7));
    code.Op(749).Int(-42);
    Run(code);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{0, 1, 1, 0, 1, 1, 0}));
    EXPECT_FLOAT_EQ(ResultFloat(0), 25.0f);
    EXPECT_NEAR(ResultFloat(1), -1.0f, 1e-5f);
    EXPECT_NEAR(ResultFloat(2), 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(ResultFloat(3), 2.0f);
    EXPECT_FLOAT_EQ(ResultFloat(4), 20.0f) << "nothing below";
    EXPECT_NEAR(ResultFloat(5), 0.5f, 1e-6f);
    EXPECT_NEAR(ResultFloat(6), 0.5f, 1e-6f);
    EXPECT_EQ(ped->accuracy, 100);
    // The script gets a handle and not a slot number, so it is resolved first and checked before
    // it indexes the pickup table.
    const int32_t slot = CPickupManager::ResolveHandle(Result(7));
    ASSERT_GE(slot, 0);
    const CPickup& money = CPickupManager::ms_pickups[slot];
    EXPECT_EQ(money.model, 1212);
    EXPECT_EQ(money.kind, 19) << "permanent";
    EXPECT_EQ(money.amount, 500u);
    EXPECT_NEAR(money.GetPosition().z, 2.5f, 0.125f);
    EXPECT_EQ(CPlayerRecord::Get(0).scriptWord, -42);

    // The pickup model, camera, test radius and surface bits are static, so all of them are
    // restored for the tests that follow.
    CPickupManager::ms_models.money = savedMoney;
    CPickupManager::Init();
    CGameCamera::SetSphereTestRadius(0.0f);
    CGameCamera::cameraMatrix.position = savedCamera;
    CSurfaceTable::ms_table.records[kSoftSurface].bits = savedBits;
    ExpectNoScriptError();
}

} // namespace
