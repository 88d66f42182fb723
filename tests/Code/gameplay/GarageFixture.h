/*
 * Builds and dismantles the state that the garage tests share, most of it in globals: clock,
 * garage table, camera links, model store, vehicle pool and the first player's record. SetUp
 * resets these, then registers the models and creates the ped; a test adds cars with Car, garages
 * with Square and passes time with Frames. TearDown undoes this and sweeps up vehicles a test left
 * behind. A derived fixture must run SetUp before its own setup and TearDown after its own
 * cleanup.
 */
#pragma once
// Garages over an empty world: loaded vehicle models whose collision is two spheres of radius 1, 1.5 ahead of and
// behind the centre (the vehicles face north), the
// player's ped (on foot or in a vehicle) with a wanted state, the clock at 100000 ms and the garage table emptied.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/audio/AudioSystem.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/GarageManager.h"
#include "Code/gameplay/WantedState.h"
#include "Code/input/ControlPad.h"
#include "Code/paths/TrafficControl.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/vehicles/CarEntity.h"
#include "tests/Code/Core/WorldTestEntities.h"

class GarageFixture : public ::testing::Test, public WorldFixtureBase {
protected:
    static constexpr int32_t kGarCar = 400, kGarBike = 510, kGarPolice = 596, kGarUnloaded = 411, kGarLong = 420;

