#include <gtest/gtest.h>

#include "Code/peds/PedEntity.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/script/ScriptEngine.h"
#include "tests/Code/paths/TrafficFixture.h"

namespace {

class MissionVehicleReleaseTest : public TrafficFixture {
protected:
    // A mission vehicle of a class with a mission driver, listed for the mission's end.
    CVehicleEntity* DrivenMissionVehicle(int32_t vehicleClass, int32_t driveMission)
    {
        CCarEntity* v = MovingVehicle(kCar, 2, vehicleClass, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
        v->driveState.driveMission = static_cast<int8_t>(driveMission);
        CPedEntity* driver = new CPedEntity(4);
        m_peds.push_back(driver);
        driver->SetCreatorKind(PED_CREATOR_MISSION);
        v->SetDriver(driver);
        driver->SetVehicle(v);
        driver->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
        m_vehicles.push_back(v);
        CMissionCleanupList::Add(v, CMissionCleanupList::kVehicle);
        CMissionCleanupList::Add(driver, CMissionCleanupList::kPed);
        return v;
    }
    void TearDown() override
    {
        for (CVehicleEntity* v : m_vehicles)
            v->SetDriver(nullptr);
        for (CPedEntity* p : m_peds)
            p->SetVehicle(nullptr);
        for (CPedEntity* p : m_peds)
            delete p;
        m_peds.clear();
        TrafficFixture::TearDown();
    }
    std::vector<CPedEntity*> m_peds;
    std::vector<CVehicleEntity*> m_vehicles;
};

TEST_F(MissionVehicleReleaseTest, MissionDriversFlyAwayOrJoinTheRoadsAtTheMissionsEnd)
{
    CMissionCleanupList::Init();
    CVehicleEntity* heli = DrivenMissionVehicle(3, 8);
    CVehicleEntity* plane = DrivenMissionVehicle(4, 8);
    CVehicleEntity* car = DrivenMissionVehicle(0, 8);
    CVehicleEntity* kept = DrivenMissionVehicle(3, 57);
    CMissionCleanupList::Process();

    EXPECT_EQ(heli->driveState.driveMission, 20);
    EXPECT_FLOAT_EQ(heli->driveState.targetPoint.x, 10000.0f);
    EXPECT_FLOAT_EQ(heli->driveState.targetPoint.y, -10000.0f);
    EXPECT_EQ(plane->driveState.driveMission, 22);
    EXPECT_FLOAT_EQ(plane->driveState.targetPoint.y, 10000.0f);
    EXPECT_EQ(car->driveState.driveMission, 1);
    EXPECT_EQ(kept->driveState.driveMission, 57) << "missions 57 and 58 are never overwritten";
    for (CVehicleEntity* v : {heli, plane, car, kept}) {
        EXPECT_EQ(v->creationSource, 1) << "an ordinary vehicle now";
        ASSERT_NE(v->driver, nullptr);
        EXPECT_EQ(v->driver->creatorKind, PED_CREATOR_RANDOM);
    }
    EXPECT_EQ(CMissionCleanupList::count, 0);
}

} // namespace
