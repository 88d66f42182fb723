#pragma once
#include <cstddef>

#include "Code/Core/BuildingEntity.h"
#include "Code/Core/DummyEntity.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/Core/WorldEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgFrame.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/Task.h"
#include "Code/vehicles/VehicleEntity.h"

// The building and dummy classes, and a pool-backed entity class standing in for the ped class.
using TestBuilding = CBuildingEntity;
using TestDummy = CDummyEntity;

template <int Type>
class TestPhysical : public CPhysicalEntity {
public:
    TestPhysical() { SetType(Type); }
    static CEntityPool* Pool()
    {
        return Type == ENTITY_TYPE_PED ? CEntityPools::ms_pedPool
                                       : (Type == ENTITY_TYPE_VEHICLE ? CEntityPools::ms_vehiclePool
                                                                      : CEntityPools::ms_objectPool);
    }
    static void* operator new(size_t) noexcept { return Pool()->Allocate(); }
    static void operator delete(void* p) { Pool()->Release(p); }
};
// Peds are the ped class itself: the physics reads and writes ped fields.
class TestPed : public CPedEntity {
public:
    TestPed() : CPedEntity(4) {}
};
// The game core treats every vehicle and object as the vehicle and object classes, so the tests use them.
using TestVehicle = CVehicleEntity;
using TestObject = CObjectEntity;
static_assert(sizeof(TestPed) <= CEntityPools::kPedSlotSize);

// A task of a given type that never finishes and agrees to stop unless told to refuse.
class StubTask : public CTaskSimple {
public:
    explicit StubTask(int32_t type, bool refuses = false) : type(type), refuses(refuses) {}
    CTask* Duplicate() const override { return new StubTask(type, refuses); }
    int32_t GetTypeId() const override { return type; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return !refuses; }
    bool Perform(CPedEntity*) override { return false; }
    int32_t type;
    bool refuses;
};

// Creates the pools, the matrix pool and the reference store, and one model with a 2 x 2 x 2 box at index 100.
// A model whose instances are real atomics, each with a frame of its own.
class FramedAtomicModel : public CAtomicModelDef {
public:
    SgObject* CreateInstance() override
    {
        SgAtomic* atomic = SgAtomicCreate();
        SgAtomicSetFrame(atomic, SgFrameCreate());
        return reinterpret_cast<SgObject*>(atomic);
    }
};

class WorldFixtureBase {
public:
    static constexpr int kModel = 100;
    CCollisionShape shape;
    CAtomicModelDef model;

    void SetUpWorld()
    {
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        CTrackedRefStore::Init();
        shape.box.Set(CVec3(-1, -1, -1), CVec3(1, 1, 1));
        shape.sphere.Set(CVec3(0, 0, 0), 1.5f);
        model.SetCollision(&shape, false);
        CModelDefStore::ms_models[kModel] = &model;
        CWorldGrid::scanCounter = 0;
    }
    void TearDownWorld()
    {
        CWorldGrid::Shutdown();
        CModelDefStore::ms_models[kModel] = nullptr;
        CMatrixLinkPool::Shutdown();
        CEntityPools::Destroy();
    }

    // Both player records cleared and player 1 current.
    static void ResetPlayerRecords()
    {
        for (CPlayerRecord& r : CPlayerRecord::ms_players)
            r.Clear();
        CPlayerRecord::currentPlayer = 0;
    }

    template <class T>
    T* Place(float x, float y, float z = 0.0f)
    {
        T* e = new T;
        e->SetModelIndexOnly(kModel);
        e->SetPosition(CVec3(x, y, z));
        return e;
    }
};
