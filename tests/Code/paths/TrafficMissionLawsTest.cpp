#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Code/ai/PedMind.h"
#include "Code/paths/DriveMissions.h"
#include "Code/peds/PedEntity.h"
#include "TrafficFixture.h"

namespace {

struct LawOutputs {
    float steer = 0, gas = 0, brake = 0;
    bool handbrake = false;
};

class MissionLawTest : public TrafficFixture {
protected:
    void TearDown() override
    {
        for (CPedEntity* p : m_lawPeds)
            delete p;
        m_lawPeds.clear();
        TrafficFixture::TearDown();
    }

    CPedEntity* LawPed(int32_t type = 4)
    {
        CPedEntity* p = new TestPed;
        p->pedType = type;
        m_lawPeds.push_back(p);
        return p;
    }

    static CCarEntity* LawCar(float x, float y, float fx, float fy, float speed)
    {
        CCarEntity* v = MovingVehicle(kCar, 1, 0, x, y, fx, fy, speed);
        v->m_physicalFlags |= PHYS_NO_COLLISION_WAIT;
        return v;
    }

    // A car with a seated driver, facing +y, on a mission.
    CCarEntity* DrivenCar(float x, float y, int32_t mission, bool police)
    {
        CCarEntity* v = LawCar(x, y, 0, 1, 0.0f);
        v->SetDriver(LawPed(police ? 6 : 4));
        v->moveSpeed = CVec3(0, 0, 0);
        v->SetVehicleFlag(VehicleFlag::countedAsPolice, police);
        v->driveState.driveMission = static_cast<int8_t>(mission);
        v->driveState.driveStyle = DriveStyle::Heedless;
        return v;
    }

    // The player on foot at a point, or in `car`, placed there.
    CPedEntity* LawPlayerAt(float x, float y, CVehicleEntity* car = nullptr)
    {
        CPedEntity* p = LawPed(0);
        p->SetPosition(CVec3(x, y, 0.0f));
        CPlayerRecord::ms_players[0].ped = p;
        if (car) {
            car->SetPosition(CVec3(x, y, 0.0f));
            p->vehicle = car;
            p->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
        }
        return p;
    }

    static int32_t SlotThreeType(const CPedEntity* ped)
    {
        const CTask* t = ped->mind->taskManager.GetPrimary(CPedTaskManager::kSlotPrimaryTask);
        return t ? t->GetTypeId() : -1;
    }

    using Outputs = LawOutputs;
    static Outputs Run(CVehicleEntity* v, Outputs start = {})
    {
        Outputs o = start;
        CTrafficControl::ComputeMissionControls(v, &o.steer, &o.gas, &o.brake, &o.handbrake);
        return o;
    }

    std::vector<CPedEntity*> m_lawPeds;
};

TEST_F(MissionLawTest, HaltingPoliceLetTheCrewOutOnceTheStillPlayerHasWaited)
{
    const struct {
        bool police;
        uint16_t stillBefore;
        float playerSpeed;
        bool out;
        uint16_t stillAfter;
    } cases[] = {
        {true, 2484, 0.0f, false, 2500},   // one frame adds 16 (time step 1 x 16.67, truncated)
        {true, 2485, 0.0f, true, 2501},
        {true, 2485, 0.06f, false, 0},     // a moving player resets the counter
        {false, 2485, 0.0f, false, 2501},  // not police: halts, nobody gets out
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.police << " " << c.stillBefore << " " << c.playerSpeed);
        CCarEntity* pv = LawCar(0, 0, 1, 0, 0.0f);
        LawPlayerAt(5, 5, pv);
        pv->moveSpeed = CVec3(c.playerSpeed, 0, 0);
        CCarEntity* v = DrivenCar(0, 0, DriveMission::HaltAtPlayer, c.police);
        v->stillTime = c.stillBefore;
        const Outputs o = Run(v, {0.3f, 0.5f, 0.0f, false});
        EXPECT_EQ(o.steer, 0.0f);
        EXPECT_EQ(o.gas, 0.0f);
        EXPECT_EQ(o.brake, 1.0f);
        EXPECT_TRUE(o.handbrake);
        EXPECT_EQ(v->stillTime, c.stillAfter);
        EXPECT_EQ(SlotThreeType(v->driver) == 704, c.out);
        EXPECT_EQ(v->driveState.driveMission, c.out ? DriveMission::Stopped : DriveMission::HaltAtPlayer);
    }
}

