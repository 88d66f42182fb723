/*
 * Checks the short static list of things the player has recently seen, where each entry pairs an
 * entity with a kind of sighting. Entities get in through Offer, called directly or by Update,
 * which searches the world around the centre. Whether an offer succeeds depends on the enabled
 * flag, distance, line of sight, priority and how long existing entries are still held. The
 * fixture therefore fixes the clock and the camera, and tests step the time to just before and
 * after a limit.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Code/Core/BuildingEntity.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/PlayerSightings.h"
#include "Code/camera/GameCamera.h"
#include "Code/peds/PedEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "testkit/TaskTestWorld.h"

namespace {

using testkit::TaskTestWorld;

// The list enabled as the game would have it (front test and half holds on), seen from a camera at the origin with
// no player, so that the centre lies on the origin.
class PlayerSightingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        keptCamera = CGameCamera::cameraMatrix.position;
        CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 1.0f);
        // Reset also switches the list off, so the flag has to be set after it.
        CPlayerSightings::Reset();
        CPlayerSightings::flags |= CPlayerSightings::FLAG_ENABLED;
        TaskTestWorld::SetTime(100000);
    }
    void TearDown() override
    {
        // The entries hold tracked references to entities, so the list is emptied before the
        // vehicles are deleted.
        CPlayerSightings::Reset();
        CGameCamera::cameraMatrix.position = keptCamera;
        for (CWorldEntity* e : listed)
            CWorldGrid::RemoveEntity(e);
        for (CVehicleEntity* v : vehicles)
            delete v;
    }

    CVehicleEntity* Car(const CVec3& at)
    {
        auto* car = new CVehicleEntity;
        car->SetPosition(at);
        vehicles.push_back(car);
        return car;
    }
    CPedEntity* Ped(int32_t type, const CVec3& at)
    {
        CPedEntity* p = world.AddPed(type);
        p->SetPosition(at);
        return p;
    }
    // Gives the kind under which an entity is listed, or -1 when it is not listed.
    static int32_t KindOf(const CWorldEntity* e)
    {
        for (const CPlayerSightings::Entry& entry : CPlayerSightings::entries)
            if (entry.entity == e)
                return entry.kind;
        return -1;
    }
    // Fills the list with police cars seen now.
    std::vector<CVehicleEntity*> FillWithPoliceCars()
    {
        std::vector<CVehicleEntity*> cars;
        // The cars are offered at the same moment. A repeated kind may still take a free entry, so
        // the list fills up in order and cars[i] ends up in entry i.
        for (int32_t i = 0; i < CPlayerSightings::kEntries; ++i) {
            cars.push_back(Car(CVec3(static_cast<float>(i), 5.0f, 1.0f)));
            CPlayerSightings::Offer(14, cars.back());
        }
        return cars;
    }

    TaskTestWorld world;
    CVec3 keptCamera;
    std::vector<CWorldEntity*> listed;
    std::vector<CVehicleEntity*> vehicles;
};

TEST_F(PlayerSightingsTest, NothingIsListedWhileDisabled)
{
    // Undoes the enabling done in SetUp, since Reset clears the flag.
    CPlayerSightings::Reset();
    CPedEntity* cop = Ped(6, CVec3(2.0f, 2.0f, 1.0f));
    CPlayerSightings::Offer(5, cop);
    EXPECT_EQ(KindOf(cop), -1);
    EXPECT_EQ(CPlayerSightings::flags & CPlayerSightings::FLAG_ENABLED, 0);
}

TEST_F(PlayerSightingsTest, HigherPrioritiesAndRunOutHoldsDisplaceEntries)
{
    const std::vector<CVehicleEntity*> cars = FillWithPoliceCars();
    EXPECT_EQ(KindOf(cars[7]), 14);
    CPedEntity* gang = Ped(8, CVec3(1.0f, 1.0f, 1.0f));

    // This time and the next one lie 1 ms on either side of the cars' 6000 ms hold.
    TaskTestWorld::SetTime(100000 + 5999);
    CPlayerSightings::Offer(7, gang);
    EXPECT_EQ(KindOf(gang), -1) << "a gang member (2) does not displace a car (5) within its 6000 ms hold";
    TaskTestWorld::SetTime(100000 + 6001);
    CPlayerSightings::Offer(7, gang);
    EXPECT_EQ(KindOf(gang), 7) << "after the hold it does";
    EXPECT_EQ(KindOf(cars[0]), -1) << "the first replaceable entry";

    // A second sighting of a kind within half its hold (3000 / 2) displaces nothing but may fill a free entry.
    CPedEntity* second = Ped(8, CVec3(2.0f, 1.0f, 1.0f));
    // The remaining cars are past their hold and could be displaced. Only the rule about repeating
    // a kind refuses the offer: 1499 ms have passed since the last gang sighting, and half its
    // hold is 1500.
    TaskTestWorld::SetTime(100000 + 6001 + 1499);
    CPlayerSightings::Offer(7, second);
    EXPECT_EQ(KindOf(second), -1);
    // Kind 0 marks an entry as free.
    CPlayerSightings::entries[5].kind = 0;
    CPlayerSightings::Offer(7, second);
    EXPECT_EQ(KindOf(second), 7);
    EXPECT_EQ(CPlayerSightings::entries[5].entity, second);

    // A higher priority displaces at once; a protected entry never.
    CPedEntity* burning = Ped(4, CVec3(3.0f, 1.0f, 1.0f));
    // Entry 0 holds the gang member and would be the first to give way, so protecting it sends the
    // newcomer to entry 1.
    CPlayerSightings::protectedEntry = 0;
    CPlayerSightings::Offer(27, burning);
    EXPECT_EQ(CPlayerSightings::entries[1].entity, burning) << "entry 0 is kept; the car in entry 1 gives way";
    EXPECT_EQ(KindOf(gang), 7);
}

TEST_F(PlayerSightingsTest, DestructionGivesUpTheListedReferences)
{
    CVehicleEntity* car = Car(CVec3(1.0f, 5.0f, 1.0f));
    // The baseline is measured because only the difference made by the list matters.
    const int32_t before = car->CountTrackedPointers();
    CPlayerSightings::Offer(14, car);
    ASSERT_EQ(KindOf(car), 14);
    ASSERT_EQ(car->CountTrackedPointers(), before + 1);
    {
        // The entries are static, but the destructor of an instance releases them. A temporary
        // object in its own block thus stands for what happens at program exit.
        CPlayerSightings atExit;
    }
    EXPECT_EQ(car->CountTrackedPointers(), before);
    for (const CPlayerSightings::Entry& e : CPlayerSightings::entries)
        EXPECT_EQ(e.entity, nullptr);

    // Once the pools are gone their entities are too: the entries are cleared without being followed.
    CEntityPool* const nodes = CEntityPools::ms_listNodePool;
    // This value is neither null nor the address of an entity, so using it as one would most
    // likely crash the test. Clearing it passes only if the pointer is not followed.
    CPlayerSightings::entries[2].entity = reinterpret_cast<CWorldEntity*>(alignof(CWorldEntity));
    CEntityPools::ms_listNodePool = nullptr;
    {
        CPlayerSightings atExit;
    }
    // The pool is put back at once because TearDown and the world still need it.
    CEntityPools::ms_listNodePool = nodes;
    EXPECT_EQ(CPlayerSightings::entries[2].entity, nullptr);
}

TEST_F(PlayerSightingsTest, OnlyEntitiesNearTheCentreAndInViewAreListed)
{
    // The limit lies at 30 units. In the last row 21 and 22 give the square root of 441 + 484 =
    // 925, about 30.4.
    const struct {
        CVec3 at;
        bool listedThere;
    } cases[] = {
        {CVec3(29.0f, 0.0f, 1.0f), true},
        {CVec3(0.0f, -31.0f, 1.0f), false},
        {CVec3(21.0f, 22.0f, 50.0f), false},   // 30.4 away horizontally, whatever the height
    };
    for (const auto& c : cases) {
        CPedEntity* cop = Ped(6, c.at);
        // The list still has free entries, so a repeated cop sighting could be added. The refusals
        // therefore come from distance alone.
        CPlayerSightings::Offer(5, cop);
        EXPECT_EQ(KindOf(cop) == 5, c.listedThere) << c.at.x << " " << c.at.y;
    }

    // A wall between the camera and the entity hides it.
    world.AddBuilding(world.BoxModel(CVec3(-5.0f, -0.5f, -5.0f), CVec3(5.0f, 0.5f, 5.0f)), CVec3(0.0f, 10.0f, 0.0f));
    CPedEntity* hidden = Ped(6, CVec3(0.0f, 20.0f, 1.0f));
    // At 20 units the ped is near enough. The line from the camera at y = 0 meets the wall between
    // 9.5 and 10.5, and that is what keeps the ped out.
    CPlayerSightings::Offer(5, hidden);
    EXPECT_EQ(KindOf(hidden), -1);
}

TEST_F(PlayerSightingsTest, RefreshOffersByPedTypeAndDrivenVehicles)
{
    // One entity in the world at a time, on a fresh list.
    CPedEntity* driver = Ped(4, CVec3(20.0f, 20.0f, 1.0f));
    // Cops (6) are offered as kind 5, type 22 as 4, type 20 as 6 and gangs 7..16 as 7. Type 17 is
    // not offered, although IsGangOrCriminalType accepts it. A vehicle is offered as 14 with drive
    // style 2, but not with 0 or 6.
    const struct {
        int32_t pedType;   // -1: a vehicle
        int32_t pedState;
        uint8_t driveStyle;
        int32_t kind;      // -1: not offered
    } cases[] = {
        {6, PED_IDLE, 0, 5}, {22, PED_IDLE, 0, 4}, {20, PED_IDLE, 0, 6}, {7, PED_IDLE, 0, 7}, {16, PED_IDLE, 0, 7},
        {4, PED_IDLE, 0, -1}, {17, PED_IDLE, 0, -1}, {6, PED_DEAD, 0, -1},
        {-1, PED_IDLE, 2, 14}, {-1, PED_IDLE, 0, -1}, {-1, PED_IDLE, 6, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pedType);
        // The clock stands still during the loop. Reset lets the next Update run at once instead
        // of waiting for the refresh interval, and it removes what the previous row listed.
        CPlayerSightings::Reset();
        CPlayerSightings::flags |= CPlayerSightings::FLAG_ENABLED;
        CWorldEntity* e = nullptr;
        if (c.pedType >= 0) {
            CPedEntity* p = Ped(c.pedType, CVec3(5.0f, 3.0f, 1.0f));
            p->pedState = c.pedState;
            e = p;
        } else {
            CVehicleEntity* car = Car(CVec3(5.0f, 3.0f, 1.0f));
            car->driver = driver;
            car->driveState.driveStyle = c.driveStyle;
            e = car;
        }
        // The entity is in the grid only while Update searches, so later rows do not find it
        // again. Its list entry remains after the removal and can still be read.
        CWorldGrid::AddEntity(e);
        CPlayerSightings::Update();
        CWorldGrid::RemoveEntity(e);
        EXPECT_EQ(KindOf(e), c.kind);
        if (c.pedType >= 0)
            static_cast<CPedEntity*>(e)->pedState = PED_IDLE;
    }

    // A ped in a vehicle is seen as its vehicle; the refresh runs at most every 500 ms.
    CPlayerSightings::Reset();
    CPlayerSightings::flags |= CPlayerSightings::FLAG_ENABLED;
    // Starts the interval now, so that the update after 499 ms is refused and the one a
    // millisecond later runs.
    CPlayerSightings::updateTime = TaskTestWorld::Time();
    CPedEntity* cop = Ped(6, CVec3(-4.0f, 6.0f, 1.0f));
    CVehicleEntity* car = Car(CVec3(-4.0f, 6.0f, 1.0f));
    // The car itself is not added to the grid, so it can be listed only by way of the ped inside.
    // It gets the cop's kind 5 and not the vehicle kind 14.
    cop->vehicle = car;
    cop->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    CWorldGrid::AddEntity(cop);
    listed.push_back(cop);
    TaskTestWorld::SetTime(TaskTestWorld::Time() + 499);
    CPlayerSightings::Update();
    EXPECT_EQ(KindOf(car), -1);
    TaskTestWorld::SetTime(TaskTestWorld::Time() + 1);
    CPlayerSightings::Update();
    EXPECT_EQ(KindOf(car), 5);
    EXPECT_EQ(KindOf(cop), -1);
    // TearDown deletes the car while the ped still exists, so the ped must not keep pointing to
    // it.
    cop->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    cop->vehicle = nullptr;
}

} // namespace
