#pragma once
// Cars built from a vehicle model whose instances are small clumps with chosen part frames, on a handling record of
// the test's own, with the scene library up.
#include <memory>
#include <vector>

#include "Code/Core/WorldGrid.h"
#include "Code/ai/GlobalEventQueue.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/render/GamePlugins.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/HandlingData.h"
#include "testkit/SceneEngine.h"
#include "tests/Code/vehicles/VehicleTestWorld.h"

// A vehicle model whose instance is a root frame with one child frame (holding one atomic) per listed frame id, each
// placed at its listed offset; a walk of the tree visits them in list order.
class FrameListCarDef : public CVehicleModelDef {
public:
    struct Part {
        int32_t id;
        CVec3 at;
    };
    std::vector<Part> parts;

    SgObject* CreateInstance() override
    {
        SgClump* clump = SgClumpCreate();
        SgFrame* root = SgFrameCreate();
        SgClumpSetFrame(clump, root);
        // A new child goes first in its parent's list: add them last to first.
        for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
            const Part& p = *it;
            SgFrame* f = SgFrameCreate();
            FrameSetNodeId(f, p.id);
            const SgV3d at{p.at.x, p.at.y, p.at.z};
            SgFrameTranslate(f, &at, SG_COMBINE_REPLACE);
            SgFrameAddChild(root, f);
            SgAtomic* a = SgAtomicCreate();
            SgAtomicSetFrame(a, f);
            SgClumpAddAtomic(clump, a);
        }
        return reinterpret_cast<SgObject*>(clump);
    }
};

class CarTestWorld : public VehicleTestWorld {
protected:
    static constexpr int32_t kHandling = 7;

    static void AttachPlugins()
    {
        AttachFrameNodeNamePlugin();
        AttachGamePlugins();
    }

    void SetUp() override
    {
        VehicleTestWorld::SetUp();
        m_engine = std::make_unique<testkit::SceneEngineScope>(true, AttachPlugins);
        ASSERT_TRUE(m_engine->Ok());
        ResetHandlingData();
        CGlobalEventQueue::Flush();
    }
    void TearDown() override
    {
        // Parts thrown off as objects leave with the cars.
        for (int32_t i = 0; i < CEntityPools::ms_objectPool->m_count; ++i) {
            if (auto* object = static_cast<CObjectEntity*>(CEntityPools::ObjectAt(i))) {
                CWorldGrid::RemoveEntity(object);
                delete object;
            }
        }
        CObjectEntity::temporaryCount = 0;
        for (CCarEntity* car : m_cars)
            delete car;
        m_cars.clear();
        for (auto& [model, def] : m_defs) {
            CModelDefStore::ms_models[model] = nullptr;
            if (SgClump* own = def->GetClump())
                SgClumpDestroy(own);
            def->sceneObject = nullptr;
        }
        m_defs.clear();
        CGlobalEventQueue::Flush();
        ResetHandlingData();
        // The effects the cars let go of keep scene matrices: the effects close before the scene library does.
        fxScope.reset();
        m_engine.reset();
        VehicleTestWorld::TearDown();
    }

    CCarHandling& Handling() { return CHandlingData::Store().cars[kHandling]; }

    // The model with the given part frames (all at the origin unless placed), on the test's handling record.
    FrameListCarDef& Model(int32_t model, std::vector<FrameListCarDef::Part> parts = {})
    {
        auto def = std::make_unique<FrameListCarDef>();
        def->vehicleType = 0;
        def->handlingIndex = kHandling;
        def->parts = std::move(parts);
        FrameListCarDef& ref = *def;
        CModelDefStore::ms_models[model] = def.get();
        m_defs.emplace_back(model, std::move(def));
        return ref;
    }
    // Gives the model a clump of its own, so that its frame queries (wheel positions) read the listed frames.
    static void KeepOwnClump(FrameListCarDef& def)
    {
        def.sceneObject = def.CreateInstance();
    }
    // A car on the model, deleted by the fixture.
    CCarEntity* NewCar(int32_t model)
    {
        CCarEntity* car = new CCarEntity(model, 1, false);
        m_cars.push_back(car);
        return car;
    }

    std::unique_ptr<testkit::SceneEngineScope> m_engine;
    std::vector<std::pair<int32_t, std::unique_ptr<FrameListCarDef>>> m_defs;
    std::vector<CCarEntity*> m_cars;
};