TEST_F(MissionLawTest, HaltingEndsWhenTheTargetDriftsAwayOrTheCrewIsAlreadyPursuing)
{
    // Beyond 10 units the vehicle goes back to intercepting.
    CCarEntity* pv = LawCar(0, 0, 1, 0, 0.0f);
    LawPlayerAt(11, 0, pv);
    CCarEntity* halting = DrivenCar(0, 0, DriveMission::HaltAtPlayer, true);
    Run(halting);
    EXPECT_EQ(halting->driveState.driveMission, DriveMission::InterceptPlayer);

    // Mission 19: a still target next to a still police car lets the crew out, unless the driver pursues already.
    for (const bool pursuing : {false, true}) {
        SCOPED_TRACE(pursuing);
        CCarEntity* target = LawCar(30, 30, 1, 0, 0.0f);
        CCarEntity* v = DrivenCar(30, 25, DriveMission::HaltAtEntity, true);
        v->driveState.SetTargetEntity(target);
        if (pursuing)
            v->driver->mind->taskManager.AssignPrimary(new StubTask(1105), CPedTaskManager::kSlotPrimaryTask);
        Run(v);
        EXPECT_EQ(v->driveState.driveMission, pursuing ? DriveMission::HaltAtEntity : DriveMission::Stopped);
        EXPECT_EQ(SlotThreeType(v->driver), pursuing ? 1105 : 704);
    }
}

