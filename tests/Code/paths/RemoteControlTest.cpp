/*
 * Covers giving the player remote control of a vehicle, new or already existing, and ending that
 * control again. A handover changes the first player's record, the vehicle's status and flags, and
 * the requested camera style, and the tests read these back. The record holds a tracked reference
 * to the remote vehicle, so a test that deletes the vehicle while the record still names it drops
 * the reference first.
 */
#include <gtest/gtest.h>

#include "Code/paths/RemoteControl.h"
#include "Code/script/MissionCleanupList.h"
#include "TrafficFixture.h"

namespace {

// Remote vehicles over flat ground at height 0, with the player's ped on foot at the origin.
class RemoteVehicles : public TrafficFixture {
protected:
    static constexpr int32_t kBoatModel = 453, kBikeModel = 461, kHeliModel = 469, kPlaneModel = 511;

    // Camera requests are zeroed, so a style of 1 or a mode of 18 seen later must have been
    // written by the handover.
    void SetUp() override
    {
        TrafficFixture::SetUp();
        AddModel(kBoatModel, 5, 8.0f);
        AddModel(kBikeModel, 9, 2.0f);
        AddModel(kHeliModel, 3, 10.0f);
        AddModel(kPlaneModel, 4, 10.0f);
        AddGround(0.0f, 0.0f, 0.0f, 40.0f);
        CMissionCleanupList::Init();
        m_ped = new TestPed;
        m_ped->SetPosition(CVec3(0.0f, 0.0f, 1.0f));
        CPlayerRecord::ms_players[0].ped = m_ped;
        CGameCamera::requestedSwitchStyle = 0;
        CGameCamera::requestedMode = 0;
    }
    // The player's links are cut before anything is freed: the tracked remote vehicle, the
    // record's ped, then the ped's own vehicle and its in-vehicle flag. The base teardown comes
    // last, after the camera has let go of its target.
    void TearDown() override
    {
        CPlayerRecord& r = Record();
        UntrackRef(r.remoteVehicle);
        r.ped = nullptr;
        if (m_ped->vehicle) {
            m_ped->vehicle = nullptr;
            m_ped->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
        }
        delete m_ped;
        CMissionCleanupList::Init();
        CGameCamera::SetEntity(CGameCamera::targetEntity, nullptr);
        TrafficFixture::TearDown();
    }
    static CPlayerRecord& Record() { return CPlayerRecord::ms_players[0]; }

    TestPed* m_ped = nullptr;
};

TEST_F(RemoteVehicles, OnlyHelicoptersAndPlanesGetTheirOwnClasses)
{
    struct Case {
        int32_t model;
        int32_t kind;
    };
    for (const Case& c : {Case{kCar, 0}, Case{kBoatModel, 0}, Case{kBikeModel, 0}, Case{kHeliModel, 3},
                          Case{kPlaneModel, 4}}) {
        CVehicleEntity* v = CRemoteControl::GiveNewVehicle(c.model, 5.0f, 6.0f, 1.0f, 0.0f);
        ASSERT_NE(v, nullptr) << c.model;
        // The model types 3 and 4 given in SetUp come back as the vehicle kind, while the boat and
        // the bike are built as kind 0 like the car.
        EXPECT_EQ(v->vehicleKind, c.kind) << c.model;
        EXPECT_EQ(v->physicsClass, 0) << c.model;
        EXPECT_EQ(v->creationSource, 2) << c.model;
        EXPECT_EQ(Record().remoteVehicle, v) << c.model;
        UntrackRef(Record().remoteVehicle);
        CWorldGrid::RemoveEntity(v);
        delete v;
    }
}

TEST_F(RemoteVehicles, ANewRemoteVehicleTakesTheControlsAndTheCamera)
{
    CVehicleEntity* own = new CCarEntity(kCar, 1, true);
    m_ped->vehicle = own;
    m_ped->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    own->vehicleFlags |= VehicleFlag::engineLockedOff;   // the player's own car's lock does not carry over

    CVehicleEntity* v = CRemoteControl::GiveNewVehicle(kCar, 10.0f, -4.0f, 1.0f, 1.5707964f);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetStatus(), VEHICLE_STATUS_REMOTE);
    EXPECT_EQ(own->GetStatus(), VEHICLE_STATUS_PLAYER_REMOTE_HOME);
    EXPECT_TRUE(v->HasVehicleFlag(VehicleFlag::placedVehicle));
    EXPECT_TRUE(v->HasVehicleFlag(VehicleFlag::engineOn));
    EXPECT_EQ(v->driveState.cruiseSpeed, 9);
    EXPECT_FLOAT_EQ(v->driveState.pathSpeed, 9.0f);
    EXPECT_EQ(v->driveState.driveMission, 0);
    int16_t near = 0;
    CWorldGrid::GatherInRadius(CVec3(10.0f, -4.0f, 0.5f), 1.0f, false, &near, 4, nullptr, false, true, false, false,
                               false);
    EXPECT_EQ(near, 1) << "the vehicle is in the world";
    // A heading of half pi turns the nose from +y to -x, hence a forward.x of -1.
    EXPECT_NEAR(v->GetFullMatrix().forward.x, -1.0f, 1e-4f);
    EXPECT_EQ(CGameCamera::targetEntity, v);
    EXPECT_EQ(CGameCamera::requestedMode, 18);
    EXPECT_EQ(CGameCamera::requestedSwitchStyle, 1);
    // The focus goes to the remote vehicle at x 10, although the ped itself was placed at 0.
    EXPECT_EQ(CPlayerRecord::GetFocusPosition(-1).x, 10.0f);
}

