#pragma once
// Pools, matrices and references for vehicles and the peds that sit in them, with the clock, the generator, the
// player records, the traffic counters and the camera's position at known values. The camera's position and the
// frame counter are put back when the test ends.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/camera/GameCamera.h"
#include "Code/input/ControlPad.h"
#include "Code/paths/TrafficControl.h"
#include "Code/peds/PedEntity.h"
#include "Code/vehicles/Buoyancy.h"
#include "Code/vehicles/VehicleEntity.h"
#include "testkit/FxTestEffects.h"

// Still water everywhere at the level, its surface facing straight up: for the buoyancy's water hooks.
template <int Level>
struct StillWater {
    static bool Height(float, float, float, bool, float* h)
    {
        *h = static_cast<float>(Level);
        return true;
    }
    static bool HeightAndNormal(float x, float y, float z, bool deep, float* h, CVec3* n)
    {
        *n = CVec3(0.0f, 0.0f, 1.0f);
        return Height(x, y, z, deep, h);
    }
    static CBuoyancyWater Hooks() { return {Height, HeightAndNormal}; }
};

class VehicleTestWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        CTrackedRefStore::Init();
        for (CPlayerRecord& r : CPlayerRecord::ms_players)
            r.Clear();
        CPlayerRecord::currentPlayer = 0;
        CControlPad::ResetAll();
        ResetCounters();
        CFrameClock::gameTimeMs = 50000;
        CFrameClock::timeStep = 1.0f;
        m_savedFrameCounter = CFrameClock::frameCounter;
        CFrameClock::frameCounter = 0;
        m_savedCameraPosition = CGameCamera::cameraMatrix.position;
        CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 0.0f);
        GameRandomSeed(7);
        CVehicleEntity::ms_drawHooks = CVehicleDrawHooks::Defaults();
    }
    void TearDown() override
    {
        for (CPlayerRecord& r : CPlayerRecord::ms_players)
            r.Clear();
        CVehicleEntity::ms_drawHooks = CVehicleDrawHooks::Defaults();
        CMatrixLinkPool::Shutdown();
        CEntityPools::Destroy();
        ResetCounters();
        CGameCamera::cameraMatrix.position = m_savedCameraPosition;
        CFrameClock::frameCounter = m_savedFrameCounter;
    }

    // The effects core with the named systems loaded (and the pre-created effects made when asked), until the
    // fixture goes: the entities the tear-down deletes let go of their effects first.
    void LoadEffects(std::vector<std::string> names, bool preCreated = false)
    {
        if (preCreated)
            for (const std::string& name : testkit::FxTestEffects::PreCreatedNames())
                names.push_back(name);
        fxScope = std::make_unique<testkit::FxTestEffects>(names);
        ASSERT_TRUE(fxScope->Ok());
        if (preCreated)
            testkit::FxTestEffects::MakePreCreated();
    }
    void LoadSystems(const std::vector<testkit::FxSystemDef>& systems)
    {
        fxScope = std::make_unique<testkit::FxTestEffects>(systems);
        ASSERT_TRUE(fxScope->Ok());
    }
    std::unique_ptr<testkit::FxTestEffects> fxScope;
    CVec3 m_savedCameraPosition{0.0f, 0.0f, 0.0f};
    uint32_t m_savedFrameCounter = 0;

    static void ResetCounters()
    {
        CTrafficControl::randomVehicleCount = CTrafficControl::randomCopCount = CTrafficControl::missionVehicleCount = 0;
        CTrafficControl::parkedVehicleCount = CTrafficControl::managedVehicleCount = 0;
        CTrafficControl::medicVehicleCount = CTrafficControl::firefighterVehicleCount = 0;
    }

    // A car of the model at a place, with a mass that keeps the dip impulses small.
    static CVehicleEntity* Car(int32_t model = 400, uint8_t source = 1)
    {
        CVehicleEntity* v = new CVehicleEntity(source);
        v->SetModelIndexOnly(model);
        v->m_mass = 1000.0f;
        v->m_turnMass = 2000.0f;
        return v;
    }
    static CPedEntity* Ped(int32_t type = 4)
    {
        CPedEntity* p = new CPedEntity(type);
        p->pedType = type;
        return p;
    }
    // The current player's ped.
    static CPedEntity* Player()
    {
        CPedEntity* p = Ped(0);
        CPlayerRecord::ms_players[0].ped = p;
        return p;
    }
};