TEST_F(MissionLawTest, SimplePointLawReversesItsSteeringWhileBrakingByReverseGas)
{
    // Facing +y with the point 45 degrees to the right: the heading error is -pi/4, clamped to -0.5.
    const struct {
        float speed;   // units per second
        float gas, steer;
    } cases[] = {{0.0f, 1.0f, -0.5f}, {18.0f, 0.4f, -0.5f}, {23.0f, -0.1f, 0.5f}, {30.0f, -0.2f, 0.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        CCarEntity* v = LawCar(0, 0, 0, 1, c.speed / 60.0f);
        v->driveState.driveMission = DriveMission::GotoPointSimple;
        v->driveState.cruiseSpeed = 20;
        v->driveState.targetPoint = CVec3(10, 10, 0);
        const Outputs o = Run(v, {0.0f, 0.0f, 0.7f, true});
        EXPECT_NEAR(o.gas, c.gas, 1e-4f);
        EXPECT_NEAR(o.steer, c.steer, 1e-5f);
        EXPECT_EQ(o.brake, 0.0f);
        EXPECT_FALSE(o.handbrake);
    }
}

TEST_F(MissionLawTest, ShadowAndFlankSteerTheFullHeadingError)
{
    // The player stands 20 units ahead-left; shadowing steers the whole unclamped error.
    LawPlayerAt(-20, 0);
    CCarEntity* shadow = LawCar(0, 0, 0, 1, 0.0f);
    shadow->driveState.driveMission = DriveMission::ShadowPlayer;
    shadow->driveState.cruiseSpeed = 10;
    EXPECT_NEAR(Run(shadow).steer, 3.14159265f / 2.0f, 1e-4f);

    // Flanking aims 26 units to the player's clockwise side of the line to him, or 12 to the other with seed bit 0.
    LawPlayerAt(0, 20);
    for (const uint16_t seed : {0, 1}) {
        CCarEntity* v = LawCar(0, 0, 0, 1, 0.0f);
        v->m_random = seed;
        v->driveState.driveMission = DriveMission::FlankPlayer;
        v->driveState.cruiseSpeed = 10;
        const float expected = seed ? std::atan2(20.0f, -12.0f) : std::atan2(20.0f, 26.0f);
        EXPECT_NEAR(Run(v).steer, expected - 3.14159265f / 2.0f, 1e-4f) << seed;
    }
}

TEST_F(MissionLawTest, BlockingNeverSteersAndMovesOnlyAlongItsOwnAxis)
{
    // The blocker stands at the origin facing +y; the player crosses its line at x = 0.
    const struct {
        float playerY, playerVx, ownSpeed;
        float gas, brake;
        bool handbrake;
    } cases[] = {
        {10, -0.5f, 0.0f, 1.0f, 0.0f, false},      // crossing ahead: drive forward into the path
        {-10, -0.5f, 0.0f, -1.0f, 0.0f, false},    // crossing behind: reverse into it
        {10, -0.5f, 0.5f, 0.0f, 0.6667f, false},   // already too far forward: brake
        {10, -0.5f, 0.7f, 0.0f, 1.0f, true},       // hard braking pulls the handbrake
        {10, 0.5f, 0.0f, 0.0f, 0.0f, false},       // moving away: no crossing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.playerY << " " << c.playerVx << " " << c.ownSpeed);
        CCarEntity* pv = LawCar(0, 0, c.playerVx < 0 ? -1.0f : 1.0f, 0, std::fabs(c.playerVx));
        LawPlayerAt(20, c.playerY, pv);
        CCarEntity* v = LawCar(0, 0, 0, 1, c.ownSpeed);
        v->driveState.driveMission = DriveMission::BlockPlayerPath;
        const Outputs o = Run(v, {0.4f, 0.0f, 0.0f, true});
        EXPECT_EQ(o.steer, 0.0f);
        EXPECT_NEAR(o.gas, c.gas, 1e-3f);
        EXPECT_NEAR(o.brake, c.brake, 1e-3f);
        EXPECT_EQ(o.handbrake, c.handbrake);
    }
}

TEST_F(MissionLawTest, FormationKeepsItsStationBesideTheTarget)
{
    // Target at the origin facing +y, still; both half-widths 1, so the left station is 4 units to its left.
    const struct {
        float y, speed;   // own position along x = -4 and speed in units per second
        float gas, brake;
    } cases[] = {
        {-30, 0, 1.0f, 0.0f},   // far behind: wanted capped at target speed + 10
        {-5, 15, 0.0f, 0.25f},  // near behind but faster than wanted (10): brake
        {2, 0, 0.0f, 0.1f},     // just past the station: wait
        {10, 0, 0.0f, 1.0f},    // well past: brake hard
        {40, 0, 0.8f, 0.0f},    // far past: creep at 8
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        CCarEntity* target = LawCar(0, 0, 0, 1, 0.0f);
        CCarEntity* v = LawCar(-4, c.y, 0, 1, c.speed / 60.0f);
        v->driveState.driveMission = DriveMission::FormationLeft;
        v->driveState.SetTargetEntity(target);
        const Outputs o = Run(v);
        EXPECT_NEAR(o.gas, c.gas, 1e-4f);
        EXPECT_NEAR(o.brake, c.brake, 1e-4f);
        target->SetPosition(CVec3(500, 500, 0));
        v->SetPosition(CVec3(-500, -500, 0));
    }
}

TEST_F(MissionLawTest, InterceptTurnsIntoHaltNearTheLeadPoint)
{
    const struct {
        int32_t mission;
        float distance;
        int32_t after;
    } cases[] = {{5, 4.0f, 6}, {5, 6.0f, 5}, {18, 4.0f, 19}, {18, 6.0f, 18}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mission << " at " << c.distance);
        CCarEntity* target = LawCar(0, c.distance, 1, 0, 0.0f);
        if (c.mission == 5)
            LawPlayerAt(0, c.distance, target);
        CCarEntity* v = LawCar(0, 0, 0, 1, 0.0f);
        v->driveState.driveMission = static_cast<int8_t>(c.mission);
        v->driveState.SetTargetEntity(target);
        Run(v);
        EXPECT_EQ(v->driveState.driveMission, c.after);
        EXPECT_EQ(v->driveState.driveStyle, DriveStyle::Evasive);
        v->driveState.SetTargetEntity(nullptr);
        target->SetPosition(CVec3(800, 800, 0));
    }
}

