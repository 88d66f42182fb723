/*
 * Builds the small world that the ped test fixtures inherit. SetUpWorld creates the pools,
 * collision data and grid state and puts shared globals such as the clock, the ped stats and the
 * random seed at known values; TearDownWorld takes it down again. Between the two, the factory
 * methods create an entity, give it a model and a position, add it to the grid and record it in a
 * list that owns it. Models are published in the global model store as pointers to members of this
 * object, so the teardown has to clear those entries before the object goes.
 */
#pragma once
#include <algorithm>
#include <cstring>
#include <vector>

#include "Code/Core/BuildingEntity.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/SurfaceTable.h"
#include "Code/Core/TrackedRef.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/PedSquad.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedStats.h"
#include "Code/scene/ClumpModelDef.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/StartupSteps.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "testkit/TempFolders.h"
#include "testkit/TaskTestWorld.h"

// A small world for ped tests: the ped collision shapes of the start-up, a ped model, and box-shaped buildings and
// vehicles placed where a test wants them. Entities made here are deleted at the end.
class PedTestWorld {
public:
    static constexpr int32_t kPedModel = 120;
    static constexpr int32_t kFirstBoxModel = 130;
    // Each BoxesModel call takes one entry, and BoxModel, Object and Ground go through it too. A
    // test may therefore make at most 24 box models between set-up and teardown; their ids run
    // from 130 to 153.
    static constexpr int32_t kMaxBoxModels = 24;
    // Surfaces given properties by the tests.
    static constexpr int32_t kSoftSurface = 150;
    static constexpr int32_t kSlipperySurface = 151;

    CPedModelDef pedModel;
    CAtomicModelDef boxModels[kMaxBoxModels];
    CCollisionShape boxShapes[kMaxBoxModels];
    int32_t boxModelCount = 0;
    // Owns its entries, in order of creation.
    std::vector<CWorldEntity*> entities;
    uint64_t savedSurfaceBits[2] = {};

    // What the world writes (the model id list at an engine start) goes to a user folder of its own.
    testkit::TempFolders worldFolders;

    void SetUpWorld()
    {
        worldFolders.Install();
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        CTrackedRefStore::Init();
        CCollisionTests::Init();
        BuildStaticCollisionShapes();
        pedModel.SetCollision(&StaticCollisionShape(STATIC_SHAPE_PED), false);
        CModelDefStore::ms_models[kPedModel] = &pedModel;
        CWorldGrid::scanCounter = 0;
        CWorldGrid::secondControlPass = 0;
        CWorldGrid::firstCollisionPassDone = 0;
        CWorldGrid::secondSeparationPass = 0;
        for (CPlayerRecord& r : CPlayerRecord::ms_players)
            r.Clear();
        CPlayerRecord::currentPlayer = 0;
        testkit::ResetPedSquads();
        // The records are global, so each set-up writes them afresh. After the memset the
        // multiplier in value4 has to go back to 1, since a factor of 0 would cancel the damage
        // that tests measure.
        for (CPedStats& s : CPedStats::ms_stats) {
            std::memset(&s, 0, sizeof s);
            s.value2 = 15.0f;
            s.value4 = 1.0f;   // the damage multiplier
        }
        savedSurfaceBits[0] = CSurfaceTable::ms_table.records[kSoftSurface].bits;
        savedSurfaceBits[1] = CSurfaceTable::ms_table.records[kSlipperySurface].bits;
        // The whole word is replaced, so the surface has this one property and none from the
        // loaded table. The teardown puts the saved words back.
        CSurfaceTable::ms_table.records[kSoftSurface].bits = 1ull << 11;
        CSurfaceTable::ms_table.records[kSlipperySurface].bits = 1ull << 18;
        CFrameClock::timeStep = 1.0f;
        CFrameClock::gameTimeMs = 1000;
        CFrameClock::frameCounter = 1;
        // A fixed seed makes random draws the same on each run.
        GameRandomSeed(7);
    }

    void TearDownWorld()
    {
        // Newest first, so an entity goes before the older ones it may refer to. Each leaves the
        // grid before its delete, because the grid would otherwise keep a pointer to freed memory.
        for (auto it = entities.rbegin(); it != entities.rend(); ++it) {
            CWorldGrid::RemoveEntity(*it);
            delete *it;
        }
        entities.clear();
        for (CPlayerRecord& r : CPlayerRecord::ms_players)
            r.Clear();
        CWorldGrid::Shutdown();
        CWorldGrid::lineTestIgnoredEntity = nullptr;
        CModelDefStore::ms_models[kPedModel] = nullptr;
        for (int32_t i = 0; i < boxModelCount; ++i)
            CModelDefStore::ms_models[kFirstBoxModel + i] = nullptr;
        boxModelCount = 0;
        CSurfaceTable::ms_table.records[kSoftSurface].bits = savedSurfaceBits[0];
        CSurfaceTable::ms_table.records[kSlipperySurface].bits = savedSurfaceBits[1];
        CMatrixLinkPool::Shutdown();
        // The pools go after the entities, whose storage comes from them.
        CEntityPools::Destroy();
        CCollisionTests::Shutdown();
    }

