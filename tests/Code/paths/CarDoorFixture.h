/*
 * Swaps the static hooks of the door, anim record and placement code for fakes, registers a car
 * and a boat model, and hands out vehicles that use them. The fakes capture nothing and answer
 * from static flags, which a test sets before calling the code under test. SetUp saves the real
 * hooks and resets the flags, and TearDown puts the hooks back, so nothing leaks into the next
 * test. Vehicles can be made only after SetUp, when the models are in the store.
 */
#pragma once
// A car model with seat dummies, a handling record and the enter/exit anim records at known values; the door-room
// probes and the clip reader replaced by fakes that count their calls.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Code/ai/PedSquad.h"
#include "Code/paths/CarAnimGroupRecord.h"
#include "Code/paths/CarDoorAccess.h"
#include "Code/paths/CarPedPlacement.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/scene/SgFrame.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/HandlingData.h"
#include "testkit/SceneEngine.h"
#include "tests/Code/vehicles/VehicleTestWorld.h"
#include "testkit/TaskTestWorld.h"

// A vehicle whose door parts are chosen by the test.
class PartsVehicle : public CVehicleEntity {
public:
    PartsVehicle() : CVehicleEntity(1) {}
    // The range check comes first because shifting a 32-bit value by a negative amount or by 32
    // and more is undefined. A part outside 0 to 31 is reported as absent.
    bool HasPart(int32_t part) override { return part >= 0 && part < 32 && (parts >> part) & 1u; }
    uint32_t parts = 0xFFFFFFFFu;
};

// The public using-declarations and data members let lambdas in the test tables reach them through
// a fixture reference.
class CarDoorFixture : public VehicleTestWorld {
public:
    using VehicleTestWorld::Ped;
    using VehicleTestWorld::Player;

    static constexpr int32_t kCarModel = 400;
    static constexpr int32_t kBoatModel = 401;
    // Both seats lie on the +x side, the right of a car facing +y; points for left doors come from
    // negating x.
    static inline const CVec3 kFrontSeat{0.5f, 0.6f, 0.1f};
    static inline const CVec3 kRearSeat{0.5f, -0.6f, 0.1f};