TEST_F(RemoteVehicles, TheGroundIsSoughtFromTwoUnitsAboveTheGivenHeight)
{
    AddGround(30.0f, 30.0f, 10.0f, 5.0f);   // a roof 10 up over (30, 30)
    // The search starts at z + 2. From 9 it starts at 11, above the roof at 10, and the car stands
    // at 10.5; from 7 it starts at 9, below the roof, and finds the ground at 0, so the car stands
    // at 0.5.
    struct Case {
        float z;
        float placed;   // ground + the base height 0.5
    };
    for (const Case& c : {Case{9.0f, 10.5f}, Case{12.0f, 10.5f}, Case{7.0f, 0.5f}}) {
        CVehicleEntity* v = CRemoteControl::GiveNewVehicle(kCar, 30.0f, 30.0f, c.z, 0.0f);
        ASSERT_NE(v, nullptr);
        EXPECT_NEAR(v->GetPosition().z, c.placed, 1e-3f) << c.z;
        UntrackRef(Record().remoteVehicle);
        CWorldGrid::RemoveEntity(v);
        delete v;
    }
}

TEST_F(RemoteVehicles, ASecondNewVehicleHandsTheFirstBackToTheAI)
{
    CVehicleEntity* first = CRemoteControl::GiveNewVehicle(kCar, 5.0f, 0.0f, 1.0f, 0.0f);
    CVehicleEntity* second = CRemoteControl::GiveNewVehicle(kCar, -5.0f, 0.0f, 1.0f, 0.0f);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetStatus(), VEHICLE_STATUS_PHYSICS);
    EXPECT_EQ(Record().remoteVehicle, second);
    // The first one's death no longer touches the player's remote vehicle.
    CWorldGrid::RemoveEntity(first);
    delete first;
    EXPECT_EQ(Record().remoteVehicle, second);
}

