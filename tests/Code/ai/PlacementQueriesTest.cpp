/*
 * Checks the geometric questions asked before something is placed in the world: where the ground
 * is under a point, whether an area is free of vehicles, peds and objects, and which vehicle a ped
 * overlaps. The fixture builds ground and simple box or sphere models, so the expected results can
 * be worked out by hand. Entities are found through the static world grid, and the fixture records
 * what it adds so that it can take it out again. Positions are chosen close to the limits, so
 * changing a size or coordinate can turn a case around.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Code/Core/WorldGrid.h"
#include "Code/ai/PlacementQueries.h"
#include "Code/peds/PedEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "testkit/TaskTestWorld.h"

namespace {

using testkit::TaskTestWorld;

class PlacementQueriesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        ASSERT_NE(world.AddGround(0.0f), nullptr);
        // Bounding radius sqrt(3) x 0.25 = 0.433.
        smallBox = world.BoxModel(CVec3(-0.25f, -0.25f, -0.25f), CVec3(0.25f, 0.25f, 0.25f));
        ASSERT_GE(smallBox, 0);
    }
    void TearDown() override
    {
        // Entities leave the grid before the vehicles are deleted; otherwise the grid would keep
        // pointers to freed memory. The peds come from the world, so they only lose their test
        // model here and are not deleted.
        for (CWorldEntity* e : listed)
            CWorldGrid::RemoveEntity(e);
        for (CVehicleEntity* v : vehicles)
            delete v;
        for (CPedEntity* p : peds)
            p->SetModelIndexOnly(-1);
    }

    CVehicleEntity* Vehicle(int32_t model, const CVec3& at, int32_t kind = 0)
    {
        auto* v = new CVehicleEntity;
        v->vehicleKind = kind;
        // Model and position are set before the vehicle enters the grid, so that it is filed where
        // it really stands.
        v->SetModelIndexOnly(model);
        v->SetPosition(at);
        CWorldGrid::AddEntity(v);
        vehicles.push_back(v);
        listed.push_back(v);
        return v;
    }
    // A ped that is itself handed to the query does not have to be found through the grid, so
    // inGrid can be false for it.
    CPedEntity* Ped(int32_t model, const CVec3& at, bool inGrid)
    {
        CPedEntity* p = world.AddPed();
        p->SetModelIndexOnly(model);
        p->SetPosition(at);
        if (inGrid) {
            CWorldGrid::AddEntity(p);
            listed.push_back(p);
        }
        peds.push_back(p);
        return p;
    }

    TaskTestWorld world;
    int32_t smallBox = -1;
    std::vector<CVehicleEntity*> vehicles;
    std::vector<CPedEntity*> peds;
    std::vector<CWorldEntity*> listed;
};

TEST_F(PlacementQueriesTest, SnapPointToGroundTakesTheHigherOfTwoProbes)
{
    // A ledge 2 high whose edge lies between the two probes: only the probe 0.1 aside finds it.
    world.AddBuilding(world.BoxModel(CVec3(0.05f, 0.05f, 0.0f), CVec3(5.0f, 5.0f, 2.0f)), CVec3(10.0f, 10.0f, 0.0f));
    // A roof above the point's probe start (0.5 up) is not found.
    world.AddBuilding(world.BoxModel(CVec3(-1.0f, -1.0f, 0.0f), CVec3(1.0f, 1.0f, 0.5f)), CVec3(-10.0f, -10.0f, 4.0f));
    // A hit puts the point 1 above the surface, so ground at 0 gives 1 and the ledge at 2 gives 3.
    // The roof's underside is at 4, while the probe from 3.4 starts at 3.9 and passes below it.
    // From -0.4 the probe starts at 0.1, still above the ground. On failure z keeps its value.
    struct Case {
        const char* what;
        CVec3 point;
        bool found;
        float z;
    } cases[] = {
        {"flat ground", {3.0f, 3.0f, 5.0f}, true, 1.0f},
        {"the ledge beside the point wins", {10.0f, 10.0f, 2.5f}, true, 3.0f},
        {"a roof above the probes' start", {-10.0f, -10.0f, 3.4f}, true, 1.0f},
        {"standing just under the surface", {3.0f, 3.0f, -0.4f}, true, 1.0f},
        {"ground more than 100 below", {3.0f, 3.0f, 101.0f}, false, 101.0f},
        {"over a hole", {100.0f, 100.0f, 5.0f}, false, 5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The function changes its argument in place, so each case works on a copy and x and y can
        // be compared with the original.
        CVec3 p = c.point;
        EXPECT_EQ(SnapPointToGround(p), c.found);
        EXPECT_FLOAT_EQ(p.z, c.z);
        EXPECT_FLOAT_EQ(p.x, c.point.x);
        EXPECT_FLOAT_EQ(p.y, c.point.y);
    }
}

TEST_F(PlacementQueriesTest, AreaClearTestsTheSelectedClassesAcrossTheHorizontalDistance)
{
    Vehicle(smallBox, CVec3(1.1f, 0.0f, 50.0f));   // 1.1 < 0.433 + 0.75, far above
    Ped(smallBox, CVec3(0.0f, -1.3f, 0.0f), true);  // 1.3 > 0.433 + 0.75
    // An entity counts when its horizontal distance is less than its bounding radius plus the
    // given radius; -1 stands for 0.75. With 0.9 the reach is 1.333, enough for the ped at 1.3.
    // With 0.6 it is 1.033, short of the vehicle at 1.1.
    struct Case {
        const char* what;
        bool vehicles, peds, objects;
        float radius;
        bool clear;
    } cases[] = {
        {"default radius reaches the vehicle whatever the height", true, true, true, -1.0f, false},
        {"vehicles left out", false, true, true, -1.0f, true},
        {"a radius that reaches the ped", false, true, true, 0.9f, false},
        {"a radius short of both", true, true, true, 0.6f, true},
        {"only objects", false, false, true, 5.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(IsAreaClearOfEntities(CVec3(0, 0, 0), -1, nullptr, c.vehicles, c.peds, c.objects, c.radius), c.clear);
    }
    // The ground slab under the point is a building and never counts.
    EXPECT_TRUE(IsAreaClearOfEntities(CVec3(20.0f, 20.0f, 0.0f), -1, nullptr, true, true, true, 3.0f));
}

TEST_F(PlacementQueriesTest, AreaClearListsAtMostTheMaximum)
{
    // The three vehicles are at most 0.5 from the point queried below, well inside the default
    // reach, so the limit on the list is what decides how many are returned.
    for (float x : {0.0f, 0.5f, -0.5f})
        Vehicle(smallBox, CVec3(x, 5.0f, 0.0f));
    CWorldEntity* sentinel = vehicles[0];
    CWorldEntity* found[4] = {};
    // The address of a local serves as a marker no entity can have. It is only compared and never
    // followed, and a slot that still holds it was not written.
    for (CWorldEntity*& f : found)
        f = reinterpret_cast<CWorldEntity*>(&sentinel);
    EXPECT_FALSE(IsAreaClearOfEntities(CVec3(0, 5, 0), -1, found, true, false, false, -1.0f));
    int32_t listedVehicles = 0;
    // Counts matches over both slots and the three vehicles, so the test does not depend on which
    // two are listed or in what order.
    for (int32_t i = 0; i < 2; ++i)
        for (CVehicleEntity* v : vehicles)
            listedVehicles += found[i] == v;
    EXPECT_EQ(listedVehicles, 2) << "a maximum of -1 lists two";
    EXPECT_EQ(found[2], reinterpret_cast<CWorldEntity*>(&sentinel)) << "nothing past the maximum is written";

    // Slot 1 was filled by the call before, so it is marked again before the smaller maximum is
    // tried.
    found[1] = reinterpret_cast<CWorldEntity*>(&sentinel);
    EXPECT_FALSE(IsAreaClearOfEntities(CVec3(0, 5, 0), 1, found, true, false, false, -1.0f));
    EXPECT_EQ(found[1], reinterpret_cast<CWorldEntity*>(&sentinel));
    // A maximum of 0 lists nothing but still sees the vehicles.
    EXPECT_FALSE(IsAreaClearOfEntities(CVec3(0, 5, 0), 0, nullptr, true, false, false, -1.0f));
    EXPECT_TRUE(IsAreaClearOfEntities(CVec3(0, 15, 0), 0, nullptr, true, false, false, -1.0f));
}

TEST_F(PlacementQueriesTest, VehicleOverlapNeedsAModelContactExceptForAnOrdinaryCar)
{
    // The vehicle's box covers the ped's centre; the ped's own shape either covers its centre too or sits 3 above it.
    const int32_t carBox = world.BoxModel(CVec3(-1.0f, -1.0f, -0.5f), CVec3(1.0f, 1.0f, 0.5f));
    const int32_t touching = world.SphereModel(CVec3(0.0f, 0.0f, 0.0f), 0.3f);
    // This sphere spans 2.7 to 3.3 above the ped's position, while the vehicle box ends at 0.5.
    // The models therefore do not meet, although the box covers the ped's position.
    const int32_t apart = world.SphereModel(CVec3(0.0f, 0.0f, 3.0f), 0.3f);
    ASSERT_GE(apart, 0);
    constexpr uint64_t kBit10 = 1ull << 10;
    // For kind 0 without bit 10 the bounds alone decide. With that bit set, or for kinds 5 and 9,
    // the models must touch as well, which is why those rows come in pairs.
    struct Case {
        const char* what;
        int32_t kind;
        uint64_t flags;
        bool pedTouches;
        bool found;
    } cases[] = {
        {"car, bounds only", 0, 0, false, true},
        {"car with bit 10, bounds only", 0, kBit10, false, false},
        {"car with bit 10, models touch", 0, kBit10, true, true},
        {"boat, bounds only", 5, 0, false, false},
        {"boat, models touch", 5, 0, true, true},
        {"motorbike, bounds only", 9, 0, false, false},
        {"motorbike, models touch", 9, 0, true, true},
    };
    const CVec3 at(4.0f, 4.0f, 1.0f);
    CPedEntity* ped = Ped(apart, at, false);
    EXPECT_EQ(FindVehicleOverlappingPed(ped), nullptr) << "no vehicle there";
    CVehicleEntity* vehicle = Vehicle(carBox, at);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same vehicle is changed in place, so the rows differ only in kind, flags and the
        // ped's model.
        vehicle->vehicleKind = c.kind;
        vehicle->vehicleFlags = c.flags;
        ped->SetModelIndexOnly(c.pedTouches ? touching : apart);
        EXPECT_EQ(FindVehicleOverlappingPed(ped), c.found ? vehicle : nullptr);
    }
    ped->SetModelIndexOnly(touching);
    // The ped is now 2 away in y. The box ends at y = 5 and the ped's sphere starts at 5.7, so
    // neither the bounds nor the models meet.
    ped->SetPosition(CVec3(4.0f, 6.0f, 1.0f));
    EXPECT_EQ(FindVehicleOverlappingPed(ped), nullptr) << "beside the vehicle";
}

} // namespace
