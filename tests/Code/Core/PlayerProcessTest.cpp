/*
 * Runs CPlayerRecord::Process one frame at a time against real peds, vehicles and tasks, then
 * reads what it left in the record, statistics, pad, camera and task slots. The base fixture
 * builds the world, one ped and one vehicle; one derived fixture adds wheel contacts for stunts,
 * the other a fake enter/exit control and cars in the grid. Much of the state is static, so set-up
 * resets it and tear-down puts back borrowed widgets and door probes. Process does not move the
 * clock for the tests: those that depend on time or hour set it by hand before the call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "testkit/TouchFakes.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/hud/ScreenSprite.h"
#include "Code/hud/TouchControls.h"
#include "Code/hud/TouchWidget.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/WeaponInstance.h"
#include "Code/paths/CarEntryTasks.h"
#include "Code/paths/CarDoorAccess.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/paths/CarStepTasks.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/SwimTasks.h"
#include "Code/tasks/WaterTasks.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/MotorbikeEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "testkit/SceneEngine.h"
#include "Code/render/SceneUtils.h"
#include "OS/OsDevice.h"
#include "WorldTestEntities.h"
#include "testkit/Im2DRecording.h"
#include "testkit/MobileSettingsTable.h"
#include "testkit/ShotEvents.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/GlobalEventQueue.h"
#include "testkit/SpeechLog.h"

namespace {

class PlayerProcessTest : public ::testing::Test, public WorldFixtureBase {
public:
    // Separate from the static ms_players table. Tests on the enter/exit fixture go through
    // Player(), which returns slot 0 of that table instead.
    CPlayerRecord record;
    CPedEntity* ped = nullptr;
    CVehicleEntity* bike = nullptr;

    void SetUp() override
    {
        // The world comes before the entities made below, and TearDown deletes those entities
        // before taking the world down.
        SetUpWorld();
        CStatTracker::Init();
        CFrameClock::timeStep = 1.0f;  // 20 ms frames
        CFrameClock::gameTimeMs = 0;
        CFrameClock::frameCounter = 1;
        // -1 matches no hour from 0 to 23, so the first Process call only takes the current hour
        // as its starting point.
        CPlayerRecord::ms_hungerHour = -1;
        CPlayerRecord::ms_hungerWarned = 0;
        ped = new CPedEntity;
        bike = new CVehicleEntity;
        bike->vehicleKind = 9;
        record.ped = ped;
    }
    void TearDown() override
    {
        delete ped;
        delete bike;
        TearDownWorld();
    }
    void Ride(int frames)
    {
        ped->SetPedFlag(PED_FLAG_IN_VEHICLE, 1);
        ped->SetVehicle(bike);
        for (int i = 0; i < frames; ++i)
            record.Process(0);
    }
};

// The stunts read the wheel contacts the control steps keep: a car's per-wheel timers and a motorbike's line
// timers (lines 0 and 1 the front wheel, 2 and 3 the rear wheel).
class PlayerStuntTest : public PlayerProcessTest {
public:
    // As a member it is built before SetUp creates the vehicles and destroyed after TearDown has
    // deleted them.
    testkit::SceneEngineScope engine{true};
    CMotorbikeEntity* motorbike = nullptr;
    CCarEntity* car = nullptr;
    // Points at motorbike or car and owns neither. It must be set before RideIn, which seats the
    // ped in it.
    CVehicleEntity* ridden = nullptr;

    void SetUp() override
    {
        PlayerProcessTest::SetUp();
        motorbike = new CMotorbikeEntity(kModel, 1);
        car = new CCarEntity(kModel, 1, false);
    }
    void TearDown() override
    {
        delete car;
        delete motorbike;
        PlayerProcessTest::TearDown();
    }
    // Each call to Process counts as 20 ms through timeStep, but gameTimeMs stays where it is; a
    // test that depends on the clock sets it between calls.
    void RideIn(int frames)
    {
        ped->SetPedFlag(PED_FLAG_IN_VEHICLE, 1);
        ped->SetVehicle(ridden);
        for (int i = 0; i < frames; ++i)
            record.Process(0);
    }
    // Front left, rear left, front right, rear right.
    void Wheels(uint8_t fl, uint8_t rl, uint8_t fr, uint8_t rr)
    {
        const float t[4] = {fl ? 4.0f : 0.0f, rl ? 4.0f : 0.0f, fr ? 4.0f : 0.0f, rr ? 4.0f : 0.0f};
        for (int32_t i = 0; i < 4; ++i)
            car->wheelContactTimer[i] = t[i];
        // The car keeps the wheels as front left, rear left, front right, rear right, while the
        // motorbike puts both front lines first, so the middle two entries swap. Wheels(0, 1, 0,
        // 1) gives the car {0, 4, 0, 4} and the motorbike {0, 0, 4, 4}, its rear wheel down.
        motorbike->wheelContactTimer[0] = t[0];
        motorbike->wheelContactTimer[1] = t[2];
        motorbike->wheelContactTimer[2] = t[1];
        motorbike->wheelContactTimer[3] = t[3];
    }
};

} // namespace

TEST_F(PlayerStuntTest, StuntsAreRecordedFromTheirThresholds)
{
    // Both sides of each limit are tried with whole frames: 249 x 20 = 4980 ms is just short of a
    // wheelie and 250 x 20 = 5000 ms just enough. For a stoppie the pair is 99 and 100 frames.
    struct Case {
        const char* what;
        uint8_t handling;
        uint8_t wheels[4];   // front left, rear left, front right, rear right
        int frames;          // 20 ms each
        uint32_t CPlayerRecord::*last;
        uint32_t expected;
        int32_t stat;
    } cases[] = {
        {"wheelie of 4980 ms is not recorded", 9, {0, 1, 0, 1}, 249, &CPlayerRecord::bestWheelieTime, 0, 17},
        {"wheelie of 5000 ms is", 9, {0, 1, 0, 1}, 250, &CPlayerRecord::bestWheelieTime, 5000, 17},
        {"stoppie of 2000 ms is", 9, {1, 0, 1, 0}, 100, &CPlayerRecord::bestStoppieTime, 2000, 18},
        {"stoppie of 1980 ms is not", 9, {1, 0, 1, 0}, 99, &CPlayerRecord::bestStoppieTime, 0, 18},
        {"two wheels in a car", 0, {0, 0, 1, 1}, 100, &CPlayerRecord::bestTwoWheelsTime, 2000, 19},
    };
    for (const Case& c : cases) {
        // A fresh record each round, so a best time from an earlier row cannot pass for this row's
        // result. The assignment also wipes the ped pointer, which is why it is set again.
        record = CPlayerRecord();
        record.ped = ped;
        CStatTracker::Init();
        ridden = c.handling == 9 ? static_cast<CVehicleEntity*>(motorbike) : car;
        ASSERT_EQ(ridden->vehicleKind, c.handling);
        Wheels(c.wheels[0], c.wheels[1], c.wheels[2], c.wheels[3]);
        RideIn(c.frames);
        Wheels(1, 1, 1, 1);
        RideIn(24);  // 480 ms of grace: still running
        EXPECT_EQ(record.*c.last, 0u) << c.what;
        RideIn(1);   // 500 ms passes 499: the stunt ends
        EXPECT_EQ(record.*c.last, c.expected) << c.what;
        // The record keeps milliseconds and the statistic whole seconds: 5000 becomes 5.
        EXPECT_EQ(CStatTracker::ReadValue(c.stat), static_cast<float>(c.expected / 1000)) << c.what;
        EXPECT_EQ(record.wheelieTime + record.stoppieTime + record.twoWheelsTime, 0u) << c.what;
        EXPECT_EQ(record.stuntGrace, 0u) << c.what;
    }
    // On foot everything is cleared at once.
    ridden = motorbike;
    Wheels(0, 1, 0, 1);
    RideIn(10);
    // Ten frames make 200 ms, far below the recording limit, so this looks at the running timer.
    // Leaving the vehicle then clears it in a single frame, without the grace that landing gets.
    EXPECT_GT(record.wheelieTime, 0u);
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, 0);
    record.Process(0);
    EXPECT_EQ(record.wheelieTime, 0u);
}

TEST_F(PlayerStuntTest, ACabPaysFaresWhileItsLightIsOn)
{
    struct Case {
        const char* what;
        int32_t model;
        bool light;
        int32_t money;
    } cases[] = {
        {"cab 420, light on", 420, true, 2},
        {"cab 438, light on", 438, true, 2},
        {"cab, light off", 420, false, 0},
        {"not a cab", kModel, true, 0},
    };
    for (const Case& c : cases) {
        record = CPlayerRecord();
        record.ped = ped;
        record.earnsFares = 1;
        // One car object serves all the rows: changing its model index is enough to make it a cab
        // or an ordinary car, and bit 0 of carFlags is the roof light.
        car->m_modelIndex = static_cast<int16_t>(c.model);
        car->carFlags = c.light ? 1 : 0;
        car->driver = ped;
        ridden = car;
        CFrameClock::gameTimeMs = 0;
        RideIn(1);
        // The clock jumps by hand, so two frames are enough to cover 2500 ms of driving.
        CFrameClock::gameTimeMs = 2500;
        RideIn(1);
        EXPECT_EQ(record.money, c.money) << c.what;
        // The seat was filled by plain assignment, so it is emptied the same way before the next
        // row and before the ped is deleted.
        car->driver = nullptr;
    }
}

TEST_F(PlayerProcessTest, MoneyDisplayStepsByDifference)
{
    // The step grows with the gap between real and shown money: 1 for a gap of 50, 42 from 51 to
    // 1000, 123 at 1001, 1234 at 10001 and 12345 at 100001. It works downward too: from 100 toward
    // 0 the display goes to 100 - 42 = 58.
    struct Case {
        int32_t money, shown, next;
    } cases[] = {
        {50, 0, 1},        {51, 0, 42},         {1000, 0, 42},          {1001, 0, 123},
        {10001, 0, 1234},  {100001, 0, 12345},  {0, 100, 58},           {5, 3, 4},
        {1000000000, 999999990, 999999991},
    };
    for (const Case& c : cases) {
        record.money = c.money;
        record.displayedMoney = c.shown;
        record.Process(0);
        EXPECT_EQ(record.displayedMoney, c.next) << c.money << " from " << c.shown;
    }
    // The money field still belongs to the last row, which set 1000000000; this is what Process
    // left of it.
    EXPECT_EQ(record.money, CPlayerRecord::kMoneyCap);
}

TEST_F(PlayerProcessTest, HungerAfterTwoDaysWarnsThenStarves)
{
    CTimeOfDay::hours = 0;
    record.Process(0);  // remembers the hour
    CStatTracker::WriteValue(21, 30.0f);   // fat
    CStatTracker::WriteValue(23, 20.0f);   // muscle
    // Moves the hour on by one, from 23 round to 0, and runs one frame, so each call adds a single
    // hour to the count.
    auto nextHour = [&] {
        CTimeOfDay::hours = static_cast<uint8_t>((CTimeOfDay::hours + 1) % 24);
        record.Process(0);
    };
    testkit::MobileSettingsTable settings;
    EXPECT_TRUE(settings.Set("MOB_VIB", 1));
    CControlPad* pad = CControlPad::ForPlayer(0);
    // The pad is shared static state, so it is zeroed to make sure that the values read at hour 49
    // were written in this test.
    pad->rumbleDuration = 0;
    pad->rumbleStrength = 0;
    pad->rumbleUntil = 0;
    // The never-hungry cheat stops the count.
    CCheatCodes::flags[CCheatCodes::kNeverHungry] = 1;
    // The hour passed under the cheat is dropped, not postponed: the 48 hours that follow bring
    // the count to exactly 48.
    nextHour();
    EXPECT_EQ(record.hoursWithoutFood, 0);
    CCheatCodes::flags[CCheatCodes::kNeverHungry] = 0;
    for (int i = 0; i < 48; ++i)
        nextHour();
    EXPECT_EQ(record.hoursWithoutFood, 48);
    SpeechLog speech;
    SpeechLog::Voice(ped);
    // 48 hours is still within the limit: nothing said and no vibration. -1 is the log's answer
    // for a ped that has not spoken.
    EXPECT_EQ(SpeechLog::Said(ped), -1);
    EXPECT_EQ(pad->rumbleStrength, 0);
    nextHour();  // 49: warned only, and player 1's pad vibrates 400 ms at strength 110
    EXPECT_EQ(SpeechLog::Said(ped), 337);
    EXPECT_EQ(CPlayerRecord::ms_hungerWarned, 1);
    EXPECT_EQ(pad->rumbleDuration, 200);   // the pad keeps half the asked duration
    EXPECT_EQ(pad->rumbleStrength, 110);
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(21), 30.0f);
    nextHour();  // 50: fat drops, the muscle threshold becomes 74
    // One hour takes 25 fat, 30 to 5. The next would give -20 and stops at 0.
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(21), 5.0f);
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(23), 20.0f);
    nextHour();  // 51: fat drops, and a statistic stops at zero
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(21), 0.0f);
    for (int i = 0; i < 23; ++i)
        nextHour();  // to 74: muscle kept while the count is not past the threshold; health lost each hour
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(23), 20.0f);
    // Hours 52 to 74 make 23 losses of 1.6, which leaves 63.2. Hour 51 cost no health because
    // there was still fat to take.
    EXPECT_NEAR(ped->health, 100.0f - 23 * 1.6f, 1e-3f);
    nextHour();  // 75: muscle drops
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(23), 0.0f);
    nextHour();  // 76: nothing left to lose but health
    // 24 losses and not 25: hour 75 took muscle in place of health, and hour 76 goes back to
    // health.
    EXPECT_NEAR(ped->health, 100.0f - 24 * 1.6f, 1e-3f);
}

namespace {

// A player on foot at the origin facing +y, with cars placed in the grid around it.
class PlayerEnterExitTest : public PlayerProcessTest {
public:
    CControlPad* pad = nullptr;
    testkit::FakeTouchWidget enterExit;   // the enter/exit control; released when the player asks
    CTouchWidget* savedEnterExit = nullptr;
    // The door probes are static function hooks; this copy lets TearDown undo both the set-up's
    // replacements and those a test makes.
    CCarDoorAccess::Probes savedProbes{};

    void SetUp() override
    {
        PlayerProcessTest::SetUp();
        // Pads, camera mode, cooldown, mission state and player slots are all static and would
        // otherwise carry over from the test before.
        CControlPad::ResetAll();
        pad = CControlPad::ForPlayer(0);
        CGameCamera::followingPlayer = true;
        CPlayerRecord::ms_pickupCooldown = 0;
        CPlayerRecord::ms_missionParachuteState = 0;
        CPlayerRecord::ms_missionOnePlayerEntry = 0;
        CPlayerRecord::ms_players[0] = CPlayerRecord();
        CPlayerRecord::ms_players[1] = CPlayerRecord();
        CPlayerRecord::ms_players[0].ped = ped;
        ped->SetModelIndexOnly(kModel);
        enterExit.released = 0;
        // A game started by an earlier test may own the real widget: it goes back after the test.
        savedEnterExit = CTouchControls::widgets[0];
        CTouchControls::widgets[0] = &enterExit;
        // Room at every door unless a test walls them in.
        savedProbes = CCarDoorAccess::ms_probes;
        // These four hooks describe open, flat ground: no line is blocked, no sphere touches
        // anything, nothing is overhead, and the ground lies 1 unit under the probed point. The
        // outcome then depends on the vehicle and the ped alone.
        CCarDoorAccess::ms_probes.lineClear = [](const CVec3&, const CVec3&) { return true; };
        CCarDoorAccess::ms_probes.sphereContact = [](const CVec3&, float, bool, const CWorldEntity*) {
            return static_cast<CWorldEntity*>(nullptr);
        };
        CCarDoorAccess::ms_probes.probeUp = [](const CVec3&, float, float*) { return false; };
        CCarDoorAccess::ms_probes.probeDown = [](const CVec3& p, float, float* z) {
            *z = p.z - 1.0f;
            return true;
        };
    }
    void TearDown() override
    {
        CCarDoorAccess::ms_probes = savedProbes;
        CTouchControls::widgets[0] = savedEnterExit;
        // Clears the slot before the base class deletes the ped it points to.
        CPlayerRecord::ms_players[0] = CPlayerRecord();
        PlayerProcessTest::TearDown();
    }
    CVehicleEntity* Car(float x, float y, float z = 0.0f)
    {
        CVehicleEntity* v = Place<CVehicleEntity>(x, y, z);
        // The bit that the handbrake-off row clears again. The car must also be in the grid, or
        // the search for a vehicle to enter would not find it.
        v->vehicleFlags |= 0x20;
        CWorldGrid::AddEntity(v);
        return v;
    }
    CPlayerRecord& Player() { return CPlayerRecord::ms_players[0]; }
    int32_t AssignedType() const
    {
        // Primary slot 3 is where the enter and exit tasks land; an empty slot reads as -1.
        const CTask* t = ped->mind->taskManager.GetPrimary(3);
        return t ? t->GetTypeId() : -1;
    }
};

} // namespace

TEST_F(PlayerEnterExitTest, EntryAndExitDecisions)
{
    using Setup = void (*)(PlayerEnterExitTest&, CVehicleEntity* car, CVehicleEntity* other);
    struct Case {
        const char* what;
        // A plain function pointer, so the row lambdas capture nothing and reach the scene only
        // through their arguments and static state.
        Setup setup;
        bool inside;         // the ped drives the car
        int32_t task;        // type in primary slot 3 afterwards (-1 none)
        uint8_t latch;
        bool namesOther;     // the task names the other vehicle rather than the car
        int32_t weapon;      // weapon received (-1 none)
    };
    const Case cases[] = {
        {"exit from a still car", [](auto&, auto*, auto*) {}, true, 704, 1, false, -1},
        {"exit after a high flight gives the parachute",
         [](PlayerEnterExitTest& t, auto*, auto*) {
             // The hold time and the mission parachute state together make this exit hand over
             // weapon 46, unlike the plain exit in the row above.
             t.Player().jetpackHoldTime = 5;
             CPlayerRecord::ms_missionParachuteState = 1;
         },
         true, 704, 1, false, 46},
        {"exit from a locked car", [](auto&, CVehicleEntity* c, auto*) { c->doorLock = 4; }, true, -1, 0, false, -1},
        {"exit from a wreck", [](auto&, CVehicleEntity* c, auto*) { c->SetStatus(5); }, true, -1, 0, false, -1},
        {"exit while the task refuses to stop",
         [](PlayerEnterExitTest& t, auto*, auto*) {
             // The stub sits in primary slot 1 and refuses to be aborted, so no exit task is given
             // although the latch is set.
             t.ped->mind->taskManager.AssignPrimary(new StubTask(200, true), 1, 0);
         },
         true, -1, 1, false, -1},
        {"exit from a moving car of status 0",
         [](auto&, CVehicleEntity* c, auto*) {
             c->moveSpeed = CVec3(0.0f, 0.05f, 0.0f);   // rolling too slowly to bail out
             c->SetStatus(0);
         },
         true, -1, 1, false, -1},
        {"exit from a moving car of status 2",
         [](auto&, CVehicleEntity* c, auto*) {
             // Same speed as the row above and no exit task in either; the status alone decides
             // the latch, set for 0 and left clear for 2.
             c->moveSpeed = CVec3(0.0f, 0.05f, 0.0f);
             c->SetStatus(2);
         },
         true, -1, 0, false, -1},
        {"exit from a moving boat at once",
         [](auto&, CVehicleEntity* c, auto*) {
             // Kind 5 is a boat. At the speed that keeps a car's driver in, it gives the exit task
             // at once, and the latch stays clear.
             c->vehicleKind = 5;
             c->moveSpeed = CVec3(0.0f, 0.05f, 0.0f);
         },
         true, 704, 0, false, -1},
        {"enter the car ahead", [](auto&, auto*, auto*) {}, false, 701, 0, false, -1},
        {"no request, no entry", [](PlayerEnterExitTest& t, auto*, auto*) { t.enterExit.released = 0; }, false, -1,
         0, false, -1},
        {"a vehicle view blocks the driver's exit",
         [](auto&, CVehicleEntity* c, auto*) {
             CGameCamera::followingPlayer = false;
             CGameCamera::SetEntity(CGameCamera::targetEntity, c);
         },
         true, -1, 0, false, -1},
        {"a camera on a vehicle does not block entry on foot",
         [](auto&, CVehicleEntity* c, auto*) {
             // The same camera state as the row above, but with the ped on foot: it blocks leaving
             // a vehicle, not entering one.
             CGameCamera::followingPlayer = false;
             CGameCamera::SetEntity(CGameCamera::targetEntity, c);
         },
         false, 701, 0, false, -1},
        {"a locked car", [](auto&, CVehicleEntity* c, auto*) { c->doorLock = DOOR_LOCK_LOCKED; }, false, -1, 0,
         false, -1},
        {"a wrecked car", [](auto&, CVehicleEntity* c, auto*) { c->SetStatus(VEHICLE_STATUS_WRECKED); }, false, -1, 0,
         false, -1},
        {"a parked car with its handbrake off", [](auto&, CVehicleEntity* c, auto*) { c->vehicleFlags = 0; }, false,
         701, 0, false, -1},
        {"a car 3 units above", [](auto&, CVehicleEntity* c, auto*) { c->SetPosition(CVec3(0, 4, 3)); }, false, -1, 0,
         false, -1},
        {"a trailer gives its tractor",
         [](auto&, CVehicleEntity* c, CVehicleEntity* o) {
             // The other vehicle stands at (30, 30), far from the ped, so the task can name it
             // only by following the trailer's tower link.
             c->vehicleKind = 11;
             CVehicleEntity::Track(c->tower, o);
         },
         false, 701, 0, true, -1},
        {"two players: join the car the other drives",
         [](PlayerEnterExitTest&, CVehicleEntity* c, auto*) {
             // This second ped belongs to the row; the end of the loop deletes it and empties the
             // slot.
             CPedEntity* p2 = new CPedEntity;
             p2->SetPedFlag(PED_FLAG_IN_VEHICLE, 1);
             p2->SetVehicle(c);
             CPlayerRecord::ms_players[1].ped = p2;
         },
         false, 700, 0, false, -1},
        {"two players: drive a car the other does not want",
         [](PlayerEnterExitTest&, auto*, CVehicleEntity* o) {
             CPedEntity* p2 = new CPedEntity;
             p2->SetPedFlag(PED_FLAG_IN_VEHICLE, 1);
             p2->SetVehicle(o);
             CPlayerRecord::ms_players[1].ped = p2;
         },
         false, 701, 0, false, -1},
        {"a boat with a driver is not boarded",
         [](PlayerEnterExitTest& t, CVehicleEntity* c, auto*) {
             // The player's own ped fills the seat, which saves making another one.
             c->vehicleKind = 5;
             CVehicleEntity::Track(c->driver, t.ped);
         },
         false, -1, 0, false, -1},
    };
    for (const Case& c : cases) {
        // Each row gets a fresh world. The framework has already run SetUp once, so TearDown goes
        // first, and the SetUp of the last row is matched by the framework's own TearDown.
        TearDown();
        SetUp();
        CVehicleEntity* o = Car(30, 30);
        CVehicleEntity* v = Car(0, 4);
        enterExit.released = 1;
        // Set beforehand so that the check after a latched exit can see Process clear the bit.
        Player().playerData.flags = 0x8;
        // The parachute needs a slot of its own to be received.
        const int32_t parachuteSlot = CWeaponData::ms_records[46].slot;
        CWeaponData::ms_records[46].slot = 11;
        if (c.inside) {
            ped->SetPedFlag(PED_FLAG_IN_VEHICLE, 1);
            ped->SetVehicle(v);
            CVehicleEntity::Track(v->driver, ped);
        }
        // Runs after the defaults above, so a row can override any of them, such as the button,
        // the flags, the position or the seat.
        c.setup(*this, v, o);
        Player().Process(0);
        EXPECT_EQ(AssignedType(), c.task) << c.what;
        EXPECT_EQ(Player().enterExitLatch, c.latch) << c.what;
        EXPECT_EQ(ped->HasWeapon(46) && ped->CurrentWeaponType() == 46 ? 46 : -1, c.weapon) << c.what;
        CWeaponData::ms_records[46].slot = parachuteSlot;
        const CTask* t = ped->mind->taskManager.GetPrimary(3);
        // Each task class has its own vehicle field, so the type number picks the cast. The table
        // expects only 704, 700 and 701 besides no task.
        const CVehicleEntity* named = !t                          ? nullptr
                                      : t->GetTypeId() == 704 ? static_cast<const CTaskComplexGetOutOfCar*>(t)->vehicle
                                      : t->GetTypeId() == 700 ? static_cast<const CTaskComplexCarEntry700*>(t)->vehicle
                                                                : static_cast<const CTaskComplexCarEntry701*>(t)->vehicle;
        if (t) {
            EXPECT_EQ(named, c.namesOther ? o : v) << c.what;
        }
        if (c.task == 704 && c.latch) {
            EXPECT_EQ(Player().playerData.flags & 0x8u, 0u) << c.what;
        }
        // Lets go of the seat before the next TearDown deletes the ped.
        CVehicleEntity::Track(v->driver, static_cast<CPedEntity*>(nullptr));
        // In most rows this is null, and deleting null does nothing.
        delete CPlayerRecord::ms_players[1].ped;
        CPlayerRecord::ms_players[1].ped = nullptr;
    }
}

TEST_F(PlayerEnterExitTest, SwimmerIsAimedAtTheSeaplaneThenBoards)
{
    CVehicleEntity* plane = Car(0, 4);
    plane->SetModelIndexOnly(460);
    // The swim task goes into primary slot 2 while the entry task lands in slot 3, so both exist
    // after the one frame: the swimmer gets a target and a time limit, and boarding is already
    // assigned.
    auto* swim = new CTaskSimpleSwim(nullptr, nullptr);
    ped->mind->taskManager.AssignPrimary(swim, 2, 0);
    enterExit.released = 1;
    Player().Process(0);
    EXPECT_EQ(swim->approachTime, 5000);
    EXPECT_FLOAT_EQ(swim->targetPoint.y, 4.0f);
    EXPECT_EQ(AssignedType(), 701);
}

TEST_F(PlayerEnterExitTest, EqualScoreReplacesOnlyWithAReachableEntry)
{
    // Mirrored about the ped's heading: the same distance and angle, so the same score.
    CVehicleEntity* left = Car(-3, 3);
    CVehicleEntity* right = Car(3, 3);
    const float d = std::sqrt(18.0f);
    // The best score and the choice carry over from call to call; each call offers one candidate
    // and may replace them.
    float best = 0.0f;
    CVehicleEntity* chosen = nullptr;
    CPlayerRecord::FindVehicleToEnter(left, ped, &best, &chosen, d);
    EXPECT_EQ(chosen, left);
    // At 45 degrees off the heading the angle is a quarter of a half turn, and half of that is
    // taken off: (10 - 4.243) x 0.875 is about 5.04.
    EXPECT_NEAR(best, (10.0f - d) * (1.0f - 0.25f / 2.0f), 1e-4f);
    // Both doors walled in: no entry point.
    const CCarDoorAccess::Probes saved = CCarDoorAccess::ms_probes;
    // With every line blocked the right car has no usable door, so its equal score leaves the left
    // one chosen. Once the hooks are back, the same call replaces it.
    CCarDoorAccess::ms_probes.lineClear = [](const CVec3&, const CVec3&) { return false; };
    CPlayerRecord::FindVehicleToEnter(right, ped, &best, &chosen, d);
    CCarDoorAccess::ms_probes = saved;
    EXPECT_EQ(chosen, left);
    CPlayerRecord::FindVehicleToEnter(right, ped, &best, &chosen, d);
    EXPECT_EQ(chosen, right);
    // A lower score never replaces.
    CPlayerRecord::FindVehicleToEnter(left, ped, &best, &chosen, d + 0.1f);
    EXPECT_EQ(chosen, right);
}

// Interior furniture, or an object a script marks so, may be lifted; any other object ahead is not fetched.
TEST_F(PlayerEnterExitTest, LiftableObjectAheadIsFetchedBeforeAnyCar)
{
    // This car is within reach and would be entered if the box did not take the request first.
    Car(0, 4);
    CObjectEntity* box = Place<CObjectEntity>(0.0f, 1.5f);
    CWorldGrid::AddEntity(box);
    EXPECT_EQ(CPlayerRecord::FindPickupObject(ped), nullptr) << "a plain object";
    // The same box at the same place turns from ignored to liftable through this one bit.
    box->objectFlags |= CObjectEntity::kRemembered;
    EXPECT_EQ(CPlayerRecord::FindPickupObject(ped), box);
    enterExit.released = 1;
    CPlayerRecord::ms_pickupCooldown = 10;   // counts down by the 20 ms frame
    Player().Process(0);
    // The fetch is sent as a scripted order through the event queue, not put straight into a task
    // slot, which is why slot 3 is still empty below.
    EXPECT_TRUE(ped->mind->eventQueue.HasScriptOrderOfTaskType(310));
    EXPECT_EQ(Player().fetchingObject, 1);
    EXPECT_EQ(AssignedType(), -1);
}

TEST_F(PlayerEnterExitTest, TravelStatisticsByCategory)
{
    struct Case {
        const char* what;
        int32_t model;
        uint8_t kind, category, physicsClass;
        float speed;                 // units per step; the step is 1
        int32_t stat;                // gets the distance
        int32_t timeStat;            // gets time step x 16 (-1 none)
        int32_t driving, twoWheeler, third;
    } cases[] = {
        {"model 457", 457, 0, 1, 0, 0.5f, 7, -1, 1, 0, 0},
        {"bicycle", kModel, 10, 2, 0, 0.5f, 27, -1, 0, 0, 0},
        {"category 1", kModel, 0, 1, 0, 0.5f, 4, -1, 1, 0, 0},
        {"category 2", kModel, 9, 2, 0, 0.5f, 5, -1, 0, 1, 0},
        {"category 3 fast", kModel, 3, 3, 0, 1.5f, 8, 169, 0, 0, 1},
        {"category 3 slow: too slow to count", kModel, 3, 3, 0, 0.1f, 8, -1, 0, 0, 0},
        {"category 4", kModel, 0, 4, 0, 0.5f, 6, -1, 0, 0, 0},
        {"category 5 fast", kModel, 4, 5, 0, 1.5f, 9, 169, 0, 0, 1},
        {"train: no skill", kModel, 6, 0, 6, 0.5f, -1, -1, 0, 0, 0},
    };
    // Model 457 shares category 1 with a plain car but fills 7 instead of 4, and the bicycle
    // shares category 2 but fills 27 instead of 5: the special cases win over the category. In the
    // slow category 3 row the distance of 0.1 is still counted; only the time statistic and the
    // skill need speed.
    for (const Case& c : cases) {
        CStatTracker::Init();
        // Long skill intervals: a tracker that counted this frame holds a running timer.
        for (int32_t interval : {37, 38, 40})
            CStatTracker::rates[interval] = 1000.0f;
        CVehicleEntity* v = Car(40, 40);
        v->SetModelIndexOnly(c.model);
        v->vehicleKind = c.kind;
        // The category byte's low bits for categories 0 to 5.
        static const uint8_t kCategoryBits[] = {3, 0, 1, 2, 8, 4};
        static CCarHandling handling[6];
        // The category sits in the third byte of modelFlags and is not stored as its own number:
        // category 4 has bits 8, so the flags become 0x80000. The array is static because the
        // vehicle keeps only a pointer into it.
        handling[c.category].modelFlags = static_cast<uint32_t>(kCategoryBits[c.category]) << 16;
        v->handling = &handling[c.category];
        v->physicsClass = c.physicsClass;
        // With a time step of 1 the distance covered in the frame equals the speed, so the
        // expected statistic is simply c.speed.
        v->moveSpeed = CVec3(0.0f, c.speed, 0.0f);
        ped->SetPedFlag(PED_FLAG_IN_VEHICLE, 1);
        ped->SetVehicle(v);
        Player().Process(0);
        for (int32_t stat : {3, 4, 5, 6, 7, 8, 9, 26, 27, 173})
            EXPECT_FLOAT_EQ(CStatTracker::ReadValue(stat), stat == c.stat ? c.speed : 0.0f) << c.what << " " << stat;
        EXPECT_FLOAT_EQ(CStatTracker::ReadValue(169), c.timeStat == 169 ? 16.0f : 0.0f) << c.what;
        // Only whether a timer started matters here, not how far it ran.
        EXPECT_EQ(CStatTracker::trackers.driving > 0.0f, c.driving != 0) << c.what;
        EXPECT_EQ(CStatTracker::trackers.twoWheeler > 0.0f, c.twoWheeler != 0) << c.what;
        EXPECT_EQ(CStatTracker::trackers.thirdClass > 0.0f, c.third != 0) << c.what;
        ped->SetPedFlag(PED_FLAG_IN_VEHICLE, 0);
        ped->SetVehicle(nullptr);
    }

    // On foot: walking, flying the jetpack, and swimming with and without a stroke.
    struct Foot {
        const char* what;
        int32_t task;        // primary task type (-1 none)
        float movement;      // the player-data movement value
        int32_t stat;
        float amount;
    } foot[] = {
        {"walking", -1, 0.0f, 3, 0.25f},
        {"jetpack (a player-type ped only)", 1303, 0.0f, 3, 0.25f},
        {"swimming strokes", 1304, 0.6f, 26, 0.25f},
        {"swimming adrift", 1304, 0.0f, -1, 0.0f},
    };
    for (const Foot& f : foot) {
        CStatTracker::Init();
        // Removes the stub of the row before; otherwise walking or drifting could be taken for
        // that activity.
        ped->mind->taskManager.Clear();
        if (f.task >= 0)
            ped->mind->taskManager.AssignPrimary(new StubTask(f.task), 3, 0);
        // Tells the two swimming rows apart: at 0.6 the distance counts as swum, at 0 the same
        // movement counts for nothing.
        Player().playerData.movementValue = f.movement;
        ped->moveSpeed = CVec3(0.25f, 0.0f, 0.0f);
        Player().Process(0);
        for (int32_t stat : {3, 26, 173})
            EXPECT_FLOAT_EQ(CStatTracker::ReadValue(stat), stat == f.stat ? f.amount : 0.0f) << f.what << " " << stat;
    }
    // The maximum health follows ability 9.
    CStatTracker::WriteValue(24, 684.0909f);   // ability 9 of 150.5
    Player().Process(0);
    // The record holds whole points, so 150.5 is cut to 150, while the ped keeps the fraction.
    EXPECT_EQ(Player().maxHealth, 150);
    EXPECT_FLOAT_EQ(ped->maxHealth, 150.5f);
}

TEST_F(PlayerEnterExitTest, RemoteEndFadesOutThenHandsTheCameraBack)
{
    CVehicleEntity* toy = Car(50, 50);
    CPlayerRecord& p = Player();
    p.remoteVehicle = toy;
    p.remoteEndPending = 1;
    p.remoteEndFade = 1;
    // The later steps count from here: the fade out falls on 11000, one second on, and the camera
    // comes back once 12000 is passed.
    p.remoteEndTime = 10000;
    // What the frame did to the camera: a hand-back (seen by the shot index it resets: the camera's own update
    // consumes the restore request), then the fade it started (direction, tint black).
    auto frame = [&](uint32_t previous, uint32_t now) {
        // Marker values that Process would not leave by chance: a shot index of 7 and a non-black
        // tint show whether the frame touched the camera at all.
        CGameCamera::fadeStartTime = 0;
        CGameCamera::cinematicShotIndex = 7;
        CGameCamera::fadeTint = CColourRgba(9, 9, 9, 255);
        // The time of the previous frame is set by hand, because the fade depends on a second
        // boundary lying between the two times: 10990 to 11010 crosses 11000, while 10970 to 10990
        // crosses nothing.
        CFrameClock::history[0] = previous;
        CFrameClock::gameTimeMs = now;
        p.Process(0);
        std::string calls;
        if (CGameCamera::cinematicShotIndex == 30)
            calls += "RestoreToPlayer ";
        if (CGameCamera::fadeStartTime == now && CGameCamera::fadeTint.r == 0)
            calls += CGameCamera::fadeDirection == 0 ? "FadeOut" : "FadeIn";
        return calls;
    };
    EXPECT_EQ(frame(10970, 10990), "");
    EXPECT_EQ(frame(10990, 11010), "FadeOut");
    EXPECT_EQ(frame(11010, 11030), "");  // only in the frame that crosses a second
    EXPECT_EQ(p.remoteEndPending, 1);
    EXPECT_EQ(frame(12000, 12001), "RestoreToPlayer FadeIn");
    EXPECT_EQ(p.remoteEndPending, 0);
    EXPECT_EQ(p.remoteVehicle, nullptr);
    // The toy still exists and only carries a mark, so it can be used again for the dead player
    // below.
    EXPECT_TRUE(toy->m_flags & 0x800);

    // A dead player gets no fades, but the remote control still ends.
    p.remoteVehicle = toy;
    p.remoteEndPending = 1;
    p.deathState = 1;
    EXPECT_EQ(frame(10990, 11010), "");
    EXPECT_EQ(frame(12000, 12001), "");
    EXPECT_EQ(p.remoteEndPending, 0);
    EXPECT_EQ(p.remoteVehicle, nullptr);
}

TEST_F(PlayerEnterExitTest, TurretAimMovesFiresAndDraws)
{
    // The steering stick steers only in the initial steering mode.
    testkit::MobileSettingsTable initialSettings;
    CPlayerRecord& p = Player();
    p.turretAim = CTurretAim{1, 0.0f, 0.0f};
    // The steering stick gives y at full deflection; the merged stick's x replaces x on touch play.
    testkit::FakeTouchWidget stick, vehicleWeapon;
    stick.held = 1;
    stick.valueY = -128.0f;
    // Widgets 172 and 16 may belong to a running game, so the old pointers are kept and put back
    // before the checks.
    CTouchWidget* const savedStick = CTouchControls::widgets[172];
    CTouchWidget* const savedVehicleWeapon = CTouchControls::widgets[16];
    CTouchControls::widgets[172] = &stick;
    CTouchControls::widgets[16] = &vehicleWeapon;
    pad->currentState.LeftStickX = 128;
    CVehicleEntity* car = Car(0.0f, 0.0f);
    ped->SetVehicle(car);
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    ped->CurrentWeapon().weaponType = 22;
    ped->CurrentWeapon().ammoTotal = 50;
    CPlayerRecord::currentPlayer = 0;
    CGameCamera::finalPosition = CVec3(0, 0, 10);
    CGameCamera::cameraMatrix.forward = CVec3(0, 1, 0);
    CGlobalEventQueue::Flush();
    // A reference into the shared weapon table, looked up at the ped's own skill for weapon 31.
    // The whole entry is saved, because the range is then changed in place.
    CWeaponData& gun = CWeaponData::Get(31, ped->WeaponSkillFor(31));
    const CWeaponData savedGun = gun;
    gun.weaponRange = 90.0f;
    const uint8_t savedAccuracy = ped->accuracy;
    ped->accuracy = 100;   // no spread or sway
    p.UpdateTurretAim(p.turretAim, 0, 0);
    // Each update adds the stick value divided by 3000, about 0.043 at full deflection.
    EXPECT_FLOAT_EQ(p.turretAim.x, 128.0f / 3000.0f);
    EXPECT_FLOAT_EQ(p.turretAim.y, -128.0f / 3000.0f);
    EXPECT_EQ(testkit::CountShotsFired(), 0);  // no fire input

    {
        // The setting lasts only for this block. It turns the stick's vertical sense round, so the
        // second update adds 128/3000 to y and brings it back to 0, while x goes on to 256/3000.
        testkit::MobileSettingsTable settings;
        EXPECT_TRUE(settings.Set("FEC_ILU", 1));
        vehicleWeapon.longPressed = 1;
        p.UpdateTurretAim(p.turretAim, 0, 0);
    }
    CTouchControls::widgets[172] = savedStick;
    CTouchControls::widgets[16] = savedVehicleWeapon;
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    ped->SetVehicle(nullptr);
    EXPECT_FLOAT_EQ(p.turretAim.y, 0.0f);
    gun = savedGun;
    ped->accuracy = savedAccuracy;
    EXPECT_EQ(testkit::CountShotsFired(), 1);
    const CEventShotFired* shot = testkit::LastShotFired();
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->source.Get(), ped);
    EXPECT_FLOAT_EQ(shot->shotStart.z, 10.0f);
    // Toward the point 200 ahead shifted right by the aim, as far as the gun reaches.
    const CVec3 aimed = CVec3(200.0f * 256.0f / 3000.0f, 200.0f, 10.0f);
    // The shot ends at the gun's range of 90, so dividing by 90 gives a unit direction to compare
    // with the one toward the aimed point, about 17.07 to the right and 200 ahead.
    const CVec3 dir = (shot->shotEnd - shot->shotStart) * (1.0f / 90.0f);
    const CVec3 want = (aimed - CVec3(0, 0, 10)) * (1.0f / (aimed - CVec3(0, 0, 10)).Length());
    EXPECT_NEAR(dir.x, want.x, 1e-4f);
    EXPECT_NEAR(dir.y, want.y, 1e-4f);
    EXPECT_NEAR(dir.z, want.z, 1e-4f);
    CGlobalEventQueue::Flush();

    // Process applies the aim itself while it is on. Sixty frames at 128/3000 would add about
    // 2.56, well past the limit.
    for (int i = 0; i < 60; ++i)
        p.Process(0);
    EXPECT_FLOAT_EQ(p.turretAim.x, 0.9f);  // clamped

    // Five trail entries of three rings of four quads, each drawn at once as a 30-unit strip; the oldest entry is
    // player 2's colour halved four times, at full intensity.
    const int32_t savedWidth = renderWidth, savedHeight = renderHeight;
    // With the render size equal to the screen size, drawing units come out unscaled and the strip
    // can be measured as 30.
    renderWidth = OsScreenWidth();
    renderHeight = OsScreenHeight();
    {
        testkit::Im2DRecording recording;
        CPlayerRecord::DrawTurretAim(p.turretAim, 1);
        const auto draws = recording.Draws();
        // 5 entries x 3 rings x 4 quads.
        ASSERT_EQ(draws.size(), 60u);
        for (const testkit::Im2DCall* d : draws) {
            EXPECT_EQ(d->kind, testkit::Im2DCall::Primitive);
            EXPECT_EQ(d->state, 4);
            ASSERT_EQ(d->vertices.size(), 4u);
        }
        const auto& last = draws.back()->vertices;
        // Four halvings turn 50 into 3, and 3 x 255 >> 8 is 2. Blue goes from 255 to 15 and then
        // to 14.
        EXPECT_EQ(last[0].r, (50 >> 4) * 255 >> 8);
        EXPECT_EQ(last[0].g, 0);
        EXPECT_EQ(last[0].b, (255 >> 4) * 255 >> 8);
        EXPECT_EQ(last[0].a, 255);
        float left = last[0].x, right = last[0].x;
        for (const auto& v : last) {
            left = std::min(left, v.x);
            right = std::max(right, v.x);
        }
        EXPECT_FLOAT_EQ(right - left, 30.0f);
        // Drops the 60 draws already recorded, so an empty list proves that a switched-off aim
        // draws nothing.
        recording.Clear();
        p.turretAim.on = 0;
        CPlayerRecord::DrawTurretAim(p.turretAim, 1);
        EXPECT_TRUE(recording.Draws().empty());
    }
    renderWidth = savedWidth;
    renderHeight = savedHeight;
}

TEST_F(PlayerEnterExitTest, ThePlayersEntryRunsFromTheButtonToTheDriversSeat)
{
    // Flat open ground round the car.
    const CCarDoorAccess::Probes saved = CCarDoorAccess::ms_probes;
    CCarDoorAccess::ms_probes.lineClear = [](const CVec3&, const CVec3&) { return true; };
    CCarDoorAccess::ms_probes.sphereContact = [](const CVec3&, float, bool, const CWorldEntity*) {
        return static_cast<CWorldEntity*>(nullptr);
    };
    CCarDoorAccess::ms_probes.probeUp = [](const CVec3&, float, float*) { return false; };
    CCarDoorAccess::ms_probes.probeDown = [](const CVec3& p, float, float* z) {
        *z = p.z - 1.0f;
        return true;
    };
    ped->pedType = 0;
    CVehicleEntity* car = Car(0, 4);
    car->driveState.cruiseSpeed = 10;
    enterExit.released = 1;
    Player().Process(0);
    ASSERT_EQ(AssignedType(), 701);
    // Frames of the task manager; the walk is carried to its target and each door anim plays through at once.
    for (int frame = 0; frame < 60 && car->driver != ped; ++frame) {
        CFrameClock::gameTimeMs += 20;
        ped->mind->taskManager.Update();
        CTask* leaf = ped->mind->taskManager.CurrentLeaf();
        if (!leaf)
            continue;
        const int32_t type = leaf->GetTypeId();
        // Nothing walks or animates here, so the loop finishes the steps itself: the ped is set
        // down on the target of a walk, and an anim step has its finish callback called directly
        // with no animation. Type 806 lies inside the range but is left to run by itself.
        if (type == 900)
            ped->SetPosition(static_cast<CTaskSimpleReachPoint*>(leaf)->target);
        else if (type >= 801 && type <= 808 && type != 806)
            CTaskSimpleCarAnimStep::FinishCB(nullptr, static_cast<CTaskSimpleCarAnimStep*>(leaf));
    }
    EXPECT_EQ(car->driver, ped);
    EXPECT_TRUE(ped->IsInVehicle());
    EXPECT_EQ(car->GetStatus(), VEHICLE_STATUS_PLAYER);
    // The driving task goes to primary slot 4, beside the entry task in slot 3, which ends only
    // with the further update below.
    const CTask* drive = ped->mind->taskManager.GetPrimary(4);
    EXPECT_EQ(drive ? drive->GetTypeId() : -1, 709);
    ped->mind->taskManager.Update();   // the entry winds up and lets go of the door
    EXPECT_EQ(AssignedType(), -1);
    // Both counts must return to zero, or the door would still be held for a ped that is already
    // seated.
    EXPECT_EQ(car->doorsEntering, 0);
    EXPECT_EQ(car->pedsAtDoors, 0);
    CVehicleEntity::Track(car->driver, static_cast<CPedEntity*>(nullptr));
    CCarDoorAccess::ms_probes = saved;
}
