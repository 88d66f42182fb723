/*
 * Sets up a small running world for streamer tests and takes it down again. A test registers
 * models with Define while it writes the archive, loads them with Load and puts instances on the
 * grid with PlaceBuilding. Define fills both CModelDefStore and the converter, so the reference
 * counts and flags the streamer asks for come from the same definitions that build the drawables.
 * The fixture owns those definitions, while the static store holds plain pointers to them.
 */
#pragma once
// A streamer over a real archive plus the entity pools and world grid, with models that make stand-in drawables.
#include <memory>
#include <vector>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/BuildingEntity.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/Core/WorldEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/PlacementFiles.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgEngine.h"
#include "testkit/SceneDevice.h"
#include "tests/Code/streaming/StreamerFixture.h"

// A model whose instances get an empty atomic with its own frame.
class DrawableModel : public CAtomicModelDef {
public:
    int32_t modelType = 1;
    int32_t GetModelType() const override { return modelType; }
    SgObject* CreateInstance() override
    {
        SgAtomic* atomic = SgAtomicCreate();
        // The frame is made after the atomic is known to exist, so a failed creation returns null
        // and leaves no frame without an owner.
        if (atomic)
            SgAtomicSetFrame(atomic, SgFrameCreate());
        return reinterpret_cast<SgObject*>(atomic);
    }
};

// Reads reference counts from the model definitions, routes placement files to the store and reports a view that
// tests set.
class WorldConverter : public CountingConverter {
public:
    CStreamerWorldView view;
    int32_t nextPed = -1;

    int32_t GetModelRefCount(int32_t id) override
    {
        // An id with no definition counts as unreferenced, and GetModelFlags answers 0 for it in
        // the same way.
        const CModelDef* def = CModelDefStore::Get(id);
        return def ? def->refCount : 0;
    }
    uint16_t GetModelFlags(int32_t id) override
    {
        const CModelDef* def = CModelDefStore::Get(id);
        return def ? def->flags : 0;
    }
    int32_t FindOrAddPlacementSlot(const char* name) override
    {
        const int32_t slot = CPlacementFiles::FindSlot(name);
        return slot >= 0 ? slot : CPlacementFiles::AddSlot(name);
    }
    bool Convert(EResourceKind kind, int32_t index, const uint8_t* data, uint32_t size, const char* texDb) override
    {
        // The base result is ignored. A placement file answers with what LoadFile returns, so
        // failingIds has no effect on that kind; other kinds fail when their id is listed there.
        CountingConverter::Convert(kind, index, data, size, texDb);
        if (kind == RESOURCE_PLACEMENT)
            return CPlacementFiles::LoadFile(index, data, size);
        return failingIds.count(IdOf(kind, index)) == 0;
    }
    void Release(EResourceKind kind, int32_t index) override
    {
        CountingConverter::Release(kind, index);
        if (kind == RESOURCE_PLACEMENT)
            CPlacementFiles::UnloadFile(index);
    }
    void GetWorldView(CStreamerWorldView& out) override { out = view; }
    int32_t PickZonePedModel() override { return nextPed; }
};

class WorldStreamerFixture : public StreamerFixture {
protected:
    void SetUp() override
    {
        StreamerFixture::SetUp();
        ASSERT_EQ(SgEngineInit(nullptr, 0, 0x400000), 1);
        testkit::AttachSceneObjectModules();
        ASSERT_EQ(SgEngineOpen(&m_display), 1);
        ASSERT_EQ(SgEngineStart(), 1);
        // Comes after the base SetUp so that this converter is the one left in place for the test.
        CResourceStreamer::SetConverter(&m_world);
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        CTrackedRefStore::Init();
        CWorldGrid::scanCounter = 0;
        currentArea = 0;
        CPlacementFiles::Init();
    }
    void TearDown() override
    {
        CPlacementFiles::Shutdown();
        CWorldGrid::Shutdown();
        // The store is static and outlives the fixture, so its entries are cleared before m_models
        // frees the definitions they point to.
        for (auto& m : m_models)
            CModelDefStore::ms_models[m.first] = nullptr;
        CMatrixLinkPool::Shutdown();
        CEntityPools::Destroy();
        // The base goes down while the engine still runs; stop, close and term then undo start,
        // open and init in reverse.
        StreamerFixture::TearDown();
        SgEngineStop();
        SgEngineClose();
        SgEngineTerm();
        currentArea = 0;
    }

    // A model definition known to both the store and the converter; its file is added to `w` with `sectors`.
    DrawableModel& Define(testkit::ArchiveWriter& w, const char* name, int32_t id, uint32_t sectors = 1,
                          int32_t type = 1, float drawDistance = 2000.0f)
    {
        auto def = std::make_unique<DrawableModel>();
        def->modelType = type;
        def->drawDistance = drawDistance;
        CModelDefStore::ms_models[id] = def.get();
        // Taken before the move, which leaves def null. The reference stays valid as m_models
        // grows, because the vector moves the owning pointers and not the models.
        DrawableModel& ref = *def;
        m_models.push_back({id, std::move(def)});
        m_world.modelIds[name] = id;
        m_world.models[id] = CountingConverter::Model{type, -1, -1};
        // The last argument keeps the low byte of the id, so id 300 passes 44, the same as id 44.
        w.AddPattern(std::string(name) + ".dff", sectors, static_cast<uint8_t>(id));
        return ref;
    }

    CWorldEntity* PlaceBuilding(int32_t model, float x, float y, bool drawable, uint64_t extraFlags = 0)
    {
        CWorldEntity* e = new CBuildingEntity;
        e->SetModelIndexOnly(model);
        // The position is set before AddEntity so that the grid files the building where it
        // stands.
        e->SetPosition(CVec3(x, y, 0.0f));
        e->m_flags |= extraFlags;
        CWorldGrid::AddEntity(e);
        if (drawable)
            e->CreateDrawable();
        return e;
    }

    void Load(std::initializer_list<int32_t> ids, uint8_t flags = 0)
    {
        // All ids are requested before the one load call, so they are pending together. Failures
        // are not reported here; a test asks IsLoaded.
        for (int32_t id : ids)
            CResourceStreamer::RequestResource(id, flags);
        CResourceStreamer::LoadRequestedNow(false);
    }

    bool IsLoaded(int32_t id) { return CResourceStreamer::GetRecord(id).state == RESSTATE_LOADED; }

    int m_display = 0;
    WorldConverter m_world;
    std::vector<std::pair<int32_t, std::unique_ptr<DrawableModel>>> m_models;
};