TEST_F(RemoteVehicles, HandingOverChoosesTheSwitchStyle)
{
    CVehicleEntity* a = MovingVehicle(kCar, 1, 0, 5.0f, 0.0f, 1.0f, 0.0f, 0.1f);
    CVehicleEntity* b = MovingVehicle(kCar, 1, 0, -5.0f, 0.0f, 1.0f, 0.0f, 0.1f);
    b->vehicleFlags |= VehicleFlag::engineLockedOff;
    // A mission other than 0 makes it visible that the handover clears it.
    a->driveState.driveMission = 7;

    CRemoteControl::GiveVehicle(a);
    EXPECT_EQ(a->GetStatus(), VEHICLE_STATUS_REMOTE);
    EXPECT_EQ(a->driveState.driveMission, 0);
    EXPECT_TRUE(a->HasVehicleFlag(VehicleFlag::engineOn));
    EXPECT_EQ(CGameCamera::requestedSwitchStyle, 1);

    // The same vehicle again: it stays remote, with style 1.
    CGameCamera::requestedSwitchStyle = 0;
    CRemoteControl::GiveVehicle(a);
    EXPECT_EQ(a->GetStatus(), VEHICLE_STATUS_REMOTE);
    EXPECT_EQ(Record().remoteVehicle, a);
    // The style was cleared just before, so this 1 is a new request and not the one left from the
    // first handover.
    EXPECT_EQ(CGameCamera::requestedSwitchStyle, 1);

    // Another one: the first drives on under the AI, style 2; the engine lock keeps the new one's engine off.
    a->driveState.driveMission = 7;
    CRemoteControl::GiveVehicle(b);
    EXPECT_EQ(a->GetStatus(), VEHICLE_STATUS_PHYSICS);
    EXPECT_EQ(a->driveState.driveMission, 7);
    EXPECT_EQ(b->GetStatus(), VEHICLE_STATUS_REMOTE);
    EXPECT_TRUE(b->HasVehicleFlag(VehicleFlag::placedVehicle));
    EXPECT_FALSE(b->HasVehicleFlag(VehicleFlag::engineOn));
    EXPECT_EQ(CGameCamera::requestedSwitchStyle, 2);
    EXPECT_EQ(Record().remoteVehicle, b);
    // The record moved on to b above, so the deletion of a must leave that reference alone.
    delete a;
    EXPECT_EQ(Record().remoteVehicle, b);
}

TEST_F(RemoteVehicles, EndingMakesAScriptVehicleRandomTraffic)
{
    CFrameClock::gameTimeMs = 77000;
    CVehicleEntity* v = CRemoteControl::GiveNewVehicle(kCar, 5.0f, 0.0f, 1.0f, 0.0f);
    ASSERT_NE(v, nullptr);
    // The vehicle is listed for mission cleanup first, so its absence after EndControl shows that
    // the entry was taken off.
    const int32_t handle = CEntityPools::VehicleHandle(v);
    CMissionCleanupList::Add(handle, CMissionCleanupList::kVehicle);
    // Only the differences count, because the totals already include this vehicle and whatever was
    // made before it.
    const int32_t missionBefore = CTrafficControl::missionVehicleCount;
    const int32_t randomBefore = CTrafficControl::randomVehicleCount;

    CRemoteControl::EndControl(0);
    EXPECT_EQ(v->creationSource, 1);
    EXPECT_EQ(CTrafficControl::missionVehicleCount, missionBefore - 1);
    EXPECT_EQ(CTrafficControl::randomVehicleCount, randomBefore + 1);
    EXPECT_FALSE(v->HasVehicleFlag(VehicleFlag::placedVehicle));
    for (const CMissionCleanupEntry& e : CMissionCleanupList::entries)
        EXPECT_FALSE(e.type == CMissionCleanupList::kVehicle && e.handle == handle);
    CPlayerRecord& r = Record();
    // Ending only marks the record: the vehicle stays the player's and keeps its remote status,
    // while the pending flag, the fade flag and the time of the request are filled in.
    EXPECT_EQ(r.remoteVehicle, v);
    EXPECT_EQ(v->GetStatus(), VEHICLE_STATUS_REMOTE);
    EXPECT_EQ(r.remoteEndPending, 1);
    EXPECT_EQ(r.remoteEndBlownUp, 0);
    EXPECT_EQ(r.remoteEndFade, 1);
    EXPECT_EQ(r.remoteEndTime, 77000u);

    // A random vehicle handed over keeps its source; reason 1 is kept.
    CVehicleEntity* traffic = MovingVehicle(kCar, 1, 0, -5.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    CRemoteControl::GiveVehicle(traffic);
    CRemoteControl::EndControl(1);
    EXPECT_EQ(traffic->creationSource, 1);
    // This field follows the argument of EndControl: 0 in the first call, 1 in this one.
    EXPECT_EQ(r.remoteEndBlownUp, 1);
}

} // namespace
