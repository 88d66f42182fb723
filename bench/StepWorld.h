#pragma once
// Shared pieces of the per-step benchmarks: the plain physical body each measures against, the plugins the vehicle
// models need and a flat collision slab for vehicles to stand on.

#include <cstddef>
#include <cstdint>

#include "Code/Core/BuildingEntity.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/render/GamePlugins.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgFrame.h"
#include "Code/streaming/CollisionShape.h"

// A physical object with nothing of its own: the baseline the entity steps are measured against.
class PlainPhysical : public CPhysicalEntity {
public:
    PlainPhysical() { SetType(ENTITY_TYPE_OBJECT); }
    static void* operator new(size_t) noexcept { return CEntityPools::ms_objectPool->Allocate(); }
    static void operator delete(void* p) { CEntityPools::ms_objectPool->Release(p); }
};

inline void AttachVehiclePlugins()
{
    AttachFrameNodeNamePlugin();
    AttachGamePlugins();
}

// A 200 x 200 slab, top face at z 0, in the world grid as a building. Add after the pools exist; Remove before the
// grid shuts down.
struct FlatGround {
    static constexpr int32_t kModel = 100;
    CCollisionShape shape;
    CAtomicModelDef model;
    CBuildingEntity* entity = nullptr;

    void Add()
    {
        shape.AllocateData(0, 1, 0, 0, 0, false);
        shape.data->boxes[0].Set(CVec3(-100, -100, -2), CVec3(100, 100, 0), 0, 0, 0xff);
        shape.box.Set(CVec3(-100, -100, -2), CVec3(100, 100, 0));
        shape.sphere.Set(CVec3(0, 0, -1), 142.0f);
        shape.flags |= COLSHAPE_NOT_EMPTY;
        model.SetCollision(&shape, false);
        CModelDefStore::ms_models[kModel] = &model;
        entity = new CBuildingEntity;
        entity->SetModelIndexOnly(kModel);
        entity->SetPosition(CVec3(0, 0, 0));
        CWorldGrid::AddEntity(entity);
    }
    void Remove()
    {
        CWorldGrid::RemoveEntity(entity);
        delete entity;
        entity = nullptr;
        CModelDefStore::ms_models[kModel] = nullptr;
        model.SetCollision(nullptr, false);
        shape.RemoveData();
    }
};
