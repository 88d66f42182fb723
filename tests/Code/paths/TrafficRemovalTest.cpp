/*
 * Checks which vehicles CTrafficControl takes out of the world and when: by distance and view, for
 * lying on their side, standing still or being wrecked, and to free a pool slot. Cars are placed
 * along the x axis around a focus at the origin, so their x gives the distance. Whole passes go
 * through ProcessVehicles, while single rules are called directly. The frame clock, camera,
 * garages, vehicle pool and counters are static state shared by the cases, so a case sets what it
 * depends on and clears its cars away before the next one.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Code/paths/RoadBlocks.h"
#include "TrafficFixture.h"

namespace {

class TrafficRemovalTest : public TrafficFixture {
protected:
    // A random car in the world at a point, path-coupled, upright, not drawn for a while and last moving now.
    CVehicleEntity* CarAt(float x, float y, uint8_t source = 1)
    {
        CCarEntity* v = new CCarEntity(kCar, source, 1);
        v->EnsureMatrix();
        v->SetPosition(CVec3(x, y, 0.5f));
        v->SetStatus(VEHICLE_STATUS_TRAFFIC);
        v->lastDrawTime = 0;
        v->driveState.lastMovingTime = CFrameClock::gameTimeMs;
        CWorldGrid::AddEntity(v);
        return v;
    }
    // The pointer may already be deleted: it is only handed to the pool for its slot index and not
    // dereferenced here. A new vehicle in the same slot would also read as alive, so ask before
    // making another.
    bool Alive(const CVehicleEntity* v) const
    {
        const int32_t i = CEntityPools::ms_vehiclePool->IndexOf(v);
        return i >= 0 && CEntityPools::ms_vehiclePool->IsInUse(i);
    }
};

TEST_F(TrafficRemovalTest, DistanceRule)
{
    // Out of view the short radius lies between 44 and 46. In view 46 stays, and at 171 the car is
    // not removed at once but marked to fade. With the camera straight down the limit moves to
    // between 69 and 71.
    struct Case {
        const char* what;
        float distance;
        bool inView, keepingGarage, remembered, straightDown;
        int8_t mission;
        uint16_t cullDistance;
        bool alive, fading;
        uint8_t counterByte;
    } cases[] = {
        {"46 away out of view", 46, false, false, false, false, 1, 0, false, false, 0},
        {"44 away out of view", 44, false, false, false, false, 1, 0, true, false, 0},
        {"46 away in view: the long radius", 46, true, false, false, false, 1, 0, true, false, 0},
        {"171 away in view: fades out", 171, true, false, false, false, 1, 0, true, true, 0},
        {"in a keeping garage", 46, false, true, false, false, 1, 0, true, false, 0},
        {"on mission 59", 46, false, false, false, false, 59, 0, true, false, 0},
        {"remembered", 46, false, false, true, false, 1, 0, true, false, 10},
        {"a cull distance of 255 stretches the radius", 60, false, false, false, false, 1, 255, true, false, 0},
        {"straight down: 69 stays even in view", 69, true, false, false, true, 1, 0, true, false, 0},
        {"straight down: 71 goes", 71, false, false, false, true, 1, 0, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CVehicleEntity* v = CarAt(-c.distance, 0);
        v->driveState.driveMission = c.mission;
        v->cullDistance = c.cullDistance;
        // The sphere test radius steers visibility: a huge one puts the car in view wherever the
        // camera looks, a tiny one leaves it out.
        CGameCamera::SetSphereTestRadius(c.inView ? 1.0e5f : 0.001f);
        CGameCamera::cameraMatrix.forward = c.straightDown ? CVec3(0.0f, 0.1f, -0.99f) : CVec3(-1.0f, 0.0f, 0.0f);
        // Clears the garage of an earlier case, which could otherwise still shelter a car at the
        // same spot.
        CGarageManager::Init();
        if (c.keepingGarage) {
            const float d = c.distance;
            // The box reaches 5 to each side of the car at x = -d, y = 0. For d = 46 it spans x
            // from -51 to -41.
            CGarageManager::AddGarage(16, "keep", 0, -d - 5.0f, -5.0f, -5.0f, -d + 5.0f, -5.0f, -d - 5.0f, 5.0f, 5.0f);
        }
        if (c.remembered)
            CTrafficControl::RememberVehicle(v);
        CTrafficControl::ProcessVehicles();
        // ASSERT rather than EXPECT: if the car were gone unexpectedly, the block below would read
        // and delete a freed vehicle.
        ASSERT_EQ(Alive(v), c.alive);
        if (c.alive) {
            EXPECT_EQ(v->HasVehicleFlag(VehicleFlag::fadeOutForRemoval), c.fading);
            // A remembered vehicle leaves the pass with 10 here, the others with 0.
            EXPECT_EQ(v->m_counterByte, c.counterByte);
            CTrafficControl::ForgetVehicle(v);
            CWorldGrid::RemoveEntity(v);
            delete v;
        }
        // Holds on both ways out, whether the pass removed the car or the block above deleted it.
        EXPECT_EQ(CTrafficControl::randomVehicleCount, 0);
    }

    // While the view looks to a side the short radius is off: 46 away out of view stays, and goes once it looks
    // ahead again.
    CVehicleEntity* aside = CarAt(-46, 0);
    CGameCamera::SetSphereTestRadius(0.001f);
    CGameCamera::cameraMatrix.forward = CVec3(-1.0f, 0.0f, 0.0f);
    CGameCamera::ActiveView().lookingLeft = true;
    CTrafficControl::ProcessVehicles();
    EXPECT_TRUE(Alive(aside));
    CGameCamera::ActiveView().lookingLeft = false;
    CTrafficControl::ProcessVehicles();
    EXPECT_FALSE(Alive(aside));

    // A faded vehicle (no drawable counts as alpha 0) goes on the next pass; a placed one never by distance.
    CVehicleEntity* faded = CarAt(-10, 0);
    faded->SetVehicleFlag(VehicleFlag::fadeOutForRemoval, true);
    CVehicleEntity* placed = CarAt(-300, 0, 2);
    placed->SetVehicleFlag(VehicleFlag::placedVehicle, true);
    CGameCamera::SetSphereTestRadius(0.001f);
    CGameCamera::cameraMatrix.forward = CVec3(-1.0f, 0.0f, 0.0f);
    CTrafficControl::ProcessVehicles();
    EXPECT_FALSE(Alive(faded));
    EXPECT_TRUE(Alive(placed));
    EXPECT_EQ(CTrafficControl::missionVehicleCount, 1);
}

TEST_F(TrafficRemovalTest, TippedStuckAndWreckedVehicles)
{
    // The limits are pinned from both sides. Still cars out of view go after more than 5000 ms, at
    // a distance limit between 21 and 23; wrecks go after more than 60000 ms, at a limit between 6
    // and 6.6. A car on its side goes even in view at 10, but one under physics or fully upside
    // down stays.
    struct Case {
        const char* what;
        float upZ;
        uint8_t status;
        bool inView;
        uint32_t stillFor, wreckedFor;
        float distance;
        bool alive;
    } cases[] = {
        {"on its side, in view", 0.5f, VEHICLE_STATUS_TRAFFIC, true, 0, 0, 10, false},
        {"upside down, in view", -1.0f, VEHICLE_STATUS_TRAFFIC, true, 0, 0, 10, true},
        {"on its side under physics", 0.5f, VEHICLE_STATUS_PHYSICS, true, 0, 0, 10, true},
        {"still 5001 ms, 23 away, out of view", 1, VEHICLE_STATUS_TRAFFIC, false, 5001, 0, 23, false},
        {"still 5001 ms, 21 away", 1, VEHICLE_STATUS_TRAFFIC, false, 5001, 0, 21, true},
        {"still 5000 ms", 1, VEHICLE_STATUS_TRAFFIC, false, 5000, 0, 23, true},
        {"still but in view", 1, VEHICLE_STATUS_TRAFFIC, true, 5001, 0, 23, true},
        {"wrecked 60001 ms, 6.5 away", 1, VEHICLE_STATUS_WRECKED, false, 0, 60001, 6.6f, false},
        {"wrecked 60001 ms, 6 away", 1, VEHICLE_STATUS_WRECKED, false, 0, 60001, 6, true},
        {"wrecked 60000 ms", 1, VEHICLE_STATUS_WRECKED, false, 0, 60000, 6.6f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CVehicleEntity* v = CarAt(-c.distance, 0);
        v->SetStatus(c.status);
        CPlacementMatrix& m = *v->m_matrix;
        // Keeps up at unit length: for upZ = 0.5 the y part is sqrt(0.75), about 0.866. The max
        // stops a rounding error from putting a negative number under the root.
        m.up = CVec3(0.0f, std::sqrt(std::max(0.0f, 1.0f - c.upZ * c.upZ)), c.upZ);
        v->driveState.lastMovingTime = CFrameClock::gameTimeMs - c.stillFor;
        // A wreckedFor of 0 stands for a car that is not wrecked, so its wreck time stays 0.
        v->wreckTime = c.wreckedFor ? CFrameClock::gameTimeMs - c.wreckedFor : 0;
        // The wreck rule measures in 3-D from the focus at the origin.
        v->SetPosition(CVec3(-c.distance, 0, 0));
        CGameCamera::SetSphereTestRadius(c.inView ? 1.0e5f : 0.001f);
        CTrafficControl::ConsiderRemoval(v);
        ASSERT_EQ(Alive(v), c.alive);
        if (c.alive) {
            CWorldGrid::RemoveEntity(v);
            delete v;
        }
    }
}

TEST_F(TrafficRemovalTest, ARoadBlockGetsItsCrewOnceWhenTheFocusComesNear)
{
    CVehicleEntity* v = CarAt(-80, 0, 2);
    // The placed flag keeps the distance rule from removing the car at this range. At 80 the crew
    // stays pending and at 75.4 it is settled, so the limit lies between the two.
    v->SetVehicleFlag(VehicleFlag::placedVehicle, true);
    v->SetVehicleFlag(VehicleFlag::roadBlockCrewPending, true);
    CTrafficControl::ProcessVehicles();
    EXPECT_TRUE(v->HasVehicleFlag(VehicleFlag::roadBlockCrewPending));
    v->SetPosition(CVec3(-75.4f, 0, 0));
    CTrafficControl::ProcessVehicles();
    EXPECT_FALSE(v->HasVehicleFlag(VehicleFlag::roadBlockCrewPending));
}

TEST_F(TrafficRemovalTest, CountersFollowTheCreationSource)
{
    CVehicleEntity* mission = CarAt(0, 0, 2);
    // The count is set by hand to a value this car had no part in. The car carries the police flag
    // but has creation source 2, so its deletion must leave the 3 alone.
    CTrafficControl::randomCopCount = 3;
    mission->SetVehicleFlag(VehicleFlag::countedAsPolice, true);
    CWorldGrid::RemoveEntity(mission);
    delete mission;
    EXPECT_EQ(CTrafficControl::randomCopCount, 3) << "removing a mission vehicle leaves the police count";
    EXPECT_EQ(CTrafficControl::missionVehicleCount, 0);
}

TEST_F(TrafficRemovalTest, RememberedVehiclesExpireBelow950Only)
{
    CVehicleEntity* a = CarAt(0, 0);
    CVehicleEntity* b = CarAt(5, 0);
    CVehicleEntity* c = CarAt(10, 0);
    // There are two slots. With a remembered at time t and b at t + 10, c at t + 20 replaces a.
    // Renewing b then gives b and c the same time.
    CTrafficControl::RememberVehicle(a);
    CFrameClock::gameTimeMs += 10;
    CTrafficControl::RememberVehicle(b);
    CFrameClock::gameTimeMs += 10;
    CTrafficControl::RememberVehicle(c);   // takes the older slot, a's
    EXPECT_FALSE(CTrafficControl::IsRememberedVehicle(a));
    EXPECT_TRUE(CTrafficControl::IsRememberedVehicle(c));
    CTrafficControl::RememberVehicle(b);   // renews b

    // A player at the given height, 180 001 ms after c was remembered.
    CPedEntity* player = new CPedEntity(0);
    CPlayerRecord::ms_players[0].ped = player;
    // The first case is kept by its height and the second by its frame. In the third both fit: 83
    // is 19 plus one round of 64. It has to come last, since the entry is gone afterwards.
    struct Case {
        float height;
        uint32_t frame;
        bool kept;
    } cases[] = {{950.0f, 19, true}, {949.0f, 18, true}, {949.0f, 19 + 64, false}};
    const uint32_t remembered = CFrameClock::gameTimeMs;
    for (const Case& k : cases) {
        player->SetPosition(CVec3(0, 0, k.height));
        CFrameClock::frameCounter = k.frame;
        CFrameClock::gameTimeMs = remembered + 180001;
        CTrafficControl::ExpireRememberedVehicles();
        EXPECT_EQ(CTrafficControl::IsRememberedVehicle(c), k.kept) << k.height << " " << k.frame;
    }
    CFrameClock::gameTimeMs = remembered + 180000;
    // Height and frame are still those of the expiring case, so only the fresh time can keep this
    // entry.
    CTrafficControl::RememberVehicle(c);
    CTrafficControl::ExpireRememberedVehicles();
    EXPECT_TRUE(CTrafficControl::IsRememberedVehicle(c)) << "remembered again just now";

    // Deleting a vehicle forgets it, so its slot is never taken for a new one.
    CWorldGrid::RemoveEntity(c);
    delete c;
    EXPECT_EQ(CTrafficControl::rememberedVehicles[0], nullptr);
    // The entry of b ran out together with that of c in the third case, as both had the same time,
    // so both slots end empty.
    EXPECT_EQ(CTrafficControl::rememberedVehicles[1], nullptr);
    // The player record is static and must let go of the ped before it is deleted, or it would
    // keep a dangling pointer.
    CPlayerRecord::ms_players[0].ped = nullptr;
    delete player;
}

TEST_F(TrafficRemovalTest, TheReclaimerFreesTheNearestSlotEveryEighthFrameWhenFewerThanEightAreFree)
{
    // 103 cars in use trigger the reclaimer and 102 do not, which fits 7 and 8 free slots in a
    // pool of 110. Frames 3 and 11 both leave 3 when divided by 8, while frame 4 does not and
    // frees nothing.
    struct Case {
        int32_t used;
        uint32_t frame;
        int32_t after;
    } cases[] = {{103, 3, 102}, {102, 3, 102}, {103, 4, 103}, {110, 11, 109}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.used);
        std::vector<CVehicleEntity*> all;
        // The distance grows with the index, from 20 upwards, so all[1] is the nearest car once
        // all[0] is barred.
        for (int32_t i = 0; i < c.used; ++i)
            all.push_back(CarAt(20.0f + i, 0, 3));
        all[0]->SetVehicleFlag(VehicleFlag::placedVehicle, true);   // the nearest can not go
        CFrameClock::frameCounter = c.frame;
        CTrafficControl::ReclaimVehicleSlot();
        EXPECT_EQ(LiveVehicles(), c.after);
        if (c.after < c.used) {
            EXPECT_TRUE(Alive(all[0]));
            EXPECT_FALSE(Alive(all[1])) << "the nearest one that may go";
        }
        // The pool is walked instead of the vector, since the reclaimer may have freed a car the
        // vector still points to.
        for (int32_t i = 0; i < CEntityPools::ms_vehiclePool->m_count; ++i)
            if (CEntityPools::ms_vehiclePool->IsInUse(i)) {
                auto* v = static_cast<CVehicleEntity*>(CEntityPools::ms_vehiclePool->Slot(i));
                CWorldGrid::RemoveEntity(v);
                delete v;
            }
    }
}

} // namespace
