/*
 * Puts vehicles and peds into chosen states, runs one of CTrafficControl's entry points or the
 * player's scatter step, and checks the resulting mission, manoeuvre, speed, siren or task. Most
 * tests walk a table of cases, building a fresh vehicle for each row and often a fresh player,
 * while the clock, player record, wanted state and zone flags are shared globals. A test therefore
 * sets the globals it depends on before calling the update. The fixture owns the peds it makes and
 * frees them at the end, so a loop can replace the player without cleaning up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Code/Core/AttributeZones.h"
#include "Code/ai/PedMind.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/paths/DriveMissions.h"
#include "Code/input/ControlPad.h"
#include "Code/peds/PedSpawner.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/tasks/PoliceTasks.h"
#include "TrafficFixture.h"

namespace {

// Adds peds, a wanted level and player set-up to the traffic fixture. Vehicles come from the base
// fixture's MovingVehicle; peds are kept here.
class TrafficAiFrameTest : public TrafficFixture {
protected:
    // The base set-up runs first, then the test's own model and state go on top. Wanted level 2
    // keeps police chases going: at level 0 a police car on a player mission drops back to
    // cruising on its next update.
    void SetUp() override
    {
        TrafficFixture::SetUp();
        AddModel(kSlowArrestModel, 0, 5.0f);
        wanted.level = 2;
        CAttributeZones::playerZoneFlags = 0;
    }
    // Peds go before the base fixture is torn down. The zone flags are static, so they are cleared
    // again here, or a flag set by one test would reach the next.
    void TearDown() override
    {
        for (CPedEntity* p : m_peds)
            delete p;
        m_peds.clear();
        CAttributeZones::playerZoneFlags = 0;
        TrafficFixture::TearDown();
    }

    // A model on which the arrest delay depends on the vehicle's random seed. SetUp registers it,
    // so a car of this model can be built in any test here.
    static constexpr int32_t kSlowArrestModel = 432;

    // The list owns the ped, so callers must not delete it. Type 4 serves as a civilian below, 6
    // as police and 0 as the player.
    CPedEntity* Ped(int32_t type = 4)
    {
        CPedEntity* p = new TestPed;
        p->pedType = type;
        m_peds.push_back(p);
        return p;
    }

    // A vehicle at a point facing along (fx, fy), moving along it at `speed` units per frame.
    CCarEntity* Car(float x, float y, float fx, float fy, float speed, int32_t model = kCar, uint8_t source = 1)
    {
        return MovingVehicle(model, source, 0, x, y, fx, fy, speed);
    }

    // Seats a driver; the seating dip leaves the vehicle's speed as it was.
    static void Seat(CVehicleEntity* v, CPedEntity* driver)
    {
        const CVec3 speed = v->moveSpeed;
        v->SetDriver(driver);
        v->moveSpeed = speed;
    }

    // A police car with a driver, on a mission.
    CCarEntity* PoliceCar(float x, float y, int32_t mission, int32_t model = kPoliceCar)
    {
        CCarEntity* v = Car(x, y, 0, 1, 0.0f, model);
        v->SetVehicleFlag(VehicleFlag::countedAsPolice, true);
        Seat(v, Ped(6));
        v->driveState.driveMission = static_cast<int8_t>(mission);
        v->driveState.driveStyle = DriveStyle::Evasive;
        return v;
    }

    // The player on foot at a point, or driving a car there.
    CPedEntity* PlayerAt(float x, float y, CVehicleEntity* car = nullptr)
    {
        CPedEntity* p = Ped(0);
        p->SetPosition(CVec3(x, y, 0.0f));
        CPlayerRecord::ms_players[0].ped = p;
        if (car) {
            car->SetPosition(CVec3(x, y, 0.0f));
            p->vehicle = car;
            p->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
        }
        return p;
    }

    // A road along +x from -20 to 120 with nodes every 20 units.
    void RoadAlongX()
    {
        std::vector<int32_t> n;
        for (int32_t i = 0; i < 8; ++i) {
            n.push_back(w.AddCarNode(-20.0f + 20.0f * i, 0, 0));
            if (i > 0)
                Road(n[i - 1], n[i]);
        }
        Load();
    }

    // Returns -1 when the slot is empty, so a ped without a task can be compared directly with a
    // task number such as 704, the get-out task.
    static int32_t PrimaryType(const CPedEntity* ped)
    {
        const CTask* t = ped->mind->taskManager.GetPrimary(CPedTaskManager::kSlotPrimaryTask);
        return t ? t->GetTypeId() : -1;
    }

    // Owns the peds handed out by Ped, including those made through PlayerAt and PoliceCar.
    std::vector<CPedEntity*> m_peds;
};

TEST_F(TrafficAiFrameTest, ChasersGoBackToTheRoadsBeyondTheirFarLimit)
{
    RoadAlongX();
    // The far limit lies between 49 and 51 units for police and between 24 and 26 for other
    // chasers. On the near side mission 3 stays; past the limit it becomes 2, its road variant.
    const struct {
        bool police;
        float distance;
        int32_t mission;
    } cases[] = {{true, 49, 3}, {true, 51, 2}, {false, 24, 3}, {false, 26, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.police << " at " << c.distance);
        PlayerAt(c.distance, 0);
        CCarEntity* v = c.police ? PoliceCar(0, 0, 3) : Car(0, 0, 0, 1, 0.0f);
        v->driveState.driveMission = DriveMission::RamPlayer;
        CTrafficControl::UpdateDrivingMission(v);
        EXPECT_EQ(v->driveState.driveMission, c.mission);
    }
}

TEST_F(TrafficAiFrameTest, StillTimeGrowsByTheMissionsOwnUnit)
{
    // Five updates on mission 3 give 5 * 16 = 80, and on mission 44 they give 5 * 20 = 100. The
    // player sits in a standing car 30 units ahead, so the count is not interrupted.
    const struct {
        int32_t mission;
        uint16_t perFrame;
    } cases[] = {{3, 16}, {5, 16}, {44, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mission);
        CCarEntity* pv = Car(0, 0, 0, 1, 0.0f);
        PlayerAt(0, 30, pv);
        CCarEntity* v = PoliceCar(0, 0, c.mission);
        for (int32_t i = 0; i < 5; ++i)
            CTrafficControl::UpdateDrivingMission(v);
        EXPECT_EQ(v->stillTime, 5 * c.perFrame);
        // A speed of 0.06 units per frame already counts as moving and clears the whole count at
        // once, not just one frame's share.
        pv->moveSpeed = CVec3(0, 0.06f, 0);
        CTrafficControl::UpdateDrivingMission(v);
        EXPECT_EQ(v->stillTime, 0) << "a moving player resets it";
    }
}

TEST_F(TrafficAiFrameTest, APoliceCarArrestsAStillPlayerAfter157Frames)
{
    // The same still time leads to an arrest or not depending on model and seed: the ordinary
    // police car arrests with seed 0, the slow model with 10001 but not with 5000.
    const struct {
        int32_t model;
        uint16_t seed;
        bool arrests;
    } cases[] = {{kPoliceCar, 0, true}, {kSlowArrestModel, 5000, false}, {kSlowArrestModel, 10001, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.model << " seed " << c.seed);
        CCarEntity* pv = Car(0, 0, 0, 1, 0.0f);
        PlayerAt(9, 0, pv);
        CCarEntity* v = PoliceCar(0, 0, DriveMission::RamPlayer, c.model);
        // Set after the car is built, so that the outcome follows from the seed in the table and
        // not from the value the car was created with.
        v->m_random = c.seed;
        for (int32_t i = 0; i < 156; ++i)
            CTrafficControl::UpdateDrivingMission(v);
        // 156 frames of 16 make 2496, at which no row arrests yet. One more frame brings 2512,
        // which is enough for the two arresting rows, so the limit lies between these values.
        EXPECT_EQ(v->stillTime, 2496);
        EXPECT_EQ(v->driveState.driveMission, DriveMission::RamPlayer);
        EXPECT_EQ(PrimaryType(v->driver), -1);

        CTrafficControl::UpdateDrivingMission(v);
        EXPECT_EQ(v->driveState.driveMission == DriveMission::Stopped, c.arrests);
        EXPECT_EQ(PrimaryType(v->driver) == 704, c.arrests) << "the crew gets out";
        // Runs for the row that must not arrest, and shows that it still holds back after 357
        // frames in all, not merely one frame later than the others.
        for (int32_t i = 0; i < 200 && !c.arrests; ++i)
            CTrafficControl::UpdateDrivingMission(v);
        EXPECT_EQ(PrimaryType(v->driver) == 704, c.arrests);
    }
}

// On the pull-alongside mission the pursuit bike's rider is ordered to shoot only while the player drives on; a
// player who stopped or is on foot is left to the arrest from close by.
TEST_F(TrafficAiFrameTest, ThePursuitBikesRiderIsOrderedToShootOnlyWhileThePlayerDrivesOn)
{
    constexpr int32_t kPursuitBike = 523;
    // The bike model has to be registered before a vehicle of it can be built below.
    AddModel(kPursuitBike, 0, 2.2f);
    const struct {
        const char* player;
        bool inCar;
        float speed;
        bool ordered;
    } cases[] = {{"on foot", false, 0.0f, false}, {"driving on", true, 0.3f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.player);
        // A null car makes PlayerAt leave the player on foot.
        CCarEntity* pv = c.inCar ? Car(0, 0, 0, 1, c.speed) : nullptr;
        PlayerAt(0, 30, pv);
        CCarEntity* bike = PoliceCar(0, 0, DriveMission::PullAlongsidePlayer, kPursuitBike);
        CTrafficControl::UpdateDrivingMission(bike);
        EXPECT_EQ(bike->driveState.driveMission, DriveMission::PullAlongsidePlayer);
        // The order arrives as an event of type 32 in the rider's own queue, so its presence there
        // is what tells the two cases apart. The mission itself stays the same in both.
        EXPECT_EQ(bike->driver->mind->eventQueue.FindByType(32) != nullptr, c.ordered);
    }
}

TEST_F(TrafficAiFrameTest, MissionsSwitchBetweenRoadAndDirectVariantsByDistance)
{
    // The frame counter stays fixed for the whole table, so steps that run on some frames only
    // fall the same way in every row.
    CFrameClock::frameCounter = 1;
    // Stands for a row without a target entity; the vehicle then has its target point alone.
    constexpr float kNone = -1.0f;
    // The distances are measured from a vehicle at the origin. Mission 8 with its target 10 away
    // turns into 9, at 30 it stays 8, and 9 ends in 0 at 2 units. Mission 13 is stricter about
    // arriving: 2 units are not enough, 0.5 is. Mission 25 holds with the player at 30 but becomes
    // 11 at both 12 and 80, so it has a near and a far limit. Missions that need an entity give up
    // without one, as 15 goes to 0 and 16 to 1.
    const struct {
        int32_t mission;
        float targetX, entityX, playerX;
        int32_t expected;
        bool sirenAfter;
    } cases[] = {
        {8, 10, kNone, 100, 9, false},   {8, 30, kNone, 100, 8, false},   {12, 10, kNone, 100, 13, false},
        {9, 2, kNone, 100, 0, false},    {9, 4, kNone, 100, 9, false},    {13, 2, kNone, 100, 13, false},
        {13, 0.5f, kNone, 100, 0, false}, {15, 0, 10, 100, 16, false},    {15, 0, kNone, 100, 0, false},
        {17, 0, 10, 100, 18, true},      {18, 0, 30, 100, 17, false},     {53, 0, 30, 100, 52, false},
        {60, 0, 30, 100, 61, false},     {61, 0, 10, 100, 60, false},     {16, 0, kNone, 100, 1, false},
        {59, 0, kNone, 100, 22, false},  {24, 1, kNone, 100, 25, false},  {25, 0, kNone, 12, 11, false},
        {25, 0, kNone, 30, 25, false},   {25, 0, kNone, 80, 11, false},   {43, 0, kNone, 10, 44, true},
        {26, 0, kNone, 100, 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mission " << c.mission << " target " << c.targetX << " entity "
                                        << c.entityX << " player " << c.playerX);
        // The playerX value goes into y, so the player stands straight ahead of the vehicle and
        // away from the target and entity, which lie along x.
        PlayerAt(0, c.playerX);
        CCarEntity* v = Car(0, 0, 0, 1, 0.0f, kPoliceCar);
        CVehicleDriveState& d = v->driveState;
        d.driveMission = static_cast<int8_t>(c.mission);
        d.targetPoint = CVec3(c.targetX, 0, 0);
        if (c.entityX != kNone)
            d.SetTargetEntity(Car(c.entityX, 0, 1, 0, 0.0f));
        // The siren starts on for mission 18 alone, so that falling back to 17 can be seen to
        // switch it off. In the other rows a siren that is on afterwards was switched on by the
        // update.
        v->SetVehicleFlag(VehicleFlag::sirenOn, c.mission == 18);
        CTrafficControl::UpdateDrivingMission(v);
        EXPECT_EQ(d.driveMission, c.expected);
        EXPECT_EQ(v->HasVehicleFlag(VehicleFlag::sirenOn), c.sirenAfter);
        // This mission chooses its own far destination: the target point given above, the origin,
        // is overwritten.
        if (c.mission == 59) {
            EXPECT_EQ(d.targetPoint.x, -6000.0f);
            EXPECT_EQ(d.targetPoint.y, 10000.0f);
        }
    }
}

TEST_F(TrafficAiFrameTest, PoliceCruisingAmongGangMembersSlowDown)
{
    // The two densities add up to 21, just enough for a gang zone. Lowering the second to 5 later
    // gives 20, which is not.
    CPedSpawner::gangDensities[0] = 15;
    CPedSpawner::gangDensities[3] = 6;
    PlayerAt(500, 500);
    CCarEntity* v = Car(0, 0, 0, 1, 0.0f, kPoliceCar);
    v->SetVehicleFlag(VehicleFlag::countedAsPolice, true);
    v->driveState.driveMission = DriveMission::Cruise;
    v->driveState.cruiseSpeed = 20;
    wanted.level = 0;
    // The first three peds stand 3, about 4.5 and 9 units away and count. The fourth is of a type
    // that counts as well but stands 12 away, beyond the 10-unit radius.
    const float spots[][2] = {{3, 0}, {-4, 2}, {0, 9}, {0, 12}};
    const int32_t types[] = {8, 17, 7, 8};
    for (int32_t i = 0; i < 4; ++i) {
        CPedEntity* p = Ped(types[i]);
        p->SetPosition(CVec3(spots[i][0], spots[i][1], 0));
        CWorldGrid::AddEntity(p);
    }
    // Closest of all at about 1.4 units, but its type is not a gang type, so it must not add to
    // the three.
    CPedEntity* civilian = Ped(4);
    civilian->SetPosition(CVec3(1, 1, 0));
    CWorldGrid::AddEntity(civilian);

    CFrameClock::frameCounter = 13;
    CTrafficControl::UpdateDrivingMission(v);
    EXPECT_EQ(v->driveState.cruiseSpeed, 20) << "only every 16th frame";
    CFrameClock::frameCounter = 14;
    CTrafficControl::UpdateDrivingMission(v);
    EXPECT_EQ(v->driveState.cruiseSpeed, 7) << "three gang members within 10 units";

    // The frame counter still stands at a checking frame and the peds have not moved, so the
    // density is the one thing that can keep the speed at 20.
    CPedSpawner::gangDensities[3] = 5;
    v->driveState.cruiseSpeed = 20;
    CTrafficControl::UpdateDrivingMission(v);
    EXPECT_EQ(v->driveState.cruiseSpeed, 20) << "densities of 20 are no gang zone";
    // The peds have to leave the grid before TearDown deletes them, or it would keep pointers to
    // freed peds.
    for (CPedEntity* p : m_peds)
        CWorldGrid::RemoveEntity(p);
    // The densities are static and would otherwise make a gang zone for later tests.
    CPedSpawner::gangDensities[0] = CPedSpawner::gangDensities[3] = 0;
}

TEST_F(TrafficAiFrameTest, PoliceSpeedFollowsTheDistanceToThePlayer)
{
    // A boundary belongs to the farther band: at level 1 with the player driving, 9.9 units give
    // 15 and exactly 10 give 22. On foot at level 2 the player's speed matters too: 29 units with
    // a still player give 10. Level 3 leaves the speed alone.
    const struct {
        int32_t level;
        bool inVehicle;
        float distance, playerSpeed;
        uint8_t cruise;
    } cases[] = {
        {1, true, 9.9f, 0, 15},   {1, true, 10, 0, 22},     {1, true, 20, 0, 25},    {1, false, 19.9f, 0.1f, 5},
        {1, false, 20, 0.1f, 13}, {1, false, 40, 0.1f, 25}, {2, true, 9, 0, 27},     {2, true, 15, 0, 30},
        {2, true, 25, 0, 34},     {2, false, 30, 0.1f, 18}, {2, false, 50, 0.1f, 34}, {2, false, 29, 0.0f, 10},
        {2, false, 31, 0.0f, 18}, {3, true, 5, 0, 33},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << (c.inVehicle ? " driving" : " on foot") << " at "
                                        << c.distance);
        wanted.level = c.level;
        CPedEntity* player = PlayerAt(c.distance, 0, c.inVehicle ? Car(0, 0, 0, 1, 0.0f) : nullptr);
        player->moveSpeed = CVec3(c.playerSpeed, 0, 0);
        CCarEntity* v = PoliceCar(0, 0, DriveMission::Cruise);
        // No row at level 1 or 2 expects 33, so a car that keeps it was left untouched, which is
        // what the level 3 row checks.
        v->driveState.cruiseSpeed = 33;
        CTrafficControl::CopSpeedByDistance(v);
        EXPECT_EQ(v->driveState.cruiseSpeed, c.cruise);
    }
}

TEST_F(TrafficAiFrameTest, OccupantsLeaveByTheirCrewTaskOrByAGetOutTask)
{
    CCarEntity* v = Car(0, 0, 0, 1, 0.0f);
    CPedEntity* driver = Ped();
    CPedEntity* crew = Ped(6);
    v->SetDriver(driver);
    v->AddPassengerAtSeat(crew, 0);
    // The task goes to the crew ped's task manager in the attack slot, so the test does not delete
    // it. The pointer is kept to read the flags afterwards.
    auto* crewTask = new CTaskComplexPoliceCarCrew(v, driver, nullptr, false);
    crew->mind->taskManager.AssignSecondary(crewTask, CPedTaskManager::kSlotAttack);
    CTrafficControl::AllOccupantsLeave(v);
    // The driver has no crew task and receives a get-out task of its own. The crew member gets no
    // new primary task; its existing crew task is told to leave through two flag bits instead.
    EXPECT_EQ(PrimaryType(driver), 704);
    EXPECT_EQ(PrimaryType(crew), -1);
    EXPECT_EQ(crewTask->flags, 0x04 | 0x02);
}

TEST_F(TrafficAiFrameTest, AStuckVehicleRunsTheUnstickSequenceAndStartsOver)
{
    // A reference to the game clock itself: the additions below advance time for the vehicle code.
    uint32_t& now = CFrameClock::gameTimeMs;
    CFrameClock::frameCounter = 1;
    PlayerAt(500, 500);
    CCarEntity* v = Car(0, 0, 0, 1, 0.0f, kCar, 2);
    CVehicleDriveState& d = v->driveState;
    d.driveMission = DriveMission::GotoPoint;
    d.targetPoint = CVec3(0, 10, 0);
    d.driveStyle = DriveStyle::Evasive;
    d.cruiseSpeed = 20;
    d.lastUnblockedTime = now;
    // Each time the vehicle first runs free, then stands touching something for just over a second; a gap of 9 s
    // more puts the next unsticking beyond 10 s of the previous one.
    const struct {
        uint32_t gap;
        int32_t manoeuvre;
        uint32_t duration;
    } steps[] = {{0, 3, 1500}, {0, 3, 4000}, {0, 13, 2500}, {0, 14, 2500}, {0, 3, 1500}, {0, 3, 4000}, {9000, 3, 1500}};
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << "gap " << s.gap);
        // The manoeuvre from the previous row has not run out yet and must be cleared, or it would
        // be mistaken for a new one.
        d.manoeuvre = DriveManoeuvre::None;
        now += s.gap;
        // A last contact 501 ms ago counts as running free, so this update restarts the stuck
        // timer. Exactly 1000 ms later nothing happens yet; at 1001 ms the manoeuvre starts.
        v->m_lastCollisionTime = now - 501;
        CTrafficControl::UpdateDrivingMission(v);
        now += 1000;
        v->m_lastCollisionTime = now;
        CTrafficControl::UpdateDrivingMission(v);
        EXPECT_EQ(d.manoeuvre, DriveManoeuvre::None) << "not yet";
        ++now;
        v->m_lastCollisionTime = now;
        CTrafficControl::UpdateDrivingMission(v);
        EXPECT_EQ(d.manoeuvre, s.manoeuvre);
        EXPECT_EQ(d.manoeuvreEndTime, now + s.duration);
    }
}

TEST_F(TrafficAiFrameTest, ACruisingCarStuckForMoreThan20Point5SecondsBacksUpBriefly)
{
    uint32_t& now = CFrameClock::gameTimeMs;
    PlayerAt(500, 500);
    CCarEntity* v = Car(0, 0, 0, 1, 0.0f);
    v->m_random = 0x31;   // low bits 1: a timeout of 20500 ms
    CVehicleDriveState& d = v->driveState;
    d.driveMission = DriveMission::Cruise;
    d.driveStyle = DriveStyle::Cautious;
    d.cruiseSpeed = 15;
    const uint32_t start = now;
    d.lastUnblockedTime = start;

    // Touching something every frame: the timer runs.
    now = start + 20500;
    v->m_lastCollisionTime = now;
    CTrafficControl::UpdateDrivingMission(v);
    EXPECT_EQ(d.manoeuvre, DriveManoeuvre::None);
    now = start + 20501;
    v->m_lastCollisionTime = now;
    CTrafficControl::UpdateDrivingMission(v);
    EXPECT_EQ(d.manoeuvre, DriveManoeuvre::Reverse);
    EXPECT_EQ(d.manoeuvreEndTime, now + 700);
    EXPECT_EQ(d.driveStyle, DriveStyle::Evasive) << "random traffic drives on evasively";

    // More than 0.5 s free of collisions restarts the timer.
    d.manoeuvre = DriveManoeuvre::None;
    // Put back to the start, so 30 s have passed, well over the timeout. That the car does not
    // reverse is then due to the 501 ms without contact alone.
    d.lastUnblockedTime = start;
    now = start + 30000;
    v->m_lastCollisionTime = now - 501;
    CTrafficControl::UpdateDrivingMission(v);
    EXPECT_EQ(d.manoeuvre, DriveManoeuvre::None);
    EXPECT_EQ(d.lastUnblockedTime, now);
}

TEST_F(TrafficAiFrameTest, FormationsKeepTheirVariantByChaseDistance)
{
    RoadAlongX();
    // The distance that counts is the one to the player, as the target stays 5 units away
    // throughout. With a chase distance of 20, mission 29 becomes 65 at 100 units, and 66 becomes
    // 30 once the player is within 10. With 240, mission 29 holds even at 300 units.
    const struct {
        uint8_t chaseDistance;
        int32_t mission;
        float distance;
        int32_t expected;
    } cases[] = {{20, 29, 100, 65}, {240, 29, 100, 29}, {240, 29, 300, 29}, {240, 65, 100, 29}, {20, 66, 100, 66},
                 {20, 66, 10, 30}};
    CCarEntity* target = Car(0, 5, 0, 1, 0.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.chaseDistance) << " " << c.mission << " at "
                                        << c.distance);
        PlayerAt(c.distance, 0);
        CCarEntity* v = Car(0, 0, 0, 1, 0.0f);
        v->driveState.SetTargetEntity(target);
        v->driveState.chaseDistance = c.chaseDistance;
        v->driveState.driveMission = static_cast<int8_t>(c.mission);
        CTrafficControl::UpdateDrivingMission(v);
        EXPECT_EQ(v->driveState.driveMission, c.expected);
    }
}

TEST_F(TrafficAiFrameTest, ASirenSoundsTheHornAboutOncePer256Frames)
{
    PlayerAt(500, 500);
    CCarEntity* v = Car(0, 0, 0, 1, 0.0f, kPoliceCar);
    v->SetVehicleFlag(VehicleFlag::sirenOn, true);
    v->driveState.driveMission = DriveMission::Halted;
    int32_t horns = 0;
    for (int32_t i = 0; i < 256 * 100; ++i) {
        // Cleared before each update, so that one sounding is counted once and does not carry over
        // into the next frame.
        v->hornLevel = 0;
        CTrafficControl::UpdateDrivingMission(v);
        horns += v->hornLevel == 45;
    }
    // 25600 frames at one chance in 256 give about 100 soundings. The bounds leave about three
    // standard deviations, 10 each, on both sides, as the exact count is random.
    EXPECT_GT(horns, 70);
    EXPECT_LT(horns, 130);

    v->SetVehicleFlag(VehicleFlag::sirenOn, false);
    v->hornLevel = 0;
    for (int32_t i = 0; i < 2000; ++i)
        CTrafficControl::UpdateDrivingMission(v);
    EXPECT_EQ(v->hornLevel, 0);
}

TEST_F(TrafficAiFrameTest, ChasersReactToThePlayerOvertakingOrComingHeadOn)
{
    const uint32_t now = CFrameClock::gameTimeMs;
    // The chaser stands at the origin facing +y; pfy is the player's direction along y. A player
    // coming up from 10 units behind makes it speed up, one from 25 behind makes it wait. Head-on,
    // the side the player passes on picks the turn, but at a speed of 0.4 the chaser makes no
    // turn, although its mission still changes to 5.
    const struct {
        const char* what;
        int32_t mission;
        float px, py, pfy, pspeed, speed;
        int32_t manoeuvre, missionAfter;
        uint32_t duration;
    } cases[] = {
        {"overtaking close", 3, 0, -10, 1, 1.0f, 0.3f, DriveManoeuvre::Boost, 3, 250},
        {"overtaking far", 3, 0, -25, 1, 1.0f, 0.3f, DriveManoeuvre::Wait, 3, 250},
        {"head-on to the right", 4, 3, 30, -1, 0.5f, 0.6f, DriveManoeuvre::HandbrakeTurnB, 5, 2000},
        {"head-on to the left", 4, -3, 30, -1, 0.5f, 0.6f, DriveManoeuvre::HandbrakeTurnA, 5, 2000},
        {"head-on but slow", 4, 3, 30, -1, 0.5f, 0.4f, DriveManoeuvre::None, 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CCarEntity* pv = Car(0, 0, 0, c.pfy, c.pspeed);
        PlayerAt(c.px, c.py, pv);
        CCarEntity* v = PoliceCar(0, 0, c.mission);
        v->moveSpeed = CVec3(0, c.speed, 0);
        CTrafficControl::UpdateDrivingMission(v);
        EXPECT_EQ(v->driveState.driveMission, c.missionAfter);
        EXPECT_EQ(v->driveState.manoeuvre, c.manoeuvre);
        if (c.duration) {
            EXPECT_EQ(v->driveState.manoeuvreEndTime, now + c.duration);
        }
    }
}

TEST_F(TrafficAiFrameTest, PoliceStandDownWhenThePlayerIsNoLongerWanted)
{
    RoadAlongX();
    // The first row is the control: wanted at level 2, the car keeps its mission and siren. Level
    // 0 or either of the two wanted flags sends it cruising on mission 1, while the zone flag ends
    // in mission 0. In each of these the siren goes off.
    const struct {
        int32_t level;
        uint32_t offBits, zoneFlags;
        int32_t mission;
        bool sirenOn;
    } cases[] = {{2, 0, 0, 4, true}, {0, 0, 0, 1, false}, {2, 4, 0, 1, false}, {2, 1, 0, 1, false},
                 {2, 0, 0x10, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " " << c.offBits << " " << c.zoneFlags);
        wanted.level = c.level;
        wanted.flags = c.offBits;
        CAttributeZones::playerZoneFlags = c.zoneFlags;
        PlayerAt(100, 0);
        CCarEntity* v = PoliceCar(0, 0, DriveMission::InterceptPlayerOnRoads);
        v->SetVehicleFlag(VehicleFlag::sirenOn, true);
        CTrafficControl::UpdateDrivingMission(v);
        EXPECT_EQ(v->driveState.driveMission, c.mission);
        EXPECT_EQ(v->HasVehicleFlag(VehicleFlag::sirenOn), c.sirenOn);
    }
}

TEST_F(TrafficAiFrameTest, DriveToPointSettersRestartOnlyForANewTarget)
{
    CCarEntity* v = Car(0, 0, 0, 1, 0.0f);
    v->SetStatus(VEHICLE_STATUS_TRAFFIC);
    v->driveState.cruiseSpeed = 7;
    // No roads: the road setter falls back to the direct mission.
    EXPECT_FLOAT_EQ(CTrafficControl::DriveToPointOnRoads(v, CVec3(30, 40, 5), DriveStyle::Evasive, true), 50.0f);
    EXPECT_EQ(v->driveState.driveMission, DriveMission::GotoPoint);
    EXPECT_EQ(v->driveState.cruiseSpeed, 20);
    EXPECT_EQ(v->driveState.driveStyle, DriveStyle::Evasive);
    EXPECT_EQ(v->GetStatus(), VEHICLE_STATUS_PHYSICS);

    // Within 5 in x and y nothing changes; beyond, the mission restarts with the new style.
    v->driveState.driveStyle = DriveStyle::Heedless;
    // The new point is 4 away on each axis, about 5.7 in a straight line, and still counts as the
    // same target because x and y are compared separately. The next call is 6 away in x and
    // restarts.
    CTrafficControl::DriveToPointOnRoads(v, CVec3(34, 44, 5), DriveStyle::Cautious, true);
    EXPECT_EQ(v->driveState.driveStyle, DriveStyle::Heedless);
    CTrafficControl::DriveToPointOnRoads(v, CVec3(36, 40, 5), DriveStyle::Cautious, true);
    EXPECT_EQ(v->driveState.driveStyle, DriveStyle::Cautious);

    // The direct setter moves the target only beyond 2 units, and keeps the mission.
    CTrafficControl::DriveToPointDirect(v, CVec3(37.5f, 41.5f, 0), DriveStyle::Evasive, false);
    EXPECT_EQ(v->driveState.targetPoint.x, 36.0f);
    CTrafficControl::DriveToPointDirect(v, CVec3(38.5f, 40, 0), DriveStyle::Evasive, false);
    EXPECT_EQ(v->driveState.targetPoint.x, 38.5f);
    EXPECT_EQ(v->driveState.driveStyle, DriveStyle::Cautious);

    // A frozen mission vehicle stays frozen; pulling over marks the vehicle and slows it.
    CCarEntity* f = Car(0, 0, 0, 1, 0.0f);
    f->SetStatus(VEHICLE_STATUS_PHYSICS_FROZEN);
    CTrafficControl::PullOverTo(f, CVec3(0, 20, 0));
    EXPECT_EQ(f->GetStatus(), VEHICLE_STATUS_PHYSICS_FROZEN);
    EXPECT_TRUE(f->HasVehicleFlag(VehicleFlag::pullingOver));
    EXPECT_EQ(f->driveState.cruiseSpeed, 10);

    // The route setter starts mission 33 towards the point.
    CCarEntity* r = Car(0, 0, 0, 1, 0.0f);
    CTrafficControl::DriveToPointByRoute(r, CVec3(0, 80, 0), DriveStyle::Cautious, false);
    EXPECT_EQ(r->driveState.driveMission, DriveMission::FollowRouteToPoint);
    EXPECT_EQ(r->driveState.targetPoint.y, 80.0f);
}

TEST_F(TrafficAiFrameTest, APulledOverVehicleArrivesAndItsOccupantsGetOut)
{
    PlayerAt(500, 500);
    CCarEntity* v = Car(0, 0, 0, 1, 0.0f);
    Seat(v, Ped());
    v->SetVehicleFlag(VehicleFlag::pullingOver, true);
    v->driveState.driveMission = DriveMission::GotoPointB;
    // Half a unit ahead is within arrival range, so a single update ends the drive, clears the
    // mark and gets the driver out.
    v->driveState.targetPoint = CVec3(0, 0.5f, 0);
    CTrafficControl::UpdateDrivingMission(v);
    EXPECT_EQ(v->driveState.driveMission, DriveMission::Stopped);
    EXPECT_FALSE(v->HasVehicleFlag(VehicleFlag::pullingOver));
    EXPECT_EQ(PrimaryType(v->driver), 704);
}

TEST_F(TrafficAiFrameTest, EscortingSetsTheTargetAndTheEngineByTheLock)
{
    RoadAlongX();
    CCarEntity* target = Car(40, 0, 1, 0, 0.0f);
    for (bool locked : {false, true}) {
        CCarEntity* v = Car(0, 0, 1, 0, 0.0f);
        v->SetVehicleFlag(VehicleFlag::engineLockedOff, locked);
        v->driveState.cruiseSpeed = 3;
        // The escort distance is stored as a whole number, so 12.7 becomes 12. The cruise speed of
        // 3 is raised to 6 with the engine locked or not.
        CTrafficControl::EscortEntity(v, target, 12.7f);
        EXPECT_EQ(v->driveState.targetEntity, target);
        EXPECT_EQ(v->driveState.driveMission, DriveMission::EscortEntityOnRoads);
        EXPECT_EQ(v->HasVehicleFlag(VehicleFlag::engineOn), !locked);
        EXPECT_EQ(v->driveState.cruiseSpeed, 6);
        EXPECT_EQ(v->driveState.escortDistance, 12);
    }
}

TEST_F(TrafficAiFrameTest, TrafficMakesWayForTheSiren)
{
    const uint32_t now = CFrameClock::gameTimeMs;
    CCarEntity* siren = Car(0, 0, 0, 1, 0.5f, kPoliceCar);
    // The siren car drives along +y, so x gives the side and y the distance ahead. A car going the
    // same way on the right pulls aside, while one on the left or oncoming just waits. A crossing
    // car waits longest, 4000 ms.
    const struct {
        const char* what;
        float x, y, fx, fy, speed;
        int32_t manoeuvre;
        uint32_t duration;
    } cases[] = {
        {"ahead, same way, on the right", 3, 30, 0, 1, 0.2f, DriveManoeuvre::CoastTurnThenWaitA, 2500},
        {"ahead, same way, on the left", -3, 30, 0, 1, 0.2f, DriveManoeuvre::Wait, 2500},
        {"ahead, oncoming, on the right", 3, 30, 0, -1, 0.2f, DriveManoeuvre::Wait, 2500},
        {"ahead, crossing towards", 0, 30, -1, -1, 0.2f, DriveManoeuvre::Wait, 4000},
        {"beside, coming closer", 30, 5, -1, 0, 0.2f, DriveManoeuvre::Wait, 2000},
        {"beside, moving away", 30, 5, 1, 0, 0.2f, DriveManoeuvre::None, 0},
        {"out of reach", 0, 70, 0, 1, 0.2f, DriveManoeuvre::None, 0},
        {"standing", 3, 30, 0, 1, 0.0f, DriveManoeuvre::None, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The direction has to have unit length, as the vehicle moves along it at the given speed;
        // the diagonal row would otherwise go about 1.4 times too fast.
        const float len = std::hypot(c.fx, c.fy);
        CCarEntity* v = Car(c.x, c.y, c.fx / len, c.fy / len, c.speed);
        Seat(v, Ped());
        v->SetStatus(VEHICLE_STATUS_TRAFFIC);
        CTrafficControl::YieldToSiren(siren);
        EXPECT_EQ(v->driveState.manoeuvre, c.manoeuvre);
        if (c.duration) {
            EXPECT_EQ(v->driveState.manoeuvreEndTime, now + c.duration);
        }
        // Takes the car far out of reach, so that it plays no part in the rows that follow.
        v->SetPosition(CVec3(1000, 1000, 0));
    }
}


TEST_F(TrafficAiFrameTest, APlayerWithItsPadDisabledScattersTheVehiclesAround)
{
    // Made directly and not through Ped, so m_peds does not own it; the test deletes it itself at
    // the end.
    CPlayerPedEntity* player = new CPlayerPedEntity(0);
    player->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
    CPlayerRecord::currentPlayer = 0;
    CPlayerRecord::ms_players[0].ped = player;
    struct Case {
        float x, y, fx, fy;
        uint8_t source;
        int8_t manoeuvre;
        // Zero means that no manoeuvre is expected, and the end time is then not checked.
        uint32_t until;
    };
    const uint32_t now = CFrameClock::gameTimeMs;
    const Case cases[] = {
        {3.0f, 0.0f, -1.0f, 0.0f, 1, DriveManoeuvre::Reverse, now + 2000},  // close, player ahead: backs off
        {0.0f, 4.0f, 0.0f, 1.0f, 1, DriveManoeuvre::Forward, now + 2000},   // close, player behind: drives on
        {10.0f, 0.0f, 0.0f, 1.0f, 1, DriveManoeuvre::Wait, now + 5000},     // beyond 5 units: waits
        {0.0f, -8.0f, 0.0f, 1.0f, 2, DriveManoeuvre::None, 0},              // a mission vehicle is left alone
        {20.0f, 0.0f, 0.0f, 1.0f, 1, DriveManoeuvre::None, 0},              // beyond 15 units
    };
    std::vector<CCarEntity*> cars;
    for (const Case& c : cases) {
        CCarEntity* v = Car(c.x, c.y, c.fx, c.fy, 0.0f, kCar, c.source);
        // The cars are put into the world grid so that the search around the player can find them.
        CWorldGrid::AddEntity(v);
        cars.push_back(v);
    }
    player->ScatterNearbyTraffic();
    for (size_t i = 0; i < cars.size(); ++i) {
        EXPECT_EQ(cars[i]->driveState.manoeuvre, cases[i].manoeuvre) << i;
        if (cases[i].until) {
            EXPECT_EQ(cars[i]->driveState.manoeuvreEndTime, cases[i].until) << i;
        }
    }

    // The player's car controls call it only while that player's pad is disabled.
    CCarEntity* own = Car(0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    CWorldGrid::AddEntity(own);
    own->SetStatus(VEHICLE_STATUS_PLAYER);
    own->driver = player;
    // The third car is the one that was told to wait. Clearing it shows whether the player's
    // controls trigger the scattering again.
    cars[2]->driveState.manoeuvre = DriveManoeuvre::None;
    own->ProcessPlayerControls(0);
    EXPECT_EQ(cars[2]->driveState.manoeuvre, DriveManoeuvre::None);
    CControlPad* pad = CControlPad::ForPlayer(0);
    // The pad outlives this test, so its flags are saved and put back right after the call, before
    // the result is checked.
    const uint16_t saved = pad->disableFlags;
    pad->disableFlags = 1;
    own->ProcessPlayerControls(0);
    pad->disableFlags = saved;
    EXPECT_EQ(cars[2]->driveState.manoeuvre, DriveManoeuvre::Wait);
    // The car and the player record let go of the player before it is deleted, so neither is left
    // with a pointer to a freed ped at tear-down.
    own->driver = nullptr;
    CPlayerRecord::ms_players[0].ped = nullptr;
    delete player;
}

} // namespace