    void SetUp() override
    {
        SetUpWorld();
        ResetPlayerRecords();
        CFrameClock::gameTimeMs = 100000;
        CFrameClock::timeStep = 1.0f;
        CFrameClock::frameCounter = 1;
        CGarageManager::Init();
        CGarageManager::freeResprays = 0;
        CGameCamera::garageLink[0] = CGameCamera::garageLink[1] = nullptr;
        CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 0.0f);
        AddModel(kGarCar, 0);
        AddModel(kGarBike, 10);
        AddModel(kGarPolice, 0);
        AddModel(kGarUnloaded, 0);
        AddModel(kGarLong, 0, 3.0f);
        // Has to follow AddModel, which marks each model it registers as loaded.
        SetLoaded(kGarUnloaded, false);
        ped = new CPedEntity(0);
        ped->EnsureMatrix();
        ped->SetPosition(CVec3(100.0f, 100.0f, 0.0f));
        CPlayerRecord::ms_players[0].ped = ped;
        CPlayerRecord::ms_players[0].playerData.wanted = &wanted;
        CPlayerRecord::ms_players[0].money = 1000;
        CControlPad::ForPlayer(0)->disableFlags = 0;
    }

    void TearDown() override
    {
        // The ped lets go of its vehicle before the sweep below deletes it. A test can therefore
        // end with the player still seated.
        LeaveVehicle();
        for (int32_t i = 0; i < CEntityPools::ms_vehiclePool->m_count; ++i)
            if (CEntityPools::ms_vehiclePool->IsInUse(i)) {
                // A car that a test has already deleted has freed its slot, so it is not deleted
                // twice. The grid must drop its pointer before the vehicle goes.
                auto* v = static_cast<CVehicleEntity*>(CEntityPools::ms_vehiclePool->Slot(i));
                CWorldGrid::RemoveEntity(v);
                delete v;
            }
        CPlayerRecord::ms_players[0].ped = nullptr;
        CPlayerRecord::ms_players[0].playerData.wanted = nullptr;
        CPlayerRecord::ms_players[0].money = 0;
        delete ped;
        CGarageManager::Shutdown();
        CGarageManager::Init();
        CGarageManager::freeResprays = 0;
        CGarageManager::messageKey[0] = 0;
        CGameCamera::garageLink[0] = CGameCamera::garageLink[1] = nullptr;
        CControlPad::ForPlayer(0)->disableFlags = 0;
        CTrafficControl::rememberedVehicles[0] = CTrafficControl::rememberedVehicles[1] = nullptr;
        // The store holds raw pointers to definitions owned by `models`, so the entries are nulled
        // before the vector is cleared.
        for (Model& m : models) {
            CModelDefStore::ms_models[m.id] = nullptr;
            SetLoaded(m.id, false);
        }
        models.clear();
        CFrameClock::frameCounter = 0;
        TearDownWorld();
    }

    static void SetLoaded(int32_t id, bool loaded)
    {
        CResourceRecord& r = const_cast<CResourceRecord&>(CResourceStreamer::GetRecord(id));
        r.state = loaded ? RESSTATE_LOADED : RESSTATE_NOT_LOADED;
    }

    // Its spheres lie `reach` ahead of and behind the centre.
    void AddModel(int32_t id, int32_t vehicleType, float reach = 1.5f)
    {
        // The reference is good until the next emplace_back, which may move the vector's elements.
        // The shape and definition stay put on the heap, so pointers already handed to the store
        // remain valid.
        Model& m = models.emplace_back();
        m.id = id;
        m.shape = std::make_unique<CCollisionShape>();
        m.shape->AllocateData(2, 0, 0, 0, 0, false);
        m.shape->data->spheres[0].Set(CVec3(0.0f, reach, 0.0f), 1.0f, 0, 0, 0);
        m.shape->data->spheres[1].Set(CVec3(0.0f, -reach, 0.0f), 1.0f, 0, 0, 0);
        m.shape->flags |= COLSHAPE_NOT_EMPTY;
        // The bounds enclose both spheres. With reach 1.5 the spheres end at y -2.5 and 2.5, which
        // is the box's length, and the bounding radius is 2.6; with reach 3 they end at 4 and the
        // radius is 4.1.
        m.shape->box.Set(CVec3(-1.0f, -reach - 1.0f, -1.0f), CVec3(1.0f, reach + 1.0f, 1.0f));
        m.shape->sphere.Set(CVec3(0.0f, 0.0f, 0.0f), reach + 1.1f);
        m.def = std::make_unique<CVehicleModelDef>();
        m.def->vehicleType = vehicleType;
        m.def->SetCollision(m.shape.get(), false);
        CModelDefStore::ms_models[id] = m.def.get();
        SetLoaded(id, true);
    }

    // A parked vehicle of a model at a point, facing north, in the world; its spheres clear the floor at z 0.
    CVehicleEntity* Car(float x, float y, int32_t model = kGarCar, float z = 1.2f)
    {
        auto* v = new CVehicleEntity;
        v->SetModelIndexOnly(model);
        v->EnsureMatrix();
        v->m_matrix->forward = CVec3(0.0f, 1.0f, 0.0f);
        v->m_matrix->right = CVec3(1.0f, 0.0f, 0.0f);
        v->m_matrix->up = CVec3(0.0f, 0.0f, 1.0f);
        v->SetPosition(CVec3(x, y, z));
        v->SetStatus(VEHICLE_STATUS_ABANDONED);
        if (model == kGarBike)
            v->vehicleKind = 10;
        // Model, matrix and position are set by now, so the vehicle enters the grid where it will
        // stand. Callers may leave it for TearDown to delete.
        CWorldGrid::AddEntity(v);
        return v;
    }

    // Does not move the ped; a test that needs the player at the car sets that position itself.
    void EnterVehicle(CVehicleEntity* v)
    {
        CVehicleEntity::Track(ped->vehicle, v);
        ped->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    }
    void LeaveVehicle()
    {
        CVehicleEntity::Track(ped->vehicle, static_cast<CVehicleEntity*>(nullptr));
        ped->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    }

    int32_t LiveVehicles() const { return CEntityPools::ms_vehiclePool->CountInUse(); }

    // A garage over the square [x, x + size] x [y, y + size], 4 high from z 0.
    static int32_t Square(int32_t type, float x, float y, float size = 10.0f, const char* name = "sq")
    {
        // The corners go in as the origin, the end of the x side and the end of the y side, then
        // the top. Square(19, 20, 0) gives (20, 0), (30, 0) and (20, 10). The result is the table
        // index, or -1 when the table is full.
        return CGarageManager::AddGarage(type, name, 0, x, y, 0.0f, x + size, y, x, y + size, 4.0f);
    }

    // Frames of the manager's update, the clock moving 20 ms each.
    static void Frames(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i) {
            // The update runs before the clocks advance, so the first one sees the frame number
            // and time the caller set. Three frames add 60 ms; timeStep is left alone.
            CGarageManager::Update();
            ++CFrameClock::frameCounter;
            CFrameClock::gameTimeMs += 20;
        }
    }

    struct Model {
        int32_t id;
        std::unique_ptr<CCollisionShape> shape;
        std::unique_ptr<CVehicleModelDef> def;
    };
    std::vector<Model> models;
    CPedEntity* ped = nullptr;
    CWantedState wanted;
};
