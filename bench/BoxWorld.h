#pragma once
// A world of 10000 colliding boxes (8 x 8 x 2) spread over a 1 km square around the origin, for the grid and query
// benchmarks.

#include <cstddef>
#include <vector>

#include "Code/Core/BuildingEntity.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/Core/WorldEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/CollisionShape.h"
#include "testkit/Rng.h"

struct BoxWorld {
    static constexpr int kModel = 100;
    static constexpr int kEntities = 10000;

    CCollisionShape shape;
    CAtomicModelDef model;
    std::vector<CBuildingEntity*> entities;

    // Heights are drawn from [zMin, zMax]; the entities are made but not added to the grid.
    BoxWorld(float zMin, float zMax)
    {
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        CTrackedRefStore::Init();
        shape.box.Set(CVec3(-4, -4, -1), CVec3(4, 4, 1));
        shape.sphere.Set(CVec3(0, 0, 0), 6.0f);
        shape.AllocateData(0, 1, 0, 0, 0, false);
        shape.data->boxes[0].Set(CVec3(-4, -4, -1), CVec3(4, 4, 1), 0, 0, 0);
        model.SetCollision(&shape, false);
        CModelDefStore::ms_models[kModel] = &model;
        testkit::SeededRng rng(7);
        for (int i = 0; i < kEntities; ++i) {
            CBuildingEntity* b = new CBuildingEntity;
            b->SetModelIndexOnly(kModel);
            b->m_placement.position = CVec3(rng.Float(-500, 500), rng.Float(-500, 500), rng.Float(zMin, zMax));
            entities.push_back(b);
        }
    }
    ~BoxWorld()
    {
        CWorldGrid::Shutdown();
        CModelDefStore::ms_models[kModel] = nullptr;
        CMatrixLinkPool::Shutdown();
        CEntityPools::Destroy();
    }
};
