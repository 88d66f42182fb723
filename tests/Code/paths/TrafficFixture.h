/*
 * Gives traffic tests a small world of their own by swapping global game state for known values in
 * SetUp and undoing that in TearDown. Members such as wanted, m_zone and m_ordinary are handed to
 * globals as raw pointers, so TearDown must take them out before the fixture is destroyed. A test
 * lays roads with Road or Street, adds ground where collision is needed, and then places vehicles
 * with MovingVehicle or lets GenerateRandomVehicle make them. Road only fills in w; the network
 * sees nothing until Load.
 */
#pragma once
// Road networks over flat ground with vehicle models, the player's focus at the origin (or wherever the camera is
// put) and every traffic setting at a known value.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/GangWarManager.h"
#include "Code/gameplay/GarageManager.h"
#include "Code/gameplay/RestrictedAreas.h"
#include "Code/gameplay/WantedState.h"
#include "Code/paths/DriveMissions.h"
#include "Code/paths/TrafficControl.h"
#include "Code/peds/PedSpawner.h"
#include "Code/scene/CutscenePlayer.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/Core/ZoneMap.h"
#include "Code/streaming/PopulationCycle.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/ParkedCarSpawners.h"
#include "RoadFixture.h"
#include "tests/Code/Core/WorldTestEntities.h"

class TrafficFixture : public RoadFixture, public WorldFixtureBase {
protected:
    static constexpr int32_t kCar = 400, kBus = 431, kBicycle = 510, kPoliceCar = 596, kPolicePed = 280;

    // A physics-driven vehicle at a point, facing along (fx, fy) and moving along it at `speed` units per frame.
    static CCarEntity* MovingVehicle(int32_t model, uint8_t source, int32_t kind, float x, float y, float fx, float fy,
                                     float speed)
    {
        // The caller need not delete the vehicle, as TearDown deletes what is left in the pool.
        // (fx, fy) must have length 1, because it goes into the matrix and the speed unscaled;
        // facing (0, 1) gives a right side of (1, 0).
        CCarEntity* v = new CCarEntity(model, source, true);
        v->vehicleKind = kind;
        if (kind == 11)
            v->physicsClass = 11;
        v->SetStatus(VEHICLE_STATUS_PHYSICS);
        // Must come before the axes are written, which go straight through m_matrix.
        v->EnsureMatrix();
        v->m_matrix->forward = CVec3(fx, fy, 0.0f);
        v->m_matrix->right = CVec3(fy, -fx, 0.0f);
        v->m_matrix->up = CVec3(0, 0, 1);
        v->SetPosition(CVec3(x, y, 0.0f));
        v->moveSpeed = CVec3(fx, fy, 0.0f) * speed;
        return v;
    }

    void SetUp() override
    {
        RoadFixture::SetUp();
        SetUpWorld();
        ResetPlayerRecords();
        savedWanted = CPlayerRecord::ms_players[0].playerData.wanted;   // a player made earlier owns it
        CPlayerRecord::ms_players[0].playerData.wanted = &wanted;
        CGameCamera::SetSphereTestRadius(0.001f);
        m_savedCameraPosition = CGameCamera::cameraMatrix.position;
        CGameCamera::cameraMatrix.forward = CVec3(-1.0f, 0.0f, 0.0f);   // looking down the street
        CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 0.0f);
        CGameCamera::lodScale = 1.0f;
        CGameCamera::ActiveView().lookingBehind = CGameCamera::ActiveView().lookingLeft =
            CGameCamera::ActiveView().lookingRight = false;
        CGameCamera::ActiveView().lookSide = 3;
        CTrafficControl::focusFollowsCamera = 0;
        m_savedMax = CTrafficControl::maxRandomVehicles;
        CTrafficControl::maxRandomVehicles = 12;
        CTrafficControl::Init();
        // Set after Init so that these values stand whatever Init leaves in them.
        CTrafficControl::burstCountdown = 0;
        CTrafficControl::seedExpiry = 0;
        CTrafficControl::lastCopCarTime = 0;
        CTrafficControl::forcedTrafficModel = -1;
        CPedSpawner::denseTraffic = 0;
        // Saved before PublishPopulation points the global at m_ordinary; any later and the
        // fixture would restore its own list.
        m_savedOrdinary = CPedSpawner::ordinaryCars;
        m_ordinary.Clear();
        m_ordinary.ids[0] = kCar;
        PublishPopulation(12);
        // Well above zero, so the timers set to 0 above lie in the past and a test can subtract
        // from the clock without wrapping.
        CFrameClock::gameTimeMs = 100000;
        CFrameClock::frameCounter = 0;
        CFrameClock::timeStep = 1.0f;
        currentArea = 0;
        GameRandomSeed(1);

