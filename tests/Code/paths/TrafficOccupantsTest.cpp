/*
 * Puts cars, boats and ambulances on flat ground, lets CTrafficControl fill them, and checks who
 * ends up in which seat, which tasks their minds hold and which flags and speeds the vehicles get.
 * The tests share the world grid, the entity pools, the wanted level, the game clock and the
 * accident list, so results are read back by walking the passenger array, the ped pool or the
 * collected traffic. Outcomes left to chance are counted over a run of fixed seeds and compared
 * with wide bounds. Teardown empties the shared state in a set order, people first and vehicles
 * after them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Code/Core/ZoneMap.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/gameplay/AccidentList.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/paths/TrafficShared.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/ClumpModelDef.h"
#include "Code/streaming/StartupSteps.h"
#include "TrafficFixture.h"

namespace {

// Fixture for the tests below. Vehicles come from StandingCar or CruisingCar, and the helpers that
// read seats and tasks accept empty ones, so a case that expects nobody needs no separate branch.
class OccupantsTest : public TrafficFixture {
protected:
    static constexpr int32_t kGangClass = 14;
    static constexpr int32_t kAmbulance = 416, kMedicPed = 274;

    void SetUp() override
    {
        TrafficFixture::SetUp();
        // Saved after the base set-up, because the ambulance test changes the region and TearDown
        // has to put back the value found here.
        m_savedRegion = CZoneMap::currentRegion;
    }
    void TearDown() override
    {
        // The list is emptied before the patients handed to it are deleted, so it holds no pointer
        // to a ped that is gone.
        CAccidentList::Get().Clear();
        for (CPedEntity* p : m_patients)
            delete p;
        m_patients.clear();
        // Everyone the traffic seated goes before the vehicles.
        for (int32_t i = 0; i < CEntityPools::ms_pedPool->m_count; ++i)
            if (CEntityPools::ms_pedPool->IsInUse(i))
                CPedSpawner::DestroyPed(static_cast<CPedEntity*>(CEntityPools::ms_pedPool->Slot(i)));
        SetLoaded(kMedicPed, false);
        // -1 means that no object is set for gang occupants to hold, as the third case of the gang
        // test shows.
        CPedSpawner::gangOccupantHeldModel = -1;
        for (int32_t i = 0; i < CEntityPools::ms_objectPool->m_count; ++i)
            if (CEntityPools::ms_objectPool->IsInUse(i)) {
                auto* o = static_cast<CObjectEntity*>(CEntityPools::ms_objectPool->Slot(i));
                // An object leaves the grid before it is deleted; otherwise the grid would keep a
                // dangling pointer.
                CWorldGrid::RemoveEntity(o);
                delete o;
            }
        CZoneMap::currentRegion = m_savedRegion;
        TrafficFixture::TearDown();
    }

    // Counts filled passenger seats only. The driver is kept apart in v->driver, so a full crew of
    // four gives 3 here.
    static int32_t Passengers(const CVehicleEntity* v)
    {
        int32_t n = 0;
        for (const CPedEntity* p : v->passengers)
            n += p != nullptr;
        return n;
    }
    // Type id of the primary task in a slot of the ped's task manager. A null ped, a ped without a
    // mind and an empty slot give -1, so a missing driver compares unequal to a real task type
    // instead of crashing the test.
    static int32_t SlotType(const CPedEntity* ped, int32_t slot)
    {
        if (!ped || !ped->mind)
            return -1;
        const CTask* t = ped->mind->taskManager.GetPrimary(slot);
        return t ? t->GetTypeId() : -1;
    }
    // A traffic car of the model standing on flat ground at a point, facing +x.
    CCarEntity* StandingCar(int32_t model, float x, float y)
    {
        CCarEntity* v = MovingVehicle(model, 1, 0, x, y, 1, 0, 0.0f);
        v->SetStatus(VEHICLE_STATUS_TRAFFIC);
        // Set by hand so that the seat count in the tests doesn't depend on the model.
        v->maxPassengers = 3;
        CWorldGrid::AddEntity(v);
        return v;
    }
    // A car at the street's west end over ground, cruising at 15: a convoy's leader or a chase's criminal.
    CCarEntity* CruisingCar()
    {
        AddGround(-50, 0, 0.0f, 80.0f);
        CCarEntity* v = StandingCar(kCar, -100, 0);
        // The full-pool test compares with this 15 to show that a failed call left the car alone,
        // and the chase test expects it to rise to 25.
        v->driveState.cruiseSpeed = 15;
        return v;
    }

    // Patients made by the ambulance test. The fixture owns them and deletes them in TearDown.
    std::vector<CPedEntity*> m_patients;
    int32_t m_savedRegion = 0;
};

TEST_F(OccupantsTest, AVanTakesAtMostOnePassenger)
{
    // A vehicle counts as a van through the animation block its model def points to, not through
    // its model id. The same police car model can therefore play both parts, by switching
    // animFileIndex between this block and -1.
    const int32_t vanBlock = CAnimLibrary::RegisterBlock("van");
    ASSERT_GE(vanBlock, 0);
    CVehicleModelDef* def = traffic::VehicleDefOf(kPoliceCar);
    for (const bool van : {false, true}) {
        SCOPED_TRACE(van);
        def->animFileIndex = van ? vanBlock : -1;
        CCarEntity* v = StandingCar(kPoliceCar, 0, van ? 20.0f : 0.0f);
        // Three passengers are asked for on both passes. The plain car gets 3, the van 1, and that
        // one sits in seat 0.
        CTrafficControl::AddOccupants(v, CTrafficControl::kClassPolice, 3, 0, 0, 99);
        EXPECT_NE(v->driver, nullptr);
        EXPECT_EQ(Passengers(v), van ? 1 : 3);
        EXPECT_NE(v->passengers[0], nullptr);
    }
    // Back to -1, the value of the pass without a van.
    def->animFileIndex = -1;
}

TEST_F(OccupantsTest, GangOccupantsHoldThePopulationsObjectOneTimeInTwo)
{
    constexpr int32_t kHeldModel = 1485, kFallbackPed = 7;
    // The fallback occupant is a gang member, so that every seat is kept.
    CPedModelDef gangPed;
    gangPed.pedType = 7;
    gangPed.SetCollision(&StaticCollisionShape(STATIC_SHAPE_PED), false);
    CModelDef* savedPed = CModelDefStore::ms_models[kFallbackPed];
    // The store now points to a local object, so the saved def has to return before the test ends.
    CModelDefStore::ms_models[kFallbackPed] = &gangPed;
    // Classes 14 and 23 both count as gang classes. A held model of -1 turns the gift off even for
    // a gang, and an ordinary car gets none even when a model is set.
    const struct {
        int32_t trafficClass, heldModel;
        bool gives;
    } cases[] = {
        {kGangClass, kHeldModel, true},
        {kGangClass + 9, kHeldModel, true},
        {kGangClass, -1, false},
        {CTrafficControl::kClassOrdinary, kHeldModel, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "class " << c.trafficClass << " object " << c.heldModel);
        CPedSpawner::gangOccupantHeldModel = c.heldModel;
        int32_t peds = 0, holding = 0;
        for (uint32_t seed = 1; seed <= 12; ++seed) {
            // A fixed seed for each car makes the share of holders the same on every run.
            GameRandomSeed(seed);
            CCarEntity* v = StandingCar(kCar, 0, 0);
            CTrafficControl::AddOccupants(v, c.trafficClass, 3, 0, 0, 99);
            // The driver goes in without a null check; the assertion in the loop below catches a
            // car left without one.
            std::vector<CPedEntity*> seated = {v->driver};
            for (CPedEntity* p : v->passengers)
                if (p)
                    seated.push_back(p);
            for (CPedEntity* p : seated) {
                ASSERT_NE(p, nullptr);
                ++peds;
                if (CWorldEntity* held = p->GetCarriedObject()) {
                    ++holding;
                    EXPECT_EQ(held->m_modelIndex, kHeldModel);
                }
            }
            // The occupants go before their car, and the car leaves the grid before it is deleted,
            // since the next seed puts a new one on the same spot.
            for (CPedEntity* p : seated)
                CPedSpawner::DestroyPed(p);
            CWorldGrid::RemoveEntity(v);
            delete v;
        }
        // 12 seeds times 4 seats make 48 peds.
        EXPECT_EQ(peds, 48) << "a driver and three passengers each time";
        if (c.gives) {
            // One in two of 48 would be 24. The bounds allow 13 to 35, so chance may sway the
            // count, but neither nobody nor everybody holding the object passes.
            EXPECT_GT(holding, 12);
            EXPECT_LT(holding, 36);
        } else {
            EXPECT_EQ(holding, 0);
        }
    }
    CModelDefStore::ms_models[kFallbackPed] = savedPed;
}

// A police boat at wanted level 2 or more carries a gunner on its deck as well as its driver.
TEST_F(OccupantsTest, APoliceBoatMountsAGunnerFromWantedLevelTwo)
{
    constexpr int32_t kPoliceBoat = 430;
    AddModel(kPoliceBoat, 5, 8.0f);
    float y = 0.0f;
    for (const int32_t level : {1, 2}) {
        SCOPED_TRACE(level);
        wanted.level = level;
        // The boats stand at y = 20 and y = 40, so the second isn't created on top of the first.
        CCarEntity* boat = StandingCar(kPoliceBoat, 0, y += 20.0f);
        CTrafficControl::AddPoliceOccupants(boat, false);
        ASSERT_NE(boat->driver, nullptr);
        EXPECT_TRUE(boat->driver->IsInVehicle());
        CPedEntity* gunner = nullptr;
        // The gunner takes no passenger seat, so the only way to find him is to search the ped
        // pool for a ped attached to this boat. The boat of the earlier level is still there, but
        // its address differs and can't match.
        for (int32_t i = 0; i < CEntityPools::ms_pedPool->m_count; ++i)
            if (CEntityPools::ms_pedPool->IsInUse(i)) {
                auto* p = static_cast<CPedEntity*>(CEntityPools::ms_pedPool->Slot(i));
                if (p->attachedTo == boat)
                    gunner = p;
            }
        if (level < 2) {
            EXPECT_EQ(gunner, nullptr);
            continue;
        }
        ASSERT_NE(gunner, nullptr);
        EXPECT_NE(gunner, boat->driver);
        // Being attached is not the same as being seated: the driver counts as in a vehicle, the
        // gunner doesn't.
        EXPECT_FALSE(gunner->IsInVehicle());
        EXPECT_TRUE(gunner->HasPedFlag(PED_FLAG_STAY_IN_PLACE)) << "kept on its mount";
        EXPECT_EQ(gunner->mountOffset.y, 3.0f);
        EXPECT_EQ(gunner->mountOffset.z, 2.0f);
        // Two pi, so his mount lets him turn through the full circle.
        EXPECT_FLOAT_EQ(gunner->mountArc, 2.0f * 3.14159265f);
        EXPECT_EQ(gunner->CurrentWeaponType(), 22);
        EXPECT_EQ(SlotType(gunner, 3), 1032);
    }
}

TEST_F(OccupantsTest, PoliceCrewsFollowTheModelAndTheWantedLevel)
{
    AddModel(427, 0, 5.0f);
    AddModel(432, 0, 5.0f);
    // The force argument matters only for the ordinary police car below level 2, where the
    // passenger is otherwise left to chance. `paired` marks the crews in which driver and
    // passenger both hold task 1106.
    const struct {
        int32_t model, level;
        bool force;
        int32_t passengers;
        bool paired;
    } cases[] = {
        {427, 0, false, 3, false}, {432, 0, false, 0, false}, {kPoliceCar, 1, true, 1, false},
        {kPoliceCar, 2, false, 1, true}, {kPoliceCar, 3, false, 1, true}, {kCar, 3, false, 0, false},
    };
    float y = 0.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.model << " at level " << c.level);
        wanted.level = c.level;
        CCarEntity* v = StandingCar(c.model, 0, y += 10.0f);
        CTrafficControl::AddPoliceOccupants(v, c.force);
        // The flag is set even for kCar, which gets no crew at all, so it records that the call
        // was made and not that someone was seated.
        EXPECT_TRUE(v->HasVehicleFlag(VehicleFlag::occupantsCreated));
        EXPECT_EQ(v->driver != nullptr, c.model != kCar);
        EXPECT_EQ(Passengers(v), c.passengers);
        // For kCar both seats are empty and SlotType gives -1, which agrees with `paired` being
        // false.
        EXPECT_EQ(SlotType(v->driver, 3) == 1106, c.paired);
        EXPECT_EQ(SlotType(v->passengers[0], 3) == 1106, c.paired);
        // Once per vehicle.
        CTrafficControl::AddPoliceOccupants(v, true);
        // The second call forces a passenger, yet the count stays as it was: the vehicle has
        // already been dealt with. Model 432, for example, stays at 0.
        EXPECT_EQ(Passengers(v), c.passengers);
    }

    // Below level 2 an unforced car has its passenger one time in two.
    wanted.level = 0;
    int32_t withPassenger = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        GameRandomSeed(seed);
        // These cars stand at x = 40, clear of the ones above at x = 0, and 10 apart from each
        // other.
        CCarEntity* v = StandingCar(kPoliceCar, 40, static_cast<float>(seed) * 10.0f);
        CTrafficControl::AddPoliceOccupants(v, false);
        withPassenger += Passengers(v);
    }
    // Half of 40 cars would be 20; 11 to 29 pass.
    EXPECT_GT(withPassenger, 10);
    EXPECT_LT(withPassenger, 30);
}

TEST_F(OccupantsTest, ConvoyFollowersLineUpBehindTheLeaderWithItsSeed)
{
    AddGround(0, 0, 0.0f, 60.0f);
    for (uint32_t seed : {3u, 4u}) {
        SCOPED_TRACE(seed);
        // The first convoy is still standing when the second is made, so the two leaders get rows
        // of their own at y = -20 and y = 20, and the checks below tell the convoys apart by y.
        CCarEntity* leader = StandingCar(kCar, 0, seed == 3 ? -20.0f : 20.0f);
        // Gives the leaders different values, 0x1237 and 0x1238, so a follower that copied from
        // the wrong convoy would show up.
        leader->m_random = static_cast<uint16_t>(0x1234 + seed);
        leader->driveState.cruiseSpeed = 20;
        leader->driveState.pathSpeed = 10.0f;
        leader->driveState.driveMission = DriveMission::Cruise;
        GameRandomSeed(seed);
        ASSERT_TRUE(CTrafficControl::AddConvoy(leader, kGangClass));
        EXPECT_EQ(leader->pathSeed, leader->m_random);
        EXPECT_EQ(leader->GetStatus(), VEHICLE_STATUS_PHYSICS);
        EXPECT_EQ(leader->driveState.driveStyle, DriveStyle::Evasive);

        // The followers, each 2r + 2.5 further back along the leader's axis, following the one ahead.
        const float r = CModelDefStore::Get(kCar)->colShape->sphere.radius;
        std::vector<CVehicleEntity*> line;
        CollectTraffic(&line);
        CWorldEntity* ahead = leader;
        int32_t found = 0;
        for (int32_t i = 1; i <= 3; ++i) {
            CVehicleEntity* follower = nullptr;
            // The leader stands at x = 0 facing +x, so follower i is due at x = -(2r + 2.5) * i.
            // With r = 2, that would be -6.5, -13 and -19.5.
            for (CVehicleEntity* v : line)
                if (v != leader && std::fabs(v->GetPosition().x + (2.0f * r + 2.5f) * i) < 1e-3f &&
                    std::fabs(v->GetPosition().y - leader->GetPosition().y) < 1e-3f)
                    follower = v;
            // Stops at the first gap. A follower standing beyond it isn't counted in `found`, and
            // the comparison with `followers` at the end then fails.
            if (!follower)
                break;
            ++found;
            EXPECT_TRUE(follower->HasVehicleFlag(VehicleFlag::convoyFollower));
            EXPECT_EQ(follower->pathSeed, leader->pathSeed);
            EXPECT_EQ(follower->m_random, leader->m_random);
            // The chain runs from car to car: the first follower targets the leader, the second
            // targets the first follower.
            EXPECT_EQ(follower->driveState.targetEntity, ahead);
            EXPECT_EQ(follower->driveState.cruiseSpeed, 20);
            // Path speed drops by 1 for each place further back: 10, 9, 8. The cruise speed is the
            // leader's for the whole line.
            EXPECT_EQ(follower->driveState.pathSpeed, 10.0f - static_cast<float>(i - 1));
            EXPECT_EQ(SlotType(follower->driver, 4), 711);
            ahead = follower;
        }
        // A convoy has two or three followers, depending on the seed.
        EXPECT_GE(found, 2);
        int32_t followers = 0;
        for (CVehicleEntity* v : line)
            followers += v->HasVehicleFlag(VehicleFlag::convoyFollower) &&
                         std::fabs(v->GetPosition().y - leader->GetPosition().y) < 1e-3f;
        EXPECT_EQ(followers, found) << "every follower stands in the line";
    }
}

TEST_F(OccupantsTest, AFullVehiclePoolMakesNoConvoyAndNoChase)
{
    const std::vector<int32_t> nodes = Street();
    CCarEntity* leader = CruisingCar();
    std::vector<CCarEntity*> fillers;
    // The loop ends when `new` gives null, which is how a full vehicle pool shows itself here.
    while (CCarEntity* v = new CCarEntity(kCar, 1, true))
        fillers.push_back(v);
    EXPECT_FALSE(CTrafficControl::AddConvoy(leader, kGangClass));
    EXPECT_FALSE(CTrafficControl::StagePoliceChase(leader, kGangClass, A(nodes[1])));
    EXPECT_EQ(leader->GetStatus(), VEHICLE_STATUS_TRAFFIC) << "the leader drives on as it was";
    EXPECT_EQ(leader->driveState.cruiseSpeed, 15);
    // The fillers were never put in the grid or in m_placed, so the test deletes them itself.
    for (CCarEntity* v : fillers)
        delete v;
}

// With the ped pool full no officer and no follower's driver can be made: the police car and the followers are
// taken away again, so no driverless car is left in the traffic, and neither a chase nor a convoy is reported.
TEST_F(OccupantsTest, AFullPedPoolLeavesNoDriverlessChaseCarOrFollower)
{
    const std::vector<int32_t> nodes = Street();
    CCarEntity* leader = CruisingCar();
    std::vector<CVehicleEntity*> before;
    CollectTraffic(&before);
    std::vector<void*> taken;
    // Takes bare slots without constructing peds in them. They have to be released before
    // TearDown, which treats each slot in use as a CPedEntity and would destroy garbage.
    while (void* slot = CEntityPools::ms_pedPool->Allocate())
        taken.push_back(slot);
    const bool chase = CTrafficControl::StagePoliceChase(leader, kGangClass, A(nodes[1]));
    const bool convoy = CTrafficControl::AddConvoy(leader, kGangClass);
    for (void* slot : taken)
        CEntityPools::ms_pedPool->Release(slot);
    EXPECT_FALSE(chase);
    EXPECT_FALSE(convoy);
    std::vector<CVehicleEntity*> after;
    CollectTraffic(&after);
    EXPECT_EQ(after.size(), before.size());
    // The leader is let off because CruisingCar seats no driver in it; any other car in the
    // traffic must have one.
    for (CVehicleEntity* v : after)
        EXPECT_TRUE(v == leader || v->driver) << v->m_modelIndex;
}

TEST_F(OccupantsTest, AStagedChaseOrdersThePoliceDriverAfterTheCriminal)
{
    const std::vector<int32_t> nodes = Street();
    CCarEntity* criminal = CruisingCar();
    ASSERT_TRUE(CTrafficControl::StagePoliceChase(criminal, kGangClass, A(nodes[1])));

    EXPECT_EQ(criminal->GetStatus(), VEHICLE_STATUS_PHYSICS);
    EXPECT_EQ(criminal->driveState.cruiseSpeed, 25);
    EXPECT_TRUE(criminal->HasVehicleFlag(VehicleFlag::recklessDriver));
    ASSERT_NE(criminal->driver, nullptr);
    EXPECT_TRUE(criminal->driver->HasPedFlag(PED_FLAG2_RECKLESS_DRIVER)) << "the police may tackle the criminals";
    // Empty seats are skipped: the number of passengers isn't fixed here, only that those present
    // carry the flag.
    for (const CPedEntity* p : criminal->passengers) {
        if (p) {
            EXPECT_TRUE(p->HasPedFlag(PED_FLAG2_RECKLESS_DRIVER));
        }
    }

    CVehicleEntity* cop = nullptr;
    std::vector<CVehicleEntity*> all;
    CollectTraffic(&all);
    // StagePoliceChase returns only success or failure, so the police car is looked up by its
    // model among the traffic.
    for (CVehicleEntity* v : all)
        if (v->m_modelIndex == kPoliceCar)
            cop = v;
    ASSERT_NE(cop, nullptr);
    EXPECT_TRUE(cop->HasVehicleFlag(VehicleFlag::chasingCop));
    EXPECT_TRUE(cop->HasVehicleFlag(VehicleFlag::copCreatedByTraffic));
    EXPECT_TRUE(cop->HasVehicleFlag(VehicleFlag::countedAsPolice));
    EXPECT_EQ(cop->cullDistance, 255);
    // The police car starts at the criminal's speed, so the gap between them doesn't jump at the
    // start.
    EXPECT_EQ(cop->moveSpeed.x, criminal->moveSpeed.x);
    ASSERT_NE(cop->driver, nullptr);
    EXPECT_EQ(SlotType(cop->driver, 4), 711);
    // The chase order reaches the driver as an event waiting in his queue, not as a task already
    // running. It names task 1105 as the response and the criminal's driver, not his car, as the
    // source.
    const CEvent* order = cop->driver->mind->eventQueue.FindByType(36);
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(static_cast<const CEventKind36*>(order)->responseTaskType, 1105);
    EXPECT_EQ(order->SourceEntity(), criminal->driver);
}

TEST_F(OccupantsTest, AnAmbulanceGoesToTwoAccidentsAtMostOnceEvery30Seconds)
{
    AddGround(-100, 0, 0, 200);
    std::vector<int32_t> n;
    // Five nodes 60 apart, from x = 0 to x = -240, each joined to the one before it, so both
    // accidents lie along one straight road.
    for (float x : {0.0f, -60.0f, -120.0f, -180.0f, -240.0f})
        n.push_back(w.AddCarNode(x, 0, 0));
    for (size_t i = 1; i < n.size(); ++i)
        Road(n[i], n[i - 1]);
    Load();
    CGameCamera::SetSphereTestRadius(1.0e5f);
    CZoneMap::currentRegion = 1;
    AddModel(kAmbulance, 0, 6.0f);
    traffic::VehicleDefOf(kAmbulance)->doorCount = 4;   // a driver and three passengers
    SetLoaded(kMedicPed, true);
    // Registers a ped as an accident at the given x. Only the position is set, and the fixture
    // keeps ownership.
    auto patient = [&](float x) {
        CPedEntity* p = new TestPed;
        p->SetPosition(CVec3(x, 0, 0));
        m_patients.push_back(p);
        CAccidentList::Get().AddPed(p);
    };
    auto ambulances = [] {
        std::vector<CVehicleEntity*> all;
        CollectTraffic(&all);
        int32_t n = 0;
        for (CVehicleEntity* v : all)
            n += v->m_modelIndex == kAmbulance;
        return n;
    };

    patient(-60);
    CFrameClock::gameTimeMs = 100000;
    CTrafficControl::DispatchEmergencyServices();
    EXPECT_EQ(ambulances(), 0) << "one accident is not enough";

    patient(-80);
    // The clock hasn't moved since the refused call, and still this one sends an ambulance, so a
    // refusal doesn't start the 30-second wait.
    CTrafficControl::DispatchEmergencyServices();
    ASSERT_EQ(ambulances(), 1);
    EXPECT_EQ(CTrafficControl::lastMedicDispatchTime, 100000u);
    std::vector<CVehicleEntity*> all;
    CollectTraffic(&all);
    for (CVehicleEntity* v : all)
        if (v->m_modelIndex == kAmbulance) {
            ASSERT_NE(v->driver, nullptr);
            // The second medic sits in seat 1, while the fire crew's second member below sits in
            // seat 0.
            ASSERT_NE(v->passengers[1], nullptr);
            for (CPedEntity* crew : {v->driver, v->passengers[1]}) {
                EXPECT_EQ(SlotType(crew, 4), 709);
                EXPECT_EQ(SlotType(crew, 3), 100);
            }
        }

    // The first one has gone again; the next may only leave 30 s after it.
    DeleteTraffic();
    // With the count back at 0, the waiting time is the only thing left that can hold back the
    // next ambulance.
    EXPECT_EQ(CTrafficControl::medicVehicleCount, 0);
    // 130000 - 100000 is exactly 30000 and still too early; one millisecond later the ambulance
    // leaves, so the limit itself is excluded.
    CFrameClock::gameTimeMs = 130000;
    CTrafficControl::DispatchEmergencyServices();
    EXPECT_EQ(ambulances(), 0);
    CFrameClock::gameTimeMs = 130001;
    CTrafficControl::DispatchEmergencyServices();
    EXPECT_EQ(ambulances(), 1);
}

// A fire engine's crew drives and runs the fire crew's service task, like the ambulance's with its own.
TEST_F(OccupantsTest, TheFireCrewTakesTheFireServiceTask)
{
    AddModel(kAmbulance, 0, 6.0f);
    traffic::VehicleDefOf(kAmbulance)->doorCount = 4;
    SetLoaded(kMedicPed, true);
    CCarEntity* v = StandingCar(kAmbulance, 0, 0);
    // Called directly on a car of the ambulance model, so the tasks checked below depend on the
    // call and not on the kind of vehicle.
    CTrafficControl::AddFireCrew(v);
    ASSERT_NE(v->driver, nullptr);
    ASSERT_NE(v->passengers[0], nullptr);
    for (CPedEntity* crew : {v->driver, v->passengers[0]}) {
        EXPECT_EQ(SlotType(crew, 4), 709);
        // Driving task 709 is the same as for the medics; only the service task in slot 3 differs,
        // 107 here against their 100.
        EXPECT_EQ(SlotType(crew, 3), 107);
    }
}

} // namespace