TEST_F(MissionLawTest, ParkingEndsWithTheCrewOutAndABackOutPending)
{
    const int32_t c = w.AddCarNode(0, 0, 0), n = w.AddCarNode(20, 0, 0);
    Road(c, n);
    Load();
    const struct {
        int32_t mission;
        float x, y;
        int32_t after;
        bool finished;
    } cases[] = {
        {45, 10, 10, 45, false},   // far from the line: still heading for the current node
        {45, 10, 5, 49, false},    // within 6 of the line: now heading for the next node
        {49, 19, 0.5f, 11, true},
        {46, 21, 3.0f, 50, false}, // within 4 of the point beyond the node; 46 itself never finishes
        {50, 19, 0.5f, 11, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.mission << " at " << k.x << "," << k.y);
        CCarEntity* v = DrivenCar(k.x, k.y, k.mission, false);
        CPedEntity* passenger = LawPed();
        v->AddPassengerAtSeat(passenger, 0);
        v->SetVehicleFlag(VehicleFlag::engineOn | VehicleFlag::lightsOn, true);
        v->driveState.currentNode = A(c);
        v->driveState.nextNode = A(n);
        v->driveState.cruiseSpeed = 30;
        Run(v);
        const CVehicleDriveState& d = v->driveState;
        EXPECT_EQ(d.driveMission, k.after);
        EXPECT_EQ(d.cruiseSpeed, 8);
        EXPECT_EQ(d.HasFlag(DRIVE_FLAG_REVERSE_OUT_ON_START), k.finished);
        EXPECT_EQ(v->HasVehicleFlag(VehicleFlag::engineOn), !k.finished);
        EXPECT_EQ(v->HasVehicleFlag(VehicleFlag::lightsOn), !k.finished);
        EXPECT_EQ(SlotThreeType(v->driver) == 714, k.finished);
        EXPECT_EQ(SlotThreeType(passenger) == 714, k.finished);
        v->SetPosition(CVec3(-900, -900, 0));
    }

    // The finished park backs out for 2 s once the vehicle gets a driving mission again.
    CCarEntity* parked = DrivenCar(19, 0.5f, DriveMission::ParkOnRoadsideFinal, false);
    parked->driveState.currentNode = A(c);
    parked->driveState.nextNode = A(n);
    Run(parked);
    parked->driveState.driveMission = DriveMission::Cruise;
    EXPECT_TRUE(CDriveMissions::ApplyReverseOutOnStart(parked->driveState, 5000));
    EXPECT_EQ(parked->driveState.manoeuvre, DriveManoeuvre::ReverseStraight);
    EXPECT_EQ(parked->driveState.manoeuvreEndTime, 7000u);

    // A node area that is not loaded ends the park on the spot.
    CCarEntity* lost = DrivenCar(5, 5, DriveMission::ParkAtNode, false);
    lost->driveState.currentNode = A(c);
    lost->driveState.nextNode = CNodeAddress{};
    const Outputs o = Run(lost, {0.3f, 0.3f, 0.3f, true});
    EXPECT_EQ(lost->driveState.driveMission, DriveMission::Arrived);
    EXPECT_EQ(o.steer + o.gas + o.brake, 0.0f);
    EXPECT_FALSE(o.handbrake);
}

TEST_F(MissionLawTest, EscortMatchesItsDistanceBehindTheTarget)
{
    const struct {
        float distance, targetSpeed;
        float gas, brake;
    } cases[] = {
        {8, 0, 0.0f, 1.0f},     // too close: (8 - 10) x 5 = -10
        {12, 0, 0.2f, 0.0f},    // a little far: (12 - 10) x 2 = 4
        {14, 0.25f, 1.0f, 0.0f} // the target's 15 units per second add on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        CCarEntity* target = LawCar(0, c.distance, 0, 1, c.targetSpeed);
        CCarEntity* v = LawCar(0, 0, 0, 1, 0.0f);
        v->driveState.driveMission = DriveMission::EscortEntity;
        v->driveState.escortDistance = 10;
        v->driveState.SetTargetEntity(target);
        const Outputs o = Run(v);
        EXPECT_NEAR(o.gas, c.gas, 1e-4f);
        EXPECT_NEAR(o.brake, c.brake, 1e-4f);
        v->driveState.SetTargetEntity(nullptr);
        target->SetPosition(CVec3(700, -700, 0));
    }
}

TEST_F(MissionLawTest, RecordingFollowingWithoutARecordingArrives)
{
    CCarEntity* v = LawCar(0, 0, 0, 1, 0.1f);
    v->driveState.driveMission = DriveMission::FollowRecording;
    for (const int8_t slot : {-1, 3}) {
        v->driveState.recordingSlot = slot;
        v->driveState.driveMission = DriveMission::FollowRecording;
        const Outputs o = Run(v, {0.2f, 0.2f, 0.2f, true});
        EXPECT_EQ(v->driveState.driveMission, DriveMission::Arrived) << int(slot);
        EXPECT_EQ(o.steer + o.gas + o.brake, 0.0f);
        EXPECT_FALSE(o.handbrake);
    }
    v->driveState.recordingSlot = -1;
}

} // namespace