        AddModel(kCar, 0, 4.6f);
        AddModel(kBus, 0, 12.0f);
        AddModel(kBicycle, 10, 2.0f);
        AddModel(kPoliceCar, 0, 4.8f);
        SetLoaded(kPolicePed, true);
    }
    void TearDown() override
    {
        CGameCamera::lodScale = 1.0f;
        // Vehicles go first, while the model definitions they use are still registered. Each
        // leaves the world grid before its delete, so the grid keeps no pointer to freed memory.
        // m_count is the number of slots, hence the check for use.
        for (int32_t i = 0; i < CEntityPools::ms_vehiclePool->m_count; ++i)
            if (CEntityPools::ms_vehiclePool->IsInUse(i)) {
                auto* v = static_cast<CVehicleEntity*>(CEntityPools::ms_vehiclePool->Slot(i));
                CWorldGrid::RemoveEntity(v);
                delete v;
            }
        for (auto& m : m_models) {
            // The table holds a raw pointer to a definition that m_models owns, so the entry is
            // emptied before clear() frees it. The grounds below follow the same order.
            CModelDefStore::ms_models[m.id] = nullptr;
            SetLoaded(m.id, false);
        }
        m_models.clear();
        SetLoaded(kPolicePed, false);
        for (Ground& g : m_grounds) {
            CWorldGrid::RemoveEntity(g.building);
            delete g.building;
            CModelDefStore::ms_models[g.modelIndex] = nullptr;
        }
        m_grounds.clear();
        CPlayerRecord::ms_players[0].playerData.wanted = savedWanted;
        m_zone = CZoneInfo{};
        for (auto& value : CPopulationCycle::values)
            value[0][0][kZoneType] = 0;
        CPedSpawner::zoneRecord = nullptr;
        CPedSpawner::zoneType = -1;
        for (float& t : CPedSpawner::carTargets)
            t = 0.0f;
        // Publishes the zeroed targets, so the next test does not inherit this one's traffic
        // weights.
        CPedSpawner::PublishTrafficValues();
        CPedSpawner::ordinaryCars = m_savedOrdinary;
        CTrafficControl::maxRandomVehicles = m_savedMax;
        CTrafficControl::Init();
        CGameCamera::SetSphereTestRadius(0.0f);
        CGameCamera::cameraMatrix.forward = CVec3(0.0f, 1.0f, 0.0f);
        CGameCamera::cameraMatrix.position = m_savedCameraPosition;
        // SetUp does not touch these four; they are reset here for tests that change them.
        CGarageManager::Init();
        CCutscenePlayer::cutsceneRunning = 0;
        CCheatCodes::flags[CRestrictedAreas::kRiotCheat] = 0;
        CParkedCarSpawners::spawnAllFrames = 0;
        TearDownWorld();
        RoadFixture::TearDown();
    }

    // The population's zone and cycle row publish the traffic weights: a zone of type 8 (no police share) with no
    // gangs or dealers puts the row's whole car maximum on ordinary traffic. The ordinary list stays the fixture's.
    void PublishPopulation(uint8_t maxCars)
    {
        CPedSpawner::zoneRecord = &m_zone;
        CPedSpawner::zoneType = kZoneType;
        CPedSpawner::timeSlot = 0;
        CPedSpawner::weekend = 0;
        m_zone.flagBytes[0] = kZoneType;
        // The two middle indices are 0 to match the timeSlot and weekend set above; another slot
        // or day would have UpdateTargets read a different row.
        CPopulationCycle::values[1][0][0][kZoneType] = maxCars;
        CPopulationCycle::values[5][0][0][kZoneType] = 100;
        CPedSpawner::UpdateTargets();
        // Comes last so that the fixture's list stands whatever UpdateTargets selects.
        CPedSpawner::ordinaryCars = &m_ordinary;
    }

    static void SetLoaded(int32_t id, bool loaded)
    {
        // Only the state in the record changes; nothing is streamed in. Code that needs the model
        // itself also needs an entry in ms_models, which AddModel makes.
        CResourceRecord& r = const_cast<CResourceRecord&>(CResourceStreamer::GetRecord(id));
        r.state = loaded ? RESSTATE_LOADED : RESSTATE_NOT_LOADED;
    }

    // A loaded vehicle model of a vehicle type whose collision box is `length` long.
    void AddModel(int32_t id, int32_t type, float length)
    {
        // The vector may move its elements as it grows, but the shape and definition stay where
        // they are on the heap, so the raw pointers handed out below remain valid.
        Model& m = m_models.emplace_back();
        m.id = id;
        m.shape = std::make_unique<CCollisionShape>();
        // The length runs along y, the forward axis: 4.6 gives a box from y = -2.3 to 2.3.
        m.shape->box.Set(CVec3(-1.0f, -length / 2, -0.5f), CVec3(1.0f, length / 2, 1.0f));
        m.shape->sphere.Set(CVec3(0, 0, 0), 1.5f);
        m.def = std::make_unique<CVehicleModelDef>();
        m.def->vehicleType = type;
        m.def->frequency = 10;
        m.def->SetCollision(m.shape.get(), false);
        CModelDefStore::ms_models[id] = m.def.get();
        SetLoaded(id, true);
    }

    // Flat ground: a building whose box top is at `top` over a square.
    void AddGround(float cx, float cy, float top, float half)
    {
        Ground& g = m_grounds.emplace_back();
        // The size already counts the new element, so the first ground gets kModel + 1 and later
        // ones follow without a clash.
        g.modelIndex = kModel + static_cast<int32_t>(m_grounds.size());
        g.shape = std::make_unique<CCollisionShape>();
        g.shape->AllocateData(0, 1, 0, 0, 0, false);
        g.shape->data->boxes[0].Set(CVec3(-half, -half, -1), CVec3(half, half, 0), 0, 0, 0);
        g.shape->flags |= COLSHAPE_NOT_EMPTY;
        // The box top is at local height 0, so placing the building at `top` puts the surface
        // there. The sphere must enclose the box: with half = 10 the lower corners are about 14.2
        // away and the radius is 15. This holds for a half of 2 or more.
        g.shape->box.Set(CVec3(-half, -half, -1), CVec3(half, half, 0));
        g.shape->sphere.Set(CVec3(0, 0, 0), half * 1.5f);
        g.model = std::make_unique<CAtomicModelDef>();
        g.model->SetCollision(g.shape.get(), false);
        CModelDefStore::ms_models[g.modelIndex] = g.model.get();
        g.building = new TestBuilding;
        g.building->SetModelIndexOnly(g.modelIndex);
        // Model and position are set before AddEntity, so that the grid files the building where
        // it really stands.
        g.building->SetPosition(CVec3(cx, cy, top));
        CWorldGrid::AddEntity(g.building);
    }

    // A two-way road between two nodes with a navigation link from a to b.
    void Road(int32_t a, int32_t b, uint8_t lanesToA = 1, uint8_t lanesFromA = 1, uint8_t cost = 10)
    {
        w.Connect(a, b, cost, 0, w.AddNavLink(a, b, lanesToA, lanesFromA));
    }

    // A street along -x from the origin: nodes at x = 0, -30, -70 (-38 is crossed by the near radius) and, unless
    // `deadEnd`, -110; `rise` lifts the node at -30 above the one at -70.
    std::vector<int32_t> Street(bool deadEnd = false, float rise = 0.0f, uint8_t lanes = 1)
    {
        std::vector<int32_t> n;
        n.push_back(w.AddCarNode(0, 0, 0));
        n.push_back(w.AddCarNode(-30, 0, rise));
        n.push_back(w.AddCarNode(-70, 0, 0));
        Road(n[0], n[1]);
        // Made from the far node to the near one, unlike the first link, so a car driving down the
        // street meets links in both directions. `lanes` applies to this middle link only.
        Road(n[2], n[1], lanes, lanes);
        if (!deadEnd) {
            n.push_back(w.AddCarNode(-110, 0, 0));
            Road(n[3], n[2]);
        }
        Load();
        return n;
    }

    int32_t LiveVehicles() const { return CEntityPools::ms_vehiclePool->CountInUse(); }

    // Vehicles made by one attempt under each seed 1..seeds; each is deleted again after it was counted.
    int32_t MadeOver(int32_t seeds, std::vector<CVehicleEntity*>* keep = nullptr)
    {
        int32_t made = 0;
        for (int32_t s = 1; s <= seeds; ++s) {
            // Seeding before each attempt ties its outcome to the seed, so a failing count can be
            // repeated.
            GameRandomSeed(static_cast<uint32_t>(s));
            const int32_t before = LiveVehicles();
            CTrafficControl::GenerateRandomVehicle();
            made += LiveVehicles() - before;
            // Without `keep` each attempt starts on a road cleared of traffic. With it the
            // vehicles pile up, so earlier ones can affect later attempts, and the list also
            // receives vehicles the test had placed before.
            if (!keep)
                DeleteTraffic();
        }
        if (keep)
            CollectTraffic(keep);
        return made;
    }
    static void CollectTraffic(std::vector<CVehicleEntity*>* out)
    {
        for (int32_t i = 0; i < CEntityPools::ms_vehiclePool->m_count; ++i)
            if (CEntityPools::ms_vehiclePool->IsInUse(i))
                out->push_back(static_cast<CVehicleEntity*>(CEntityPools::ms_vehiclePool->Slot(i)));
    }
    static void DeleteTraffic()
    {
        for (int32_t i = 0; i < CEntityPools::ms_vehiclePool->m_count; ++i)
            if (CEntityPools::ms_vehiclePool->IsInUse(i)) {
                auto* v = static_cast<CVehicleEntity*>(CEntityPools::ms_vehiclePool->Slot(i));
                // Vehicles from other sources survive, but one a test made itself with source 1 is
                // deleted too.
                if (v->creationSource == 1) {
                    // The traffic seats a driver (and maybe passengers): they go with the car.
                    std::vector<CPedEntity*> occupants;
                    // The occupants are noted and unhooked first, so the car is deleted without
                    // references to them, and each is destroyed afterwards when no car holds it.
                    if (v->driver)
                        occupants.push_back(v->driver);
                    for (CPedEntity*& p : v->passengers)
                        if (p)
                            occupants.push_back(std::exchange(p, nullptr));
                    v->driver = nullptr;
                    CWorldGrid::RemoveEntity(v);
                    delete v;
                    for (CPedEntity* p : occupants)
                        CPedSpawner::DestroyPed(p);
                }
            }
    }

    // Members are destroyed in reverse order, so the definition goes before the shape it points
    // to; keep `shape` declared first. Ground relies on the same order.
    struct Model {
        int32_t id = 0;
        std::unique_ptr<CCollisionShape> shape;
        std::unique_ptr<CVehicleModelDef> def;
    };
    struct Ground {
        int32_t modelIndex = 0;
        std::unique_ptr<CCollisionShape> shape;
        std::unique_ptr<CAtomicModelDef> model;
        // Owned, though a plain pointer: TearDown removes it from the grid and deletes it.
        TestBuilding* building = nullptr;
    };
    std::vector<Model> m_models;
    std::vector<Ground> m_grounds;
    CWantedState wanted;
    CWantedState* savedWanted = nullptr;
    static constexpr int32_t kZoneType = 8;
    CZoneInfo m_zone{};
    CModelIdList m_ordinary{};
    CModelIdList* m_savedOrdinary = nullptr;
    int32_t m_savedMax = 0;
    CVec3 m_savedCameraPosition{0.0f, 0.0f, 0.0f};
};