    // The fake world: ground and ceiling heights relative to the probed point (none when NaN-free flags say so).
    static inline bool s_lineClear = true;
    static inline CWorldEntity* s_contact = nullptr;
    static inline bool s_hasCeiling = false;
    static inline float s_ceilingAbove = 0.0f;
    static inline bool s_hasGround = true;
    static inline int s_groundProbes = 0;
    static inline int s_clipReads = 0;
    static inline CVec3 s_clipTranslation{0.0f, 0.0f, 0.0f};

protected:
    void SetUp() override
    {
        // The base world has to stand before anything is hooked into it, and TearDown ends with
        // the base for the same reason.
        VehicleTestWorld::SetUp();
        CCarAnimGroupRecord::ClearAll();
        m_savedReader = CCarAnimGroupRecord::ms_readRootTranslation;
        CCarAnimGroupRecord::ms_readRootTranslation = [](int32_t, int32_t, CVec3* out) {
            ++s_clipReads;
            *out = s_clipTranslation;
            // A zero translation is reported as a failed read, so the reader fails by default
            // until a test sets s_clipTranslation.
            return !(s_clipTranslation == CVec3(0.0f, 0.0f, 0.0f));
        };
        m_savedProbes = CCarDoorAccess::ms_probes;
        CCarDoorAccess::ms_probes.lineClear = [](const CVec3&, const CVec3&) { return s_lineClear; };
        CCarDoorAccess::ms_probes.sphereContact = [](const CVec3&, float, bool, const CWorldEntity*) {
            return s_contact;
        };
        CCarDoorAccess::ms_probes.probeUp = [](const CVec3& p, float, float* z) {
            *z = p.z + s_ceilingAbove;
            return s_hasCeiling;
        };
        CCarDoorAccess::ms_probes.probeDown = [](const CVec3& p, float, float* z) {
            // Counts the call even when no ground is reported, so a test can tell "not asked" from
            // "asked and refused".
            ++s_groundProbes;
            *z = p.z - 1.0f;
            return s_hasGround;
        };
        m_savedSnap = CCarPedPlacement::ms_snapToGround;
        CCarPedPlacement::ms_snapToGround = [](CVec3&) { return false; };
        // Static flags outlive each fixture object, so every one is reset here and a test may
        // leave them changed.
        s_lineClear = true;
        s_contact = nullptr;
        s_hasCeiling = false;
        s_ceilingAbove = 0.0f;
        s_hasGround = true;
        s_groundProbes = 0;
        s_clipReads = 0;
        s_clipTranslation = CVec3(0.0f, 0.0f, 0.0f);

        std::memset(&m_handling, 0, sizeof(m_handling));
        m_handling.value28 = 0.5f;   // the seat side offset
        // A copy, so later edits to m_handling reach the cars but not the boats.
        m_boatHandling = m_handling;
        AddModel(kCarModel, 0, m_carModel, m_carStructure);
        AddModel(kBoatModel, 5, m_boatModel, m_boatStructure);
        // Has to follow AddModel, which resets the structure and would wipe this point.
        m_boatStructure.dummies[0] = kFrontSeat;
    }
    void TearDown() override
    {
        // The frames go before the scene scope, since destroying them needs the scene library
        // still running.
        for (SgFrame* f : m_doorFrames)
            SgFrameDestroy(f);
        m_doorFrames.clear();
        m_scene.reset();
        // The store holds raw pointers to models this fixture owns, so they are cleared before the
        // owners die.
        CModelDefStore::ms_models[kCarModel] = nullptr;
        CModelDefStore::ms_models[kBoatModel] = nullptr;
        testkit::ResetPedSquads();
        CCarAnimGroupRecord::ms_readRootTranslation = m_savedReader;
        CCarDoorAccess::ms_probes = m_savedProbes;
        CCarPedPlacement::ms_snapToGround = m_savedSnap;
        CCarAnimGroupRecord::ClearAll();
        VehicleTestWorld::TearDown();
    }

public:
    // Gives a car without a clump the part frames of its four side doors (ids 8 to 11), so that its door openings
    // move; the scene library comes up for them.
    void GiveDoorFrames(CCarEntity* car)
    {
        // Started only on first use, so tests without door frames don't pay for the scene library.
        if (!m_scene)
            m_scene = std::make_unique<testkit::SceneEngineScope>();
        for (int32_t id = 8; id <= 11; ++id) {
            car->partFrames[id] = SgFrameCreate();
            m_doorFrames.push_back(car->partFrames[id]);
        }
    }
    std::unique_ptr<testkit::SceneEngineScope> m_scene;
    std::vector<SgFrame*> m_doorFrames;

    // The store points at the definition and the definition at the structure, so both must outlive
    // their use; the fixture's members own them. Entries 4 and 5 hold the front and rear seats.
    void AddModel(int32_t id, int32_t type, std::unique_ptr<CVehicleModelDef>& def, CVehicleStructure& structure)
    {
        structure.Reset();
        structure.dummies[4] = kFrontSeat;
        structure.dummies[5] = kRearSeat;
        for (CVehicleUpgradePosition& u : structure.upgrades)
            u.parentNodeId = -1;
        def = std::make_unique<CVehicleModelDef>();
        def->vehicleType = type;
        def->doorCount = 4;
        def->structure = &structure;
        CModelDefStore::ms_models[id] = def.get();
    }

    // A car at the origin facing +y, of physics class 0 (9 for a two-wheeler).
    PartsVehicle* MakeVehicle(int32_t physicsClass = 0, int32_t kind = 0, int32_t model = kCarModel)
    {
        PartsVehicle* v = new PartsVehicle();
        v->SetModelIndexOnly(model);
        v->physicsClass = physicsClass;
        v->vehicleKind = kind;
        // Cars share one handling record, so a change to m_handling shows at once in each car
        // already made.
        v->handling = model == kBoatModel ? &m_boatHandling : &m_handling;
        v->EnsureMatrix();
        return v;
    }

    CCarHandling m_handling;
    CCarHandling m_boatHandling;
    std::unique_ptr<CVehicleModelDef> m_carModel, m_boatModel;
    CVehicleStructure m_carStructure{}, m_boatStructure{};
    CCarAnimGroupRecord::RootTranslationReader m_savedReader = nullptr;
    CCarDoorAccess::Probes m_savedProbes{};
    bool (*m_savedSnap)(CVec3&) = nullptr;
};