    // A model of boxes (model space), its bounding box and sphere around them all.
    int32_t BoxesModel(const std::vector<CBoundingBox>& boxes, uint8_t surface = 0)
    {
        const int32_t i = boxModelCount++;
        CCollisionShape& shape = boxShapes[i];
        // The same fixture object can be set up more than once, as the stowing test does, so this
        // entry may still hold the boxes of an earlier round.
        shape.RemoveData();
        shape.AllocateData(0, static_cast<int32_t>(boxes.size()), 0, 0, 0, false);
        // The first box seeds the bounds, so the list must not be empty.
        CVec3 min = boxes[0].min, max = boxes[0].max;
        for (size_t b = 0; b < boxes.size(); ++b) {
            shape.data->boxes[b].Set(boxes[b].min, boxes[b].max, surface, 0, 0xff);
            min = CVec3(std::min(min.x, boxes[b].min.x), std::min(min.y, boxes[b].min.y), std::min(min.z, boxes[b].min.z));
            max = CVec3(std::max(max.x, boxes[b].max.x), std::max(max.y, boxes[b].max.y), std::max(max.z, boxes[b].max.z));
        }
        shape.box.Set(min, max);
        // The sphere's radius is half the diagonal of the bounds. For the 0.4 cube of Object the
        // diagonal is about 0.693, which gives a radius of about 0.346 around (0, 0, 0.2).
        shape.sphere.Set((min + max) * 0.5f, (max - min).Length() * 0.5f);
        shape.flags |= COLSHAPE_NOT_EMPTY;
        boxModels[i].SetCollision(&shape, false);
        CModelDefStore::ms_models[kFirstBoxModel + i] = &boxModels[i];
        return kFirstBoxModel + i;
    }
    int32_t BoxModel(const CVec3& min, const CVec3& max, uint8_t surface = 0)
    {
        CBoundingBox box;
        box.Set(min, max);
        return BoxesModel({box}, surface);
    }

    // Takes ownership of the entity and returns it, so it can wrap the new expression. An entity
    // that a test deletes itself must not be passed here, or the teardown would delete it again.
    template <class T>
    T* Keep(T* e)
    {
        entities.push_back(e);
        return e;
    }

    // A box object 0.4 on each side standing at the point, in the world grid.
    CObjectEntity* Object(const CVec3& at)
    {
        CObjectEntity* o = Keep(new CObjectEntity);
        o->SetModelIndexOnly(BoxModel(CVec3(-0.2f, -0.2f, 0.0f), CVec3(0.2f, 0.2f, 0.4f)));
        o->EnsureMatrix();
        // The position is set before AddEntity, so that the grid files the entity where it stands.
        o->SetPosition(at);
        CWorldGrid::AddEntity(o);
        return o;
    }

    CBuildingEntity* Building(int32_t model, const CVec3& at)
    {
        CBuildingEntity* b = Keep(new CBuildingEntity);
        b->SetModelIndexOnly(model);
        b->SetPosition(at);
        CWorldGrid::AddEntity(b);
        return b;
    }

    // A flat ground slab whose top is at height z.
    CBuildingEntity* Ground(float z = 0.0f, uint8_t surface = 0)
    {
        // The slab is 60 by 60 and 2 thick with its top at model height 0, so the entity's z is
        // the height of the surface: z = 8 fills 6 to 8.
        return Building(BoxModel(CVec3(-30, -30, -2), CVec3(30, 30, 0), surface), CVec3(0, 0, z));
    }

    CVehicleEntity* Vehicle(int32_t model, const CVec3& at)
    {
        CVehicleEntity* v = Keep(new CVehicleEntity);
        v->SetModelIndexOnly(model);
        v->GetFullMatrix().position = at;
        CWorldGrid::AddEntity(v);
        return v;
    }

    // A car entity of the model, with its matrix, in the world.
    CCarEntity* Automobile(int32_t model, const CVec3& at)
    {
        CCarEntity* c = Keep(new CCarEntity(model, 1, true));
        c->EnsureMatrix();
        c->SetPosition(at);
        CWorldGrid::AddEntity(c);
        return c;
    }

    // The tests use type 0 for a player, 4 for a civilian, 6 for a cop, 7 for a gang member and 17
    // for a dealer.
    CPedEntity* Ped(int32_t type, const CVec3& at)
    {
        CPedEntity* p = Keep(new CPedEntity(type));
        p->SetModelIndexOnly(kPedModel);
        p->GetFullMatrix().position = at;
        CWorldGrid::AddEntity(p);
        return p;
    }
};
