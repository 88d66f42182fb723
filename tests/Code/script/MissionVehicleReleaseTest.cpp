/*
 * Checks what happens to mission vehicles in two situations: when the clean-up list is processed
 * at a mission's end, and when the space around a newly placed car is cleared. The first test
 * lists driven vehicles of several classes and reads their new drive missions, flags and creators.
 * The second crowds cars and peds around one spot and asks through pool handles which of them
 * survived. Drivers and vehicles refer to each other, so these links are cut on both sides before
 * the peds are deleted.
 */
#include <gtest/gtest.h>

#include "Code/Core/WorldGrid.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/script/ScriptEngine.h"
#include "tests/Code/paths/TrafficFixture.h"

namespace {

class MissionVehicleReleaseTest : public TrafficFixture {
protected:
    // A mission vehicle of a class with a mission driver, listed for the mission's end.
    CVehicleEntity* DrivenMissionVehicle(int32_t vehicleClass, int32_t driveMission)
    {
        // The 2 marks the vehicle as created by a mission; processing the list turns it into 1, an
        // ordinary one.
        CCarEntity* v = MovingVehicle(kCar, 2, vehicleClass, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
        v->driveState.driveMission = static_cast<int8_t>(driveMission);
        CPedEntity* driver = new CPedEntity(4);
        m_peds.push_back(driver);
        driver->SetCreatorKind(PED_CREATOR_MISSION);
        v->SetDriver(driver);
        driver->SetVehicle(v);
        driver->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
        m_vehicles.push_back(v);
        // Vehicle and driver are listed separately, so both are released when the list is
        // processed.
        CMissionCleanupList::Add(v, CMissionCleanupList::kVehicle);
        CMissionCleanupList::Add(driver, CMissionCleanupList::kPed);
        return v;
    }
    void TearDown() override
    {
        // The links are cut before the peds are deleted, so neither side keeps a pointer to a
        // freed object. The vehicles themselves are left to TrafficFixture.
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
    // Three vehicles start on the same drive mission, 8, so their different results come from the
    // class alone: 3 for the helicopter, 4 for the plane and 0 for the car.
    CVehicleEntity* heli = DrivenMissionVehicle(3, 8);
    CVehicleEntity* plane = DrivenMissionVehicle(4, 8);
    CVehicleEntity* car = DrivenMissionVehicle(0, 8);
    // The same class as the helicopter, so its drive mission is the one reason for it to be
    // treated differently.
    CVehicleEntity* kept = DrivenMissionVehicle(3, 57);
    // Held in place by the mission; a random car held the same way is not the mission's to let go.
    constexpr uint32_t kHeld = PHYS_FIXED | PHYS_FROZEN;
    for (CVehicleEntity* v : {heli, plane, car, kept}) {
        v->m_physicalFlags |= kHeld;
        v->SetVehicleFlag(VehicleFlag::placedVehicle, true);
    }
    // Source 1 makes this an ordinary car, although it is held and listed like the others.
    CCarEntity* random = MovingVehicle(kCar, 1, 0, 10.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    random->m_physicalFlags |= kHeld;
    random->SetVehicleFlag(VehicleFlag::placedVehicle, true);
    CMissionCleanupList::Add(random, CMissionCleanupList::kVehicle);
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
        EXPECT_EQ(v->m_physicalFlags & kHeld, 0u) << "free to move";
        EXPECT_FALSE(v->HasVehicleFlag(VehicleFlag::placedVehicle));
        ASSERT_NE(v->driver, nullptr);
        EXPECT_EQ(v->driver->creatorKind, PED_CREATOR_RANDOM);
    }
    EXPECT_EQ(random->m_physicalFlags & kHeld, kHeld);
    EXPECT_TRUE(random->HasVehicleFlag(VehicleFlag::placedVehicle));
    // The list held nine entries, four vehicles with their drivers and the random car; the last is
    // dropped from it too, even though its flags stay.
    EXPECT_EQ(CMissionCleanupList::count, 0);
}

// One sphere of radius 1.5 at the origin, so that any two such entities within 3 units of each other touch.
void MakeSphereShape(CCollisionShape& shape)
{
    // One sphere and nothing else. Two radii of 1.5 add up to the 3 units of contact distance.
    shape.AllocateData(1, 0, 0, 0, 0, false);
    shape.data->spheres[0].Set(CVec3(0.0f, 0.0f, 0.0f), 1.5f, 0, 0, 0);
    shape.flags |= COLSHAPE_NOT_EMPTY;
    // The bounds must enclose the sphere: the box fits it exactly, and the bounding sphere of 2.0
    // leaves some room.
    shape.box.Set(CVec3(-1.5f, -1.5f, -1.5f), CVec3(1.5f, 1.5f, 1.5f));
    shape.sphere.Set(CVec3(0.0f, 0.0f, 0.0f), 2.0f);
}

TEST_F(MissionVehicleReleaseTest, PlacingAMissionCarClearsOnlyWhatMayBeRemoved)
{
    for (Model& m : m_models)
        if (m.id == kCar) {
            // The old collision data is released before MakeSphereShape allocates new data in the
            // same shape.
            m.shape->RemoveData();
            MakeSphereShape(*m.shape);
        }
    constexpr int32_t kPedShapeModel = kModel + 40;
    CCollisionShape pedShape;
    MakeSphereShape(pedShape);
    CAtomicModelDef pedModel;
    pedModel.SetCollision(&pedShape, false);
    // The store now points at a local definition, so the slot is emptied again before the test
    // returns.
    CModelDefStore::ms_models[kPedShapeModel] = &pedModel;

    const auto car = [](float x, float y, uint8_t source) {
        CCarEntity* v = MovingVehicle(kCar, source, 0, x, y, 0.0f, 1.0f, 0.0f);
        CWorldGrid::AddEntity(v);
        return v;
    };
    const auto ped = [](int32_t type, uint8_t creator, float x, float y) {
        auto* p = new CPedEntity(type);
        p->SetModelIndexOnly(kPedShapeModel);
        p->SetCreatorKind(creator);
        p->SetPosition(CVec3(x, y, 0.0f));
        CWorldGrid::AddEntity(p);
        return p;
    };

    CCarEntity* placed = car(0.0f, 0.0f, 2);
    // A handle is kept instead of a pointer because this car is expected to be deleted, and a
    // handle can still be looked up afterwards.
    const int32_t parked = CEntityPools::VehicleHandle(car(0.8f, 0.0f, 3));
    CCarEntity* kept = car(-0.8f, 0.0f, 3);
    // Same source as the parked car, 3, so the flag is what saves it.
    kept->SetVehicleFlag(VehicleFlag::placedVehicle, true);
    CCarEntity* playersCar = car(0.0f, 0.8f, 3);
    CPedEntity* player = ped(0, PED_CREATOR_RANDOM, 0.0f, 0.8f);
    // The state, the flag and the links in both directions put the player in the driver's seat;
    // without a driver this car would be like the parked one.
    player->ChangeState(PED_DRIVING);
    playersCar->SetDriver(player);
    player->SetVehicle(playersCar);
    player->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    CPedEntity* missionPed = ped(4, PED_CREATOR_MISSION, 0.0f, -0.8f);
    // The same ped type as the mission ped, so the creator alone decides. It stands about 0.7 from
    // the placed car and the others 0.8, well within the contact distance of 3.
    const int32_t stranger = CEntityPools::PedHandle(ped(4, PED_CREATOR_RANDOM, 0.5f, -0.5f));

    // The placed car is passed along as the one to keep, since it stands on the very spot being
    // cleared.
    CScriptEngine::RemoveBlockersAt(placed->GetPosition(), placed);

    EXPECT_EQ(CEntityPools::VehicleFromHandle(parked), nullptr) << "an empty parked car makes way";
    EXPECT_EQ(CEntityPools::PedFromHandle(stranger), nullptr) << "so does a random ped";
    EXPECT_NE(CEntityPools::VehicleFromHandle(CEntityPools::VehicleHandle(placed)), nullptr);
    EXPECT_EQ(playersCar->driver, player) << "the player's car stays with the player in it";
    EXPECT_TRUE(CEntityPools::PedFromHandle(CEntityPools::PedHandle(missionPed))) << "a mission ped stays";
    EXPECT_TRUE(CEntityPools::VehicleFromHandle(CEntityPools::VehicleHandle(kept))) << "a placed car stays";

    // The player is deleted below, so the car must first lose its driver pointer.
    playersCar->SetDriver(nullptr);
    player->SetVehicle(nullptr);
    // These two peds survived and are not in m_peds, so the test takes them out of the grid and
    // deletes them itself; the random ped is already gone.
    for (CPedEntity* p : {player, missionPed}) {
        CWorldGrid::RemoveEntity(p);
        delete p;
    }
    CModelDefStore::ms_models[kPedShapeModel] = nullptr;
}

} // namespace
